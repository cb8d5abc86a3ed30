/*
 * Turns the cart's figures and the peers' answers into the texts, flags and maps that the QML rows
 * bind to, and passes typed values back the other way. Getters cache nothing: each reads the cart
 * and peers again, so the view is current only after changed() fires. The constructor relays the
 * cart's own signal, while a change in a peer needs a call to refresh(). The cart is tested before
 * use, so without one the amounts read zero and the cart setters do nothing.
 */
#include "PricingSectionController.h"

#include "AppConfig.h"
#include "StoreInfoManager.h"
#include "TaxCalculatorService.h"

#include <QRegularExpression>

namespace {
// "10" for a whole value, "12.5" for one with a fraction.
QString plain(double value)
{
    // Fifteen significant digits hide binary noise, so 0.1 + 0.2 prints as 0.3. Trailing zeros are
    // dropped, which a fixed number of decimals would not do.
    return QString::number(value, 'g', 15);
}

// Text that does not parse counts as 0. That covers what filterAmount can leave behind, such as an
// empty string or a lone dot.
double readNumber(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : 0.0;
}
}

PricingSectionController::PricingSectionController(CartController* cart, PricingPeers peers, QObject* parent)
    : QObject(parent)
    , m_cart(cart)
    , m_peers(std::move(peers))
    , m_picker(new ServedByPicker(m_peers.employees, this))
{
    // Signal to signal: every cart change makes all the bound properties be read again.
    if (m_cart)
        connect(m_cart, &CartController::cartChanged, this, &PricingSectionController::changed);
}

// A negative amount would put the minus after the currency symbol, as in "₹-5.00", so netText
// passes an absolute value and the discount texts write their own sign in front.
QString PricingSectionController::money(double amount)
{
    return AppConfig::currencySymbol() + QString::number(amount, 'f', 2);
}

// Values pass through QVariant, so a rate may arrive as a JSON number or a string. A missing or
// null name becomes "Tax", but an empty name stays empty.
QString PricingSectionController::taxLabel(const QJsonObject& row)
{
    const QJsonValue nameValue = row.value(QStringLiteral("tax_name"));
    const QString name = nameValue.isUndefined() || nameValue.isNull() ? QStringLiteral("Tax")
                                                                       : nameValue.toVariant().toString();
    const QString rate = row.value(QStringLiteral("tax_rate")).toVariant().toString();
    const double type = row.value(QStringLiteral("tax_type")).toVariant().toDouble();
    const QString rateText = TaxCalculatorService::isPercentageType(type)
        ? rate + QLatin1Char('%')
        : AppConfig::currencySymbol() + rate;
    // Avoids showing the rate twice. "GST 5%" already has a percent sign and "Cess ₹20" already
    // contains "₹20", so both are returned unchanged, while "CGST" with 2.5 gets " (2.5%)" added.
    if (name.contains(QLatin1Char('%')) || name.contains(rateText))
        return name;
    return name + QStringLiteral(" (") + rateText + QLatin1Char(')');
}

// Every part of the pattern is optional, so it matches any text, if only with nothing. "12.345"
// gives "12.34", "1,200" gives "1", and "-5" or "abc" gives an empty string.
QString PricingSectionController::filterAmount(const QString& text)
{
    static const QRegularExpression leading(QStringLiteral("^\\d*\\.?\\d{0,2}"));
    return leading.match(text).captured(0);
}

std::optional<int> PricingSectionController::weightGrams(const QString& text)
{
    static const QRegularExpression whole(QStringLiteral("^\\d+$"));
    if (!whole.match(text).hasMatch())
        return std::nullopt;
    // A number too large for int makes toInt return 0, so it is refused by the same test as a
    // typed "0".
    const int grams = text.toInt();
    return grams > 0 ? std::optional<int>(grams) : std::nullopt;
}

QString PricingSectionController::subtotalText() const
{
    return money(m_cart ? m_cart->totalAmount() : 0);
}

// The total decides first: if it is not above 0, the breakdown is not read at all.
QVariantList PricingSectionController::taxRows() const
{
    if (!m_cart || !(m_cart->totalTax() > 0))
        return {};
    QVariantList rows;
    for (const QJsonValue& value : m_cart->taxBreakdown()) {
        const QJsonObject row = value.toObject();
        const QVariant amount = row.value(QStringLiteral("tax_amount")).toVariant();
        // The test gets both the raw and the formatted amount from the row; rows it counts as zero
        // are left out.
        if (isZeroTaxAmount(amount, row.value(QStringLiteral("tax_amount_formatted")).toVariant()))
            continue;
        rows << QVariantMap { { QStringLiteral("label"), taxLabel(row) },
            { QStringLiteral("amount"), money(amount.toDouble()) } };
    }
    return rows;
}

