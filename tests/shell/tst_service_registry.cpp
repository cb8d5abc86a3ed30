/*
 * Pins down how the registry owns what it is given: which registration of a key wins, when the
 * start and close hooks run, and what goes when a scope is removed. The registry deletes the raw
 * pointers handed to it, so the tests delete nothing themselves and work with the pointer put()
 * returns. Plain writes its start, close and deletion to a shared list, which the tests compare
 * for exact order. init() empties that list before a test, and cleanup() resets the registry after
 * it.
 */
#include "ServiceRegistry.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtTest>

#include <functional>
#include <utility>

namespace {
// Hook calls and deletions in the order they happened. The reset in cleanup() adds entries after a
// test has ended, which is why init() has to clear the list.
QStringList g_events;

// Has both hooks, while Starter has only onInit() and NoHooks has neither. They share no base
// class, so the registry has to cope with whichever hooks a type offers.
struct Plain {
    explicit Plain(QString n)
        : name(std::move(n))
    {
    }
    ~Plain() { g_events << QStringLiteral("delete ") + name; }
    void onInit() { g_events << QStringLiteral("init ") + name; }
    void onClose() { g_events << QStringLiteral("close ") + name; }
    QString name;
};

// Runs what it is given when the registry starts it.
struct Starter {
    explicit Starter(std::function<void()> f)
        : start(std::move(f))
    {
    }
    void onInit() { start(); }
    std::function<void()> start;
};

struct NoHooks {
    int value = 0;
};

// A QObject, so it can be given a QML name and watched through a QPointer.
class Controller : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString label MEMBER label CONSTANT)
public:
    QString label = QStringLiteral("cart");
};
}

class TestServiceRegistry : public QObject {
    Q_OBJECT
    ServiceRegistry registry;

private slots:
    void init() { g_events.clear(); }
    void cleanup() { registry.reset(); }

    void putStartsAndFindReturnsIt()
    {
        auto* a = registry.put(new Plain(QStringLiteral("a")));
        QCOMPARE(g_events, QStringList { QStringLiteral("init a") });
        QCOMPARE(registry.find<Plain>(), a);
        QVERIFY(registry.isRegistered<Plain>());
        QVERIFY(!registry.isRegistered<NoHooks>());
        // Looking up a type that was never registered gives null and creates nothing.
        QCOMPARE(registry.find<NoHooks>(), nullptr);
    }

    void aScopeTakesOnlyItsOwnNonPermanentRegistrations()
    {
        registry.put(new Plain(QStringLiteral("outside")));
        registry.setScope(7);
        // The tags are needed because "outside" already holds the untagged key of Plain; without
        // them these would be dropped as duplicates.
        registry.put(new Plain(QStringLiteral("route")), { QStringLiteral("route") });
        registry.put(new Plain(QStringLiteral("kept")), { QStringLiteral("kept"), true });
        registry.lazyPut<NoHooks>([] { return new NoHooks; });
        registry.setScope(8);
        registry.put(new Plain(QStringLiteral("other")), { QStringLiteral("other") });
        registry.setScope(0);
        // Drops the start entries, so the list below shows the removal alone.
        g_events.clear();
        // "route" and the lazy NoHooks make 2; the lazy one counts although its factory never ran.
        // "kept" was also registered in scope 7 but is permanent, and "other" belongs to scope 8.
        QCOMPARE(registry.removeScope(7), 2);
        QCOMPARE(g_events, (QStringList { QStringLiteral("close route"), QStringLiteral("delete route") }));
        QVERIFY(!registry.isRegistered<NoHooks>());
        QVERIFY(registry.isRegistered<Plain>());
        QVERIFY(registry.isRegistered<Plain>(QStringLiteral("kept")));
        QVERIFY(registry.isRegistered<Plain>(QStringLiteral("other")));
        QCOMPARE(registry.removeScope(0), 0); // no scope is never a route's
        QVERIFY(registry.isRegistered<Plain>());
    }

