#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class AppNavigator;
class AuthController;

// A screen that sends its person to the staff login ("Login to Continue" on
// the orders list) opens again once the login is done: over the first
// screen the login opens, and after the till is opened when that first
// screen is the till opening. Left without a login, the way back is
// forgotten. Lives on the navigator until then.
class LoginReturn : public QObject {
    Q_OBJECT
public:
    // Opens "/login" over the current screen and comes back to route.
    static void openLogin(AppNavigator* navigator, AuthController* auth, const QString& route);

private:
    LoginReturn(AppNavigator* navigator, AuthController* auth, QString route);
    void historyMoved();

    QPointer<AppNavigator> m_navigator;
    QString m_route;
    bool m_loggedIn = false;
};
