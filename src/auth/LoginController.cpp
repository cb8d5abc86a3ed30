/*
 * Runs the staff login: it offers the employees to pick from, checks the PIN with the back office
 * or, without a connection, against a credential cached on this device, and opens the first
 * screen. An online success sets the session, caches the credential and starts a branch refresh
 * beside the page; a connectivity failure goes to the offline path, which has its own lockout.
 * Both paths end in openFirstScreen, which takes a new login serial. That serial and the first
 * screen are shared by all controllers, because a refresh can outlive the one that started it.
 * Code that uses the controller after an await first checks a QPointer to it.
 */
#include "LoginController.h"

#include "ApiService.h"
#include "AuthController.h"
#include "Clock.h"
#include "CompletionWaiter.h"
#include "DatabaseService.h"
#include "JsonKinds.h"
#include "OrderStates.h"
#include "Preferences.h"
#include "ServiceRegistry.h"
#include "StoreInfoManager.h"
#include "TillRuleWait.h"

#include <QDebug>
#include <QJsonArray>
#include <QSet>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {
const QString kLoginTag = QStringLiteral("[LoginController] ");

// The latest login's number, and the first screen it opened: a branch
// refresh that lands late corrects only that login's screen.
quint64 s_loginSerial = 0;
// Stays 0 until a first screen opens. Serials are incremented before use and so start at 1, which
// means 0 matches no login.
quint64 s_firstScreenSerial = 0;
QString s_firstScreen;

// Carries the reason for the log. When it reaches login(), the page shows only a general message,
// so its text need not be fit for users.
struct LoginAttemptFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Looked up on each call instead of being kept; callers take null to mean that this device has no
// local database.
DatabaseService* database()
{
    return ServiceRegistry::instance().find<DatabaseService>();
}

} // namespace

// Raises with the parser's reason instead of returning an empty user, so a caller never goes on
// with a half-read employee.
UserModel LoginController::parseEmployee(const QJsonValue& value)
{
    if (!value.isObject())
        throw LoginAttemptFailure("an employee entry is not an object");
    QString why;
    const auto user = UserModel::fromJson(value.toObject(), &why);
    if (!user)
        throw LoginAttemptFailure(why.toStdString());
    return *user;
}

// Reads the roster entries in order and drops those whose id is in leftOut. An entry without a
// numeric id cannot match that set and goes on to parseEmployee, which decides whether it is
// usable.
QList<UserModel> LoginController::readEmployees(const QJsonArray& roster, const QSet<qint64>& leftOut)
{
    const QList<std::optional<UserModel>> read = JsonKinds::readableEntries(roster,
        QStringLiteral("data"), kLoginTag.trimmed(),
        [&](const QJsonObject& entry) -> std::optional<UserModel> {
            const QJsonValue id = entry.value(QLatin1String("id"));
            const std::optional<qint64> whole
                = id.isDouble() ? JsonKinds::wholePart(id.toDouble()) : std::nullopt;
            if (whole && leftOut.contains(*whole))
                return std::nullopt;
            return parseEmployee(entry);
        });
    QList<UserModel> users;
    for (const std::optional<UserModel>& user : read)
        if (user)
            users.append(*user);
    return users;
}

namespace {
// A phone that is missing, null or a number gives an empty text; a number is not converted.
QString phoneOf(const QJsonObject& userMap)
{
    const QJsonValue phone = userMap.value(QLatin1String("phone"));
    return phone.isString() ? phone.toString() : QString();
}
}

namespace {
// Created on first use, so it can be set or read before any controller exists.
LoginServices& defaultServices()
{
    static LoginServices services;
    return services;
}
}

