// The special groups' schedules at the outlet's wall clock, and what the
// service publishes to the menu from the stored snapshot over a real local
// store, sync engine and fake back office. Runs under two time zones.
#include "MenuViewModel.h"
#include "OffersRig.h"
#include "PullWiring.h"
#include "SpecialGroupsService.h"
#include "SpecialGroupsSnapshot.h"
#include "StoreInfoManager.h"
#include "SyncService.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Friday 18 December 2026.
const QDate kSpecialGroupsFriday(2026, 12, 18);

// The full set of fields the tests give an item that is meant to be sold. The group "broken"
// further down sends an item with just an id and a number for its name, and that group is not
// published.
QVariantMap specialGroupItem(int id, const QString& name)
{
    return { { "id", id }, { "name", name }, { "price", "10.00" }, { "flat_price", "10.00" },
        { "status", 5 }, { "item_category_id", 1 } };
}

// Builds a group with a single item, whose id is 100 plus the length of the group's id: "chef"
// gives item 104, "a" gives 101. Groups with ids of equal length therefore share an item id ("sat"
// and "fri" both give 103), so a test that tells products apart by id needs group ids of different
// lengths.
QVariantMap specialGroupMap(const QString& id, const QString& name, int sortOrder = 0,
    const QVariant& schedule = QVariant())
{
    QVariantMap m { { "id", id }, { "name", name }, { "sort_order", sortOrder },
        { "items", QVariantList { specialGroupItem(id.size() + 100, name + " item") } } };
    // The default QVariant is invalid, and then the key is left out altogether, as for a group
    // that has no schedule.
    if (schedule.isValid())
        m.insert("schedule", schedule);
    return m;
}

// Keeps the order of the list, so a comparison with the result checks the sorting as well as which
// groups are there.
QStringList specialGroupIds(const QList<SpecialGroup>& groups)
{
    QStringList ids;
    for (const SpecialGroup& g : groups)
        ids << g.id;
    return ids;
}

} // namespace

class TstSpecialGroups : public QObject {
    Q_OBJECT

    std::unique_ptr<OffersRig> rig;
    // Set by startSpecialGroupsService() and handed to the registry, so it is not deleted here.
    // cleanup() does not clear it, which means a test has to call startSpecialGroupsService()
    // before it touches the pointer.
    SpecialGroupsService* service = nullptr;

    // Puts an answer into the local store without any request, parsed by the same function that
    // the snapshot tests use. A failing QVERIFY in here leaves just this helper: the failure is
    // recorded, but the calling test runs on to its next line.
    void storeSnapshot(const QVariantMap& answer, qint64 branch = 8)
    {
        const auto s = SpecialGroupsSnapshot::tryFromJson(answer, branch, rig->clock.now());
        QVERIFY(s);
        QVERIFY(rig->database->saveSpecialGroupsSnapshot(*s).ok());
    }

    // The store, the terminal and the service; the schedule table needs none.
    void startSpecialGroupsService()
    {
        // The rig comes first because the clock and the store belong to it. The clock then stands
        // at 12:00 UTC on the Friday, and the tests that advance it count from there.
        rig = std::make_unique<OffersRig>();
        rig->clock.setNow(QDateTime(kSpecialGroupsFriday, QTime(12, 0), Qt::UTC));
        // Branch 8 is also the default branch of storeSnapshot(), so a snapshot stored without
        // naming a branch is this terminal's own.
        StoreInfoManager::saveStoreInfo({ { "tenantId", 3 }, { "branchId", 8 } });
        QVERIFY(rig->openStore());
        service = new SpecialGroupsService;
        ServiceRegistry::instance().put<MenuSpecialGroups>(service);
    }

private slots:
    // Qt Test calls this after each data row too. The schedule table builds no rig, and resetting
    // the empty pointer does nothing.
    void cleanup()
    {
        rig.reset();
    }