QString PricingSectionController::totalTaxText() const
{
    return m_cart ? m_cart->formattedTotalTax() : QString();
}

bool PricingSectionController::showDeliveryFee() const
{
    return service() == QLatin1String("DELIVERY");
}

// True only for a fee above 0 that was not entered by hand; setDeliveryFeeText goes through the
// manual setter.
bool PricingSectionController::deliveryFeeAuto() const
{
    return m_cart && !m_cart->isManualDeliveryFee() && m_cart->deliveryCharge() > 0;
}

// Has no currency symbol, because the text may come back through filterAmount, which would cut
// "₹45.00" down to nothing. A fee of 0 leaves the field empty.
QString PricingSectionController::deliveryFeeField() const
{
    const double fee = m_cart ? m_cart->deliveryCharge() : 0;
    return fee == 0 ? QString() : QString::number(fee, 'f', 2);
}

bool PricingSectionController::showPackagingWeight() const
{
    return m_peers.needsPackagingWeightPrompt && m_peers.needsPackagingWeightPrompt();
}

bool PricingSectionController::showPackagingCharge() const
{
    // The takeaway fallback applies only when the function is unset; an empty label it returns is
    // looked up as it is.
    const QString key = m_peers.orderTypeLabel ? m_peers.orderTypeLabel() : QStringLiteral("takeaway");
    return StoreInfoManager::packagingChargeApplicableTo().contains(key);
}

bool PricingSectionController::packagingChargeAuto() const
{
    return m_cart && !m_cart->isManualPackagingCharge() && m_cart->packagingCharge() > 0;
}

QString PricingSectionController::packagingChargeField() const
{
    const double charge = m_cart ? m_cart->packagingCharge() : 0;
    return charge == 0 ? QString() : QString::number(charge, 'f', 2);
}

double PricingSectionController::discounts() const
{
    return m_cart ? m_cart->totalSavings() : 0;
}

QString PricingSectionController::grandTotalText() const
{
    return money(m_cart ? m_cart->grandTotalWithOffers() : 0);
}

bool PricingSectionController::showRoundedTotal() const
{
    if (!m_cart)
        return false;
    const double total = m_cart->grandTotalWithOffers();
    // The tolerance keeps floating-point noise from showing a second total. A gap of 0.40 shows
    // the row, one of 0.0005 does not.
    return qAbs(CartController::roundToCollected(total) - total) > 0.001;
}

QString PricingSectionController::roundedTotalText() const
{
    return money(m_cart ? CartController::roundToCollected(m_cart->grandTotalWithOffers()) : 0);
}

bool PricingSectionController::showSavings() const
{
    return discounts() > 0;
}

QString PricingSectionController::savingsText() const
{
    return money(discounts());
}

bool PricingSectionController::showReturn() const
{
    return m_cart && m_cart->isReturnMode();
}

QString PricingSectionController::returnCreditText() const
{
    return QStringLiteral("\u2212 ") + money(m_cart ? m_cart->returnCredit() : 0);
}

// The sign is carried by the label and the amount is printed without it: a net of -120 reads "Net
// Refund" with 120.00. Exactly 0 reads "Net Payable".
QString PricingSectionController::netLabel() const
{
    return m_cart && m_cart->netPayable() < 0 ? QStringLiteral("Net Refund") : QStringLiteral("Net Payable");
}

QString PricingSectionController::netText() const
{
    return money(m_cart ? qAbs(m_cart->netPayable()) : 0);
}

// "12.345" is stored as 12.34. Clearing the field stores a manual fee of 0; it does not hand the
// fee back to automatic.
void PricingSectionController::setDeliveryFeeText(const QString& text)
{
    if (m_cart)
        m_cart->setManualDeliveryFee(readNumber(filterAmount(text)));
}

void PricingSectionController::setPackagingChargeText(const QString& text)
{
    if (m_cart)
        m_cart->setManualPackagingCharge(readNumber(filterAmount(text)));
}

// Text that is not a positive whole number is ignored, so the weight passed on earlier is left
// alone.
void PricingSectionController::setPackagingWeightText(const QString& text)
{
    if (const auto grams = weightGrams(text); grams && m_peers.setPackagingWeightGrams)
        m_peers.setPackagingWeightGrams(*grams);
}

QList<AppliedOffer> PricingSectionController::offers() const
{
    return m_peers.appliedOffers ? m_peers.appliedOffers() : QList<AppliedOffer> {};
}

QVariantList PricingSectionController::offerRows() const
{
    QVariantList rows;
    for (const AppliedOffer& offer : offers()) {
        const QString saving = money(offer.savingsAmount);
        // A percentage offer of 10 that saves 45 reads "10% - ₹45.00". Without a discountValue it
        // falls back to the form of the other types, "- ₹45.00".
        const QString amount = offer.type == QLatin1String("percentage") && offer.discountValue
            ? QString::number(*offer.discountValue, 'f', 0) + QStringLiteral("% - ") + saving
            : QStringLiteral("- ") + saving;
        rows << QVariantMap { { QStringLiteral("name"), offer.name }, { QStringLiteral("amount"), amount } };
    }
    return rows;
}

