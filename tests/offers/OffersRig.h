#pragma once

#include "ApiService.h"
#include "AppSnackbar.h"
#include "CartController.h"
#include "Clock.h"
#include "CompleteOfflineOffersService.h"
#include "CustomersController.h"
#include "DatabaseService.h"
#include "DotEnv.h"
#include "FakeBackOffice.h"
#include "FakeReachability.h"
#include "OffersController.h"
#include "ServiceRegistry.h"
#include "SessionToken.h"
#include "SignedOutTerminal.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include <QCoro/QCoroTask>

// A signed-in terminal aimed at a fake back office, on a manual clock, with
// its box store in the test's own folder; the real cart, customer register
// and offers controller are registered by the tests that need them.
struct OffersRig {
    SignedOutTerminal terminal;
    ManualClock clock { QDateTime(QDate(2025, 3, 3), QTime(12, 0)) };
    FakeBackOffice fake;
    ApiService api;
    DatabaseService* database = nullptr;
    NetworkConnectivityService* network = nullptr;

    OffersRig()
    {
        Clock::setInstance(&clock);
        if (fake.listen())
            DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(fake.apiBase()));
        setSessionBearerToken(QStringLiteral("staff-tok"));
    }
    ~OffersRig()
    {
        if (database)
            database->closeDatabase();
        ServiceRegistry::instance().reset();
        setSessionBearerToken(QString());
        Clock::setInstance(nullptr);
    }
    bool openStore()
    {
        database = ServiceRegistry::instance().put(new DatabaseService);
        database->closeDatabase(); // the folder of this test's terminal
        return database->initializeOnFirstUse().ok();
    }
    void reach(bool online)
    {
        if (network && network->isConnected() != online) {
            ServiceRegistry::instance().remove<NetworkConnectivityService>();
            network = nullptr;
        }
        if (!network)
            network = ServiceRegistry::instance().put(online ? probesTo(fake.port()) : offlineProbes());
        QCoro::waitFor(network->recheckNow());
    }
    // Complete offer maps as the back office's offer pull stores them.
    bool storeOffers(const QList<QJsonObject>& offers)
    {
        QVariantList rows;
        for (const QJsonObject& o : offers)
            rows << QVariantMap { { "id", o.value("id").toInteger() },
                { "raw_complete_json", QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) } };
        return database->saveOffers(rows).ok();
    }
    // The catalogue's one page of products.
    void serveProducts(const QJsonArray& items)
    {
        fake.on("GET", QStringLiteral("/frontend/item"),
            FakeResponse::json(QJsonObject { { "data", items }, { "meta", QJsonObject { { "last_page", 1 } } } }));
    }
    static QJsonObject item(int id, const QString& name, const QString& price, int category = 1)
    {
        return QJsonObject { { "id", id }, { "name", name }, { "price", price }, { "flat_price", price },
            { "status", 5 }, { "item_category_id", category } };
    }
    static Product product(const QString& id, const QString& name, const QString& price)
    {
        Product p;
        p.id = id;
        p.name = name;
        p.flatPrice = price;
        p.currencyPrice = QStringLiteral("₹") + price;
        p.status = QStringLiteral("5");
        return p;
    }
    // The cart, the register (walk-in selected), the offline engine and the
    // offers controller over the catalogue served; true when all are up.
    OffersController* registerOffers()
    {
        if (!database && !openStore())
            return nullptr;
        ServiceRegistry& r = ServiceRegistry::instance();
        r.put(new CartController);
        r.put(new CompleteOfflineOffersService(database));
        reach(false); // the register starts with the walk-in customer at once
        r.put(new CustomersController(&api));
        auto* offers = r.put(new OffersController(&api));
        return offers;
    }
    CartController* cart() { return ServiceRegistry::instance().find<CartController>(); }
    CustomersController* customers() { return ServiceRegistry::instance().find<CustomersController>(); }
    void selectCustomer(qint64 id, const QString& name)
    {
        Customer c;
        c.id = id;
        c.name = name;
        customers()->setSelectedCustomer(c);
    }
};
