/*
 * Turns a receipt template, a list of maps, and the data of one order into lines for a thermal
 * printer. The constructor compiles the template through a small shared cache, so a parse can
 * start from texts, styles and widths already read. A parse cleans the data, runs a first pass
 * that turns each entry into a Work by its kind, waits for the logo if an entry needs it, and then
 * runs a second pass that flattens the results into lines. The entry helpers report a bad template
 * or bad data by throwing TemplateError, which the parse catches and returns as an error without
 * lines.
 */
#include "ReceiptTemplateParser.h"

#include "PrintText.h"
#include "ReceiptGenerator.h"
#include "ReceiptPlaceholders.h"
#include "TemplateValues.h"
#include "VariantRead.h"

#include <QDebug>
#include <QMutex>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

using namespace TemplateValues;

// What a template entry is, by the first key of these it holds.
enum class EntryKind { text, rule, columns, items, qr, logo, taxes, payments, charges, other };

// What a template gives whatever the data, worked out once for the
// template: a text entry's text, styles, width and condition key, or a
// rule or column header as it prints. Entries of any other shape take the
// full path on every parse, with its checks.
struct CompiledReceiptTemplate {
    struct Entry {
        // Known for every entry of a template read without an error.
        std::optional<EntryKind> kind;
        // Set when the text fields below are filled in; firstPass then takes the short path
        // through parseReadText instead of parseText.
        bool textRead = false;
        QString text;
        QVariantMap styles;
        ReceiptLineStyle lineStyle;
        bool split = false;
        // Characters per line before the text wraps; 0 or less means it is not wrapped.
        int width = 0;
        // The data key with its braces removed; no value means the entry has no condition.
        std::optional<QString> conditionKey;
        // The condition key's placeholder, or -1.
        int conditionPlace = -1;
        // Made from text and handed to fill together with it, so changing one without the other
        // would break the filling.
        std::optional<ReceiptPlaceholders::Cut> cut;
        // The finished entry of a rule without a condition or of a column header, copied into the
        // result without looking at the data.
        std::optional<QVariantMap> ready;
    };

    // Holding the list keeps its storage alive, so the cache's isSharedWith test cannot match a
    // new list that happens to reuse a freed address.
    QVariantList source;
    // Part of the cache key, because the wrap widths in the entries are worked out from it.
    int chars = 0;
    // When not empty, the entries stay unread and a parse returns this error at once.
    QString error;
    // Same length and order as source: firstPass walks both with one index.
    std::vector<Entry> entries;
    // Whether the template names a field the ticket fields add.
    bool usesTicketFields = false;
};