// Both quotes are needed, since the cards offer a choice; with only one, neither is shown. Each
// function is tested before it is called, because calling an empty std::function throws.
bool PricingSectionController::showSpeedCards() const
{
    return showDeliveryFee() && m_peers.surfaceQuote && m_peers.airQuote && m_peers.surfaceQuote()
        && m_peers.airQuote();
}

QVariantMap PricingSectionController::speedCard(
    const QString& key, const QString& title, const std::optional<DeliverySpeedQuote>& quote) const
{
    if (!quote)
        return {};
    const auto selected = m_peers.selectedDeliverySpeed ? m_peers.selectedDeliverySpeed() : std::nullopt;
    // With no speed selected the optional is empty and equals neither key, so both cards read as
    // not selected.
    return { { QStringLiteral("key"), key }, { QStringLiteral("title"), title },
        { QStringLiteral("rate"), money(quote->rate) }, { QStringLiteral("label"), quote->deliveryLabel() },
        { QStringLiteral("selected"), selected == key } };
}

QVariantMap PricingSectionController::surfaceCard() const
{
    return speedCard(QStringLiteral("surface"), QStringLiteral("Surface"),
        m_peers.surfaceQuote ? m_peers.surfaceQuote() : std::nullopt);
}

QVariantMap PricingSectionController::airCard() const
{
    return speedCard(
        QStringLiteral("air"), QStringLiteral("Air"), m_peers.airQuote ? m_peers.airQuote() : std::nullopt);
}

void PricingSectionController::selectDeliverySpeed(const QString& key)
{
    if (m_peers.selectDeliverySpeed)
        m_peers.selectDeliverySpeed(key);
}

std::optional<ServiceChargeRule> PricingSectionController::chargeRule() const
{
    return m_cart ? m_cart->serviceChargeRule() : std::nullopt;
}

bool PricingSectionController::showServiceCharge() const
{
    return chargeRule().has_value();
}

QString PricingSectionController::serviceChargeLabel() const
{
    const auto rule = chargeRule();
    if (!rule)
        return {};
    // Only a percentage rule shows its value: 12.5 adds " (12.5%)" to the label. For any other
    // type the label stands alone.
    if (rule->type == QLatin1String("percentage"))
        return rule->label + QStringLiteral(" (") + plain(rule->value) + QStringLiteral("%)");
    return rule->label;
}

bool PricingSectionController::serviceChargeWaived() const
{
    return m_cart && m_cart->serviceChargeWaived();
}

// "Removed" covers both a waived charge and a cart that reports no charge. Otherwise an amount of
// 50 with 2.50 tax reads as 52.50, and serviceChargeInclTax tells the view that tax is included.
QString PricingSectionController::serviceChargeText() const
{
    const auto charge = m_cart ? m_cart->serviceCharge() : std::nullopt;
    if (serviceChargeWaived() || !charge)
        return QStringLiteral("Removed");
    return money(charge->amount + charge->tax);
}

bool PricingSectionController::serviceChargeInclTax() const
{
    const auto charge = m_cart && !serviceChargeWaived() ? m_cart->serviceCharge() : std::nullopt;
    return charge && charge->tax > 0;
}

bool PricingSectionController::serviceChargeBusy() const
{
    return m_cart && m_cart->isUpdatingServiceCharge();
}

// Any applied offer blocks a manual discount, whatever its type. applyDiscountTask makes the same
// test, so the rule holds even if the view lets the tap through.
bool PricingSectionController::offerBlocksDiscount() const
{
    return !offers().isEmpty();
}

// The kind is named only once the discount amount is above 0. Every type other than "fixed" is
// then labelled as a percentage.
QString PricingSectionController::discountLabel() const
{
    if (!m_cart || !(m_cart->discountAmount() > 0))
        return QStringLiteral("Discount");
    return m_cart->discountType() == QLatin1String("fixed") ? QStringLiteral("FLAT Discount")
                                                             : QStringLiteral("% Discount");
}

QString PricingSectionController::discountType() const
{
    return m_cart ? m_cart->discountType() : QStringLiteral("percentage");
}

QString PricingSectionController::discountError() const
{
    return m_cart ? m_cart->discountError() : QString();
}

// Accepts the same values as the validity check in applyDiscountTask. It says nothing about
// approval: a typed discount that still waits for it also shows, and discountCounts tells the two
// apart.
bool PricingSectionController::showDiscountLine() const
{
    return m_cart && m_cart->discountValue() > 0 && m_cart->discountError().isEmpty();
}

