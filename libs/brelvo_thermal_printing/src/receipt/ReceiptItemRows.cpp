// Item rows of bills and KOTs: a main row per item and the lines below it.

#include "ReceiptTemplateParser.h"

#include "NameTable.h"
#include "OrderDataStandardizer.h"
#include "ReceiptTemplates.h"
#include "TemplateValues.h"
#include "VariantRead.h"

#include <QDebug>
#include <QRegularExpression>

#include <algorithm>
#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace TemplateValues;

namespace {

// A count below zero gives an empty string, so callers can pass an indent straight from a template
// or the result of a subtraction.
QString blanks(int count)
{
    return QString(qMax(count, 0), u' ');
}

// Widths and indents are in characters. A default-built format has empty heads and an empty
// rowFormat; only from() fills them, so rows must be laid out from a format that from() returned.
struct ItemFormat {
    int quantityWidth = 6;
    int nameWidth = 20;
    int amountWidth = 10;
    int priceWidth = 0;
    int variationIndent = 4;
    int extraIndent = 2;
    QString rowFormat;
    QString quantitySuffix;
    bool showHsnTax = false;
    // The heads of variation and extra lines, made once per item block.
    QString variationHead;
    QString extraHead;
    QString removedHead;

    // The width that offer headings, variations and unpriced extras wrap to: 6 + 20 + 10 = 36 by
    // default. priceWidth is not part of it, so rows with a price column run wider than this by
    // that column.
    int total() const { return quantityWidth + nameWidth + amountWidth; }
    // Everything left of the amount column, 26 by default. Extras and the second line of a
    // two-line row pad to it so that their amounts line up with the item's.
    int nameArea() const { return quantityWidth + nameWidth; }
    // An amount width of zero or less turns off amounts, offer headings, points and the prices of
    // extras all at once.
    bool priced() const { return amountWidth > 0; }