namespace {

const QString textKey = QStringLiteral("text");
const QString stylesKey = QStringLiteral("styles");
const QString conditionKey = QStringLiteral("condition");

// One template entry during a parse and what it turns into.
struct Work {
    QVariantMap entry;
    // Wins over everything else here: secondPass skips the entry even if rows or wrapped text were
    // made for it.
    bool remove = false;
    // Set when the text was too long for its width; one printed line per element, all with the
    // entry's styles.
    std::optional<QStringList> wrapped;
    std::optional<ReceiptLines> rows; // tax, payment or platform-charge rows
    bool wantsLogo = false;
    // A read text entry: its filled text and styles, kept beside the entry
    // instead of written into a copy of it.
    const CompiledReceiptTemplate::Entry* read = nullptr;
    QString text;
    // This and style are set together, and only when the filled row needs other styles than the
    // template gives; otherwise those of read apply.
    std::optional<QVariantMap> styles;
    std::optional<ReceiptLineStyle> style;
    std::optional<ReceiptItemRows> items;
};

// Missing or null styles count as an empty map; anything else that is not a map throws, with the
// entry's text in the message to help find it.
QVariantMap entryStyles(const QVariantMap& entry)
{
    const QVariant value = entry.value(stylesKey);
    if (isNull(value))
        return {};
    if (!isMap(value))
        throw TemplateError(
            QStringLiteral("\"styles\" of \"%1\" is not a map").arg(textOf(entry.value(textKey))));
    return value.toMap();
}

// Stricter than textOf: null or missing gives an empty text, but a number or a list throws instead
// of being converted.
QString textValue(const QVariantMap& entry, const QString& key)
{
    const QVariant value = entry.value(key);
    if (isNull(value))
        return {};
    if (value.typeId() != QMetaType::QString)
        throw TemplateError(QStringLiteral("\"%1\" is not a text").arg(key));
    return value.toString();
}

// "{customer_name}" and "customer_name" both give customer_name, so a template may write its
// condition either way.
QString conditionKeyOf(const QVariantMap& entry)
{
    QString key = textOf(entry.value(conditionKey));
    key.remove(u'{');
    key.remove(u'}');
    return key;
}

// Compares the whole value after trimming and lowering it: " Walk-In " matches, while "Guest
// House" does not.
bool isWalkInWord(const QString& value)
{
    static const QStringList words { QStringLiteral("walk-in"), QStringLiteral("walk in"),
        QStringLiteral("walkin"), QStringLiteral("walk-in customer"),
        QStringLiteral("walk in customer"), QStringLiteral("walkin customer"),
        QStringLiteral("walking customer"), QStringLiteral("guest") };
    return words.contains(value.trimmed().toLower());
}

// Builds a two-column line by joining both sides with a bar under the "split" alignment, as in
// "VAT 5%|12.00".
ReceiptLine splitRow(const QString& left, const QString& right)
{
    // One style map shared by every row.
    static const QVariantMap styles { { QStringLiteral("align"), QStringLiteral("split") },
        { QStringLiteral("size"), 1 } };
    static const ReceiptLineStyle style = ReceiptLineStyle::of(styles);
    return ReceiptLine::text(left + u'|' + right, styles, style);
}

// The list under a data key: absent gives nothing, a non-list is an error.
std::optional<QVariantList> optionalList(const QVariantMap& data, const QString& key)
{
    const QVariant value = data.value(key);
    if (isNull(value))
        return std::nullopt;
    if (!isList(value))
        throw TemplateError(QStringLiteral("\"%1\" is not a list").arg(key));
    return value.toList();
}

// A two-column row without a label ("|520.00", "Discount:|20.00") prints
// its amount alone: that amount, else nothing. Read in place, as most
// rows keep their label.
std::optional<QString> amountAlone(const QString& filled)
{
    const qsizetype bar = filled.indexOf(u'|');
    // A text without a bar, or with more than one, is not a plain label and amount and is left as
    // it is.
    if (bar < 0 || filled.indexOf(u'|', bar + 1) >= 0)
        return std::nullopt;
    const QStringView left = QStringView(filled).first(bar).trimmed();
    const QStringView right = QStringView(filled).sliced(bar + 1).trimmed();
    // left is trimmed, so a label ending in a colon ends with it
    if ((left.isEmpty() || left.endsWith(u':')) && !right.isEmpty())
        return right.toString();
    // "Total|520.00" ends here, as its label has no colon, and so does a row whose amount is
    // empty.
    return std::nullopt;
}

// Larger and bold text takes more room, so fewer characters fit. With 48 characters a plain line
// holds 48, a bold one 42, size 2 holds 24, bold size 2 holds 21, and size 3 or more holds 24.
int wrapWidthFor(const QVariantMap& styles, int chars)
{
    const QVariant sizeValue = styles.value(QStringLiteral("size"));
    // A missing size, or one that is not an integer, counts as 1.
    const int size = VariantRead::isInteger(sizeValue) ? sizeValue.toInt() : 1;
    const bool bold = isTrue(styles.value(QStringLiteral("bold")));
    if (size >= 3)
        return chars / 2;
    if (size == 2)
        return bold ? chars * 7 / 16 : chars / 2;
    // Multiplying before dividing keeps the rounding loss small: 42 * 7 / 8 gives 36, while 42 / 8
    // * 7 would give 35.
    return bold ? chars * 7 / 8 : chars;
}

// The order of the keys decides when an entry holds several: one with both "text" and "line" is a
// text. Only the presence of the key counts, so a null text is still a text entry.
EntryKind kindOf(const QVariantMap& entry)
{
    static const std::array<std::pair<QString, EntryKind>, 9> keys { {
        { QStringLiteral("text"), EntryKind::text },
        { QStringLiteral("line"), EntryKind::rule },
        { QStringLiteral("columns"), EntryKind::columns },
        { QStringLiteral("items"), EntryKind::items },
        { QStringLiteral("qr_code"), EntryKind::qr },
        { QStringLiteral("logo"), EntryKind::logo },
        { QStringLiteral("tax_summary"), EntryKind::taxes },
        { QStringLiteral("payment_breakdown"), EntryKind::payments },
        { QStringLiteral("aggregator_charges"), EntryKind::charges },
    } };
    for (const auto& [key, kind] : keys) {
        if (entry.contains(key))
            return kind;
    }
    return EntryKind::other;
}

using CompiledEntry = CompiledReceiptTemplate::Entry;
using CompiledTemplate = CompiledReceiptTemplate;

// Declared ahead because compileEntry runs the same rule and column code that a parse does, which
// keeps both paths alike.
void parseRule(Work& work, const QVariantMap& data);
void parseColumns(Work& work);
bool isJsonValue(const QVariant& value);

// Reads what does not depend on the order data. The text branch follows the same rules as
// parseText, so a change to wrapping, alignment or conditions belongs in both. Kinds without a
// branch here come back empty and are handled in full by firstPass.
CompiledEntry compileEntry(const QVariantMap& entry, int chars)
{
    CompiledEntry read;
    try {
        if (entry.contains(textKey)) {
            // Left to parseText, which reads a null text as empty and throws for other types.
            if (entry.value(textKey).typeId() != QMetaType::QString)
                return read;
            read.text = entry.value(textKey).toString();
            read.styles = entryStyles(entry);
            read.lineStyle = ReceiptLineStyle::of(read.styles);
            read.split
                = textOf(read.styles.value(QStringLiteral("align"))) == QLatin1String("split");
            read.width = wrapWidthFor(read.styles, chars);
            // A wrap_width in the template beats the computed width, even for a split row. If it
            // is not a whole number, the width from the styles stays in force.
            if (entry.contains(QStringLiteral("wrap_width"))) {
                if (const std::optional<int> given
                    = wholeNumber(entry.value(QStringLiteral("wrap_width"))))
                    read.width = *given;
            } else if (read.split) {
                // Turns wrapping off: breaking a split row could part the label from its amount.
                read.width = 0;
            }
            if (entry.contains(conditionKey)) {
                read.conditionKey = conditionKeyOf(entry);
                // Looking up the place once lets parseReadText fetch the value by index; a key
                // without a place is looked up in the data by name.
                read.conditionPlace = ReceiptPlaceholders::placeOf(*read.conditionKey);
            }
            read.cut = ReceiptPlaceholders::cut(read.text);
            read.textRead = true;
        } else if (entry.contains(QStringLiteral("line"))) {
            // Whether this rule prints depends on the data, so it cannot be finished in advance.
            if (entry.contains(conditionKey))
                return read;
            Work work { entry };
            // Empty data is enough, since parseRule reads data for a condition and this entry has
            // none.
            parseRule(work, {});
            read.ready = work.entry;
        } else if (entry.contains(QStringLiteral("columns"))) {
            Work work { entry };
            parseColumns(work);
            read.ready = work.entry;
        }
    } catch (const TemplateError&) {
        return {}; // the parse meets the error in its turn
    }
    return read;
}

// Whether a key or text anywhere in the value holds word.
bool mentions(const QVariant& value, QLatin1StringView word)
{
    // Looks through nested lists and maps, at keys as well as texts. The match is by substring, so
    // "Tel {agg_phone_line}" counts; a chance match merely costs adding fields that are not
    // printed.
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString().contains(word);
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        return std::any_of(list.cbegin(), list.cend(),
            [word](const QVariant& element) { return mentions(element, word); });
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (it.key().contains(word) || mentions(it.value(), word))
                return true;
        }
        return false;
    }
    default:
        return false;
    }
}