bool PricingSectionController::discountCounts() const
{
    return m_cart && (m_cart->isDiscountApproved() || m_cart->isMembershipDiscount());
}

QString PricingSectionController::membershipPlanName() const
{
    return m_cart && m_cart->isMembershipDiscount() ? m_cart->membershipPlanName() : QString();
}

QString PricingSectionController::discountAmountText() const
{
    return QStringLiteral("- ") + money(m_cart ? m_cart->discountAmount() : 0);
}

// This is the same cart figure that applyDiscountTask sends with an approval request, so the
// cashier and the approver see one amount.
QString PricingSectionController::pendingDiscountText() const
{
    return QStringLiteral("\u2248 ") + money(m_cart ? m_cart->pendingDiscountAmount() : 0);
}

std::optional<LoyaltyFigures> PricingSectionController::loyalty() const
{
    return m_peers.loyalty ? m_peers.loyalty() : std::nullopt;
}

bool PricingSectionController::showLoyalty() const
{
    const auto figures = loyalty();
    // Redeemed points keep the row visible even when none are available, so that they can still be
    // cleared. The walk-in customer has no figures and gets no row.
    return m_cart && figures && (figures->available > 0 || m_cart->loyaltyRedeemPoints() > 0);
}

// With 120 points and a minimum of 50 this reads "Redeem Points (120 available, min 50)"; a
// minimum of 0 is left out.
QString PricingSectionController::loyaltyLabel() const
{
    const auto figures = loyalty();
    if (!figures)
        return {};
    const QString available = QStringLiteral("Redeem Points (") + QString::number(figures->available, 'f', 0);
    if (figures->minimum > 0)
        return available + QStringLiteral(" available, min ") + QString::number(figures->minimum, 'f', 0)
            + QLatin1Char(')');
    return available + QStringLiteral(" available)");
}

bool PricingSectionController::loyaltyApplied() const
{
    return m_cart && m_cart->loyaltyDiscountAmount() > 0;
}

QString PricingSectionController::loyaltyAmountText() const
{
    return QStringLiteral("- ") + money(m_cart ? m_cart->loyaltyDiscountAmount() : 0);
}

QString PricingSectionController::loyaltyField() const
{
    const double points = m_cart ? m_cart->loyaltyRedeemPoints() : 0;
    if (points == 0)
        return {};
    // Whole points show no decimals and others show two: 250 gives "250", 12.5 gives "12.50".
    return QString::number(points, 'f', points == std::floor(points) ? 0 : 2);
}

QString PricingSectionController::loyaltyError() const
{
    return m_cart ? m_cart->loyaltyError() : QString();
}

// The limits are read afresh on each edit, so they belong to the customer selected now. Without
// loyalty figures the text is dropped and the cart is not touched.
void PricingSectionController::setLoyaltyText(const QString& text)
{
    const auto figures = loyalty();
    if (m_cart && figures)
        m_cart->validateAndSetLoyaltyRedeem(text, figures->maximum, figures->available, figures->minimum);
}

void PricingSectionController::clearLoyalty()
{
    if (m_cart)
        m_cart->clearLoyaltyRedemption();
}

// Hidden for retail outlets as well as in QSR mode, whereas the served-by row is hidden in QSR
// mode only.
bool PricingSectionController::showInstructions() const
{
    const QString outlet = m_peers.outletType ? m_peers.outletType() : QString();
    return !StoreInfoManager::isRetailType(outlet) && !isQsr();
}

bool PricingSectionController::showServedBy() const
{
    return !isQsr();
}

QString PricingSectionController::instruction() const
{
    return m_cart ? m_cart->orderCookingInstruction() : QString();
}

void PricingSectionController::setInstruction(const QString& text)
{
    if (m_cart)
        m_cart->setOrderCookingInstruction(text);
}

QString PricingSectionController::servedByName() const
{
    return m_cart ? m_cart->servedByEmployeeName() : QString();
}

QCoro::Task<> PricingSectionController::openServedByPickerTask()
{
    if (!m_cart)
        co_return;
    // The callbacks hold this guarded pointer and not the controller, so a choice made after the
    // cart is destroyed does nothing.
    QPointer<CartController> cart = m_cart;
    auto showing = m_picker->show(
        cart->servedByEmployeeId(),
        [cart] {
            // Clearing the choice is stored as id 0 with an empty name.
            if (cart)
                cart->setServedByEmployee(0, QString());
        },
        [cart](int id, const QString& name) {
            if (cart)
                cart->setServedByEmployee(id, name);
        });
    co_await std::move(showing);
}

// An unset function reads as not QSR, which keeps the served-by row visible.
bool PricingSectionController::isQsr() const
{
    return m_peers.isQsrMode && m_peers.isQsrMode();
}
