#pragma once

#include "BasePrinterAdapter.h"
#include "LabelData.h"
#include "PrintResults.h"
#include "ThermalPrinter.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// One product label sent to one printer through the adapter of its
// connection kind, reported as printStarted then printCompleted or
// printFailed. No queue, no retry, no print record. autoDetect prints
// ESC/POS: the printer behind "auto" is most likely a receipt printer.
class LabelJob {
public:
    using AdapterFor = std::function<BasePrinterAdapter*(PrinterConnectionType)>;
    using Notify = std::function<void(const PrinterEvent&)>;

    LabelJob(AdapterFor adapterFor, Notify notify);

    QCoro::Task<PrintResult> printLabel(ThermalPrinter printer, LabelData data, LabelSize size,
        PrinterProtocol protocol, LabelTemplateType type,
        std::optional<LabelDimensions> dimensions = std::nullopt) const;

    QCoro::Task<PrintResult> _printZplLabel(ThermalPrinter printer, LabelData data,
        LabelSize size, LabelTemplateType type, std::optional<LabelDimensions> dimensions) const;
    QCoro::Task<PrintResult> _printEplLabel(ThermalPrinter printer, LabelData data,
        LabelSize size, LabelTemplateType type, std::optional<LabelDimensions> dimensions) const;
    QCoro::Task<PrintResult> _printEscPosLabel(
        ThermalPrinter printer, LabelData data, LabelTemplateType type) const;
    QCoro::Task<PrintResult> _sendLabelCommands(ThermalPrinter printer, QString commands) const;

private:
    // ZPL or EPL command text, sent as UTF-8.
    QCoro::Task<PrintResult> printCommands(PrinterProtocol protocol, ThermalPrinter printer,
        LabelData data, LabelSize size, LabelTemplateType type,
        std::optional<LabelDimensions> dimensions) const;
    QCoro::Task<PrintResult> send(ThermalPrinter printer, QByteArray bytes) const;

    AdapterFor m_adapterFor;
    Notify m_notify;
};
