/*
 * Builds the lists of template entries that lay out bills, KOTs and delivery-platform tickets;
 * nothing is filled with data or printed here. The built-in bills and KOTs are made once, on first
 * use, and kept as function-local statics. On 80 mm paper a width other than 48 walks such a list
 * and rebuilds just its column header and item block, and the title flags then edit the caller's
 * own copy. The platform ticket is built afresh on each call for the given width. Small resolvers
 * turn loosely typed settings into one of the known names, with a default for the rest.
 */
#include "ReceiptTemplates.h"

#include "TemplateEntries.h"
#include "TemplateValues.h"

#include <algorithm>
#include <cmath>

using namespace TemplateEntries;
using TemplateValues::isMap;
using TemplateValues::isTrue;
using TemplateValues::textOf;

namespace {

const QString columnsKey = QStringLiteral("columns");
const QString itemsKey = QStringLiteral("items");
const QString itemFormatKey = QStringLiteral("item_format");
const QString stylesField = QStringLiteral("styles");
// getKotTemplate() finds the KOT's title entry again by this exact text, so the template and the
// search must share it.
const QString tenantTitle = QStringLiteral("{tenant_name}");

// No width means 48 characters, which the built-in 80 mm lists are laid out for.
int widthFor(std::optional<int> charsPerLine)
{
    return charsPerLine.value_or(48);
}

// Qty, Item and Amount of the bill's column header and rows at a width.
QVariantList withBillWidths(const QVariantList& base, int width)
{
    // Each share of the width is rounded down and then held in a range: at 42 characters the
    // header gets floor(5.25) = 5 for Qty and floor(14.28) = 14 for Amount, and the rows get
    // floor(10.5) = 10 for the amount. At 32 the shares of 10 and 8 are raised to 12 and 9.
    const int headerQty = std::clamp(int(std::floor(width * 0.125)), 4, 6);
    const int headerAmount = std::clamp(int(std::floor(width * 0.34)), 12, 18);
    const int rowAmount = std::clamp(int(std::floor(width * 0.25)), 9, 14);
    QVariantList out;
    out.reserve(base.size());
    for (const QVariant& value : base) {
        const QVariantMap entry = value.toMap();
        const QVariantList columns = entry.value(columnsKey).toList();
        // Only a header of exactly three columns is laid out again; one with another count falls
        // to the branches below. Item takes what the other two leave, 42 - 5 - 14 = 23, so the
        // columns add up to the width. The new map holds just the columns, so any other key of the
        // entry is not carried over.
        if (entry.contains(columnsKey) && columns.size() == 3) {
            out << QVariantMap { { columnsKey,
                QVariantList {
                    column(QStringLiteral("Qty"), headerQty, stylesOf(columns[0])),
                    column(QStringLiteral("Item"), width - headerQty - headerAmount, stylesOf(columns[1])),
                    column(QStringLiteral("Amount"), headerAmount, stylesOf(columns[2])),
                } } };
        } else if (entry.contains(itemsKey)) {
            // The format is copied and only its widths are replaced, so its indents and styles
            // stay. Rows use a fixed quantity width of 4 instead of the header's, which at 42
            // characters leaves 42 - 4 - 10 = 28 for the name.
            QVariantMap format = entry.value(itemFormatKey).toMap();
            format.insert(QStringLiteral("quantity_width"), 4);
            format.insert(QStringLiteral("name_width"), width - 4 - rowAmount);
            format.insert(QStringLiteral("amount_width"), rowAmount);
            out << QVariantMap { { itemsKey, entry.value(itemsKey) }, { itemFormatKey, format } };
        } else {
            out << entry;
        }
    }
    return out;
}

// The column widths add up to 32 characters on 58 mm paper (4 + 28) and to 48 on 80 mm (6 + 42);
// the token is size 1 on the narrow paper and 2 otherwise. Entries with a condition name the
// placeholder they depend on; the others, such as the title, hold no "condition" key at all.
QVariantList kotTemplate(PaperSize paperSize)
{
    const bool narrow = paperSize == PaperSize::mm58;
    // The condition of both the kitchen line and the dashed line below it, so the two depend on
    // the same value. That dashed line is written out because rule() takes no condition.
    const QString kitchen = QStringLiteral("{kitchen_name}");
    return {
        text(tenantTitle, center(true, 2)),
        text(QStringLiteral("{kot_label}"), center(true), QStringLiteral("{kot_label}")),
        text(QStringLiteral("Kitchen: {kitchen_name}"), center(true), kitchen),
        QVariantMap { { QStringLiteral("line"), QStringLiteral("dashed") },
            { QStringLiteral("condition"), kitchen } },
        text(QStringLiteral("Token: {token_number}"), center(true, narrow ? 1 : 2),
            QStringLiteral("{token_number}")),
        rule(),
        text(QStringLiteral("Brand: {brand_name}"), center(true), QStringLiteral("{brand_name}")),
        text(QStringLiteral("Order #: {order_number}"), left(true),
            QStringLiteral("{order_number}")),
        text(QStringLiteral("Type: {order_type}|Time: {order_time}"), split(true)),
        text(QStringLiteral("Table: {table_name}"), left(), QStringLiteral("{table_name}")),
        text(QStringLiteral("Waiter: {waiter_name}"), left(), QStringLiteral("{waiter_name}")),
        text(QStringLiteral("Customer: {customer_name}"), left(),
            QStringLiteral("{customer_name}")),
        text(QStringLiteral("Delivery To:"), left(true), QStringLiteral("{delivery_address}")),
        text(QStringLiteral("{delivery_address}"), wrapped(left()),
            QStringLiteral("{delivery_address}")),
        text(QStringLiteral("Delivery Notes: {delivery_notes}"), wrapped(left()),
            QStringLiteral("{delivery_notes}")),
        text(QStringLiteral("Order Note: {order_note}"), wrapped(left(true)),
            QStringLiteral("{order_note}")),
        text(QStringLiteral("** Note: {cooking_instruction}"), left(true),
            QStringLiteral("{cooking_instruction}")),
        rule(),
        QVariantMap { { columnsKey,
            QVariantList {
                column(QStringLiteral("Qty"), narrow ? 4 : 6, columnStyle(false)),
                column(QStringLiteral("Item"), narrow ? 28 : 42, columnStyle(false)),
            } } },
        rule(),
        itemBlock({
            { QStringLiteral("quantity_width"), narrow ? 4 : 6 },
            { QStringLiteral("name_width"), narrow ? 28 : 42 },
            { QStringLiteral("amount_width"), 0 },
            { QStringLiteral("variation_indent"), 2 },
            { QStringLiteral("extra_indent"), 2 },
        }),
        rule(),
        text(QStringLiteral("Order via: {aggregator_name}"), center(true),
            QStringLiteral("{aggregator_name}")),
    };
}

QVariantList builtInBill(PaperSize paperSize)
{
    // The bill of no flags, without the HSN switch the flags add.
    QVariantList bill = ReceiptTemplates::buildFromConfig({}, paperSize, 48);
    // toMap() gives a copy at both levels, so the changed format must be put back into its entry
    // and the entry into the list, or the key would still be there.
    for (QVariant& value : bill) {
        QVariantMap entry = value.toMap();
        if (!entry.contains(itemFormatKey))
            continue;
        QVariantMap format = entry.value(itemFormatKey).toMap();
        format.remove(QStringLiteral("show_hsn_tax"));
        entry.insert(itemFormatKey, format);
        value = entry;
    }
    return bill;
}

} // namespace

