#pragma once

#include "CartController.h"
#include "OtpApprovals.h"
#include "ServedByPicker.h"
#include "ShippingInfo.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

// One offer applied to the cart, as the offers engine reports it.
struct AppliedOffer {
    QString name;
    QString type;
    double savingsAmount = 0;
    std::optional<double> discountValue;
};

// The selected named customer's loyalty figures.
struct LoyaltyFigures {
    double available = 0;
    double minimum = 0;
    std::optional<double> maximum; // none: no limit
};

// What the pricing rows read besides the cart. A missing function reads as
// nothing: no offers, no quote, no login service, the walk-in customer.
struct PricingPeers {
    std::function<QString()> selectedService; // "DELIVERY", "TAKEAWAY", "DINEIN", "POS"
    std::function<QString()> orderTypeLabel; // delivery, dine_in, takeaway
    std::function<bool()> needsPackagingWeightPrompt;
    std::function<void(int grams)> setPackagingWeightGrams;
    std::function<QList<AppliedOffer>()> appliedOffers;
    std::function<std::optional<DeliverySpeedQuote>()> surfaceQuote;
    std::function<std::optional<DeliverySpeedQuote>()> airQuote;
    std::function<std::optional<QString>()> selectedDeliverySpeed;
    std::function<void(const QString& speed)> selectDeliverySpeed;
    // Whether the logged-in user may apply discounts; none without a login
    // service at all.
    std::function<std::optional<bool>()> canApplyDiscount;
    // None for the walk-in customer.
    std::function<std::optional<LoyaltyFigures>()> loyalty;
    std::function<bool()> isQsrMode;
    std::function<QString()> outletType;
    std::function<int()> branchId;
    std::function<OtpApprovals*()> approvals;
    EmployeeSource employees;
};

