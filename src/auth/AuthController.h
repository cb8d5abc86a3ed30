#pragma once

#include "LoginUser.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// What the session calls in other subsystems. Every entry is optional: an
// empty one is skipped, as an unregistered service would be. The
// composition root fills them.
struct AuthSessionServices {
    // Started without waiting.
    std::function<void()> fetchDiningSections;
    std::function<void()> syncAll;
    std::function<void()> prewarmReceiptLogo;
    std::function<void()> initializeOrderMqttHandler;
    std::function<void()> resetSessionOrderState; // payment controller
    // Awaited.
    std::function<QCoro::Task<>()> loadCartAfterLogin;
    std::function<void()> clearCart;
    std::function<void()> saveCartToStorage;
    // Empties the local catalogue at a tenant change; the error text, empty
    // on success. Unset: the registered DatabaseService, when there is one.
    std::function<QString()> clearLocalData;
    // The till. Unset: no till controller, so a clock-out
    // never waits for a till closing.
    std::function<bool()> hasActiveTillSession;
    std::function<QCoro::Task<>()> checkCurrentTillSession;
    // Shows the till closing sheet; runs onClosed after the till was closed.
    std::function<QCoro::Task<>(std::function<void()> onClosed)> showTillClosingSheet;
};

// The staff session: the logged-in user with permissions, the bearer token,
// the mobile number and the login time. It survives restarts; logout and
// clock-out end it. Navigation is asked for through navigationRequested.
class AuthController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The staff session is made by the composition root")
    Q_PROPERTY(bool loggedIn READ isLoggedIn NOTIFY changed)
    Q_PROPERTY(bool pinLoginDone READ pinLoginDone NOTIFY changed)
    Q_PROPERTY(QString userName READ userName NOTIFY changed)
    Q_PROPERTY(QString userRole READ userRole NOTIFY changed)
    Q_PROPERTY(QString userEmail READ userEmail NOTIFY changed)
    Q_PROPERTY(QString userImage READ userImage NOTIFY changed)
    Q_PROPERTY(QString userMobile READ userMobile NOTIFY changed)
    Q_PROPERTY(QString loginAtFormatted READ loginAtFormatted NOTIFY changed)
    Q_PROPERTY(QString requestedRoute READ requestedRoute NOTIFY navigationRequested)

public:
    explicit AuthController(QObject* parent = nullptr);

    void setServices(AuthSessionServices services) { m_services = std::move(services); }

    // Registry start-up hook: restores the saved session in the background.
    void onInit();

    QCoro::Task<> loadUserData();
    // Establishes and saves a session after a verified PIN login.
    // {"success": true, "message": "Login successful"} or the failure's text.
    QCoro::Task<QVariantMap> loginWithVerifiedOtp(
        QString phone, QString token, QJsonObject userData);
    QCoro::Task<> logout();
    QCoro::Task<> clockOut();
    QCoro::Task<> completeClockOut();

    const std::optional<LoginUser>& user() const { return m_user; }
    bool isLoggedIn() const { return m_user.has_value(); }
    // True once a PIN login happened in this process; a session restored at
    // start-up serves background work but opens no screen but "/login".
    bool pinLoginDone() const { return m_pinLoginDone; }
    Q_INVOKABLE bool mayOpenRoute(const QString& route) const;
    Q_INVOKABLE bool hasPermission(const QString& name) const
    {
        return m_user && m_user->hasPermission(name);
    }

    QString userName() const;
    QString userRole() const;
    QString userEmail() const;
    QString userImage() const;
    QString userMobile() const;
    QString authToken() const { return m_token; }
    QString mobile() const { return m_mobile; }
    std::optional<QDateTime> loginAt() const { return m_loginAt; }
    QString loginAtFormatted() const;
    QString requestedRoute() const { return m_requestedRoute; }

    static QString formatLoginTime(const QDateTime& time);
    // The tenant a login's user data names; none when it names none.
    static std::optional<qint64> tenantOf(const QJsonObject& userData);

    // Screens and the login ask for their navigation here.
    Q_INVOKABLE void requestNavigation(
        const QString& route, const QVariantMap& arguments = {}, bool replaceAll = false)
    {
        navigate(route, arguments, replaceAll);
    }

signals:
    void changed();
    // replaceAll: clear the history first; otherwise replace the current page.
    void navigationRequested(const QString& route, const QVariantMap& arguments, bool replaceAll);
    // Once after every successful login, online or offline (the sync engine's
    // onLoggedIn listens).
    void loginCompleted();

private:
    QCoro::Task<> endSession(QString notifyPath);
    QCoro::Task<> _notifyServer(QString path, QString token);
    QCoro::Task<> _localLogout();
    QCoro::Task<> afterTillClosed(bool hasSalesReport);
    void clearTenantDataIfChanged(const LoginUser& user, const QJsonObject& userData);
    void navigate(const QString& route, const QVariantMap& arguments, bool replaceAll);

    AuthSessionServices m_services;
    std::optional<LoginUser> m_user;
    QString m_token;
    QString m_mobile;
    std::optional<QDateTime> m_loginAt;
    bool m_pinLoginDone = false;
    QString m_requestedRoute;
};
