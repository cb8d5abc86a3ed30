#pragma once

#include "CartController.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

// What the pricing rows read besides the cart: the order type and the
// packaging weight of a delivery.
struct PricingPeers {
    std::function<QString()> selectedService; // "DELIVERY", "TAKEAWAY", "DINEIN", "POS"
    std::function<QString()> orderTypeLabel; // delivery, dine_in, takeaway
    std::function<bool()> needsPackagingWeightPrompt;
    std::function<void(int grams)> setPackagingWeightGrams;
};

// The rows under the cart lines: subtotal, taxes with "Total Tax", delivery
// fee and packaging charge fields, "Grand Total", "Rounded Total", "You
// saved" and the return figures. It computes no money figure: it picks the
// rows, formats the cart's figures and hands typed values to the cart.
class PricingSectionController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the composition root")
    Q_PROPERTY(QString subtotalText READ subtotalText NOTIFY changed)
    Q_PROPERTY(QVariantList taxRows READ taxRows NOTIFY changed)
    Q_PROPERTY(QString totalTaxText READ totalTaxText NOTIFY changed)
    Q_PROPERTY(bool showDeliveryFee READ showDeliveryFee NOTIFY changed)
    Q_PROPERTY(bool deliveryFeeAuto READ deliveryFeeAuto NOTIFY changed)
    Q_PROPERTY(QString deliveryFeeField READ deliveryFeeField NOTIFY changed)
    Q_PROPERTY(bool showPackagingWeight READ showPackagingWeight NOTIFY changed)
    Q_PROPERTY(bool showPackagingCharge READ showPackagingCharge NOTIFY changed)
    Q_PROPERTY(bool packagingChargeAuto READ packagingChargeAuto NOTIFY changed)
    Q_PROPERTY(QString packagingChargeField READ packagingChargeField NOTIFY changed)
    Q_PROPERTY(QString grandTotalText READ grandTotalText NOTIFY changed)
    Q_PROPERTY(bool showStruckSubtotal READ showSavings NOTIFY changed)
    Q_PROPERTY(bool showRoundedTotal READ showRoundedTotal NOTIFY changed)
    Q_PROPERTY(QString roundedTotalText READ roundedTotalText NOTIFY changed)
    Q_PROPERTY(bool showSavings READ showSavings NOTIFY changed)
    Q_PROPERTY(QString savingsText READ savingsText NOTIFY changed)
    Q_PROPERTY(bool showReturn READ showReturn NOTIFY changed)
    Q_PROPERTY(QString returnCreditText READ returnCreditText NOTIFY changed)
    Q_PROPERTY(QString netLabel READ netLabel NOTIFY changed)
    Q_PROPERTY(QString netText READ netText NOTIFY changed)
public:
    PricingSectionController(CartController* cart, PricingPeers peers, QObject* parent = nullptr);

    QString subtotalText() const;
    // {"label", "amount"} for each tax with an amount; empty without tax.
    QVariantList taxRows() const;
    QString totalTaxText() const;
    bool showDeliveryFee() const;
    bool deliveryFeeAuto() const;
    QString deliveryFeeField() const;
    bool showPackagingWeight() const;
    bool showPackagingCharge() const;
    bool packagingChargeAuto() const;
    QString packagingChargeField() const;
    QString grandTotalText() const;
    bool showRoundedTotal() const;
    QString roundedTotalText() const;
    bool showSavings() const;
    QString savingsText() const;
    bool showReturn() const;
    QString returnCreditText() const;
    QString netLabel() const; // "Net Payable" or "Net Refund"
    QString netText() const;

    // The currency symbol, then two decimals.
    static QString money(double amount);
    // "CGST (2.5%)", "GST 5%", "Cess (₹20)".
    static QString taxLabel(const QJsonObject& row);
    // The leading part of the text matching ^\d*\.?\d{0,2}.
    Q_INVOKABLE static QString filterAmount(const QString& text);
    // A whole number of grams above 0, else nothing.
    static std::optional<int> weightGrams(const QString& text);

    Q_INVOKABLE void setDeliveryFeeText(const QString& text);
    Q_INVOKABLE void setPackagingChargeText(const QString& text);
    Q_INVOKABLE void setPackagingWeightText(const QString& text);

public slots:
    void refresh() { emit changed(); }

signals:
    void changed();

private:
    QString service() const { return m_peers.selectedService ? m_peers.selectedService() : QString(); }
    double discounts() const;

    QPointer<CartController> m_cart;
    PricingPeers m_peers;
};
