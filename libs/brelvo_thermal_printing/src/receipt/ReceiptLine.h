#pragma once

#include "EscPosGenerator.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <vector>

namespace ReceiptKeys {
// Whether a key is the ASCII name, compared in place: a line's and a style
// map's few keys are told apart without a call for each.
template <qsizetype N> bool is(QStringView key, const char (&name)[N])
{
    if (key.size() != N - 1)
        return false;
    const char16_t* const text = key.utf16();
    for (qsizetype i = 0; i < N - 1; ++i) {
        if (text[i] != char16_t(uchar(name[i])))
            return false;
    }
    return true;
}
} // namespace ReceiptKeys

// A text line's styles as the renderer reads them, read once from a style
// map. A flag that is not a boolean is kept as such: it stops the printout
// only where the renderer reads it, as it would from the map.
struct ReceiptLineStyle {
    enum class Align : quint8 { split, left, center, other };
    Align align = Align::other;
    PosAlign resolved = PosAlign::left; // the alignment an other line prints with
    int size = 1; // 1 to 8
    int wrapSize = 1; // the size the wrap width is worked out from
    bool bold = false;
    bool reverse = false;
    bool underline = false;
    // The type names of flags that are not booleans, else null.
    const char* boldType = nullptr;
    const char* reverseType = nullptr;
    const char* underlineType = nullptr;

    static ReceiptLineStyle of(const QVariantMap& styles);
    // Null when the value is neither a map, a hash nor null: the renderer
    // refuses such styles.
    static std::optional<ReceiptLineStyle> ofValue(const QVariant& styles);
};

// The rows of a bill's items, each item's rows in a block of their own;
// the rows one after the other in one text, not a text each.
struct ReceiptItemRows {
    QString text;
    std::vector<qsizetype> rowEnds; // where each row ends in the text
    std::vector<qsizetype> blockEnds; // where each item's rows end

    qsizetype size() const { return qsizetype(rowEnds.size()); }
    QStringView row(qsizetype i) const
    {
        const qsizetype start = i == 0 ? 0 : rowEnds[size_t(i - 1)];
        return QStringView(text).sliced(start, rowEnds[size_t(i)] - start);
    }

    // [{"item_group": [{"text": row, "styles": {"align": "left", "size": 1}}, …]}, …]
    QVariantList toGroups() const;
};

// One printable line as the parser hands it to the renderer: a text with
// its styles read, a bill's item rows, or any other line as its map.
class ReceiptLine {
public:
    enum class Kind : quint8 { text, items, map };

    // {"text": text, "styles": styles}
    static ReceiptLine text(QString text, QVariant styles, const ReceiptLineStyle& style);
    // base with its text (and styles, when given) replaced.
    static ReceiptLine textOf(QVariantMap base, QString text, bool replaceText,
        const ReceiptLineStyle& style, std::optional<QVariantMap> styles = std::nullopt);
    // base with "items" set to the rows' groups.
    static ReceiptLine items(QVariantMap base, ReceiptItemRows rows);
    // A line as the renderer reads its map.
    static ReceiptLine of(const QVariantMap& line);
    static ReceiptLine of(const QVariant& line);

    Kind kind() const { return m_kind; }
    const QString& text() const { return m_text; }
    const ReceiptLineStyle& style() const { return m_style; }
    const ReceiptItemRows& itemRows() const { return m_items; }
    // The line itself for a map line.
    const QVariant& value() const { return m_value; }

    // The map the renderer would read for this line.
    QVariant toVariant() const;

private:
    Kind m_kind = Kind::map;
    bool m_replaceText = false;
    bool m_replaceStyles = false;
    QString m_text;
    ReceiptLineStyle m_style;
    QVariant m_value; // map: the line; text: its styles
    QVariantMap m_base;
    ReceiptItemRows m_items;
};

using ReceiptLines = std::vector<ReceiptLine>;

QVariantList toVariantLines(const ReceiptLines& lines);
