/*
 * Sets up the process-wide state a customers test needs and takes it down again. Construction
 * installs the manual clock, points the API settings at the fake server and supplies a staff
 * token; destruction clears the clock and token and resets the service registry. In between, a
 * test calls reach() to go online or offline, openStore() if it needs the box store, and
 * answerCustomers() to script the list. Since clock, token and registry are shared by the process,
 * the lifetimes of two rigs must not overlap.
 */
#pragma once

#include "ApiService.h"
#include "Clock.h"
#include "CustomersController.h"
#include "DatabaseService.h"
#include "DotEnv.h"
#include "FakeBackOffice.h"
#include "FakeReachability.h"
#include "ServiceRegistry.h"
#include "SignedOutTerminal.h"

#include <QJsonArray>
#include <QtTest>

#include <QCoro/QCoroTask>

// A signed-in terminal aimed at a fake back office, on a manual clock, with
// the box store in the test's own folder and reachability the test sets.
struct CustomersRig {
    SignedOutTerminal terminal;
    ManualClock clock { QDateTime(QDate(2025, 3, 1), QTime(10, 5)) };
    FakeBackOffice fake;
    ApiService api;
    // Null until openStore() and reach() fill them. The services sit in the registry, so the rig
    // does not delete them itself.
    DatabaseService* database = nullptr;
    NetworkConnectivityService* network = nullptr;

    CustomersRig()
    {
        Clock::setInstance(&clock);
        if (fake.listen())
            DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(fake.apiBase()));
        ApiService::setStaffTokenLookup([] { return std::optional<QString>("staff-tok"); });
    }
    ~CustomersRig()
    {
        // Close first: the pointer refers to a service in the registry that is reset next.
        if (database)
            database->closeDatabase();
        ServiceRegistry::instance().reset();
        ApiService::setStaffTokenLookup({});
        Clock::setInstance(nullptr);
    }
    bool openStore()
    {
        database = ServiceRegistry::instance().put(new DatabaseService);
        database->closeDatabase(); // the folder of this test's terminal
        return database->initializeOnFirstUse().ok();
    }
    // The core reachability service, connected or not.
    void reach(bool online)
    {
        // A service in the wrong state is replaced by one with the other probes; one in the right
        // state is kept and rechecked.
        if (network && network->isConnected() != online) {
            ServiceRegistry::instance().remove<NetworkConnectivityService>();
            network = nullptr;
        }
        if (!network)
            network = ServiceRegistry::instance().put(online ? probesTo(fake.port()) : offlineProbes());
        QCoro::waitFor(network->recheckNow());
        QCOMPARE(network->isConnected(), online);
    }
    void answerCustomers(const QJsonValue& data)
    {
        fake.on("GET", QStringLiteral("/admin/pos/customers"),
            FakeResponse::json(QJsonObject { { "data", data } }));
    }
    static QJsonObject customer(qint64 id, const QString& name)
    {
        // The id ends the phone number, so 12 gives 9876500012.
        return QJsonObject { { "id", id }, { "name", name }, { "username", name.toLower() },
            { "email", name.toLower() + "@example.in" }, { "branch_id", 1 }, { "phone", "98765000" + QString::number(id) },
            { "status", 5 }, { "country_code", "+91" }, { "messages", 0 } };
    }
    static QStringList names(const QList<Customer>& list)
    {
        QStringList out;
        for (const Customer& c : list)
            out << QStringLiteral("%1:%2").arg(c.id).arg(c.name);
        return out;
    }
    QVariantList cachedRows() const
    {
        // Needs openStore() first. A failed read looks the same as an empty cache.
        const auto rows = database->getCachedCustomers();
        return rows ? *rows : QVariantList {};
    }
};
