#include "PricingSectionController.h"

#include "AppConfig.h"
#include "StoreInfoManager.h"
#include "TaxCalculatorService.h"

#include <QRegularExpression>

namespace {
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
{
    if (m_cart)
        connect(m_cart, &CartController::cartChanged, this, &PricingSectionController::changed);
}

QString PricingSectionController::money(double amount)
{
    return AppConfig::currencySymbol() + QString::number(amount, 'f', 2);
}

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
    if (name.contains(QLatin1Char('%')) || name.contains(rateText))
        return name;
    return name + QStringLiteral(" (") + rateText + QLatin1Char(')');
}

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
    const int grams = text.toInt();
    return grams > 0 ? std::optional<int>(grams) : std::nullopt;
}

QString PricingSectionController::subtotalText() const
{
    return money(m_cart ? m_cart->totalAmount() : 0);
}

QVariantList PricingSectionController::taxRows() const
{
    if (!m_cart || !(m_cart->totalTax() > 0))
        return {};
    QVariantList rows;
    for (const QJsonValue& value : m_cart->taxBreakdown()) {
        const QJsonObject row = value.toObject();
        const QVariant amount = row.value(QStringLiteral("tax_amount")).toVariant();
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

bool PricingSectionController::deliveryFeeAuto() const
{
    return m_cart && !m_cart->isManualDeliveryFee() && m_cart->deliveryCharge() > 0;
}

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
    return m_cart ? m_cart->discountAmount() + m_cart->totalOfferDiscount() : 0;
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

QString PricingSectionController::netLabel() const
{
    return m_cart && m_cart->netPayable() < 0 ? QStringLiteral("Net Refund") : QStringLiteral("Net Payable");
}

QString PricingSectionController::netText() const
{
    return money(m_cart ? qAbs(m_cart->netPayable()) : 0);
}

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

void PricingSectionController::setPackagingWeightText(const QString& text)
{
    if (const auto grams = weightGrams(text); grams && m_peers.setPackagingWeightGrams)
        m_peers.setPackagingWeightGrams(*grams);
}