LoginController::LoginController(ApiService* api, AuthController* auth, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_auth(auth)
    , m_services(defaultServices())
{
}

// Each controller copies the defaults in its constructor, so this reaches only controllers created
// afterwards. Call it before the first obtain().
void LoginController::setDefaultServices(LoginServices services)
{
    defaultServices() = std::move(services);
}

// Returns the registered controller, or creates and registers one. The client and session are
// looked up at that moment and kept, so both should be registered earlier; without them a login
// ends in an error.
LoginController* LoginController::obtain()
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    if (auto* existing = registry.find<LoginController>())
        return existing;
    return registry.put(
        new LoginController(registry.find<ApiService>(), registry.find<AuthController>()),
        { {}, false, QStringLiteral("loginController") });
}

// Starts the fetch without waiting for it; the page follows it through isLoading and listsChanged.
void LoginController::onInit()
{
    fetchUsers();
}

QVariantList LoginController::toList(const QList<UserModel>& users)
{
    QVariantList list;
    list.reserve(users.size());
    for (const UserModel& user : users)
        list.append(user.toVariantMap());
    return list;
}

QVariantMap LoginController::selectedUserMap() const
{
    return m_selectedUser ? m_selectedUser->toVariantMap() : QVariantMap {};
}

// An unchanged value emits nothing, which lets several steps of a login turn the flag off without
// extra signals.
void LoginController::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void LoginController::setErrorMessage(const QString& message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    emit errorMessageChanged();
}

// ------------------------------------------------------------- the list

void LoginController::reloadUsers()
{
    fetchUsers();
}

// On success the back office's active employees replace the list, and on a connectivity failure
// the cached ones do. After any other failure answer the previous list is offered again. An
// exception leaves the lists alone and is only logged.
QCoro::Task<> LoginController::fetchUsers()
{
    QPointer<LoginController> self(this);
    qInfo().noquote() << kLoginTag + QStringLiteral("Fetching users...");
    setLoading(true);
    try {
        if (!m_api)
            throw LoginAttemptFailure("no back-office client");
        const ApiResponse response = co_await m_api->fetchEmployees();
        if (!self)
            co_return;
        if (response.success) {
            // Data that is missing or not an array reads as an empty array, so such an answer
            // offers nobody.
            const QJsonArray list = response.data.value_or(QJsonValue()).toArray();
            QList<UserModel> active;
            for (const UserModel& user : readEmployees(list))
                if (user.status == EntityStatus::Active)
                    active.append(user);
            m_employees = active;
            qInfo().noquote() << kLoginTag
                    + QStringLiteral("Fetched %1 active employees").arg(active.size());
            if (auto* db = database()) {
                // The whole roster, inactive staff too, for the offline list.
                if (const BoxStatus st = db->saveEmployees(list.toVariantList()); !st)
                    qWarning().noquote()
                        << kLoginTag + QStringLiteral("Could not cache employees: ") + st.error;
            }
        } else if (response.isConnectivityError) {
            qInfo().noquote() << kLoginTag
                    + QStringLiteral("Back office unreachable - using cached employees");
            co_await _loadCachedEmployeesForOfflineLogin();
            if (!self)
                co_return;
        }
        // Both lists are replaced before the signal, so a listener does not see a filtered
        // employee that the full list no longer holds.
        m_allUsers = m_employees;
        m_filteredUsers = m_allUsers;
        qInfo().noquote() << kLoginTag
                + QStringLiteral("%1 employees offered").arg(m_allUsers.size());
        emit listsChanged();
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Error fetching users: ")
                + QString::fromUtf8(e.what());
    }
    // Reached after an exception too, so the loading state does not stick.
    if (self)
        setLoading(false);
}

