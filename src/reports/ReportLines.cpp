/*
 * Builds the lines of a printout as maps holding a text and its styles. Callers collect these maps
 * in a list, usually after storeHeading, which takes the names and address from StoreInfoManager.
 * Common styles come from maps built once and reused, so only a centred line of unusual size needs
 * a map of its own.
 */
#include "ReportLines.h"

#include "StoreInfoManager.h"

namespace {
QVariantMap entry(const QString& text, const QVariantMap& styles)
{
    return { { QStringLiteral("text"), text }, { QStringLiteral("styles"), styles } };
}

// The few style maps, made once and shared by every entry: a long printout
// allocates one map per line instead of two.
QVariantMap style(const char* align, bool bold)
{
    // Only styles that are set get a key, so a line that is not bold has no "bold" entry at all,
    // unlike plain with false, which writes one.
    QVariantMap styles;
    if (align)
        styles.insert(QStringLiteral("align"), QLatin1String(align));
    if (bold)
        styles.insert(QStringLiteral("bold"), true);
    return styles;
}
// Only the first letter of align is looked at: "c" picks the centred maps and anything else, null
// included, the split ones. A new alignment needs its own branch here.
const QVariantMap& shared(const char* align, bool bold)
{
    static const QVariantMap centre = style("center", false), centreBold = style("center", true),
                             split = style("split", false), splitBold = style("split", true);
    if (align && align[0] == 'c')
        return bold ? centreBold : centre;
    return bold ? splitBold : split;
}
}

namespace ReportLines {

QVariantMap centred(const QString& text, bool bold, int size)
{
    if (size == 1)
        return entry(text, shared("center", bold));
    // Built afresh because the shared maps carry no size and must not be changed for one line.
    // Size 1 is expressed by leaving the key out.
    QVariantMap styles = style("center", bold);
    styles.insert(QStringLiteral("size"), size);
    return entry(text, styles);
}

QVariantMap split(const QString& left, const QString& right, bool bold)
{
    return entry(left + QLatin1Char('|') + right, shared("split", bold));
}

QVariantMap plain(const QString& text, bool bold)
{
    static const QVariantMap boldStyle { { QStringLiteral("bold"), true } },
        notBold { { QStringLiteral("bold"), false } };
    return entry(text, bold ? boldStyle : notBold);
}

QVariantMap plain(const QString& text)
{
    static const QVariantMap none;
    return entry(text, none);
}

QVariantMap rule(int width)
{
    // A negative width gives an empty line.
    return plain(QString(qMax(0, width), QLatin1Char('-')));
}

QVariantMap feed()
{
    return plain(QStringLiteral("\n\n\n"));
}

QVariantList storeHeading(const QString& name, const QString& address)
{
    QVariantList lines;
    if (!name.isEmpty())
        lines << centred(name, true, 2);
    if (!address.isEmpty())
        lines << centred(address);
    return lines;
}

QString storeName()
{
    const QString tenant = StoreInfoManager::tenantName();
    return tenant.isEmpty() ? StoreInfoManager::branchName() : tenant;
}

QVariantList storeHeading()
{
    return storeHeading(storeName(), StoreInfoManager::branchAddress());
}

}