    static ItemFormat from(const QVariantMap& map)
    {
        ItemFormat format;
        // The fallback applies only when wholeNumber finds no number, so a width that it does read
        // is used as given.
        const auto width = [&map](const char* key, int fallback) {
            return wholeNumber(map.value(QLatin1String(key))).value_or(fallback);
        };
        format.quantityWidth = width("quantity_width", 6);
        format.nameWidth = width("name_width", 20);
        format.amountWidth = width("amount_width", 10);
        format.priceWidth = width("price_width", 0);
        format.variationIndent = width("variation_indent", 4);
        format.extraIndent = width("extra_indent", 2);
        // This must follow the reading of amountWidth, which priced() depends on. An unpriced
        // format ignores the template's row_format, so the name-first and two-line branches in
        // _itemRows can't be reached without prices.
        format.rowFormat = format.priced()
            ? ReceiptTemplates::resolveItemRowFormat(map.value(QStringLiteral("row_format")))
            : QStringLiteral("qty_item_amount");
        format.quantitySuffix = textAt(map, QStringLiteral("quantity_suffix"));
        format.showHsnTax = isTrue(map.value(QStringLiteral("show_hsn_tax")));
        // The heads are built from the indents, so those have to be read first. With the default
        // of 4, this one is "    - ", six characters long.
        format.variationHead = blanks(format.variationIndent) + QStringLiteral("- ");
        format.extraHead = blanks(format.extraIndent) + QStringLiteral("+ ");
        format.removedHead = blanks(format.extraIndent) + QStringLiteral("- ");
        return format;
    }
};

// One column of a row: its text, the width it is padded to (a longer text
// is kept whole) and on which side the text sits.
struct Cell {
    // A view, not a copy: the string behind it must stay alive and unchanged until appendCells has
    // written the row.
    QStringView text;
    int width = 0;
    bool right = false;
};

// count spaces at write; where they end. Eight at a time: the plain loop
// does not vectorise at -O2.
char16_t* writeBlanks(char16_t* write, qsizetype count)
{
    // Both loops share this counter. For 19 blanks the wide loop stores two blocks of eight and
    // stops at 16, and the plain loop writes the last three. Without SSE2 the plain loop writes
    // them all.
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i blanks = _mm_set1_epi16(short(u' '));
    for (; i + 8 <= count; i += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(write + i), blanks);
#endif
    for (; i < count; ++i)
        write[i] = u' ';
    // The count must not be negative, or the returned position would lie before the start.
    // appendCells clamps its padding to zero for this reason.
    return write + count;
}

// The cells side by side, added to the end of out.
void appendCells(QString& out, std::initializer_list<Cell> row)
{
    // The full size is worked out first so that the string grows once. Each cell takes the larger
    // of its text and its width, which must agree with text plus padding in the writing loop, or
    // the writes would miss the end of the string.
    qsizetype size = 0;
    for (const Cell& cell : row)
        size += qMax(cell.text.size(), qsizetype(cell.width));
    const qsizetype at = out.size();
    out.resize(at + size);
    // Taken only after the resize, since growing the string can move its buffer.
    char16_t* write = reinterpret_cast<char16_t*>(out.data()) + at;
    for (const Cell& cell : row) {
        // "2" in a column of 6 gets five blanks. A text longer than its column gets none and
        // pushes the cells after it to the right.
        const qsizetype padding = qMax(qsizetype(cell.width) - cell.text.size(), qsizetype(0));
        if (cell.right)
            write = writeBlanks(write, padding);
        write = std::copy_n(cell.text.utf16(), cell.text.size(), write);
        if (!cell.right)
            write = writeBlanks(write, padding);
    }
}

// Whether the amount's digits and points are "0.00", read without making
// the text of them.
bool keptIsZeroAmount(QStringView amount)
{
    // Matched one character at a time, with the others skipped: "₹0.00" matches, while "10.00"
    // fails at its first digit. "0.0" ends too early and "0.000" runs too long. An empty amount
    // doesn't match either.
    static constexpr char16_t zero[] = u"0.00";
    int at = 0;
    for (const QChar c : amount) {
        // Only the ASCII digits and the point are compared. A point inside a currency prefix
        // counts too, so "Rs. 0.00" doesn't match.
        if (!(c.isDigit() ? c.unicode() < 128 : c == u'.'))
            continue;
        if (at >= 4 || c.unicode() != zero[at])
            return false;
        ++at;
    }
    return at == 4;
}

// Keeps wrapping workable when a template leaves little or no room: a computed width of 3, or a
// negative one, becomes 8. The line may then run past the width the format asked for.
int bounded(int width)
{
    return std::clamp(width, 8, 1000);
}

// The lines of one item, added to the bill's rows as they come.
class ItemLines {
public:
    // Holds only a reference and buffers nothing, so the rows must outlive this object, and
    // whatever is sent is already in the bill when the call returns.
    explicit ItemLines(ReceiptItemRows& rows)
        : m_rows(rows)
    {
    }

    // The line becomes a row of one cell with width 0, so it is neither padded nor cut.
    ItemLines& operator<<(QStringView line) { return cells({ { line } }); }
    ItemLines& operator<<(const QStringList& lines)
    {
        for (const QString& line : lines)
            *this << line;
        return *this;
    }
    // A row of cells, written straight into the bill's rows.
    ItemLines& cells(std::initializer_list<Cell> row)
    {
        // Rows lie back to back in one string with no break between them. The end offset pushed
        // after the text is the only mark of where a row stops, so the two steps must stay
        // together and in this order.
        appendCells(m_rows.text, row);
        m_rows.rowEnds.push_back(m_rows.text.size());
        return *this;
    }

