// The manual discount, the membership discount and the loyalty redemption.
#include "CartController.h"

#include "AppConfig.h"
#include "JsonRead.h"

#include <QDebug>
#include <QJsonValue>
#include <QLocale>

namespace {
// Only a finite amount of zero or more counts: "nan" would blank the
// totals and a negative one would raise the bill. Anything else reads 0.
double readNumber(const QString& text)
{
    const double value = JsonRead::real(QJsonValue(text)).value_or(0);
    // NaN fails this comparison too, so it falls to 0 along with the negatives.
    return value > 0 ? value : 0;
}

// The shortest text of a double, always with a fraction: 120 reads "120.0".
QString shortestText(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // Text with an exponent, "inf" and "nan" are left as they are, since ".0" would spoil them.
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n'))
        text += QStringLiteral(".0");
    return text;
}
}

// Stores the value even when it is over the limit; m_discountError is what marks it as refused.
// The limit is the sale amount, and reaching it exactly is allowed. With a sale of 200, 10 percent
// asks for 20 and passes, while 120 percent asks for 240 and sets the error. An earlier approval
// ends here, and a membership discount gives way to the typed one.
void CartController::validateAndSetDiscount(const QString& text)
{
    try {
        m_isDiscountApproved = false;
        if (m_isMembershipDiscount) {
            m_isMembershipDiscount = false;
            m_membershipPlanName.clear();
        }
        const double value = readNumber(text);
        const double limit = saleAmount();
        const bool percentage = m_discountType == QLatin1String("percentage");
        const double requested = percentage ? limit * value / 100 : value;
        if (requested > limit)
            m_discountError = percentage
                ? QStringLiteral("Percentage too high")
                : QStringLiteral("Cannot exceed ") + AppConfig::currencySymbol() + shortestText(limit);
        else
            m_discountError.clear();
        m_discountValue = value;
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Error validating discount: ") + QString::fromUtf8(e.what());
        // The stored value is assigned last in the try block, so after an exception it is still
        // the earlier one.
        m_discountError = QStringLiteral("Invalid input");
    }
    emit cartChanged();
}

void CartController::setDiscountType(const QString& type)
{
    m_isDiscountApproved = false;
    m_discountType = type;
    // The same number is checked again under the new type, so 50 percent becomes an amount of 50.
    // The type must be set first, because the check reads it.
    validateAndSetDiscount(QString::number(m_discountValue, 'g', QLocale::FloatingPointShortest));
}

void CartController::applyApprovedDiscount()
{
    m_isDiscountApproved = true;
    emit cartChanged();
}

void CartController::clearDiscount()
{
    m_discountType = QStringLiteral("percentage");
    m_discountValue = 0;
    m_discountError.clear();
    m_isDiscountApproved = false;
    m_membershipPlanName.clear();
    m_isMembershipDiscount = false;
    emit cartChanged();
}

void CartController::applyMembershipDiscount(const QString& planName, double percentage)
{
    // Set field by field, because validateAndSetDiscount() would drop the membership flag.
    m_discountType = QStringLiteral("percentage");
    m_discountValue = percentage;
    m_discountError.clear();
    m_membershipPlanName = planName;
    m_isMembershipDiscount = true;
    m_isDiscountApproved = false;
    qDebug().noquote() << QStringLiteral("✅ Membership discount applied: %1 (%2%)")
                              .arg(planName)
                              .arg(percentage);
    emit cartChanged();
}

void CartController::clearMembershipDiscount()
{
    // A typed discount must survive this call, as clearDiscount() would wipe either kind.
    if (!m_isMembershipDiscount)
        return;
    clearDiscount();
    qDebug().noquote() << QStringLiteral("🔄 Membership discount cleared");
}

void CartController::validateAndSetLoyaltyRedeem(const QString& text,
    std::optional<double> maxRedeemPoints, double availablePoints, double minRedeemPoints)
{
    try {
        const double points = readNumber(text);
        const double total = saleAmount();
        // Points are compared directly with the sale amount, so one point counts as one unit of
        // currency. With 300 available, a sale of 500 and a maximum of 200, the cap is 200.
        double cap = std::min(availablePoints, total);
        if (maxRedeemPoints)
            cap = std::min(cap, *maxRedeemPoints);
        if (points > 0 && points < minRedeemPoints)
            m_loyaltyError = QStringLiteral("Minimum redemption is ") + shortestText(minRedeemPoints)
                + QStringLiteral(" points");
        else if (points > cap) {
            // Names the limit that was broken, points balance first. The last branch is reached
            // only when maxRedeemPoints is the lowest limit, so 250 in that example reads "Maximum
            // redemption is 200.0 points".
            if (points > availablePoints)
                m_loyaltyError = QStringLiteral("Only ") + shortestText(availablePoints)
                    + QStringLiteral(" points available");
            else if (points > total)
                m_loyaltyError = QStringLiteral("Cannot redeem more than the order total");
            else
                m_loyaltyError = QStringLiteral("Maximum redemption is ")
                    + shortestText(maxRedeemPoints.value_or(cap)) + QStringLiteral(" points");
        } else {
            m_loyaltyError.clear();
        }
        m_loyaltyRedeemPoints = points;
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Error validating loyalty redemption: ")
                + QString::fromUtf8(e.what());
        m_loyaltyError = QStringLiteral("Invalid input");
    }
    emit cartChanged();
}

void CartController::clearLoyaltyRedemption()
{
    m_loyaltyRedeemPoints = 0;
    m_loyaltyError.clear();
    emit cartChanged();
}
