#pragma once

#include "CachedEmployeeCredential.h"
#include "UserModel.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class ApiService;
class AuthController;
class CompletionWaiter;

// What the sync engine's menu prefetch reports.
struct MenuPrefetchResult {
    bool success = false;
    int categories = 0;
    int products = 0;
    int offers = 0;
    QString error;
};

// What the login calls in subsystems above it. Every entry is optional: an
// empty one is skipped, as an unregistered service would be. The
// composition root fills them.
struct LoginServices {
    // Starts the shared MQTT connection when none is registered.
    std::function<QCoro::Task<>()> startOrderMqtt;
    // Stops the weighing scale's discovery helpers.
    std::function<void()> killScaleHelpers;
    // The order-type selection re-reads the enabled order types.
    std::function<void()> refreshEnabledOrderTypes;
    // The sync engine's menu prefetch with at most that many attempts, and
    // its offer pull (the number of offers held afterwards).
    std::function<QCoro::Task<MenuPrefetchResult>(int attempts)> prefetchMenuData;
    std::function<QCoro::Task<int>()> syncOffers;
};

// The login page's controller: the employee list and its search, the
// selected employee, and the PIN login online or, without the back office,
// against the credential cached at the employee's last online login.
class LoginController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Obtained through LoginController::obtain")
    Q_PROPERTY(QVariantList employees READ employeesList NOTIFY listsChanged)
    Q_PROPERTY(QVariantList allUsers READ allUsersList NOTIFY listsChanged)
    Q_PROPERTY(QVariantList filteredUsers READ filteredUsersList NOTIFY listsChanged)
    Q_PROPERTY(int filteredCount READ filteredCount NOTIFY listsChanged)
    Q_PROPERTY(QVariantMap selectedUser READ selectedUserMap NOTIFY selectedUserChanged)
    Q_PROPERTY(bool hasSelectedUser READ hasSelectedUser NOTIFY selectedUserChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    // From a login attempt until its first screen is asked for (or the
    // attempt fails): whether the till comes first is not known yet.
    Q_PROPERTY(bool choosingFirstScreen READ choosingFirstScreen NOTIFY choosingFirstScreenChanged)

public:
    static constexpr int kLockoutAttempts = 5;
    static constexpr qint64 kLockoutSeconds = 300;
    static inline const QString kFailCountPrefix = QStringLiteral("offline_login_fail_count_");
    static inline const QString kLockoutPrefix = QStringLiteral("offline_login_lockout_until_");
    // How long an online login on a terminal that holds no branch POS
    // settings waits for the branch refresh before its first screen.
    static constexpr qint64 kFreshTerminalWaitMs = 2000;

    LoginController(ApiService* api, AuthController* auth, QObject* parent = nullptr);

    // The registered controller, registering a new one (over the registered
    // ApiService and AuthController) when none is.
    static LoginController* obtain();

    void setServices(LoginServices services) { m_services = std::move(services); }
    // The hooks every controller made from now on starts with. The login
    // route registers its controller without the permanent flag, so the
    // registry may delete it and make a new one; the hooks outlive both.
    static void setDefaultServices(LoginServices services);
    const LoginServices& services() const { return m_services; }

    // Registry start-up hook: loads the employee list in the background.
    void onInit();

    QCoro::Task<> fetchUsers();
    Q_INVOKABLE void reloadUsers();
    Q_INVOKABLE void updateFilteredUsers(const QString& query);
    void setSelectedUser(const std::optional<UserModel>& user);
    Q_INVOKABLE void selectFilteredUser(int row);
    Q_INVOKABLE void clearSelectedUser();

    // The whole login; never throws. The outcome is a navigation or a text
    // in errorMessage.
    QCoro::Task<> login(QString email, QString pin);

    // After an online login, beside its first screen. True when the branch
    // answered (or there is none to ask): the till rule is then known.
    QCoro::Task<bool> _refreshBranchInfo(QJsonObject answer);
    static QCoro::Task<bool> refreshBranchInfo(QPointer<ApiService> api, LoginServices services, QJsonObject answer);
    // After an offline login and whenever the internet returns.
    static QCoro::Task<> backfillBranchContactDetailsIfNeeded(ApiService* api);
    static QCoro::Task<> refreshReceiptTemplateConfig(ApiService* api);

    // The first screen after a login.
    static QString firstScreenRoute(const AuthController* auth);
    // The staff member's record of an accepted login answer: its "user" with
    // the answer's "branch_id" and "permission"; nothing without a "user".
    // Throws std::exception when "user" is not an object.
    static std::optional<QJsonObject> loginUserMap(const QJsonObject& answer);
    // One entry of the roster answer; throws std::exception when it is not
    // an employee.
    static UserModel parseEmployee(const QJsonValue& value);
    // The employees of a roster list, but those whose id is left out; an
    // entry that is not an employee is skipped and logged.
    static QList<UserModel> readEmployees(const QJsonArray& roster, const QSet<qint64>& leftOut = {});
    // The offline list: an employee with a cached credential (throws like
    // parseEmployee), then each readable stored roster entry without one.
    static QList<UserModel> offlineEmployees(const QList<CachedEmployeeCredential>& credentials,
        const QVariantList& roster, qsizetype* withCredentialCount = nullptr);
    // Whether a login answer's user data is the employee's own, and the
    // branch it names (none when it names none; throws std::exception when
    // that is no integer): what a cached credential is filed under.
    static bool answerIsFor(const QJsonObject& userMap, qint64 employeeId);
    static std::optional<qint64> answerBranch(const QJsonObject& userMap);
    // The branch the stored store information names: a whole, non-zero number.
    static std::optional<qint64> storedBranchId(const QJsonObject& info);

    // The login page's MQTT start, once per opening.
    QCoro::Task<> initializeMqttConnection();
    // Ends the program at once with exit code 0, the local database closed.
    Q_INVOKABLE void exitApp();

    QList<UserModel> employees() const { return m_employees; }
    QList<UserModel> allUsers() const { return m_allUsers; }
    QList<UserModel> filteredUsers() const { return m_filteredUsers; }
    const std::optional<UserModel>& selectedUser() const { return m_selectedUser; }
    QVariantList employeesList() const { return toList(m_employees); }
    QVariantList allUsersList() const { return toList(m_allUsers); }
    QVariantList filteredUsersList() const { return toList(m_filteredUsers); }
    int filteredCount() const { return int(m_filteredUsers.size()); }
    QVariantMap selectedUserMap() const;
    bool hasSelectedUser() const { return m_selectedUser.has_value(); }
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    bool isLoading() const { return m_isLoading; }
    QString errorMessage() const { return m_errorMessage; }
    bool choosingFirstScreen() const { return m_choosingFirstScreen; }

signals:
    void listsChanged();
    void selectedUserChanged();
    void searchTextChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    void choosingFirstScreenChanged();
    // The background work after an online login (the branch refresh, then
    // the default-access call) has ended, whatever its outcome.
    void backgroundRefreshFinished();
    void menuPrefetchFinished();

private:
    QCoro::Task<> _loadCachedEmployeesForOfflineLogin();
    QCoro::Task<> _attemptOfflineLogin(qint64 employeeId, QString pin);
    bool _isOfflineLoginLockedOut(qint64 employeeId) const;
    void _recordFailedOfflineLoginAttempt(qint64 employeeId);
    void _clearOfflineLoginFailures(qint64 employeeId);
    void _cacheCredentialForOfflineLogin(qint64 employeeId, const QString& pin,
        const QString& token, const QJsonObject& userMap, const std::optional<UserModel>& selected);
    QCoro::Task<> _prefetchMenuAfterLogin();
    // The branch refresh (completing landed), then the default-access call.
    QCoro::Task<> backgroundRefresh(QJsonObject answer, QPointer<CompletionWaiter> landed, quint64 serial);
    // A refresh that landed after a first screen that stored settings chose:
    // a till that turned out to be managed is opened before any sale.
    static void followLateTillRule(AuthController* auth, quint64 serial);
    void openFirstScreen(quint64 serial);
    void setChoosingFirstScreen(bool choosing);

    void setLoading(bool loading);
    void setErrorMessage(const QString& message);
    static QVariantList toList(const QList<UserModel>& users);

    QPointer<ApiService> m_api;
    QPointer<AuthController> m_auth;
    LoginServices m_services;
    QList<UserModel> m_employees;
    QList<UserModel> m_allUsers;
    QList<UserModel> m_filteredUsers;
    std::optional<UserModel> m_selectedUser;
    QString m_searchText;
    bool m_isLoading = false;
    QString m_errorMessage;
    bool m_suppressSearch = false;
    bool m_choosingFirstScreen = false;
};