// The fields _addAggregatorTicketFields adds.
constexpr const char* ticketFieldNames[]
    = { "agg_ordered_at", "agg_phone_line", "brand_or_tenant", "product_count" };

// Whether a value the placeholders may fill holds a brace: a filled value
// can name a placeholder of its own. Item lists are never filled in.
bool mayNamePlaceholders(const QVariant& value)
{
    return anyText(
        value, [](const QString& text) { return text.contains(u'{'); },
        [](const QVariant& other) {
            switch (other.typeId()) {
            case QMetaType::UnknownType:
            case QMetaType::Nullptr:
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Double:
                // The text of a null, a boolean or a number has no brace, so there is no need to
                // build it.
                return false;
            default:
                return textOf(other).contains(u'{');
            }
        });
}

bool dataMayNamePlaceholders(const QVariantMap& data)
{
    // Stops at the first value with a brace. The item lists are skipped by their top-level key,
    // which also saves walking what may be the longest part of the data.
    for (auto it = data.cbegin(); it != data.cend(); ++it) {
        if (it.key() == QLatin1StringView("items") || it.key() == QLatin1StringView("order_items"))
            continue;
        if (mayNamePlaceholders(it.value()))
            return true;
    }
    return false;
}

// The last few templates read, by the list they came from: the print
// manager makes a parser for every bill from the same few templates.
std::shared_ptr<const CompiledTemplate> compiledTemplate(const QVariantList& entries, int chars)
{
    // Shared by all parsers, possibly on several threads, so recent is read and changed under this
    // lock.
    static QMutex mutex;
    static std::array<std::shared_ptr<const CompiledTemplate>, 4> recent;
    {
        const QMutexLocker lock(&mutex);
        for (const auto& kept : recent) {
            // Compares storage, not contents, which is quick but means an equal list built
            // separately is compiled again. The size is checked too, since lists sharing storage
            // hold their own lengths.
            if (kept && kept->chars == chars && kept->source.isSharedWith(entries)
                && kept->source.size() == entries.size())
                return kept;
        }
    }
    // Compiling runs outside the lock so that other parsers need not wait. Two threads may compile
    // the same template at once, which costs some work and a second slot but gives equal results.
    auto compiled = std::make_shared<CompiledTemplate>();
    compiled->source = entries;
    compiled->chars = chars;
    if (!isJsonValue(entries))
        compiled->error = QStringLiteral("the template holds a value that is not JSON");
    // A name missing from ticketFieldNames would go unnoticed here, and the parse could then skip
    // adding that field.
    compiled->usesTicketFields
        = std::any_of(std::begin(ticketFieldNames), std::end(ticketFieldNames),
            [&entries](const char* name) { return mentions(entries, QLatin1StringView(name)); });
    compiled->entries.reserve(size_t(entries.size()));
    for (const QVariant& entry : entries) {
        // Entries that are not maps, and those of a template with an error, keep this empty form
        // so that the indexes still match source.
        CompiledEntry read;
        if (compiled->error.isEmpty() && isMap(entry)) {
            const QVariantMap map = entry.toMap();
            read = compileEntry(map, chars);
            // Set after compileEntry, so the kind is known even when that returned an empty entry
            // because of an error.
            read.kind = kindOf(map);
        }
        compiled->entries.push_back(std::move(read));
    }
    const QMutexLocker lock(&mutex);
    // The oldest entry moves to the front and is then overwritten: A B C D becomes D A B C and
    // then N A B C. A parser still using D keeps it alive through its own pointer. A hit does not
    // change the order.
    std::rotate(recent.begin(), recent.end() - 1, recent.end());
    recent.front() = compiled;
    return compiled;
}