    // The moments go straight into isActiveAt(), with no offset applied on the way, so they stand
    // for the outlet's wall clock.
    void scheduleAtOutletTime_data()
    {
        QTest::addColumn<QVariantMap>("schedule");
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<bool>("active");
        const QDate fri = kSpecialGroupsFriday;
        const QDate sat = fri.addDays(1);
        // A window that ends before it starts runs past midnight and belongs to the day on which
        // it starts. Saturday 01:59 is thus still day 5, Friday, while Friday 01:00 belongs to day
        // 4, which is not listed.
        const QVariantMap night { { "start_time", "22:00" }, { "end_time", "02:00" },
            { "days_of_week", QVariantList { 5 } } };
        // With Qt::UTC the rows do not depend on the zone of the machine, where a change to summer
        // time could move or skip a moment.
        const auto at = [](QDate d, int h, int m) { return QDateTime(d, QTime(h, m), Qt::UTC); };
        QTest::newRow("night, Friday 22:00") << night << at(fri, 22, 0) << true;
        QTest::newRow("night, Saturday 01:59") << night << at(sat, 1, 59) << true;
        QTest::newRow("night, Saturday 02:00") << night << at(sat, 2, 0) << false;
        QTest::newRow("night, Friday 21:59") << night << at(fri, 21, 59) << false;
        QTest::newRow("night, Friday 01:00 is Thursday's") << night << at(fri, 1, 0) << false;
        // The end is exclusive and its seconds do not count. Compared to the second, 17:00:00
        // would still lie before 17:00:30 and the row for 17:00 would have to be active.
        const QVariantMap day { { "start_time", "09:00" }, { "end_time", "17:00:30" } };
        QTest::newRow("day, 09:00") << day << at(fri, 9, 0) << true;
        QTest::newRow("day, 17:00") << day << at(fri, 17, 0) << false;
        // Equal times mean the whole day and not an empty window: 03:00 is far from 10:00 and the
        // group is still active.
        QTest::newRow("equal times") << QVariantMap { { "start_time", "10:00" }, { "end_time", "10:00" } }
                                     << at(fri, 3, 0) << true;
        // A time that cannot be read drops the window instead of hiding the group. Had "9" been
        // taken as 09:00, the group would be off at 03:00.
        QTest::newRow("start 9") << QVariantMap { { "start_time", "9" }, { "end_time", "10:00" } }
                                 << at(fri, 3, 0) << true;
        // Hour 25 does not exist, so this window is dropped as well, although its start is valid.
        // With just the start applied, 03:00 would be too early.
        QTest::newRow("end 25:00") << QVariantMap { { "start_time", "09:00" }, { "end_time", "25:00" } }
                                   << at(fri, 3, 0) << true;
        // The type name goes into the row's name because the text "false" and the boolean false
        // would otherwise give two rows with the same name.
        for (const QVariant& off : { QVariant("0"), QVariant("false"), QVariant("no"), QVariant(false) })
            QTest::addRow("is_active %s %s", off.typeName(), qPrintable(off.toString()))
                << QVariantMap { { "is_active", off } } << at(fri, 12, 0) << false;
        QTest::newRow("is_active 1") << QVariantMap { { "is_active", 1 } } << at(fri, 12, 0) << true;
        // The end date counts as a whole day even when it comes with a time of midnight. Read as a
        // moment, it would end the group before the day had begun.
        const QVariantMap oneDay { { "start_date", "2026-12-18" }, { "end_date", "2026-12-18T00:00:00" } };
        QTest::newRow("one day, on it") << oneDay << at(fri, 23, 59) << true;
        QTest::newRow("one day, after it") << oneDay << at(sat, 0, 0) << false;
        // The month and day lack their leading zeros, so the date is ignored. Read as 5 January
        // 2024, it would lie almost three years back and the group would be off.
        QTest::newRow("2024-1-5 is no date") << QVariantMap { { "end_date", "2024-1-5" } } << at(fri, 12, 0)
                                             << true;
    }
    void scheduleAtOutletTime()
    {
        QFETCH(QVariantMap, schedule);
        QFETCH(QDateTime, at);
        QFETCH(bool, active);
        QCOMPARE(SpecialGroupSchedule::fromJson(schedule).isActiveAt(at), active);
    }

    // 20:00 UTC on Friday is 01:30 on Saturday at +05:30, whatever the
    // terminal's own zone.
    void schedulesFollowTheOutletOffset()
    {
        startSpecialGroupsService();
        rig->clock.setNow(QDateTime(kSpecialGroupsFriday, QTime(20, 0), Qt::UTC));
        const QVariantMap early { { "start_time", "01:00" }, { "end_time", "02:00" } };
        // Both groups have the same hours and differ in the weekday alone, so the one that remains
        // shows that the weekday is taken after the offset has been added.
        auto saturday = early;
        saturday.insert("days_of_week", QVariantList { 6 });
        auto friday = early;
        friday.insert("days_of_week", QVariantList { 5 });
        // The offset comes as text and is read as 330 minutes: 20:00 plus 5:30 is 25:30, which is
        // 01:30 on the next day.
        const auto s = SpecialGroupsSnapshot::tryFromJson({ { "utc_offset_minutes", "330" },
            { "data", QVariantList { specialGroupMap("sat", "Sat", 0, saturday),
                          specialGroupMap("fri", "Fri", 0, friday) } } },
            8);
        QVERIFY(s);
        QCOMPARE(s->outletNow().time(), QTime(1, 30));
        QCOMPARE(s->activeGroups().size(), 1);
        QCOMPARE(s->activeGroups().first().id, QStringLiteral("sat"));
    }

