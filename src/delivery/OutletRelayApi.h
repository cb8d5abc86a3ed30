#pragma once

#include "DeliveryRates.h"
#include "PairedOutlet.h"
#include "RelayOrder.h"
#include "RelayOrderDetail.h"
#include "RelayResult.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// The terminal's client of the back office's order relay. Its own headers
// (API key and the relay device's bearer token; no staff, tenant or branch
// header), its own envelope rule and no time-out. Never throws.
class OutletRelayApi {
public:
    QString deviceToken;

    QCoro::Task<RelayResult<QList<RelayOrder>>> fetchOrders() const;
    QCoro::Task<RelayResult<RelayOrderDetail>> fetchOrderDetail(qint64 orderId) const;
    QCoro::Task<RelayResult<RelayOrderDetail>> acceptOrder(qint64 orderId) const;
    QCoro::Task<RelayResult<RelayOrderDetail>> rejectOrder(qint64 orderId, QString reason) const;
    QCoro::Task<RelayResult<RelayPairResponse>> pair(QString code, QString deviceName) const;
    QCoro::Task<RelayResult<DeliveryRates>> fetchDeliveryRates(qint64 orderId) const;
    QCoro::Task<RelayResult<RelayNothing>> bookDelivery(qint64 orderId, std::optional<qint64> courierId,
        QString deliveryType, std::optional<double> freight) const;
    QCoro::Task<RelayResult<QString>> getShippingLabel(qint64 orderId) const;

    // One exchange: the status, the envelope when the body is a JSON object,
    // or the transport error.
    struct Exchange {
        int status = 0;
        std::optional<QJsonObject> envelope;
        std::optional<QString> error;
        bool succeeded() const;
        QString failureText(const QString& fallback) const;
    };

private:
    QCoro::Task<Exchange> send(const char* method, QString path, std::optional<QJsonObject> body,
        bool pairing, QString operation) const;
};
