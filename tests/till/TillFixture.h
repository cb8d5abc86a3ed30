/*
 * Builds a working till terminal out of process-wide state for one test and takes it down
 * afterwards. The constructor installs the clock, terminal, fake server, configuration and store
 * record, then registers the services that depend on them; the destructor undoes this from the
 * services back to the clock. A test usually calls login or holdSession next, sets answers on the
 * fake and reads the controllers or the snackbar. Because the state is global, fixtures must not
 * overlap.
 */
#pragma once

#include "ApiService.h"
#include "AppSnackbar.h"
#include "AuthController.h"
#include "Clock.h"
#include "DotEnv.h"
#include "FakeBackOffice.h"
#include "ServiceRegistry.h"
#include "SignedOutTerminal.h"
#include "StoreInfoManager.h"
#include "TillController.h"

#include <QJsonArray>
#include <QtTest>

#include <memory>

// A terminal of branch 3 with till management on, a fake back office, the
// manual clock, and the registered back-office client, staff session and
// till controller.
struct TillFixture {
    struct Navigation {
        QString route;
        QVariantMap arguments;
        bool replaceAll = false;
    };

    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<SignedOutTerminal> terminal;
    std::unique_ptr<FakeBackOffice> fake;
    // Both point at what the registry returned and are not owned here; they are of no use once the
    // destructor has reset the registry.
    AuthController* auth = nullptr;
    TillController* till = nullptr;
    QList<Navigation> navigations; // what the staff session asked for

    explicit TillFixture(int deviceId = 9, bool tillManagement = true)
    {
        // 03:35 UTC: 09:05 at the outlet.
        clock = std::make_unique<ManualClock>(QDateTime(QDate(2025, 3, 5), QTime(3, 35), Qt::UTC));
        // Clock gets a bare pointer while the fixture keeps ownership, so the destructor detaches
        // it before the member is destroyed.
        Clock::setInstance(clock.get());
        terminal = std::make_unique<SignedOutTerminal>();
        fake = std::make_unique<FakeBackOffice>();
        // Listening comes before apiBase() is written into the configuration below.
        fake->listen();
        fake->on("POST", "/pos/employee/session/clock-out", FakeResponse::envelope(QJsonValue()));
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(fake->apiBase()));
        QJsonObject store { { "tenantId", 3 }, { "branchId", 3 },
            { "posSettings", QJsonObject { { "till_management_enabled", tillManagement } } } };
        // A device id of 0 or less leaves the device out of the store record.
        if (deviceId > 0)
            store.insert("device", QJsonObject { { "id", deviceId }, { "type", "pos" } });
        StoreInfoManager::saveStoreInfo(store);
        ServiceRegistry& registry = ServiceRegistry::instance();
        registry.put(new ApiService);
        auth = registry.put(new AuthController);
        QObject::connect(auth, &AuthController::navigationRequested,
            [this](const QString& route, const QVariantMap& arguments, bool replaceAll) {
                navigations.append({ route, arguments, replaceAll });
            });
        till = registry.put(new TillController, { .permanent = true });
        AppSnackbar::instance().reset();
    }
    ~TillFixture()
    {
        // The services go while the server, terminal and clock they were built over still exist.
        AppSnackbar::instance().reset();
        ServiceRegistry::instance().reset();
        fake.reset();
        terminal.reset();
        Clock::setInstance(nullptr);
    }

    void login(const QStringList& permissions = {})
    {
        QJsonArray list;
        for (const QString& p : permissions)
            list.append(QJsonObject { { "id", 1 }, { "title", p }, { "name", p }, { "access", 1 } });
        const QJsonObject user { { "id", 41 }, { "name", "Asha" }, { "email", "asha@outlet.in" },
            { "role_id", 6 }, { "branch_id", 3 }, { "tenant_id", 3 }, { "permission", list } };
        const QVariantMap result
            = QCoro::waitFor(auth->loginWithVerifiedOtp(QStringLiteral("000"), "tok-1", user));
        // A failed check leaves only this helper; the calling test runs on, marked as failed.
        QVERIFY2(result.value("success").toBool(), qPrintable(result.value("message").toString()));
        navigations.clear();
    }

    // An open session as the back office sends it.
    static QJsonObject session(double expected = 1000, double openingPettyCash = 0)
    {
        // The default figures add up: 800 opening plus 200 cash sales gives 1000 expected. The
        // texts append ".00" to the number, so pass whole amounts.
        return QJsonObject { { "id", 12 }, { "status", "open" },
            { "opened_at", "2025-03-05T03:35:00Z" }, { "opening_balance", 800 },
            { "opening_balance_fmt", "₹800.00" }, { "opening_petty_cash", openingPettyCash },
            { "opening_petty_cash_fmt", QStringLiteral("₹%1.00").arg(openingPettyCash) },
            { "cash_sales", 200 }, { "cash_sales_fmt", "₹200.00" },
            { "expected_closing", expected },
            { "expected_closing_fmt", QStringLiteral("₹%1.00").arg(expected) },
            { "petty_cash_entries", QJsonArray {} } };
    }
    static FakeResponse answer(const QJsonValue& data, int status = 200, bool ok = true)
    {
        // With ok false and status 200 the refusal is in the body alone.
        return FakeResponse::json(QJsonObject { { "status", ok }, { "data", data } }, status);
    }
    static FakeResponse silence()
    {
        FakeResponse r;
        r.neverAnswer = true;
        return r;
    }

    // The back office answers the session check with this session, and the
    // till controller holds it.
    void holdSession(const QJsonObject& data = session())
    {
        fake->on("GET", "/pos/till/current", answer(data));
        QCoro::waitFor(till->checkCurrentSession());
        QVERIFY(till->hasActiveSession());
    }

    QString snackTitle() const
    {
        // An empty text means that no snackbar is showing.
        return AppSnackbar::instance().showing() ? AppSnackbar::instance().title() : QString();
    }
    QString snackMessage() const
    {
        return AppSnackbar::instance().showing() ? AppSnackbar::instance().message() : QString();
    }
};
