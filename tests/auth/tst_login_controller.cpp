/*
 * Drives the login controller against a scripted back office, a clock moved by hand and a local
 * database, and reads the outcome from the session, the preferences, the stored branch information
 * and the routes it asked for. Each test builds its own LoginFixture, registers the answers before
 * the call that asks for them, then either runs the login to its end or keeps the task and moves
 * the clock while it is pending. Time-outs count on that clock, so a test waits for the request to
 * arrive before it advances. Most tests take their cases from a _data function of the same name.
 * For the exit test the program starts itself a second time, and main() sends that process down a
 * separate path.
 */
#include "ApiHttpOverrides.h"
#include "AppPaths.h"
#include "DemoSeed.h"
#include "LoginFixture.h"
#include "LogCapture.h"
#include "Preferences.h"
#include "ReplyArrival.h"
#include "SecureAppStorage.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QProcess>

#include <optional>

namespace {
// The log checks search the console for this text, so it has to stay something that no ordinary
// log line would contain by chance.
const QString kPin = QStringLiteral("482915");

// Builds the key from the controller's own prefix, so the test reads and seeds the very counter
// the controller uses. The id at the end gives each employee a separate count: for 41 the key is
// the prefix followed by "41".
QString failCount(int id)
{
    return LoginController::kFailCountPrefix + QString::number(id);
}
// The value under this key is a date-time as ISO text with milliseconds, the moment the lockout
// ends; offlineLockout reads it back in that form.
QString lockout(int id)
{
    return LoginController::kLockoutPrefix + QString::number(id);
}
// Stored settings of a branch without till management: the first screen
// is chosen at once.
QJsonObject tillOff()
{
    return { { "posSettings", QJsonObject { { "till_management_enabled", false } } } };
}
}

// The PIN login: the request, the employee list, offline login with its
// lockout, the first screen and the branch refresh after login.
class TestLoginController : public QObject {
    Q_OBJECT
    std::optional<LogCapture> log; // the console, passed on to Qt Test's

private slots:
    // Qt Test runs this before the first init(), which dereferences the optional, so the capture
    // has to exist by then. Passing the lines on matters for employeeListOnline: its
    // ignoreMessage() expectations are met only if Qt Test still sees the warnings.
    void initTestCase() { log.emplace(LogCapture::PassOn::yes); }
    // Ends the capture while Qt Test is still running, since the test object itself lives on in
    // main() until after qExec() has returned.
    void cleanupTestCase() { log.reset(); }
    // Runs before each test function and each data row, so a check for leaked text sees the lines
    // of its own row and no earlier ones.
    void init() { log->clear(); }

    // ---------------------------------------------------------- the request

    void loginRequest_data()
    {
        QTest::addColumn<bool>("device");
        QTest::addColumn<QString>("deviceId");
        QTest::addColumn<QString>("deviceType");
        QTest::newRow("configured device") << true << "9"
                                           << "pos";
        // With no stored device the two fields are still sent, as "0" and an empty type; they are
        // not dropped from the body.
        QTest::newRow("no device") << false << "0"
                                   << "";
    }
    void loginRequest()
    {
        QFETCH(bool, device);
        QFETCH(QString, deviceId);
        QFETCH(QString, deviceType);
        LoginFixture f;
        // The fixture's store information comes with a device. Reading the whole object and saving
        // it back without that one key leaves the other settings, such as the branch, in place.
        if (!device) {
            QJsonObject store = StoreInfoManager::storeInfo();
            store.remove("device");
            StoreInfoManager::saveStoreInfo(store);
        }
        // Puts a token in the session first, so that the missing Authorization header below shows
        // the request leaves it out, and not merely that there was none to send.
        setSessionBearerToken(QStringLiteral("old-session"));
        // A 400 ends the login straight after the request, so none of the steps that follow a
        // successful login run in this test.
        f.fake->on("POST", "/auth/pin-login",
            FakeResponse::json(QJsonObject { { "errors", QJsonObject {} } }, 400));
        f.runLogin(kPin);
        const auto requests = f.fake->requestsTo("/auth/pin-login");
        QCOMPARE(requests.size(), 1);
        const RecordedRequest& r = requests.first();
        QCOMPARE(r.method, QByteArray("POST"));
        QVERIFY(!r.hasHeader("Authorization"));
        QCOMPARE(r.header("x-api-key"), QByteArray("k"));
        const QJsonObject body = r.json();
        // QJsonObject::keys() comes back sorted, so one comparison with a sorted list shows both
        // that the four fields are there and that nothing else is sent.
        QCOMPARE(body.keys(), (QStringList { "device_id", "device_type", "email", "pin" }));
        QCOMPARE(body.value("email").toString(), QStringLiteral("asha.rao@outlet.test"));
        QCOMPARE(body.value("pin").toString(), kPin);
        QCOMPARE(body.value("device_id").toString(), deviceId);
        QCOMPARE(body.value("device_type").toString(), deviceType);
    }

    // A silent back office: after 8 s the login takes the offline path.
    void loginGivesUpAfterEightSeconds()
    {
        LoginFixture f;
        FakeResponse silent;
        silent.neverAnswer = true;
        f.fake->on("POST", "/auth/pin-login", silent);
        // The task is kept and not waited for, because the test has to move the clock while the
        // login is still pending.
        auto task = f.login->login(QStringLiteral("a@b.c"), kPin);
        // The request must have arrived before the clock moves; time advanced earlier would pass
        // before the login had begun to wait for its answer.
        QTRY_COMPARE(f.fake->requestsTo("/auth/pin-login").size(), 1);
        // Stops one millisecond short of the limit. Running the events gives a time-out set too
        // early the chance to fire, and isLoading() would then be false; the one further
        // millisecond makes it 8000.
        f.clock->advance(7999);
        QCoreApplication::processEvents();
        QVERIFY(f.login->isLoading());
        f.clock->advance(1);
        QCoro::waitFor(std::move(task));
        QVERIFY(!f.login->isLoading());
        // No employee was selected in this test, so the offline path has nobody to check the PIN
        // for and asks for one to be picked from the list.
        QCOMPARE(f.login->errorMessage(),
            QStringLiteral(
                "No internet connection. Please select an employee from the list and try again."));
    }

