/*
 * Loads the stored switch and port of the box listener, holds the user's edits to them and passes
 * both to the service on save. m_portText follows the typing, while m_shownPort is the copy named
 * in the status text, refreshed whenever the card itself changes. Without an app state the card
 * stays hidden, and without a service it reads as off.
 */
#include "CallerIdCardController.h"

#include "AppSnackbar.h"
#include "AppStateController.h"
#include "CallerIdService.h"
#include "ServiceRegistry.h"

CallerIdCardController::CallerIdCardController(QObject* parent)
    : QObject(parent)
    , m_state(ServiceRegistry::instance().find<AppStateController>())
    , m_service(ServiceRegistry::instance().find<CallerIdService>())
{
    if (m_state)
        connect(m_state, &AppStateController::changed, this, &CallerIdCardController::cardChanged);
    if (m_service)
        connect(m_service, &CallerIdService::boxChanged, this, [this] {
            m_shownPort = m_portText;
            emit cardChanged();
        });
    load();
}

CallerIdService* CallerIdCardController::service() const
{
    return m_service;
}

bool CallerIdCardController::shown() const
{
    return m_loaded && m_state && m_state->callerIdEnabled();
}

void CallerIdCardController::setEnabled(bool on)
{
    if (m_enabled == on)
        return;
    m_enabled = on;
    m_shownPort = m_portText;
    emit cardChanged();
}

void CallerIdCardController::setPortText(const QString& text)
{
    if (m_portText == text)
        return;
    m_portText = text;
    emit portTextChanged();
}

bool CallerIdCardController::listening() const
{
    return m_service && m_service->boxListening();
}

QString CallerIdCardController::statusText() const
{
    return listening() ? QStringLiteral("Listening on port ") + m_shownPort : QStringLiteral("Off");
}

QString CallerIdCardController::boxError() const
{
    return m_service ? m_service->boxError() : QString();
}

// Started by the constructor without waiting, so the card stays hidden until m_loaded is set. The
// controller or the service may go away during a read, hence the checks after each wait. Without a
// service nothing is read, but the card still counts as loaded.
QCoro::Task<> CallerIdCardController::load()
{
    QPointer<CallerIdCardController> self(this);
    if (QPointer<CallerIdService> service = m_service) {
        const bool enabled = co_await service->boxEnabled();
        if (!self || !service)
            co_return;
        const int port = co_await service->boxPort();
        if (!self)
            co_return;
        m_enabled = enabled;
        m_portText = m_shownPort = QString::number(port);
        emit portTextChanged();
    }
    m_loaded = true;
    emit cardChanged();
}

void CallerIdCardController::save()
{
    saveNow();
}

QCoro::Task<> CallerIdCardController::saveNow()
{
    QPointer<CallerIdCardController> self(this);
    bool ok = false;
    // Text that is no number, or too large for an int, leaves ok false; blanks around the number
    // are accepted.
    const int port = m_portText.trimmed().toInt(&ok, 10);
    if (!m_service || !ok || port < 1 || port > 65535) {
        AppSnackbar::instance().showTitled(QStringLiteral("warning"), QStringLiteral("Caller ID"),
            QStringLiteral("Enter a port between 1 and 65535."), AppSnackbar::displayMs);
        co_return;
    }
    co_await m_service->saveBoxSettings(m_enabled, port);
    if (!self)
        co_return;
    // Copied here as well, because a save that leaves the listener's state unchanged brings no
    // boxChanged.
    m_shownPort = m_portText;
    emit cardChanged();
}