const QVariantList& ReceiptTemplates::template80mm()
{
    // C++ runs this initializer once, even when several threads make the first call together;
    // later calls only return the list.
    static const QVariantList shared = builtInBill(PaperSize::mm80);
    return shared;
}

const QVariantList& ReceiptTemplates::template58mm()
{
    static const QVariantList shared = builtInBill(PaperSize::mm58);
    return shared;
}

const QVariantList& ReceiptTemplates::kotTemplate80mm()
{
    static const QVariantList shared = kotTemplate(PaperSize::mm80);
    return shared;
}

const QVariantList& ReceiptTemplates::kotTemplate58mm()
{
    static const QVariantList shared = kotTemplate(PaperSize::mm58);
    return shared;
}

QVariantList ReceiptTemplates::getTemplate(PaperSize paperSize, std::optional<int> charsPerLine)
{
    if (paperSize == PaperSize::mm58)
        return template58mm();
    const int width = widthFor(charsPerLine);
    // At 48 the shared list goes out as it is; another width, such as 42, gets a new list on each
    // call.
    return width == 48 ? template80mm() : _buildReceipt80mm(width);
}

QVariantList ReceiptTemplates::_buildReceipt80mm(int width)
{
    return withBillWidths(template80mm(), width);
}

// Picks the base list by paper and width first, then applies the title mode to it. Without a
// config, or with "business_only", the base goes back as it was picked.
QVariantList ReceiptTemplates::getKotTemplate(PaperSize paperSize,
    std::optional<int> charsPerLine, const std::optional<QVariantMap>& config)
{
    QVariantList base;
    if (paperSize == PaperSize::mm58) {
        base = kotTemplate58mm();
    } else {
        const int width = widthFor(charsPerLine);
        base = width == 48 ? kotTemplate80mm() : _buildKot80mm(width);
    }
    const QString mode = _resolveTitleMode(config);
    if (!config || mode == QLatin1String("business_only"))
        return base;

    // The non-const begin() detaches base from the shared built-in list, so the edits below reach
    // only this copy.
    const auto title = std::find_if(base.begin(), base.end(), [](const QVariant& entry) {
        const QVariant value = entry.toMap().value(QStringLiteral("text"));
        return value.typeId() == QMetaType::QString && value.toString() == tenantTitle;
    });
    if (title == base.end())
        return base;
    const qsizetype at = title - base.begin();
    QVariantMap entry = base.at(at).toMap();
    if (mode == QLatin1String("none")) {
        base.removeAt(at);
    } else if (mode == QLatin1String("branch_only")) {
        // Only the text is exchanged, so the branch line keeps the title's centred, bold, size 2
        // style and, like the title, has no condition.
        entry.insert(QStringLiteral("text"), QStringLiteral("{branch_name_or_tenant}"));
        base[at] = entry;
    } else {
        // Only "business_and_branch" is left here: the branch line goes right below the title in
        // the same styles, with the centred bold map as fallback for a title without any. Unlike
        // the title it carries a condition, on the branch name.
        const QVariant styles = entry.contains(stylesField)
            ? entry.value(stylesField)
            : QVariant(QVariantMap { { QStringLiteral("align"), QStringLiteral("center") },
                { QStringLiteral("bold"), true } });
        base.insert(at + 1,
            QVariantMap { { QStringLiteral("text"), QStringLiteral("{branch_name}") },
                { stylesField, styles },
                { QStringLiteral("condition"), QStringLiteral("{branch_name}") } });
    }
    return base;
}

