#include "ApiService.h"
#include "AuthController.h"
#include "Clock.h"
#include "DatabaseService.h"
#include "DotEnv.h"
#include "FakeBackOffice.h"
#include "Preferences.h"
#include "SecureAppStorage.h"
#include "SecureStore.h"
#include "ServiceRegistry.h"
#include "SessionToken.h"
#include "SignedOutTerminal.h"
#include "StoreInfoManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <memory>

namespace {
// Builds the user part of a login answer. The tenant is a double so that a test can pass a number
// no int can hold, and nullopt for tenant or branch leaves the key out, which differs from sending
// 0.
QJsonObject userMap(std::optional<double> tenant, const QStringList& permissions = {},
    std::optional<int> branch = 3)
{
    QJsonArray list;
    for (const QString& p : permissions)
        list.append(QJsonObject { { "id", 1 }, { "title", p }, { "name", p }, { "access", 1 } });
    QJsonObject user { { "id", 41 }, { "name", "Asha" }, { "email", "asha@outlet.in" },
        { "phone", "98450 11111" }, { "role_id", 6 }, { "permission", list } };
    if (branch)
        user.insert("branch_id", *branch);
    if (tenant)
        user.insert("tenant_id", *tenant);
    return user;
}

// One navigationRequested signal. replaceAll separates a route that replaces the screens before it
// from one opened on top of them.
struct Navigation {
    QString route;
    QVariantMap arguments;
    bool replaceAll = false;
};
}

// The staff session: login, restore, logout and clock-out.
class TestAuthController : public QObject {
    Q_OBJECT
    FlakySecureStore secureStore; // installed by the tests that need it
    std::unique_ptr<SignedOutTerminal> terminal;
    std::unique_ptr<FakeBackOffice> fake;
    std::unique_ptr<ManualClock> clock;
    // Names of the service steps in the order they ran; tests clear it after the login when they
    // care about later steps only.
    QStringList calls;

    // Leaves the till callbacks and clearLocalData unset, so tests that need them install a set of
    // their own. The navigation list must outlive the controller, because the connection keeps its
    // address.
    std::unique_ptr<AuthController> makeController(QList<Navigation>* navigations = nullptr)
    {
        auto controller = std::make_unique<AuthController>();
        AuthSessionServices services;
        services.fetchDiningSections = [this] { calls << "dining"; };
        services.syncAll = [this] { calls << "syncAll"; };
        services.prewarmReceiptLogo = [this] { calls << "logo"; };
        services.initializeOrderMqttHandler = [this] { calls << "mqtt"; };
        services.resetSessionOrderState = [this] { calls << "payment-reset"; };
        // A coroutine that ends without suspending, so the steps after the cart load follow at
        // once.
        services.loadCartAfterLogin = [this]() -> QCoro::Task<> {
            calls << "cart-load";
            co_return;
        };
        services.clearCart = [this] { calls << "cart-clear"; };
        services.saveCartToStorage = [this] { calls << "cart-save"; };
        controller->setServices(services);
        if (navigations)
            connect(controller.get(), &AuthController::navigationRequested, this,
                [navigations](const QString& route, const QVariantMap& args, bool replaceAll) {
                    navigations->append({ route, args, replaceAll });
                });
        return controller;
    }

    // Saves the tenant that later logins are compared with; a tenant different from it sets off
    // the clearing of local data.
    void configureStore(int tenant, bool tillManagement = false)
    {
        StoreInfoManager::saveStoreInfo(QJsonObject { { "tenantId", tenant }, { "branchId", 3 },
            { "posSettings", QJsonObject { { "till_management_enabled", tillManagement } } } });
    }

    // Runs the session part of a login without asking the server. A failed check returns from this
    // helper only, and the test that called it goes on.
    void login(
        AuthController& c, const QJsonObject& user, const QString& token = QStringLiteral("tok-1"))
    {
        const QVariantMap result
            = QCoro::waitFor(c.loginWithVerifiedOtp(QStringLiteral("000"), token, user));
        QVERIFY2(result.value("success").toBool(), qPrintable(result.value("message").toString()));
    }

