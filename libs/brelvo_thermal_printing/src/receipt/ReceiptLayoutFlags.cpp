// The bill assembled from the branch's layout flags; with no flag set it is
// the built-in bill of the same paper and width.

#include "ReceiptTemplates.h"

#include "TemplateEntries.h"
#include "TemplateValues.h"

#include <QMutex>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

using namespace TemplateEntries;
using TemplateValues::isNull;
using TemplateValues::isTrue;
using TemplateValues::textOf;

namespace {

// Reads the branch's layout settings by key, with on() for flags that default to set and strict()
// for those that need a true value. It holds a reference to the map, not a copy, so it must not
// outlive the map it was built from; billFromConfig keeps it as a local over its own parameter.
class Flags {
public:
    explicit Flags(const QVariantMap& config)
        : m_config(config)
    {
    }
    // Absent is on; a text or number is on unless it reads "false".
    bool on(const char* key) const
    {
        const QVariant value = m_config.value(QLatin1String(key));
        if (isNull(value))
            return true;
        if (value.typeId() == QMetaType::Bool)
            return value.toBool();
        // The test is on the text, ignoring case, so "FALSE" turns a flag off while a number 0
        // leaves it on.
        return textOf(value).toLower() != QLatin1String("false");
    }
    // Skips the absent-is-on rule of on() and leaves the decision to isTrue.
    bool strict(const char* key) const { return isTrue(m_config.value(QLatin1String(key))); }
    QVariant value(const char* key) const { return m_config.value(QLatin1String(key)); }

private:
    const QVariantMap& m_config;
};

// Wraps a bare name as a template placeholder, so ph("total") gives "{total}". Order values stay
// in this form in the built list, which is why a bill can be kept and handed out for other orders.
QString ph(const char* name)
{
    return u'{' + QLatin1String(name) + u'}';
}

// A text entry whose condition is its own placeholder.
QVariantMap onlyWith(const QString& line, const QVariantMap& styles, const char* key)
{
    return text(line, styles, ph(key));
}

// Rounds down before limiting to the range, so a share of the width never takes a column more than
// it has: 42 * 0.25 = 10.5 becomes 10, which is inside 9 to 14.
int clamped(double value, int low, int high)
{
    return std::clamp(int(std::floor(value)), low, high);
}

// The column header and the item block of the item row format.
void appendItems(QVariantList& out, const Flags& flags, bool narrow, int width)
{
    // The format name picks both the header columns and the widths given to the item block, so a
    // new format needs its branch here as well as in resolveItemRowFormat.
    const QString format = ReceiptTemplates::resolveItemRowFormat(flags.value("item_row_format"));
    const bool hsn = flags.strict("show_item_hsn_tax");
    QVariantList columns;
    QVariantMap itemFormat;
    const auto add = [&itemFormat](const char* key, const QVariant& value) {
        itemFormat.insert(QLatin1String(key), value);
    };
    if (format == QLatin1String("qty_item_amount")) {
        // These are the 58 mm widths, and each set fills 32 columns: 4 + 18 + 10. On that paper
        // the width argument is not read.
        int quantity = 4, name = 18, amount = 10;
        int headerQty = 4, headerAmount = 10, headerItem = 18;
        if (!narrow) {
            // The header and the rows are divided separately, and each must add up to the full
            // width. At 48 the header gets 6 + 26 + 16 and the rows get 4 + 32 + 12; the item name
            // takes what the other columns leave, so rounding down loses nothing.
            headerQty = clamped(width * 0.125, 4, 6);
            headerAmount = clamped(width * 0.34, 12, 18);
            headerItem = width - headerQty - headerAmount;
            amount = clamped(width * 0.25, 9, 14);
            name = width - 4 - amount;
        }
        columns = { column(QStringLiteral("Qty"), headerQty, columnStyle(false)),
            column(QStringLiteral("Item"), headerItem, columnStyle(false)),
            column(QStringLiteral("Amount"), headerAmount, columnStyle(true)) };
        // This format passes neither row_format nor price_width to the item block, unlike the
        // branch below.
        add("quantity_width", quantity);
        add("name_width", name);
        add("amount_width", amount);
        add("variation_indent", narrow ? 2 : 4);
    } else {
        const bool twoLine = format == QLatin1String("two_line");
        const int quantity = narrow ? 3 : 4;
        const int amount = narrow ? 10 : (width == 48 ? 12 : clamped(width * 0.25, 9, 14));
        const int line = narrow ? 32 : width;
        // A two-line row has no price column, so its price width is 0 and the subtraction below
        // gives that space to the name.
        const int price = twoLine ? 0 : (line < 44 ? 9 : 10);
        // What is left for name and price together. At 48 columns it is 48 - 4 - 12 = 32, so the
        // item column is 22 beside a price of 10; on narrow paper it is 32 - 3 - 10 = 19, split
        // into 10 and 9.
        const int body = line - quantity - amount;
        const QVariantMap item = column(QStringLiteral("Item"), body - price, columnStyle(false));
        const QVariantMap qtyRight = column(QStringLiteral("Qty"), quantity, columnStyle(true));
        const QVariantMap priceColumn = column(QStringLiteral("Price"), price, columnStyle(true));
        const QVariantMap amountColumn
            = column(QStringLiteral("Amount"), amount, columnStyle(true));
        // The two-line header has no quantity column, so its item column covers that space too: at
        // 48 it is 36 wide, while name_width stays at 32. The last case takes whatever other
        // format name was resolved and puts the quantity after the item.
        if (twoLine)
            columns = { column(QStringLiteral("Item"), line - amount, columnStyle(false)),
                amountColumn };
        else if (format == QLatin1String("qty_item_price_amount"))
            columns = { column(QStringLiteral("Qty"), quantity, columnStyle(false)), item,
                priceColumn, amountColumn };
        else
            columns = { item, qtyRight, priceColumn, amountColumn };
        add("row_format", format);
        add("quantity_width", quantity);
        add("name_width", twoLine ? body : body - price);
        add("amount_width", amount);
        add("price_width", price);
        add("variation_indent", narrow ? 2 : 4);
    }
    add("extra_indent", 2);
    add("show_hsn_tax", hsn);
    // The order matters: column titles, a rule under them, then the rows. The caller adds the
    // rules before and after this group.
    out << QVariantMap { { QStringLiteral("columns"), columns } };
    out << rule();
    out << itemBlock(itemFormat);
}

} // namespace

