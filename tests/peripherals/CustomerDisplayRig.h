/*
 * Runs the customer display service against recording outputs, so a test can change the cart or
 * the customer, move the clock and read what each display was given. The constructor sets up
 * process-wide state, then the register and cart, and last the service with callbacks that point
 * back into the rig. The destructor resets the registry first, while the recording lists and the
 * clock still exist. What the second screen gets goes to one list and what the serial displays get
 * goes to another.
 */
#pragma once

#include "ApiService.h"
#include "AppConfig.h"
#include "AppSnackbar.h"
#include "CartController.h"
#include "Clock.h"
#include "CustomerDisplayService.h"
#include "CustomersController.h"
#include "CustomersControllerRegister.h"
#include "DotEnv.h"
#include "FakeBackOffice.h"
#include "Preferences.h"
#include "Product.h"
#include "ServiceRegistry.h"
#include "Settings.h"
#include "SignedOutTerminal.h"
#include "StoreInfoManager.h"

#include <QJsonArray>
#include <QtTest>

#include <memory>

// What one output was given.
struct RecordingDisplay : CustomerDisplaySink {
    // Must be set before the first show(), which appends through it unchecked.
    QList<CustomerDisplayContent>* into = nullptr;
    // A QCoro task starts running at once and nothing here suspends it, so the content is already
    // recorded when the call returns.
    QCoro::Task<> show(CustomerDisplayContent message) override
    {
        into->append(message);
        co_return;
    }
};

// A signed-in terminal of branch 12 on a manual clock aimed at a fake back
// office, with the back-office client, the customer register and a real
// cart registered; the service's outputs record what they are given.
struct CustomerDisplayRig {
    SignedOutTerminal terminal;
    ManualClock clock { QDateTime(QDate(2026, 5, 4), QTime(11, 0)) };
    FakeBackOffice office;
    QList<CustomerDisplayContent> shown; // the second screen's
    QList<CustomerDisplayContent> serialShown;
    QStringList serialOutputs; // "port@baud" per serial send
    int secondScreens = 0;
    // Empty until the service asks for the second screen. Calling it then plays the customer
    // entering a phone number on the display.
    CustomerDisplayOutputs::PhoneCallback typeOnDisplay;
    RecordingDisplay screen;
    CartController* cart = nullptr;
    CustomersController* customers = nullptr;
    CustomerDisplayService* service = nullptr;

    // settled: waits for the register's first selection (the walk-in
    // customer); otherwise the default customer is never answered and
    // nobody is selected.
    explicit CustomerDisplayRig(const QJsonArray& customerRows = {}, bool settled = true)
    {
        Clock::setInstance(&clock);
        AppSnackbar::instance().reset();
        office.listen();
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(office.apiBase()));
        ApiService::setStaffTokenLookup([] { return std::optional<QString>("staff-tok"); });
        StoreInfoManager::saveStoreInfo(QJsonObject { { "tenantId", 3 }, { "branchId", 12 },
            { "tenantName", "Brelvo Bakes" }, { "device", QJsonObject { { "id", 9 }, { "terminalIndex", 1 } } } });
        Settings settings;
        settings.currencySymbol = QStringLiteral("₹");
        settings.companyCountryCode = QStringLiteral("IN");
        AppConfig::initializeSettings(settings);
        office.on("GET", QStringLiteral("/admin/pos/customers"),
            FakeResponse::json(QJsonObject { { "data", customerRows } }));
        // The silent answer is in place before the register is created, so no default customer can
        // arrive early.
        if (!settled) {
            FakeResponse never = FakeResponse::json(QJsonObject {});
            never.neverAnswer = true;
            office.on("GET", QStringLiteral("/admin/customer/default"), never);
        }
        // Switched on before the service is built.
        Preferences::instance().setBool(QStringLiteral("dual_screen_mode"), true);
        screen.into = &shown;
        ServiceRegistry& registry = ServiceRegistry::instance();
        auto* api = registry.put(new ApiService);
        cart = registry.put(new CartController);
        customers = registry.put(new CustomersController(api));
        registry.put<CustomerRegister>(new CustomersControllerRegister(customers));
        CustomerDisplayOutputs outputs;
        // Returns the rig's own sink, so the caller must not delete it. A second request hands out
        // the same sink and only raises the counter.
        outputs.secondScreen = [this](CustomerDisplayOutputs::PhoneCallback onPhone, QObject*) -> CustomerDisplaySink* {
            ++secondScreens;
            typeOnDisplay = std::move(onPhone);
            return &screen;
        };
        // Each request makes a new sink, but all of them write to serialShown. Port COM3 at 9600
        // baud is noted as "COM3@9600".
        outputs.serial = [this](const QString& port, int baud) -> std::shared_ptr<CustomerDisplaySink> {
            serialOutputs << port + QLatin1Char('@') + QString::number(baud);
            auto sink = std::make_shared<RecordingDisplay>();
            sink->into = &serialShown;
            return sink;
        };
        service = registry.put(new CustomerDisplayService(std::move(outputs)));
        if (settled)
            settle();
    }
    ~CustomerDisplayRig()
    {
        // The service holds callbacks and a sink pointer into this rig, so it has to go before the
        // members do.
        ServiceRegistry::instance().reset();
        ApiService::setStaffTokenLookup({});
        AppSnackbar::instance().reset();
        AppConfig::resetCompanySettings();
        StoreInfoManager::reset();
        Clock::setInstance(nullptr);
    }

    // Advances one interval at a time: tick(3) is three separate steps, not one jump of three
    // intervals.
    void tick(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            clock.advance(CustomerDisplayService::mirrorIntervalMs);
    }
    void loadCustomers() { QCoro::waitFor(customers->fetchCustomers()); }
    // The register selects the walk-in customer once it has asked for it.
    void settle() { QTRY_VERIFY_WITH_TIMEOUT(customers->selectedCustomer().has_value(), 30000); }
    void selectWalkIn()
    {
        customers->setSelectedCustomer(customers->walkInCustomer());
    }
    // Gives default content when nothing has been shown, so check shown itself to tell that apart
    // from a blank message.
    CustomerDisplayContent last() const { return shown.isEmpty() ? CustomerDisplayContent {} : shown.last(); }

    // The price is given as text without a symbol: "40.00" becomes a flat price of "40.00" and a
    // currency price of "₹40.00".
    static Product product(const QString& id, const QString& name, const QString& price)
    {
        Product p;
        p.id = id;
        p.name = name;
        p.status = QStringLiteral("5");
        p.flatPrice = price;
        p.currencyPrice = QStringLiteral("₹") + price;
        return p;
    }
    void addLine(const QString& id = QStringLiteral("1"), const QString& name = QStringLiteral("Masala Chai"),
        const QString& price = QStringLiteral("40.00"))
    {
        cart->addToCart(product(id, name, price));
    }
    static QJsonObject customerRow(qint64 id, const QString& name, const QString& phone)
    {
        return QJsonObject { { "id", id }, { "name", name }, { "phone", phone }, { "status", 5 },
            { "email", QJsonValue::Null } };
    }
};