// The full path for a text entry that compileEntry could not read, such as one with a null text or
// with styles that are not a map; the latter throws here, so the parse reports it.
void parseText(Work& work, const ReceiptPlaceholders::Values& values, int chars)
{
    const QVariantMap& data = values.data();
    QVariantMap& entry = work.entry;
    QString filled = ReceiptPlaceholders::fill(textValue(entry, textKey), values);
    QVariantMap styles = entryStyles(entry);
    const bool split = textOf(styles.value(QStringLiteral("align"))) == QLatin1String("split");

    int width = wrapWidthFor(styles, chars);
    if (entry.contains(QStringLiteral("wrap_width"))) {
        if (const std::optional<int> given = wholeNumber(entry.value(QStringLiteral("wrap_width"))))
            width = *given;
    } else if (split) {
        width = 0;
    }

    if (split) {
        if (std::optional<QString> amount = amountAlone(filled)) {
            // Once the label is gone there is nothing to split, so the amount is printed from the
            // left. The styles go back into the entry because the line is built from it.
            filled = std::move(*amount);
            styles.insert(QStringLiteral("align"), QStringLiteral("left"));
            entry.insert(stylesKey, styles);
        }
    }

    // Text exactly as long as the width stays on one line. Wrapped text is not written into the
    // entry, since secondPass takes it from wrapped.
    if (width > 0 && width < filled.size())
        work.wrapped = ReceiptTemplateParser::_wrapTextToLines(filled, width);
    else
        entry.insert(textKey, filled);

    if (entry.contains(conditionKey)) {
        const QString key = conditionKeyOf(entry);
        const QVariant value = data.value(key);
        // A zero or empty value hides the entry, and so does a customer name or phone that merely
        // says walk-in or guest.
        work.remove = ReceiptTemplateParser::_isZeroOrEmptyCondition(value)
            || ((key == QLatin1String("customer_name") || key == QLatin1String("customer_phone"))
                && isWalkInWord(textOf(value)));
    }
}

void parseRule(Work& work, const QVariantMap& data)
{
    QVariantMap& entry = work.entry;
    // Looser than the condition of a text entry: a blank value removes the rule, but a value of
    // "0" keeps it.
    if (entry.contains(conditionKey)
        && textOf(data.value(conditionKeyOf(entry))).trimmed().isEmpty()) {
        work.remove = true;
        return;
    }
    const QString kind = textOf(entry.value(QStringLiteral("line")));
    const char* ch = kind == QLatin1String("dashed") ? "-"
        : kind == QLatin1String("solid")             ? "_"
        : kind == QLatin1String("double")            ? "="
                                                     : nullptr;
    // An unknown kind of line leaves the entry as it was, without line_type and line_ch.
    if (!ch)
        return;
    entry.insert(QStringLiteral("line_type"), QStringLiteral("hr"));
    entry.insert(QStringLiteral("line_ch"), QString::fromLatin1(ch));
}

// Pads the column names into one header text: "Qty" with width 6 and a right-aligned "Price" with
// width 8 give "Qty", three spaces, three more spaces and "Price".
void parseColumns(Work& work)
{
    QVariantMap& entry = work.entry;
    const QVariant value = entry.value(QStringLiteral("columns"));
    if (!isList(value))
        throw TemplateError(QStringLiteral("\"columns\" is not a list"));
    QString header;
    for (const QVariant& element : value.toList()) {
        if (!isMap(element))
            throw TemplateError(QStringLiteral("a column is not a map"));
        const QVariantMap column = element.toMap();
        const QString name = textOf(column.value(textKey));
        // A missing width becomes 0, which adds no padding. A name longer than its width is not
        // cut, so it pushes the later columns to the right.
        const int width = wholeNumber(column.value(QStringLiteral("width"))).value_or(0);
        const bool right = textOf(column.value(stylesKey).toMap().value(QStringLiteral("align")))
            == QLatin1String("right");
        header += right ? name.rightJustified(width) : name.leftJustified(width);
    }
    entry.insert(textKey, header);
    // Replaces any styles the entry had, so the header is bold and left-aligned whatever the
    // template says.
    entry.insert(stylesKey,
        QVariantMap { { QStringLiteral("align"), QStringLiteral("left") },
            { QStringLiteral("bold"), true } });
}