// Splits the custom address into trimmed lines, leaving out blank ones, and stops adding after
// six. Blank lines do not use up the limit: "A\n\n B " gives "A" and "B". An empty result makes
// billFromConfig fall back to the branch's own address.
QStringList ReceiptTemplates::_customAddressLines(const QVariant& value)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r?\n"));
    QStringList out;
    for (const QString& piece : textOf(value).split(lineBreak)) {
        const QString line = piece.trimmed();
        if (!line.isEmpty() && out.size() < 6)
            out << line;
    }
    return out;
}

namespace {
// Declared ahead because buildFromConfig calls it on a miss, before its definition further down.
QVariantList billFromConfig(
    const QVariantMap& config, PaperSize paperSize, std::optional<int> charsPerLine);

// Equal values of the same kinds: a flag of false and one of 0 or "false"
// build different bills, though QVariant calls them equal.
bool sameValue(const QVariant& a, const QVariant& b)
{
    // Must come before the final ==, which converts between types and would match false with 0. In
    // a config those differ: false turns a flag off, 0 leaves it on.
    if (a.typeId() != b.typeId())
        return false;
    if (a.typeId() == QMetaType::QVariantMap) {
        const QVariantMap left = a.toMap();
        const QVariantMap right = b.toMap();
        if (left.size() != right.size())
            return false;
        // QMap iterates in key order, so equal maps line up pair by pair and one pass is enough.
        // The size check above keeps the second iterator from running past its end.
        for (auto l = left.cbegin(), r = right.cbegin(); l != left.cend(); ++l, ++r) {
            if (l.key() != r.key() || !sameValue(l.value(), r.value()))
                return false;
        }
        return true;
    }
    if (a.typeId() == QMetaType::QVariantList) {
        const QVariantList left = a.toList();
        const QVariantList right = b.toList();
        // Passing both ends makes lists of different lengths unequal, and sameValue as the
        // predicate keeps the type check for nested values.
        return std::equal(left.cbegin(), left.cend(), right.cbegin(), right.cend(), sameValue);
    }
    return a == b;
}
}

