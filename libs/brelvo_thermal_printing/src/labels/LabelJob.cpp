/*
 * Runs one label print from request to result: it announces the start, renders the label in the
 * printer's language, sends the bytes through the adapter for the connection type, and announces
 * the outcome. ZPL and EPL share one path that renders a command string, while ESC/POS renders
 * bytes for the printer's paper size. Failures of std::exception type become failed results on the
 * way up, so a caller looks at the result for them. The coroutines use the object's members after
 * suspending, so the job object must outlive its running tasks.
 */
#include "LabelJob.h"

#include "EscPosGenerator.h"
#include "LabelTemplates.h"

#include <QDebug>

#include <exception>

namespace {

PrintResult failure(const QString& message)
{
    return PrintResult::failure(message, message);
}

} // namespace

LabelJob::LabelJob(AdapterFor adapterFor, Notify notify)
    : m_adapterFor(std::move(adapterFor))
    , m_notify(std::move(notify))
{
}

// The arguments are taken by value because the coroutine may suspend; its frame then holds its own
// copies, and the caller's objects may go away meanwhile. The start event is followed by one
// closing event, either completed or failed.
QCoro::Task<PrintResult> LabelJob::printLabel(ThermalPrinter printer, LabelData data,
    LabelSize size, PrinterProtocol protocol, LabelTemplateType type,
    std::optional<LabelDimensions> dimensions) const
{
    m_notify(PrinterEvent::printStarted(
        printer, QStringLiteral("Printing label for ") + data.productName + QStringLiteral("...")));
    PrintResult result;
    try {
        if (protocol == PrinterProtocol::zpl) {
            QCoro::Task<PrintResult> job = _printZplLabel(printer, data, size, type, dimensions);
            result = co_await std::move(job);
        } else if (protocol == PrinterProtocol::epl) {
            QCoro::Task<PrintResult> job = _printEplLabel(printer, data, size, type, dimensions);
            result = co_await std::move(job);
        } else {
            // Any protocol other than ZPL and EPL ends up here. Size and dimensions are not passed
            // on, since a receipt label is laid out by paper width alone.
            QCoro::Task<PrintResult> job = _printEscPosLabel(printer, data, type);
            result = co_await std::move(job);
        }
    } catch (const std::exception& error) {
        // An exception thrown inside the awaited job surfaces at the co_await and lands here, so
        // the failed event below is still sent.
        result = failure(QStringLiteral("Label print error: ") + QString::fromUtf8(error.what()));
    }
    if (result.success)
        m_notify(PrinterEvent::printCompleted(printer, QStringLiteral("Label printed successfully")));
    else
        m_notify(PrinterEvent::printFailed(printer, result.message));
    co_return result;
}

QCoro::Task<PrintResult> LabelJob::_printZplLabel(ThermalPrinter printer, LabelData data,
    LabelSize size, LabelTemplateType type, std::optional<LabelDimensions> dimensions) const
{
    QCoro::Task<PrintResult> job
        = printCommands(PrinterProtocol::zpl, printer, std::move(data), size, type, dimensions);
    PrintResult result = co_await std::move(job);
    co_return result;
}

QCoro::Task<PrintResult> LabelJob::_printEplLabel(ThermalPrinter printer, LabelData data,
    LabelSize size, LabelTemplateType type, std::optional<LabelDimensions> dimensions) const
{
    QCoro::Task<PrintResult> job
        = printCommands(PrinterProtocol::epl, printer, std::move(data), size, type, dimensions);
    PrintResult result = co_await std::move(job);
    co_return result;
}

QCoro::Task<PrintResult> LabelJob::printCommands(PrinterProtocol protocol, ThermalPrinter printer,
    LabelData data, LabelSize size, LabelTemplateType type,
    std::optional<LabelDimensions> dimensions) const
{
    // Used only in the error text; both callers pass either ZPL or EPL.
    const QString language = protocol == PrinterProtocol::zpl ? QStringLiteral("ZPL") : QStringLiteral("EPL");
    try {
        // Rendering and sending sit in the same try, so an exception from either carries the
        // language in its message.
        const QString commands = LabelTemplates::getTemplate(data, protocol, size, type, dimensions);
        QCoro::Task<PrintResult> sending = _sendLabelCommands(printer, commands);
        PrintResult sent = co_await std::move(sending);
        co_return sent;
    } catch (const std::exception& error) {
        co_return failure(language + QStringLiteral(" label print failed: ") + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<PrintResult> LabelJob::_printEscPosLabel(
    ThermalPrinter printer, LabelData data, LabelTemplateType type) const
{
    // Declared outside the try, because only rendering is covered by it. Exceptions while sending,
    // or of a type other than EscPosError, pass up to printLabel and get its general message.
    QByteArray bytes;
    try {
        bytes = LabelTemplates::generateEscPosLabel(data, printer.paperSize, type);
    } catch (const EscPosError& error) {
        co_return failure(QStringLiteral("ESC/POS label print failed: ") + error.message());
    }
    QCoro::Task<PrintResult> sending = send(printer, bytes);
    PrintResult sent = co_await std::move(sending);
    co_return sent;
}

QCoro::Task<PrintResult> LabelJob::_sendLabelCommands(ThermalPrinter printer, QString commands) const
{
    QCoro::Task<PrintResult> sending = send(printer, commands.toUtf8());
    PrintResult sent = co_await std::move(sending);
    co_return sent;
}

QCoro::Task<PrintResult> LabelJob::send(ThermalPrinter printer, QByteArray bytes) const
{
    // An unset lookup and a lookup that finds nothing are treated alike: both end in a failed
    // result naming the connection type, and nothing is sent.
    BasePrinterAdapter* adapter = m_adapterFor ? m_adapterFor(printer.connectionType) : nullptr;
    if (!adapter)
        co_return failure(QStringLiteral("No adapter for ") + toString(printer.connectionType));
    // The adapter is a plain pointer not owned here, so it has to stay alive until the awaited
    // print is done.
    QCoro::Task<PrintResult> printing = adapter->print(printer, bytes);
    PrintResult printed = co_await std::move(printing);
    co_return printed;
}