void parseItems(Work& work, const QVariantMap& data)
{
    QVariantMap& entry = work.entry;
    const QVariant items = data.value(QStringLiteral("items"));
    // Without an item list, work.items stays unset and the entry is printed by lineOf like any
    // other.
    if (!isList(items))
        return;
    // Used when the template gives no item_format; the three widths add up to 48 characters.
    QVariantMap format { { QStringLiteral("quantity_width"), 6 },
        { QStringLiteral("name_width"), 26 }, { QStringLiteral("price_width"), 16 } };
    const QVariant given = entry.value(QStringLiteral("item_format"));
    if (!isNull(given)) {
        if (!isMap(given))
            throw TemplateError(QStringLiteral("\"item_format\" is not a map"));
        // Replaces the defaults as a whole: a width the template leaves out is not taken from
        // them.
        format = given.toMap();
    }
    work.items = ReceiptTemplateParser::_itemRows(items.toList(), format);
}

void parseQr(
    Work& work, const ReceiptPlaceholders::Values& values, const ReceiptPictureSources& pictures)
{
    const QVariantMap& data = values.data();
    QVariantMap& entry = work.entry;
    if (entry.contains(conditionKey)
        && ReceiptTemplateParser::_isZeroOrEmptyCondition(data.value(conditionKeyOf(entry)))) {
        work.remove = true;
        return;
    }
    // Read before the picture source is checked, so a qr_code that is not a text is an error even
    // when there is no source.
    const QString code
        = ReceiptPlaceholders::fill(textValue(entry, QStringLiteral("qr_code")), values);
    if (!pictures.qr)
        return;
    // Without a picture the entry stays in the receipt, just without qr_code_image.
    if (const std::optional<QImage> picture = pictures.qr(code))
        entry.insert(QStringLiteral("qr_code_image"), *picture);
}

// Tax rows of the order's tax summary; none without tax.
void parseTaxes(Work& work, const QVariantMap& data)
{
    // tax_summary is tried when tax_breakdown is missing or null. An empty tax_breakdown counts as
    // given, and the check below then removes the entry.
    std::optional<QVariantList> list = optionalList(data, QStringLiteral("tax_breakdown"));
    if (!list)
        list = optionalList(data, QStringLiteral("tax_summary"));
    const double totalTax
        = decimal(keepOnly(textAt(data, QStringLiteral("tax")), u".")).value_or(0);
    // Written as a negated comparison so that a total that is not a number is also treated as no
    // tax.
    if (!list || list->isEmpty() || !(totalTax > 0)) {
        work.remove = true;
        return;
    }
    ReceiptLines rows;
    for (const QVariant& element : *list) {
        if (!isMap(element))
            continue;
        const QVariantMap tax = element.toMap();
        QString name = textAt(tax, QStringLiteral("tax_name"));
        QString rateText = tax.contains(QStringLiteral("formatted_rate"))
                && !isNull(tax.value(QStringLiteral("formatted_rate")))
            ? textAt(tax, QStringLiteral("formatted_rate"))
            : textAt(tax, QStringLiteral("tax_rate"));
        const std::optional<double> rate = decimal(rateText);
        const QVariant type = tax.value(QStringLiteral("tax_type"));
        const std::optional<int> typeNumber = wholeNumber(type);
        // A missing or unreadable type counts as a percentage, as do 1 and 10. With other types a
        // rate of "5" is printed without a percent sign.
        const bool percentage = !typeNumber || *typeNumber == 1 || *typeNumber == 10;
        // Adds the sign once: "5" becomes "5%", while "5%" stays. A text that is not in general
        // form is rewritten from the number, which drops trailing zeros, so 5.50 becomes 5.5.
        if (rate && percentage && !rateText.contains(u'%'))
            rateText
                = (inGeneralForm(rateText) ? rateText : QString::number(*rate, 'g', 15)) + u'%';
        const QString amount = !isNull(tax.value(QStringLiteral("tax_amount_formatted")))
            ? textAt(tax, QStringLiteral("tax_amount_formatted"))
            : textAt(tax, QStringLiteral("tax_amount"));
        const std::optional<double> amountValue = decimal(keepOnly(amount, u".-"));
        // A zero amount drops the row; an amount that cannot be read as a number is printed as it
        // came.
        if (amountValue && *amountValue == 0)
            continue;
        // "VAT" with "5%" becomes "VAT 5%", but a name that already shows a percentage or the rate
        // is kept. An empty rate adds nothing, as any text contains the empty text.
        if (!name.contains(u'%') && !name.contains(rateText))
            name = (name + u' ' + rateText).trimmed();
        rows.push_back(splitRow(name, amount));
    }
    // Set even when all rows were dropped: secondPass then adds no lines, whereas an unset value
    // would print the entry itself.
    work.rows = rows;
}

