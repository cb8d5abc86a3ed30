#include "PrintResults.h"

#include "Clock.h"

namespace {
QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
}

QString PrintResult::toString() const
{
    return QStringLiteral("PrintResult(success: %1, message: %2)").arg(boolText(success), message);
}

QString jobWord(PrintJobType type)
{
    switch (type) {
    case PrintJobType::receipt:
        return QStringLiteral("receipt");
    case PrintJobType::kot:
        return QStringLiteral("KOT");
    case PrintJobType::label:
        return QStringLiteral("label");
    case PrintJobType::test:
        return QStringLiteral("test");
    }
    return {};
}

QString toString(PrintJobType type)
{
    static const char* names[] = { "receipt", "kot", "label", "test" };
    return QStringLiteral("PrintJobType.") + QLatin1String(names[int(type)]);
}

QString toString(PrintJobFailureReason reason)
{
    static const char* names[]
        = { "noPrinterConfigured", "printerOffline", "printerBusy", "templateError", "printError" };
    return QStringLiteral("PrintJobFailureReason.") + QLatin1String(names[int(reason)]);
}

QString toString(PrinterProtocol protocol)
{
    static const char* names[] = { "escPos", "zpl", "epl", "autoDetect" };
    return QStringLiteral("PrinterProtocol.") + QLatin1String(names[int(protocol)]);
}

QString toString(PrinterEventType type)
{
    static const char* names[] = { "discoveryStarted", "printerDiscovered", "discoveryCompleted",
        "connectionStarted", "connectionSucceeded", "connectionFailed", "disconnected",
        "printStarted", "printCompleted", "printFailed", "error", "statusUpdate" };
    return QStringLiteral("PrinterEventType.") + QLatin1String(names[int(type)]);
}

// ---------------------------------------------------------------- PrintJobResult

namespace {
QString kitchenSuffix(const std::optional<QString>& kitchenName)
{
    return kitchenName ? QStringLiteral(" for kitchen \"%1\"").arg(*kitchenName) : QString();
}
}

PrintJobResult PrintJobResult::fromPrintResult(const PrintResult& result, PrintJobType jobType,
    const std::optional<ThermalPrinter>& printer, const std::optional<QString>& kitchenName,
    int copyNumber)
{
    PrintJobResult r;
    r.success = result.success;
    r.message = result.message;
    r.jobType = jobType;
    r.printer = printer;
    r.kitchenName = kitchenName;
    r.copyNumber = copyNumber;
    if (!result.success)
        r.failureReason = PrintJobFailureReason::printError;
    return r;
}

PrintJobResult PrintJobResult::error(PrintJobType jobType, const QString& message,
    const std::optional<QString>& kitchenName, int copyNumber,
    std::optional<PrintJobFailureReason> failureReason)
{
    PrintJobResult r;
    r.message = message;
    r.jobType = jobType;
    r.kitchenName = kitchenName;
    r.copyNumber = copyNumber;
    r.failureReason = failureReason.value_or(PrintJobFailureReason::printError);
    return r;
}

PrintJobResult PrintJobResult::noPrinterConfigured(
    PrintJobType jobType, const std::optional<QString>& kitchenName)
{
    return error(jobType,
        QStringLiteral("No ") + jobWord(jobType) + QStringLiteral(" printer configured")
            + kitchenSuffix(kitchenName),
        kitchenName, 1, PrintJobFailureReason::noPrinterConfigured);
}

QString PrintJobResult::getUserMessage() const
{
    if (success || !failureReason)
        return message;
    switch (*failureReason) {
    case PrintJobFailureReason::noPrinterConfigured:
        return QStringLiteral("No ") + jobWord(jobType) + QStringLiteral(" printer configured")
            + kitchenSuffix(kitchenName);
    case PrintJobFailureReason::printerOffline:
        return QStringLiteral("Printer is offline or disconnected");
    case PrintJobFailureReason::printerBusy:
        return QStringLiteral("Printer is busy, please try again");
    case PrintJobFailureReason::templateError:
        return QStringLiteral("Failed to prepare print template");
    case PrintJobFailureReason::printError:
        return message;
    }
    return message;
}

std::optional<QString> PrintJobResult::suggestedAction() const
{
    if (success || !failureReason)
        return std::nullopt;
    switch (*failureReason) {
    case PrintJobFailureReason::noPrinterConfigured:
        return QStringLiteral("Please configure a ") + jobWord(jobType)
            + QStringLiteral(" printer in Settings");
    case PrintJobFailureReason::printerOffline:
        return QStringLiteral("Check printer power and connection, then try again");
    case PrintJobFailureReason::printerBusy:
        return QStringLiteral("Wait a moment and try printing again");
    case PrintJobFailureReason::templateError:
        return QStringLiteral("Contact support if this issue persists");
    case PrintJobFailureReason::printError:
        return QStringLiteral("Check printer status and try again");
    }
    return std::nullopt;
}

QString PrintJobResult::toString() const
{
    return QStringLiteral("PrintJobResult(success: %1, jobType: %2, message: %3, kitchenName: %4, "
                          "copyNumber: %5, failureReason: %6)")
        .arg(boolText(success), ::toString(jobType), message,
            kitchenName.value_or(QStringLiteral("null")), QString::number(copyNumber),
            failureReason ? ::toString(*failureReason) : QStringLiteral("null"));
}

// ---------------------------------------------------------------- PrinterEvent

PrinterEvent::PrinterEvent(
    PrinterEventType type, const QString& message, const std::optional<ThermalPrinter>& printer)
    : type(type)
    , printer(printer)
    , message(message)
    , timestamp(Clock::instance().now())
{
}

#define BRELVO_PRINTER_EVENT(name)                                                                 \
    PrinterEvent PrinterEvent::name(const ThermalPrinter& printer, const QString& message)         \
    {                                                                                              \
        return PrinterEvent(PrinterEventType::name, message, printer);                             \
    }
BRELVO_PRINTER_EVENT(printerDiscovered)
BRELVO_PRINTER_EVENT(connectionStarted)
BRELVO_PRINTER_EVENT(connectionSucceeded)
BRELVO_PRINTER_EVENT(connectionFailed)
BRELVO_PRINTER_EVENT(disconnected)
BRELVO_PRINTER_EVENT(printStarted)
BRELVO_PRINTER_EVENT(printCompleted)
BRELVO_PRINTER_EVENT(printFailed)
#undef BRELVO_PRINTER_EVENT

PrinterEvent PrinterEvent::discoveryStarted(const QString& message)
{
    return PrinterEvent(PrinterEventType::discoveryStarted, message);
}

PrinterEvent PrinterEvent::discoveryCompleted(const QString& message)
{
    return PrinterEvent(PrinterEventType::discoveryCompleted, message);
}

PrinterEvent PrinterEvent::error(const QString& message)
{
    return PrinterEvent(PrinterEventType::error, message);
}

QString PrinterEvent::toString() const
{
    return QStringLiteral("PrinterEvent(type: %1, message: %2, timestamp: %3)")
        .arg(::toString(type), message, timestamp.toString(Qt::ISODateWithMs));
}
