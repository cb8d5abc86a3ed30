// Bills, raw bytes, the test page, the drawer kick and print tracking.
#include "PrinterManager.h"
#include "PrinterManagerLog.h"

#include "PrintCounts.h"
#include "PrintOrderData.h"
#include "PrintTrackingService.h"
#include "ReceiptGenerator.h"
#include "ReceiptPrintout.h"
#include "SyncService.h"
#include "VariantRead.h"

#include <QDebug>

#include <cmath>

namespace {
using PrinterManagerLog::log;
using PrinterManagerLog::what;

// A whole number as the back office sends it (an integer, or a number with
// nothing after the point); nothing when absent; throws on any other kind.
std::optional<qint64> wholeNumber(const QVariantMap& data, const QString& key)
{
    const QVariant value = data.value(key);
    if (!VariantRead::present(value))
        return std::nullopt;
    if (VariantRead::isInteger(value))
        return value.toLongLong();
    // A double counts when it is exact: 12.0 gives 12, while 12.5 leaves exactInteger empty and
    // falls through to the throw.
    if (VariantRead::isReal(value)) {
        if (const auto whole = VariantRead::exactInteger(value.toDouble()))
            return *whole;
    }
    throw std::runtime_error(QStringLiteral("\"%1\" is not a whole number (%2)")
                                 .arg(key, value.toString())
                                 .toStdString());
}

// The first key that holds a value decides. If that value is not whole, wholeNumber throws and
// later keys are not tried: user_id 3.5 with printed_by_user_id 7 throws instead of giving 7.
std::optional<qint64> firstWholeNumber(const QVariantMap& data, const QStringList& keys)
{
    for (const QString& key : keys) {
        if (VariantRead::present(data.value(key)))
            return wholeNumber(data, key);
    }
    return std::nullopt;
}

} // namespace

// Wraps the lines in a closure that owns its copy and hands back printRendered's task, so the
// initialize() check, the events and the error results come from there. Character width and paper
// size are read from the printer the job is for.
QCoro::Task<PrintResult> PrinterManager::printReceipt(ThermalPrinter printer, QVariantList lines)
{
    return printRendered(std::move(printer), [lines](const ThermalPrinter& to) {
        return ReceiptGenerator::generateReceiptBytes(lines, to.charsPerLine, to.paperSize);
    });
}

// Takes the same path as printReceipt, but moves its lines into the closure instead of copying
// them. printCustomerReceipt and printKOT come here once their parser has succeeded.
QCoro::Task<PrintResult> PrinterManager::printReceiptLines(
    ThermalPrinter printer, ReceiptLines lines)
{
    return printRendered(std::move(printer), [lines = std::move(lines)](const ThermalPrinter& to) {
        return ReceiptGenerator::generateReceiptBytes(lines, to.charsPerLine, to.paperSize);
    });
}

// Renders first, then sends, so lines that cannot be rendered never reach a printer. After the
// started event, a render error, a missing adapter, a failed result and an exception from the
// adapter each give one printFailed event and a failure result.
QCoro::Task<PrintResult> PrinterManager::printRendered(
    ThermalPrinter printer, std::function<RenderedReceipt(const ThermalPrinter&)> render)
{
    ensureInitialized();
    notify(PrinterEvent::printStarted(printer, QStringLiteral("Printing receipt...")));
    const RenderedReceipt rendered = render(printer);
    if (!rendered.ok()) {
        const QString message = QStringLiteral("Print error: ") + rendered.error;
        notify(PrinterEvent::printFailed(printer, message));
        co_return PrintResult::failure(message, rendered.error);
    }
    BasePrinterAdapter* adapter = adapterFor(printer.connectionType);
    if (!adapter) {
        const QString message = QStringLiteral("No adapter for ") + toString(printer.connectionType);
        notify(PrinterEvent::printFailed(printer, message));
        co_return PrintResult::failure(message);
    }
    // The await has to sit inside the try: an exception from the adapter's task surfaces at the
    // co_await.
    try {
        const PrintResult result = co_await adapter->print(printer, rendered.bytes);
        notify(result.success
                ? PrinterEvent::printCompleted(printer, QStringLiteral("Receipt printed successfully"))
                : PrinterEvent::printFailed(printer, result.message));
        co_return result;
    } catch (const std::exception& e) {
        const QString message = QStringLiteral("Print error: ") + what(e);
        notify(PrinterEvent::printFailed(printer, message));
        co_return PrintResult::failure(message, what(e));
    }
}

