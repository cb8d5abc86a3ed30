#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// The order map of another brand's back office as the outlet relay received it
// (the getters the relayed receipt data reads).
class RelayOrderDetail {
public:
    explicit RelayOrderDetail(QVariantMap order = {})
        : m_order(std::move(order))
    {
    }
    const QVariantMap& map() const { return m_order; }
    std::optional<QVariantMap> branch() const;
    QString branchName() const;
    std::optional<QString> foodLicenseNumber() const;
    std::optional<QString> gstNumber() const;
    std::optional<QString> businessLicenseNumber() const;
    QVariantList items() const;
    QString orderSerialNo() const;
    QString sourceText() const;
    std::optional<qint64> source() const;
    QVariant total() const;
    QString customerName() const;
    QString customerPhone() const;
    std::optional<QVariantMap> orderAddress() const;
    std::optional<QDateTime> placedAt() const;

private:
    QVariantMap m_order;
};

// Receipt data of a relayed order, in the order print service's shape, with the
// other brand's name, address, licences and logo and no token.
class RelayReceiptDataBuilder {
public:
    RelayReceiptDataBuilder() = delete;

    static QVariantMap build(const RelayOrderDetail& detail);
    static QVariantMap _normalizeItem(const QVariantMap& item);
    static QString _formatOrderType(const QVariant& value);
    static QString _paymentStatusText(const QVariant& value);
    static QString _paymentMethodText(const QVariant& value);
    static QString _formatDeliveryAddress(const std::optional<QVariantMap>& address);
};
