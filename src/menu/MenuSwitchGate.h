#pragma once

#include <QDateTime>
#include <QObject>

#include <functional>

// When the cashier last pressed a key or touched the screen, seen through an
// application-wide event filter.
class UserActivityTracker : public QObject {
    Q_OBJECT
public:
    static UserActivityTracker& instance();

    // Begins tracking; later calls do nothing.
    void start();
    bool isStarted() const { return m_started; }
    QDateTime lastActivity() const { return m_lastActivity; }
    qint64 idleForMs() const;
    // Whether a dialog or sheet is open; false until the screens provide a probe.
    bool overlayOpen() const { return m_overlayProbe && m_overlayProbe(); }
    void setOverlayProbe(std::function<bool()> probe) { m_overlayProbe = std::move(probe); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    UserActivityTracker();

    bool m_started = false;
    QDateTime m_lastActivity;
    std::function<bool()> m_overlayProbe;
};

// Whether a waiting change of the visible menu may be applied now.
struct MenuSwitchGate {
    static constexpr qint64 kOverlayHoldMs = 900'000;
    static constexpr qint64 kMaxWaitMs = 300'000;
    static constexpr qint64 kIdleMs = 10'000;
    static constexpr qint64 kIdleEmptyCartMs = 3'000;

    static bool canApplyNow(bool cartEmpty, const QDateTime& pendingSince);
};