    // A route opened again while its old page is still leaving (Close on
    // the success screen back to the selling screen) shares the old page's
    // instance, which stays until both pages are gone, whichever goes first.
    void aSharedRegistrationGoesWithTheLastScope_data()
    {
        QTest::addColumn<bool>("oldLeavesFirst");
        QTest::newRow("old page replaced") << true;
        QTest::newRow("newer page popped") << false;
    }
    void aSharedRegistrationGoesWithTheLastScope()
    {
        QFETCH(bool, oldLeavesFirst);
        registry.put(new Plain(QStringLiteral("kept")), { .permanent = true });
        registry.put(new Plain(QStringLiteral("global")), { .tag = QStringLiteral("global") });
        registry.setScope(7);
        auto* first = registry.put(new Controller);
        registry.setScope(8);
        // The second Controller is dropped, but scope 8 now shares the first one with scope 7.
        QCOMPARE(registry.put(new Controller), first);
        // Both "again" objects meet keys registered outside a scope. They are dropped, and the
        // existing registrations must not pass to scope 8, or the removals below would count them.
        registry.put(new Plain(QStringLiteral("again")));
        registry.put(new Plain(QStringLiteral("again")), { .tag = QStringLiteral("global") });
        registry.setScope(0);
        // Turns null when the Controller is deleted, so the test can see the deletion without
        // touching the old pointer.
        QPointer<Controller> alive(first);
        // 0, because the other scope still holds the Controller; the second removal returns 1 and
        // deletes it.
        QCOMPARE(registry.removeScope(oldLeavesFirst ? 7 : 8), 0);
        QVERIFY(alive);
        QCOMPARE(registry.find<Controller>(), first);
        QCOMPARE(registry.removeScope(oldLeavesFirst ? 8 : 7), 1);
        QVERIFY(!alive);
        QVERIFY(!registry.isRegistered<Controller>());
        // Neither the permanent nor the global registration became a route's.
        QCOMPARE(registry.find<Plain>()->name, QStringLiteral("kept"));
        QCOMPARE(registry.find<Plain>(QStringLiteral("global"))->name, QStringLiteral("global"));
    }

    void firstRegistrationWinsAndTheSecondIsNeverStarted()
    {
        auto* first = registry.put(new Plain(QStringLiteral("first")));
        // The new object is already deleted when put() returns, so a caller must go on with the
        // returned pointer.
        auto* kept = registry.put(new Plain(QStringLiteral("second")));
        QCOMPARE(kept, first);
        QCOMPARE(registry.find<Plain>()->name, QStringLiteral("first"));
        // "second" is deleted with neither a start nor a close entry: the close hook belongs to
        // objects that were started.
        QCOMPARE(g_events,
            (QStringList { QStringLiteral("init first"), QStringLiteral("delete second") }));
    }

    void tagsAreSeparateKeys()
    {
        auto* plain = registry.put(new Plain(QStringLiteral("untagged")));
        auto* tagged = registry.put(
            new Plain(QStringLiteral("mqtt")), { .tag = QStringLiteral("orderMqtt") });
        QVERIFY(plain != tagged);
        QCOMPARE(registry.find<Plain>(QStringLiteral("orderMqtt")), tagged);
        QCOMPARE(registry.find<Plain>(), plain);
        QVERIFY(!registry.isRegistered<Plain>(QStringLiteral("other")));
        QVERIFY(registry.remove<Plain>(QStringLiteral("orderMqtt")));
        QCOMPARE(registry.find<Plain>(), plain);
    }

    void lazyFactoryRunsOnceAtFirstLookup()
    {
        int made = 0;
        registry.lazyPut<Plain>([&] {
            ++made;
            return new Plain(QStringLiteral("lazy"));
        });
        // A lazy registration counts as registered at once, but as prepared only after its factory
        // has run.
        QVERIFY(registry.isRegistered<Plain>());
        QVERIFY(!registry.isPrepared<Plain>());
        QCOMPARE(made, 0);
        QVERIFY(g_events.isEmpty());
        auto* p = registry.find<Plain>();
        QCOMPARE(registry.find<Plain>(), p);
        QCOMPARE(made, 1);
        QCOMPARE(g_events, QStringList { QStringLiteral("init lazy") });
        // A later instance for the same key is dropped.
        registry.put(new Plain(QStringLiteral("late")));
        QCOMPARE(registry.find<Plain>(), p);
    }

