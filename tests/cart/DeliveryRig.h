/*
 * Sets up the delivery screens' controllers against a local fake server, with a customer list held
 * in memory. A test must call start() and check its result before it touches selection, panel or
 * step, which are null until then. start() first prepares the clock, server address and stored
 * settings, then builds the controllers on top of them. After that a test scripts replies with
 * answerAddresses(), types into the panel with fill() and reads the outcome through noticeText().
 */
#pragma once

#include "AddressPanelController.h"
#include "ApiService.h"
#include "AppSnackbar.h"
#include "Clock.h"
#include "DatabaseService.h"
#include "DeliveryCustomers.h"
#include "DeliveryStepController.h"
#include "DotEnv.h"
#include "FakeBackOffice.h"
#include "Preferences.h"
#include "ServiceRegistry.h"
#include "ServiceSelectionController.h"
#include "SignedOutTerminal.h"
#include "StoreInfoManager.h"

#include <QJsonArray>
#include <QJsonDocument>

// The customers controller as the delivery screens see it: a list, a
// selection and the walk-in customer (id 2).
class FakeDeliveryCustomers : public DeliveryCustomers {
public:
    QList<DeliveryCustomer> list;
    std::optional<DeliveryCustomer> selected;
    QList<DeliveryCustomer> afterFetch; // what the next fetch brings, when not empty
    int fetches = 0;

    QList<DeliveryCustomer> customers() const override { return list; }
    std::optional<DeliveryCustomer> selectedCustomer() const override { return selected; }
    bool isDefaultCustomer(const std::optional<DeliveryCustomer>& c) const override
    {
        // No customer at all is not the default customer, so nullopt gives false.
        return c && c->id == kWalkInId;
    }
    void setSelectedCustomer(const DeliveryCustomer& c) override
    {
        // Stored before the signal, so a slot that asks for the selection gets the new one. The
        // signal goes out even when the same customer is set again.
        selected = c;
        emit selectedCustomerChanged();
    }
    QCoro::Task<> fetchCustomers() override
    {
        // Nothing is awaited here, so the list is replaced and the signal sent before the call
        // returns. afterFetch is not emptied, so a later fetch brings the same list again.
        ++fetches;
        if (!afterFetch.isEmpty())
            list = afterFetch;
        emit customersChanged();
        co_return;
    }
};

// A signed-out terminal aimed at a fake back office, on a manual clock, with
// the order type on delivery and a named customer selected.
struct DeliveryRig {
    SignedOutTerminal terminal;
    ManualClock clock { QDateTime(QDate(2025, 3, 1), QTime(10, 5)) };
    std::unique_ptr<FakeBackOffice> fake = std::make_unique<FakeBackOffice>();
    ApiService api;
    FakeDeliveryCustomers customers;
    std::unique_ptr<ServiceSelectionController> selection;
    std::unique_ptr<AddressPanelController> panel;
    std::unique_ptr<DeliveryStepController> step;

    // Anything that is not an array is written as an object, so a plain number or text comes out
    // as {}.
    static QByteArray json(const QJsonValue& v)
    {
        return v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
    }

    bool start(const QJsonObject& orderTypes = { { "delivery", true }, { "takeaway", true },
                   { "dine_in", true } })
    {
        Clock::setInstance(&clock);
        AppSnackbar::instance().reset();
        // A false return leaves the three controllers null, so the test has to stop there.
        if (!fake->listen())
            return false;
        // The address is asked for only once the server is listening, and is loaded before a
        // controller is made.
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(fake->apiBase()));
        StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 1 } });
        // Written before the selection controller is constructed and switched to delivery, so the
        // permitted order types are already in place.
        Preferences::instance().setString(
            "store_info", QString::fromUtf8(json(QJsonObject { { "orderTypes", orderTypes } })));
        selection = std::make_unique<ServiceSelectionController>();
        selection->setOrderType("DELIVERY");
        // The second entry becomes the selection. Its id 7 is the one that address() and
        // answerAddresses() use, so the three must change together. The field is set directly,
        // without a signal, before panel and step exist.
        customers.list = { { 2, "Walk-in Customer", "" }, { 7, "Asha Rao", "9876500001" } };
        customers.selected = customers.list.at(1);
        panel = std::make_unique<AddressPanelController>(api, *selection, customers);
        step = std::make_unique<DeliveryStepController>(*selection, customers);
        return true;
    }
    ~DeliveryRig()
    {
        // Step and panel were built on the selection, so they go first. Resetting a null pointer
        // does nothing, which keeps this correct when start() failed or was not called.
        step.reset();
        panel.reset();
        selection.reset();
        ServiceRegistry::instance().reset();
        AppSnackbar::instance().reset();
        Clock::setInstance(nullptr);
        Preferences::resetShared();
    }
    // Nothing listens on the port any more (it stays held, so no other
    // process's server takes it over).
    void goOffline() { fake->refuse(); }
    static QJsonObject address(qint64 id, const QString& label, const QString& street)
    {
        return { { "id", id }, { "user_id", 7 }, { "label", label }, { "address", street },
            { "city", "Leeds" }, { "post_code", "LS1 4AP" } };
    }
    // Answers only for customer 7, with the rows wrapped in a "data" object.
    void answerAddresses(const QJsonArray& rows)
    {
        fake->on("GET", "/admin/customer/address/7", FakeResponse::json({ { "data", rows } }));
    }
    void fill(const QMap<QString, QString>& values)
    {
        // QMap iterates in key order, so the fields are set alphabetically and not in the order
        // the test wrote them.
        for (auto it = values.begin(); it != values.end(); ++it)
            panel->setField(it.key(), it.value());
    }
    QString noticeText() const
    {
        // Title and message in one text, so one comparison checks both; when both are empty the
        // result is " / ".
        const AppSnackbar& s = AppSnackbar::instance();
        return s.title() + " / " + s.message();
    }
};
