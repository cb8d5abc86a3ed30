/*
 * Wraps the raw map of one order behind typed getters. The map is the only state, and no member
 * changes it after construction, so repeated calls on the same object agree. Copies of the object
 * carry the map with them.
 */
#pragma once

#include "OrderStates.h"
#include "PairedOutlet.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// The full order as the relay returns it; every getter reads the raw map afresh.
class RelayOrderDetail {
public:
    // The default argument gives an empty order, on which every getter still answers with its
    // default or none.
    explicit RelayOrderDetail(QVariantMap order = {})
        : m_order(std::move(order))
    {
    }
    // The reference is into this object, so it must not outlive it.
    const QVariantMap& map() const { return m_order; }

    qint64 id() const;
    qint64 status() const;
    std::optional<QDateTime> placedAt() const;
    std::optional<qint64> source() const;
    QString sourceText() const;
    QString orderSerialNo() const;
    QString collectionCode() const;
    // May hold a number or a text; totalDisplay() gives the text to show.
    QVariant total() const;
    QString totalDisplay() const;
    std::optional<QVariantMap> customer() const;
    QString customerName() const;
    QString customerPhone() const;
    std::optional<QVariantMap> orderAddress() const;
    QString recipientName() const;
    QString recipientPhone() const;
    QVariantList items() const;
    QVariantList taxBreakdown() const;
    std::optional<QString> businessLicenseNumber() const;
    std::optional<QString> gstNumber() const;
    std::optional<QString> foodLicenseNumber() const;
    std::optional<QVariantMap> branch() const;
    QString branchName() const;
    qint64 branchId() const;
    std::optional<qint64> orderType() const;
    // An order without a readable type is not a delivery.
    bool isDelivery() const { return orderType() == OrderTypeCode::Delivery; }
    bool canBookDelivery() const;
    bool requiresManualAccept() const;
    std::optional<ShipmentInfo> shipment() const;

private:
    QVariantMap m_order;
};