    // The item's rows end here.
    void endBlock() { m_rows.blockEnds.push_back(qsizetype(m_rows.rowEnds.size())); }

private:
    ReceiptItemRows& m_rows;
};

// The first line after the prefix, the rest indented under it.
void appendWrapped(ItemLines& out, const QString& prefix, const QString& label, int width)
{
    // Most labels fit on the first line.
    if (label.size() <= bounded(width)) {
        // Passing two cells writes the prefix and label directly, without building a joined
        // string.
        out.cells({ { prefix }, { label } });
        return;
    }
    // The width is for the label alone; callers have already taken off the prefix. The later lines
    // are indented by the prefix's length, so they start under the label's first character.
    const QStringList lines = ReceiptTemplateParser::_wrapTextToLines(label, bounded(width));
    for (qsizetype i = 0; i < lines.size(); ++i)
        out << (i == 0 ? prefix : blanks(int(prefix.size()))) + lines[i];
}

// Tells serialised data that ended up in a label from a real name. A colon alone is not enough:
// "Size: Large" gets past the quick test but matches none of the rules below, so it prints.
bool isRawDump(const QString& label)
{
    // Every dump holds one of these; most labels hold none.
    const bool plain = std::none_of(label.cbegin(), label.cend(),
        [](QChar c) { return c == u':' || c == u'{' || c == u'[' || c == u'_'; });
    if (plain)
        return false;
    // Each head ends in a colon, and the field names searched for below contain an underscore.
    // That is what lets the quick test above reject early; a new pattern needs one of its four
    // characters too, or it would never be reached.
    static const QStringList heads { QStringLiteral("variations:"), QStringLiteral("modifiers:"),
        QStringLiteral("addons:"), QStringLiteral("extras:") };
    if (label.startsWith(u'{') || label.startsWith(u'['))
        return true;
    for (const QString& head : heads) {
        if (label.startsWith(head, Qt::CaseInsensitive))
            return true;
    }
    return label.contains(QLatin1String("variation_name"))
        || label.contains(QLatin1String("addon_item_name"))
        || (label.contains(u'{') && label.contains(u':'));
}

// Each variation may be a map, read by "name" and then "variation_name", or a plain string. Other
// types leave the label empty, so they are dropped with the raw dumps. A value that isn't a list
// prints nothing.
void appendVariations(ItemLines& out, const QVariant& value, const ItemFormat& format)
{
    if (!isList(value))
        return;
    const QString& prefix = format.variationHead;
    for (const QVariant& element : value.toList()) {
        QString label;
        if (isMap(element)) {
            const QVariantMap variation = element.toMap();
            label = textAt(variation, QStringLiteral("name"));
            if (label.isEmpty())
                label = textAt(variation, QStringLiteral("variation_name"));
        } else if (element.typeId() == QMetaType::QString) {
            label = element.toString();
        }
        if (label.isEmpty() || isRawDump(label)) {
            qDebug() << "[ReceiptTemplateParser] Variation left out:" << label;
            continue;
        }
        // By default the label gets 36 - 6 = 30 characters next to its head.
        appendWrapped(out, prefix, label, format.total() - int(prefix.size()));
    }
}

// The values a row reads from a map, found in one walk over its keys
// instead of a map search for each.
template <int N> class MapFields {
public:
    // Stores pointers to the map's own values, so the map must outlive this object and not be
    // changed meanwhile. Callers keep it in a const local for that reason.
    MapFields(const QVariantMap& map, const NameTable<N>& names)
    {
        m_values.fill(nullptr);
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            const int place = names.find(it.key());
            if (place >= 0)
                m_values[size_t(place)] = &it.value();
        }
    }

    // The field's value; absent gives an invalid value, as a map would.
    const QVariant& operator[](int field) const
    {
        // Static so that operator[] can return a reference for an absent field too.
        static const QVariant none;
        const QVariant* value = m_values[size_t(field)];
        return value ? *value : none;
    }
    QString text(int field) const { return textOf((*this)[field]); }

private:
    std::array<const QVariant*, N> m_values {};
};

// The enumerators index the values MapFields finds, so they must stand in the same order as the
// names in itemFieldNames(). count has to stay last, as it sizes both the table and the array.
struct ItemField {
    enum : int {
        kitchenStatus,
        shortCode,
        itemName,
        totalCurrencyPrice,
        weightInfo,
        isWeightProduct,
        quantity,
        isFreeItem,
        isFree,
        offerInfo,
        offerType,
        offerName,
        pointsUsed,
        variations,
        extras,
        comboGroups,
        isSweetBox,
        instruction,
        hsnSacCode,
        taxLabel,
        hideExtraPrices,
        count
    };
};

