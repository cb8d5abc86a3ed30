/*
 * Puts a terminal into a chosen delivery mode against a fake back office and supplies the JSON
 * that back office answers with. The constructor installs the clock, starts the server, points the
 * API settings at it and applies the company settings, so controller() is called on a finished
 * setup. Routes are left to each test, which registers them on fake using the row, listing, rates
 * and reply builders. Clock, settings, snackbar and registry are shared by the whole process and
 * are reset by the destructor.
 */
#pragma once

#include "AppConfig.h"
#include "AppSnackbar.h"
#include "Clock.h"
#include "DeliveryOrdersController.h"
#include "DotEnv.h"
#include "FakeBackOffice.h"
#include "ServiceRegistry.h"
#include "Settings.h"
#include "SignedOutTerminal.h"

#include <QJsonArray>
#include <QtTest>

#include <memory>

// A terminal in one delivery mode over a fake back office, on the manual
// clock, with a tracking-link opener that only records.
struct DeliveryFixture {
    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<SignedOutTerminal> terminal;
    std::unique_ptr<FakeBackOffice> fake;
    // Filled by the opener that controller() passes on, in the order the links were opened.
    QList<QUrl> opened;

    explicit DeliveryFixture(const QString& mode = QStringLiteral("shiprocket"),
        bool courierBooking = true, std::optional<QString> provider = std::nullopt)
    {
        clock = std::make_unique<ManualClock>(QDateTime(QDate(2025, 6, 2), QTime(10, 0)));
        // Installed before the other parts are built, so that they start on the fixed time and not
        // on the real one.
        Clock::setInstance(clock.get());
        terminal = std::make_unique<SignedOutTerminal>();
        fake = std::make_unique<FakeBackOffice>();
        fake->listen();
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(fake->apiBase()));
        Settings s;
        s.deliveryMode = mode;
        s.courierBooking = courierBooking;
        s.courierProvider = provider;
        s.currencySymbol = QStringLiteral("$");
        AppConfig::initializeSettings(s);
        AppSnackbar::instance().reset();
    }
    ~DeliveryFixture()
    {
        AppSnackbar::instance().reset();
        // Registered services go first, while the server, settings and clock they may use are
        // still there.
        ServiceRegistry::instance().reset();
        fake.reset();
        AppConfig::resetCompanySettings();
        terminal.reset();
        // The shared clock is a bare pointer to a member that is destroyed after this body, so it
        // must not stay installed.
        Clock::setInstance(nullptr);
    }

    std::unique_ptr<DeliveryOrdersController> controller()
    {
        // The opener keeps a pointer to the fixture, so the returned controller must not open
        // links after the fixture is gone. Returning true reports each link as opened.
        return std::make_unique<DeliveryOrdersController>([this](const QUrl& url) {
            opened.append(url);
            return true;
        });
    }

    static QJsonObject row(int id, const QString& serial, const QString& classification = {},
        const QJsonObject& extra = {})
    {
        QJsonObject o { { "id", id }, { "order_serial_no", serial }, { "order_type", 5 },
            { "order_datetime", "02 Jun 2025, 09:40" }, { "total_currency_price", "$18.40" },
            { "customer", QJsonObject { { "name", "Priya Shah" } } },
            { "delivery_address",
                QJsonObject { { "address", "12 Lake Road" }, { "city", "Pune" }, { "post_code", "411001" } } } };
        // Without a classification the key is absent, not an empty string, so a test can cover an
        // order that was never classified.
        if (!classification.isEmpty())
            o.insert("delivery_classification", classification);
        // Extra values replace whole entries and are not merged: an extra "customer" holding only
        // a phone number also removes the default name.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            o.insert(it.key(), it.value());
        return o;
    }
    static FakeResponse listing(const QJsonArray& rows, int current = 1, int last = 1,
        const QJsonValue& counts = QJsonValue::Undefined)
    {
        QJsonObject body { { "data", rows },
            { "meta", QJsonObject { { "current_page", current }, { "last_page", last } } } };
        // Undefined means that no counts were given and leaves the key out. A JSON null is not
        // undefined, so passing one sends "counts": null.
        if (!counts.isUndefined())
            body.insert("counts", counts);
        return FakeResponse::json(body);
    }
    static FakeResponse ok(const QJsonObject& data = {}, const QString& message = {})
    {
        QJsonObject body { { "status", true }, { "data", data } };
        if (!message.isEmpty())
            body.insert("message", message);
        return FakeResponse::json(body);
    }
    static FakeResponse refused(const QString& message, int status = 422)
    {
        return FakeResponse::json(QJsonObject { { "status", false }, { "message", message } }, status);
    }
    // A rates answer: a normal group with air and surface, customer paid 40
    // for air; the hyperlocal group's first courier at 45.5.
    static QJsonObject rates(const QJsonObject& air = speed(60, 7, "Air Express", 1, 40),
        const QJsonObject& surface = speed(35, 9, "Surface Cargo", 4, 55),
        const QJsonValue& customerSpeed = "air", const QJsonValue& weight = 0.8)
    {
        // An empty air or surface object leaves that speed out. With both empty, "modes" is still
        // sent, as an empty object.
        QJsonObject modes;
        if (!air.isEmpty())
            modes.insert("air", air);
        if (!surface.isEmpty())
            modes.insert("surface", surface);
        // Only the modes, the weight and the customer's speed follow the arguments. The courier
        // lists and the paid charge of 40 stay as written, so passing another surface speed does
        // not change the Surface Cargo entry at 35.
        return QJsonObject { { "weight_kg", weight }, { "branch", QJsonObject { { "id", 1 } } },
            { "postcode", "411001" }, { "customer_speed", customerSpeed }, { "paid_delivery_charge", 40 },
            { "hyperlocal",
                QJsonObject { { "serviceable", true },
                    { "couriers",
                        QJsonArray { QJsonObject { { "rate", 45.5 }, { "courier_id", 3 },
                            { "courier_name", "Dunzo" } } } } } },
            { "normal",
                QJsonObject { { "serviceable", true },
                    { "couriers",
                        QJsonArray { QJsonObject { { "rate", 35 }, { "courier_id", 9 },
                            { "courier_name", "Surface Cargo" } } } },
                    { "modes", modes } } } };
    }
    // The rate is the courier's price and the fee is what the customer is charged: the default air
    // speed costs 60 against a fee of 40.
    static QJsonObject speed(double rate, int courier, const char* name, int days, double customerFee)
    {
        return QJsonObject { { "rate", rate }, { "courier_id", courier }, { "courier_name", name },
            { "estimated_days", days }, { "customer_fee", customerFee } };
    }

    QString snackTitle() const
    {
        // Empty unless a notice is showing, so the title of one already dismissed does not pass
        // for a new one.
        return AppSnackbar::instance().showing() ? AppSnackbar::instance().title() : QString();
    }
    QString snackMessage() const
    {
        return AppSnackbar::instance().showing() ? AppSnackbar::instance().message() : QString();
    }
};