// Looks for a kept bill with the same inputs, and on a miss builds one and stores it in place of
// the least recently used. The bill must depend on these three arguments alone: a further input to
// billFromConfig would also have to go into Built and the comparison, or a stale layout would be
// returned.
QVariantList ReceiptTemplates::buildFromConfig(
    const QVariantMap& config, PaperSize paperSize, std::optional<int> charsPerLine)
{
    // Every bill of a branch asks for the same few layouts: the same list
    // comes back, so a parser reuses what it read from it.
    struct Built {
        QVariantMap config;
        PaperSize paperSize;
        // Compared as given, not as resolved: an unset width and an explicit 48 build with the
        // same width but take separate slots.
        std::optional<int> charsPerLine;
        QVariantList bill;
    };
    // Guards recent, which is shared by all callers. Both the search and the store reorder the
    // array, so even a hit needs the lock.
    static QMutex mutex;
    static std::array<std::optional<Built>, 4> recent; // most recently used first
    {
        const QMutexLocker lock(&mutex);
        const auto hit = std::find_if(recent.begin(), recent.end(), [&](const auto& kept) {
            return kept && kept->paperSize == paperSize && kept->charsPerLine == charsPerLine
                && sameValue(kept->config, config);
        });
        if (hit != recent.end()) {
            // Moves the hit to the front and shifts those before it back by one: with A, B, C, D
            // and a hit on C the order becomes C, A, B, D. The iterator no longer points at the
            // hit afterwards, so the bill is read from the front.
            std::rotate(recent.begin(), hit, hit + 1);
            return recent.front()->bill;
        }
    }
    // Built without the lock, so a slow build does not hold up other callers. Two that miss
    // together on the same config each build and store their own.
    QVariantList bill = billFromConfig(config, paperSize, charsPerLine);
    const QMutexLocker lock(&mutex);
    // Brings the last slot to the front, where the next line overwrites it: A, B, C, D becomes D,
    // A, B, C and D is dropped. Unfilled slots stay at the back, so they are used up before a kept
    // bill is lost.
    std::rotate(recent.begin(), recent.end() - 1, recent.end());
    recent.front() = Built { config, paperSize, charsPerLine, bill };
    return bill;
}

