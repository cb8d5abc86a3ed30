/*
 * Holds the staff session of the terminal: restores it at start-up, sets it up at login and takes
 * it down at logout or clock-out. Login parses the user data, clears local data if the tenant
 * changed, fills the members and then saves the same values, which loadUserData reads back after a
 * restart. Both ways of ending a session meet in endSession, which starts the server notice, wipes
 * the local state and then waits for the answer. Work in other subsystems goes through the
 * optional hooks in m_services, and pages are requested by signal.
 */
#include "AuthController.h"

#include "ApiService.h"
#include "JsonKinds.h"
#include "Clock.h"
#include "DatabaseService.h"
#include "Preferences.h"
#include "SecureAppStorage.h"
#include "ServiceRegistry.h"
#include "SessionToken.h"
#include "StoreInfoManager.h"

#include <QDebug>
#include <QJsonDocument>
#include <QPointer>

namespace {
const QString kTag = QStringLiteral("[AuthController] ");
const QString kLogin = QStringLiteral("/login");

// Derives from std::runtime_error so that the std::exception handlers below catch it like any
// other failure; its text becomes the log line or the message of the login result.
struct LoginFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};
}

AuthController::AuthController(QObject* parent)
    : QObject(parent)
{
}

void AuthController::onInit()
{
    // The returned task is dropped. A QCoro task starts running at once, so the saved session is
    // already in the members when this returns; only the cart loading can continue afterwards.
    loadUserData();
}

// --------------------------------------------------------------------- getters

QString AuthController::userName() const
{
    return m_user ? m_user->name : QString();
}

QString AuthController::userRole() const
{
    if (!m_user)
        return QStringLiteral("User");
    // The name known for the role id wins over the role text sent with the user; "User" is the
    // last resort when both are missing.
    if (const auto name = LoginUser::roleName(m_user->roleId))
        return *name;
    return m_user->role.isEmpty() ? QStringLiteral("User") : m_user->role;
}

QString AuthController::userEmail() const
{
    return m_user ? m_user->email : QString();
}

QString AuthController::userImage() const
{
    return m_user ? m_user->image.value_or(QString()) : QString();
}

QString AuthController::userMobile() const
{
    return m_user ? m_user->phone : m_mobile;
}

