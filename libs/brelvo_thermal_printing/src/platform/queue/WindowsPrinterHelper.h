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
    // Blocks until the spooler answered, so it runs off the user-interface
    // thread. True only when the spooler accepted the whole document;
    // refusal, when given, receives the spooler's words for a refusal.
    bool printRawBytes(
        const QString& queueName, const QByteArray& bytes, QString* refusal = nullptr);

    static bool _isVirtualPrinter(const QString& name, const QString& port, const QString& driver);
    static bool _isThermalPrinter(const QString& driver, const QString& port);

private:
    PrinterQueue& m_queue;
};
