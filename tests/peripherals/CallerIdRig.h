/*
 * Sets up everything the caller-ID service needs, lets a test feed it server messages and reads
 * back the effects. The constructor installs process-wide state (clock, environment, staff token,
 * store info, registry) and the destructor takes it down again, so only one rig should be alive at
 * a time. A test stubs the back office's answers, calls make() to build the service, sends events
 * with call(), and then looks at the shown spy, the lookup count, the console lines and the missed
 * calls.
 */
#pragma once

#include "ApiService.h"
#include "AppSnackbar.h"
#include "AppStateController.h"
#include "CallerIdService.h"
#include "Clock.h"
#include "CustomersController.h"
#include "CustomersControllerRegister.h"
#include "DotEnv.h"
#include "FakeBackOffice.h"
#include "LogCapture.h"
#include "ServiceRegistry.h"
#include "SignedOutTerminal.h"
#include "StoreInfoManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <optional>

// A signed-in terminal of branch 12 on a manual clock, aimed at a fake back
// office, with the application state, the back-office client and the
// customer register registered; the service is made by make().
struct CallerIdRig {
    SignedOutTerminal terminal;
    ManualClock clock { QDateTime(QDate(2025, 3, 1), QTime(14, 5)) };
    FakeBackOffice office;
    // Both pointers come from the registry and are not deleted here; they are stale once the
    // registry is reset.
    AppStateController* state = nullptr;
    CustomersController* customers = nullptr;
    std::unique_ptr<CallerIdService> service;
    std::unique_ptr<QSignalSpy> shown;

    std::optional<LogCapture> log; // the console while the rig is up

    explicit CallerIdRig(const QJsonArray& customerRows = {})
    {
        Clock::setInstance(&clock);
        AppSnackbar::instance().reset();
        office.listen();
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(office.apiBase()));
        ApiService::setStaffTokenLookup([] { return std::optional<QString>("staff-tok"); });
        StoreInfoManager::saveStoreInfo(QJsonObject { { "tenantId", 3 }, { "branchId", 12 },
            { "device", QJsonObject { { "id", 9 }, { "terminalIndex", 1 } } } });
        answerCustomers(customerRows);
        ServiceRegistry& registry = ServiceRegistry::instance();
        auto* api = registry.put(new ApiService);
        state = registry.put(new AppStateController);
        customers = registry.put(new CustomersController(api));
        registry.put<CustomerRegister>(new CustomersControllerRegister(customers));
        // Started last, so printed() counts only what is logged after the set-up.
        log.emplace();
    }
    ~CallerIdRig()
    {
        // Copied out before the capture ends, then printed only for a failed test.
        const QStringList lines = log->texts();
        log.reset();
        if (QTest::currentTestFailed())
            for (const QString& line : lines)
                fprintf(stderr, "  | %s\n", qPrintable(line));
        // The spy and the service go before the registry, whose objects the service may still be
        // using.
        shown.reset();
        service.reset();
        ServiceRegistry::instance().reset();
        ApiService::setStaffTokenLookup({});
        AppSnackbar::instance().reset();
        StoreInfoManager::reset();
        // Runs before the clock member is destroyed, so the global pointer never dangles.
        Clock::setInstance(nullptr);
    }

    // Must come before call(), which uses the service unchecked. The spy is attached after
    // construction and so misses anything emitted during it.
    CallerIdService& make(MqttService* mqtt = nullptr, CallerIdPeers peers = {})
    {
        service = std::make_unique<CallerIdService>(mqtt, std::move(peers));
        shown = std::make_unique<QSignalSpy>(service.get(), &CallerIdService::callShown);
        return *service;
    }

    void answerCustomers(const QJsonArray& rows)
    {
        office.on("GET", QStringLiteral("/admin/pos/customers"), FakeResponse::json(QJsonObject { { "data", rows } }));
    }
    // Loads the register and waits for it.
    void loadCustomers()
    {
        QCoro::waitFor(customers->fetchCustomers());
    }
    static QJsonObject customer(qint64 id, const QString& name, const QString& phone)
    {
        return QJsonObject { { "id", id }, { "name", name }, { "phone", phone }, { "status", 5 },
            { "branch_id", 1 }, { "email", QJsonValue::Null } };
    }
    void answerLookup(const QJsonObject& data)
    {
        office.on("GET", QStringLiteral("/pos/caller-lookup"),
            FakeResponse::json(QJsonObject { { "status", true }, { "data", data } }));
    }
    // Counts requests sent, whatever their answer, so a test can tell a repeated lookup from a
    // reused one.
    int lookups() const { return int(office.requestsTo(QStringLiteral("/pos/caller-lookup")).size()); }

    static QByteArray incoming(const QJsonObject& data)
    {
        return QJsonDocument(QJsonObject { { "event", "incoming_call" }, { "data", data } }).toJson(QJsonDocument::Compact);
    }
    static QByteArray result(const QString& phone, const QString& status)
    {
        return QJsonDocument(QJsonObject { { "event", "call_result" },
                                 { "data", QJsonObject { { "phone", phone }, { "status", status } } } })
            .toJson(QJsonDocument::Compact);
    }
    // Skips the broker and hands over the message directly. The phone argument replaces a "phone"
    // already in extra.
    void call(const QString& phone, QJsonObject extra = {})
    {
        extra.insert("phone", phone);
        service->handleServerMessage(incoming(extra));
    }
    // Counts matching lines, not occurrences: a line holding the text twice counts once.
    int printed(const QString& text) const
    {
        const QStringList lines = log->texts();
        return int(std::count_if(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(text); }));
    }
    // Parsed afresh from the application state on each call, so it follows later changes.
    QList<MissedCall> missed() const { return MissedCall::fromList(state->missedCalls()); }
};
