/*
 * Lays out, renders and sends one report to a printer, and tells how that ended. print picks the
 * printer first, because its line width decides the layout, then renders the lines and waits for
 * the sending to finish. The outcome comes back as a value, which errorText turns into a message.
 */
#include "ReportPrinter.h"

#include "PrinterManager.h"
#include "PrinterStorage.h"

#include <QDebug>

#include <exception>

QString ReportPrintOutcome::errorText(const ErrorTexts& texts) const
{
    switch (kind) {
    case Kind::Printed:
        return {};
    case Kind::NoPrinter:
        return texts.noPrinter;
    case Kind::Refused:
        return QStringLiteral("Print failed: ") + message;
    case Kind::Failed:
        break;
    }
    // Only Failed gets this far, as the other kinds have returned. The warning is written on each
    // call, so ask for the text once per print.
    if (!texts.logPrefix.isEmpty())
        qWarning().noquote() << texts.logPrefix + message;
    return texts.failedPrefix + message;
}

ReportPrinter::ReportPrinter(PrinterManager* manager, Renderer render)
    : m_manager(manager)
    , m_render(std::move(render))
{
}

RenderedReceipt ReportPrinter::defaultRender(
    const QVariantList& lines, int width, PaperSize paper)
{
    return ReceiptGenerator::generateReceiptBytes(lines, width, paper);
}

std::optional<ThermalPrinter> ReportPrinter::choosePrinter(const PrinterStorage* storage)
{
    if (!storage)
        return std::nullopt;
    // The KOT printer is asked for only when the storage has none for receipts.
    if (auto printer = storage->getPrinterForJob(PrinterPurpose::receipt))
        return printer;
    return storage->getPrinterForJob(PrinterPurpose::kot);
}

int ReportPrinter::lineWidth(const ThermalPrinter& printer)
{
    return ReceiptGenerator::charsPerLineFor(printer.charsPerLine, printer.paperSize);
}

QCoro::Task<ReportPrintOutcome> ReportPrinter::print(Layout layout) const
{
    using Kind = ReportPrintOutcome::Kind;
    // The QPointer turns null once the manager is destroyed. No storage is then passed on, and the
    // print ends as NoPrinter.
    PrinterManager* manager = m_manager;
    const auto printer = choosePrinter(manager ? manager->storage() : nullptr);
    if (!printer)
        co_return ReportPrintOutcome { Kind::NoPrinter, {} };
    try {
        const int width = lineWidth(*printer);
        // The same width goes to the layout and to the renderer, so columns padded to it fill the
        // line as rendered.
        const RenderedReceipt rendered = m_render(layout(width), width, printer->paperSize);
        if (!rendered.ok())
            co_return ReportPrintOutcome { Kind::Failed, rendered.error };
        // Made before the wait: GCC 12 destroys a temporary of a co_await
        // expression twice.
        auto sending = manager->printRawBytes(*printer, rendered.bytes);
        // Members are read only before this wait. What follows uses locals alone.
        const PrintResult result = co_await std::move(sending);
        co_return ReportPrintOutcome { result.success ? Kind::Printed : Kind::Refused,
            result.message };
    } catch (const std::exception& error) {
        // An exception from the layout, the rendering or the sending becomes a Failed outcome,
        // with its text as the reason.
        co_return ReportPrintOutcome { Kind::Failed, QString::fromUtf8(error.what()) };
    }
}