void parsePayments(Work& work, const QVariantMap& data)
{
    const QVariant lines = data.value(QStringLiteral("payment_breakdown_lines"));
    if (!isList(lines) || lines.toList().isEmpty()) {
        work.remove = true;
        return;
    }
    ReceiptLines rows;
    for (const QVariant& element : lines.toList()) {
        const QVariantMap line = element.toMap();
        const QString title = textAt(line, QStringLiteral("title"));
        // An element that is not a map converts to an empty one, so it has no title and is skipped
        // along with untitled payments.
        if (isMap(element) && !title.isEmpty())
            rows.push_back(splitRow(title, textAt(line, QStringLiteral("amount"))));
    }
    work.rows = rows;
}

void parseCharges(Work& work, const QVariantMap& data)
{
    const QVariant charges = data.value(QStringLiteral("aggregator_charges_processed"));
    if (!isList(charges) || charges.toList().isEmpty()) {
        work.remove = true;
        return;
    }
    ReceiptLines rows;
    for (const QVariant& element : charges.toList()) {
        if (!isMap(element))
            continue;
        const QVariantMap charge = element.toMap();
        // A null or missing title is printed as "Charge"; an empty one stays empty.
        const QString title = isNull(charge.value(QStringLiteral("title")))
            ? QStringLiteral("Charge")
            : textAt(charge, QStringLiteral("title"));
        rows.push_back(splitRow(title, textAt(charge, QStringLiteral("amount"))));
        const QString tax = textAt(charge, QStringLiteral("tax_amount"));
        // A charge of 50 with tax 9 gives two rows, the charge and an indented "  + Tax|9" under
        // it; without tax there is one.
        if (!tax.isEmpty())
            rows.push_back(splitRow(QStringLiteral("  + Tax"), tax));
    }
    work.rows = rows;
}

// A text entry whose text and styles are read once for the template, so a
// parse only fills the placeholders and tests the condition.
void parseReadText(Work& work, const CompiledEntry& read, const ReceiptPlaceholders::Values& values)
{
    // Points into the compiled template, which must therefore outlive the Work; parseTemplateLines
    // holds a shared pointer for that.
    work.read = &read;
    QString filled = ReceiptPlaceholders::fill(read.text, read.cut, values);
    if (read.split) {
        if (std::optional<QString> amount = amountAlone(filled)) {
            filled = std::move(*amount);
            // The styles are copied for this rare case alone, because the compiled ones are shared
            // by all parses and must not change.
            QVariantMap styles = read.styles;
            styles.insert(QStringLiteral("align"), QStringLiteral("left"));
            work.style = ReceiptLineStyle::of(styles);
            work.styles = std::move(styles);
        }
    }
    if (read.width > 0 && read.width < filled.size())
        work.wrapped = ReceiptTemplateParser::_wrapTextToLines(filled, read.width);
    work.text = std::move(filled);

    if (read.conditionKey) {
        const QString& key = *read.conditionKey;
        // value is a reference, so a value looked up by name is stored here to stay alive while it
        // is tested.
        QVariant held;
        const QVariant& value = read.conditionPlace >= 0 ? values.at(read.conditionPlace)
                                                         : (held = values.data().value(key));
        // The same test as at the end of parseText; both paths must agree on when an entry is
        // hidden.
        work.remove = ReceiptTemplateParser::_isZeroOrEmptyCondition(value)
            || ((key == QLatin1String("customer_name") || key == QLatin1String("customer_phone"))
                && isWalkInWord(textOf(value)));
    }
}

// Every entry by its kind; the logo waits for the picture.
QList<Work> firstPass(const CompiledTemplate& compiled, const QVariantMap& data,
    const ReceiptPictureSources& pictures)
{
    // Gives one Work per template entry, in template order, including those marked for removal. An
    // exception from a helper leaves the pass at once, so no partial list comes out.
    const int chars = compiled.chars;
    const QVariantList& entries = compiled.source;
    const ReceiptPlaceholders::Values values(data);
    QList<Work> out;
    out.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const CompiledEntry& read = compiled.entries[size_t(i)];
        // Finished entries are taken first, before any work on the data.
        if (read.ready) {
            out << Work { *read.ready };
            continue;
        }
        // An entry that is not a map becomes an empty one here and ends up as kind other.
        Work work { entries[i].toMap() };
        if (read.textRead) {
            parseReadText(work, read, values);
            out << std::move(work);
            continue;
        }
        switch (read.kind ? *read.kind : kindOf(work.entry)) {
        case EntryKind::text:
            parseText(work, values, chars);
            break;
        case EntryKind::rule:
            parseRule(work, data);
            break;
        case EntryKind::columns:
            parseColumns(work);
            break;
        case EntryKind::items:
            parseItems(work, data);
            break;
        case EntryKind::qr:
            parseQr(work, values, pictures);
            break;
        case EntryKind::logo:
            // Fetching a logo may suspend, which this plain function cannot do, so the entry is
            // marked and parseTemplateLines fills it in.
            work.wantsLogo = true;
            break;
        case EntryKind::taxes:
            parseTaxes(work, data);
            break;
        case EntryKind::payments:
            parsePayments(work, data);
            break;
        case EntryKind::charges:
            parseCharges(work, data);
            break;
        case EntryKind::other:
            break;
        }
        out << std::move(work);
    }
    return out;
}

