/*
 * Turns receipt lines held as QVariant maps into typed ReceiptLine values, and back into maps on
 * request. The of() functions sort a line: one with a string text and readable styles becomes a
 * text line with its styles parsed once by ReceiptLineStyle, and anything else is kept whole as a
 * map line. Item rows travel as one joined text with end offsets and are expanded into groups only
 * when a map is needed. Text and item lines keep their source map as a base, so toVariant() gives
 * back keys this code does not read.
 */
#include "ReceiptLine.h"

#include "ReceiptGenerator.h"
#include "TemplateValues.h"
#include "VariantRead.h"

namespace {

const QString textKey = QStringLiteral("text");
const QString stylesKey = QStringLiteral("styles");

// Null leaves both outputs at their defaults. A value of another type leaves the flag alone and
// records its type name, so a bold of 1 gives bold false and boldType "int".
void readFlag(const QVariant& value, bool& flag, const char*& type)
{
    if (TemplateValues::isNull(value))
        return;
    if (value.typeId() == QMetaType::Bool)
        flag = value.toBool();
    else
        type = value.metaType().name();
}

} // namespace

ReceiptLineStyle ReceiptLineStyle::of(const QVariantMap& styles)
{
    using ReceiptKeys::is;
    ReceiptLineStyle out;
    // One walk over the keys, not a search for each.
    const QVariant* align = nullptr;
    // These point into the caller's map and are read after the walk, so the map must stay
    // unchanged until this returns.
    const QVariant* size = nullptr;
    for (auto it = styles.cbegin(); it != styles.cend(); ++it) {
        const QString& key = it.key();
        if (is(key, "align"))
            align = &it.value();
        else if (is(key, "size"))
            size = &it.value();
        else if (is(key, "bold"))
            readFlag(it.value(), out.bold, out.boldType);
        else if (is(key, "reverse"))
            readFlag(it.value(), out.reverse, out.reverseType);
        else if (is(key, "underline"))
            readFlag(it.value(), out.underline, out.underlineType);
    }
    if (align && align->typeId() == QMetaType::QString) {
        // The type check above is what makes this cast valid; it reads the string in place without
        // a copy.
        const QString& name = *static_cast<const QString*>(align->constData());
        // The names as the templates write them, then any other case.
        if (is(name, "split")) {
            out.align = Align::split;
        } else if (is(name, "left")) {
            out.align = Align::left;
        } else if (is(name, "center")) {
            out.align = Align::center;
            out.resolved = PosAlign::center;
        } else if (is(name, "right")) {
            // align stays other here, as it does for names in another case: "Center" gives other
            // with resolved center, and "SPLIT" gives other with resolved left. Only the exact
            // lower-case names set align itself.
            out.resolved = PosAlign::right;
        } else if (QtPrivate::isAscii(name)) {
            // An ASCII name is matched without a lower-case copy of it.
            out.resolved = name.compare(QLatin1StringView("center"), Qt::CaseInsensitive) == 0
                ? PosAlign::center
                : name.compare(QLatin1StringView("right"), Qt::CaseInsensitive) == 0
                ? PosAlign::right
                : PosAlign::left;
        } else {
            out.resolved = ReceiptGenerator::_getAlignment(*align);
        }
    } else if (align) {
        out.resolved = ReceiptGenerator::_getAlignment(*align);
    }
    if (size && size->typeId() == QMetaType::Int) {
        const int number = *static_cast<const int*>(size->constData());
        // A size out of range falls back to 1 and is not clamped, while wrapSize keeps the raw
        // number: 9 gives size 1 and wrapSize 9.
        out.size = number >= 1 && number <= 8 ? number : 1;
        out.wrapSize = number;
    } else if (size) {
        out.size = ReceiptGenerator::_getTextSize(*size);
        out.wrapSize = VariantRead::isInteger(*size) ? size->toInt() : 1;
    }
    return out;
}

std::optional<ReceiptLineStyle> ReceiptLineStyle::ofValue(const QVariant& styles)
{
    if (styles.typeId() == QMetaType::QVariantMap)
        return of(*static_cast<const QVariantMap*>(styles.constData()));
    // A hash or null is first turned into a map, so both go through the same parsing as a plain
    // map.
    if (styles.typeId() == QMetaType::QVariantHash || TemplateValues::isNull(styles))
        return of(ReceiptGenerator::_toStyleMap(styles));
    return std::nullopt;
}

