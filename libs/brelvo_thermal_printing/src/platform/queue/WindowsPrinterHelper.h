#pragma once

#include "PrinterQueue.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct WindowsPrinterInfo {
    QString name;
    QString port;
    QString driver;
    bool thermal = false;
    QString toString() const;
};

// Lists the installed queues, tells virtual and thermal printers apart by
// their names, tests access and prints one RAW document per job.
class WindowsPrinterHelper {
public:
    static inline const QString documentName = QStringLiteral("Brelvo POS print job");

    explicit WindowsPrinterHelper(PrinterQueue& queue);

    QList<WindowsPrinterInfo> getInstalledPrinters();
    bool testPrinterAccess(const QString& queueName);
    // Runs to its answer without yielding, so two jobs never interleave.
    bool printRawBytes(const QString& queueName, const QByteArray& bytes);

    static bool _isVirtualPrinter(const QString& name, const QString& port, const QString& driver);
    static bool _isThermalPrinter(const QString& driver, const QString& port);

private:
    PrinterQueue& m_queue;
};