// The fields an item row reads.
const NameTable<ItemField::count>& itemFieldNames()
{
    // Position matters here: a name added or moved must be added or moved at the same place in
    // ItemField, or rows would read the wrong field.
    static const NameTable<ItemField::count> table(
        { "kitchen_status", "short_code", "item_name", "total_currency_price", "weight_info",
            "is_weight_product", "quantity", "is_free_item", "is_free", "offer_info", "offer_type",
            "offer_name", "points_used", "variations", "extras", "combo_groups", "is_sweet_box",
            "instruction", "hsn_sac_code", "tax_label", "hide_extra_prices" });
    return table;
}

// Tied by position to extraFieldNames(), as ItemField is to its own table.
struct ExtraField {
    enum : int { name, removed, price, quantity, count };
};

// The fields an extra's row reads.
const NameTable<ExtraField::count>& extraFieldNames()
{
    static const NameTable<ExtraField::count> table({ "name", "removed", "price", "quantity" });
    return table;
}

// A removed extra, one that is not a map, or one whose prices are hidden prints as a wrapped label
// across the full width. The others get an amount in the item's amount column when their price is
// above zero.
void appendExtras(ItemLines& out, const QVariant& value, bool hidePrices, const ItemFormat& format)
{
    if (!isList(value))
        return;
    for (const QVariant& element : value.toList()) {
        const bool map = isMap(element);
        // For an element that is not a map this is empty, so the fields read below are simply
        // invalid.
        const QVariantMap extra = element.toMap();
        const MapFields<ExtraField::count> fields(extra, extraFieldNames());
        QString label = map ? fields.text(ExtraField::name) : textOf(element);
        // Only the part after the last colon is kept: "Toppings: Cheese" prints as "Cheese".
        if (label.contains(u':'))
            label = label.mid(label.lastIndexOf(u':') + 1).trimmed();
        if (label.isEmpty() || label.startsWith(u'{') || label.startsWith(u'[')
            || label.contains(QLatin1String("addon_item_name"))) {
            qDebug() << "[ReceiptTemplateParser] Extra left out:" << label;
            continue;
        }
        const QVariant& removedValue = fields[ExtraField::removed];
        // The flag is accepted as a boolean, as the number 1 or as the exact text "true".
        const bool removed = map
            && (isTrue(removedValue)
                || (VariantRead::isNumber(removedValue) && removedValue.toDouble() == 1)
                || (removedValue.typeId() == QMetaType::QString
                    && removedValue.toString() == QLatin1String("true")));
        const QString& prefix = removed ? format.removedHead : format.extraHead;
        const int prefixWidth = int(prefix.size());
        if (!(format.priced() && map && !removed && !hidePrices)) {
            appendWrapped(out, prefix, label, format.total() - prefixWidth);
            continue;
        }
        const double price = decimal(fields.text(ExtraField::price)).value_or(0);
        // A missing, unreadable, zero or negative price prints the label without an amount. The
        // negated test also sends a NaN this way.
        if (!(price > 0)) {
            out.cells({ { prefix }, { label } });
            continue;
        }
        // A missing quantity counts as one. Zero and negative counts are treated like one as well,
        // since only a count above 1 changes the label or the amount.
        const int count = wholeNumber(fields[ExtraField::quantity]).value_or(1);
        if (count > 1)
            label = QString::number(count) + QStringLiteral(" x ") + label;
        // The extra 1 keeps a blank between label and amount: by default 26 - 4 - 1 = 21
        // characters of label in a cell padded to 22.
        const int labelWidth = bounded(format.nameArea() - prefixWidth - 1);
        // The amount covers the whole count: a price of 20 taken 3 times prints "3 x Cheese" with
        // 60.00.
        const QString amount = twoDecimals(count > 1 ? price * count : price);
        // Most labels fit on the row: no list of one.
        if (label.size() <= labelWidth) {
            out.cells({ { prefix }, { label, format.nameArea() - prefixWidth },
                { amount, format.amountWidth, true } });
            continue;
        }
        const QStringList lines = ReceiptTemplateParser::_wrapTextToLines(label, labelWidth);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // The amount goes on the first row only; the following rows hold just the rest of the
            // label.
            if (i == 0)
                out.cells({ { prefix }, { lines[i], format.nameArea() - prefixWidth },
                    { amount, format.amountWidth, true } });
            else
                out << blanks(prefixWidth) + lines[i];
        }
    }
}