// Lists the employees with a cached credential first, then the rest of the roster. With
// credentials for 3 and 5 and a roster of 3, 5 and 8, the result is 3, 5, 8 and the count is 2.
QList<UserModel> LoginController::offlineEmployees(
    const QList<CachedEmployeeCredential>& credentials, const QVariantList& roster,
    qsizetype* withCredentialCount)
{
    QList<UserModel> list;
    QSet<qint64> withCredential;
    for (const CachedEmployeeCredential& c : credentials) {
        // The credential's own id, name and branch replace whatever the cached user data says
        // under those keys. The ids are inserted as doubles because the readers here accept only
        // JSON numbers.
        QJsonObject map = QJsonObject::fromVariantMap(c.userData());
        map.insert(QStringLiteral("id"), double(c.employeeId));
        map.insert(QStringLiteral("name"), c.name);
        map.insert(QStringLiteral("branch_id"), double(c.branchId));
        list.append(parseEmployee(map));
        withCredential.insert(c.employeeId);
    }
    // Ids already listed are passed as leftOut, so nobody appears twice.
    list += readEmployees(QJsonArray::fromVariantList(roster), withCredential);
    if (withCredentialCount)
        *withCredentialCount = withCredential.size();
    return list;
}

// Builds the complete list before assigning it, so a database error leaves m_employees as it was.
// Errors are caught here, and fetchUsers goes on with whatever list there is.
QCoro::Task<> LoginController::_loadCachedEmployeesForOfflineLogin()
{
    DatabaseService* db = database();
    if (!db)
        co_return;
    try {
        const auto credentials
            = db->getCachedEmployeesForOfflineLogin(StoreInfoManager::branchId());
        if (!credentials.error.isEmpty())
            throw LoginAttemptFailure(credentials.error.toStdString());
        const auto roster = db->getCachedEmployees();
        if (!roster.error.isEmpty())
            throw LoginAttemptFailure(roster.error.toStdString());
        qsizetype withCredential = 0;
        const QList<UserModel> list
            = offlineEmployees(credentials.value, roster.value, &withCredential);
        m_employees = list;
        qInfo().noquote() << kLoginTag
                + QStringLiteral("Offline list: %1 employees, %2 with a cached credential")
                      .arg(list.size())
                      .arg(withCredential);
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Error loading cached employees for offline login: ")
                + QString::fromUtf8(e.what());
    }
}

// Matches the trimmed, lower-cased query as a substring of the name, email or role: " AN " finds
// "Joanna". An empty query restores the full list.
void LoginController::updateFilteredUsers(const QString& query)
{
    const QString q = query.toLower().trimmed();
    if (q.isEmpty()) {
        m_filteredUsers = m_allUsers;
    } else {
        m_filteredUsers.clear();
        for (const UserModel& user : std::as_const(m_allUsers)) {
            if (user.name.toLower().contains(q) || user.email.toLower().contains(q)
                || user.role.toLower().contains(q))
                m_filteredUsers.append(user);
        }
    }
    emit listsChanged();
}

// The signal is sent only when the text changes, but the filter runs even for the same text, so
// setting it again reapplies it to a reloaded list.
void LoginController::setSearchText(const QString& text)
{
    if (m_searchText != text) {
        m_searchText = text;
        emit searchTextChanged();
    }
    if (!m_suppressSearch)
        updateFilteredUsers(text);
}

// Picking an employee also writes "Name (role)" into the search box. Clearing the selection leaves
// the search text alone.
void LoginController::setSelectedUser(const std::optional<UserModel>& user)
{
    m_selectedUser = user;
    emit selectedUserChanged();
    if (!user)
        return;
    // The filter looks at name, email and role separately, so a text such as "Ana (cashier)" would
    // usually match nobody and empty the list. The flag also covers a listener that sets the text
    // back during the signal.
    m_suppressSearch = true;
    setSearchText(user->name + QStringLiteral(" (") + user->role + QLatin1Char(')'));
    m_suppressSearch = false;
}

// A row outside the current filtered list, such as -1 for no selection, is ignored.
void LoginController::selectFilteredUser(int row)
{
    if (row >= 0 && row < m_filteredUsers.size())
        setSelectedUser(m_filteredUsers.at(row));
}

void LoginController::clearSelectedUser()
{
    setSelectedUser(std::nullopt);
}

// ------------------------------------------------------------- the login

