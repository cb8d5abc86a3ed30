#pragma once

#include "ApiService.h"
#include "LabelData.h"
#include "LabelPrintRow.h"
#include "LabelSize.h"
#include "LabelTemplate.h"
#include "PrintResults.h"
#include "ScaleBarcodeFormat.h"
#include "ThermalPrinter.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class PrinterManager;

namespace labelprint {

// The scale barcode of a row: the code, the price of a whole pack, and why
// the item's own code is printed instead. All none: nothing to print or say.
struct LabelScaleBarcode {
    std::optional<QString> barcode;
    std::optional<double> packPrice;
    std::optional<QString> warning;

    bool operator==(const LabelScaleBarcode&) const = default;
};

// How a run on the print manager's label path went. Only a run that
// printed every copy is a success, so a part-printed run keeps its rows.
struct LabelPrintOutcome {
    int printed = 0;
    int total = 0;

    bool complete() const { return total > 0 && printed == total; }
    bool operator==(const LabelPrintOutcome&) const = default;
};

// What a label says besides the product: the options of the label table.
struct LabelContentOptions {
    QString address;
    QString branchName;
    QString businessName;
    bool expiryMonthYearOnly = false;
    bool printAllergens = false;
    bool printBranchName = false;
    bool printBusinessName = false;
    bool printIngredients = false;
};

using LabelWarningSink = std::function<void(const QString&)>;

// Turns label rows into label content (price by weight, scale barcodes,
// names and address), holds the back office's label calls and prints
// through the print manager's own label layouts. Keeps no state.
class LabelPrintingService {
public:
    // printers: the process's print manager, for printLabels.
    explicit LabelPrintingService(PrinterManager* printers = nullptr);

    static constexpr int maxPackPieces = 999;
    static constexpr qint64 copyPauseMs = 200;

    // --- the store's texts, trimmed; none when blank ---
    static std::optional<QString> businessNameForLabels();
    static std::optional<QString> branchNameForLabels();
    static std::optional<QString> branchAddressForLabels();
    static std::optional<QString> _branchFssai();
    static ScaleBarcodeFormat _branchScaleFormat();
    static bool _branchScaleFormatSaved();

    // --- helpers of the label table ---
    static QStringList allergenNames(const QStringList& codes);
    static std::optional<QString> displayUnitFor(const Product& product);
    static bool isPieceItem(const Product& product);
    static int maxIngredientChars(const QString& labelSizeId, PrinterProtocol protocol);
    static LabelScaleBarcode buildScaleBarcode(const Product& product, const LabelPrintRow& row,
        std::optional<double> linePrice, const ScaleBarcodeFormat& format, bool formatSaved,
        double unitPrice);
    static std::optional<QString> packQuantityHint(
        const Product& product, const LabelPrintRow& row);
    // "escpos", "zpl", "epl", "autodetect".
    static QString _printerProtocolToString(PrinterProtocol protocol);
    // The product's price per storage unit (per kg for weighed items).
    static double unitPriceOf(const Product& product);

    // The content of one label of the row. onWarning hears about barcodes
    // printed without the scale code and shortened ingredients.
    LabelData buildLabelData(const Product& product, const LabelPrintRow& row,
        const LabelContentOptions& options,
        const std::optional<LabelSize>& labelSize = std::nullopt,
        const LabelWarningSink& onWarning = {},
        PrinterProtocol protocol = PrinterProtocol::escPos) const;

    // "BATCH-20250305-1430" at the clock's local time.
    static QString generateBatchNumber();

    // --- back office; never fail towards the caller ---
    // The back office's templates, else the five built-in ones.
    QCoro::Task<QList<LabelTemplate>> getTemplates() const;
    // The templates of the back office's answer, else the built-in ones.
    static QList<LabelTemplate> templatesFromAnswer(const HttpAnswer& answer);
    // The item's "expiry_date" and "batch_number", or none.
    QCoro::Task<std::optional<QJsonObject>> getInventoryData(QString itemId) const;

    // Prints every valid row's copies, one job each, 200 ms apart, then
    // logs the batch.
    QCoro::Task<LabelPrintOutcome> printLabels(QList<LabelPrintRow> rows,
        LabelTemplateType templateType, LabelSize labelSize, ThermalPrinter printer,
        PrinterProtocol protocol, LabelContentOptions options, LabelWarningSink onWarning = {});

    // A row that can print: a product, at least one copy, a pack of at
    // least one piece, and a weight above 0 when it is weighed.
    static bool isValidRow(const LabelPrintRow& row);

private:
    QCoro::Task<> _logPrintBatch(QList<LabelPrintRow> rows, QString templateType,
        QString labelSizeId, QString protocol) const;

    ApiService m_api;
    QPointer<PrinterManager> m_printers;
};

} // namespace labelprint
