/*
 * Sets up everything a login test needs in the constructor and takes it down in the destructor, so
 * a test declares one fixture and calls its helpers. The usual path is serveRoster(), loadUsers(),
 * select() and runLogin(), while the signals of the AuthController are collected in navigations
 * and loginsCompleted. Clock, registry and configuration are shared by the process, so two
 * fixtures must not be alive at once.
 */
#pragma once

#include "ApiService.h"
#include "AuthController.h"
#include "BranchInfoManager.h"
#include "Clock.h"
#include "DatabaseService.h"
#include "DotEnv.h"
#include "FakeBackOffice.h"
#include "LoginController.h"
#include "PortReservation.h"
#include "ServiceRegistry.h"
#include "SessionToken.h"
#include "SignedOutTerminal.h"
#include "StoreInfoManager.h"
#include "TillRuleWait.h"

#include <QJsonArray>
#include <QtTest>

#include <memory>

// A signed-out terminal of branch 3, tenant 3, with the real local
// database, a fake back office, the manual clock, and a login controller
// over a registered AuthController.
struct LoginFixture {
    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<SignedOutTerminal> terminal;
    std::unique_ptr<FakeBackOffice> fake;
    // The registry owns the services put into it, so auth, api and db are borrowed pointers; login
    // and background belong to the fixture. Without a database db stays null.
    AuthController* auth = nullptr;
    ApiService* api = nullptr;
    LoginController* login = nullptr; // a test may delete it and clear this
    DatabaseService* db = nullptr;
    QSignalSpy* background = nullptr;
    // Tells the destructor not to wait for a background refresh.
    bool offline = false;
    // A member, so that the reservation lasts as long as the fixture.
    PortReservation closedPort;
    QStringList navigations;
    int loginsCompleted = 0;

    static QDateTime start() { return QDateTime(QDate(2026, 3, 2), QTime(9, 0)); }

    explicit LoginFixture(bool withDatabase = true, const QJsonObject& extraStore = {})
    {
        clock = std::make_unique<ManualClock>(start());
        Clock::setInstance(clock.get());
        terminal = std::make_unique<SignedOutTerminal>();
        fake = std::make_unique<FakeBackOffice>();
        fake->listen();
        fake->on("POST", "/admin/default-access", FakeResponse::envelope(QJsonObject {}));
        fake->on("GET", "/admin/setting/branch/show/3", FakeResponse::failure(404, "missing"));
        useBase(fake->apiBase());
        QJsonObject store { { "tenantId", 3 }, { "branchId", 3 }, { "branchName", "Harbour" },
            { "device", QJsonObject { { "id", 9 }, { "type", "pos" } } } };
        // Extra entries go in after the defaults and win over them: a branchId of 5 replaces the
        // 3.
        for (auto it = extraStore.begin(); it != extraStore.end(); ++it)
            store.insert(it.key(), it.value());
        StoreInfoManager::saveStoreInfo(store);
        ServiceRegistry& registry = ServiceRegistry::instance();
        if (withDatabase) {
            // The database is registered and opened before the controllers are created.
            db = registry.put(new DatabaseService);
            db->initializeOnFirstUse();
            BranchInfoManager::setDatabase(db);
        }
        api = registry.put(new ApiService);
        auth = registry.put(new AuthController);
        // These connections have no context object and hold the fixture's address, so they last
        // until the registry deletes the sender in the destructor.
        QObject::connect(auth, &AuthController::navigationRequested,
            [this](const QString& route, const QVariantMap&, bool) { navigations << route; });
        QObject::connect(auth, &AuthController::loginCompleted, [this] { ++loginsCompleted; });
        login = new LoginController(api, auth);
        // Created right after the controller, so a refresh that ends before anyone waits is still
        // counted.
        background = new QSignalSpy(login, &LoginController::backgroundRefreshFinished);
    }
    ~LoginFixture()
    {
        // An online login's background work ends before the terminal goes.
        if (loginsCompleted > 0 && !offline && background->isEmpty())
            background->wait(10000);
        // A roster or login still coming in is settled while the
        // controller, its registry and the fake are all still there.
        if (login && !QTest::qWaitFor([this] { return !login->isLoading(); }, 10000))
            qWarning("LoginFixture: a request of the login controller is still unanswered");
        delete background;
        // Deleting null does nothing, so a test that deleted the controller and cleared the
        // pointer is fine here.
        delete login;
        TillRuleWait::instance().settle();
        ServiceRegistry::instance().reset();
        BranchInfoManager::reset();
        DatabaseService().closeDatabase();
        fake.reset();
        terminal.reset();
        Clock::setInstance(nullptr);
    }

    static void useBase(const QString& base)
    {
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(base));
    }

    // Aimed at a port nothing listens on: every request is refused.
    void goOffline()
    {
        offline = true;
        QVERIFY(closedPort.holdFree());
        useBase(QStringLiteral("http://127.0.0.1:%1/api").arg(closedPort.port()));
    }

    static QJsonObject employee(int id, const QString& name, std::optional<int> status = 5)
    {
        QJsonObject e { { "id", id }, { "name", name },
            { "email", name.toLower().replace(' ', '.') + "@outlet.test" }, { "role_id", 6 } };
        if (status)
            e.insert("status", *status);
        return e;
    }

    void serveRoster(const QJsonArray& roster)
    {
        fake->on("GET", "/pos/users", FakeResponse::envelope(roster));
    }

    void loadUsers() { QCoro::waitFor(login->fetchUsers()); }

    // Works on the list already loaded, so loadUsers() comes first. QFAIL marks the test as failed
    // but returns from this helper only.
    void select(int id)
    {
        for (const UserModel& u : login->allUsers())
            if (u.id == id)
                return login->setSelectedUser(u);
        QFAIL("employee not in the list");
    }

    // The token, user, branch and permissions stand side by side at the top level, not inside the
    // user.
    static QJsonObject loginAnswer(int userId, const QString& token = QStringLiteral("tok-1"),
        const QStringList& permissions = {})
    {
        QJsonArray list;
        for (const QString& p : permissions)
            list.append(
                QJsonObject { { "id", 1 }, { "title", p }, { "name", p }, { "access", 1 } });
        return QJsonObject { { "success", true }, { "message", "Login successful" },
            { "token", token },
            { "user",
                QJsonObject { { "id", userId }, { "name", "Asha Rao" }, { "phone", "98450" },
                    { "email", "asha.rao@outlet.test" }, { "role", "Cashier" },
                    { "tenant_id", 3 } } },
            { "branch_id", 3 }, { "permission", list } };
    }

    // Blocks until the login task ends, with the event loop running so that the fake server can
    // answer.
    void runLogin(const QString& pin, const QString& email = QStringLiteral("asha.rao@outlet.test"))
    {
        QCoro::waitFor(login->login(email, pin));
    }
};