// Prints one line per picked item, without a price and without wrapping. Entries that are not maps
// and picks without a name are passed over.
void appendCombos(ItemLines& out, const QVariant& value, const ItemFormat& format)
{
    if (!isList(value))
        return;
    for (const QVariant& element : value.toList()) {
        if (!isMap(element))
            continue;
        const QVariantMap group = element.toMap();
        const QString groupName = textAt(group, QStringLiteral("group_name"));
        const QVariant selections = group.value(QStringLiteral("selections"));
        if (isNull(selections))
            continue;
        // Null selections are skipped above, but a value of the wrong type stops the whole bill
        // with an error.
        if (!isList(selections))
            throw TemplateError(QStringLiteral("\"selections\" of a combo is not a list"));
        for (const QVariant& picked : selections.toList()) {
            if (!isMap(picked))
                continue;
            const QVariantMap selection = picked.toMap();
            const QString name = textAt(selection, QStringLiteral("item_name"));
            if (name.isEmpty())
                continue;
            // Group "Drinks", item "Cola" and variation "Large" give "Drinks: Cola (Large)".
            // Without a group name the line starts at the item.
            QString line = groupName.isEmpty() ? name : groupName + QStringLiteral(": ") + name;
            const QString variation = textAt(selection, QStringLiteral("variation_name"));
            if (!variation.isEmpty())
                line += QStringLiteral(" (") + variation + u')';
            out << blanks(format.extraIndent) + QStringLiteral("+ ") + line;
        }
    }
}

// Absent and null values take the fallback. Any other value that isn't a number throws, with what
// naming it in the message.
double numberAt(const QVariantMap& map, const char* key, double fallback, const char* what)
{
    const QVariant value = map.value(QLatin1String(key));
    if (isNull(value))
        return fallback;
    if (!VariantRead::isNumber(value))
        throw TemplateError(QStringLiteral("%1 is not a number").arg(QLatin1String(what)));
    return value.toDouble();
}

// Lists the contents of a box under a dashed rule, quantities flush right, followed by the
// packaging cost. With no contents it returns at once, so a packaging cost on its own is not
// printed.
void appendSweetBox(ItemLines& out, const QVariantMap& item, const ItemFormat& format)
{
    const QVariant contents = item.value(QStringLiteral("sweet_box_items"));
    if (!isList(contents) || contents.toList().isEmpty())
        return;
    // The room right of the indent, 36 - 4 = 32 by default.
    const int boxWidth = format.total() - format.variationIndent;
    const QString indent = blanks(format.variationIndent);
    out << indent + QString(std::clamp(boxWidth, 8, 40), u'-');
    // At least one blank parts the name from the quantity. The upper bound is raised to 1 because
    // std::clamp needs its bounds in order, and boxWidth can be zero or negative with narrow
    // columns.
    const auto padding = [boxWidth](int room, qsizetype used) {
        return blanks(std::clamp(room - int(used), 1, qMax(boxWidth, 1)));
    };
    for (const QVariant& element : contents.toList()) {
        if (!isMap(element))
            continue;
        const QVariantMap sweet = element.toMap();
        QString name = textAt(sweet, QStringLiteral("name"));
        const double qty = numberAt(sweet, "qty", 1, "a sweet-box \"qty\"");
        // Only an absent or null unit becomes "pcs".
        const QString unit = isNull(sweet.value(QStringLiteral("unit")))
            ? QStringLiteral("pcs")
            : textAt(sweet, QStringLiteral("unit"));
        const QString right = numberText(qty, 1) + u' ' + unit;
        // The 2 is for the "- " head. With a right-hand text of 5 characters, room is 32 - 5 - 2 =
        // 25; a name of 20 then gets 5 blanks, and the line ends at 4 + 2 + 20 + 5 + 5 = 36.
        const int room = boxWidth - int(right.size()) - 2;
        // Long names are cut here, not wrapped, so each sweet keeps to one line.
        if (name.size() > room)
            name = name.left(qMax(room, 0));
        out << indent + QStringLiteral("- ") + name + padding(room, name.size()) + right;
    }
    const double cost
        = numberAt(item, "sweet_box_packaging_cost", 0, "\"sweet_box_packaging_cost\"");
    if (cost > 0) {
        const QString costText = numberText(cost, 2);
        const int room = boxWidth - int(costText.size()) - 2;
        // "Packaging" has nine letters and is shortened when there is less room than that.
        const QString label = QStringLiteral("Packaging").left(room >= 9 ? 9 : qMax(room, 0));
        out << indent + QStringLiteral("+ ") + label + padding(room, label.size()) + costText;
    }
}

} // namespace