QString AuthController::formatLoginTime(const QDateTime& time)
{
    const int hour = time.time().hour();
    // Hours 0 and 12 both give remainder 0 and must show as 12. So 00:05 becomes "12:05 AM", 12:30
    // becomes "12:30 PM" and 13:07 becomes "01:07 PM".
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(hour12, 2, 10, QLatin1Char('0'))
        .arg(time.time().minute(), 2, 10, QLatin1Char('0'))
        .arg(hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QString AuthController::loginAtFormatted() const
{
    return m_loginAt ? formatLoginTime(*m_loginAt) : QString();
}

bool AuthController::mayOpenRoute(const QString& route) const
{
    // The match is exact, so while no PIN login has happened even a longer path that starts with
    // "/login" is refused.
    return route == kLogin || m_pinLoginDone;
}

void AuthController::navigate(const QString& route, const QVariantMap& arguments, bool replaceAll)
{
    // Stored before the signal because navigationRequested is also the notify signal of
    // requestedRoute: a handler that reads the property must find the new route.
    m_requestedRoute = route;
    emit navigationRequested(route, arguments, replaceAll);
}

// ----------------------------------------------------------- restoring a session

QCoro::Task<> AuthController::loadUserData()
{
    try {
        Preferences& prefs = Preferences::instance();
        const QString userData = prefs.getString(QStringLiteral("user_data"));
        const std::optional<QString> token = SecureAppStorage::instance().getAuthToken();
        const QString mobile = prefs.getString(QStringLiteral("user_mobile"));
        const QString loginAt = prefs.getString(QStringLiteral("login_at"));
        // Both parts are needed: user data without a token, or a token without user data, restores
        // nothing and the controller stays logged out. m_pinLoginDone is left alone either way.
        if (!userData.isEmpty() && token) {
            QJsonParseError parseError {};
            const QJsonDocument doc = QJsonDocument::fromJson(userData.toUtf8(), &parseError);
            // Text that does not parse gives a null document, which is no object either, so this
            // one test covers broken JSON and JSON of another kind.
            if (!doc.isObject())
                throw LoginFailure("saved user data is not a JSON object");
            QString error;
            const auto user = LoginUser::fromJson(doc.object(), &error);
            if (!user)
                throw LoginFailure(error.toStdString());
            // Members are assigned only after parsing has succeeded, so unreadable saved data
            // leaves them as they were instead of half filled.
            m_user = user;
            m_token = *token;
            m_mobile = mobile;
            const QDateTime parsed = QDateTime::fromString(loginAt, Qt::ISODateWithMs);
            // A missing or unreadable time does not spoil the restore; the login time is then
            // unset and loginAtFormatted returns an empty string.
            m_loginAt = parsed.isValid() ? std::optional<QDateTime>(parsed) : std::nullopt;
            setSessionBearerToken(*token);
        }
        // These hooks run even when no session was restored, but not when the saved data was
        // rejected, since the exception skips them.
        if (m_services.fetchDiningSections)
            m_services.fetchDiningSections();
        if (m_services.syncAll)
            m_services.syncAll();
        emit changed();
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Error loading user data: ")
                + QString::fromUtf8(e.what());
        emit changed();
        co_return;
    }
    if (m_services.loadCartAfterLogin) {
        try {
            co_await m_services.loadCartAfterLogin();
        } catch (const std::exception& e) {
            qWarning().noquote() << QStringLiteral("Error loading user data: ")
                    + QString::fromUtf8(e.what());
        }
    }
}

// --------------------------------------------------------------- logging in

std::optional<qint64> AuthController::tenantOf(const QJsonObject& userData)
{
    const QJsonValue tenant = userData.value(QLatin1String("tenant_id"));
    // Only a JSON number counts. A missing key, null or a string such as "7" yields no tenant, and
    // the caller then clears nothing.
    if (!tenant.isDouble())
        return std::nullopt;
    return JsonKinds::wholePart(tenant.toDouble());
}

void AuthController::clearTenantDataIfChanged(const LoginUser&, const QJsonObject& userData)
{
    const std::optional<qint64> newTenant = tenantOf(userData);
    if (!newTenant)
        return;
    const qint64 configured = StoreInfoManager::tenantId();
    const qint64 incoming = *newTenant;
    // Clearing needs a known earlier tenant and a different new one. With 3 configured, a login
    // for 5 clears and a login for 3 does not; with 0 configured nothing is cleared, and the
    // tenant id is not written here either.
    if (configured < 1 || incoming == configured)
        return;
    qInfo().noquote() << QStringLiteral("Tenant changed from %1 to %2 - clearing local database")
                             .arg(configured)
                             .arg(incoming);
    QString error;
    try {
        if (m_services.clearLocalData) {
            error = m_services.clearLocalData();
        } else if (auto* db = ServiceRegistry::instance().find<DatabaseService>()) {
            error = db->clearAllData().error;
        } else {
            return; // nothing to clear; the configured tenant stays for the next check
        }
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    if (!error.isEmpty()) {
        qWarning().noquote() << QStringLiteral("Error clearing local database: ") + error;
        // Returning before the tenant id is saved keeps the old one configured, so the next login
        // for the new tenant sees the difference again and retries the clearing.
        return;
    }
    // The data now belongs to the new tenant, so the next login of the same
    // tenant finds nothing to clear.
    QJsonObject info = StoreInfoManager::storeInfo();
    // Only this key of the stored info is replaced; the other entries are written back as they
    // were read.
    info.insert(QStringLiteral("tenantId"), incoming);
    StoreInfoManager::saveStoreInfo(info);
}

QCoro::Task<QVariantMap> AuthController::loginWithVerifiedOtp(
    QString phone, QString token, QJsonObject userData)
{
    // The controller can be destroyed while the coroutine is suspended. This guard lives in the
    // coroutine frame and turns null then, so it can be tested after the wait.
    QPointer<AuthController> self(this);
    // Filled by either try block below, so that a failed login and a failed cart loading leave
    // through the same exit with the same result shape.
    std::optional<QString> failure;
    try {
        QString error;
        const auto user = LoginUser::fromJson(userData, &error);
        if (!user)
            throw LoginFailure(error.toStdString());
        // Must come before the new session is set up and before fetchDiningSections is called,
        // since a later clearing could remove data just loaded for the new tenant.
        clearTenantDataIfChanged(*user, userData);

        m_user = user;
        m_token = token;
        m_mobile = user->phone.isEmpty() ? phone : user->phone;
        setSessionBearerToken(token);
        if (m_services.fetchDiningSections)
            m_services.fetchDiningSections();
        m_loginAt = Clock::instance().now();

        Preferences& prefs = Preferences::instance();
        // The received JSON is saved, not the parsed user, so a restart can pass it through the
        // same LoginUser::fromJson.
        prefs.setString(QStringLiteral("user_data"),
            QString::fromUtf8(QJsonDocument(userData).toJson(QJsonDocument::Compact)));
        SecureAppStorage::instance().saveAuthToken(token);
        prefs.setString(QStringLiteral("user_mobile"), m_mobile);
        prefs.setString(QStringLiteral("login_at"), m_loginAt->toString(Qt::ISODateWithMs));
        if (user->branchId)
            prefs.setInt(QStringLiteral("branch_id"), *user->branchId);
        else
            qWarning().noquote() << QStringLiteral("Warning: branch_id is null in login response");

        // Set after the saving steps, so an exception in one of them does not open the other
        // routes.
        m_pinLoginDone = true;
        emit changed();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!failure && m_services.loadCartAfterLogin) {
        try {
            co_await m_services.loadCartAfterLogin();
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        // Nothing may touch the members once the controller is gone. The caller gets an empty map,
        // with neither "success" nor "message".
        if (!self)
            co_return {};
    }
    if (failure) {
        qWarning().noquote() << kTag + QStringLiteral("Login failed: ") + *failure;
        co_return QVariantMap { { QStringLiteral("success"), false },
            { QStringLiteral("message"), *failure } };
    }
    // From here on the login counts as successful: a failing hook is only logged, and
    // loginCompleted is still emitted.
    if (m_services.prewarmReceiptLogo) {
        try {
            m_services.prewarmReceiptLogo();
        } catch (const std::exception& e) {
            qWarning().noquote() << QStringLiteral("Error caching restaurant logo: ")
                    + QString::fromUtf8(e.what());
        }
    }
    if (m_services.initializeOrderMqttHandler) {
        try {
            m_services.initializeOrderMqttHandler();
        } catch (const std::exception& e) {
            qWarning().noquote() << QStringLiteral("Error initializing Order MQTT Handler: ")
                    + QString::fromUtf8(e.what());
        }
    }
    emit loginCompleted();
    co_return QVariantMap { { QStringLiteral("success"), true },
        { QStringLiteral("message"), QStringLiteral("Login successful") } };
}

// --------------------------------------------------------------- ending it

QCoro::Task<> AuthController::_notifyServer(QString path, QString token)
{
    // Without a token there is no session to report, as when logout is called a second time after
    // the first has cleared m_token.
    if (token.isEmpty())
        co_return;
    ApiRequest request;
    request.method = "POST";
    request.path = path;
    request.headers = HeaderForm::Authorised;
    request.bearerToken = token;
    // The session is already over locally; a silent server must not keep
    // the caller waiting.
    request.timeoutMs = ApiService::kStandardTimeoutMs;
    request.tag = QStringLiteral("AuthController ") + path;
    const HttpAnswer answer = co_await ApiService().send(std::move(request));
    // Two kinds of failure are told apart: no usable answer, and an answer outside 200 to 299,
    // such as 401. Both are only logged, so the caller's logout goes on.
    if (answer.failed())
        qWarning().noquote() << kTag + path + QStringLiteral(" notification failed: ")
                + answer.error->text;
    else if (answer.status < 200 || answer.status >= 300)
        qWarning().noquote() << kTag + path
                + QStringLiteral(" notification answered %1").arg(answer.status);
}

QCoro::Task<> AuthController::_localLogout()
{
    // Each cleanup runs in its own try block: an exception skips the rest of that step, but the
    // later steps and the final navigation still happen.
    const auto step = [](const char* what, const std::function<void()>& fn) {
        try {
            fn();
        } catch (const std::exception& e) {
            qWarning().noquote() << QStringLiteral("Error during logout: ") + QLatin1String(what)
                    + QStringLiteral(": ") + QString::fromUtf8(e.what());
        }
    };
    // The session goes first, so nothing below can leave it live.
    m_user.reset();
    m_token.clear();
    m_mobile.clear();
    m_loginAt.reset();
    m_pinLoginDone = false;
    setSessionBearerToken(QString());
    step("saved session", [] {
        Preferences& prefs = Preferences::instance();
        prefs.remove(QStringLiteral("user_data"));
        prefs.remove(QStringLiteral("auth_token"));
        SecureAppStorage::instance().clearAuthToken();
        prefs.remove(QStringLiteral("user_mobile"));
        prefs.remove(QStringLiteral("branch_id"));
        prefs.remove(QStringLiteral("login_at"));
    });
    step("app settings", [] {
        SecureAppStorage::instance().clearAppSettings();
        qInfo().noquote() << kTag + QStringLiteral("App settings cleared from secure storage");
    });
    // The cart is emptied before it is saved, so the stored copy becomes the empty one; the other
    // way round would store the old cart again.
    step("cart", [this] {
        if (m_services.clearCart)
            m_services.clearCart();
        if (m_services.saveCartToStorage)
            m_services.saveCartToStorage();
    });
    step("payment state", [this] {
        if (m_services.resetSessionOrderState)
            m_services.resetSessionOrderState();
    });
    emit changed();
    // "/login" is the one route mayOpenRoute still allows now that m_pinLoginDone is false, and
    // the history is cleared with it.
    navigate(kLogin, {}, true);
    // There is no co_await here, so this statement is what makes the function a coroutine. The
    // whole cleanup runs without suspending.
    co_return;
}

QCoro::Task<> AuthController::endSession(QString notifyPath)
{
    // The notice goes out first, with the session's token, but its answer is
    // only awaited once the terminal has locked itself: an unreachable or
    // silent server must not keep the session open.
    auto notice = _notifyServer(notifyPath, m_token);
    // _notifyServer took its own copy of the token, so clearing m_token here does not affect the
    // request already started.
    co_await _localLogout();
    co_await std::move(notice);
}

QCoro::Task<> AuthController::logout()
{
    return endSession(QStringLiteral("/auth/logout"));
}

QCoro::Task<> AuthController::completeClockOut()
{
    return endSession(QStringLiteral("/pos/employee/session/clock-out"));
}

QCoro::Task<> AuthController::afterTillClosed(bool hasSalesReport)
{
    // With a sales report to show, the session stays alive here, and completeClockOut has to be
    // called later to end it. Without one it ends at once.
    if (hasSalesReport) {
        navigate(QStringLiteral("/end-shift-report"), { { QStringLiteral("clockOutMode"), true } },
            false);
        co_return;
    }
    co_await completeClockOut();
}

QCoro::Task<> AuthController::clockOut()
{
    QPointer<AuthController> self(this);
    // Read once at the start and captured by value, so the decision after the till closing does
    // not depend on the user still being set.
    const bool hasSalesReport = hasPermission(QStringLiteral("sales-report"));
    // The order matters: the hooks are tested before hasActiveTillSession is called, because
    // calling an empty std::function throws. If one of them is missing, the clock-out goes on as
    // if no till were open.
    const bool tillOpen = StoreInfoManager::tillManagementEnabled()
        && m_services.hasActiveTillSession && m_services.showTillClosingSheet
        && m_services.hasActiveTillSession();
    if (tillOpen) {
        if (m_services.checkCurrentTillSession) {
            co_await m_services.checkCurrentTillSession();
            if (!self)
                co_return;
        }
        // Made before the wait: GCC 12 destroys a temporary of a co_await
        // expression twice.
        auto sheet = m_services.showTillClosingSheet([self, hasSalesReport] {
            // The callback can run after the controller is gone, hence the guard. The task it
            // starts is not awaited and runs on by itself.
            if (self)
                self->afterTillClosed(hasSalesReport);
        });
        co_await std::move(sheet);
        // After the sheet the clock-out continues only through the callback, so a sheet that ends
        // without closing the till leaves the session running.
        co_return;
    }
    co_await afterTillClosed(hasSalesReport);
}
