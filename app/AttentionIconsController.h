#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include "AppNavigator.h"

class AppStateController;
class ClockTimer;
class LowStockNotifications;
class OrderMqttHandler;
class RelayAttention;

// The app bar's reservations and missed-calls icons and the notification
// bell: what they show follows the order feed, the relay, the application
// state and the inventory live; the bell's rhythm (pulse while orders wait,
// a shake at once and every 3 s) runs on the Clock.
class AttentionIconsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppNavigator* navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged)
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(bool reservationsShown READ reservationsShown NOTIFY changed)
    Q_PROPERTY(int reservationCount READ reservationCount NOTIFY changed)
    Q_PROPERTY(bool newReservations READ newReservations NOTIFY changed)
    Q_PROPERTY(QString reservationBadge READ reservationBadge NOTIFY changed)
    Q_PROPERTY(bool missedCallsShown READ missedCallsShown NOTIFY changed)
    Q_PROPERTY(QString missedCallsBadge READ missedCallsBadge NOTIFY changed)
    Q_PROPERTY(bool bellLive READ bellLive CONSTANT)
    Q_PROPERTY(int bellTotal READ bellTotal NOTIFY changed)
    Q_PROPERTY(QString bellBadge READ bellBadge NOTIFY changed)
    Q_PROPERTY(bool animating READ animating NOTIFY animatingChanged)
public:
    static constexpr qint64 kShakeEveryMs = 3000;

    explicit AttentionIconsController(QObject* parent = nullptr);
    ~AttentionIconsController() override;

    AppNavigator* navigator() const { return m_navigator; }
    void setNavigator(AppNavigator* navigator);
    bool shown() const { return m_shown; }
    void setShown(bool shown);

    bool reservationsShown() const;
    int reservationCount() const;
    bool newReservations() const;
    QString reservationBadge() const;
    bool missedCallsShown() const;
    QString missedCallsBadge() const;
    bool bellLive() const;
    int bellTotal() const;
    QString bellBadge() const;
    bool animating() const { return m_animating; }

    // A count as a badge: up to max, then "<max>+"; empty for none.
    static QString badgeText(int count, int max);

    // After the bell's first frame: the rhythm starts when orders wait.
    Q_INVOKABLE void firstFrame();
    // Clears the new reservations and opens the appointments.
    Q_INVOKABLE void tapReservations();
    Q_INVOKABLE void tapMissedCalls();
    // The incoming orders when any wait, else the low-stock list when it has any.
    Q_INVOKABLE void tapBell();

signals:
    void navigatorChanged();
    void shownChanged();
    void changed();
    void animatingChanged();
    // Run the shake from its start.
    void shakeRequested();
    void incomingOrdersPanelRequested();

private:
    void ordersChanged();
    void othersChanged();
    void totalChanged(int total);
    void startAnimations();
    void stopAnimations();

    QPointer<AppNavigator> m_navigator;
    QPointer<OrderMqttHandler> m_orders;
    QPointer<RelayAttention> m_relay;
    QPointer<AppStateController> m_state;
    // Tested once, when the bar is built.
    bool m_reservationsAllowed = false;
    bool m_shown = true;
    bool m_animating = false;
    int m_lastPending = 0;
    ClockTimer* m_shakeTimer = nullptr;
};
