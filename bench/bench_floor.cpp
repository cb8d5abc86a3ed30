// The dine-in floor of 20 sections of 50 tables each, offscreen, served on
// loopback: the floor screen built to its first frame (opened again in the
// running engine), and one rebuild after a section's tables changed, from
// the change to the next frame. A frame at 60 Hz is 16.7 ms.
#include "ApiService.h"
#include "AppStateController.h"
#include "DiningSectionsController.h"
#include "DotEnv.h"
#include "FakeBackOffice.h"
#include "FloorController.h"
#include "OffscreenBench.h"
#include "QmlScreenHarness.h"
#include "ServiceRegistry.h"
#include "ServiceSelectionController.h"
#include "SignedOutTerminal.h"
#include "StoreInfoManager.h"
#include "WarmScreen.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QQuickWindow>
#include <QTextStream>

#include <algorithm>

namespace {
// The figure printed for a rebuild comes from one section of 50 tables changing while the other 19
// stay as they are, so changing either count changes what both timings mean.
constexpr int kBenchSections = 20;
constexpr int kBenchTables = 50;

// Builds one section's tables as the back office would answer them. Table i is occupied when i is
// a multiple of occupiedEvery, so 3 gives 17 occupied tables (0, 3 up to 48) and 4 gives 13. The
// argument must not be zero, since it is a divisor.
QJsonArray benchFloorTables(int section, int occupiedEvery)
{
    QJsonArray tables;
    for (int i = 0; i < kBenchTables; ++i) {
        // Section 2 gets ids 2000 to 2049. Ids stay unique across sections only while kBenchTables
        // is at most 1000.
        const int id = section * 1000 + i;
        QJsonObject table { { "id", id }, { "name", QStringLiteral("T%1").arg(id) }, { "capacity", 4 },
            { "is_occupied", i % occupiedEvery == 0 }, { "dining_section_id", section } };
        // An order goes only with an occupied table, under the same test as is_occupied, so the
        // two fields agree.
        if (i % occupiedEvery == 0)
            table.insert("current_order", QJsonObject { { "id", 50000 + id }, { "order_no", QStringLiteral("ORD-%1").arg(id) },
                                              { "total", "450.00" }, { "created_at", "2026-03-01T11:30:00" } });
        tables.append(table);
    }
    return tables;
}
}

int main(int argc, char** argv)
{
    // Comes before QGuiApplication, which loads its platform plugin as it is constructed.
    useOffscreenBenchScreens();
    QGuiApplication app(argc, argv);
    silenceBenchLog();
    QTextStream out(stdout);
    SignedOutTerminal terminal;
    StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 7 } });
    FakeBackOffice office;
    if (!office.listen())
        return 1;
    DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(office.apiBase()));
    QJsonArray sectionList;
    for (int s = 1; s <= kBenchSections; ++s) {
        sectionList.append(QJsonObject { { "id", s }, { "name", QStringLiteral("Section %1").arg(s) }, { "status", 1 },
            { "order", s }, { "branch_id", 7 }, { "description", "" } });
        office.on("GET", QStringLiteral("/waiter/tables-by-section/%1").arg(s),
            FakeResponse::json({ { "data", benchFloorTables(s, 3) } }));
    }
    office.on("GET", "/waiter/dining-sections", FakeResponse::json({ { "data", sectionList } }));
    ServiceRegistry& registry = ServiceRegistry::instance();
    registry.put(new ApiService);
    registry.put(new AppStateController);
    registry.put(new ServiceSelectionController);
    DiningSectionsController& sections = DiningSectionsController::ensureRegistered();
    QCoro::waitFor(sections.fetchDiningSections());
    // Counted from what the controller holds, not from the constants, so a fetch that fell short
    // shows in the printed line.
    qsizetype held = 0;
    for (const auto& tables : sections.sectionTables())
        held += tables.size();
    out << QStringLiteral("floor of %1 sections, %2 tables\n").arg(sections.diningSections().size()).arg(held);

    // Made before the floor, so it runs before the floor's own rebuild.
    QElapsedTimer sinceChange;
    // Each signal restarts the clock, so if one fetch raised several, the time would run from the
    // last.
    QObject::connect(&sections, &DiningSectionsController::changed, [&sinceChange] { sinceChange.start(); });
    // Declared before the harness and the screen because the screen is given a pointer to it:
    // locals are destroyed in reverse order, so the floor goes last.
    FloorController floor(sections, {}, {});
    QmlScreenHarness harness;
    WarmScreen screen(harness, QUrl("qrc:/Brelvo/Tables/qml/TablesView.qml"),
        { { "controller", QVariant::fromValue(&floor) } }, { 1280, 800 });
    if (!screen.ready())
        return 1;
    double cpu = 0;
    const double build = screen.medianOpenMs(15, &cpu);
    out << QStringLiteral("floor built to its first frame: %1 ms wall, %2 ms CPU (frame 16.7 ms)\n")
               .arg(build, 0, 'f', 2)
               .arg(cpu, 0, 'f', 2);

    // One section's tables change (a table frees), with the floor shown.
    screen.open();
    QList<double> rebuilds;
    for (int run = 0; run < 15; ++run) {
        // The first answers used 3, so run 0 uses 4, run 1 goes back to 3, and so on. Each run
        // therefore brings tables that differ from those held; a repeated answer would give
        // nothing to rebuild.
        office.on("GET", "/waiter/tables-by-section/1",
            FakeResponse::json({ { "data", benchFloorTables(1, run % 2 ? 3 : 4) } }));
        QCoro::waitFor(sections.fetchTables(1));
        // Renders the frame before it returns, so the time read next covers the rebuild and the
        // drawing. The request itself is left out, as the clock starts at the change.
        harness.window()->grabWindow();
        rebuilds << sinceChange.nsecsElapsed() / 1e6;
    }
    // With 15 runs the median is the value at index 7 after sorting.
    std::sort(rebuilds.begin(), rebuilds.end());
    out << QStringLiteral("rebuild after one section's tables changed, to the next frame: %1 ms (frame 16.7 ms)\n")
               .arg(rebuilds.at(rebuilds.size() / 2), 0, 'f', 2);
    // Closed while the controllers it shows are still there; the registry is emptied only
    // afterwards.
    screen.close();
    registry.reset();
    return 0;
}