// The same rows as _itemRows, handed out as lists for callers that work with QVariant values.
QVariantList ReceiptTemplateParser::_processItems(
    const QVariantList& items, const QVariantMap& itemFormat)
{
    return _itemRows(items, itemFormat).toGroups();
}

ReceiptItemRows ReceiptTemplateParser::_itemRows(
    const QVariantList& items, const QVariantMap& itemFormat)
{
    // A template's item format comes back for every bill: read it once.
    thread_local QVariantMap lastSource;
    // Kept per thread, so renderings on different threads need no lock and can't see each other's
    // format.
    thread_local ItemFormat lastFormat;
    // isSharedWith compares the maps' shared data, not their contents. lastSource keeps a
    // reference to that data, so its address can't be reused by another map while it is
    // remembered. Empty maps are always read again: two of them can count as shared, and
    // lastFormat starts out without heads or a row format.
    if (!itemFormat.isSharedWith(lastSource) || itemFormat.isEmpty()) {
        lastFormat = ItemFormat::from(itemFormat);
        lastSource = itemFormat;
    }
    const ItemFormat format = lastFormat;
    ReceiptItemRows groups;
    // Most items print a row or two.
    groups.text.reserve(items.size() * 2 * 48);
    groups.rowEnds.reserve(size_t(items.size()) * 3);
    groups.blockEnds.reserve(size_t(items.size()));
    // The offer name of the item before, so that a run of items under one offer gets a single
    // heading.
    QString previousOffer;
    for (const QVariant& element : items) {
        // One malformed item ends the whole call with an error; it is not skipped.
        if (!isMap(element))
            throw TemplateError(QStringLiteral("an item is not a map"));
        // Must stay in scope for the whole pass, since fields points into it.
        const QVariantMap item = element.toMap();
        const MapFields<ItemField::count> fields(item, itemFieldNames());
        using F = ItemField;
        if (isOffTheOrder(fields[F::kitchenStatus]))
            continue;

        const QString shortCode = fields.text(F::shortCode);
        // A short code, when present, replaces the item's name on the row.
        const QString name = shortCode.isEmpty() ? fields.text(F::itemName) : shortCode;
        const QString amount = fields.text(F::totalCurrencyPrice);
        const QString weightInfo = fields.text(F::weightInfo);
        // A weighed item prints quantity 1 and its weight on a line of its own, and its unit price
        // is the whole amount.
        const bool weighed = isTrue(fields[F::isWeightProduct]) || !weightInfo.isEmpty();
        const QVariant& quantity = fields[F::quantity];
        const QString quantityRead = textOf(quantity);
        // Fractional quantities keep their decimals, as the standardiser does.
        QString quantityText = weighed ? QStringLiteral("1")
            : inGeneralForm(quantityRead)
            ? quantityRead
            : OrderDataStandardizer::quantityText(decimal(quantityRead).value_or(1));
        if (!format.quantitySuffix.isEmpty())
            quantityText += format.quantitySuffix;
        // The cell views quantityText, so the suffix has to be appended before this and the text
        // left alone afterwards.
        const Cell quantityCell { quantityText, format.quantityWidth };
        // An amount of "0.00" makes the item free even when neither flag is set.
        const bool free = isTrue(fields[F::isFreeItem]) || isTrue(fields[F::isFree])
            || keptIsZeroAmount(amount);
        QString offerLabel = fields.text(F::offerInfo).toUpper();
        // offer_info is printed for paid items too; the offer type and the plain "FREE" are used
        // only for free ones.
        if (offerLabel.isEmpty() && free) {
            offerLabel = fields.text(F::offerType).toUpper();
            if (offerLabel.isEmpty())
                offerLabel = QStringLiteral("FREE");
        }
        // Only the formats with a price column print the unit price.
        const QString& rowFormatName = format.rowFormat;
        const bool showsUnitPrice = format.priced()
            && (rowFormatName == QLatin1String("qty_item_price_amount")
                || rowFormatName == QLatin1String("item_qty_price_amount")
                || rowFormatName == QLatin1String("two_line"));
        const QString unitPrice
            = showsUnitPrice ? _unitPriceText(amount, quantity, weighed) : QString();
        // Most names fit their column: no list of one.
        const bool nameFits = format.nameWidth < 1 || name.size() <= format.nameWidth;
        // Left empty when the name fits, which the continuation loop below relies on to print
        // nothing more. A name width below 1 means the name is never wrapped.
        const QStringList nameLines
            = nameFits ? QStringList {} : _wrapTextToLines(name, format.nameWidth);
        const QString firstName = nameFits ? name : nameLines.value(0);
        const QString& rowFormat = format.rowFormat;

        ItemLines lines(groups);
        const QString offerName = fields.text(F::offerName).trimmed();
        if (!offerName.isEmpty() && offerName != previousOffer && format.priced())
            lines << _wrapTextToLines(
                QStringLiteral("[ ") + offerName + QStringLiteral(" ]"), format.total());
        // Updated for items without an offer too, so an offer that resumes after such an item gets
        // its heading again. Items off the order leave it untouched, because the loop has already
        // moved on.
        previousOffer = offerName;

        // This flag and the next also decide how wrapped names continue and whether a second line
        // follows.
        const bool nameFirst = rowFormat == QLatin1String("item_qty_price_amount");
        const bool twoLine = rowFormat == QLatin1String("two_line");
        if (!format.priced())
            lines.cells({ quantityCell, { firstName } });
        else if (rowFormat == QLatin1String("qty_item_price_amount"))
            lines.cells({ quantityCell, { firstName, format.nameWidth },
                { unitPrice, format.priceWidth, true }, { amount, format.amountWidth, true } });
        else if (nameFirst)
            lines.cells({ { firstName, format.nameWidth },
                { QStringView(quantityText).trimmed(), format.quantityWidth, true },
                { unitPrice, format.priceWidth, true }, { amount, format.amountWidth, true } });
        else if (twoLine)
            lines << firstName;
        else
            lines.cells({ quantityCell, { firstName, format.nameWidth },
                { amount, format.amountWidth, true } });

        const std::optional<int> points = wholeNumber(fields[F::pointsUsed]);
        if (points && *points > 0 && format.priced()) {
            // The "+ " is printed only when money is due besides the points: 50 points with an
            // amount gives "+ 50 pts", and without one "50 pts".
            const bool hasPrice = decimal(keepOnly(amount, u".")).value_or(0) > 0;
            lines << blanks(format.variationIndent) + (hasPrice ? QStringLiteral("+ ") : QString())
                    + QString::number(*points) + QStringLiteral(" pts");
        }
        if (nameLines.size() > 1) {
            // Where the quantity leads the row, the rest of the name is indented under the name
            // column; in the other two layouts the name starts at the left edge.
            const QString continuation
                = (nameFirst || twoLine) ? QString() : blanks(format.quantityWidth);
            for (qsizetype i = 1; i < nameLines.size(); ++i)
                lines << continuation + nameLines[i];
        }
        // Comes after the wrapped name so that the figures close it. Quantity 2 with an amount of
        // 100.00 gives "  2 x 50" padded to 26 characters, then the amount flush right in 10.
        if (twoLine && format.priced())
            lines << (blanks(format.extraIndent) + quantityText.trimmed() + QStringLiteral(" x ")
                         + unitPrice)
                         .leftJustified(format.nameArea())
                    + amount.rightJustified(format.amountWidth);
        if (!offerLabel.isEmpty())
            lines << QStringLiteral("    ** ") + offerLabel;

        // Weighed items show their weight in place of their variations.
        if (weighed) {
            QString weight = weightInfo.trimmed();
            // A closing note in brackets is cut off from the first bracket on: "0.500 kg (400/kg)"
            // prints as "0.500 kg".
            if (weight.endsWith(u')') && weight.contains(u'('))
                weight = weight.left(weight.indexOf(u'(')).trimmed();
            if (!weight.isEmpty())
                lines << blanks(format.variationIndent) + weight;
        } else {
            appendVariations(lines, fields[F::variations], format);
        }
        appendExtras(lines, fields[F::extras], isTrue(fields[F::hideExtraPrices]), format);
        appendCombos(lines, fields[F::comboGroups], format);

        // A sweet box prints its contents in place of the instruction.
        const bool sweetBox = isTrue(fields[F::isSweetBox]);
        if (sweetBox) {
            appendSweetBox(lines, item, format);
        } else {
            // The pair \r\n is tried first and so counts as one break.
            static const QRegularExpression lineBreak(QStringLiteral("\r?\n|\r"));
            const QString instruction = fields.text(F::instruction);
            // Notes that are blank after trimming print nothing, so empty lines in an instruction
            // leave no bare "**".
            const auto addNote = [&lines](QStringView note) {
                note = note.trimmed();
                if (!note.isEmpty())
                    lines.cells({ { u"    ** " }, { note } });
            };
            if (!instruction.contains(u'\n') && !instruction.contains(u'\r')) {
                addNote(instruction);
            } else {
                for (const QString& note : instruction.split(lineBreak))
                    addNote(note);
            }
        }

        if (format.showHsnTax) {
            const QString code = fields.text(F::hsnSacCode);
            const QString label = fields.text(F::taxLabel);
            // Either part may be missing; the two blanks appear only between two parts.
            QStringList parts;
            if (!code.isEmpty())
                parts << QStringLiteral("HSN: ") + code;
            if (!label.isEmpty())
                parts << label;
            if (!parts.isEmpty())
                lines << blanks(format.extraIndent) + parts.join(QStringLiteral("  "));
        }
        // Records the number of rows so far, so it must come after the item's last line. Skipped
        // items record nothing, which means blocks can't be matched to the input items by index.
        lines.endBlock();
    }
    return groups;
}