// The rows under the cart lines: subtotal, manual discount, applied offers,
// loyalty, taxes with "Total Tax", delivery fee and speed, packaging, the
// service charge, "Grand Total", "Rounded Total", "You saved", the return
// figures, the order instruction and the served-by row. It computes no money
// figure: it picks the rows, formats the cart's figures and hands typed
// values and the cashier's choices to the cart and its peers.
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
    Q_PROPERTY(QVariantList offerRows READ offerRows NOTIFY changed)
    Q_PROPERTY(bool showSpeedCards READ showSpeedCards NOTIFY changed)
    Q_PROPERTY(QVariantMap surfaceCard READ surfaceCard NOTIFY changed)
    Q_PROPERTY(QVariantMap airCard READ airCard NOTIFY changed)
    Q_PROPERTY(bool showServiceCharge READ showServiceCharge NOTIFY changed)
    Q_PROPERTY(QString serviceChargeLabel READ serviceChargeLabel NOTIFY changed)
    Q_PROPERTY(bool serviceChargeWaived READ serviceChargeWaived NOTIFY changed)
    Q_PROPERTY(QString serviceChargeText READ serviceChargeText NOTIFY changed)
    Q_PROPERTY(bool serviceChargeInclTax READ serviceChargeInclTax NOTIFY changed)
    Q_PROPERTY(bool serviceChargeBusy READ serviceChargeBusy NOTIFY changed)
    Q_PROPERTY(bool reasonDialogOpen READ reasonDialogOpen NOTIFY changed)
    Q_PROPERTY(bool offerBlocksDiscount READ offerBlocksDiscount NOTIFY changed)
    Q_PROPERTY(QString discountLabel READ discountLabel NOTIFY changed)
    Q_PROPERTY(QString discountType READ discountType NOTIFY changed)
    Q_PROPERTY(QString discountError READ discountError NOTIFY changed)
    Q_PROPERTY(bool showDiscountLine READ showDiscountLine NOTIFY changed)
    Q_PROPERTY(bool discountCounts READ discountCounts NOTIFY changed)
    Q_PROPERTY(QString membershipPlanName READ membershipPlanName NOTIFY changed)
    Q_PROPERTY(QString discountAmountText READ discountAmountText NOTIFY changed)
    Q_PROPERTY(QString pendingDiscountText READ pendingDiscountText NOTIFY changed)
    Q_PROPERTY(bool approvalBusy READ approvalBusy NOTIFY changed)
    Q_PROPERTY(bool showLoyalty READ showLoyalty NOTIFY changed)
    Q_PROPERTY(QString loyaltyLabel READ loyaltyLabel NOTIFY changed)
    Q_PROPERTY(bool loyaltyApplied READ loyaltyApplied NOTIFY changed)
    Q_PROPERTY(QString loyaltyAmountText READ loyaltyAmountText NOTIFY changed)
    Q_PROPERTY(QString loyaltyField READ loyaltyField NOTIFY changed)
    Q_PROPERTY(QString loyaltyError READ loyaltyError NOTIFY changed)
    Q_PROPERTY(bool showInstructions READ showInstructions NOTIFY changed)
    Q_PROPERTY(QString instruction READ instruction NOTIFY changed)
    Q_PROPERTY(bool showServedBy READ showServedBy NOTIFY changed)
    Q_PROPERTY(QString servedByName READ servedByName NOTIFY changed)
    Q_PROPERTY(ServedByPicker* servedByPicker READ servedByPicker CONSTANT)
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

    // {"name", "amount"} per applied offer, in the order applied.
    QVariantList offerRows() const;
    bool showSpeedCards() const;
    // {"key", "title", "rate", "label", "selected"}.
    QVariantMap surfaceCard() const;
    QVariantMap airCard() const;

    bool showServiceCharge() const;
    QString serviceChargeLabel() const; // "Service Charge (10%)"
    bool serviceChargeWaived() const;
    QString serviceChargeText() const; // "Removed" or the charge with its tax
    bool serviceChargeInclTax() const;
    bool serviceChargeBusy() const;
    bool reasonDialogOpen() const { return m_reasonDialogOpen; }

    bool offerBlocksDiscount() const;
    QString discountLabel() const;
    QString discountType() const;
    QString discountError() const;
    bool showDiscountLine() const;
    bool discountCounts() const; // applied or a membership discount
    QString membershipPlanName() const;
    QString discountAmountText() const; // "- ₹45.00"
    QString pendingDiscountText() const; // "≈ ₹45.00"
    bool approvalBusy() const { return m_approvalBusy; }

    bool showLoyalty() const;
    QString loyaltyLabel() const;
    bool loyaltyApplied() const;
    QString loyaltyAmountText() const;
    QString loyaltyField() const; // the points, empty when none
    QString loyaltyError() const;

    bool showInstructions() const;
    QString instruction() const;
    bool showServedBy() const;
    QString servedByName() const;
    ServedByPicker* servedByPicker() const { return m_picker; }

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
    Q_INVOKABLE void selectDeliverySpeed(const QString& key);

    // Remove (true) or add back (false) the service charge; removing it from
    // a server order first asks for a reason.
    Q_INVOKABLE void toggleServiceCharge(bool waive) { toggleServiceChargeTask(waive); }
    QCoro::Task<> toggleServiceChargeTask(bool waive);
    // False, with the dialog left open, for a blank reason.
    Q_INVOKABLE bool submitServiceChargeReason(const QString& text);
    QCoro::Task<> submitServiceChargeReasonTask(QString text);
    Q_INVOKABLE void cancelServiceChargeReason();
    static constexpr int kReasonMaxLength = 255;

    Q_INVOKABLE void setDiscountText(const QString& text);
    Q_INVOKABLE void setDiscountType(const QString& type);
    Q_INVOKABLE void clearDiscount();
    // At once with "apply-discount", otherwise after a manager's OTP.
    Q_INVOKABLE void applyDiscount() { applyDiscountTask(); }
    QCoro::Task<> applyDiscountTask();

    Q_INVOKABLE void setLoyaltyText(const QString& text);
    Q_INVOKABLE void clearLoyalty();

    Q_INVOKABLE void setInstruction(const QString& text);
    Q_INVOKABLE void openServedByPicker() { openServedByPickerTask(); }
    QCoro::Task<> openServedByPickerTask();

public slots:
    void refresh() { emit changed(); }

signals:
    void changed();

private:
    QString service() const { return m_peers.selectedService ? m_peers.selectedService() : QString(); }
    double discounts() const;
    QList<AppliedOffer> offers() const;
    QVariantMap speedCard(const QString& key, const QString& title,
        const std::optional<DeliverySpeedQuote>& quote) const;
    std::optional<ServiceChargeRule> chargeRule() const;
    // True when the user may; otherwise tells why not (or, without a login
    // service, only logs it).
    bool allowedToChangeCharge() const;
    QCoro::Task<> changeServiceCharge(std::optional<QString> reason, bool waive);
    std::optional<LoyaltyFigures> loyalty() const;
    bool isQsr() const;

    QPointer<CartController> m_cart;
    PricingPeers m_peers;
    ServedByPicker* m_picker = nullptr;
    bool m_reasonDialogOpen = false;
    bool m_approvalBusy = false;
};