QCoro::Task<PrintJobResult> PrinterManager::printCustomerReceipt(
    QVariantMap orderData, bool openDrawer)
{
    ensureInitialized();
    try {
        // A receipt printer is preferred and a custom one is the fallback. With neither, the job
        // ends before any parsing, print event or tracking record.
        std::optional<ThermalPrinter> printer
            = m_storage->getDefaultPrinterForPurpose(PrinterPurpose::receipt);
        if (!printer) {
            log(QStringLiteral("No receipt printer found, checking custom printer..."));
            printer = m_storage->getDefaultPrinterForPurpose(PrinterPurpose::custom);
        }
        if (!printer)
            co_return PrintJobResult::noPrinterConfigured(PrintJobType::receipt);

        QVariantMap data = PrintOrderData::withItems(orderData);
        PrintOrderData::removeCustomisationSummaries(data);
        // The template follows the data: platform ticket, layout flags or built-in.
        QCoro::Task<ParsedReceiptLines> parse
            = ReceiptPrintout::billPlainLines(data, printer->paperSize, printer->charsPerLine);
        ParsedReceiptLines parsed = co_await std::move(parse);
        // A parser error becomes an exception so that it ends in the template error result below,
        // before anything is printed or tracked.
        if (!parsed.ok())
            throw std::runtime_error(parsed.error.toStdString());
        const PrintResult result = co_await printReceiptLines(*printer, std::move(parsed.lines));
        // The drawer opens only after a bill that printed. A failed drawer result, such as the
        // setting being off, is logged and leaves the bill's result a success.
        if (result.success && openDrawer) {
            const PrintResult drawer = co_await openCashDrawer(*printer);
            if (!drawer.success)
                log(QStringLiteral("Cash drawer open failed: ") + drawer.message);
        }
        const std::optional<QString> failure
            = result.success ? std::nullopt : std::optional<QString>(result.message);
        const QString status = result.success ? QStringLiteral("success") : QStringLiteral("failed");
        co_await _trackPrint(data, failure, status, QStringLiteral("receipt"), *printer);
        co_return PrintJobResult::fromPrintResult(result, PrintJobType::receipt, printer);
    } catch (const PrinterStateError&) {
        // PrinterStateError is itself a std::exception, so it needs its own handler ahead of the
        // general one; otherwise one raised by a nested call would come back as a template error.
        throw;
    } catch (const std::exception& e) {
        log(QStringLiteral("Receipt print error: ") + what(e));
        co_return PrintJobResult::error(PrintJobType::receipt,
            QStringLiteral("Failed to print receipt: ") + what(e), std::nullopt, 1,
            PrintJobFailureReason::templateError);
    }
}

// Sends the bytes unchanged between its own started and completed or failed events. Unlike
// printRendered it does not catch: an exception from the adapter goes on to the caller, and
// printTestReceipt turns it into a result.
QCoro::Task<PrintResult> PrinterManager::printRawBytes(ThermalPrinter printer, QByteArray bytes)
{
    ensureInitialized();
    notify(PrinterEvent::printStarted(printer, QStringLiteral("Printing raw bytes...")));
    BasePrinterAdapter* adapter = adapterFor(printer.connectionType);
    if (!adapter) {
        const QString message = QStringLiteral("No adapter for ") + toString(printer.connectionType);
        notify(PrinterEvent::printFailed(printer, message));
        co_return PrintResult::failure(message);
    }
    const PrintResult result = co_await adapter->print(printer, bytes);
    notify(result.success ? PrinterEvent::printCompleted(printer, QStringLiteral("Print completed"))
                          : PrinterEvent::printFailed(printer, result.message));
    co_return result;
}

QCoro::Task<PrintResult> PrinterManager::printTestReceipt(ThermalPrinter printer)
{
    // Checked outside the try: left to the same check inside printRawBytes, the exception would
    // land in the handler below and come back as a failed test print.
    ensureInitialized();
    try {
        const QByteArray bytes
            = ReceiptGenerator::generateTestReceipt(printer.charsPerLine, printer.paperSize);
        const PrintResult result = co_await printRawBytes(printer, bytes);
        co_return result;
    } catch (const std::exception& e) {
        co_return PrintResult::failure(QStringLiteral("Test print error: ") + what(e), what(e));
    }
}