    // A placement that is stored but cannot be understood becomes "top" with a count of 0. That
    // differs from having no snapshot for the branch, where the service answers "bottom".
    void placementPublished_data()
    {
        QTest::addColumn<QVariant>("placement");
        QTest::addColumn<QString>("position");
        QTest::addColumn<int>("afterCount");
        QTest::newRow("unknown") << QVariant(QVariantMap { { "position", "middle" } }) << "top" << 0;
        QTest::newRow("not an object") << QVariant("bottom") << "top" << 0;
        QTest::newRow("after 3 as text")
            << QVariant(QVariantMap { { "position", "after" }, { "after_count", "3" } }) << "after" << 3;
        // A negative count is raised to 0, while the position "after" is kept.
        QTest::newRow("after -2") << QVariant(QVariantMap { { "position", "after" }, { "after_count", -2 } })
                                  << "after" << 0;
        QTest::newRow("bottom") << QVariant(QVariantMap { { "position", "bottom" } }) << "bottom" << 0;
    }
    void placementPublished()
    {
        startSpecialGroupsService();
        QFETCH(QVariant, placement);
        QFETCH(QString, position);
        QFETCH(int, afterCount);
        storeSnapshot({ { "placement", placement }, { "data", QVariantList { specialGroupMap("a", "A") } } });
        // No back office is set up in this test, so what is published next can come from the
        // stored snapshot alone.
        service->reevaluate();
        QCOMPARE(service->placement(), position);
        QCOMPARE(service->afterCount(), afterCount);
        QCOMPARE(specialGroupIds(service->groups()), QStringList { "a" });
    }

    // Broken and off groups are left out; equal sort orders go by name.
    void onlyShowableActiveGroupsInOrder()
    {
        startSpecialGroupsService();
        // The only item is unusable, which leaves the group without a product to show.
        QVariantMap broken = specialGroupMap("broken", "Broken");
        broken.insert("items", QVariantList { QVariantMap { { "id", 9 }, { "name", 5 } } });
        // The groups are sent in the wrong order on purpose: "Late" with 2 comes first and "beta"
        // before "Alpha" at 1. The broken, blank and switched-off groups have sort order 0 and
        // would lead the list if one of them slipped through.
        storeSnapshot({ { "data",
            QVariantList { specialGroupMap("late", "Late", 2), specialGroupMap("b", "beta", 1),
                specialGroupMap("a", "Alpha", 1), broken, specialGroupMap("blank", "   "),
                specialGroupMap("off", "Off", 0, QVariantMap { { "is_active", false } }) } } });
        service->reevaluate();
        QCOMPARE(specialGroupIds(service->groups()), (QStringList { "a", "b", "late" }));
        QCOMPARE(service->groups().first().products.size(), 1);
        QCOMPARE(service->groups().first().products.first()->name, QStringLiteral("Alpha item"));
    }

