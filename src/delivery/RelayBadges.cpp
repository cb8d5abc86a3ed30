/*
 * Turns a relayed order's status, type, source and shipment into the short texts and colours its
 * chips show. Each answer depends on the arguments alone, with no state kept between calls. Text
 * and colour come from separate lookups that have to agree on which codes have a chip: an unknown
 * status gives an empty text and a transparent colour.
 */
#include "RelayBadges.h"

#include "OrderStates.h"

#include <QHash>

QColor sourceBrandColor(const QString& source)
{
    // Keys must be lower-case letters and digits, because the lookup text is reduced to those
    // before it is compared.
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
    // "Web-Site" becomes "website" and matches. The whole reduced text must equal a key, so
    // "website 2" becomes "website2" and gets the default colour.
    for (const QChar c : source.toLower()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            key += c;
    }
    return brands.value(key, QColor(0x5C, 0x6B, 0xC0));
}

// The pick-up flag changes the wording of one status, the out-for-delivery one. Prepared and Ready
// are distinct codes that share a text here and a colour in statusColor; a new status needs a case
// in both switches.
QString RelayBadges::statusText(int status, bool pickUp) const
{
    switch (status) {
    case wire(OrderStatus::Pending):
        return QStringLiteral("Pending");
    case wire(OrderStatus::Accept):
        return QStringLiteral("Accepted");
    case wire(OrderStatus::Processing):
        return QStringLiteral("Preparing");
    case wire(OrderStatus::OutForDelivery):
        return pickUp ? QStringLiteral("Picked up") : QStringLiteral("Out for Delivery");
    case wire(OrderStatus::Delivered):
        return QStringLiteral("Delivered");
    case wire(OrderStatus::Prepared):
    case wire(OrderStatus::Ready):
        return QStringLiteral("Ready");
    case wire(OrderStatus::RiderAssigned):
        return QStringLiteral("Rider assigned");
    default:
        return {};
    }
}

QColor RelayBadges::statusColor(int status) const
{
    switch (status) {
    case wire(OrderStatus::Pending):
        return QColor(0xF9, 0xA8, 0x25);
    case wire(OrderStatus::Accept):
        return QColor(0x54, 0x6E, 0x7A);
    case wire(OrderStatus::Processing):
        return QColor(0xEF, 0x6C, 0x00);
    case wire(OrderStatus::OutForDelivery):
        return QColor(0x2E, 0x7D, 0x32);
    case wire(OrderStatus::Delivered):
        return QColor(0x1B, 0x5E, 0x20);
    case wire(OrderStatus::Prepared):
    case wire(OrderStatus::Ready):
        return QColor(0x00, 0x89, 0x7B);
    case wire(OrderStatus::RiderAssigned):
        return QColor(0x5C, 0x6B, 0xC0);
    default:
        return QColor(Qt::transparent);
    }
}

QString RelayBadges::sourceKind(const QString& source) const
{
    const QString lower = source.toLower();
    // "web" is tested before "app", so a source containing both, such as "webapp", counts as web.
    if (lower.contains(QLatin1String("web")))
        return QStringLiteral("web");
    if (lower.contains(QLatin1String("app")))
        return QStringLiteral("app");
    return QStringLiteral("other");
}

// Empty parts are left out along with their separator: an empty courier and code "123" give
// "Booked · AWB 123", and two empty arguments give just "Booked".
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

// Any type other than takeaway gets the blue, including unknown ones for which orderTypeText is
// empty; the text, not the colour, tells whether there is a type to show.
QColor RelayBadges::orderTypeColor(int orderType) const
{
    return orderType == OrderTypeCode::Takeaway ? QColor(0x2E, 0x7D, 0x32) : QColor(0x15, 0x65, 0xC0);
}
