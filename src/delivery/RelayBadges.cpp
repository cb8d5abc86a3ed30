#include "RelayBadges.h"

#include "OrderStates.h"

#include <QHash>

QColor sourceBrandColor(const QString& source)
{
    static const QHash<QString, QColor> brands {
        { QStringLiteral("swiggy"), QColor(0xFC, 0x80, 0x19) },
        { QStringLiteral("zomato"), QColor(0xE2, 0x37, 0x44) },
        { QStringLiteral("magicpin"), QColor(0x6B, 0x4E, 0xFF) },
        { QStringLiteral("ubereats"), QColor(0x06, 0xC1, 0x67) },
        { QStringLiteral("justeat"), QColor(0xF3, 0x6D, 0x00) },
        { QStringLiteral("deliveroo"), QColor(0x00, 0xA9, 0x9D) },
        { QStringLiteral("wolt"), QColor(0x00, 0x9D, 0xE0) },
        { QStringLiteral("website"), QColor(0x19, 0x76, 0xD2) },
    };
    QString key;
    for (const QChar c : source.toLower()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            key += c;
    }
    return brands.value(key, QColor(0x5C, 0x6B, 0xC0));
}

QString RelayBadges::statusText(int status, bool pickUp) const
{
    switch (status) {
    case 1:
        return QStringLiteral("Pending");
    case 4:
        return QStringLiteral("Accepted");
    case 7:
        return QStringLiteral("Preparing");
    case 10:
        return pickUp ? QStringLiteral("Picked up") : QStringLiteral("Out for Delivery");
    case 13:
        return QStringLiteral("Delivered");
    case 25:
    case 31:
        return QStringLiteral("Ready");
    case 37:
        return QStringLiteral("Rider assigned");
    default:
        return {};
    }
}

QColor RelayBadges::statusColor(int status) const
{
    switch (status) {
    case 1:
        return QColor(0xF9, 0xA8, 0x25);
    case 4:
        return QColor(0x54, 0x6E, 0x7A);
    case 7:
        return QColor(0xEF, 0x6C, 0x00);
    case 10:
        return QColor(0x2E, 0x7D, 0x32);
    case 13:
        return QColor(0x1B, 0x5E, 0x20);
    case 25:
    case 31:
        return QColor(0x00, 0x89, 0x7B);
    case 37:
        return QColor(0x5C, 0x6B, 0xC0);
    default:
        return QColor(Qt::transparent);
    }
}

QString RelayBadges::sourceKind(const QString& source) const
{
    const QString lower = source.toLower();
    if (lower.contains(QLatin1String("web")))
        return QStringLiteral("web");
    if (lower.contains(QLatin1String("app")))
        return QStringLiteral("app");
    return QStringLiteral("other");
}

QString RelayBadges::shipmentText(const QString& courierName, const QString& awbCode) const
{
    QStringList parts { QStringLiteral("Booked") };
    if (!courierName.isEmpty())
        parts << courierName;
    if (!awbCode.isEmpty())
        parts << QStringLiteral("AWB ") + awbCode;
    return parts.join(QStringLiteral(" · "));
}

QString RelayBadges::orderTypeText(int orderType) const
{
    return orderType == OrderTypeCode::Delivery ? QStringLiteral("Delivery")
        : orderType == OrderTypeCode::Takeaway                  ? QStringLiteral("Pick-up") : QString();
}

QColor RelayBadges::orderTypeColor(int orderType) const
{
    return orderType == OrderTypeCode::Takeaway ? QColor(0x2E, 0x7D, 0x32) : QColor(0x15, 0x65, 0xC0);
}