// The printable line of an entry that prints as one.
ReceiptLine lineOf(const Work& work)
{
    // Item rows go along with their entry as one line here, unlike tax or payment rows, which
    // become lines of their own.
    if (work.items)
        return ReceiptLine::items(work.entry, *work.items);
    if (!work.read)
        return ReceiptLine::of(work.entry);
    const CompiledEntry& read = *work.read;
    // The entry itself when nothing was filled.
    return ReceiptLine::textOf(work.entry, work.text, work.text != read.text,
        work.style ? *work.style : read.lineStyle, work.styles);
}

ReceiptLines secondPass(const QList<Work>& work, const QVariantMap& data)
{
    ReceiptLines lines;
    // Starts at 2 for the rule and the seat line at the end. Removed entries are counted as well,
    // so the sum is an upper bound that saves reallocations.
    qsizetype count = 2;
    for (const Work& entry : work)
        count += entry.wrapped ? entry.wrapped->size()
            : entry.rows       ? qsizetype(entry.rows->size())
                               : 1;
    lines.reserve(size_t(count));
    for (const Work& entry : work) {
        if (entry.remove)
            continue;
        if (entry.wrapped) {
            const QVariant styles = entry.styles ? QVariant(*entry.styles)
                                                 : entry.entry.value(stylesKey, QVariantMap {});
            // The changed style comes first, then the one read with the template, and last one
            // worked out from the styles. If that last step gives none, the line is built from a
            // map below.
            const std::optional<ReceiptLineStyle> style = entry.style ? entry.style
                : entry.read                                          ? entry.read->lineStyle
                             : ReceiptLineStyle::ofValue(styles);
            for (const QString& line : *entry.wrapped) {
                if (style)
                    lines.push_back(ReceiptLine::text(line, styles, *style));
                else
                    lines.push_back(
                        ReceiptLine::of(QVariantMap { { textKey, line }, { stylesKey, styles } }));
            }
        } else if (entry.rows) {
            lines.insert(lines.end(), entry.rows->cbegin(), entry.rows->cend());
        } else {
            lines.push_back(lineOf(entry));
        }
    }

    // The seat or shared table goes last, large, for the runner.
    QString seat = textAt(data, QStringLiteral("seat_display")).trimmed();
    const QString table = textAt(data, QStringLiteral("table_name")).trimmed();
    // Without a seat, a table name with a spaced middle dot is used: "T4 · 2" is printed as "T4 -
    // 2". A plain "T4" adds nothing.
    if (seat.isEmpty() && table.contains(QStringLiteral(" \u00B7 ")))
        seat = table;
    if (!seat.isEmpty()) {
        // Added after the first pass, so parseRule does not see it and line_type and line_ch have
        // to be given here.
        lines.push_back(
            ReceiptLine::of(QVariantMap { { QStringLiteral("line"), QStringLiteral("dashed") },
                { QStringLiteral("line_type"), QStringLiteral("hr") },
                { QStringLiteral("line_ch"), QStringLiteral("-") } }));
        lines.push_back(ReceiptLine::of(QVariantMap { { textKey, seat.replace(u'\u00B7', u'-') },
            { stylesKey,
                QVariantMap { { QStringLiteral("align"), QStringLiteral("center") },
                    { QStringLiteral("bold"), true }, { QStringLiteral("size"), 2 } } } }));
    }
    return lines;
}

// Templates are JSON data: texts, numbers, booleans, null, lists and maps.
bool isJsonValue(const QVariant& value)
{
    // Checks nested values too. An invalid QVariant stands for null and passes; other containers,
    // such as a QStringList, do not, as the parser looks for QVariantList and QVariantMap.
    switch (value.typeId()) {
    case QMetaType::QVariantList:
        return std::all_of(value.toList().cbegin(), value.toList().cend(), isJsonValue);
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        return std::all_of(map.cbegin(), map.cend(), isJsonValue);
    }
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Nullptr:
    case QMetaType::UnknownType:
        return true;
    default:
        return false;
    }
}

} // namespace

// compiledTemplate gets the members because the parameter has been moved from by then. Members are
// initialised in declaration order, so the class must declare m_compiled after the template and
// the width.
ReceiptTemplateParser::ReceiptTemplateParser(
    QVariantList templateEntries, int charsPerLine, ReceiptPictureSources pictures)
    : m_template(std::move(templateEntries))
    , m_charsPerLine(charsPerLine)
    , m_pictures(std::move(pictures))
    , m_compiled(compiledTemplate(m_template, m_charsPerLine))
{
    // A bad template does not stop construction; the error comes back from each parse.
    m_templateError = m_compiled->error;
}

