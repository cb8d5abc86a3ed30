#pragma once

// What the items tests stand on: the fake back office, the local store and
// the second key-value store in the test's own folders, the staff session
// with a chosen set of rights, and the shared notice.

#include "AppSnackbar.h"
#include "AuthController.h"
#include "BackOfficeTestKit.h"
#include "CatalogueStore.h"
#include "DatabaseService.h"
#include "DatabaseTestSupport.h"
#include "Preferences.h"
#include "ServiceRegistry.h"

#include <QJsonArray>

inline StoredProduct storedProduct(qint64 id, const QString& name, double price = 100,
    bool veg = true, bool available = true)
{
    StoredProduct p;
    p.id = id;
    p.categoryId = 4;
    p.name = name;
    p.basePrice = price;
    p.isAvailable = available;
    p.isVeg = veg;
    p.createdAt = QDateTime(QDate(2026, 3, 1), QTime(9, 0));
    return p;
}

// A back-office item record as the management lists send it.
inline QJsonObject backOfficeItem(int id, const QString& name, QJsonValue status = 10)
{
    return { { "id", id }, { "name", name }, { "price", 90.0 }, { "currency_price", "₹90.00" },
        { "item_category_id", 4 }, { "item_type", 10 }, { "status", status },
        { "description", QJsonValue::Null }, { "thumb", "" } };
}

struct ItemsRig {
    BackOfficeRig backOffice;
    FakeSecureStore secure;
    DatabaseService* db = nullptr;

    bool start(int branch = 3)
    {
        if (!backOffice.start(QStringLiteral("k")))
            return false;
        configureStore(branch, 7);
        SecureStore::setInstance(&secure);
        db = registry().put(new DatabaseService);
        db->closeDatabase(); // the boxes are process-wide: start from this test's folder
        return db->initializeOnFirstUse().ok();
    }
    void stop()
    {
        if (db)
            db->closeDatabase();
        registry().reset();
        db = nullptr;
        SecureStore::setInstance(nullptr);
        Preferences::resetShared();
        backOffice.stop();
    }

    static ServiceRegistry& registry() { return ServiceRegistry::instance(); }
    FakeBackOffice& fake() { return *backOffice.fake; }

    bool seed(const QList<StoredProduct>& products)
    {
        CatalogueStore store(db);
        return store.saveProducts(products).ok();
    }
    std::optional<StoredProduct> stored(qint64 id)
    {
        CatalogueStore store(db);
        const auto read = store.getProductById(id);
        return read ? *read : std::nullopt;
    }

    // A staff member logged in with exactly these rights.
    void logIn(const QStringList& rights)
    {
        auto* auth = registry().put(new AuthController);
        QJsonArray permissions;
        for (const QString& name : rights)
            permissions.append(QJsonObject { { "name", name }, { "access", true } });
        const QJsonObject user { { "id", 4 }, { "name", "Asha Rao" }, { "role_id", 6 },
            { "branch_id", 3 }, { "permission", permissions } };
        QCoro::waitFor(auth->loginWithVerifiedOtp("98450 11111", "tok", user));
    }

    // The back office of a quiet branch: nothing switched off, no outlet prices.
    void quietBackOffice()
    {
        fake().on("GET", "/admin/item", FakeResponse::json({ { "data", QJsonArray() } }));
        fake().on("GET", "/admin/item/branch-override", FakeResponse::json({ { "data", QJsonArray() } }));
        fake().on("GET", "/admin/item/outlet-prices-for-branch",
            FakeResponse::json({ { "success", true }, { "prices", QJsonObject() } }));
    }

    static QStringList notice()
    {
        const AppSnackbar& s = AppSnackbar::instance();
        return { s.kind(), s.title(), s.message() };
    }
};
