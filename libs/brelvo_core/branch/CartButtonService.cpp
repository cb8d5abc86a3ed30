#include "CartButtonService.h"

#include <QStringList>

namespace {

constexpr int statusAccept = 4;

bool isDineIn(const QString& type)
{
    static const QStringList keys { QStringLiteral("DINEIN"), QStringLiteral("DINE-IN"),
        QStringLiteral("DINE_IN") };
    return keys.contains(type);
}

bool isTakeawayLike(const QString& type)
{
    static const QStringList keys { QStringLiteral("TAKEAWAY"), QStringLiteral("TAKE-AWAY"),
        QStringLiteral("TAKE_AWAY"), QStringLiteral("PICKUP"), QStringLiteral("DELIVERY") };
    return keys.contains(type);
}

bool isQuickService(const QString& type)
{
    static const QStringList keys { QStringLiteral("QUICKSERVICE"), QStringLiteral("QUICK-SERVICE"),
        QStringLiteral("QUICK_SERVICE"), QStringLiteral("QSR"), QStringLiteral("COUNTER") };
    return keys.contains(type);
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

QString CartButtonConfig::toString() const
{
    return QStringLiteral(
        "CartButtonConfig(hold: %1, KOT: %2, checkout: %3, complete: %4, rePrint: %5, eBill: %6, "
        "autoFire: %7)")
        .arg(yesNo(hold), yesNo(kot), yesNo(checkout), yesNo(complete), yesNo(rePrint),
            yesNo(eBill), yesNo(autoFire));
}

CartButtonConfig CartButtonService::getButtonConfig(
    bool delivered, bool paid, std::optional<int> status, const QString& serviceType)
{
    const QString type = serviceType.toUpper();
    CartButtonConfig c;
    if (delivered) {
        c.rePrint = c.eBill = true;
    } else if (status == statusAccept) {
        c.checkout = true;
        c.kot = isDineIn(type);
    } else if (paid) {
        c.complete = true;
    } else if (isDineIn(type)) {
        c.hold = c.kot = c.checkout = true;
    } else if (isTakeawayLike(type)) {
        c.hold = c.checkout = c.autoFire = true;
    } else if (isQuickService(type)) {
        c.checkout = c.autoFire = true;
    } else {
        c.hold = c.kot = c.checkout = true;
    }
    return c;
}