// Runs parseTemplateLines and converts its lines to variants, passing the error on unchanged.
QCoro::Task<ParsedReceipt> ReceiptTemplateParser::parseTemplate(QVariantMap data) const
{
    QCoro::Task<ParsedReceiptLines> parse = parseTemplateLines(std::move(data));
    const ParsedReceiptLines parsed = co_await std::move(parse);
    co_return ParsedReceipt { toVariantLines(parsed.lines), parsed.error };
}

QCoro::Task<ParsedReceiptLines> ReceiptTemplateParser::parseTemplateLines(QVariantMap data) const
{
    // Copies: the parser may go before the logo arrives.
    const ReceiptPictureSources pictures = m_pictures;
    // Also keeps alive the compiled entries that Work::read points to while the logo is being
    // fetched.
    const std::shared_ptr<const CompiledReceiptTemplate> compiled = m_compiled;
    ParsedReceiptLines result;
    if (!m_templateError.isEmpty()) {
        result.error = m_templateError;
        co_return result;
    }
    QList<Work> work;
    try {
        // Cleaned before anything reads it, so the brace check, the placeholders and the seat line
        // all see the same data.
        data = PrintText::cleanData(data).toMap();
        // Only a template that prints them, or a filled value that may name
        // them, reads the ticket fields: otherwise the data is not copied to
        // add them.
        if (compiled->usesTicketFields || dataMayNamePlaceholders(data))
            _addAggregatorTicketFields(data);
        work = firstPass(*compiled, data, pictures);
    } catch (const TemplateError& error) {
        qWarning() << "[ReceiptTemplateParser] Template error:" << error.message();
        // One bad entry fails the whole receipt: no lines are returned, not even those of the
        // entries before it.
        result.error = error.message();
        co_return result;
    }

    const bool wantsLogo
        = std::any_of(work.cbegin(), work.cend(), [](const Work& w) { return w.wantsLogo; });
    if (wantsLogo) {
        const QString url = textAt(data, QStringLiteral("logo_url"));
        std::optional<QImage> logo;
        // With no address or no picture source there is no fetch, and the logo entries are removed
        // below.
        if (!url.isEmpty() && pictures.logo) {
            QCoro::Task<std::optional<QImage>> fetch = pictures.logo(url);
            // The coroutine may be suspended here and the parser destroyed meanwhile, so the code
            // after this point uses locals and no members.
            logo = co_await std::move(fetch);
        }
        // One fetched picture serves all logo entries of the template.
        for (Work& entry : work) {
            if (!entry.wantsLogo)
                continue;
            if (logo)
                entry.entry.insert(QStringLiteral("logo_image"), *logo);
            else
                entry.remove = true;
        }
    }
    result.lines = secondPass(work, data);
    co_return result;
}

// Decides whether a condition hides its entry: null, blank and zero values such as "0.00" do,
// while a name or an amount of 0.01 does not.
bool ReceiptTemplateParser::_isZeroOrEmptyCondition(const QVariant& value)
{
    if (isNull(value))
        return true;
    const QString text = textOf(value).trimmed();
    if (text.isEmpty())
        return true;
    const QString number = keepOnly(text, u".-");
    // A text with nothing numeric in it, such as a name, is a real value and keeps the entry.
    if (number.isEmpty())
        return false;
    const std::optional<double> parsed = decimal(number);
    if (!parsed)
        return false;
    // The small margin treats rounding leftovers as zero, and negative amounts such as -5 still
    // count as values.
    return std::abs(*parsed) < 0.001;
}

// Fills lines word by word. With width 16, "Grilled chicken sandwich" first gives "Grilled
// chicken", 15 characters, and then "sandwich", as adding it would make 24.
QStringList ReceiptTemplateParser::_wrapTextToLines(const QString& text, int width)
{
    if (width < 1 || text.size() <= width)
        return { text };
    QStringList lines;
    QString current;
    for (const QString& word : text.split(u' ')) {
        // A word longer than the line is cut into pieces, and the next word does not join the last
        // piece: with width 5, "abcdefgh ij" gives "abcde", "fgh" and "ij".
        if (word.size() > width) {
            if (!current.isEmpty())
                lines << current;
            current.clear();
            for (qsizetype at = 0; at < word.size(); at += width)
                lines << word.mid(at, width);
            continue;
        }
        const QString candidate = current.isEmpty() ? word : current + u' ' + word;
        if (candidate.size() <= width) {
            current = candidate;
        } else {
            // current cannot be empty here, because a word that fits the width is accepted on an
            // empty line, so no blank line is added.
            lines << current;
            current = word;
        }
    }
    if (!current.isEmpty())
        lines << current;
    // The last step may still change the breaks, so the lines built above are not final.
    return ReceiptGenerator::_avoidStrandedLastLine(lines, width);
}
