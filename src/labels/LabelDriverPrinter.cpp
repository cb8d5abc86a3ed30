/*
 * Prints label PDFs through one replaceable print service and keeps the settings that steer it in
 * the preferences store. A print first asks whether the service can work without a dialog; if not,
 * the dialog decides the outcome. Otherwise it settles the printer name, looks it up among the
 * installed printers, settles the paper flag and sends the PDF. Standard exceptions from the
 * service are logged and turned into an ordinary result, so callers check return values.
 */
#include "LabelDriverPrinter.h"

#include "CupsLabelPrintService.h"
#include "LabelPdfBuilder.h"
#include "LabelPrintingText.h"
#include "Preferences.h"

#include <QDebug>

#include <algorithm>

#include <exception>

namespace {

// Null stands for the system service. The pointer is not owned, so an installed service must stay
// alive until it is replaced and its running jobs have ended.
labelprint::LabelPrintService* installedService = nullptr;

} // namespace

namespace labelprint {

void LabelDriverPrinter::setPrintService(LabelPrintService* service)
{
    installedService = service;
}

LabelPrintService& LabelDriverPrinter::printService()
{
    // Built on the first call, even when another service is installed, and kept until the program
    // exits.
    static CupsLabelPrintService system;
    return installedService ? *installedService : system;
}

QCoro::Task<QString> LabelDriverPrinter::loadMethod()
{
    const QJsonValue stored = Preferences::instance().value(methodKey);
    // Comparing whole JSON values lets an absent or non-text entry fall through to "direct"
    // without a type check.
    co_return stored == QJsonValue(QStringLiteral("driver")) ? QStringLiteral("driver")
                                                             : QStringLiteral("direct");
}

QCoro::Task<bool> LabelDriverPrinter::saveMethod(QString method)
{
    co_return Preferences::instance().setString(methodKey, method);
}

QCoro::Task<QString> LabelDriverPrinter::loadPrinterName()
{
    co_return Preferences::instance().getString(printerKey);
}

QCoro::Task<bool> LabelDriverPrinter::savePrinterName(QString name)
{
    co_return Preferences::instance().setString(printerKey, name);
}

QCoro::Task<bool> LabelDriverPrinter::loadUseDriverPaper()
{
    co_return Preferences::instance().getBool(useDriverPaperKey, false);
}

QCoro::Task<bool> LabelDriverPrinter::saveUseDriverPaper(bool use)
{
    co_return Preferences::instance().setBool(useDriverPaperKey, use);
}

QCoro::Task<bool> LabelDriverPrinter::supportsDirectPrint()
{
    try {
        auto asking = printService().canPrintDirect();
        co_return co_await std::move(asking);
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral(
                                    "LabelDriverPrinter: could not query printing support: ")
                + whatOf(e);
    }
    co_return false;
}

QCoro::Task<QList<InstalledPrinter>> LabelDriverPrinter::listPrinters()
{
    try {
        auto listing = printService().printers();
        co_return co_await std::move(listing);
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("LabelDriverPrinter: could not list printers: ")
                + whatOf(e);
    }
    co_return QList<InstalledPrinter> {};
}

QCoro::Task<std::optional<QString>> LabelDriverPrinter::print(RollFormat rollFormat, QByteArray pdf,
    QString jobName, std::optional<QString> printerName, std::optional<bool> useDriverPaper)
{
    // Carries the message out of the handler, since the exception object is gone once the handler
    // ends.
    QString failure;
    try {
        // One reference serves the whole job, so a setPrintService call during an await does not
        // switch services halfway.
        LabelPrintService& service = printService();
        const QPageLayout pageFormat = LabelPdfBuilder::pageFormatFor(rollFormat);
        auto asking = service.canPrintDirect();
        // On the dialog path the printer name and paper flag are neither used nor loaded.
        if (!co_await std::move(asking)) {
            auto dialog = service.printWithDialog(pdf, jobName, pageFormat);
            if (co_await std::move(dialog))
                co_return std::nullopt;
            co_return QStringLiteral("Printing was cancelled.");
        }
        QString name = printerName.value_or(QString());
        // Only a missing name falls back to the saved one; a name given as empty text goes on to
        // the "No label printer selected" answer.
        if (!printerName) {
            auto loading = loadPrinterName();
            name = co_await std::move(loading);
        }
        if (name.isEmpty())
            co_return QStringLiteral(
                "No label printer selected. Choose one in Label Printer Settings.");
        auto listing = service.printers();
        const QList<InstalledPrinter> installed = co_await std::move(listing);
        // The name must match exactly, case included. The iterator points into the local list,
        // which therefore has to live until the job is sent.
        const auto match = std::find_if(installed.cbegin(), installed.cend(),
            [&name](const InstalledPrinter& p) { return p.name == name; });
        if (match == installed.cend())
            co_return QStringLiteral(
                "Printer \"%1\" was not found. Check it is installed and turned on.")
                .arg(name);
        bool driverPaper = useDriverPaper.value_or(false);
        // An explicit false overrides a saved true; the preference is read only when no flag was
        // given.
        if (!useDriverPaper) {
            auto loading = loadUseDriverPaper();
            driverPaper = co_await std::move(loading);
        }
        auto sending = service.printDirect(*match, pdf, jobName, pageFormat, driverPaper);
        if (co_await std::move(sending))
            co_return std::nullopt;
        co_return QStringLiteral("The printer driver did not accept the print job.");
    } catch (const std::exception& e) {
        failure = whatOf(e);
    }
    qWarning().noquote() << QStringLiteral("LabelDriverPrinter: print failed: ") + failure;
    co_return QStringLiteral("Print failed: ") + failure;
}

} // namespace labelprint
