/*
 * Makes rows and JSON for menu data, and wires a database, a manual clock, preferences, a fake
 * back office and the service registry into a running MenuViewModel. A test calls start(), then
 * seeds boxes or registers answers and sets reachability, and only then calls menu(), whose
 * start-up loads use what is there. Page reads pass from CountingStore to CatalogueMenuStore and
 * on to CatalogueStore over the test database. The registry is shared by the whole process, so
 * stop() has to empty it before the next start().
 */
#pragma once

// What the menu controller tests stand on: the local store in a temporary
// folder, the fake back office, settable reachability, special groups,
// device category settings, a cart and the manual clock.

#include "BackOfficeRig.h"
#include "CatalogueMenuStore.h"
#include "CatalogueStore.h"
#include "Clock.h"
#include "DatabaseTestSupport.h"
#include "MenuCartState.h"
#include "MenuCategorySettings.h"
#include "MenuLocalStore.h"
#include "MenuOrderType.h"
#include "MenuSpecialGroups.h"
#include "MenuViewModel.h"
#include "NetworkConnectivityService.h"
#include "Preferences.h"
#include "ServiceRegistry.h"
#include "StoreInfoManager.h"

#include <QCoro/QCoroSignal>
#include <QJsonArray>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

// A stored product row; the tests change what they need.
inline QVariantMap productRow(qint64 id, qint64 category, const QString& name = {})
{
    // The default name is padded to four digits, so id 7 gives "Item 0007" and names sort as text
    // in id order up to 9999. The barcode is not padded: id 7 gives "897".
    return { { QStringLiteral("id"), id }, { QStringLiteral("category_id"), category },
        { QStringLiteral("name"), name.isEmpty() ? QStringLiteral("Item %1").arg(id, 4, 10, QLatin1Char('0')) : name },
        { QStringLiteral("base_price"), 100.0 }, { QStringLiteral("is_available"), 1 },
        { QStringLiteral("is_veg"), 1 }, { QStringLiteral("unit_type"), 1 },
        { QStringLiteral("sort_order"), 0 }, { QStringLiteral("barcode"), QStringLiteral("89%1").arg(id) },
        { QStringLiteral("created_at"), QStringLiteral("2026-03-01T09:00:00.000") } };
}

// Rows made without a sortOrder tie at 0 and share one created_at, so a test that cares about
// order must pass it.
inline QVariantMap categoryRow(qint64 id, const QString& name, int sortOrder = 0)
{
    return { { QStringLiteral("id"), id }, { QStringLiteral("name"), name },
        { QStringLiteral("sort_order"), sortOrder }, { QStringLiteral("is_active"), 1 },
        { QStringLiteral("created_at"), QStringLiteral("2026-03-01T09:00:00.000") } };
}

// The back office's category and item JSON.
inline QJsonObject categoryJson(int id, const QString& name, int order = 0)
{
    // The keys differ from those of categoryRow(): status and display_order here, is_active and
    // sort_order there.
    return { { "id", id }, { "name", name }, { "status", 5 }, { "display_order", order } };
}

inline QJsonObject itemJson(int id, int category, const QString& name = {})
{
    // The default name is not padded, unlike in productRow(): id 7 is "Item 7" here. Prices are
    // text in this JSON, while the stored row holds a number.
    return { { "id", id }, { "name", name.isEmpty() ? QStringLiteral("Item %1").arg(id) : name },
        { "flat_price", "100.00" }, { "currency_price", "₹100.00" }, { "status", 5 },
        { "item_type", 5 }, { "item_category_id", category },
        { "barcode", QStringLiteral("89%1").arg(id) } };
}

// The store with every read counted and, when held, a read waiting until
// released; or failing with a message.
class CountingStore : public QObject, public MenuLocalStore {
    Q_OBJECT
public:
    // The inner store is borrowed: nothing here deletes it, so it must outlive this object.
    explicit CountingStore(MenuLocalStore* inner)
        : m_inner(inner)
    {
    }

    // Counts products() calls alone. It goes up before the hold and the failure check, so held and
    // failed reads count too.
    int pageReads = 0;
    bool holdNext = false; // the next page read waits for release()
    // While this holds text, products() fails with it and the inner store is not asked. Clear it
    // to let reads through again.
    QString failPages;

    // Wakes a read that is already waiting. The signal is not remembered, so a release() sent
    // before the read waits has no effect on it.
    void release() { emit released(); }

