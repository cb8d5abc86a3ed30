#pragma once

#include "Clock.h"
#include "Order.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class DeliveryOrdersController;

// The open quotes dialog of one order: asks the back office for the quote
// request's state at once and every 5 s, also after a failed read, until
// the dialog closes or the request is no longer waiting for quotes, and
// books the quote staff choose.
class CourierQuotesSession : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the delivery orders controller")
    Q_PROPERTY(QVariantList quotes READ quotes NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool accepting READ accepting NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)

public:
    CourierQuotesSession(DeliveryOrdersController& controller, Order order, qint64 pollMs);
    ~CourierQuotesSession() override;

    void start();
    // Stops polling; the controller lets the dialog go.
    void close();
    bool isClosed() const { return m_closed; }

    // Each quote as the card shows it: id, carrier, pickup, dropoff, fee,
    // accepted, booking (the one being accepted).
    QVariantList quotes() const;
    bool loading() const { return m_loading; }
    bool accepting() const { return m_acceptingId.has_value(); }
    QString error() const { return m_error; }
    // "Waiting for quotes…", "No quotes yet. …", or empty while quotes show.
    QString emptyText() const;
    const Order& order() const { return m_order; }

    Q_INVOKABLE void choose(int index);
    QCoro::Task<> accept(int index);

signals:
    void changed();
    void closed();

private:
    void poll();
    QCoro::Task<> pollOnce();

    DeliveryOrdersController& m_controller;
    Order m_order;
    qint64 m_pollMs;
    QList<QJsonObject> m_quotes;
    bool m_loading = true;
    std::optional<qint64> m_acceptingId;
    QString m_error;
    Clock::TimerId m_timer = 0;
    bool m_closed = false;
};