// Rows share the header's quantity width here, unlike the bill's, so the two line up. At 42
// characters Qty gets floor(5.25) = 5 and Item 37; at 64 the share of 8 is held to 6, leaving 58.
QVariantList ReceiptTemplates::_buildKot80mm(int width)
{
    const int qty = std::clamp(int(std::floor(width * 0.125)), 4, 6);
    QVariantList out;
    for (const QVariant& value : kotTemplate80mm()) {
        const QVariantMap entry = value.toMap();
        const QVariantList columns = entry.value(columnsKey).toList();
        if (entry.contains(columnsKey) && columns.size() == 2) {
            out << QVariantMap { { columnsKey,
                QVariantList {
                    column(QStringLiteral("Qty"), qty, stylesOf(columns[0])),
                    column(QStringLiteral("Item"), width - qty, stylesOf(columns[1])),
                } } };
        } else if (entry.contains(itemsKey)) {
            QVariantMap format = entry.value(itemFormatKey).toMap();
            format.insert(QStringLiteral("quantity_width"), qty);
            format.insert(QStringLiteral("name_width"), width - qty);
            // KOT rows give no width to an amount: quantity and name alone fill the line.
            format.insert(QStringLiteral("amount_width"), 0);
            out << QVariantMap { { itemsKey, entry.value(itemsKey) }, { itemFormatKey, format } };
        } else {
            out << entry;
        }
    }
    return out;
}