    void loginFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("validation text")
            << 400 << QByteArray(R"({"errors":{"validation":"Wrong PIN"}})") << "Wrong PIN";
        // An errors object without a validation text falls back to the general message. The token
        // in this body must reach neither the session nor the console, which loginFailures()
        // checks for each row.
        QTest::newRow("empty errors")
            << 400 << QByteArray(R"({"errors":{},"token":"tok-SECRET-77"})")
            << "Invalid credentials";
        QTest::newRow("null validation")
            << 400 << QByteArray(R"({"errors":{"validation":null}})") << "Invalid credentials";
        QTest::newRow("other status with message")
            << 403 << QByteArray(R"({"message":"Account disabled","token":"tok-SECRET-77"})")
            << "Account disabled";
        // A server error on the PIN login is reported as a failed login. The roster request treats
        // the same status differently: unservedRosterGivesTheOfflineList shows it leading to the
        // offline list.
        QTest::newRow("other status without message") << 500 << QByteArray("{}") << "Login failed";
        // Status 200 alone is no login: without a user object the answer is refused, although it
        // carries a token.
        QTest::newRow("success without user")
            << 200 << QByteArray(R"({"token":"tok-SECRET-77","message":"ok"})")
            << "Invalid user data in response";
        // A user of the wrong JSON kind is told apart from a missing one and ends in the general
        // message for unexpected errors.
        QTest::newRow("user not an object")
            << 200 << QByteArray(R"({"token":"tok-SECRET-77","user":"asha"})")
            << "An unexpected error occurred";
        QTest::newRow("not JSON") << 200 << QByteArray("<html>")
                                  << "Invalid server response. Please try again.";
    }
    void loginFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        LoginFixture f;
        // The roster is served, loaded and an employee picked first, so the failure meets the page
        // in the state in which a cashier would press Login.
        f.serveRoster({ LoginFixture::employee(41, "Asha Rao") });
        f.loadUsers();
        f.select(41);
        FakeResponse answer;
        answer.status = status;
        answer.body = body;
        f.fake->on("POST", "/auth/pin-login", answer);
        f.runLogin(kPin);
        QCOMPARE(f.login->errorMessage(), message);
        QVERIFY(!f.login->isLoading());
        // No session, no live token, no navigation.
        QVERIFY(!f.auth->isLoggedIn());
        QCOMPARE(sessionBearerToken(), QString());
        QVERIFY(!Preferences::instance().contains("user_data"));
        QVERIFY(f.navigations.isEmpty());
        QCOMPARE(f.loginsCompleted, 0);
        // Looks through everything printed since init(), the roster load included; on failure the
        // offending line itself is shown.
        for (const QString& line : log->texts()) {
            QVERIFY2(!line.contains(kPin), qPrintable(line));
            QVERIFY2(!line.contains("tok-SECRET"), qPrintable(line));
        }
    }

    // ---------------------------------------------------------- online login

    // Whether the till comes first is a branch setting. Stored settings
    // decide at once, the refresh running beside the first screen (a box
    // that an earlier login left holding only the contact document hides
    // nothing), and a late answer that turns the till on sends the cashier
    // to "Open Till". A terminal with none waits for the refresh a short
    // while, then opens "Open Till" waiting for the branch, which it still
    // does when the answer never comes or is refused. The branch answer is
    // held and let go on the Clock: at once (0), after that many ms, never
    // (-1, the client gives up at 30 s) or refused (-2).
    void firstScreenBesideTheBranchRefresh_data()
    {
        QTest::addColumn<QJsonValue>("stored"); // the stored rule; null: a fresh terminal
        QTest::addColumn<int>("answerAt");
        QTest::addColumn<bool>("recordTill");
        QTest::addColumn<QStringList>("navigations");
        QTest::addColumn<qint64>("firstFrom"); // the Clock ms the first screen opened in
        QTest::addColumn<qint64>("firstBefore");
        QTest::addColumn<bool>("tillAfter");
        QTest::addColumn<bool>("waitingAfter"); // "Open Till" still waits for the branch
        const QJsonValue fresh;
        const qint64 wait = LoginController::kFreshTerminalWaitMs;
        const QStringList till { "/till-opening" };
        const QStringList dashboard { "/dashboard" };
        const QStringList late { "/dashboard", "/till-opening" };
        // The columns after the name are the stored rule, the answer time, the rule in the answer,
        // the routes, the window for the first screen, the rule kept afterwards and whether the
        // wait goes on.
        QTest::newRow("stored, answer at once") << QJsonValue(true) << 0 << true << till << 0ll << 1000ll << true << false;
        QTest::newRow("stored, answer at 25 s") << QJsonValue(true) << 25000 << true << till << 0ll << 1000ll << true << false;
        QTest::newRow("stored, no answer") << QJsonValue(true) << -1 << true << till << 0ll << 1000ll << true << false;
        // The refused answer brings no rule, so the stored "on" stays in force and the recordTill
        // value of this row plays no part.
        QTest::newRow("stored, refused") << QJsonValue(true) << -2 << false << till << 0ll << 1000ll << true << false;
        QTest::newRow("stored on, now off") << QJsonValue(true) << 0 << false << till << 0ll << 1000ll << false << false;
        // The only row with two routes: the stored "off" opens the dashboard at once, and the
        // answer released at 3000 ms turns the till on and adds "/till-opening".
        QTest::newRow("stored off, now on at 3 s") << QJsonValue(false) << 3000 << true << late << 0ll << 1000ll << true << false;
        QTest::newRow("fresh, answer at once") << fresh << 0 << true << till << 0ll << 1000ll << true << false;
        QTest::newRow("fresh, answer at 1 s") << fresh << 1000 << true << till << 1000ll << wait << true << false;
        QTest::newRow("fresh, off at once") << fresh << 0 << false << dashboard << 0ll << 1000ll << false << false;
        QTest::newRow("fresh, answer at 3 s") << fresh << 3000 << true << till << wait << 3000ll << true << false;
        // The wait has run out before the answer comes, so "Open Till" is already showing. An
        // answer that turns the till off ends the waiting and is stored, but sends nobody to
        // another screen.
        QTest::newRow("fresh, off at 3 s") << fresh << 3000 << false << till << wait << 3000ll << false << false;
        // The wait, not the client's 30 s limit, decides when the screen opens. The window is a
        // second wide because the test moves the clock in steps and does not hit the limit to the
        // millisecond.
        QTest::newRow("fresh, no answer") << fresh << -1 << true << till << wait << wait + 1000 << false << true;
        // A refusal is known at once, so the screen opens in the first second instead of after the
        // full wait; the branch's rule is still unknown, so the waiting goes on.
        QTest::newRow("fresh, refused") << fresh << -2 << false << till << 0ll << 1000ll << false << true;
    }
    void firstScreenBesideTheBranchRefresh()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(int, answerAt);
        QFETCH(bool, recordTill);
        QFETCH(QStringList, navigations);
        QFETCH(qint64, firstFrom);
        QFETCH(qint64, firstBefore);
        QFETCH(bool, tillAfter);
        QFETCH(bool, waitingAfter);
        QJsonObject extra;
        // A null rule leaves "posSettings" out altogether, which is what makes the terminal a
        // fresh one; a stored false would count as a rule.
        if (!stored.isNull())
            extra.insert("posSettings", QJsonObject { { "till_management_enabled", stored } });
        LoginFixture f(true, extra);
        if (!stored.isNull()) {
            // What an earlier login left in the branch settings box.
            QVERIFY(f.db->saveBranchSettings(3,
                QVariantMap { { "_branch_contact", QVariantMap { { "name", "Harbour" } } } }));
            StoreInfoManager::refreshBranchSettingsFromStore();
        }
        FakeResponse record = FakeResponse::envelope(QJsonObject { { "id", 3 },
            { "pos_settings", QJsonObject { { "till_management_enabled", recordTill } } } });
        // Holds the answer for the timed rows and for -1 alike. What sets -1 apart is that the
        // loop below never lets it go.
        record.held = answerAt != 0;
        // Replaces the whole response, the held flag set just above included, so the refusal goes
        // out as soon as the branch is asked for.
        if (answerAt == -2)
            record = FakeResponse::failure(500, "down");
        f.fake->on("GET", "/admin/setting/branch/show/3", record);
        f.fake->on("POST", "/auth/pin-login",
            FakeResponse::json(LoginFixture::loginAnswer(41, "tok-1", { "dashboard" })));
        const qint64 start = f.clock->monotonicMs();
        QList<qint64> at;
        // Stamps each navigation with the time on the Clock since the start, so the windows in the
        // data rows do not depend on how fast the machine is.
        QObject::connect(f.auth, &AuthController::navigationRequested,
            [&] { at << f.clock->monotonicMs() - start; });

        // Not waited for here: the loop below has to run the events and move the Clock while the
        // login and its refresh are under way.
        auto login = f.login->login("asha.rao@outlet.test", kPin);
        bool released = false;
        // Counts real time, unlike the Clock, so a login that never gets to its background refresh
        // ends the loop instead of hanging the run. The row with no answer needs about 30000 / 50
        // = 600 rounds of 5 ms, some 3 s, and stays well inside it.
        const QDeadlineTimer limit(60000);
        // The clock moves only while no answer but the held branch record is
        // on its way: the login's own round trips take the real time they
        // need without the waits on the clock running out under them.
        const auto othersRunning = [] {
            const QNetworkAccessManager& client = *ApiHttpOverrides::client();
            return repliesRunning(client, QString())
                - repliesRunning(client, QStringLiteral("/admin/setting/branch/show/3"));
        };
        // The first entry in the background spy marks the end of the refresh that follows the
        // login, and with it the end of the whole sequence under test.
        while (f.background->isEmpty() && !limit.hasExpired()) {
            // Lets real network events through before the loop looks at the clock again; without
            // it no reply would ever arrive.
            QTest::qWait(5);
            // Releases the held record once, in the first round that finds the Clock at or past
            // the wanted time. The rows with 0, -1 and -2 never come in here.
            if (answerAt > 0 && !released && f.clock->monotonicMs() - start >= answerAt) {
                f.fake->releaseHeld();
                released = true;
            }
            // Asks the spy again because the refresh may have ended during the wait above. Steps
            // of 50 ms are small against the windows of the data rows: 1000 ms is reached after 20
            // of them.
            if (f.background->isEmpty() && othersRunning() == 0)
                f.clock->advance(50);
        }
        QVERIFY(!f.background->isEmpty());
        QVERIFY(!f.login->isLoading());
        QCOMPARE(f.login->errorMessage(), QString());
        // Compared before the times are read: each row expects at least one route, so a run
        // without navigation stops here and first() below is not called on an empty list.
        QCOMPARE(f.navigations, navigations);
        // The window includes its start and excludes its end. For "fresh, answer at 1 s" the
        // screen must open at 1000 ms or later, yet before the fresh terminal's wait is over.
        QVERIFY2(at.first() >= firstFrom && at.first() < firstBefore, qPrintable(QString::number(at.first())));
        // Reads the rule as it is stored after the refresh, which is what the next login on this
        // terminal will start from.
        QCOMPARE(StoreInfoManager::tillManagementEnabled(), tillAfter);
        QCOMPARE(TillRuleWait::instance().waiting(), waitingAfter);
        QVERIFY(!f.login->choosingFirstScreen());
    }

    // A fresh terminal whose branch answer failed keeps "Open Till" waiting;
    // Retry asks the branch again and its answer ends the wait.
    void retryAsksTheBranchAgain()
    {
        LoginFixture f(true);
        f.fake->on("GET", "/admin/setting/branch/show/3", FakeResponse::failure(500, "down"));
        f.fake->on("POST", "/auth/pin-login",
            FakeResponse::json(LoginFixture::loginAnswer(41, "tok-1", { "dashboard" })));
        f.runLogin(kPin);
        // The refresh may have ended within runLogin() already. Then wait() would look for a
        // second signal and time out, so the entries already there are asked about first.
        QVERIFY(!f.background->isEmpty() || f.background->wait());
        QCOMPARE(f.navigations, QStringList { "/till-opening" });
        TillRuleWait& rule = TillRuleWait::instance();
        QVERIFY(rule.waiting());

        rule.retry(); // still refused
        // One request came from the login and one from this retry. The count tells that the branch
        // was really asked again.
        QTRY_COMPARE(f.fake->requestsTo("/admin/setting/branch/show/3").size(), 2);
        QVERIFY(rule.waiting());

        // Registers a new answer for the same path in place of the refusal, so the next retry gets
        // a record with the till rule.
        f.fake->on("GET", "/admin/setting/branch/show/3", FakeResponse::envelope(QJsonObject { { "id", 3 },
            { "pos_settings", QJsonObject { { "till_management_enabled", true } } } }));
        // The spy has to exist before retry(), or a change signalled early would be missed and
        // wait() would time out.
        QSignalSpy settled(&rule, &TillRuleWait::waitingChanged);
        rule.retry();
        QVERIFY(settled.wait());
        QVERIFY(!rule.waiting());
        QVERIFY(StoreInfoManager::tillManagementEnabled());
        // The answer changes the rule but opens no second screen, as the cashier is on "Open Till"
        // already.
        QCOMPARE(f.navigations, QStringList { "/till-opening" });
    }

    void onlineLoginOpensTheFirstScreen_data()
    {
        QTest::addColumn<bool>("till");
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<QString>("route");
        // The till rule outranks the permissions: the dashboard permission alone would lead to
        // "/dashboard", as the next row shows.
        QTest::newRow("till on, even with dashboard")
            << true << QStringList { "dashboard" } << "/till-opening";
        QTest::newRow("dashboard") << false << QStringList { "dashboard" } << "/dashboard";
        // With the till off and no dashboard permission the menu is the screen that remains.
        QTest::newRow("neither") << false << QStringList { "items_edit" } << "/menu";
    }
    void onlineLoginOpensTheFirstScreen()
    {
        QFETCH(bool, till);
        QFETCH(QStringList, permissions);
        QFETCH(QString, route);
        // The rule is stored in each row, as true or as false, so the first screen is chosen
        // without waiting for the branch.
        LoginFixture f(
            true, { { "posSettings", QJsonObject { { "till_management_enabled", till } } } });
        f.serveRoster({ LoginFixture::employee(41, "Asha Rao") });
        f.loadUsers();
        f.select(41);
        // a running lockout of this employee goes with the online login
        Preferences::instance().setInt(failCount(41), 3);
        // An end this far ahead is certainly still running on the test clock. The online login
        // succeeds all the same, since a lockout holds back offline attempts only.
        Preferences::instance().setString(lockout(41), "2099-01-01T00:00:00.000");
        f.fake->on("POST", "/auth/pin-login",
            FakeResponse::json(LoginFixture::loginAnswer(41, "tok-SECRET-77", permissions)));
        f.runLogin(kPin);

        QCOMPARE(f.login->errorMessage(), QString());
        QCOMPARE(f.navigations, QStringList { route });
        QCOMPARE(f.loginsCompleted, 1);
        QCOMPARE(sessionBearerToken(), QStringLiteral("tok-SECRET-77"));
        QCOMPARE(f.auth->userName(), QStringLiteral("Asha Rao"));
        // Both keys have to go. A leftover count of 3 would let two wrong offline PINs start the
        // next lockout, instead of five.
        QVERIFY(!Preferences::instance().contains(failCount(41)));
        QVERIFY(!Preferences::instance().contains(lockout(41)));
        // the credential is cached for the next offline login
        const auto cached = f.db->verifyOfflinePin(41, kPin);
        // A value comes back only if the PIN typed online was cached with the credential, so this
        // checks the employee, the PIN and the token together.
        QVERIFY(cached.value.has_value());
        QCOMPARE(cached.value->authToken, QStringLiteral("tok-SECRET-77"));
        QCOMPARE(cached.value->branchId, 3);

        // in the background: branch record, then default access for branch 1
        QVERIFY(!f.background->isEmpty() || f.background->wait());
        // One request each: the refresh asks for the branch once and does not repeat the call
        // beside the first screen.
        QCOMPARE(f.fake->requestsTo("/admin/setting/branch/show/3").size(), 1);
        const auto access = f.fake->requestsTo("/admin/default-access");
        QCOMPARE(access.size(), 1);
        QCOMPARE(access.first().json(), (QJsonObject { { "branch_id", 1 } }));
        // The background calls must already carry the token of this login, so the session has to
        // be set before the refresh starts.
        QCOMPARE(access.first().header("Authorization"), QByteArray("Bearer tok-SECRET-77"));
        // Placed after the wait for the background work, so the lines logged by the refresh are
        // searched as well as those of the login.
        for (const QString& line : log->texts()) {
            QVERIFY2(!line.contains(kPin), qPrintable(line));
            QVERIFY2(!line.contains("tok-SECRET"), qPrintable(line));
        }
    }

    // The back office logged in someone else than the employee picked.
    void credentialOfAnotherEmployeeIsNotCached()
    {
        LoginFixture f(true, tillOff());
        f.serveRoster({ LoginFixture::employee(41, "Asha Rao") });
        f.loadUsers();
        f.select(41);
        // Employee 41 is picked, but the answer is for 77. The login itself still goes through, as
        // the route below shows.
        f.fake->on("POST", "/auth/pin-login", FakeResponse::json(LoginFixture::loginAnswer(77)));
        f.runLogin(kPin);
        QCOMPARE(f.navigations, QStringList { "/menu" });
        // Nothing is filed under either id. A credential of 77 kept under 41 would let a later
        // offline login of 41 open the session of 77.
        QVERIFY(!f.db->verifyOfflinePin(41, kPin).value);
        QVERIFY(!f.db->verifyOfflinePin(77, kPin).value);
    }

    void loginWithoutTokenHasAnEmptySession()
    {
        LoginFixture f;
        QJsonObject answer = LoginFixture::loginAnswer(41);
        // Takes the token out of an otherwise complete answer: the user is logged in, and both
        // places that hold the token stay empty.
        answer.remove("token");
        f.fake->on("POST", "/auth/pin-login", FakeResponse::json(answer));
        f.runLogin(kPin);
        QVERIFY(f.auth->isLoggedIn());
        QCOMPARE(sessionBearerToken(), QString());
        QCOMPARE(f.auth->authToken(), QString());
    }

    // ---------------------------------------------------------- employees

    void employeeListOnline()
    {
        LoginFixture f;
        // Ben's 10 keeps him off the online list, while Cleo, for whom an empty value is passed in
        // that place, stays on it.
        f.serveRoster({ LoginFixture::employee(1, "Asha Rao"),
            LoginFixture::employee(2, "Ben Ode", 10), LoginFixture::employee(3, "Cleo Dunn", {}) });
        f.loadUsers();
        QList<qint64> ids;
        for (const UserModel& u : f.login->filteredUsers())
            ids << u.id;
        QCOMPARE(ids, (QList<qint64> { 1, 3 }));
        // All three are cached, Ben included, because the cache keeps the roster before the
        // filter; the offline list later shows inactive staff from it.
        QCOMPARE(f.db->getCachedEmployees().value.size(), 3);
        const auto requests = f.fake->requestsTo("/pos/users");
        QCOMPARE(requests.first().query.queryItemValue("branch_id"), QStringLiteral("3"));
        QVERIFY(!f.login->isLoading());

        // search: trimmed, any case, name, e-mail or role
        f.login->setSearchText(QStringLiteral("  CLEO "));
        QCOMPARE(f.login->filteredCount(), 1);
        f.login->setSearchText(QStringLiteral("pos operator"));
        // Asha and Cleo both have this role. The count is 2 and not 3 because Ben was taken out
        // before the search is applied.
        QCOMPARE(f.login->filteredCount(), 2);
        // selecting writes "name (role)" without narrowing the list
        f.select(3);
        // This text is written into the same field the search uses. Taken as a search it would
        // match neither a name nor a role on its own, so the count below shows that the previous
        // filter still holds.
        QCOMPARE(f.login->searchText(), QStringLiteral("Cleo Dunn (POS Operator)"));
        QCOMPARE(f.login->filteredCount(), 2);

        // an entry with a text id is left out (and logged); the rest is the
        // list, and the roster is cached as it came
        f.serveRoster({ QJsonObject { { "id", "7" }, { "name", "X" } }, LoginFixture::employee(1, "Asha Rao") });
        // Both expectations must be set before the load that prints the warnings. They also act as
        // checks: Qt Test fails the test if an announced message does not appear.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Error parsing employee: employee \"id\""));
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression("^\\[LoginController\\] Skipping unreadable entry \"data\\[0\\]\""));
        f.loadUsers();
        // The id "7" is text and not a number, so that entry is dropped alone and the rest of the
        // answer still becomes the list.
        QCOMPARE(f.login->allUsers().size(), 1);
        QCOMPARE(f.login->allUsers().first().id, 1);
        // The cache counts the unreadable entry too, which is why it holds 2 where the list has 1.
        QCOMPARE(f.db->getCachedEmployees().value.size(), 2);
    }

    void employeeQuery_data()
    {
        QTest::addColumn<int>("branch");
        QTest::addColumn<bool>("hasQuery");
        // Branch 0 stands for no branch, so the parameter is left out altogether and not sent as
        // "branch_id=0".
        QTest::newRow("branch 0") << 0 << false;
        QTest::newRow("branch 12") << 12 << true;
    }
    void employeeQuery()
    {
        QFETCH(int, branch);
        QFETCH(bool, hasQuery);
        LoginFixture f(true, { { "branchId", branch } });
        FakeResponse unavailable;
        unavailable.status = 503;
        f.fake->on("GET", "/pos/users", unavailable);
        // Calls the API service directly, so the text and the connectivity flag can be read before
        // the controller turns them into a list.
        const ApiResponse r = QCoro::waitFor(f.api->fetchEmployees());
        QCOMPARE(r.message, QStringLiteral("Failed to fetch employees. Status code: 503"));
        QVERIFY(r.isConnectivityError); // the login page takes its offline list
        const RecordedRequest req = f.fake->requestsTo("/pos/users").first();
        // The query is looked at although the answer was a 503, since the fake records the request
        // whatever it replies.
        QCOMPARE(req.query.hasQueryItem("branch_id"), hasQuery);
        if (hasQuery)
            QCOMPARE(req.query.queryItemValue("branch_id"), QString::number(branch));
    }

    void roleText_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("role");
        // The rows follow the order of precedence: "role" if it is not empty, then "role_name",
        // then a text chosen by "role_id", and last "Unknown Role".
        QTest::newRow("role") << QByteArray(R"({"role":"Cashier","role_name":"X"})") << "Cashier";
        QTest::newRow("empty role, role_name")
            << QByteArray(R"({"role":"","role_name":"Host"})") << "Host";
        QTest::newRow("role id 2") << QByteArray(R"({"role_id":2})") << "User";
        QTest::newRow("role id 5") << QByteArray(R"({"role_id":5})") << "Branch Manager";
        QTest::newRow("nothing") << QByteArray("{}") << "Unknown Role";
    }
    void roleText()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, role);
        const auto user = UserModel::fromJson(QJsonDocument::fromJson(json).object());
        QVERIFY(user);
        QCOMPARE(user->role, role);
        // No row gives a status or a name, so these are the defaults: 5, and "Unknown". An entry
        // without an id is accepted here as well.
        QCOMPARE(user->status, 5);
        QCOMPARE(user->name, QStringLiteral("Unknown"));
    }

    // A number no integer holds is an entry of the wrong kind.
    void employeeNumberOutOfRange_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("key");
        // Each row breaks one number and keeps the rest valid, so the key named in the error can
        // only be the broken one.
        QTest::newRow("id") << QByteArray(R"({"id":1e30,"name":"a"})") << "id";
        QTest::newRow("role id") << QByteArray(R"({"id":1,"role_id":1e30})") << "role_id";
        // 2^63 is one more than the largest 64-bit integer, 9223372036854775807, so this is the
        // smallest positive whole number that must be refused.
        QTest::newRow("branch id 2^63")
            << QByteArray(R"({"id":1,"branch_id":9223372036854775808})") << "branch_id";
        QTest::newRow("status") << QByteArray(R"({"id":1,"status":-1e30})") << "status";
    }
    void employeeNumberOutOfRange()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, key);
        QString error;
        // On failure the user is empty and the reason arrives through the pointer; the text names
        // the key, which is what an entry skipped in the roster is logged with.
        QVERIFY(!UserModel::fromJson(QJsonDocument::fromJson(json).object(), &error));
        QCOMPARE(error, QStringLiteral("employee \"%1\" has the wrong kind").arg(key));
    }

    // What a cached credential is filed under: the answer must be the
    // employee's own, and its branch a whole number; one no integer holds
    // is neither.
    void credentialFiling_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("own");
        QTest::addColumn<QString>("branch"); // "-": none, "throws"
        QTest::newRow("own, branch 3") << QByteArray(R"({"id":41,"branch_id":3})") << true << "3";
        // The id is cut to a whole number before it is compared: 41.7 becomes 41 and counts as the
        // employee's own. The branch is stricter, as the row with 2.5 shows.
        QTest::newRow("fraction cut") << QByteArray(R"({"id":41.7})") << true << "-";
        // A null branch is read like an absent one, as none, and does not throw.
        QTest::newRow("someone else")
            << QByteArray(R"({"id":42,"branch_id":null})") << false << "-";
        // An id no integer holds cannot equal 41, so the answer counts as somebody else's; it is
        // refused without an exception.
        QTest::newRow("id beyond an integer") << QByteArray(R"({"id":1e300})") << false << "-";
        QTest::newRow("branch as text")
            << QByteArray(R"({"id":41,"branch_id":"3"})") << true << "throws";
        QTest::newRow("branch fraction")
            << QByteArray(R"({"id":41,"branch_id":2.5})") << true << "throws";
        QTest::newRow("branch 2^63")
            << QByteArray(R"({"id":41,"branch_id":9223372036854775808})") << true << "throws";
        QTest::newRow("branch beyond an integer")
            << QByteArray(R"({"id":41,"branch_id":-1e300})") << true << "throws";
    }
    void credentialFiling()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, own);
        QFETCH(QString, branch);
        const QJsonObject user = QJsonDocument::fromJson(json).object();
        QCOMPARE(LoginController::answerIsFor(user, 41), own);
        // Folds the three possible outcomes into one text, so a single column can hold them: the
        // number, "-" for no branch, and "throws".
        QString read;
        try {
            // An empty optional means the answer names no branch; a branch of the wrong kind is an
            // exception, so the two cannot be mistaken for each other.
            const std::optional<qint64> b = LoginController::answerBranch(user);
            read = b ? QString::number(*b) : QStringLiteral("-");
        } catch (const std::exception& e) {
            QCOMPARE(
                QString::fromUtf8(e.what()), QStringLiteral("\"branch_id\" is not an integer"));
            read = QStringLiteral("throws");
        }
        QCOMPARE(read, branch);
    }

    // The offline list skips a stored roster entry that has a credential; an
    // entry whose id no integer holds has none and is no employee: it is
    // left out, the others stay.
    void offlineListOfStoredRoster_data()
    {
        QTest::addColumn<QByteArray>("roster");
        QTest::addColumn<QString>("ids"); // "throws": no list
        // JSON has one number type, so 3.0 is the same id as 3 and Cleo is recognised as the
        // employee who has a credential. The result is 3 from the credential, then 1 from the
        // roster.
        QTest::newRow("credential first, not twice")
            << QByteArray(R"([{"id":1,"name":"Zed"},{"id":3.0,"name":"Cleo"}])") << "3,1";
        QTest::newRow("id beyond an integer")
            << QByteArray(R"([{"id":1e300,"name":"Zed"},{"id":2,"name":"Ana"}])") << "3,2";
    }
    void offlineListOfStoredRoster()
    {
        QFETCH(QByteArray, roster);
        QFETCH(QString, ids);
        // The one credential handed over in each row; its id 3 is what the roster entries are
        // compared with.
        CachedEmployeeCredential cleo;
        cleo.employeeId = 3;
        cleo.name = QStringLiteral("Cleo");
        cleo.branchId = 3;
        QString read;
        try {
            // Filled by offlineEmployees() through the pointer: how many entries at the head of
            // the list come from credentials. It is 1 in both rows, whatever the roster holds.
            qsizetype withCredential = 0;
            QStringList list;
            for (const UserModel& u : LoginController::offlineEmployees({ cleo },
                     QJsonDocument::fromJson(roster).array().toVariantList(), &withCredential))
                list << QString::number(u.id);
            QCOMPARE(withCredential, 1);
            read = list.join(QLatin1Char(','));
        } catch (const std::exception&) {
            read = QStringLiteral("throws");
        }
        QCOMPARE(read, ids);
    }

    // Offline: credentials of 7 days or less first, then the rest of the
    // roster, inactive staff included.
    void employeeListOffline()
    {
        LoginFixture f;
        f.serveRoster(
            { LoginFixture::employee(1, "Zed Amon"), LoginFixture::employee(2, "Ben Ode", 10),
                LoginFixture::employee(3, "Cleo Dunn"), LoginFixture::employee(4, "Dev Iyer") });
        // Loaded while still online, because this is what fills the cached roster that the offline
        // list is built from further down.
        f.loadUsers();
        f.db->cacheEmployeeCredential("t3", 3, 3, "Cleo Dunn", kPin, "Chef", {});
        // The two credentials are cached a day apart, so one jump of seven days puts them on
        // either side of the limit.
        f.clock->advance(qint64(1) * 24 * 3600 * 1000);
        f.db->cacheEmployeeCredential("t1", 3, 1, "Zed Amon", kPin, "Chef", {});
        // Zed's credential is exactly 7 days old at this point and still counts; Cleo's is 1 + 7 =
        // 8 and does not.
        f.clock->advance(qint64(7) * 24 * 3600 * 1000); // Cleo's is 8 days old now
        f.goOffline();
        f.loadUsers();
        QList<qint64> ids;
        for (const UserModel& u : f.login->allUsers())
            ids << u.id;
        // Zed comes first through the valid credential. Cleo's has run out, so that employee takes
        // an ordinary place in the rest of the roster, and Ben with status 10 is listed too.
        QCOMPARE(ids, (QList<qint64> { 1, 2, 3, 4 }));
    }

    // A roster the back office does not serve (a server error, or silence
    // past the standard limit) gives the offline list, and the employee with
    // a credential logs in offline once the PIN login is left too. A refusal
    // other than a server error keeps the list as it was.
    void unservedRosterGivesTheOfflineList_data()
    {
        QTest::addColumn<int>("status"); // 0: no answer at all
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("offlineList");
        QTest::newRow("silent") << 0 << QByteArray() << true;
        QTest::newRow("500 JSON") << 500 << QByteArray(R"({"message":"boom"})") << true;
        QTest::newRow("502 HTML page")
            << 502 << QByteArray("<!DOCTYPE html><h1>Bad Gateway</h1>") << true;
        // The back office did answer, and said no, so the offline list is not a substitute. The
        // page is fresh, so the list it keeps is an empty one.
        QTest::newRow("403 keeps the list") << 403 << QByteArray(R"({"message":"no"})") << false;
    }
    void unservedRosterGivesTheOfflineList()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, offlineList);
        LoginFixture f;
        // Gives employee 3 the credential that both puts the entry at the head of the offline list
        // and lets the login at the end of the test succeed.
        f.db->cacheEmployeeCredential("tok-cached", 3, 3, "Cleo Dunn", kPin, "Chef",
            QJsonObject { { "id", 3 }, { "name", "Cleo Dunn" }, { "branch_id", 3 } }.toVariantMap());
        // A fresh page: the roster was cached by an earlier run.
        QVERIFY(f.db->saveEmployees({ LoginFixture::employee(1, "Zed Amon").toVariantMap(),
            LoginFixture::employee(3, "Cleo Dunn").toVariantMap() }));
        FakeResponse answer;
        // Status 0 is only this test's mark for silence; with neverAnswer set, no reply is sent
        // and the status and body have no effect.
        answer.neverAnswer = status == 0;
        answer.status = status;
        answer.body = body;
        f.fake->on("GET", "/pos/users", answer);
        FakeResponse silent;
        silent.neverAnswer = true;
        f.fake->on("POST", "/auth/pin-login", silent);

        auto load = f.login->fetchUsers();
        QTRY_COMPARE(f.fake->requestsTo("/pos/users").size(), 1);
        // Only the silent row needs the clock. One millisecond before the limit the load must
        // still be running, and with the last one it must give up.
        if (status == 0) {
            f.clock->advance(ApiService::kStandardTimeoutMs - 1);
            QCoreApplication::processEvents();
            QVERIFY(f.login->isLoading());
            f.clock->advance(1);
        }
        // The rows with an answer finish as soon as the reply is read, the silent one after its
        // time-out; both are waited for here in real time.
        QTRY_VERIFY(!f.login->isLoading());
        QCoro::waitFor(std::move(load));
        QList<qint64> ids;
        for (const UserModel& u : f.login->filteredUsers())
            ids << u.id;
        // Employee 3 leads although the roster was saved with 1 first, because the credential goes
        // ahead of the roster.
        QCOMPARE(ids, offlineList ? (QList<qint64> { 3, 1 }) : QList<qint64> {});
        if (!offlineList)
            return;

        f.select(3);
        auto login = f.login->login(QStringLiteral("cleo.dunn@outlet.test"), kPin);
        QTRY_COMPARE(f.fake->requestsTo("/auth/pin-login").size(), 1);
        // The PIN login has a limit of its own, 8 s, after which it checks the cached credential.
        f.clock->advance(8000);
        QTRY_VERIFY(!f.login->isLoading());
        QCoro::waitFor(std::move(login));
        QVERIFY2(f.auth->isLoggedIn(), qPrintable(f.login->errorMessage()));
        // The session runs on the token stored with the credential, as the back office never gave
        // one.
        QCOMPARE(f.auth->authToken(), QStringLiteral("tok-cached"));
        f.offline = true; // an offline login runs no background refresh
    }

    // ---------------------------------------------------------- offline

    // The page left while its controller waits: when the answer (or, for
    // the silent login, the clock's time-out) comes, nothing is written,
    // nobody is logged in and no screen opens.
    void controllerGoneBeforeTheAnswer_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("silent");
        QTest::newRow("employee list answered") << "roster" << false;
        QTest::newRow("login answered") << "login" << false;
        // The row that would log in offline if the controller were still there: the time-out is
        // what sends a login to the cached credential.
        QTest::newRow("login timed out on the clock") << "login" << true;
    }
    void controllerGoneBeforeTheAnswer()
    {
        QFETCH(QString, call);
        QFETCH(bool, silent);
        LoginFixture f;
        f.serveRoster({ LoginFixture::employee(41, "Asha Rao") });
        FakeResponse answer = FakeResponse::json(LoginFixture::loginAnswer(41));
        answer.neverAnswer = silent;
        f.fake->on("POST", "/auth/pin-login", answer);
        // With the back office silent, the cached credential is what an
        // offline login would use.
        f.db->cacheEmployeeCredential("tok-cached", 3, 41, "Asha Rao", kPin, "Chef",
            QJsonObject { { "id", 41 }, { "name", "Asha Rao" }, { "branch_id", 3 } }
                .toVariantMap());
        // Sets the employee directly and loads no list. A load would store the roster, and the
        // check further down that the cache is empty would mean nothing.
        f.login->setSelectedUser(UserModel::fromJson(LoginFixture::employee(41, "Asha Rao")));

        // The coroutine runs up to its first wait within this call, so the request is under way
        // when the controller is deleted.
        QCoro::Task<> task = call == "roster"
            ? f.login->fetchUsers()
            : f.login->login(QStringLiteral("asha.rao@outlet.test"), kPin);
        const QString path = call == "roster" ? "/pos/users" : "/auth/pin-login";
        // An answer is read only once the events run: the controller goes
        // first. A silent back office is waited for until the request is in.
        if (silent)
            QTRY_COMPARE(f.fake->requestsTo(path).size(), 1);
        // Destroys the controller while its coroutine is suspended, as leaving the page does. The
        // pointer is cleared with it, so nothing later goes through it to the freed object.
        delete f.login;
        f.login = nullptr;
        // The time-out has to fall after the deletion, so the clock moves only now.
        if (silent)
            f.clock->advance(8000);
        // The task must still come to an end without its controller; otherwise this wait would not
        // return.
        QCoro::waitFor(std::move(task));

        // One request and no more: the code after the wait neither repeats the call nor goes on
        // with the next one.
        QCOMPARE(f.fake->requestsTo(path).size(), 1);
        QCOMPARE(f.db->getCachedEmployees().value, QVariantList {});
        QVERIFY(!f.auth->isLoggedIn());
        QCOMPARE(f.loginsCompleted, 0);
        QCOMPARE(f.navigations, QStringList {});
    }

    void offlineLockout()
    {
        LoginFixture f;
        f.serveRoster({ LoginFixture::employee(41, "Asha Rao") });
        f.loadUsers();
        f.db->cacheEmployeeCredential("tok-cached", 3, 41, "Asha Rao", kPin, "Chef",
            QJsonObject {
                { "id", 41 }, { "name", "Asha Rao" }, { "phone", "98450" }, { "branch_id", 3 } }
                .toVariantMap());
        f.goOffline();
        f.select(41);
        Preferences& prefs = Preferences::instance();
        const QString wrong = QStringLiteral("000000");
        // Four wrong PINs stay one below the limit: they are counted but lock nothing.
        for (int i = 1; i <= 4; ++i)
            f.runLogin(wrong);
        QCOMPARE(f.login->errorMessage(),
            QStringLiteral("No internet connection, and this PIN could not be verified offline."));
        QCOMPARE(prefs.getInt(failCount(41)), 4);
        QVERIFY(!prefs.contains(lockout(41)));

        // The fifth wrong PIN turns the count into a lockout. The counter is removed and an end
        // time written in its place, so counting starts afresh once the lockout is over.
        f.runLogin(wrong);
        QVERIFY(!prefs.contains(failCount(41)));
        // The clock has not moved since the fixture was made, so the end is its start plus 300 s,
        // five minutes.
        QCOMPARE(QDateTime::fromString(prefs.getString(lockout(41)), Qt::ISODateWithMs),
            LoginFixture::start().addSecs(300));

        const QString locked
            = QStringLiteral("Too many incorrect offline PIN attempts. Please try "
                             "again in a few minutes, or connect to the internet.");
        // One second remains, and even the right PIN is refused: the lockout is checked before the
        // PIN.
        f.clock->advance(299 * 1000);
        f.runLogin(kPin);
        QCOMPARE(f.login->errorMessage(), locked);
        QVERIFY(!f.auth->isLoggedIn());

        // At exactly 300 s the lockout is over; its end time no longer belongs to it.
        f.clock->advance(1000);
        f.runLogin(kPin);
        QCOMPARE(f.login->errorMessage(), QString());
        QVERIFY(f.auth->isLoggedIn());
        QCOMPARE(f.auth->authToken(), QStringLiteral("tok-cached"));
        QCOMPARE(f.navigations, QStringList { "/menu" });
        QCOMPARE(f.loginsCompleted, 1);
        // A successful offline login clears the expired end time as well, so neither key is left
        // behind.
        QVERIFY(!prefs.contains(failCount(41)));
        QVERIFY(!prefs.contains(lockout(41)));
    }

    void offlineCredentialAge_data()
    {
        QTest::addColumn<qint64>("ageHours");
        QTest::addColumn<bool>("accepted");
        // Age counts in whole days: 7 * 24 + 23 = 191 hours is still 7 days, while 192 hours make
        // 8. A credential therefore works up to, but not including, the end of its eighth day.
        QTest::newRow("7 days 23 h") << qint64(7 * 24 + 23) << true;
        QTest::newRow("8 days") << qint64(8 * 24) << false;
    }
    void offlineCredentialAge()
    {
        QFETCH(qint64, ageHours);
        QFETCH(bool, accepted);
        LoginFixture f;
        f.serveRoster({ LoginFixture::employee(41, "Asha Rao") });
        f.loadUsers();
        f.select(41);
        f.db->cacheEmployeeCredential("tok-cached", 3, 41, "Asha Rao", kPin, "Chef",
            QVariantMap { { "id", 41 }, { "name", "Asha Rao" } });
        // Only the clock ages the credential; it was stored at the fixture's start time just
        // before.
        f.clock->advance(ageHours * 3600 * 1000);
        f.goOffline();
        f.runLogin(kPin);
        QCOMPARE(f.auth->isLoggedIn(), accepted);
    }

    void offlineWithoutDatabase()
    {
        // The fixture is built without a database. The employee list still loads from the back
        // office, so someone can be picked and the login gets as far as the offline check.
        LoginFixture f(false);
        f.serveRoster({ LoginFixture::employee(41, "Asha Rao") });
        f.loadUsers();
        f.select(41);
        f.goOffline();
        f.runLogin(kPin);
        QCOMPARE(f.login->errorMessage(),
            QStringLiteral("Offline login is not available on this device."));
    }

    // ---------------------------------------------------------- branch refresh

    void branchOrderTypes_data()
    {
        QTest::addColumn<QByteArray>("branch");
        QTest::addColumn<QByteArray>("expected");
        // The tenant's types are the base and the branch's are laid over them: takeaway comes from
        // the tenant, delivery is 1 at the branch and beats the tenant's false, dine_in exists at
        // the branch alone. The number 1 counts as true.
        QTest::newRow("branch over tenant")
            << QByteArray(R"({"order_types":{"delivery":1,"dine_in":false},
                 "tenant":{"order_types":{"takeaway":true,"delivery":false}}})")
            << QByteArray(R"({"takeaway":true,"delivery":true,"dine_in":false})");
        // A null at the branch is treated as absent. The text "yes" is no true value, so takeaway
        // ends up false.
        QTest::newRow("tenant alone")
            << QByteArray(R"({"order_types":null,"tenant":{"order_types":{"takeaway":"yes"}}})")
            << QByteArray(R"({"takeaway":false})");
        QTest::newRow("none keeps the stored")
            << QByteArray(R"({"licenses":{}})") << QByteArray(R"({"counter":true})");
        // A tenant of the wrong kind stops the whole update: the branch's delivery, valid by
        // itself, is not taken over either.
        QTest::newRow("tenant not an object keeps the stored") << QByteArray(
            R"({"order_types":{"delivery":1},"tenant":"x"})") << QByteArray(R"({"counter":true})");
    }
    void branchOrderTypes()
    {
        QFETCH(QByteArray, branch);
        QFETCH(QByteArray, expected);
        // The stored "counter" tells the two outcomes apart. It is missing from the result where
        // new types are taken, so they replace the stored set and are not merged into it.
        LoginFixture f(true, { { "orderTypes", QJsonObject { { "counter", true } } } });
        QJsonObject answer = LoginFixture::loginAnswer(41);
        answer.insert("branch", QJsonDocument::fromJson(branch).object());
        // Runs the refresh alone, without a login before it, on an answer shaped like the one the
        // PIN login gives.
        QCoro::waitFor(f.login->_refreshBranchInfo(answer));
        QCOMPARE(StoreInfoManager::storeInfo().value("orderTypes").toObject(),
            QJsonDocument::fromJson(expected).object());
    }

    // The stored branch the local branch record is refreshed for.
    void storedBranchIds_data()
    {
        QTest::addColumn<QJsonValue>("branchId");
        QTest::addColumn<qint64>("branch"); // 0: none
        QTest::newRow("whole") << QJsonValue(3) << qint64(3);
        QTest::newRow("zero") << QJsonValue(0) << qint64(0);
        // A fraction or a text is not rounded or converted into an id; it counts as no branch.
        QTest::newRow("fraction") << QJsonValue(3.5) << qint64(0);
        QTest::newRow("text") << QJsonValue("3") << qint64(0);
        QTest::newRow("beyond 64 bits") << QJsonValue(1e300) << qint64(0);
        // This is 2^63, just past the 64-bit range. The largest 64-bit integer has no exact double
        // and rounds up to this same value, so a plain comparison with it as a double would let
        // this one through.
        QTest::newRow("just beyond 64 bits") << QJsonValue(9223372036854775808.0) << qint64(0);
    }
    void storedBranchIds()
    {
        QFETCH(QJsonValue, branchId);
        QFETCH(qint64, branch);
        QCOMPARE(LoginController::storedBranchId({ { "branchId", branchId } }).value_or(0), branch);
    }

    void branchRecordWinsForTaxes()
    {
        LoginFixture f(true, { { "outletType", "Restaurant" } });
        // The record and the login answer overlap in "taxes" only, so the checks can tell which
        // source each stored value came from.
        const QJsonObject record { { "id", 3 }, { "phone", "0207" }, { "address", "1 Quay" },
            { "city", "Leeds" }, { "taxes", QJsonObject { { "vat", 20 } } },
            { "pos_settings",
                QJsonObject { { "receipt_template_config", QJsonObject { { "logo", true } } } } } };
        f.fake->on("GET", "/admin/setting/branch/show/3", FakeResponse::envelope(record));
        QJsonObject answer = LoginFixture::loginAnswer(41);
        answer.insert("branch",
            QJsonObject { { "taxes", QJsonObject { { "gst", 5 } } },
                { "licenses", QJsonObject { { "food", "F1" } } } });
        QCoro::waitFor(f.login->_refreshBranchInfo(answer));
        const QJsonObject info = StoreInfoManager::storeInfo();
        // The record's taxes replace those of the login answer as a whole: "gst" is gone, not
        // merged in beside "vat".
        QCOMPARE(info.value("taxes").toObject(), (QJsonObject { { "vat", 20 } }));
        // The record says nothing about licences, so the ones from the login answer remain.
        QCOMPARE(info.value("licenses").toObject(), (QJsonObject { { "food", "F1" } }));
        QCOMPARE(info.value("branchPhone").toString(), QStringLiteral("0207"));
        // Stored as "Restaurant" before; the refresh writes the outlet type back in lower case.
        QCOMPARE(info.value("outletType").toString(), QStringLiteral("restaurant"));
        QCOMPARE(BranchInfoManager::branchPhone(), QStringLiteral("0207"));
        // The template is kept in the preferences as JSON text. It is parsed before comparing, so
        // spacing and key order do not matter.
        QCOMPARE(QJsonDocument::fromJson(
                     Preferences::instance().getString("receipt_template_config").toUtf8())
                     .object(),
            (QJsonObject { { "logo", true } }));
        // Checks the saved text as well as the values in memory, since only the saved one survives
        // a restart.
        QVERIFY(Preferences::instance().getString("store_info").contains("0207"));
    }

    // A configuration set up without its names (the demo's) takes them from
    // the branch record; names it has stay.
    void branchNamesFillTheMissingOnes_data()
    {
        QTest::addColumn<QJsonValue>("storedBranch");
        QTest::addColumn<QJsonValue>("storedTenant");
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("tenant");
        // The two names are missing in different ways: the branch name is stored but empty, the
        // tenant name is not stored at all. Both count as missing.
        QTest::newRow("missing") << QJsonValue("") << QJsonValue(QJsonValue::Undefined)
                                 << "Harbour St" << "Demo Kitchen";
        QTest::newRow("kept") << QJsonValue("Quay") << QJsonValue("Quay Foods") << "Quay" << "Quay Foods";
    }
    void branchNamesFillTheMissingOnes()
    {
        QFETCH(QJsonValue, storedBranch);
        QFETCH(QJsonValue, storedTenant);
        QJsonObject stored { { "branchName", storedBranch } };
        // An undefined value marks a key to be left out, which a data column could not express
        // with an empty text.
        if (!storedTenant.isUndefined())
            stored.insert("tenantName", storedTenant);
        LoginFixture f(true, stored);
        f.fake->on("GET", "/admin/setting/branch/show/3",
            FakeResponse::envelope(QJsonObject { { "id", 3 }, { "name", "Harbour St" },
                { "tenant", QJsonObject { { "id", 3 }, { "name", "Demo Kitchen" } } } }));
        QCoro::waitFor(f.login->_refreshBranchInfo(LoginFixture::loginAnswer(41)));
        // QTEST compares with the column of that name in the current row, which is why "branch"
        // and "tenant" are not fetched above.
        QTEST(StoreInfoManager::tenantName(), "tenant");
        QTEST(StoreInfoManager::storeInfo().value("branchName").toString(), "branch");
        QTEST(BranchInfoManager::branchName(), "branch");
    }

    // The branch answer may carry secrets: the console shows its size only.
    void branchRecordBodyIsNeverLogged()
    {
        LoginFixture f;
        f.fake->on("GET", "/admin/setting/branch/show/3",
            FakeResponse::envelope(QJsonObject { { "id", 3 }, { "name", "SECRET-BODY-TEXT" } }));
        // The good answer comes first: the name read back proves that the text was received and
        // parsed, so its absence from the console is not for want of data.
        const auto branch = QCoro::waitFor(f.api->fetchBranchById(3));
        QVERIFY(branch);
        QCOMPARE(branch->name, QStringLiteral("SECRET-BODY-TEXT"));
        // An error page in place of JSON: the result is empty, and the page must not be quoted in
        // the log line about it.
        FakeResponse html;
        html.status = 404;
        html.body = "<!DOCTYPE html><p>SECRET-BODY-TEXT</p>";
        f.fake->on("GET", "/admin/setting/branch/show/3", html);
        QVERIFY(!QCoro::waitFor(f.api->fetchBranchById(3)));
        // A well-formed envelope whose data is an array and not a branch object. It too gives an
        // empty result, and this is the third way in which a body could be printed.
        f.fake->on("GET", "/admin/setting/branch/show/3", FakeResponse::envelope(QJsonArray {}));
        QVERIFY(!QCoro::waitFor(f.api->fetchBranchById(3)));
        for (const QString& line : log->texts())
            QVERIFY2(!line.contains("SECRET-BODY-TEXT"), qPrintable(line));
    }

    void featureFlags_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<bool>("fromDefaults");
        // Only a real true switches a flag on: the number 1 becomes false here, whereas the order
        // types take 1 as true.
        QTest::newRow("answer used")
            << 200
            << QByteArray(R"({"status":true,"data":{"caller_id":true,"inventory_advanced":1}})")
            << QByteArray(R"({"caller_id":true,"inventory_advanced":false})") << false;
        // An answer without "status" is not used even with status code 200, so its caller_id is
        // dropped and the defaults apply as a whole.
        QTest::newRow("no status")
            << 200 << QByteArray(R"({"data":{"caller_id":true}})")
            << QByteArray(R"({"inventory_advanced":true,"table_reservation":true})") << true;
        QTest::newRow("500") << 500 << QByteArray("{}")
                             << QByteArray(
                                    R"({"inventory_advanced":true,"table_reservation":true})")
                             << true;
    }
    void featureFlags()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, expected);
        QFETCH(bool, fromDefaults);
        LoginFixture f;
        FakeResponse answer;
        answer.status = status;
        answer.body = body;
        f.fake->on("GET", "/pos/feature-flags", answer);
        const QMap<QString, bool> flags = QCoro::waitFor(f.api->fetchFeatureFlags());
        // Turned into a JSON object so that the full set of flags is compared; an extra or a
        // missing one fails the test.
        QJsonObject got;
        for (auto it = flags.begin(); it != flags.end(); ++it)
            got.insert(it.key(), it.value());
        QCOMPARE(got, QJsonDocument::fromJson(expected).object());
        // Tells the caller whether the flags are the branch's own or stand in for an answer that
        // could not be used.
        QCOMPARE(f.api->featureFlagsFromDefaults, fromDefaults);
    }

    // The demo outlet of scripts/run: its PIN logs in, another is refused.
    void demoOutlet_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("message");
        // An empty route means that no screen may open, and an empty message that the login
        // succeeded.
        QTest::newRow("demo PIN") << "246810"
                                  << "/dashboard"
                                  << "";
        QTest::newRow("wrong PIN") << "111111"
                                   << ""
                                   << "Invalid PIN. Please try again.";
    }
    void demoOutlet()
    {
        QFETCH(QString, pin);
        QFETCH(QString, route);
        QFETCH(QString, message);
        // The till rule is stored as off, so the demo login leads to the dashboard and not to
        // "Open Till".
        LoginFixture f(true, tillOff());
        // Registers the demo's answers on the fake, so it must come before the first request. The
        // roster and the PIN check below are both answered from it.
        DemoSeed::seed(*f.fake);
        f.loadUsers();
        QCOMPARE(f.login->allUsers().size(), 2);
        f.select(101);
        // The e-mail is taken from the loaded employee, because the seeded login belongs to that
        // account and not to the fixture's usual one.
        f.runLogin(pin, f.login->selectedUser()->email);
        QCOMPARE(f.login->errorMessage(), message);
        QCOMPARE(f.navigations, route.isEmpty() ? QStringList {} : QStringList { route });
    }

    // ---------------------------------------------------------- exit

    // Exit ends the process at once with code 0, the local database closed.
    void exitEndsTheProcess()
    {
        TestEnv env;
        QProcess child;
        QStringList environment = env.processEnvironment();
        // main() looks for this variable and takes the path of exitChild() instead of running the
        // tests.
        environment << QStringLiteral("BRELVO_EXIT_CHILD=1");
        child.setEnvironment(environment);
        // Starts this same executable again, so the child needs no program of its own.
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        // exitChild() returns 3 or 4 on its own ways out, so 0 can only come from exitApp().
        QCOMPARE(child.exitCode(), 0);
        // Qt's message handler writes qInfo() lines to standard error, so that is the stream to
        // read.
        const QString out = QString::fromUtf8(child.readAllStandardError());
        // Shows that the child got as far as the open database and the running helper, and did not
        // end earlier for some other reason.
        QVERIFY2(out.contains("exit child ready"), qPrintable(out));
        QVERIFY2(!out.contains("not reached"), qPrintable(out));
        // the database's lock files are gone: it was closed
        QDir folder(env.supportDir() + QStringLiteral("/brelvo"));
        // Without this check a wrong path would give an empty list and the test for lock files
        // would pass for nothing.
        QVERIFY(folder.exists());
        QVERIFY2(folder.entryList({ "*.lock" }, QDir::Files).isEmpty(),
            qPrintable(folder.entryList().join(',')));
    }
};