    QCoro::Task<> ready() override
    {
        // The task is a named local, so it stays in this coroutine's frame until the inner call
        // has ended.
        auto ready = m_inner->ready();
        co_await std::move(ready);
    }
    QCoro::Task<BoxResult<QList<Category>>> categories() override
    {
        auto read = m_inner->categories();
        co_return co_await std::move(read);
    }
    QCoro::Task<BoxStatus> saveCategories(QList<Category> categories) override
    {
        // The list came by value and is moved on, so a suspended save does not depend on the
        // caller's list.
        auto save = m_inner->saveCategories(std::move(categories));
        co_return co_await std::move(save);
    }
    QCoro::Task<BoxResult<QList<ProductPtr>>> products(
        std::optional<qint64> categoryId, int offset, int limit) override
    {
        ++pageReads;
        // The flag is cleared before the wait, so one read is held and a second one made meanwhile
        // goes straight through.
        if (std::exchange(holdNext, false)) {
            auto wait = qCoro(this, &CountingStore::released);
            co_await std::move(wait);
        }
        // Checked after the wait, so a test can set failPages while a read is held and turn that
        // read into a failure.
        if (!failPages.isEmpty())
            co_return BoxResult<QList<ProductPtr>>::failure(failPages);
        auto read = m_inner->products(categoryId, offset, limit);
        co_return co_await std::move(read);
    }
    QCoro::Task<BoxResult<ProductPtr>> productById(qint64 id) override
    {
        auto read = m_inner->productById(id);
        co_return co_await std::move(read);
    }
    QCoro::Task<BoxStatus> saveProducts(QList<Product> products) override
    {
        auto save = m_inner->saveProducts(std::move(products));
        co_return co_await std::move(save);
    }
    QList<ProductPtr> wholeMenu() const override { return m_inner->wholeMenu(); }
    ProductPtr findByCode(const QString& code) const override { return m_inner->findByCode(code); }

signals:
    void released();

private:
    MenuLocalStore* m_inner;
};

// Answers from plain fields. Setting a field is silent; publish() is the way to change the list
// and tell listeners.
class FakeSpecialGroups : public MenuSpecialGroups {
    Q_OBJECT
public:
    QList<SpecialGroup> list;
    QString where = QStringLiteral("top");
    int after = 0;
    int refreshes = 0;
    int reevaluations = 0;

    QList<SpecialGroup> groups() const override { return list; }
    QString placement() const override { return where; }
    int afterCount() const override { return after; }
    QCoro::Task<> refresh() override
    {
        // Only the call is counted. The list stays as it was and no signal is sent.
        ++refreshes;
        co_return;
    }
    void reevaluate() override { ++reevaluations; }
    void publish(const QList<SpecialGroup>& groups)
    {
        // Stored before the signal, so a slot that calls groups() already gets the new list.
        list = groups;
        emit groupsChanged();
    }
};

class FakeCategorySettings : public MenuCategorySettings {
    Q_OBJECT
public:
    QSet<QString> hidden;
    QStringList order;
    QSet<QString> hiddenCategoryIds() const override { return hidden; }
    QStringList categoryOrder() const override { return order; }
    // Keeps the new order without a signal; a test calls announce() when listeners should read the
    // fields again.
    void saveCategoryOrder(const QStringList& keys) override { order = keys; }
    void announce() { emit changed(); }
};

class FakeOrderType : public MenuOrderType {
    Q_OBJECT
public:
    int code = 10;
    int orderTypeValue() const override { return code; }
    void select(int value)
    {
        // Set before the signal so slots read the new code. The signal is sent even when the value
        // is the same.
        code = value;
        emit orderTypeChanged();
    }
};

struct FakeMenuCart : MenuCartState {
    bool empty = true;
    bool isEmpty() const override { return empty; }
};

// A loopback listener for the reachability probe.
struct ReachableTarget {
    ReachableTarget()
    {
        // No port is given, so the system picks a free one; reachable() reads it back with
        // serverPort().
        server.listen(QHostAddress::LocalHost);
        // Takes all pending connections and drops them without a reply, so an accepted connection
        // is all the probe gets.
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server.nextPendingConnection())
                s->deleteLater();
        });
    }
    QTcpServer server;
};

// Meant for start() before each test and stop() after it. The network and store members are plain
// pointers that the rig does not delete.
struct MenuRig {
    BackOfficeRig backOffice;
    std::unique_ptr<DbFixture> db;
    // Stands 26 hours after the created_at that productRow() and categoryRow() write.
    ManualClock clock { QDateTime(QDate(2026, 3, 2), QTime(11, 0)) };
    ReachableTarget probe;
    // Null until reachable() has run, so goOffline() needs that call first.
    ManualNetworkChangeSource* network = nullptr;
    std::unique_ptr<Preferences> preferences;