// A known "title_mode" wins over "show_branch_title". Names are compared exactly, so an absent,
// misspelt or differently cased mode falls through to the flag. The flag counts only as a real
// boolean; the text "true" does not.
QString ReceiptTemplates::_resolveTitleMode(const std::optional<QVariantMap>& config)
{
    if (config) {
        const QString mode = textOf(config->value(QStringLiteral("title_mode")));
        for (const char* known : { "business_and_branch", "branch_only", "business_only", "none" }) {
            if (mode == QLatin1String(known))
                return mode;
        }
        if (isTrue(config->value(QStringLiteral("show_branch_title"))))
            return QStringLiteral("business_and_branch");
    }
    return QStringLiteral("business_only");
}

// Absent and null values read as empty text, which matches no name, so they get the default as
// well. The comparison is exact: "Two_Line" gives "qty_item_amount".
QString ReceiptTemplates::resolveItemRowFormat(const QVariant& value)
{
    const QString format = textOf(value);
    for (const char* known :
        { "qty_item_amount", "qty_item_price_amount", "item_qty_price_amount", "two_line" }) {
        if (format == QLatin1String(known))
            return format;
    }
    return QStringLiteral("qty_item_amount");
}

// Both are required: a platform name alone, or extras with a name of only spaces, does not make a
// platform ticket.
bool ReceiptTemplates::isAggregatorTicket(const QVariantMap& data)
{
    return isMap(data.value(QStringLiteral("aggregator_extras")))
        && !textOf(data.value(QStringLiteral("aggregator_name"))).trimmed().isEmpty();
}

// The paper size decides only the variation indent; the column widths come from width alone.
QVariantList ReceiptTemplates::getAggregatorTicketTemplate(PaperSize paperSize, int width)
{
    // Unlike the other templates these style maps always hold "bold".
    const auto left = [](const QString& line, bool bold = false, const QString& condition = {}) {
        return text(line, alignedBold(QStringLiteral("left"), bold, 1), condition);
    };
    const auto centered = [](const QString& line, bool bold = false, int size = 1,
                              const QString& condition = {}) {
        return text(line, alignedBold(QStringLiteral("center"), bold, size), condition);
    };
    // The local left lambda hides the builder of that name, hence the qualified call. This one map
    // serves all the gaps of the ticket.
    const QVariantMap blank = text(QString(), TemplateEntries::left());
    // The name takes what the quantity's 4 and this amount leave: 32 - 4 - 9 = 19 at 32
    // characters, 48 - 4 - 12 = 32 at 48.
    const int amount = width < 44 ? 9 : 12;
    return {
        text(QStringLiteral("{aggregator_name}"), alignedBold(QStringLiteral("center"), true, 2)),
        centered(QStringLiteral("{brand_or_tenant}"), false, 1,
            QStringLiteral("{brand_or_tenant}")),
        centered(QStringLiteral("#{order_number}"), true, 2, QStringLiteral("{order_number}")),
        left(QStringLiteral("Ordered At: {agg_ordered_at}"), false,
            QStringLiteral("{agg_ordered_at}")),
        left(QStringLiteral("Prepare By: {agg_prepare_by}"), false,
            QStringLiteral("{agg_prepare_by}")),
        blank,
        centered(QStringLiteral("{customer_name}"), true, 1, QStringLiteral("{customer_name}")),
        left(QStringLiteral("Phone: {agg_phone_line}"), false, QStringLiteral("{agg_phone_line}")),
        left(QStringLiteral("Phone Code: {customer_phone_code}"), false,
            QStringLiteral("{customer_phone_code}")),
        left(QStringLiteral("Address: {delivery_address}"), false,
            QStringLiteral("{delivery_address}")),
        left(QStringLiteral("{cooking_instruction}"), true, QStringLiteral("{cooking_instruction}")),
        blank,
        itemBlock({
            { QStringLiteral("quantity_width"), 4 },
            { QStringLiteral("quantity_suffix"), QStringLiteral("x") },
            { QStringLiteral("name_width"), width - 4 - amount },
            { QStringLiteral("amount_width"), amount },
            { QStringLiteral("variation_indent"), paperSize == PaperSize::mm58 ? 2 : 4 },
            { QStringLiteral("extra_indent"), 2 },
        }),
        blank,
        text(QStringLiteral("Number of products|{product_count}"), split()),
        text(QStringLiteral("Total|{total}"), split(true)),
    };
}