// Block ends count rows, not characters: with five rows and block ends 2 and 5, the first group
// holds rows 0 and 1 and the second rows 2 to 4. The ends must not decrease or pass the number of
// rows. An item without rows still gives an empty group.
QVariantList ReceiptItemRows::toGroups() const
{
    static const QVariantMap styles { { QStringLiteral("align"), QStringLiteral("left") },
        { QStringLiteral("size"), 1 } };
    static const QString groupKey = QStringLiteral("item_group");
    QVariantList groups;
    groups.reserve(qsizetype(blockEnds.size()));
    qsizetype start = 0;
    for (const qsizetype end : blockEnds) {
        QVariantList group;
        group.reserve(end - start);
        for (qsizetype i = start; i < end; ++i)
            group << QVariantMap { { stylesKey, styles }, { textKey, row(i).toString() } };
        groups << QVariantMap { { groupKey, group } };
        start = end;
    }
    return groups;
}

ReceiptLine ReceiptLine::text(QString text, QVariant styles, const ReceiptLineStyle& style)
{
    ReceiptLine line;
    line.m_kind = Kind::text;
    line.m_text = std::move(text);
    line.m_value = std::move(styles);
    line.m_style = style;
    return line;
}

// With replaceText false, the text must already be the one in base, since toVariant() then leaves
// the base's text as it is. The parsed style is stored as given, so the caller must keep it in
// step with the styles map.
ReceiptLine ReceiptLine::textOf(QVariantMap base, QString text, bool replaceText,
    const ReceiptLineStyle& style, std::optional<QVariantMap> styles)
{
    ReceiptLine line;
    line.m_kind = Kind::text;
    line.m_base = std::move(base);
    line.m_text = std::move(text);
    line.m_replaceText = replaceText;
    line.m_style = style;
    if (styles) {
        line.m_replaceStyles = true;
        line.m_value = *styles;
    }
    return line;
}

ReceiptLine ReceiptLine::items(QVariantMap base, ReceiptItemRows rows)
{
    // The renderer reads a text or a rule before the items.
    if (base.contains(textKey) || base.contains(QStringLiteral("line_type"))) {
        // Stored in the map so that of() can sort the line by its text or rule; the items stay in
        // it as a plain key and the line does not become an items line.
        base.insert(QStringLiteral("items"), rows.toGroups());
        return of(base);
    }
    ReceiptLine line;
    line.m_kind = Kind::items;
    line.m_base = std::move(base);
    line.m_items = std::move(rows);
    return line;
}

ReceiptLine ReceiptLine::of(const QVariantMap& map)
{
    const auto text = map.constFind(textKey);
    if (text != map.cend() && text->typeId() == QMetaType::QString) {
        if (const std::optional<ReceiptLineStyle> style
            = ReceiptLineStyle::ofValue(map.value(stylesKey))) {
            // The whole map becomes the base with nothing marked as replaced, so toVariant()
            // returns it unchanged.
            return textOf(map, text->toString(), false, *style);
        }
    }
    // A text that is not a string, or styles that cannot be read, ends here. The default kind is
    // map, so the line is passed on as it came.
    ReceiptLine line;
    line.m_value = map;
    return line;
}

ReceiptLine ReceiptLine::of(const QVariant& value)
{
    if (value.typeId() == QMetaType::QVariantMap)
        return of(*static_cast<const QVariantMap*>(value.constData()));
    ReceiptLine line;
    line.m_value = value;
    return line;
}

QVariant ReceiptLine::toVariant() const
{
    switch (m_kind) {
    case Kind::map:
        return m_value;
    case Kind::items: {
        QVariantMap out = m_base;
        out.insert(QStringLiteral("items"), m_items.toGroups());
        return out;
    }
    case Kind::text:
        break;
    }
    // Marks a line made by text(), which has no base. A text line from of() cannot match, because
    // its base holds at least the text key.
    if (m_base.isEmpty() && !m_replaceText)
        return QVariantMap { { textKey, m_text }, { stylesKey, m_value } };
    QVariantMap out = m_base;
    if (m_replaceText)
        out.insert(textKey, m_text);
    if (m_replaceStyles)
        out.insert(stylesKey, m_value);
    return out;
}

QVariantList toVariantLines(const ReceiptLines& lines)
{
    QVariantList out;
    out.reserve(qsizetype(lines.size()));
    for (const ReceiptLine& line : lines)
        out << line.toVariant();
    return out;
}