// Divides the printed amount by the quantity and drops the currency sign: "₹1,250.50" for 2 gives
// "625.25".
QString ReceiptTemplateParser::_unitPriceText(
    const QString& amount, const QVariant& quantity, bool weighed)
{
    // The first number in the text: a digit, digits and commas, then a
    // point with digits if there is one.
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    const qsizetype size = amount.size();
    qsizetype start = 0;
    while (start < size && !isDigit(amount[start]))
        ++start;
    // An amount without a digit is returned as it is.
    if (start == size)
        return amount;
    qsizetype end = start + 1;
    while (end < size && (isDigit(amount[end]) || amount[end] == u','))
        ++end;
    // The point is taken only when a digit follows it, so "100." reads as 100. The length check
    // comes first to keep the look-ahead inside the text.
    if (end + 1 < size && amount[end] == u'.' && isDigit(amount[end + 1])) {
        end += 2;
        while (end < size && isDigit(amount[end]))
            ++end;
    }
    QString figure = amount.mid(start, end - start);
    // Thousands commas are removed before the text is read as a number.
    const std::optional<double> number = decimal(figure.remove(u','));
    if (!number)
        return amount;
    // An unreadable quantity counts as one, and the next line skips the division for zero or less.
    const double count = weighed ? 1 : decimal(textOf(quantity)).value_or(1);
    return _trimWholeDecimals(twoDecimals(count > 0 ? *number / count : *number));
}

// "50.00" becomes "50", while "62.50" stays whole.
QString ReceiptTemplateParser::_trimWholeDecimals(const QString& text)
{
    return text.endsWith(QLatin1String(".00")) ? text.chopped(3) : text;
}
