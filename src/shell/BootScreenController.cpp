#include "BootScreenController.h"

#include "Clock.h"

BootScreenController::BootScreenController(qint64 slowHintDelayMs, QObject* parent)
    : QObject(parent)
    , m_delayMs(slowHintDelayMs)
    , m_timer(new ClockTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &ClockTimer::timeout, this, [this] {
        if (m_running)
            setSlowHint(true);
    });
}

void BootScreenController::setStatus(const QString& status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged();
    if (!m_running)
        return;
    setSlowHint(false);
    arm();
}

void BootScreenController::start()
{
    m_running = true;
    arm();
}

void BootScreenController::stop()
{
    m_running = false;
    m_timer->stop();
}

void BootScreenController::arm()
{
    m_timer->stop();
    m_timer->start(m_delayMs);
}

void BootScreenController::setSlowHint(bool on)
{
    if (m_slowHint == on)
        return;
    m_slowHint = on;
    emit slowHintVisibleChanged();
}
