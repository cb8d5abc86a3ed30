#include "MenuSwitchGate.h"

#include "Clock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>

UserActivityTracker& UserActivityTracker::instance()
{
    static UserActivityTracker* tracker = new UserActivityTracker();
    return *tracker;
}

UserActivityTracker::UserActivityTracker()
    : m_lastActivity(Clock::instance().now())
{
}

void UserActivityTracker::start()
{
    if (m_started)
        return;
    m_started = true;
    m_lastActivity = Clock::instance().now();
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

qint64 UserActivityTracker::idleForMs() const
{
    return m_lastActivity.msecsTo(Clock::instance().now());
}

bool UserActivityTracker::eventFilter(QObject* watched, QEvent* event)
{
    bool activity = false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
        activity = true;
        break;
    case QEvent::MouseMove:
        // A drag counts; a bare move is hover.
        activity = static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton;
        break;
    default:
        break;
    }
    if (activity)
        m_lastActivity = Clock::instance().now();
    return QObject::eventFilter(watched, event);
}

bool MenuSwitchGate::canApplyNow(bool cartEmpty, const QDateTime& pendingSince)
{
    UserActivityTracker& tracker = UserActivityTracker::instance();
    tracker.start();
    const qint64 waited = pendingSince.msecsTo(Clock::instance().now());
    if (tracker.overlayOpen() && waited < kOverlayHoldMs)
        return false;
    if (waited >= kMaxWaitMs)
        return true;
    const qint64 idle = tracker.idleForMs();
    if (idle >= kIdleMs)
        return true;
    return cartEmpty && idle >= kIdleEmptyCartMs;
}
