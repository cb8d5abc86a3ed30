#include "ReportLines.h"

#include "StoreInfoManager.h"

namespace {
QVariantMap entry(const QString& text, const QVariantMap& styles)
{
    return { { QStringLiteral("text"), text }, { QStringLiteral("styles"), styles } };
}
}

namespace ReportLines {

QVariantMap centred(const QString& text, bool bold, int size)
{
    QVariantMap styles { { QStringLiteral("align"), QStringLiteral("center") } };
    if (bold)
        styles.insert(QStringLiteral("bold"), true);
    if (size != 1)
        styles.insert(QStringLiteral("size"), size);
    return entry(text, styles);
}

QVariantMap split(const QString& left, const QString& right, bool bold)
{
    QVariantMap styles { { QStringLiteral("align"), QStringLiteral("split") } };
    if (bold)
        styles.insert(QStringLiteral("bold"), true);
    return entry(left + QLatin1Char('|') + right, styles);
}

QVariantMap plain(const QString& text, bool bold)
{
    return entry(text, { { QStringLiteral("bold"), bold } });
}

QVariantMap plain(const QString& text)
{
    return entry(text, {});
}

QVariantMap rule(int width)
{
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

QVariantList storeHeading()
{
    const QString tenant = StoreInfoManager::tenantName();
    return storeHeading(tenant.isEmpty() ? StoreInfoManager::branchName() : tenant,
        StoreInfoManager::branchAddress());
}

}
