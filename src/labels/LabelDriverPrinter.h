#pragma once

#include "LabelPrintService.h"
#include "RollFormat.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace labelprint {

// The driver print method: label PDFs through the operating system's
// print service, straight to the chosen installed printer or through the
// print dialog where the service cannot print without one. Its settings
// live in the preferences store and are read at each call.
class LabelDriverPrinter {
public:
    LabelDriverPrinter() = delete;

    static inline const QString methodKey = QStringLiteral("label_print_method");
    static inline const QString printerKey = QStringLiteral("label_driver_printer");
    static inline const QString useDriverPaperKey
        = QStringLiteral("label_driver_use_printer_paper");

    // The service every call uses (not owned); null restores the system's.
    static void setPrintService(LabelPrintService* service);
    static LabelPrintService& printService();

    // "driver" only when exactly that is stored, else "direct".
    static QCoro::Task<QString> loadMethod();
    static QCoro::Task<bool> saveMethod(QString method);
    static QCoro::Task<QString> loadPrinterName();
    static QCoro::Task<bool> savePrinterName(QString name);
    static QCoro::Task<bool> loadUseDriverPaper();
    static QCoro::Task<bool> saveUseDriverPaper(bool use);

    // False when the service cannot say.
    static QCoro::Task<bool> supportsDirectPrint();
    // Empty when the printers cannot be listed.
    static QCoro::Task<QList<InstalledPrinter>> listPrinters();

    // None when the job went out, else the text to show the user. The
    // printer name and paper flag are read from the preferences when not
    // given.
    static QCoro::Task<std::optional<QString>> print(RollFormat rollFormat, QByteArray pdf,
        QString jobName = QStringLiteral("Labels"),
        std::optional<QString> printerName = std::nullopt,
        std::optional<bool> useDriverPaper = std::nullopt);
};

} // namespace labelprint
