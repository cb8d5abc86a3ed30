#pragma once

#include "SaidOnChange.h"
#include "ShippingInfo.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

class CartController;

// The order type of the order being built ("DELIVERY", "TAKEAWAY", "POS",
// "DINEIN") and, for a delivery, its address, speed, packaging weight and
// last fee quote.
class ServiceSelectionController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString orderType READ orderType WRITE setOrderType NOTIFY changed)
    Q_PROPERTY(QString selectedService READ orderType NOTIFY changed)
    Q_PROPERTY(QStringList enabledOrderTypes READ enabledOrderTypes NOTIFY changed)
    Q_PROPERTY(int orderTypeValue READ orderTypeValue NOTIFY changed)
    Q_PROPERTY(QString orderTypeLabel READ orderTypeLabel NOTIFY changed)
    Q_PROPERTY(bool needsPackagingWeightPrompt READ needsPackagingWeightPrompt NOTIFY changed)
public:
    explicit ServiceSelectionController(QObject* parent = nullptr);
    ~ServiceSelectionController() override;

    // Default order type and the re-quote watcher on the cart's lines.
    void onInit();
    void onClose();

    QString orderType() const { return m_orderType; }
    // Sets the key without the side effects of selectService.
    void setOrderType(const QString& type);
    // "DELIVERY" 5, "TAKEAWAY" 10, "POS" 15, "DINEIN" 20; any other 10.
    int orderTypeValue() const;
    // "delivery", "takeaway" or "dine_in".
    QString orderTypeLabel() const;
    static QString orderTypeName(const QString& key);
    static int codeOf(const QString& key);
    static QString serviceKeyOf(const QString& key);
    // The order types the outlet offers.
    QStringList enabledOrderTypes() const;

    Q_INVOKABLE void selectService(
        const QString& type, bool navigateToTables = false, bool skipOrderFetch = false);
    Q_INVOKABLE void resetToDinein();
    // Keeps the selection among the enabled order types.
    Q_INVOKABLE void refreshEnabledOrderTypes();

    std::optional<QString> deliveryAddress() const { return m_deliveryAddress; }
    std::optional<QString> deliveryAddressLabel() const { return m_deliveryAddressLabel; }
    std::optional<qint64> deliveryAddressId() const { return m_deliveryAddressId; }
    std::optional<int> packagingWeightGrams() const { return m_packagingWeightGrams; }
    std::optional<double> quotedWeightKg() const { return m_quotedWeightKg; }
    std::optional<QString> requestedDeliverySpeed() const { return m_requestedSpeed; }
    const std::optional<ShippingInfo>& shippingInfo() const { return m_shippingInfo; }
    std::optional<QString> selectedDeliverySpeed() const;
    std::optional<DeliverySpeedQuote> surfaceQuote() const;
    std::optional<DeliverySpeedQuote> airQuote() const;
    bool needsPackagingWeightPrompt() const;

    // A queued address's id is minus a millisecond time: it needs 64 bits.
    void setDeliveryAddress(const QString& address, qint64 addressId, const QString& label);
    Q_INVOKABLE void clearDeliveryAddress();
    Q_INVOKABLE void selectDeliverySpeed(const QString& speed);
    Q_INVOKABLE void setPackagingWeightGrams(int grams);

    // A quote for the address; an answer to an earlier request that comes
    // after a later one is dropped.
    QCoro::Task<> fetchDeliveryFeeQuote(qint64 addressId);

    static constexpr qint64 kRequoteDelayMs = 500;
    static constexpr qint64 kMenuRefilterDelayMs = 100;
    static constexpr qint64 kItemsRemovedNoticeMs = 5000;

signals:
    void changed();

private:
    CartController* cart() const;
    void resetServiceData();
    void scheduleRequote();

    QString m_orderType = QStringLiteral("TAKEAWAY");
    std::optional<QString> m_deliveryAddress;
    std::optional<QString> m_deliveryAddressLabel;
    std::optional<qint64> m_deliveryAddressId;
    std::optional<int> m_packagingWeightGrams;
    std::optional<double> m_quotedWeightKg;
    std::optional<QString> m_requestedSpeed;
    std::optional<ShippingInfo> m_shippingInfo;
    quint64 m_quoteSequence = 0;
    quint64 m_requoteTimer = 0;
    mutable SaidOnChange<QStringList> m_saidTypes;
};
