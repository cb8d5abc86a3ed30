/*
 * Builds a paired relay terminal for a test and clears the shared state again afterwards. The
 * constructor installs the clock, starts a fake back office and points the API settings at it;
 * startRelay() then stores a pairing and starts a controller against it. The orders route reads
 * the served list on each request, so a test can change that list and have the controller fetch
 * again. Snackbar, registry, clock and stored token are shared by the whole process, which is why
 * the destructor resets them.
 */
#pragma once

#include "AppSnackbar.h"
#include "Clock.h"
#include "DotEnv.h"
#include "FakeBackOffice.h"
#include "OutletRelayController.h"
#include "OutletRelayStore.h"
#include "ServiceRegistry.h"
#include "SignedOutTerminal.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include <QCoro/QCoroTask>

#include <memory>

// A terminal of branch 1 paired with the relay of a fake back office and
// following brand 12 ("Wok Co"), its relay controller registered and
// started over the served orders, on the manual clock (notices stay up).
struct CloudKitchenFixture {
    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<SignedOutTerminal> terminal;
    std::unique_ptr<FakeBackOffice> relay;
    // A plain pointer to the object handed to the registry; the fixture does not delete it.
    OutletRelayController* controller = nullptr;
    QJsonArray served;
    QList<QUrl> opened;

    CloudKitchenFixture()
    {
        clock = std::make_unique<ManualClock>(QDateTime(QDate(2025, 3, 3), QTime(19, 30)));
        Clock::setInstance(clock.get());
        terminal = std::make_unique<SignedOutTerminal>();
        relay = std::make_unique<FakeBackOffice>();
        relay->listen();
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(relay->apiBase()));
        relay->on("GET", QStringLiteral("/order-relay/orders"),
            [this](const RecordedRequest&) { return FakeResponse::json({ { "status", true }, { "data", served } }); });
        AppSnackbar::instance().reset();
    }
    ~CloudKitchenFixture()
    {
        AppSnackbar::instance().reset();
        // The registry is reset while the relay, terminal and clock still exist, since its
        // controller works with them.
        ServiceRegistry::instance().reset();
        OutletRelayStore::forgetMemoryTokenForTests();
        relay.reset();
        terminal.reset();
        // The shared clock is a bare pointer to a member that is destroyed right after this body,
        // so it is cleared here.
        Clock::setInstance(nullptr);
    }

    // Paired, registered for good and started: the served orders listed.
    OutletRelayController* startRelay(const QJsonArray& orders = {}, const QList<PairedOutlet>& brands = { { 12, QStringLiteral("Wok Co"), {} } })
    {
        served = orders;
        // The pairing must be stored before start(), which picks it up from there.
        OutletRelayStore::savePairing(3, QStringLiteral("POS 1"), brands, QStringLiteral("tok"));
        controller = ServiceRegistry::instance().put(new OutletRelayController, { {}, true, {} });
        QCoro::waitFor(controller->start());
        return controller;
    }

    // Records the label addresses handed to the system viewer.
    std::function<bool(const QUrl&)> opener()
    {
        return [this](const QUrl& url) {
            opened << url;
            return true;
        };
    }

    static QJsonObject order(int id, int status, bool manual = true, const QJsonObject& extra = {})
    {
        QJsonObject o { { "id", id }, { "status", status }, { "branch_id", 12 }, { "requires_manual_accept", manual },
            { "order_serial_no", QStringLiteral("A%1").arg(id) }, { "total_formatted", "₹540.00" } };
        // Applied last, so extra replaces a default of the same key: a branch_id of 3 there
        // overrides the 12 above.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            o.insert(it.key(), it.value());
        return o;
    }

    static FakeResponse detail(const QJsonObject& order)
    {
        return FakeResponse::json({ { "status", true }, { "data", order } });
    }
    static FakeResponse refused(const QString& message, int status = 422)
    {
        QJsonObject body { { "status", false } };
        // An empty message leaves the key out, which gives a refusal without any text.
        if (!message.isEmpty())
            body.insert("message", message);
        return FakeResponse::json(body, status);
    }

    QString snackTitle() const { return AppSnackbar::instance().showing() ? AppSnackbar::instance().title() : QString(); }
    QString snackMessage() const { return AppSnackbar::instance().showing() ? AppSnackbar::instance().message() : QString(); }
};