namespace {
QVariantList billFromConfig(
    const QVariantMap& config, PaperSize paperSize, std::optional<int> charsPerLine)
{
    const Flags flags(config);
    const bool narrow = paperSize == PaperSize::mm58;
    // Only appendItems uses this, and only for paper other than 58 mm.
    const int width = charsPerLine.value_or(48);
    QVariantList out;

    if (flags.on("show_logo"))
        out << QVariantMap { { QStringLiteral("logo"), true },
            { QStringLiteral("styles"),
                QVariantMap { { QStringLiteral("align"), QStringLiteral("center") } } } };

    const QString mode = ReceiptTemplates::_resolveTitleMode(config);
    // Any mode other than these two names prints the business name, and only business_and_branch
    // adds the branch below it, so an unfamiliar mode still leaves the bill with a title.
    if (mode == QLatin1String("branch_only")) {
        out << text(ph("branch_name_or_tenant"), center(true, 2));
    } else if (mode != QLatin1String("none")) {
        out << text(ph("tenant_name"), center(true, 2));
        if (mode == QLatin1String("business_and_branch"))
            out << onlyWith(ph("branch_name"), center(true), "branch_name");
    }

    if (flags.on("show_address")) {
        // Custom lines replace the branch address, they do not add to it. They go in as literal
        // text from the config, while the fallback is a placeholder.
        const QStringList lines = ReceiptTemplates::_customAddressLines(flags.value("custom_address"));
        for (const QString& line : lines)
            out << text(line, center());
        if (lines.isEmpty())
            out << text(ph("branch_address"), center());
    }
    if (flags.on("show_phone"))
        out << text(QStringLiteral("Phone: {branch_phone}"), center());
    if (flags.on("show_fssai_gstin")) {
        out << onlyWith(QStringLiteral("FSSAI: {food_license}"), center(), "food_license");
        out << onlyWith(
            QStringLiteral("GSTIN: {tax_registration}"), center(), "tax_registration");
    }
    // Trimmed first, so a header of spaces adds no empty line. Unlike the address, it stays one
    // entry even when it holds line breaks.
    const QString header = textOf(flags.value("custom_header")).trimmed();
    if (!header.isEmpty())
        out << text(header, center());
    out << rule();

    if (flags.on("show_order_number"))
        out << text(QStringLiteral("Order #: {order_number}"), left());
    // No flag governs the collection code. The caption, the code and the QR code share one
    // condition, so they appear or vanish together; the QR entry sets that condition by hand
    // because it is not a text entry.
    out << onlyWith(QStringLiteral("Collection Code"), center(), "collection_code");
    out << onlyWith(ph("collection_code"), center(true, 2), "collection_code");
    out << QVariantMap { { QStringLiteral("qr_code"), ph("collection_code") },
        { QStringLiteral("condition"), ph("collection_code") } };

    const bool token = flags.on("show_token");
    const bool orderType = flags.on("show_order_type");
    // Both share a line only when both are on and the paper is wide enough. If either is off, or
    // on 58 mm paper, each one that is on gets its own line.
    if (!narrow && token && orderType) {
        out << text(QStringLiteral("Token: {token_number}|{order_type}"), split());
    } else {
        if (token)
            out << text(QStringLiteral("Token: {token_number}"), left());
        if (orderType)
            out << text(QStringLiteral("Order Type: {order_type}"), left());
    }
    if (flags.on("show_datetime"))
        out << text(QStringLiteral("Date: {order_time}"), left());
    out << onlyWith(ph("pre_order_label"), center(true), "pre_order_label");
    out << onlyWith(
        QStringLiteral("Delivery: {scheduled_at_formatted}"), left(true), "scheduled_at_formatted");
    out << onlyWith(QStringLiteral("Note: {preorder_notes}"), left(), "preorder_notes");
    if (flags.on("show_cashier"))
        out << onlyWith(QStringLiteral("Cashier: {cashier_name}"), left(), "cashier_name");
    if (flags.on("show_customer")) {
        out << onlyWith(narrow ? QStringLiteral("Customer: {customer_name}")
                               : QStringLiteral("Customer Name: {customer_name}"),
            left(), "customer_name");
        out << onlyWith(narrow ? QStringLiteral("Phone: {customer_phone}")
                               : QStringLiteral("Customer Phone: {customer_phone}"),
            left(), "customer_phone");
        out << onlyWith(
            QStringLiteral("Phone code: {customer_phone_code}"), left(), "customer_phone_code");
        // The heading tests the address itself, so it is not left standing alone when an order has
        // none.
        out << onlyWith(QStringLiteral("Delivery Address:"), left(true), "delivery_address");
        out << onlyWith(ph("delivery_address"), wrapped(left()), "delivery_address");
        out << onlyWith(
            QStringLiteral("Delivery Notes: {delivery_notes}"), wrapped(left()), "delivery_notes");
        out << onlyWith(QStringLiteral("GPS: {delivery_gps}"), left(), "delivery_gps");
    }
    if (flags.on("show_order_note"))
        out << onlyWith(QStringLiteral("Order Note: {order_note}"), left(true), "order_note");
    out << onlyWith(
        QStringLiteral("** Note: {cooking_instruction}"), left(true), "cooking_instruction");
    out << rule();

    appendItems(out, flags, narrow, width);
    out << rule();

    if (flags.on("show_subtotal"))
        out << text(QStringLiteral("Subtotal|{subtotal}"), split());
    if (flags.on("show_tax_detail"))
        out << QVariantMap { { QStringLiteral("tax_summary"), true } };
    // Added whatever the flags say, unlike the tax summary before it and the charges after it.
    out << QVariantMap { { QStringLiteral("aggregator_charges"), true } };
    if (flags.on("show_charges")) {
        out << onlyWith(narrow ? QStringLiteral("Delivery|{delivery_fee}")
                               : QStringLiteral("Delivery Fee|{delivery_fee}"),
            split(), "delivery_fee");
        // The condition is the amount, not the label, so a label without a charge prints nothing.
        out << onlyWith(
            QStringLiteral("{service_charge_label}|{service_charge}"), split(), "service_charge");
        out << onlyWith(QStringLiteral("{packaging_charge_label}|{packaging_charge}"), split(),
            "packaging_charge");
    }
    if (flags.on("show_discount")) {
        out << onlyWith(QStringLiteral("{discount_label}|{discount}"), split(), "discount");
        // Uses text() rather than onlyWith() because the condition is a different placeholder from
        // the one printed.
        out << text(QStringLiteral("Offer: {applied_offers}"), left(), ph("applied_offers_show"));
    }
    out << text(QStringLiteral("Loyalty Redeemed ({loyalty_points_used} pts)|-{loyalty_discount}"),
        split(), ph("loyalty_discount"));
    out << rule();
    out << text(QStringLiteral("Total|{total}"), split(true));
    // Tests round_off, not the rounded total it prints, so the line depends on there being a
    // rounding. The plain total above has no condition.
    out << text(QStringLiteral("Rounded Total|{rounded_total}"), split(true), ph("round_off"));
    out << QVariantMap { { QStringLiteral("payment_breakdown"), true } };
    out << onlyWith(QStringLiteral("Advance Collected|{advance_amount_formatted}"), split(),
        "advance_amount_formatted");
    out << onlyWith(QStringLiteral("Balance Collected|{balance_paid_formatted}"), split(),
        "balance_paid_formatted");
    out << onlyWith(QStringLiteral("Balance Due|{balance_due_formatted}"), split(true),
        "balance_due_formatted");
    out << onlyWith(QStringLiteral("Points Earned|{loyalty_points_earned}"), split(),
        "loyalty_points_earned");

    if (narrow) {
        // This blank entry is added on narrow paper even when the payment method is switched off.
        out << QVariantMap { { QStringLiteral("text"), QString() } };
        if (flags.on("show_payment_method"))
            out << onlyWith(QStringLiteral("Payment: {payment_status}"), center(), "payment_status");
    } else if (flags.on("show_payment_method")) {
        // The two entries test different placeholders: one joins status and method, the other
        // gives the status alone. The narrow bill above has just the status.
        out << text(QStringLiteral("{payment_status}: {payment_method}"), center(),
            ph("payment_method"));
        out << onlyWith(ph("payment_status_only"), center(), "payment_status_only");
    }
    out << onlyWith(QStringLiteral("Order via: {aggregator_name}"), center(true), "aggregator_name");
    // A footer of spaces counts as unset. Where a blank header is left out, a blank footer gives
    // way to the default, so the bill always has a closing line.
    const QString footer = textOf(flags.value("custom_footer")).trimmed();
    out << text(footer.isEmpty() ? QStringLiteral("Thank You, Visit Again!") : footer, center());
    return out;
}
} // namespace
