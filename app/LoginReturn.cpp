#include "LoginReturn.h"

#include "AppNavigator.h"
#include "AuthController.h"

namespace {
const QString kLogin = QStringLiteral("/login");
}

void LoginReturn::openLogin(AppNavigator* navigator, AuthController* auth, const QString& route)
{
    if (!navigator || !navigator->push(kLogin))
        return;
    if (auth)
        new LoginReturn(navigator, auth, route);
}

LoginReturn::LoginReturn(AppNavigator* navigator, AuthController* auth, QString route)
    : QObject(navigator)
    , m_navigator(navigator)
    , m_route(std::move(route))
{
    connect(auth, &AuthController::loginCompleted, this, [this] { m_loggedIn = true; });
    // Queued: the route opens once the navigation that moved the history
    // (the login's first screen, the till opening's way on) has ended.
    connect(navigator, &AppNavigator::historyChanged, this, &LoginReturn::historyMoved,
        Qt::QueuedConnection);
}

void LoginReturn::historyMoved()
{
    if (!m_navigator)
        return;
    const QString here = m_navigator->currentRoute();
    if (!m_loggedIn) {
        if (!m_navigator->inHistory(kLogin))
            deleteLater(); // gone back without a login
        return;
    }
    // Still on the login page until it opens the first screen; a first
    // screen that holds the way (the till opening) refuses the route.
    if (here == kLogin)
        return;
    if (here == m_route || m_navigator->push(m_route))
        deleteLater();
}