    bool start()
    {
        if (!backOffice.start(QStringLiteral("k")))
            return false;
        StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 3 },
            { "device", QJsonObject { { "id", 7 } } } });
        db = std::make_unique<DbFixture>();
        if (!db->open(DbFixture::Boxes::OnFirstUse))
            return false;
        Clock::setInstance(&clock);
        // The file lies under the database fixture's root, so db has to be open by now.
        preferences = std::make_unique<Preferences>(
            db->env.root() + QStringLiteral("/menu_prefs.json"));
        return true;
    }
    void stop()
    {
        // The registry goes first, as it holds the controller and the store, which use the members
        // below. Then each object is dropped before the one it was built on: menuStore, catalogue,
        // and db after the preferences kept in its folder.
        registry().reset();
        store = nullptr; // the registry owned it
        menuStore.reset();
        catalogue.reset();
        preferences.reset();
        db.reset();
        backOffice.stop();
    }

    // The local store over what was seeded, every read counted.
    std::unique_ptr<CatalogueStore> catalogue;
    std::unique_ptr<CatalogueMenuStore> menuStore;
    // Borrowed from the registry. Non-null means the chain of stores stands.
    CountingStore* store = nullptr;
    CountingStore& openStore()
    {
        // Built once per start(), so later calls return the same store and pageReads adds up over
        // a test.
        if (!store) {
            catalogue = std::make_unique<CatalogueStore>(&db->db);
            menuStore = std::make_unique<CatalogueMenuStore>(catalogue.get());
            store = new CountingStore(menuStore.get());
            registry().put<MenuLocalStore>(static_cast<MenuLocalStore*>(store));
        }
        return *store;
    }
    // The controller, created as the registry's factory would, started;
    // settled: its start-up loads have ended.
    MenuViewModel* menu(bool settle = true)
    {
        // The store is registered before the controller is made. A test may call openStore()
        // earlier itself and set holdNext or failPages in time for the first load.
        openStore();
        auto* created = registry().put<MenuViewModel>(new MenuViewModel(preferences.get()));
        const auto started
            = [created] { return created->windowsReady() && !created->isProductsLoading(); };
        // With settle false there is no wait, which suits a test that holds a load. After 20
        // seconds without an end it only warns, and the caller still gets the controller.
        if (settle && !QTest::qWaitFor(started, 20000))
            qWarning("the menu's start-up loads did not end");
        return created;
    }

    static ServiceRegistry& registry() { return ServiceRegistry::instance(); }
    FakeBackOffice& fake() { return *backOffice.fake; }

    // Reachability: registered, online or offline.
    void reachable(bool online)
    {
        ProbeTargets targets;
        // The probe is aimed at the rig's own listener, so being online does not depend on an
        // outside host.
        targets.tcp = { { QStringLiteral("127.0.0.1"), probe.server.serverPort() } };
        targets.hostName.clear();
        network = new ManualNetworkChangeSource(
            { online ? ConnectionKind::Ethernet : ConnectionKind::None });
        auto* service = registry().put<NetworkConnectivityService>(
            new NetworkConnectivityService(network, targets));
        // A failed check returns from this helper only; the test is marked failed but its next
        // lines still run. Offline needs no wait.
        if (online)
            QTRY_VERIFY(service->isConnected());
    }
    void goOffline() { network->setKinds({ ConnectionKind::None }); }

    Box* box(const QString& name) { return db->box(name); }
    void seedCategories(const QList<QVariantMap>& rows)
    {
        // Entries are keyed by the row's own id. A row without one would get key 0, since
        // toLongLong() gives 0 for a missing value.
        Box::EntryList entries;
        for (const QVariantMap& r : rows)
            entries.append({ r.value(QStringLiteral("id")).toLongLong(), r });
        QVERIFY(box(QStringLiteral("categories"))->replaceAll(entries).ok());
    }
    void seedProducts(const QList<QVariantMap>& rows)
    {
        Box::EntryList entries;
        for (const QVariantMap& r : rows)
            entries.append({ r.value(QStringLiteral("id")).toLongLong(), r });
        QVERIFY(box(QStringLiteral("products"))->replaceAll(entries).ok());
    }

    // The back office's answers for the three catalogue paths.
    void answerCategories(const QJsonArray& categories)
    {
        fake().on("GET", "/admin/pos-category", FakeResponse::json({ { "data", categories } }));
    }
    void answerProducts(const QJsonArray& items)
    {
        // last_page is 1, so the answer describes a single page however many items it holds.
        fake().on("GET", "/frontend/item",
            FakeResponse::json({ { "data", items },
                { "meta", QJsonObject { { "last_page", 1 } } } }));
    }
    void answerWindows(const QJsonArray& windows)
    {
        fake().on("GET", "/admin/outlet-menu/eligible",
            FakeResponse::json({ { "success", true }, { "data", windows } }));
    }
    void hang(const QString& path)
    {
        FakeResponse r;
        // The request stays open. A test that uses this must end it itself, as barStates() does by
        // closing the port.
        r.neverAnswer = true;
        fake().on("GET", path, r);
    }
};