QCoro::Task<PrintResult> PrinterManager::openCashDrawer(ThermalPrinter printer)
{
    ensureInitialized();
    // With the drawer switched off in storage nothing is sent and no event is raised; the caller
    // learns it from the result alone.
    if (!m_storage->getCashDrawerEnabled())
        co_return PrintResult::failure(QStringLiteral("Cash drawer is disabled"));
    // The kick goes out as a raw print, so listeners see the events of a raw job. drawerKick is
    // built with an explicit length of 7 because it contains a zero byte, where a plain C string
    // would end.
    const PrintResult result = co_await printRawBytes(printer, drawerKick);
    co_return result;
}

// Reads the order's history, stores one record, then starts a sync. Without a tracking service it
// does nothing. A history, conversion or storage error drops the record and leaves the job's
// result alone.
QCoro::Task<> PrinterManager::_trackPrint(QVariantMap orderData, std::optional<QString> failure,
    QString status, QString printType, ThermalPrinter printer, std::optional<QString> kitchenName,
    std::optional<int> copyNumber)
{
    PrintTrackingService* tracker = tracking();
    if (!tracker)
        co_return;
    try {
        QString orderId = PrintOrderData::orderIdentifier(orderData);
        // Orders without an identifier share this name, both for the history lookup and in the
        // stored record.
        if (orderId.isEmpty())
            orderId = QStringLiteral("UNKNOWN");
        const QString kotNumber
            = PrintOrderData::firstText(orderData, { QStringLiteral("kot_number") });
        const BoxResult<QList<PrintRecord>> history = tracker->getPrintHistory(orderId);
        if (!history)
            throw std::runtime_error(history.error.toStdString());
        // Counted before recordPrint, so the current print is not included. With 2 earlier prints,
        // print_count becomes 3 and isReprint true; with 0 they are 1 and false.
        const int prior = PrintCounts::priorPrints(*history, printType, kotNumber, kitchenName);

        QString printedBy = PrintOrderData::firstText(
            orderData, { QStringLiteral("printed_by"), QStringLiteral("user_name") });
        if (printedBy.isEmpty())
            printedBy = QStringLiteral("POS System");
        const std::optional<qint64> userId = firstWholeNumber(
            orderData, { QStringLiteral("user_id"), QStringLiteral("printed_by_user_id") });
        const std::optional<qint64> branchId = wholeNumber(orderData, QStringLiteral("branch_id"));
        const std::optional<qint64> serverOrderId = wholeNumber(orderData, QStringLiteral("id"));
        const QVariant deviceValue = orderData.value(QStringLiteral("device_id"));
        const QString deviceId = deviceValue.toString();
        // An absent or empty device id, the text 0, or a branch that is absent or 0 ends tracking
        // here without a record. The dereference of branchId below relies on this check.
        if (!VariantRead::present(deviceValue) || deviceId.isEmpty()
            || deviceId == QLatin1String("0") || branchId.value_or(0) == 0) {
            log(QStringLiteral("Skipping tracking - missing or uninitialized deviceId (%1) / "
                               "branchId (%2)")
                    .arg(VariantRead::present(deviceValue) ? deviceId : QStringLiteral("null"),
                        branchId ? QString::number(*branchId) : QStringLiteral("null")));
            log(QStringLiteral("Apps must include valid device_id and branch_id in orderData"));
            co_return;
        }

        QVariantMap metadata;
        if (kitchenName)
            metadata.insert(QStringLiteral("kitchen_name"), *kitchenName);
        metadata.insert(QStringLiteral("print_count"), prior + 1);
        if (copyNumber)
            metadata.insert(QStringLiteral("copy_number"), *copyNumber);

        PrintRecordRequest request;
        request.branchId = *branchId;
        request.deviceId = deviceId;
        request.isReprint = prior > 0;
        request.orderNumber = orderId;
        request.printStatus = status;
        request.printType = printType;
        request.printedBy = printedBy;
        request.printerName = printer.deviceName;
        request.printerPurpose = printType;
        request.serverOrderId = serverOrderId;
        if (!kotNumber.isEmpty())
            request.kotNumber = kotNumber;
        request.printedByUserId = userId;
        request.printError = failure;
        request.metadata = metadata;
        const BoxResult<PrintRecord> recorded = tracker->recordPrint(request);
        if (!recorded)
            throw std::runtime_error(recorded.error.toStdString());
        // Reached only after the record is stored. An unset provider or a null answer just skips
        // the sync.
        if (SyncService* sync = m_syncProvider ? m_syncProvider() : nullptr)
            sync->syncPrintRecords(); // runs on after the job has answered
    } catch (const std::exception& e) {
        log(QStringLiteral("Print tracking error (non-fatal): ") + what(e));
    }
}
