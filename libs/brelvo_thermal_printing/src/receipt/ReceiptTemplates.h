#pragma once

#include "ThermalPrinter.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// The bill, KOT and delivery-platform ticket templates: lists of template
// entries (string-keyed maps) that ReceiptTemplateParser fills. The
// built-in lists are shared and never change; the functions that return
// them return the shared list itself (implicitly shared, so a caller's
// change copies it first).
class ReceiptTemplates {
public:
    ReceiptTemplates() = delete;

    // Built-in bills: 80 mm at 48 characters (52 entries) and 58 mm (53).
    static const QVariantList& template80mm();
    static const QVariantList& template58mm();
    // Built-in KOTs: 80 mm at 48 characters and 58 mm (23 entries each).
    static const QVariantList& kotTemplate80mm();
    static const QVariantList& kotTemplate58mm();

    // The built-in bill for a printer: 58 mm whatever the width; on other
    // paper the 80 mm bill at 48 (or no width), else one laid out for it.
    static QVariantList getTemplate(
        PaperSize paperSize, std::optional<int> charsPerLine = std::nullopt);
    static QVariantList _buildReceipt80mm(int width);

    // The KOT for a printer; the layout flags decide its title lines.
    static QVariantList getKotTemplate(PaperSize paperSize,
        std::optional<int> charsPerLine = std::nullopt,
        const std::optional<QVariantMap>& config = std::nullopt);
    static QVariantList _buildKot80mm(int width);
    // "business_only", "business_and_branch", "branch_only" or "none".
    static QString _resolveTitleMode(const std::optional<QVariantMap>& config);

    // The bill assembled from the branch's "receipt_template_config" flags.
    static QVariantList buildFromConfig(const QVariantMap& config, PaperSize paperSize,
        std::optional<int> charsPerLine = std::nullopt);
    // At most six trimmed, non-empty lines of a custom address.
    static QStringList _customAddressLines(const QVariant& value);
    // The value's text when it names an item row format, else
    // "qty_item_amount".
    static QString resolveItemRowFormat(const QVariant& value);

    // A delivery-platform order: "aggregator_extras" is a map and
    // "aggregator_name" is not blank.
    static bool isAggregatorTicket(const QVariantMap& data);
    // The 16-entry platform ticket for that paper at that width.
    static QVariantList getAggregatorTicketTemplate(PaperSize paperSize, int width);
};
