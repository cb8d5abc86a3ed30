#pragma once

// Builders of template entries, so the templates read like their lists.

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

namespace TemplateEntries {

// A style map: its alignment, "bold": true only when bold, its size.
inline QVariantMap aligned(const QString& align, bool bold, int size)
{
    QVariantMap styles { { QStringLiteral("align"), align }, { QStringLiteral("size"), size } };
    if (bold)
        styles.insert(QStringLiteral("bold"), true);
    return styles;
}

// A style map that always holds "bold".
inline QVariantMap alignedBold(const QString& align, bool bold, int size)
{
    return { { QStringLiteral("align"), align }, { QStringLiteral("bold"), bold },
        { QStringLiteral("size"), size } };
}

inline QVariantMap left(bool bold = false, int size = 1)
{
    return aligned(QStringLiteral("left"), bold, size);
}

inline QVariantMap center(bool bold = false, int size = 1)
{
    return aligned(QStringLiteral("center"), bold, size);
}

inline QVariantMap split(bool bold = false, int size = 1)
{
    return aligned(QStringLiteral("split"), bold, size);
}

// The styles with "word_wrap": true.
inline QVariantMap wrapped(QVariantMap styles)
{
    styles.insert(QStringLiteral("word_wrap"), true);
    return styles;
}

inline QVariantMap text(
    const QString& line, const QVariantMap& styles, const QString& condition = {})
{
    QVariantMap entry { { QStringLiteral("text"), line }, { QStringLiteral("styles"), styles } };
    if (!condition.isEmpty())
        entry.insert(QStringLiteral("condition"), condition);
    return entry;
}

inline QVariantMap rule(const QString& kind = QStringLiteral("dashed"))
{
    return { { QStringLiteral("line"), kind } };
}

// A column header's style map: its alignment and bold.
inline QVariantMap columnStyle(bool right)
{
    return { { QStringLiteral("align"), right ? QStringLiteral("right") : QStringLiteral("left") },
        { QStringLiteral("bold"), true } };
}

inline QVariantMap column(const QString& name, int width, const QVariant& styles)
{
    return { { QStringLiteral("text"), name }, { QStringLiteral("width"), width },
        { QStringLiteral("styles"), styles } };
}

inline QVariant stylesOf(const QVariant& column)
{
    return column.toMap().value(QStringLiteral("styles"));
}

// The item block: no items of its own, the format with left size-1 styles.
inline QVariantMap itemBlock(QVariantMap format)
{
    format.insert(QStringLiteral("styles"), left());
    return { { QStringLiteral("items"), QVariantList {} }, { QStringLiteral("item_format"), format } };
}

} // namespace TemplateEntries
