// The label job of the print manager.

#include "PrinterManager.h"

#include "LabelJob.h"

QCoro::Task<PrintResult> PrinterManager::printLabel(ThermalPrinter printer, LabelData data,
    LabelSize size, PrinterProtocol protocol, LabelTemplateType type,
    std::optional<LabelDimensions> dimensions)
{
    ensureInitialized();
    const LabelJob job([this](PrinterConnectionType kind) { return adapterFor(kind); },
        [this](const PrinterEvent& event) { notify(event); });
    QCoro::Task<PrintResult> printing
        = job.printLabel(printer, std::move(data), size, protocol, type, dimensions);
    PrintResult result = co_await std::move(printing);
    co_return result;
}