    // A service of the whole run, made lazily when a route's screen first
    // asks for it, registers its own parts as it is made and started; they
    // stay when that route goes, and a route's lazy service leaves its parts
    // to the route.
    void aLazyServiceKeepsWhatItRegistersWhileMade_data()
    {
        QTest::addColumn<quint64>("registeredIn");
        QTest::newRow("service of the run") << quint64(0);
        QTest::newRow("service of a route") << quint64(5);
    }
    void aLazyServiceKeepsWhatItRegistersWhileMade()
    {
        QFETCH(quint64, registeredIn);
        // The scope at registration, 0 or 5, decides whom the service and its parts belong to, not
        // the scope 7 in which it is first asked for.
        registry.setScope(registeredIn);
        // Covers parts registered inside the factory; the Starter below covers those registered
        // from onInit(), after the factory has returned.
        registry.lazyPut<Controller>(
            [this] {
                registry.put(new Plain(QStringLiteral("made")), { .tag = QStringLiteral("made") });
                return new Controller;
            },
            { .qmlName = QStringLiteral("madeController") });
        registry.lazyPut<Starter>([this] {
            return new Starter([this] {
                registry.put(
                    new Plain(QStringLiteral("started")), { .tag = QStringLiteral("started") });
            });
        });
        registry.setScope(7); // a route's screen is being built
        QVERIFY(registry.lookup(QStringLiteral("madeController"))); // as QML asks
        QVERIFY(registry.find<Starter>());
        // Making the services must leave the current scope as it was, or the rest of the route's
        // screen would be registered in the wrong one.
        QCOMPARE(registry.scope(), quint64(7));
        registry.setScope(0);
        registry.removeScope(7);
        QVERIFY(registry.isRegistered<Plain>(QStringLiteral("made")));
        QVERIFY(registry.isRegistered<Plain>(QStringLiteral("started")));
        if (registeredIn == 0)
            return;
        // The Controller, the Starter and the "made" and "started" parts make 4. With scope 0
        // there is no such removal to test, hence the return above.
        QCOMPARE(registry.removeScope(registeredIn), 4);
        QVERIFY(!registry.isRegistered<Plain>(QStringLiteral("made")));
        QVERIFY(!registry.isRegistered<Plain>(QStringLiteral("started")));
    }

    void permanentSurvivesDeleteUnlessForced()
    {
        registry.put(new Plain(QStringLiteral("core")), { .permanent = true });
        QVERIFY(!registry.remove<Plain>());
        QVERIFY(registry.isRegistered<Plain>());
        // The empty tag names the untagged key, and true forces the removal of a permanent
        // registration.
        QVERIFY(registry.remove<Plain>({}, true));
        QVERIFY(!registry.isRegistered<Plain>());
        // Skips the "init core" entry at index 0.
        QCOMPARE(g_events.mid(1),
            (QStringList { QStringLiteral("close core"), QStringLiteral("delete core") }));
    }

    void deleteOfNonPermanentRunsCloseHook()
    {
        registry.put(new Plain(QStringLiteral("screen")));
        QVERIFY(registry.remove<Plain>());
        // Nothing is left under the key, so the second removal returns false and adds no entries
        // to the list compared below.
        QVERIFY(!registry.remove<Plain>());
        QCOMPARE(g_events,
            (QStringList { QStringLiteral("init screen"), QStringLiteral("close screen"),
                QStringLiteral("delete screen") }));
    }

    void typesWithoutHooksWork()
    {
        auto* n = registry.put(new NoHooks);
        n->value = 3;
        QCOMPARE(registry.find<NoHooks>()->value, 3);
    }

    void resetDeletesNewestFirst()
    {
        registry.put(new Plain(QStringLiteral("database")), { .permanent = true });
        registry.put(
            new Plain(QStringLiteral("sync")), { .tag = QStringLiteral("x"), .permanent = true });
        g_events.clear();
        // Unlike remove(), a reset takes permanent registrations too. Each object is closed and
        // deleted before the next one's turn, so "sync", registered later, is gone before
        // "database" is closed.
        registry.reset();
        QCOMPARE(g_events,
            (QStringList { QStringLiteral("close sync"), QStringLiteral("delete sync"),
                QStringLiteral("close database"), QStringLiteral("delete database") }));
        QCOMPARE(registry.count(), 0);
    }

    void controllersReachQml()
    {
        QQmlEngine engine;
        registry.attachEngine(&engine);
        auto* c = registry.put(new Controller, { .qmlName = QStringLiteral("cartController") });
        QCOMPARE(engine.rootContext()
                     ->contextProperty(QStringLiteral("cartController"))
                     .value<QObject*>(),
            c);
        QCOMPARE(registry.lookup(QStringLiteral("cartController")), c);
        registry.remove<Controller>();
        // The name must read as null after the removal, or QML would still reach a deleted object.
        QCOMPARE(engine.rootContext()
                     ->contextProperty(QStringLiteral("cartController"))
                     .value<QObject*>(),
            nullptr);
        // The engine ends with this function while the registry lives on and is reset in
        // cleanup(), so it is detached here first.
        registry.attachEngine(nullptr);
    }
};

QTEST_MAIN(TestServiceRegistry)
#include "tst_service_registry.moc"