    // A new process over the same folders.
    static void restart()
    {
        // First drops what the process holds in memory, including the bearer token, and then loads
        // again from disk. Without the resets a test would see the old values and prove nothing
        // about what was saved.
        SecureAppStorage::resetForTests();
        Preferences::resetShared();
        StoreInfoManager::reset();
        setSessionBearerToken(QString());
        SecureAppStorage::instance().initialize();
        StoreInfoManager::initialize();
    }

private slots:
    void init()
    {
        // Five past midnight makes the expected login time "12:05 AM", the hour where a 12-hour
        // clock is easiest to get wrong.
        clock = std::make_unique<ManualClock>(QDateTime(QDate(2026, 3, 1), QTime(0, 5)));
        Clock::setInstance(clock.get());
        calls.clear();
        // A new object forgets both the stored data and the failure switches of the test before.
        secureStore = FlakySecureStore();
        terminal = std::make_unique<SignedOutTerminal>();
        fake = std::make_unique<FakeBackOffice>();
        QVERIFY(fake->listen());
        // Both notices succeed by default; tests about a silent server replace the answer.
        fake->on("POST", "/auth/logout", FakeResponse::envelope(QJsonValue()));
        fake->on("POST", "/pos/employee/session/clock-out", FakeResponse::envelope(QJsonValue()));
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(fake->apiBase()));
    }
    // The registry goes first because a controller or database inside it may still use the server,
    // terminal and clock. The clock instance is cleared before the clock itself is destroyed.
    void cleanup()
    {
        ServiceRegistry::instance().reset();
        DatabaseService().closeDatabase();
        fake.reset();
        terminal.reset();
        Clock::setInstance(nullptr);
        clock.reset();
    }

    // Follows one login into every place that keeps the session: the controller, the bearer token
    // for requests, the preferences and the secure storage.
    void loginSavesTheSession()
    {
        configureStore(3);
        QList<Navigation> navigations;
        auto c = makeController(&navigations);
        QVERIFY(!c->mayOpenRoute(QStringLiteral("/menu")));
        QCOMPARE(c->loginAtFormatted(), QString());
        login(*c, userMap(3, { QStringLiteral("dashboard") }));

        QCOMPARE(c->userName(), QStringLiteral("Asha"));
        QCOMPARE(c->userRole(), QStringLiteral("POS Operator"));
        QCOMPARE(c->authToken(), QStringLiteral("tok-1"));
        QCOMPARE(sessionBearerToken(), QStringLiteral("tok-1"));
        QCOMPARE(c->userMobile(), QStringLiteral("98450 11111"));
        QCOMPARE(c->loginAtFormatted(), QStringLiteral("12:05 AM"));
        QVERIFY(c->hasPermission(QStringLiteral("dashboard")));
        QVERIFY(c->pinLoginDone());
        QVERIFY(c->mayOpenRoute(QStringLiteral("/menu")));

        Preferences& prefs = Preferences::instance();
        // Compared as parsed objects, so key order and spacing in the saved text do not matter.
        QCOMPARE(QJsonDocument::fromJson(prefs.getString("user_data").toUtf8()).object(),
            userMap(3, { "dashboard" }));
        QCOMPARE(prefs.getString("user_mobile"), QStringLiteral("98450 11111"));
        // The time is saved with milliseconds, so it can be read back equal to the clock.
        QCOMPARE(
            QDateTime::fromString(prefs.getString("login_at"), Qt::ISODateWithMs), clock->now());
        QCOMPARE(prefs.getInt("branch_id"), 3);
        // The token belongs in the secure storage and must not turn up in the plain preferences.
        QVERIFY(!prefs.contains("auth_token"));
        QCOMPARE(*SecureAppStorage::instance().getAuthToken(), QStringLiteral("tok-1"));
        // The order counts. There is no "syncAll" here; that step belongs to a restored session.
        QCOMPARE(calls, (QStringList { "dining", "cart-load", "logo", "mqtt" }));
        QVERIFY(navigations.isEmpty()); // the login page decides where to go
    }

    // An answer without a branch must not erase the known one: the saved 9 survives, and a warning
    // is printed.
    void loginWithoutBranchKeepsTheSavedOne()
    {
        Preferences::instance().setInt("branch_id", 9);
        auto c = makeController();
        // ignoreMessage() also demands the message: the test fails if the warning does not come.
        QTest::ignoreMessage(QtWarningMsg, "Warning: branch_id is null in login response");
        login(*c, userMap(std::nullopt, {}, std::nullopt));
        QCOMPARE(Preferences::instance().getInt("branch_id"), 9);
    }

    // Hours 0 and 12 both show as 12, with AM and PM, and one-digit hours get a leading zero:
    // 13:07 gives "01:07 PM".
    void loginTime_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("text");
        QTest::newRow("just after midnight") << QTime(0, 5) << "12:05 AM";
        QTest::newRow("midnight") << QTime(0, 0) << "12:00 AM";
        QTest::newRow("noon half past") << QTime(12, 30) << "12:30 PM";
        QTest::newRow("afternoon") << QTime(13, 7) << "01:07 PM";
        QTest::newRow("late") << QTime(23, 59) << "11:59 PM";
        QTest::newRow("morning") << QTime(9, 41) << "09:41 AM";
    }
    void loginTime()
    {
        QFETCH(QTime, time);
        QFETCH(QString, text);
        QCOMPARE(AuthController::formatLoginTime(QDateTime(QDate(2026, 1, 2), time)), text);
    }

    // After a restart the saved session serves background work, but no
    // screen other than the login opens before a new PIN login.
    void restoredSessionOpensOnlyLogin()
    {
        configureStore(3);
        {
            // The inner block destroys the first controller before the restart, as the end of a
            // process would.
            auto first = makeController();
            login(*first, userMap(3, { QStringLiteral("dashboard") }));
        }
        restart();
        calls.clear();
        QList<Navigation> navigations;
        // Nothing here asks for the restore: once the controller is built and has its services,
        // the saved session is back.
        auto* c = ServiceRegistry::instance().put(makeController(&navigations).release());
        QCOMPARE(c->userName(), QStringLiteral("Asha"));
        QCOMPARE(c->authToken(), QStringLiteral("tok-1"));
        QCOMPARE(sessionBearerToken(), QStringLiteral("tok-1"));
        QCOMPARE(c->loginAtFormatted(), QStringLiteral("12:05 AM"));
        QVERIFY(c->hasPermission(QStringLiteral("dashboard")));
        // A restore adds a full sync and leaves out the logo and the MQTT handler, which the login
        // test expects instead.
        QCOMPARE(calls, (QStringList { "dining", "syncAll", "cart-load" }));
        // The session is there, with token and permissions, yet just the login route is open until
        // a PIN login takes place in this process.
        QVERIFY(!c->pinLoginDone());
        QVERIFY(!c->mayOpenRoute(QStringLiteral("/menu")));
        QVERIFY(!c->mayOpenRoute(QStringLiteral("/dashboard")));
        QVERIFY(c->mayOpenRoute(QStringLiteral("/login")));
        login(*c, userMap(3));
        QVERIFY(c->mayOpenRoute(QStringLiteral("/menu")));
    }

    // Half a session is no session. The first part has a user but no token, the second a token but
    // a user text that does not parse; neither counts as logged in.
    void restoreNeedsUserAndToken()
    {
        Preferences::instance().setString(
            "user_data", QString::fromUtf8(QJsonDocument(userMap(3)).toJson()));
        auto c = makeController();
        QCoro::waitFor(c->loadUserData());
        QVERIFY(!c->isLoggedIn());
        QCOMPARE(sessionBearerToken(), QString());

        SecureAppStorage::instance().saveAuthToken(QStringLiteral("tok-9"));
        Preferences::instance().setString("user_data", QStringLiteral("{broken"));
        // Only the start of the warning is matched, as the reason after it comes from the failed
        // parse.
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("^Error loading user data: ")));
        QCoro::waitFor(c->loadUserData());
        QVERIFY(!c->isLoggedIn());
    }

    // Data is cleared only when both tenants are known and differ: 3 against 7 clears, while 3
    // against 3, an unset tenant or an answer without one does not. 1e300 fits no int and is
    // treated like no usable tenant.
    void tenantChange_data()
    {
        QTest::addColumn<int>("configured");
        QTest::addColumn<std::optional<double>>("incoming");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("other tenant") << 3 << std::optional<double>(7) << true;
        QTest::newRow("same tenant") << 3 << std::optional<double>(3) << false;
        QTest::newRow("no tenant configured") << 0 << std::optional<double>(7) << false;
        QTest::newRow("no tenant in answer") << 3 << std::optional<double>() << false;
        QTest::newRow("tenant beyond an integer") << 3 << std::optional<double>(1e300) << false;
    }
    void tenantChange()
    {
        QFETCH(int, configured);
        QFETCH(std::optional<double>, incoming);
        QFETCH(bool, cleared);
        if (configured)
            configureStore(configured);
        auto* db = ServiceRegistry::instance().put(new DatabaseService);
        // This row is the marker: whether it is still there after the login tells if the database
        // was cleared.
        QVERIFY(db->saveBranchSettings(3, { { "city", "Pune" } }).ok());
        auto c = makeController();
        // The message is expected in the clearing row alone; asking for it in the others would
        // fail them.
        if (cleared)
            QTest::ignoreMessage(QtInfoMsg, "Tenant changed from 3 to 7 - clearing local database");
        login(*c, userMap(incoming));
        QCOMPARE(!db->getBranchSettings(3)->has_value(), cleared);
        if (!cleared)
            return;
        // The data now belongs to the new tenant: the next login clears nothing.
        QCOMPARE(StoreInfoManager::tenantId(), 7);
        // The marker is written again, so the second login with tenant 7 would be caught if it
        // cleared once more.
        QVERIFY(db->saveBranchSettings(3, { { "city", "Pune" } }).ok());
        login(*c, userMap(7));
        QVERIFY(db->getBranchSettings(3)->has_value());
    }

    // The clearing step can fail in two ways, by returning an error text or by throwing, and both
    // must end the same.
    void failedClearKeepsTheOldTenant_data()
    {
        QTest::addColumn<bool>("throws");
        QTest::newRow("reports an error") << false;
        QTest::newRow("throws") << true;
    }
    // The login itself still succeeds. The saved tenant stays 3, so the next login with tenant 7
    // sees the difference again and makes a second attempt, which brings the count to 2.
    void failedClearKeepsTheOldTenant()
    {
        QFETCH(bool, throws);
        configureStore(3);
        auto c = makeController();
        AuthSessionServices services;
        int clears = 0;
        services.clearLocalData = [&] {
            ++clears;
            if (throws)
                throw std::runtime_error("disk full");
            return QStringLiteral("disk full");
        };
        c->setServices(services);
        login(*c, userMap(7));
        QCOMPARE(clears, 1);
        QCOMPARE(StoreInfoManager::tenantId(), 3);
        QVERIFY(c->isLoggedIn());
        login(*c, userMap(7));
        QCOMPARE(clears, 2); // tried again next time
    }

    // Logout has to tell the server who is leaving and still forget everything locally, while the
    // store configuration survives.
    void logoutNotifiesAndClears()
    {
        configureStore(3);
        QList<Navigation> navigations;
        auto c = makeController(&navigations);
        login(*c, userMap(3));
        SecureAppStorage::instance().saveAppSettings({ { "companyName", "Kav" } });
        // A login does not write this key, so it is planted by hand to show that logout removes it
        // as well.
        Preferences::instance().setString("auth_token", "legacy");
        calls.clear();
        QCoro::waitFor(c->logout());

        const auto sent = fake->requestsTo("/auth/logout");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("POST"));
        // The notice still carries the token of the session being ended, although the token is
        // gone from the controller afterwards.
        QCOMPARE(sent.first().header("Authorization"), QByteArray("Bearer tok-1"));
        QStringList order;
        // Picks out the headers the application sets and skips those added by the network layer.
        // The filter ignores case, but the comparison below uses the spelling as sent, so both
        // order and spelling are checked.
        for (const QByteArray& name : sent.first().headerNames())
            if (QStringList { "content-type", "accept", "x-api-key", "x-tenant", "authorization",
                    "x-branch-id" }
                    .contains(QString::fromLatin1(name).toLower()))
                order << QString::fromLatin1(name);
        QCOMPARE(order,
            (QStringList { "Content-Type", "Accept", "x-api-key", "X-Tenant", "Authorization",
                "X-Branch-Id" }));

        QVERIFY(!c->isLoggedIn());
        QCOMPARE(c->authToken(), QString());
        QCOMPARE(c->userMobile(), QString());
        QCOMPARE(c->loginAtFormatted(), QString());
        QCOMPARE(sessionBearerToken(), QString());
        QVERIFY(!c->mayOpenRoute(QStringLiteral("/menu")));
        for (const char* key :
            { "user_data", "auth_token", "user_mobile", "branch_id", "login_at" })
            QVERIFY2(!Preferences::instance().contains(QLatin1String(key)), key);
        QVERIFY(!SecureAppStorage::instance().getAuthToken());
        QVERIFY(SecureAppStorage::instance().getAppSettings().isEmpty());
        QVERIFY(!StoreInfoManager::storeInfo().isEmpty()); // the store configuration stays
        // The cart is emptied before it is saved; the other way round the old cart would be stored
        // for the next user.
        QCOMPARE(calls, (QStringList { "cart-clear", "cart-save", "payment-reset" }));
        QCOMPARE(navigations.size(), 1);
        QCOMPARE(navigations.first().route, QStringLiteral("/login"));
        // The login replaces the earlier screens, so there is no way back into the ended session.
        QVERIFY(navigations.first().replaceAll);
        QCOMPARE(c->requestedRoute(), QStringLiteral("/login"));
    }

    void logoutForgetsATokenKeptInMemory_data()
    {
        QTest::addColumn<bool>("deleteFails");
        QTest::newRow("secure delete works") << false;
        QTest::newRow("secure delete fails") << true;
    }
    // The secure store could not keep the token, so it lives in memory only:
    // logging out must forget it there as well.
    void logoutForgetsATokenKeptInMemory()
    {
        QFETCH(bool, deleteFails);
        // Swapped in before the controller exists, so its login already meets the failing writes.
        terminal->useSecureStore(secureStore);
        secureStore.failWrites = true;
        auto c = makeController();
        login(*c, userMap(3));
        QVERIFY(!secureStore.data.contains(SecureAppStorage::kAuthTokenKey));
        // The write failed, yet the token is still handed out, so it must be held in memory.
        QCOMPARE(SecureAppStorage::instance().getAuthToken(), std::optional<QString>("tok-1"));

        secureStore.failRemoves = deleteFails;
        QCoro::waitFor(c->logout());
        QVERIFY(!c->isLoggedIn());
        // With a failing delete as well, the token must still not come back from memory.
        QCOMPARE(SecureAppStorage::instance().getAuthToken(), std::nullopt);
    }

    // An empty token leaves nothing to tell the server, so no request goes out, but the local
    // session is cleared and the login opens as usual.
    void logoutWithoutTokenSendsNothing()
    {
        QList<Navigation> navigations;
        auto c = makeController(&navigations);
        login(*c, userMap(3), QString());
        QCoro::waitFor(c->logout());
        QVERIFY(fake->requests().isEmpty());
        QVERIFY(!c->isLoggedIn());
        QVERIFY(!Preferences::instance().contains("user_data"));
        QCOMPARE(navigations.size(), 1);
    }

    // Logout and clock-out are held to the same rule, so one test runs both paths.
    void silentServerCannotHoldTheSession_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("logout") << "/auth/logout";
        QTest::newRow("clock-out") << "/pos/employee/session/clock-out";
    }
    // A back office that never answers cannot keep the session open, and
    // its notice gives up after the usual request time-out.
    void silentServerCannotHoldTheSession()
    {
        QFETCH(QString, path);
        FakeResponse silent;
        silent.neverAnswer = true;
        fake->on("POST", path, silent);
        QList<Navigation> navigations;
        auto c = makeController(&navigations);
        login(*c, userMap(3));
        // The task is kept and not waited for: the server stays silent and the clock stands still,
        // so waiting would block here.
        auto task = path == QLatin1String("/auth/logout") ? c->logout() : c->clockOut();
        QTRY_COMPARE(fake->requestsTo(path).size(), 1);
        QVERIFY(!task.isReady());
        // All of this holds while the request is still open, so the local session ends without
        // waiting for the answer.
        QVERIFY(!c->isLoggedIn());
        QCOMPARE(sessionBearerToken(), QString());
        QVERIFY(!Preferences::instance().contains("user_data"));
        QVERIFY(!SecureAppStorage::instance().getAuthToken());
        QCOMPARE(navigations.size(), 1);
        QCOMPARE(navigations.first().route, QStringLiteral("/login"));

        // One millisecond short of the limit the notice must still be waiting; the next
        // millisecond ends it.
        clock->advance(ApiService::kStandardTimeoutMs - 1);
        QVERIFY(!task.isReady());
        // The path is escaped so that its characters are matched literally inside the pattern.
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QRegularExpression::escape(path)
                + QStringLiteral(" notification failed: TimeoutException")));
        clock->advance(1);
        QVERIFY(task.isReady());
        // The late failure of the notice must not open the login a second time.
        QCOMPARE(navigations.size(), 1);
    }

    // An exception in one step is reported with the name of that step, and the steps after it
    // still run: the token is removed and the login opens.
    void failingStepStillEndsOnLogin()
    {
        QList<Navigation> navigations;
        auto c = makeController(&navigations);
        login(*c, userMap(3));
        AuthSessionServices services;
        services.saveCartToStorage = [] { throw std::runtime_error("cart file locked"); };
        c->setServices(services);
        QTest::ignoreMessage(QtWarningMsg, "Error during logout: cart: cart file locked");
        QCoro::waitFor(c->logout());
        QVERIFY(!c->isLoggedIn());
        QVERIFY(!SecureAppStorage::instance().getAuthToken());
        QCOMPARE(navigations.size(), 1);
        QCOMPARE(navigations.first().route, QStringLiteral("/login"));
    }

    // With till management on but no till callbacks set, clock-out does not stop to ask; it sends
    // its notice and ends the session directly.
    void clockOutWithoutTillOrReport()
    {
        configureStore(3, true); // till management on, but no till controller
        QList<Navigation> navigations;
        auto c = makeController(&navigations);
        login(*c, userMap(3));
        QCoro::waitFor(c->clockOut());
        QCOMPARE(fake->requestsTo("/pos/employee/session/clock-out").size(), 1);
        QCOMPARE(
            fake->requestsTo("/pos/employee/session/clock-out").first().header("Authorization"),
            QByteArray("Bearer tok-1"));
        QVERIFY(!c->isLoggedIn());
        QCOMPARE(navigations.size(), 1);
        QCOMPARE(navigations.first().route, QStringLiteral("/login"));
    }

    // The sales-report permission splits clock-out in two. clockOut() only opens the report and
    // leaves session and server untouched; completeClockOut() then sends the notice and goes to
    // the login.
    void clockOutWithSalesReportOpensEndOfShift()
    {
        QList<Navigation> navigations;
        auto c = makeController(&navigations);
        login(*c, userMap(3, { QStringLiteral("sales-report") }));
        QCoro::waitFor(c->clockOut());
        QVERIFY(fake->requests().isEmpty());
        QVERIFY(c->isLoggedIn());
        QCOMPARE(navigations.size(), 1);
        QCOMPARE(navigations.first().route, QStringLiteral("/end-shift-report"));
        QCOMPARE(navigations.first().arguments, (QVariantMap { { "clockOutMode", true } }));
        // The report opens on top of the current screen, since the session is still running.
        QVERIFY(!navigations.first().replaceAll);

        QCoro::waitFor(c->completeClockOut());
        QCOMPARE(fake->requestsTo("/pos/employee/session/clock-out").size(), 1);
        QCOMPARE(navigations.last().route, QStringLiteral("/login"));
    }

    // With an open till, clockOut() checks the till, shows the closing sheet and stops there. The
    // rest of the clock-out hangs on the callback given to the sheet.
    void clockOutClosesAnOpenTillFirst()
    {
        configureStore(3, true);
        QList<Navigation> navigations;
        auto c = makeController(&navigations);
        login(*c, userMap(3));
        std::function<void()> closed;
        AuthSessionServices services;
        services.hasActiveTillSession = [] { return true; };
        services.checkCurrentTillSession = [this]() -> QCoro::Task<> {
            calls << "till-check";
            co_return;
        };
        services.showTillClosingSheet = [&](std::function<void()> onClosed) -> QCoro::Task<> {
            calls << "till-sheet";
            // Keeps the callback instead of calling it, so the test decides when the till counts
            // as closed.
            closed = std::move(onClosed);
            co_return;
        };
        c->setServices(services);
        // Drops the entries written by the login, leaving those of the clock-out.
        calls.clear();
        QCoro::waitFor(c->clockOut());
        QCOMPARE(calls, (QStringList { "till-check", "till-sheet" }));
        QVERIFY(c->isLoggedIn()); // nothing ends until the till is closed
        QVERIFY(navigations.isEmpty());
        // Calling an empty std::function would throw, so the callback is checked first.
        QVERIFY(closed);
        closed();
        // The callback returns no task to wait on, so the test watches for the request instead.
        QTRY_COMPARE(fake->requestsTo("/pos/employee/session/clock-out").size(), 1);
        QVERIFY(!c->isLoggedIn());
        QCOMPARE(navigations.last().route, QStringLiteral("/login"));
    }

    // The setting decides, not the till: a session is reported as open, but with till management
    // off the sheet stays closed and clock-out runs through.
    void tillOffSkipsTheSheet()
    {
        configureStore(3, false);
        auto c = makeController();
        login(*c, userMap(3));
        bool sheet = false;
        AuthSessionServices services;
        services.hasActiveTillSession = [] { return true; };
        services.showTillClosingSheet = [&](std::function<void()>) -> QCoro::Task<> {
            sheet = true;
            co_return;
        };
        c->setServices(services);
        QCoro::waitFor(c->clockOut());
        QVERIFY(!sheet);
        QVERIFY(!c->isLoggedIn());
    }
};

// No test here needs a window, so a core application without the GUI is enough.
QTEST_GUILESS_MAIN(TestAuthController)
#include "tst_auth_controller.moc"