    // A minute later with nothing changed the menu hears nothing; the window
    // closing is heard.
    void reevaluationNotifiesOnlyChanges()
    {
        startSpecialGroupsService();
        storeSnapshot({ { "data",
            QVariantList { specialGroupMap("m", "Morning", 0,
                QVariantMap { { "start_time", "07:00" }, { "end_time", "12:02" } }) } } });
        // The spy is in place before the first evaluation, so the first publication is the one
        // signal counted at 12:01.
        QSignalSpy heard(service, &MenuSpecialGroups::groupsChanged);
        service->reevaluate();
        rig->clock.advance(60'000);
        service->reevaluate();
        QCOMPARE(heard.size(), 1);
        QCOMPARE(specialGroupIds(service->groups()), QStringList { "m" });
        // The clock now reads 12:02, exactly the end of the window, and the end no longer belongs
        // to it.
        rig->clock.advance(60'000);
        service->reevaluate();
        QCOMPARE(heard.size(), 2);
        QVERIFY(service->groups().isEmpty());
    }

    void anotherBranchsSnapshotPublishesNothing()
    {
        startSpecialGroupsService();
        // Stored for branch 7 while the terminal is branch 8, as after a terminal has been moved
        // to another outlet.
        storeSnapshot({ { "data", QVariantList { specialGroupMap("a", "A") } } }, 7);
        service->reevaluate();
        QVERIFY(service->groups().isEmpty());
        QCOMPARE(service->placement(), QStringLiteral("bottom"));
        service->reevaluate(); // the same stored text again: still not this branch's
        QVERIFY(service->groups().isEmpty());
        // This branch's snapshot replaces it and is read anew.
        storeSnapshot({ { "data", QVariantList { specialGroupMap("b", "B") } } }, 8);
        service->reevaluate();
        QCOMPARE(specialGroupIds(service->groups()), QStringList { "b" });
    }

    // Fetched through the sync engine at most once in 120 s.
    void refreshFetchesAtMostEveryTwoMinutes()
    {
        startSpecialGroupsService();
        rig->reach(true);
        auto* sync = ServiceRegistry::instance().put(new SyncService(rig->network, rig->database));
        // The callbacks have to be installed before the first refresh, since the sync engine
        // fetches the groups through them.
        PullWiring::installPullCallbacks(*sync);
        rig->fake.on("GET", "/pos/special-groups",
            FakeResponse::json({ { "branch_id", 8 }, { "placement", QJsonObject { { "position", "top" } } },
                { "data", QJsonArray { QJsonObject::fromVariantMap(specialGroupMap("chef", "Chef's Picks")) } } }));
        QCoro::waitFor(service->refresh());
        QCOMPARE(specialGroupIds(service->groups()), QStringList { "chef" });
        // At 119 s the refresh ends without a request. It does not restart the period either: one
        // second later, 120 s after the first fetch, the next one goes out.
        rig->clock.advance(119'000);
        QCoro::waitFor(service->refresh());
        QCOMPARE(rig->fake.requestsTo("/pos/special-groups").size(), 1);
        rig->clock.advance(1'000);
        QCoro::waitFor(service->refresh());
        QCOMPARE(rig->fake.requestsTo("/pos/special-groups").size(), 2);
    }

    // The real menu over the service: the group fetched through the sync
    // engine is its first category "sg:" + id, shows its own products, and
    // a re-evaluation with nothing changed leaves the menu's list alone.
    void menuShowsTheActiveGroups()
    {
        startSpecialGroupsService();
        rig->reach(true);
        auto* sync = ServiceRegistry::instance().put(new SyncService(rig->network, rig->database));
        PullWiring::installPullCallbacks(*sync);
        rig->fake.on("GET", "/pos/special-groups",
            FakeResponse::json({ { "branch_id", 8 }, { "placement", QJsonObject { { "position", "top" } } },
                { "data", QJsonArray { QJsonObject::fromVariantMap(specialGroupMap("chef", "Chef's Picks")) } } }));
        QSignalSpy consumer(service, &MenuSpecialGroups::groupsChanged);
        // The test does not call refresh() itself. The request counted below is caused by building
        // the menu.
        auto* menu = ServiceRegistry::instance().put(new MenuViewModel);
        QTRY_COMPARE(specialGroupIds(service->groups()), QStringList { "chef" });
        QCOMPARE(rig->fake.requestsTo("/pos/special-groups").size(), 1);
        // How many signals the first load gives is not fixed here, so the number is noted and the
        // later check asks that it has not grown.
        const qsizetype heard = consumer.size();
        QVERIFY(heard >= 1);
        const QList<Category> shown = menu->displayCategories();
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown.first().id, QStringLiteral("sg:chef"));
        QCOMPARE(shown.first().name, QStringLiteral("Chef's Picks"));
        menu->selectCategory(QStringLiteral("sg:chef"));
        QTRY_COMPARE(menu->filteredProducts().size(), 1);
        QCOMPARE(menu->filteredProducts().first()->name, QStringLiteral("Chef's Picks item"));
        service->reevaluate();
        QCOMPARE(consumer.size(), heard);
        // The menu's second refresh waited for the first one's end, queued
        // to it: it goes on before the test ends and the service goes.
        QCoreApplication::sendPostedEvents();
    }
};

QTEST_MAIN(TstSpecialGroups)
#include "tst_special_groups.moc"
