#pragma once

#include <QDate>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "FailedKotList.h"
#include "IncomingOrdersModel.h"

class IncomingRelaySource;
class OrderMqttHandler;
class QJSEngine;
class QQmlEngine;

// The incoming-orders panel: opened by the app bar, it silences both
// alerts and lists the relayed orders, then the feed's waiting orders; its
// closing rule lets the right alert ring again. The panel keeps no copy of
// the orders: both sources are looked up in the registry when used.
class IncomingOrders : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY openChanged)
    Q_PROPERTY(bool hasSource READ hasSource NOTIFY openChanged)
    Q_PROPERTY(QString waitingText READ waitingText NOTIFY cardsChanged)
    // The relayed orders, listed above the feed's cards (arrival order).
    Q_PROPERTY(QVariantList relayOrders READ relayOrders NOTIFY cardsChanged)
    Q_PROPERTY(QVariantList feedCards READ feedCards NOTIFY cardsChanged)
    // The relay's card of a relayed order; empty: the panel's own.
    Q_PROPERTY(QUrl relayCard READ relayCard NOTIFY cardsChanged)
    // Both in list order, one row each; an arrival or a leaving changes
    // only its own row.
    Q_PROPERTY(IncomingOrdersModel* entries READ entries CONSTANT)
    Q_PROPERTY(QVariantList busyIds READ busyIds NOTIFY busyChanged)
    Q_PROPERTY(QVariantList expandedIds READ expandedIds NOTIFY expandedChanged)
    Q_PROPERTY(QVariantMap manualCancellation READ manualCancellation NOTIFY manualCancellationChanged)
    // The feed's KOTs that did not print; null while there is no feed.
    Q_PROPERTY(FailedKotList* failedKots READ failedKots NOTIFY openChanged)
public:
    static IncomingOrders& instance();
    static IncomingOrders* create(QQmlEngine*, QJSEngine*);

    bool isOpen() const { return m_open; }
    bool hasSource() const { return m_hasSource; }
    QString waitingText() const;
    QVariantList relayOrders() const { return m_relayOrders; }
    QVariantList feedCards() const { return m_feedCards; }
    QUrl relayCard() const;
    IncomingOrdersModel* entries() const { return m_entries; }
    QVariantList busyIds() const { return m_busy; }
    QVariantList expandedIds() const;
    QVariantMap manualCancellation() const;
    FailedKotList* failedKots() const;

    Q_INVOKABLE void showAggregatorOrdersPanel();
    // However the panel was closed; the closing rule runs once per opening.
    Q_INVOKABLE void closePanel();
    Q_INVOKABLE void toggleExpanded(const QString& orderId);
    // A card's buttons: Accept decides at once or asks for the preparation
    // time; Reject asks for the reason.
    Q_INVOKABLE void acceptPressed(const QString& orderId);
    Q_INVOKABLE void rejectPressed(const QString& orderId);
    Q_INVOKABLE void acceptNow(const QString& orderId);
    Q_INVOKABLE void acceptWithMinutes(const QString& orderId, int minutes);
    // source: a number, or undefined when the order has none.
    Q_INVOKABLE void reject(const QString& orderId, const QString& serialNo, const QString& reason, const QVariant& source);
    Q_INVOKABLE QVariantMap rejectDialog(const QString& serialNo, const QVariant& source) const;
    Q_INVOKABLE void dismissManualCancellation();

    // Tests start every case from a closed panel with no watched sources.
    void reset();

signals:
    void openChanged();
    void cardsChanged();
    void busyChanged();
    void expandedChanged();
    void manualCancellationChanged();
    void prepTimeRequested(const QString& orderId);
    void rejectRequested(const QString& orderId, const QVariantMap& texts, const QVariant& source);

private:
    IncomingOrders() = default;
    OrderMqttHandler* handler() const;
    IncomingRelaySource* relay() const;
    void watchSources();
    void rebuild();
    void refreshBusy();
    void accept(const QString& orderId, int minutes);
    QVariantMap recordOf(const QString& orderId) const;
    QVariantMap cardOf(const QString& orderId) const;

    bool m_open = false;
    bool m_hasSource = false;
    QVariantList m_relayOrders;
    QVariantList m_feedCards;
    IncomingOrdersModel* m_entries = new IncomingOrdersModel(this);
    QVariantList m_busy;
    QSet<QString> m_expanded;
    // Cards already built, by order id: a listed record does not change, so
    // an arrival builds only its own card. Cleared when the day changes
    // (the scheduled labels say "Today" and "Tomorrow").
    QHash<QString, QVariantMap> m_builtCards;
    QDate m_builtFor;
    int m_waiting = 0;
    QPointer<OrderMqttHandler> m_watchedHandler;
    QPointer<IncomingRelaySource> m_watchedRelay;
};