std::optional<QJsonObject> LoginController::loginUserMap(const QJsonObject& answer)
{
    // A missing "user" returns nothing and gets its own message on the page; a "user" of another
    // kind, null included, raises and ends in the general one.
    if (!answer.contains(QLatin1String("user")))
        return std::nullopt;
    const QJsonValue user = answer.value(QLatin1String("user"));
    if (!user.isObject())
        throw LoginAttemptFailure("\"user\" is not an object");
    QJsonObject userMap = user.toObject();
    // Branch and permission stand beside "user" in the answer and replace any value inside it.
    // They are folded in because the session and the offline credential both receive only this
    // map.
    if (answer.contains(QLatin1String("branch_id")))
        userMap.insert(QStringLiteral("branch_id"), answer.value(QLatin1String("branch_id")));
    if (answer.contains(QLatin1String("permission")))
        userMap.insert(QStringLiteral("permission"), answer.value(QLatin1String("permission")));
    return userMap;
}

// Takes its arguments by value because they are needed after the awaits, when the caller's strings
// may be gone. Every way out that leaves the controller alive passes the end of the method, where
// both progress flags are reset.
QCoro::Task<> LoginController::login(QString email, QString pin)
{
    QPointer<LoginController> self(this);
    // Copied before the request, so picking someone else while it runs does not change whose
    // credential is cached or checked offline.
    const std::optional<UserModel> selected = m_selectedUser;
    const std::optional<qint64> employeeId
        = selected ? std::optional<qint64>(selected->id) : std::nullopt;
    setErrorMessage(QString());
    setLoading(true);
    setChoosingFirstScreen(true);
    qInfo().noquote() << kLoginTag + QStringLiteral("Login attempt for ") + email;
    try {
        if (!m_api || !m_auth)
            throw LoginAttemptFailure("no back-office client or session");
        const QJsonObject body { { QStringLiteral("email"), email }, { QStringLiteral("pin"), pin },
            { QStringLiteral("device_type"), StoreInfoManager::deviceType() },
            { QStringLiteral("device_id"), QString::number(StoreInfoManager::deviceId()) } };
        const ApiResponse response = co_await m_api->login(body);
        if (!self)
            co_return;
        if (!response.success && response.isConnectivityError) {
            // Offline credentials are looked up by employee id, so a typed email alone is not
            // enough without a connection.
            if (!employeeId)
                setErrorMessage(QStringLiteral("No internet connection. Please select an employee "
                                               "from the list and try again."));
            else
                co_await _attemptOfflineLogin(*employeeId, pin);
            if (!self)
                co_return;
        } else if (response.success) {
            // The process token is the session's to set: a rejected answer
            // below must leave none live.
            const QString token = response.token.value_or(QString());
            const QJsonObject answer = response.data.value_or(QJsonValue()).toObject();
            const std::optional<QJsonObject> read = loginUserMap(answer);
            // Data that is not an object was read as an empty one above, so it also ends here,
            // before any session is set.
            if (!read) {
                setErrorMessage(QStringLiteral("Invalid user data in response"));
            } else {
                const QJsonObject userMap = *read;
                co_await m_auth->loginWithVerifiedOtp(phoneOf(userMap), token, userMap);
                if (!self)
                    co_return;
                // A login without a picked employee leaves the failure counts and the credential
                // cache untouched.
                if (employeeId) {
                    _clearOfflineLoginFailures(*employeeId);
                    _cacheCredentialForOfflineLogin(*employeeId, pin, token, userMap, selected);
                }
                // Whether the till must be opened is a branch setting. The
                // stored settings decide at once and the refresh runs beside
                // the first screen; a terminal with none waits for the
                // refresh a short while, then "Open Till" waits for it (and
                // asks again on Retry) before anything sells.
                const bool decided = StoreInfoManager::hasStoredPosSettings();
                // The controller owns the waiter, so it goes away with the page; the QPointer then
                // reads null in the refresh, which tests it before use.
                QPointer<CompletionWaiter> landed
                    = decided ? nullptr : new CompletionWaiter(kFreshTerminalWaitMs, this);
                if (decided) {
                    TillRuleWait::instance().settle();
                } else {
                    // The retry callable holds copies and a QPointer but not the controller,
                    // because "Open Till" may call it after the login page is gone.
                    TillRuleWait::instance().begin(
                        [api = QPointer<ApiService>(m_api), services = m_services, answer] {
                            return refreshBranchInfo(api, services, answer);
                        });
                }
                // Raised before the refresh starts, so a refresh still running for an earlier
                // login no longer matches and cannot move this one's screen.
                const quint64 serial = ++s_loginSerial;
                // Not awaited: it runs up to its first suspension and then continues beside this
                // method.
                backgroundRefresh(answer, landed, serial);
                if (landed) {
                    const bool inTime = co_await landed->wait();
                    if (!self)
                        co_return;
                    if (!inTime)
                        qInfo().noquote() << kLoginTag
                                + QStringLiteral("Branch settings not in after %1 ms - the first "
                                                 "screen opens, the refresh goes on")
                                      .arg(kFreshTerminalWaitMs);
                    landed->deleteLater();
                }
                // Comes after the wait, so settings that arrived in time already count. If they
                // did not, TillRuleWait is still waiting and the route is "Open Till".
                openFirstScreen(serial);
                _prefetchMenuAfterLogin();
            }
        } else {
            QString message = response.message;
            // A validation text is more specific than the general message and replaces it:
            // {"errors":{"validation":"PIN too short"}} shows "PIN too short". Any other shape
            // keeps the message.
            const QJsonValue errors
                = response.data.value_or(QJsonValue()).toObject().value(QLatin1String("errors"));
            const QJsonValue validation = errors.toObject().value(QLatin1String("validation"));
            if (errors.isObject() && validation.isString())
                message = validation.toString();
            setErrorMessage(message);
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Login error: ") + QString::fromUtf8(e.what());
        if (self)
            setErrorMessage(QStringLiteral("An unexpected error occurred"));
    }
    if (self) {
        setChoosingFirstScreen(false);
        setLoading(false);
    }
}

// Refreshes the branch settings, wakes the login that may be waiting, corrects its first screen if
// needed and then fetches the default access. The pointers are copied before the first await,
// since the members cannot be read once the controller is gone.
QCoro::Task<> LoginController::backgroundRefresh(
    QJsonObject answer, QPointer<CompletionWaiter> landed, quint64 serial)
{
    const QPointer<LoginController> self(this);
    const QPointer<ApiService> api(m_api);
    const QPointer<AuthController> auth(m_auth);
    try {
        // A false result leaves TillRuleWait as it is, so a terminal without stored settings keeps
        // waiting on "Open Till". Settling comes before complete(), so a login woken by it chooses
        // its screen from the new settings.
        const bool learned = co_await _refreshBranchInfo(answer);
        if (learned)
            TillRuleWait::instance().settle();
        if (landed)
            landed->complete();
        followLateTillRule(auth, serial);
        if (api)
            co_await api->getDefaultAccess();
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Background login refresh error: ")
                + QString::fromUtf8(e.what());
    }
    // Needed when an exception skipped the call above; otherwise the login would sit out its full
    // waiting time.
    if (landed)
        landed->complete();
    if (self)
        emit backgroundRefreshFinished();
}

// If login 4's refresh lands after login 5 began, 4 no longer equals s_loginSerial and nothing
// happens. The same holds while this login's screen is not yet recorded, or after a logout.
void LoginController::followLateTillRule(AuthController* auth, quint64 serial)
{
    // Only the login's own first screen is corrected, and only once it is
    // open: a waiting first screen reads the rule itself.
    if (!auth || !auth->isLoggedIn() || serial != s_loginSerial || s_firstScreenSerial != serial)
        return;
    // The correction goes one way only, towards opening the till; a first screen that is already
    // "Open Till" is left alone.
    if (s_firstScreen == QLatin1String("/till-opening") || !StoreInfoManager::tillManagementEnabled())
        return;
    qInfo().noquote() << kLoginTag
            + QStringLiteral("The branch manages its till: opening the till before any sale");
    s_firstScreen = QStringLiteral("/till-opening");
    auth->requestNavigation(s_firstScreen, {}, true);
}

// The till rule comes before permissions, so even a user with dashboard access opens the till
// first. Without a session object the dashboard check fails and the menu is chosen.
QString LoginController::firstScreenRoute(const AuthController* auth)
{
    // "Open Till" also stands while the branch has not said whether it
    // manages its till.
    if (TillRuleWait::instance().waiting() || StoreInfoManager::tillManagementEnabled())
        return QStringLiteral("/till-opening");
    if (auth && auth->hasPermission(QStringLiteral("dashboard")))
        return QStringLiteral("/dashboard");
    return QStringLiteral("/menu");
}

// Serial and route are recorded before the navigation is requested, so a refresh that lands from
// then on can compare against them.
void LoginController::openFirstScreen(quint64 serial)
{
    s_firstScreenSerial = serial;
    s_firstScreen = firstScreenRoute(m_auth);
    setChoosingFirstScreen(false);
    if (m_auth)
        m_auth->requestNavigation(s_firstScreen, {}, true);
}

void LoginController::setChoosingFirstScreen(bool choosing)
{
    if (m_choosingFirstScreen == choosing)
        return;
    m_choosingFirstScreen = choosing;
    emit choosingFirstScreenChanged();
}

// ------------------------------------------------------------- offline

QCoro::Task<> LoginController::_attemptOfflineLogin(qint64 employeeId, QString pin)
{
    // Checks the lockout before the PIN, so even the right PIN is refused while it lasts.
    // Exceptions are left to login(), which awaits this method and shows the general message.
    QPointer<LoginController> self(this);
    DatabaseService* db = database();
    if (!db) {
        setErrorMessage(QStringLiteral("Offline login is not available on this device."));
        co_return;
    }
    if (_isOfflineLoginLockedOut(employeeId)) {
        setErrorMessage(QStringLiteral("Too many incorrect offline PIN attempts. Please try again "
                                       "in a few minutes, or connect to the internet."));
        co_return;
    }
    const auto verified = db->verifyOfflinePin(employeeId, pin);
    // A database error is raised here, ahead of the failure count, so it does not use up one of
    // the employee's attempts.
    if (!verified.error.isEmpty())
        throw LoginAttemptFailure(verified.error.toStdString());
    if (!verified.value) {
        _recordFailedOfflineLoginAttempt(employeeId);
        setErrorMessage(
            QStringLiteral("No internet connection, and this PIN could not be verified offline."));
        co_return;
    }
    const CachedEmployeeCredential credential = *verified.value;
    _clearOfflineLoginFailures(employeeId);
    const QJsonObject userMap = QJsonObject::fromVariantMap(credential.userData());
    // The session is built from the cached user data and the token stored with the credential; no
    // new token is obtained.
    co_await m_auth->loginWithVerifiedOtp(phoneOf(userMap), credential.authToken, userMap);
    if (!self)
        co_return;
    qInfo().noquote() << kLoginTag
            + QStringLiteral("Offline login succeeded for employee %1 (last online login %2)")
                  .arg(employeeId)
                  .arg(DatabaseService::isoLocal(credential.lastOnlineLoginAt));
    // Neither call is awaited, so the first screen opens without them. Both catch and log their
    // own errors, which are likely while the connection is down.
    backfillBranchContactDetailsIfNeeded(m_api);
    refreshReceiptTemplateConfig(m_api);
    // Offline the stored rule is all there is.
    TillRuleWait::instance().settle();
    // Taking a new serial keeps a refresh left over from an earlier online login from redirecting
    // this screen.
    openFirstScreen(++s_loginSerial);
}

// A missing or unreadable time counts as not locked. A time that has passed stays stored but no
// longer blocks.
bool LoginController::_isOfflineLoginLockedOut(qint64 employeeId) const
{
    const QString text
        = Preferences::instance().getString(kLockoutPrefix + QString::number(employeeId));
    if (text.isEmpty())
        return false;
    const QDateTime until = QDateTime::fromString(text, Qt::ISODateWithMs);
    return until.isValid() && Clock::instance().now() < until;
}

// Counts in Preferences, so a new controller does not start over. If the limit were 5, failures 1
// to 4 would only raise the count and the fifth would write the lockout time.
void LoginController::_recordFailedOfflineLoginAttempt(qint64 employeeId)
{
    Preferences& prefs = Preferences::instance();
    const QString countKey = kFailCountPrefix + QString::number(employeeId);
    const qint64 n = prefs.getInt(countKey, 0) + 1;
    if (n < kLockoutAttempts) {
        prefs.setInt(countKey, n);
        return;
    }
    // The text must stay readable as Qt::ISODateWithMs, the format _isOfflineLoginLockedOut
    // parses; a time it cannot read means no lockout.
    prefs.setString(kLockoutPrefix + QString::number(employeeId),
        DatabaseService::isoLocal(Clock::instance().now().addSecs(kLockoutSeconds)));
    // The count starts from zero again, so once the lockout has run out the employee gets the full
    // number of attempts.
    prefs.remove(countKey);
    qWarning().noquote() << kLoginTag
            + QStringLiteral("Offline login of employee %1 locked for %2 s")
                  .arg(employeeId)
                  .arg(kLockoutSeconds);
}

// Removes the lockout as well as the count, so a successful online login ends a running offline
// lockout.
void LoginController::_clearOfflineLoginFailures(qint64 employeeId)
{
    Preferences& prefs = Preferences::instance();
    prefs.remove(kFailCountPrefix + QString::number(employeeId));
    prefs.remove(kLockoutPrefix + QString::number(employeeId));
}

// The id must be a JSON number: the text "12" does not match employee 12. An empty wholePart
// result equals no id, so it also gives false.
bool LoginController::answerIsFor(const QJsonObject& userMap, qint64 employeeId)
{
    const QJsonValue userId = userMap.value(QLatin1String("id"));
    return userId.isDouble() && JsonKinds::wholePart(userId.toDouble()) == employeeId;
}

// The number 4 gives 4, a missing or null value gives nothing so that the caller uses the stored
// branch, and 4.5 or the text "4" raises.
std::optional<qint64> LoginController::answerBranch(const QJsonObject& userMap)
{
    const QJsonValue branch = userMap.value(QLatin1String("branch_id"));
    const std::optional<qint64> whole
        = branch.isDouble() ? JsonKinds::wholePart(branch.toDouble()) : std::nullopt;
    if (whole && branch.toDouble() == double(*whole))
        return whole;
    if (!branch.isUndefined() && !branch.isNull())
        throw LoginAttemptFailure("\"branch_id\" is not an integer");
    return std::nullopt;
}

// Runs after the session is set, and catches its own errors: a credential that cannot be cached
// costs the next offline login, not this one.
void LoginController::_cacheCredentialForOfflineLogin(qint64 employeeId, const QString& pin,
    const QString& token, const QJsonObject& userMap, const std::optional<UserModel>& selected)
{
    DatabaseService* db = database();
    if (!db)
        return;
    try {
        // The credential belongs to whoever the back office logged in: when
        // that is not the employee picked on the page, nothing is cached.
        if (!answerIsFor(userMap, employeeId)) {
            qWarning().noquote() << kLoginTag
                    + QStringLiteral("Offline-login credential not cached: the login answer is "
                                     "not for employee %1")
                          .arg(employeeId);
            return;
        }
        // Falls back only when the key is missing or null. An empty text from the answer is kept,
        // and another kind raises, so nothing is cached from a malformed answer.
        const auto textOr = [&](const char* key, const QString& fallback) {
            const QJsonValue v = userMap.value(QLatin1String(key));
            if (v.isUndefined() || v.isNull())
                return fallback;
            if (!v.isString())
                throw LoginAttemptFailure(
                    QStringLiteral("\"%1\" is not text").arg(QLatin1String(key)).toStdString());
            return v.toString();
        };
        const QString name = textOr("name", selected ? selected->name : QString());
        const QString role = textOr("role", selected ? selected->role : QString());
        const qint64 branchId = answerBranch(userMap).value_or(StoreInfoManager::branchId());
        const BoxStatus st = db->cacheEmployeeCredential(
            token, branchId, employeeId, name, pin, role, userMap.toVariantMap());
        if (!st)
            throw LoginAttemptFailure(st.error.toStdString());
        qInfo().noquote() << kLoginTag
                + QStringLiteral("Cached offline-login credential for employee %1").arg(employeeId);
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Could not cache offline-login credential: ")
                + QString::fromUtf8(e.what());
    }
}

// ------------------------------------------------------------- background

QCoro::Task<> LoginController::_prefetchMenuAfterLogin()
{
    // The copy keeps the callables alive while their coroutines run, because a coroutine lambda
    // reads its captures from the callable and the controller may be gone by then.
    const LoginServices services = m_services;
    const QPointer<LoginController> self(this);
    if (!services.prefetchMenuData)
        co_return;
    try {
        qInfo().noquote() << kLoginTag + QStringLiteral("Post-login menu prefetch started");
        const MenuPrefetchResult result = co_await services.prefetchMenuData(2);
        // Done before the result is checked, so the branch settings are read again from the store
        // even when the prefetch reports failure.
        StoreInfoManager::refreshBranchSettingsFromStore();
        if (!result.success) {
            qWarning().noquote() << kLoginTag + QStringLiteral("Post-login menu prefetch failed: ")
                    + result.error;
        } else {
            qInfo().noquote() << kLoginTag
                    + QStringLiteral("Post-login menu prefetch: %1 categories, %2 products, %3 "
                                     "offers")
                          .arg(result.categories)
                          .arg(result.products)
                          .arg(result.offers);
            // No offers at all gets one more try after 3000 ms; the second count is only logged,
            // whatever it is.
            if (result.offers == 0 && services.syncOffers) {
                co_await Clock::instance().sleep(3000);
                const int offers = co_await services.syncOffers();
                qInfo().noquote() << kLoginTag
                        + QStringLiteral("Offers after retry: %1").arg(offers);
            }
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << kLoginTag + QStringLiteral("Post-login menu prefetch error: ")
                + QString::fromUtf8(e.what());
    }
    // Sent after success and failure alike, but not when no prefetch is wired, since the method
    // has returned by then.
    if (self)
        emit menuPrefetchFinished();
}

// ------------------------------------------------------------- the page's extras

QCoro::Task<> LoginController::initializeMqttConnection()
{
    if (!m_services.startOrderMqtt) {
        qInfo().noquote() << QStringLiteral("[LOGIN] No MQTT start wired - live feed not started");
        co_return;
    }
    // A failed start is logged and goes no further, so the page stays usable without the live
    // feed.
    try {
        co_await m_services.startOrderMqtt();
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("[LOGIN] MQTT start failed: ")
                + QString::fromUtf8(e.what());
    }
}

// Ends the process at once, so whatever must happen before that has to be done here: helpers
// first, then the database, then the output buffers.
void LoginController::exitApp()
{
    if (m_services.killScaleHelpers) {
        try {
            m_services.killScaleHelpers();
        } catch (...) {
            // the program ends anyway
        }
    }
    // Ending without the window-close sequence must not leave the local
    // database open mid-write.
    if (DatabaseService::isOpened())
        DatabaseService().closeDatabase();
    // _Exit runs no destructors or atexit handlers and need not flush streams, so buffered output
    // is written out here first.
    std::fflush(nullptr);
    std::_Exit(0);
}
