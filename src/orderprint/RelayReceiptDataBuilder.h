#pragma once

#include "RelayOrderDetail.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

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
