#pragma once

#include "ReceiptGenerator.h"
#include "ThermalPrinter.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantList>

#include <functional>
#include <optional>

class PrinterManager;
class PrinterStorage;

// How one report print ended.
struct ReportPrintOutcome {
    enum class Kind {
        Printed,
        NoPrinter, // no storage, or nothing saved for receipts or KOTs
        Refused, // the printer reported failure: message is its text
        Failed, // building, rendering or sending failed: message is why
    };
    Kind kind = Kind::Failed;
    QString message;

    // What a report shows when its print did not go out.
    struct ErrorTexts {
        QString noPrinter;
        QString failedPrefix; // before a failure's reason
        QString logPrefix; // empty: failures go unlogged
    };
    // Empty when printed; a refusal reads "Print failed: " and the printer's text.
    QString errorText(const ErrorTexts& texts) const;
};

// Prints a report printout on the receipt printer (else the KOT printer,
// with the storage's fall-backs) at that printer's line width: one job per
// call, no queue and no retry. Shared by every report printout.
class ReportPrinter {
public:
    using Renderer = std::function<RenderedReceipt(const QVariantList&, int, PaperSize)>;
    // The line list for a line width.
    using Layout = std::function<QVariantList(int width)>;

    explicit ReportPrinter(PrinterManager* manager, Renderer render = &defaultRender);

    static std::optional<ThermalPrinter> choosePrinter(const PrinterStorage* storage);
    // charsPerLine when set, else 32 on 58 mm paper and 48 otherwise.
    static int lineWidth(const ThermalPrinter& printer);

    QCoro::Task<ReportPrintOutcome> print(Layout layout) const;

private:
    static RenderedReceipt defaultRender(const QVariantList& lines, int width, PaperSize paper);

    QPointer<PrinterManager> m_manager;
    Renderer m_render;
};