// The child of exitEndsTheProcess: a terminal with the database open and a
// scale helper running presses Exit.
static int exitChild()
{
    AppPaths::setApplicationIdentity();
    auto* db = ServiceRegistry::instance().put(new DatabaseService);
    // A code of its own, so a database that did not open is not taken for a failure of Exit.
    if (!db->initialize())
        return 3;
    QProcess helper;
    // Stands in for a scale helper: a process that would go on for 30 s by itself, longer than an
    // immediate exit takes.
    helper.start(QStringLiteral("sleep"), { QStringLiteral("30") });
    // Makes sure there is a running process to end; terminate() on one that has not started would
    // show nothing.
    helper.waitForStarted();
    LoginController controller(nullptr, nullptr);
    LoginServices services;
    // The lambda refers to the local helper, which was declared before the controller and so
    // outlives it.
    services.killScaleHelpers = [&helper] { helper.terminate(); };
    controller.setServices(services);
    qInfo("exit child ready");
    controller.exitApp();
    // Reached only if exitApp() returns. The parent looks for this text and would also see the 4.
    qInfo("not reached");
    return 4;
}

int main(int argc, char** argv)
{
    // The application object comes first on both paths, as QProcess, the timers and the event loop
    // rely on it.
    QCoreApplication app(argc, argv);
    // Checked before any test runs; otherwise the child would start the whole suite and with it
    // further children.
    if (qEnvironmentVariableIsSet("BRELVO_EXIT_CHILD"))
        return exitChild();
    TestLoginController test;
    // Returns the number of failed tests, so the process ends with 0 only when all of them passed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_login_controller.moc"
