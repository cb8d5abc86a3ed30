/*
 * Builds a working cart controller for a test and lets the test watch what the cart asks of its
 * neighbours. Constructing the rig installs the manual clock, clears the snackbar and puts the
 * cart in the service registry. A test then adds the fakes it needs; they count calls or hold
 * plain values, and the cart reaches them through the same registry. The fakes come back as raw
 * pointers, for use only while the rig lives.
 */
#pragma once

#include "AppSnackbar.h"
#include "CartController.h"
#include "CartPeers.h"
#include "Clock.h"
#include "Preferences.h"
#include "Product.h"
#include "ServiceRegistry.h"
#include "SignedOutTerminal.h"

#include <QtTest>

#include <memory>

// The offers engine as the cart sees it: what it was asked.
class FakeOffers : public CartOffers {
public:
    int analyses = 0;
    int clears = 0;
    // The flags in call order, so a test can check a switch on followed by a switch off.
    QList<bool> suppression;
    QCoro::Task<> analyzeCart() override
    {
        ++analyses;
        co_return;
    }
    void clearAllOffers() override { ++clears; }
    void setSuppressOfferNotifications(bool suppress) override { suppression << suppress; }
};

class FakeTable : public CartTableBinding {
public:
    QString id, number, status, floor;
    int payment = 0;
    int resets = 0;
    QString orderId() const override { return id; }
    QString orderNumber() const override { return number; }
    QString orderStatus() const override { return status; }
    QString floorValue() const override { return floor; }
    int paymentStatus() const override { return payment; }
    QCoro::Task<> updateOrderNumber(QString value) override
    {
        number = value;
        co_return;
    }
    QCoro::Task<> updateOrderId(QString value) override
    {
        id = value;
        co_return;
    }
    QCoro::Task<> resetAll() override
    {
        // Clears the four texts but leaves payment as the test set it.
        ++resets;
        id.clear();
        number.clear();
        status.clear();
        floor.clear();
        co_return;
    }
};

class FakeCustomers : public CartCustomers {
public:
    int resets = 0;
    void resetToWalkingCustomer() override { ++resets; }
};

class FakeBarcode : public CartBarcode {
public:
    int resets = 0;
    void resetDebounce() override { ++resets; }
};

class FakeMenu : public CartMenu {
public:
    QHash<QString, Product> products;
    QHash<QString, Product> allLoadedProductsMap() const override { return products; }
    // Follows the map, so a test changes both answers by filling products.
    qsizetype shownProductCount() const override { return products.size(); }
};

// A cart over the test's own folders and a hand-moved clock; the peers are
// registered only when a test asks for them. Registering the cart installs
// its save watcher.
struct CartRig {
    SignedOutTerminal terminal;
    ManualClock clock { QDateTime(QDate(2026, 3, 1), QTime(12, 0)) };
    CartController* cart = nullptr;

    CartRig()
    {
        // The clock goes in before the cart is constructed, so that nothing the cart does from its
        // constructor on meets the real one.
        Clock::setInstance(&clock);
        AppSnackbar::instance().reset();
        cart = ServiceRegistry::instance().put<CartController>(new CartController);
    }
    ~CartRig()
    {
        // The registry is emptied while the manual clock is still installed. The clock is a
        // member, so it is destroyed only after this body, when Clock no longer points at it.
        ServiceRegistry::instance().reset();
        AppSnackbar::instance().reset();
        Clock::setInstance(nullptr);
    }
    // Peer is the interface the fake is registered under, Fake the concrete type handed back so
    // that the test can reach its counters and fields.
    template <class Peer, class Fake> Fake* add()
    {
        auto* fake = new Fake;
        ServiceRegistry::instance().put<Peer>(fake);
        return fake;
    }
    FakeOffers* offers() { return add<CartOffers, FakeOffers>(); }
    FakeTable* table() { return add<CartTableBinding, FakeTable>(); }
    FakeCustomers* customers() { return add<CartCustomers, FakeCustomers>(); }
    FakeBarcode* barcode() { return add<CartBarcode, FakeBarcode>(); }
    FakeMenu* menu()
    {
        auto* menu = new FakeMenu;
        ServiceRegistry::instance().put<CartMenu>(menu);
        return menu;
    }

    // Makes a product the cart accepts: status "5" passes, while the refusal tests use "10" for an
    // inactive one. The price goes in as text twice, so "100.00" also gives "₹100.00".
    static Product product(const QString& id, const QString& name, const QString& price = "100.00")
    {
        Product p;
        p.id = id;
        p.name = name;
        p.status = QStringLiteral("5");
        p.flatPrice = price;
        p.currencyPrice = QStringLiteral("₹") + price;
        return p;
    }
    QString stored(const QString& key) const { return Preferences::instance().getString(key); }
};
