#pragma once

#include "RelayOrder.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

class OutletRelayController;

// The relayed orders as the orders screen's tab and the incoming-orders
// panel's cards show them, over the registered relay controller. Every
// action goes through the relay controller, which reports its failures.
class CloudKitchenOrders : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool available READ available CONSTANT)
    Q_PROPERTY(QVariantList orders READ orders NOTIFY ordersChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY ordersChanged)
    // Empty while nothing waits.
    Q_PROPERTY(QString waitingText READ waitingText NOTIFY ordersChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY ordersChanged)
    Q_PROPERTY(bool isAlerting READ isAlerting NOTIFY alertingChanged)
    Q_PROPERTY(QVariantList busyIds READ busyIds NOTIFY busyChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
public:
    // QML makes it over the relay controller of the registry.
    explicit CloudKitchenOrders(QObject* parent = nullptr);
    CloudKitchenOrders(OutletRelayController* relay, QObject* parent);

    // How a relayed order's page is opened (the route, set by app/).
    static void setPageOpener(std::function<void(qint64 orderId)> opener);

    static QVariantMap tabCard(const RelayOrder& order, bool busy);
    static QVariantMap panelCard(const RelayOrder& order);

    bool available() const { return !m_relay.isNull(); }
    QVariantList orders() const { return m_cards; }
    QString countText() const;
    QString waitingText() const;
    QString emptyText() const;
    bool isAlerting() const;
    QVariantList busyIds() const;
    bool refreshing() const { return m_refreshing; }

    Q_INVOKABLE void reconcile();
    Q_INVOKABLE void stopAlert();
    Q_INVOKABLE void accept(qint64 orderId);
    // A reason left empty sends nothing.
    Q_INVOKABLE void reject(qint64 orderId, const QString& reason);
    // Prints the KOTs and the bill again, even when they printed before.
    Q_INVOKABLE void print(qint64 orderId);
    Q_INVOKABLE void open(qint64 orderId);
    Q_INVOKABLE void acknowledge(qint64 orderId);
    // A panel card's body: seen, the panel closes, the page opens.
    Q_INVOKABLE void openFromPanel(qint64 orderId);

signals:
    void ordersChanged();
    void alertingChanged();
    void busyChanged();
    void refreshingChanged();

private:
    void rebuild();

    QPointer<OutletRelayController> m_relay;
    QVariantList m_cards;
    int m_count = 0;
    bool m_refreshing = false;
};
