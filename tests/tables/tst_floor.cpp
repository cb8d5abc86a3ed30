// The dine-in floor's behaviour over a fake back office and the real local
// stores on a manual clock: columns and counts, the table guard and picker,
// opening a table, the seated guest, the seat picker, and a table's payment
// and bill from its card; merging, moving and swapping tables with their
// Undo, the drop of one card on another, the options sheet, and the split
// of a table's order into two bills.
#include "ApiService.h"
#include "AppLogger.h"
#include "AppSnackbar.h"
#include "AppStateController.h"
#include "CustomersController.h"
#include "DatabaseService.h"
#include "DiningSectionsController.h"
#include "DotEnv.h"
#include "EscPosDecoder.h"
#include "FakeBackOffice.h"
#include "FakeReachability.h"
#include "FloorChanges.h"
#include "FloorController.h"
#include "FloorLayout.h"
#include "FloorSheets.h"
#include "FreshAppLogger.h"
#include "LocalOrderService.h"
#include "Preferences.h"
#include "PrinterProvider.h"
#include "PrintingRig.h"
#include "SeatPickerController.h"
#include "SeatedGuest.h"
#include "ServiceRegistry.h"
#include "ServiceSelectionController.h"
#include "SignedOutTerminal.h"
#include "StoreInfoManager.h"
#include "TableManagementController.h"
#include "TableMoveRules.h"
#include "MoneyLedger.h"
#include "QueuedChoice.h"
#include "TablePayments.h"
#include "TablePickerSheetController.h"
#include "TableService.h"
#include "TableSplitController.h"

#include <cmath>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <QCoro/QCoroTask>

namespace {

// The section JSON and the store info saved in init() both use this branch, so the served sections
// belong to the branch the terminal is set up for. The seat picker tests save the store info again
// and repeat the same id.
constexpr qint64 kFloorBranch = 7;

// The order equals the id, so sections come out in the same sequence whichever of the two they are
// sorted by. The dates are fixed text and do not depend on the manual clock.
QJsonObject floorTestSection(qint64 id, const QString& name)
{
    return { { "id", id }, { "name", name }, { "description", "" }, { "status", 1 },
        { "order", id }, { "branch_id", kFloorBranch }, { "created_at", "2026-03-01T09:00:00.000" },
        { "updated_at", "2026-03-01T09:00:00.000" } };
}

// An occupied table gets an order id of 9000 plus its own id: table 4 holds order 9004, numbered
// ORD-9004, with the total "450.00" as text. The payment and bill tests count on those numbers and
// on an amount of 450. A free table has no current_order key at all.
QJsonObject floorTestTable(qint64 id, const QString& name, qint64 section, bool occupied = false)
{
    QJsonObject table { { "id", id }, { "name", name }, { "capacity", 4 }, { "is_occupied", occupied },
        { "dining_section_id", section } };
    if (occupied)
        table.insert("current_order",
            QJsonObject { { "id", 9000 + id }, { "order_no", QStringLiteral("ORD-%1").arg(9000 + id) },
                { "total", "450.00" } });
    return table;
}

// The total is passed as text and is not reformatted here, so a caller can give "450" and check
// that the floor shows it as 450.00.
QJsonObject floorTestOrder(qint64 id, const QString& number, const QString& total)
{
    return { { "id", id }, { "order_no", number }, { "total", total } };
}

// Reads a model from the same JSON the fake back office serves. A test that hands a table straight
// to a rule and one that loads it through the floor therefore begin with the same fields.
TableModel floorTestModel(const QJsonObject& json)
{
    return TableModel::read(json);
}

// A table for the floor's changes: free, or occupied with an order of that
// id (0: not synced yet), alone or in a merge group.
QJsonObject floorChangeTable(qint64 id, int capacity, bool occupied, qint64 orderId = 0,
    qint64 group = 0, bool primary = false)
{
    QJsonObject table { { "id", id }, { "name", QStringLiteral("T%1").arg(id) }, { "capacity", capacity },
        { "is_occupied", occupied }, { "dining_section_id", 1 } };
    // The order object is present on an occupied table even when orderId is 0, and that is how a
    // test describes an order not synced yet: occupied, with an order whose id is 0. For a free
    // table orderId is ignored.
    if (occupied)
        table.insert("current_order", floorTestOrder(orderId, QStringLiteral("ORD-%1").arg(orderId), "120.00"));
    // Group 0 leaves out all three merge keys, and the primary flag then has no effect.
    // optionsSheetEntries() checks for the merge_group_id key itself, so it must stay absent on an
    // unmerged table.
    if (group) {
        table.insert("merge_group_id", group);
        table.insert("is_merge_primary", primary);
        // T1 is named as the primary whatever the table, so a member such as T2 can be described
        // as merged into T1. Tests that use a group here should keep table 1 as its primary.
        table.insert("merged_tables",
            QJsonArray { QJsonObject { { "id", 1 }, { "name", "T1" }, { "is_primary", true } },
                QJsonObject { { "id", id }, { "name", QStringLiteral("T%1").arg(id) }, { "is_primary", primary } } });
    }
    return table;
}

} // namespace

// QtTest calls init() before and cleanup() after each test function and each of its data rows, so
// rows cannot lean on one another. The members hold what several tests share; what one test needs
// is built on its own stack, and must be unhooked from the shared singletons and the registry
// before that test returns.
class TestFloor : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedOutTerminal> terminal;
    // Time stands still until a test calls advance(). That allows limits to be checked to the
    // millisecond, one step before and exactly on them, without real waiting.
    std::unique_ptr<ManualClock> clock;
    // A real HTTP server on a local port. It records what it receives, so tests check both the
    // answers' effects and the requests themselves, including that none was sent.
    std::unique_ptr<FakeBackOffice> fake;
    // This and the plain pointers below do not own their objects. init() takes them from the
    // registry, which cleanup() resets, so they must not be used across tests.
    ApiService* api = nullptr;
    // Stays null unless a test registers a database of its own, as the ledger and queue tests do.
    // cleanup() closes it only in that case, and sets it back to null for the next test.
    DatabaseService* db = nullptr;
    ServiceSelectionController* selection = nullptr;
    DiningSectionsController* sections = nullptr;
    // Takes the place of real navigation: one entry per call of openMenu. menuArguments is filled
    // beside it by makeFloor(), but not by serveChangeFloor(), so the two lists match only for
    // floors made by makeFloor().
    QStringList menuOpenings;
    QVariantList menuArguments;

    // Blocks the test in an event loop until the task ends, so network answers still arrive
    // meanwhile. The manual clock does not move during the wait: a task that waits for a time-out
    // has to be started first, the clock advanced, and the task handed over after that, as
    // refusalsAndNoAnswer() does.
    static void run(QCoro::Task<>&& task) { QCoro::waitFor(std::move(task)); }
    static TableService& binding() { return TableService::registerShared(); }

    // The branch's floor as the back office lists it.
    void serveFloor(const QMap<qint64, QJsonArray>& tablesBySection, const QStringList& names = {})
    {
        // Section names are matched by position with the map's ascending keys, so names { "Main",
        // "Patio" } for keys 1 and 2 name section 1 Main and section 2 Patio. A section beyond the
        // end of the list is called Hall and its id.
        QJsonArray list;
        qint64 n = 0;
        for (auto it = tablesBySection.cbegin(); it != tablesBySection.cend(); ++it, ++n)
            list.append(floorTestSection(it.key(), n < names.size() ? names.at(n) : QStringLiteral("Hall %1").arg(it.key())));
        fake->on("GET", "/waiter/dining-sections", FakeResponse::json({ { "data", list } }));
        for (auto it = tablesBySection.cbegin(); it != tablesBySection.cend(); ++it)
            fake->on("GET", QStringLiteral("/waiter/tables-by-section/%1").arg(it.key()),
                FakeResponse::json({ { "data", it.value() } }));
    }

    // Waits until the sections are in before returning, so a floor built afterwards starts with
    // them already held. The answers must be registered with the fake beforehand.
    void loadFloor() { run(sections->fetchDiningSections()); }

    // Builds a floor over the shared sections controller, with the menu replaced by the recording
    // lists. The arguments stand for what the screen was opened with, such as a reservation or an
    // appointment to seat.
    std::unique_ptr<FloorController> makeFloor(const QVariant& arguments = {})
    {
        FloorController::Peers peers;
        peers.openMenu = [this](const QVariant& args) {
            menuOpenings << QStringLiteral("/menu");
            menuArguments << args;
        };
        return std::make_unique<FloorController>(*sections, arguments, std::move(peers));
    }

    static QString selectedService()
    {
        // Looks the controller up in the registry, the way other parts of the program would find
        // it, and not through the selection member.
        return ServiceRegistry::instance().find<ServiceSelectionController>()->orderType();
    }

    // From here on connections to the fake's port fail, which the program must tell apart from a
    // refusal and from a server that accepts the call and stays silent.
    void goOffline()
    {
        // The port closes: a call gets no answer.
        fake->refuse();
    }

    // The register, without its start-up load and walk-in selection.
    std::unique_ptr<CustomersController> guestRegister;
    // Makes a new register at each call and destroys the one before it, so an earlier pointer is
    // dead after a second call. The caller does not own the result; it lives until cleanup().
    CustomersController* customers()
    {
        guestRegister = std::make_unique<CustomersController>(api);
        return guestRegister.get();
    }

    // The floor of the change tests: one section whose tables the test
    // changes between loads; the merge, swap and unmerge answers as given.
    QJsonArray changeFloorTables;
    // Given to the snackbar as its messenger host while the changes are tested. It is a member, so
    // it outlives the floor and the notices that a test shows.
    QObject undoHost;
    std::unique_ptr<FloorController> changeFloor;
    QList<QVariantMap> changeSplitOpenings;
    std::optional<bool> changeSplitResult;

    // Registers the answers, loads the floor once and only then builds the controller, so a test's
    // load count starts at one. The returned object belongs to changeFloor and is gone once that
    // is replaced or reset. Calls for merge, swap or unmerge still need an answer from the test.
    FloorChanges* serveChangeFloor(const QJsonArray& tables)
    {
        changeFloorTables = tables;
        fake->on("GET", "/waiter/dining-sections", FakeResponse::json({ { "data", QJsonArray { floorTestSection(1, "Main") } } }));
        // A function and not a fixed answer, because the list has to be read when the request
        // arrives: a merge handler may have changed it since.
        fake->on("GET", "/waiter/tables-by-section/1",
            [this](const RecordedRequest&) { return FakeResponse::json({ { "data", changeFloorTables } }); });
        loadFloor();
        FloorController::Peers peers;
        peers.openMenu = [this](const QVariant&) { menuOpenings << QStringLiteral("/menu"); };
        // The arguments are taken by value, so the coroutine's own frame holds them. The lambda
        // records the call and returns at once, which lets the flow behind the split screen be
        // tested without that screen.
        peers.openSplit = [this](QVariantMap arguments) -> QCoro::Task<std::optional<bool>> {
            changeSplitOpenings << arguments;
            co_return changeSplitResult;
        };
        changeFloor = std::make_unique<FloorController>(*sections, QVariant(), std::move(peers));
        AppSnackbar::instance().setMessengerHost(&undoHost);
        return changeFloor->changes();
    }

    // Counts requests for section 1 since the test began. Tests compare it before and after a
    // change: one more means a single reload, the same number means none.
    int tableLoads() const { return int(fake->requestsTo("/waiter/tables-by-section/1").size()); }

    // A null data value is allowed, and the merge tests use it for an answer that reports success
    // without naming the merge group.
    static QJsonObject answerWith(const QJsonValue& data)
    {
        return { { "success", true }, { "message", "OK" }, { "data", data } };
    }

    // The screen's answer; the waiting flow goes on at the next turn of the loop.
    static void answerChange(FloorChanges* changes, const QString& choice)
    {
        changes->answer(choice);
        QCoreApplication::processEvents();
    }

    // With no dialog open the map is empty and this gives an empty string, so comparing with
    // QString() is the check that nothing is asked.
    static QString dialogKind(FloorChanges* changes) { return changes->dialog().value("kind").toString(); }

private slots:
    // The order matters: the clock is installed before any service is made, the fake listens
    // before its address is written to the settings, and the registry is filled before the table
    // binding is reset. A service made earlier could read the real time or an address without a
    // port.
    void init()
    {
        terminal = std::make_unique<SignedOutTerminal>();
        clock = std::make_unique<ManualClock>(QDateTime(QDate(2026, 3, 1), QTime(12, 0)));
        // Installs the manual clock for the whole process. The pointer is not owned there, so
        // cleanup() must clear it before the clock is destroyed.
        Clock::setInstance(clock.get());
        fake = std::make_unique<FakeBackOffice>();
        // The port is known only once the server listens, and both the base address and the
        // reachability probe below are built from it.
        QVERIFY(fake->listen());
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(fake->apiBase()));
        // Gives the calls a staff token without a sign-in. The lookup is static and would carry
        // over into later tests, so cleanup() replaces it with an empty one.
        ApiService::setStaffTokenLookup([] { return std::optional<QString>("staff-tok"); });
        StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", kFloorBranch } });
        ServiceRegistry& registry = ServiceRegistry::instance();
        api = registry.put(new ApiService);
        registry.put(new AppStateController);
        selection = registry.put(new ServiceSelectionController);
        // The probe aims at the fake's own port. When goOffline() closes that port, the back
        // office and the probe fail together.
        registry.put<NetworkConnectivityService>(probesTo(fake->port()));
        sections = &DiningSectionsController::ensureRegistered();
        // Starts without a bound table. This matters for the guard tests, because with a table
        // already bound ensureTableSelected() answers yes at once and would send no request.
        run(binding().resetAll());
        AppSnackbar::instance().reset();
        menuOpenings.clear();
        menuArguments.clear();
    }

    // Takes things down against their dependencies: first what uses the services, then the
    // registry, then the fake server, and the clock near the end. A test that stops early at a
    // failed check still comes through here, so shared state must be put back here and not just at
    // a test's end.
    void cleanup()
    {
        // The sheets object is shared by the whole process. A host left on would make a later test
        // wait for a view that nobody plays.
        FloorSheets::instance().setHosted(false);
        AppSnackbar::instance().reset();
        // The floor holds a reference to the sections controller, which comes from the registry,
        // so it has to go before the registry is reset. The guest register below, built on the API
        // service, goes early for the same reason.
        changeFloor.reset();
        changeSplitOpenings.clear();
        changeSplitResult.reset();
        guestRegister.reset();
        // Closed while the object still exists; after the registry reset below the pointer can no
        // longer be used.
        if (db)
            db->closeDatabase();
        db = nullptr;
        ServiceRegistry::instance().reset();
        ApiService::setStaffTokenLookup({});
        StoreInfoManager::reset();
        Preferences::resetShared();
        fake.reset();
        // Cleared before the clock is destroyed, or the process would keep a pointer to a dead
        // object that the next reading of the time would follow.
        Clock::setInstance(nullptr);
        clock.reset();
        terminal.reset();
    }

    // ------------------------------------------------------------ layout

    void columns_data()
    {
        // The first and last widths of each kind pin the ends: the floor gives 1 column at 150 and
        // 12 at 3000, the picker 2 at 300 and 8 at 2000. At 1000 both give 5, so that row alone
        // could not tell the two functions apart.
        QTest::addColumn<bool>("picker");
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("floor 150") << false << 150.0 << 1;
        QTest::newRow("floor 1000") << false << 1000.0 << 5;
        QTest::newRow("floor 3000") << false << 3000.0 << 12;
        QTest::newRow("picker 300") << true << 300.0 << 2;
        QTest::newRow("picker 1000") << true << 1000.0 << 5;
        QTest::newRow("picker 2000") << true << 2000.0 << 8;
    }
    void columns()
    {
        QFETCH(bool, picker);
        QFETCH(double, width);
        QFETCH(int, columns);
        QCOMPARE(picker ? FloorLayout::pickerColumns(width) : FloorLayout::floorColumns(width), columns);
    }

    void countsAndSectionPills()
    {
        QJsonArray main;
        // Tables 1 to 3 are occupied and 4 to 9 free. With the free Patio table that makes 10 in
        // all, 3 occupied and 7 available, summed over the sections and not just the selected one.
        // The empty third section must still appear, with a count of 0.
        for (int i = 1; i <= 9; ++i)
            main.append(floorTestTable(i, QStringLiteral("T%1").arg(i), 1, i <= 3));
        serveFloor({ { 1, main }, { 2, QJsonArray { floorTestTable(20, "Patio", 2) } }, { 3, QJsonArray {} } },
            { "Main", "Patio", "Bar" });
        loadFloor();
        auto floor = makeFloor();
        QCOMPARE(floor->body(), QStringLiteral("floor"));
        QCOMPARE(floor->totalTables(), 10);
        QCOMPARE(floor->occupiedTables(), 3);
        QCOMPARE(floor->availableTables(), 7);
        const QVariantList shown = floor->sections();
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown.at(1).toMap().value("count").toInt(), 1);
        QCOMPARE(shown.at(2).toMap().value("count").toInt(), 0);
        QVERIFY(menuOpenings.isEmpty());
    }

    void bannerTexts_data()
    {
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<QString>("text");
        const QVariantMap priya { { "id", 5 }, { "customer_name", "Priya" },
            { "dining_table", QVariantMap { { "id", 4 }, { "name", "T4" } } } };
        // The copy is changed, not the original, so the first row keeps its booked table. Without
        // a table the part in brackets must disappear completely.
        QVariantMap untabled = priya;
        untabled.remove("dining_table");
        QTest::newRow("reservation with table")
            << QVariant(QVariantMap { { "reservation", priya } }) << "Tap a table to seat Priya (booked: T4)";
        QTest::newRow("reservation without table")
            << QVariant(QVariantMap { { "reservation", untabled } }) << "Tap a table to seat Priya";
        // A booking without a name falls back to a general sentence and must not leave a gap where
        // the name would stand.
        QTest::newRow("appointment without a name")
            << QVariant(QVariantMap { { "appointment", QVariantMap { { "id", 6 } } } })
            << "Tap a table to start the appointment";
        // The argument is plain text and not a map. It has to be taken as no booking, and so no
        // banner.
        QTest::newRow("no booking") << QVariant(QStringLiteral("x")) << "";
    }
    void bannerTexts()
    {
        QFETCH(QVariant, arguments);
        QFETCH(QString, text);
        // The label is passed with a capital letter, as a heading would have it, while the
        // expected sentences use it in lower case.
        QCOMPARE(FloorLayout::bannerText(arguments, QStringLiteral("Table")), text);
    }

    void errorWithoutSectionsShowsTheErrorPanel()
    {
        // The section list itself fails and nothing was loaded before, so there is no older floor
        // to go on showing. That is the case in which the error takes the whole body.
        fake->on("GET", "/waiter/dining-sections", FakeResponse::failure(500, "Server down"));
        loadFloor();
        auto floor = makeFloor();
        QCOMPARE(floor->body(), QStringLiteral("error"));
        QVERIFY(!floor->errorMessage().isEmpty());
    }

    // ------------------------------------------------------------ guard

    void takeawayNeedsNoTable()
    {
        // No floor is served here. The guard has to answer from the service type alone, and the
        // check on the requests shows that it did not try to load tables first.
        selection->setOrderType(QStringLiteral("TAKEAWAY"));
        QVERIFY(QCoro::waitFor(TablePicker::ensureTableSelected()));
        QVERIFY(fake->requests().isEmpty());
    }

    void theOnlyFreeTableIsBoundWithoutASheet()
    {
        serveFloor({ { 3, QJsonArray { floorTestTable(31, "Window", 3) } } }, { "Garden" });
        selection->setOrderType(QStringLiteral("DINEIN"));
        // The host is switched on and the signal watched, so a count of 0 means that the single
        // free table was taken directly, and not that a sheet was wanted and had nowhere to open.
        // The floor is not loaded beforehand either: the guard fetches it.
        QSignalSpy sheets(&FloorSheets::instance(), &FloorSheets::tablePickerRequested);
        FloorSheets::instance().setHosted(true);
        QVERIFY(QCoro::waitFor(TablePicker::ensureTableSelected()));
        QCOMPARE(sheets.count(), 0);
        QCOMPARE(binding().tableValue(), QStringLiteral("Window"));
        // The binding keeps ids as text: floorValue is the section's id and tableNumber the
        // table's id, while tableValue and floorName are the names shown. Mixing up the two pairs
        // would still look plausible on screen, hence the different values 3, 31, Window and
        // Garden.
        QCOMPARE(binding().floorValue(), QStringLiteral("3"));
        QCOMPARE(binding().tableNumber(), QStringLiteral("31"));
        QCOMPARE(binding().floorName(), QStringLiteral("Garden"));
        QCOMPARE(binding().isOccupied(), QStringLiteral("false"));
        QCOMPARE(binding().orderId(), QString());
        QCOMPARE(selectedService(), QStringLiteral("DINEIN"));
        // Bound now: the next action goes on at once.
        fake->clearRequests();
        QVERIFY(QCoro::waitFor(TablePicker::ensureTableSelected()));
        QVERIFY(fake->requests().isEmpty());
    }

    // One table leaves nothing to choose, but an occupied one must not be bound on the quiet. The
    // guard answers no, names the table in the notice and leaves the binding empty, so the action
    // that asked does not go on.
    void theOnlyOccupiedTableRefuses()
    {
        serveFloor({ { 3, QJsonArray { floorTestTable(1, "T1", 3, true) } } });
        selection->setOrderType(QStringLiteral("DINEIN"));
        QVERIFY(!QCoro::waitFor(TablePicker::ensureTableSelected()));
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Table Occupied"));
        QCOMPARE(AppSnackbar::instance().message(),
            QStringLiteral("T1 already has an active order. Please complete or close it first."));
        QCOMPARE(AppSnackbar::instance().background(), QColor::fromRgba(0xFFFFE0B2));
        QCOMPARE(AppSnackbar::instance().foreground(), QColor::fromRgba(0xFFEF6C00));
        QVERIFY(AppSnackbar::instance().atTop());
        QCOMPARE(AppSnackbar::instance().durationMs(), 3000);
        QVERIFY(binding().tableNumber().isEmpty());
    }

    void emptyCachedTablesReloadFirst()
    {
        int tableReads = 0;
        fake->on("GET", "/waiter/dining-sections",
            FakeResponse::json({ { "data", QJsonArray { floorTestSection(3, "Garden") } } }));
        // The first read gives no tables and the second gives one. The guard must not conclude
        // from the empty list that there is nothing to pick; it loads again, which makes two
        // reads, and then binds the single table that came.
        fake->on("GET", "/waiter/tables-by-section/3", [&tableReads](const RecordedRequest&) {
            ++tableReads;
            return FakeResponse::json({ { "data",
                tableReads == 1 ? QJsonArray {} : QJsonArray { floorTestTable(31, "Window", 3) } } });
        });
        selection->setOrderType(QStringLiteral("DINEIN"));
        QVERIFY(QCoro::waitFor(TablePicker::ensureTableSelected()));
        QCOMPARE(tableReads, 2);
        QCOMPARE(binding().tableValue(), QStringLiteral("Window"));
    }

    void thePickerSheet_data()
    {
        // The action column is a list of steps separated by commas, played on the sheet in turn.
        // An empty action also means that no view hosts the sheets, and the guard must then answer
        // no instead of waiting for a choice that cannot come.
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("bound");
        QTest::newRow("cross") << "dismiss" << false << "";
        QTest::newRow("occupied then free") << "occupied,free" << true << "T2";
        QTest::newRow("no host") << "" << false << "";
    }
    void thePickerSheet()
    {
        QFETCH(QString, action);
        QFETCH(bool, answer);
        QFETCH(QString, bound);
        serveFloor({ { 1, QJsonArray { floorTestTable(1, "T1", 1, true), floorTestTable(2, "T2", 1) } } });
        selection->setOrderType(QStringLiteral("DINEIN"));
        FloorSheets::instance().setHosted(!action.isEmpty());
        bool stayedOpen = true;
        // The test is the view: as the engine does once the view is gone, it
        // drops the sheet at the end.
        QPointer<TablePickerSheetController> shown;
        // The slot runs while the guard below is still waiting, so it plays the user's part from
        // inside that wait. It captures locals by reference and is disconnected before the test
        // returns. A check that fails in here leaves the lambda, not the test function.
        connect(&FloorSheets::instance(), &FloorSheets::tablePickerRequested, this,
            [&](TablePickerSheetController* sheet) {
                shown = sheet;
                QSignalSpy closed(sheet, &TablePickerSheetController::closed);
                for (const QString& step : action.split(',')) {
                    if (step == QLatin1String("dismiss")) {
                        sheet->dismiss();
                    } else if (step == QLatin1String("occupied")) {
                        // Choosing an occupied table shows a notice and must keep the sheet open
                        // for another choice. The closed signal is looked at directly after the
                        // step, because the later free table closes the sheet properly.
                        run(sheet->chooseTable(floorTestModel(floorTestTable(1, "T1", 1, true))));
                        stayedOpen = closed.isEmpty();
                        QCOMPARE(AppSnackbar::instance().message(),
                            QStringLiteral("T1 already has an active order. Please select a free table."));
                    } else if (step == QLatin1String("free")) {
                        sheet->tapTable(2);
                    }
                }
            });
        QCOMPARE(QCoro::waitFor(TablePicker::ensureTableSelected()), answer);
        // FloorSheets outlives this test, and the slot refers to the test's own locals. Left
        // connected, the next request for a picker would write into a dead stack frame.
        disconnect(&FloorSheets::instance(), nullptr, this, nullptr);
        // In the row without a host no sheet was handed over, so the pointer is null and the
        // delete does nothing.
        delete shown.data();
        QVERIFY(stayedOpen);
        QCOMPARE(binding().tableValue(), bound);
    }

    // ------------------------------------------------------------ opening

    void openTargets_data()
    {
        QTest::addColumn<qint64>("tapped");
        QTest::addColumn<qint64>("opened");
        // Tables 5 and 6 share group 9 with 5 as its primary, so a tap on 6 opens 5, where the
        // group's order is kept. Table 7 names 99 as its primary, which is not among the held
        // tables, and then opens itself so that the tap is not lost.
        QTest::newRow("merged member opens its primary") << qint64(6) << qint64(5);
        QTest::newRow("primary not loaded: the member itself") << qint64(7) << qint64(7);
        QTest::newRow("plain table") << qint64(1) << qint64(1);
    }
    void openTargets()
    {
        QFETCH(qint64, tapped);
        QFETCH(qint64, opened);
        QJsonObject primary = floorTestTable(5, "T5", 1, true);
        primary.insert("merge_group_id", 9);
        primary.insert("is_merge_primary", true);
        QJsonObject member = floorTestTable(6, "T6", 1, true);
        member.insert("merge_group_id", 9);
        member.insert("primary_table_id", 5);
        QJsonObject orphan = floorTestTable(7, "T7", 1);
        orphan.insert("merge_group_id", 10);
        orphan.insert("primary_table_id", 99);
        // Tables are held by section id, the shape both layout functions search, so no controller
        // or server is needed to check the rule.
        QMap<qint64, QList<TableModel>> held { { 1,
            { floorTestModel(floorTestTable(1, "T1", 1)), floorTestModel(primary), floorTestModel(member),
                floorTestModel(orphan) } } };
        const auto table = FloorLayout::findTable(held, tapped);
        QVERIFY(table);
        QCOMPARE(FloorLayout::openTarget(held, *table).id, opened);
    }

    void aFreeTableOpensOnTheMenu()
    {
        // Table 40 is listed under section 2 but says it belongs to section 99, which is not
        // served. The floor name must then come from the selected section and must not stay empty.
        serveFloor({ { 1, QJsonArray { floorTestTable(1, "T1", 1), floorTestTable(2, "T2", 1) } },
                       { 2, QJsonArray { floorTestTable(40, "Lost", 99) } } },
            { "Main", "Patio" });
        loadFloor();
        auto floor = makeFloor(QVariantMap { { "appointment", QVariantMap { { "id", 3 }, { "customer_name", "Ann" } } } });
        floor->tapTable(40);
        // The tap starts a flow that goes on after tapTable() has returned, so the test waits for
        // the menu before it looks at the binding.
        QTRY_COMPARE(menuOpenings.size(), 1);
        QCOMPARE(binding().tableValue(), QStringLiteral("Lost"));
        // Its section is not loaded: the selected one names it.
        QCOMPARE(binding().floorName(), sections->selectedSectionName());
        QCOMPARE(binding().isOccupied(), QStringLiteral("false"));
        QCOMPARE(binding().orderId(), QString());
        QCOMPARE(binding().orderNumber(), QString());
        QCOMPARE(selectedService(), QStringLiteral("DINEIN"));
        // The booking the floor was opened with has to travel on to the menu, or the guest would
        // be lost between the two screens.
        QVERIFY(menuArguments.first().toMap().contains("appointment"));
    }

    void twoBillsAskWhichToOpen()
    {
        QJsonObject t4 = floorTestTable(4, "T4", 1, true);
        // current_order names just one of the two bills. The floor has to go by active_orders to
        // see that there is a choice to make, and must not open order 41 straight away.
        t4.insert("current_order", floorTestOrder(41, "A-41", "200.00"));
        t4.insert("active_orders",
            QJsonArray { floorTestOrder(41, "A-41", "200.00"), floorTestOrder(42, "A-42", "450") });
        serveFloor({ { 1, QJsonArray { t4, floorTestTable(5, "T5", 1) } } });
        loadFloor();
        auto floor = makeFloor();
        QSignalSpy chooser(floor.get(), &FloorController::billChooserRequested);
        floor->tapTable(4);
        QTRY_COMPARE(chooser.count(), 1);
        QVERIFY(menuOpenings.isEmpty());
        const QVariantMap shown = chooser.first().first().toMap();
        QCOMPARE(shown.value("title").toString(), QStringLiteral("T4 has 2 open bills"));
        QCOMPARE(shown.value("subtitle").toString(), QStringLiteral("Choose the bill to open"));
        const QVariantList rows = shown.value("rows").toList();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(1).toMap().value("title").toString(), QStringLiteral("Order #A-42"));
        // The order was served with the total "450"; the row must show it with two decimals.
        QCOMPARE(rows.at(1).toMap().value("subtitle").toString(), QStringLiteral("Total 450.00"));
        // The arguments are the table's id and the position of the row, counted from 0, so row 1
        // is order 42. The binding must take this bill's id and number, not those of
        // current_order.
        floor->chooseBill(4, 1);
        QTRY_COMPARE(menuOpenings.size(), 1);
        QCOMPARE(binding().orderId(), QStringLiteral("42"));
        QCOMPARE(binding().orderNumber(), QStringLiteral("A-42"));
        QCOMPARE(binding().isOccupied(), QStringLiteral("true"));
    }

    void aOneTableBranchOpensItEveryTime()
    {
        // The table has two open bills, yet the branch with a single table goes straight to the
        // menu with the current order, 9000 + 8 = 9008, and asks nothing.
        QJsonObject only = floorTestTable(8, "Solo", 1, true);
        only.insert("active_orders",
            QJsonArray { floorTestOrder(9008, "ORD-9008", "450.00"), floorTestOrder(77, "B", "1") });
        serveFloor({ { 1, QJsonArray { only } } });
        // A new floor is made for each visit, as when the user comes back to the screen. The count
        // of menus grows from 1 to 2, which shows that opening by itself is not a thing done once
        // per run.
        for (int visit = 1; visit <= 2; ++visit) {
            auto floor = makeFloor();
            floor->start();
            QTRY_COMPARE(menuOpenings.size(), visit);
            QCOMPARE(floor->body(), QStringLiteral("loading"));
            QCOMPARE(binding().tableValue(), QStringLiteral("Solo"));
            QCOMPARE(binding().orderId(), QStringLiteral("9008"));
            // Clears the binding between the visits, so the second one has to bind the table again
            // and cannot pass on what the first left behind.
            run(binding().resetAll());
        }
    }

    // ------------------------------------------------------------ seated guest

    void phoneMatches_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<bool>("match");
        // Only digits count. The stored number becomes 919876543210 and the wanted one
        // 009876543210; their last ten digits, 9876543210, are equal, so country code and leading
        // zeros do not matter.
        QTest::newRow("last ten digits") << "+91 98765-43210" << "0098765 43210" << true;
        QTest::newRow("different last ten") << "9876543210" << "9876543211" << false;
        QTest::newRow("short, equal") << "12-345" << "12345" << true;
        // With fewer than ten digits there is no full number to compare by its end, so both must
        // be equal as a whole. Otherwise 12345 would pick the guest with 912345.
        QTest::newRow("short, suffix only") << "912345" << "12345" << false;
        QTest::newRow("no digit wanted") << "12345" << "n/a" << false;
    }
    void phoneMatches()
    {
        QFETCH(QString, stored);
        QFETCH(QString, wanted);
        QFETCH(bool, match);
        // A guest without a phone stands first in the list. It must be passed over, above all when
        // the wanted text holds no digit and both sides would be equally empty.
        Customer blank;
        blank.id = 1;
        Customer other;
        other.id = 2;
        other.phone = stored;
        const auto found = SeatedGuest::findCustomerByPhone({ blank, other }, wanted);
        QCOMPARE(found.has_value(), match);
        if (match)
            QCOMPARE(found->id, qint64(2));
    }

    // The new guest's id in the register's answer; none found by one that names nobody.
    void createdCustomerIds_data()
    {
        // The rows cover what the answer's data may hold: a number is cut to a whole one, 41.7 to
        // 41, while text, a list and a number too large for 64 bits give no id. Converting 1e300
        // to a 64-bit integer would be undefined behaviour in C++, so it must be refused before
        // the cast.
        QTest::addColumn<QJsonValue>("data");
        QTest::addColumn<qint64>("id"); // -1: none
        QTest::newRow("whole") << QJsonValue(QJsonObject { { "id", 41 } }) << qint64(41);
        QTest::newRow("fraction cut") << QJsonValue(QJsonObject { { "id", 41.7 } }) << qint64(41);
        QTest::newRow("text") << QJsonValue(QJsonObject { { "id", "41" } }) << qint64(-1);
        QTest::newRow("data a list") << QJsonValue(QJsonArray { 41 }) << qint64(-1);
        QTest::newRow("beyond 64 bits")
            << QJsonValue(QJsonObject { { "id", 1e300 } }) << qint64(-1);
    }
    void createdCustomerIds()
    {
        QFETCH(QJsonValue, data);
        QFETCH(qint64, id);
        ApiResponse created;
        created.success = true;
        created.data = data;
        // No id is turned into -1 so that one column can hold both outcomes.
        QCOMPARE(SeatedGuest::createdCustomerId(created).value_or(-1), id);
    }

    void newGuestBodies_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("digits");
        // A known code is taken off the number: +44 goes to its own field and 7700900123 remains.
        // An unknown one is not guessed at: +33 falls back to +91 and its digits stay in the
        // number, giving 33612345. Spaces and hyphens are dropped in each case.
        QTest::newRow("+44") << "+44 7700-900 123" << "+44" << "7700900123";
        QTest::newRow("unknown code") << "+33 612 345" << "+91" << "33612345";
        QTest::newRow("no plus") << " 98765 43210 " << "+91" << "9876543210";
    }
    void newGuestBodies()
    {
        QFETCH(QString, phone);
        QFETCH(QString, code);
        QFETCH(QString, digits);
        const QVariantMap body = SeatedGuest::newCustomerBody(QStringLiteral("  Priya "), phone);
        // The whole map is compared, so an added or missing field fails as well. The name must
        // arrive trimmed, and the fields nobody filled in are sent as empty text and not left out.
        QCOMPARE(body, (QVariantMap { { "country_code", code }, { "email", "" }, { "name", "Priya" },
                           { "phone", digits }, { "status", 5 }, { "gstin", "" }, { "company_name", "" } }));
    }

    void aNewGuestIsCreatedAndSelected()
    {
        bool created = false;
        // The list grows once the POST has set the flag. The first lookup therefore finds nobody,
        // which leads to the creation, and a later read of the list holds guest 88, who can then
        // be selected.
        fake->on("GET", "/admin/pos/customers", [&created](const RecordedRequest&) {
            QJsonArray list { QJsonObject { { "id", 3 }, { "name", "Walk In" }, { "phone", "" } } };
            if (created)
                list.append(QJsonObject { { "id", 88 }, { "name", "Priya" }, { "phone", "7700900123" } });
            return FakeResponse::json({ { "data", list } });
        });
        fake->on("POST", "/admin/customer", [&created](const RecordedRequest&) {
            created = true;
            return FakeResponse::json({ { "success", true }, { "data", QJsonObject { { "id", 88 } } } }, 201);
        });
        // The trailing underscore is needed because register is a reserved word in C++.
        CustomersController* register_ = customers();
        SeatedReservation guest;
        guest.customerName = QStringLiteral("Priya");
        guest.customerPhone = QStringLiteral("+44 7700-900 123");
        run(SeatedGuest::load(guest, register_, api));
        const QList<RecordedRequest> posted = fake->requestsTo("/admin/customer");
        QCOMPARE(posted.size(), 1);
        QCOMPARE(posted.first().json(),
            (QJsonObject { { "country_code", "+44" }, { "email", "" }, { "name", "Priya" },
                { "phone", "7700900123" }, { "status", 5 }, { "gstin", "" }, { "company_name", "" } }));
        QCOMPARE(register_->getSelectedCustomerId(), qint64(88));
    }

    void aGuestWithoutDigitsIsNotLoaded()
    {
        CustomersController* register_ = customers();
        SeatedReservation guest;
        guest.customerName = QStringLiteral("Priya");
        guest.customerPhone = QStringLiteral("n/a");
        // The booking does carry a customer with an id. A phone without a digit still ends the
        // loading with a notice, before the customer list is asked for, as the empty request list
        // shows.
        guest.customer = BookingCustomer { .id = 5, .name = QStringLiteral("Priya") };
        run(SeatedGuest::load(guest, register_, api));
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Guest not loaded"));
        QCOMPARE(AppSnackbar::instance().message(),
            QStringLiteral("Couldn't load guest Priya. Choose the customer manually."));
        QCOMPARE(AppSnackbar::instance().background(), QColor::fromRgba(0xFFFFF3E0));
        QCOMPARE(AppSnackbar::instance().foreground(), QColor::fromRgba(0xFFE65100));
        QVERIFY(fake->requestsTo("/admin/pos/customers").isEmpty());
    }

    void aLateGuestLookupLeavesANewerChoice()
    {
        CustomersController* register_ = customers();
        FakeResponse held = FakeResponse::json({ { "data",
            QJsonArray { QJsonObject { { "id", 21 }, { "name", "Asha" }, { "phone", "9000000031" } },
                QJsonObject { { "id", 22 }, { "name", "Ravi" }, { "phone", "9000000032" } } } } });
        // The answer is kept back until releaseHeld(), which opens a gap in which the cashier can
        // act while the lookup is under way.
        held.held = true;
        fake->on("GET", "/admin/pos/customers", held);
        SeatedReservation guest;
        guest.customerName = QStringLiteral("Asha");
        guest.customerPhone = QStringLiteral("9000000031");
        bool done = false;
        // The captures belong to the lambda object, not to the coroutine's frame. The lambda
        // therefore has a name and stays in scope until the coroutine is done; called as a
        // temporary, it would leave the coroutine with dangling references.
        auto lookup = [&]() -> QCoro::Task<> {
            co_await SeatedGuest::load(guest, register_, api);
            done = true;
        };
        auto running = lookup();
        // Waits until the request has reached the server. A choice made before that would not test
        // an answer that comes late.
        QTRY_COMPARE(fake->requestsTo("/admin/pos/customers").size(), 1);
        // The cashier picks someone while the lookup waits.
        Customer chosen;
        chosen.id = 22;
        chosen.name = QStringLiteral("Ravi");
        register_->setSelectedCustomer(chosen);
        fake->releaseHeld();
        QTRY_VERIFY(done);
        // The lookup does find its guest, number 21. It must notice that someone else was selected
        // meanwhile and leave 22 in place.
        QCOMPARE(register_->getSelectedCustomerId(), qint64(22));
    }

    // ------------------------------------------------------------ seat picker

    void seatPickerDefaultsAndBanner()
    {
        StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", kFloorBranch },
            { "posSettings", QJsonObject { { "seat_service_enabled", true },
                                 { "seat_screens", QJsonArray { "Hall 2" } } } } });
        Preferences& preferences = Preferences::instance();
        SeatPickerController picker(preferences, binding());
        QCOMPARE(picker.banner(), QStringLiteral("SELECT SCREEN"));
        // No seat ranges are set for this screen, so the rows run from A to Z and the numbers up
        // to 50.
        QCOMPARE(picker.rows().size(), 26);
        QCOMPARE(picker.rows().first(), QStringLiteral("A"));
        QCOMPARE(picker.rows().last(), QStringLiteral("Z"));
        QCOMPARE(picker.maxNumber(), 50);
        picker.loadRememberedScreen();
        // The only screen is preselected, and not remembered for that.
        QCOMPARE(picker.screen(), QStringLiteral("Hall 2"));
        QVERIFY(preferences.getString(SeatPickerController::kRememberedKey).isEmpty());
        // A row alone is not a seat, so the picker is not ready until a number is chosen too.
        picker.chooseRow(QStringLiteral("C"));
        QVERIFY(!picker.ready());
        picker.chooseSeat(QStringLiteral("12"));
        // The banner puts the screen's name in capitals, while the value bound below keeps it as
        // configured.
        QCOMPARE(picker.banner(), QStringLiteral("HALL 2   C12"));
        QCOMPARE(picker.rowsTitle(), QStringLiteral("Row C - choose your seat"));
        QSignalSpy closed(&picker, &SeatPickerController::closed);
        // Confirming both closes the sheet and writes the binding. The seat takes the place of a
        // table: its label is C12, and the name shown as the table is made of screen and seat.
        run(picker.confirmSeat());
        QCOMPARE(closed.count(), 1);
        QCOMPARE(binding().seatLabel(), QStringLiteral("C12"));
        QCOMPARE(binding().tableValue(), QStringLiteral("Hall 2 \u00B7 C12"));
    }

    void seatPickerScreenSwitch_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("seat");
        QTest::addColumn<QString>("keptRow");
        QTest::addColumn<QString>("keptSeat");
        // Screen Big has rows A to M and 30 seats, Small has A to F and 20. C12 exists on both and
        // stays. Row K is not on Small, and its seat goes with it, since a number without a row
        // means nothing. C25 loses just the number, because 25 is above 20.
        QTest::newRow("C12 stays") << "C" << "12" << "C" << "12";
        QTest::newRow("K goes with its seat") << "K" << "5" << "" << "";
        QTest::newRow("C25 keeps the row") << "C" << "25" << "C" << "";
    }
    void seatPickerScreenSwitch()
    {
        QFETCH(QString, row);
        QFETCH(QString, seat);
        QFETCH(QString, keptRow);
        QFETCH(QString, keptSeat);
        StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", kFloorBranch },
            { "posSettings",
                QJsonObject { { "seat_service_enabled", true }, { "seat_screens", QJsonArray { "Big", "Small" } },
                    { "seat_screen_ranges",
                        QJsonObject { { "Big", QJsonObject { { "row_from", "A" }, { "row_to", "M" }, { "max_number", 30 } } },
                            { "Small", QJsonObject { { "row_from", "A" }, { "row_to", "F" }, { "max_number", 20 } } } } } } } });
        SeatPickerController picker(Preferences::instance(), binding());
        picker.loadRememberedScreen();
        QCOMPARE(picker.screen(), QString()); // two screens, none remembered
        // The screen comes first, since the rows and numbers on offer depend on its range.
        picker.pickScreen(QStringLiteral("Big"));
        picker.chooseRow(row);
        picker.chooseSeat(seat);
        picker.pickScreen(QStringLiteral("Small"));
        QCOMPARE(picker.row(), keptRow);
        QCOMPARE(picker.number(), keptSeat);
        QCOMPARE(picker.maxNumber(), 20);
        // Remembered though the sheet is dismissed.
        picker.dismiss();
        QCOMPARE(Preferences::instance().getString(SeatPickerController::kRememberedKey), QStringLiteral("Small"));
        // A second picker over the same preferences plays the next opening of the sheet. With two
        // screens there is no default, so Small can only come from what was remembered.
        SeatPickerController again(Preferences::instance(), binding());
        again.loadRememberedScreen();
        QCOMPARE(again.screen(), QStringLiteral("Small"));
    }

    void seatShowAnswersForAnEarlierSeat()
    {
        StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", kFloorBranch },
            { "posSettings", QJsonObject { { "seat_service_enabled", true },
                                 { "seat_screens", QJsonArray { "Hall 2" } } } } });
        FloorSheets::instance().setHosted(true);
        // The test is the view: it closes each sheet and, as the engine does
        // once the view is gone, drops it.
        QList<QPointer<SeatPickerController>> shown;
        // The sheet is dismissed from within the signal, before the caller's wait has begun, so
        // the wait must also cope with a sheet that is closed already.
        connect(&FloorSheets::instance(), &FloorSheets::seatPickerRequested, this,
            [&shown](SeatPickerController* sheet) {
                shown << sheet;
                sheet->dismiss();
            });
        // Both calls end the same way, with the sheet dismissed, but the answers differ: no while
        // nothing is bound, yes once seat B3 is. Dismissing the picker keeps an earlier seat, and
        // the action that asked for one may go on.
        QVERIFY(!QCoro::waitFor(FloorSheets::instance().showSeatPicker()));
        run(binding().updateSeat(QStringLiteral("B3"), QStringLiteral("Hall 2")));
        QVERIFY(QCoro::waitFor(FloorSheets::instance().showSeatPicker()));
        // The slot writes to a local list, so it must not stay connected after the test.
        disconnect(&FloorSheets::instance(), nullptr, this, nullptr);
        QCOMPARE(shown.size(), 2);
        for (const QPointer<SeatPickerController>& sheet : shown)
            delete sheet.data();
    }

    // ------------------------------------------------------------ payment

    void amountTexts_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        // A whole amount keeps one decimal, 450.0, and other amounts are not rounded to two
        // places. The queued payment stores its amount in this form, as refusalsAndNoAnswer()
        // checks.
        QTest::newRow("whole") << 450.0 << "450.0";
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("cents") << 412.75 << "412.75";
        QTest::newRow("beyond 64 bits") << 1e20 << "1e+20";
        QTest::newRow("not a number") << std::nan("") << "nan";
    }
    void amountTexts()
    {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(TablePayments::amountText(amount), text);
    }

    void splitQuantityTexts_data()
    {
        QTest::addColumn<QVariant>("quantity");
        QTest::addColumn<QString>("text");
        // A missing quantity counts as one. Whole numbers are shown without decimals and fractions
        // with two. A value beyond 64 bits cannot be turned into an integer first, so it takes the
        // route with decimals although it is whole.
        QTest::newRow("none") << QVariant() << "1";
        QTest::newRow("whole") << QVariant(2.0) << "2";
        QTest::newRow("text") << QVariant("3") << "3";
        QTest::newRow("fraction") << QVariant(1.5) << "1.50";
        QTest::newRow("beyond 64 bits") << QVariant(1e20) << "100000000000000000000.00";
    }
    void splitQuantityTexts()
    {
        QFETCH(QVariant, quantity);
        // QTEST fetches the expected text from the named column itself, which is why there is no
        // QFETCH for it.
        QTEST(TableSplitController::quantityText(quantity), "text");
    }

    void splitNamesAndEntries_data()
    {
        QTest::addColumn<QList<SplitPaymentLine>>("lines");
        QTest::addColumn<QString>("method");
        // The payment is named after its largest part: with 100 in cash and 500 online it is UPI.
        // When both parts are equal the row expects cash, which is also the first line.
        QTest::newRow("equal cash and card") << QList<SplitPaymentLine> { { "cash", 300 }, { "card", 300 } } << "CASH";
        QTest::newRow("online largest") << QList<SplitPaymentLine> { { "cash", 100 }, { "online", 500 } } << "UPI";
        QTest::newRow("card largest") << QList<SplitPaymentLine> { { "cash", 100 }, { "card", 500 } } << "CARD";
    }
    void splitNamesAndEntries()
    {
        QFETCH(QList<SplitPaymentLine>, lines);
        QFETCH(QString, method);
        QCOMPARE(TablePayments::splitMethodText(lines), method);
        // Each line gets the split's own number with its position added, counted from 1. Every row
        // begins with a cash line, so the method check on entry 0 holds for all of them.
        const QJsonArray entries = TablePayments::splitEntries(lines, QStringLiteral("SPLIT_1"));
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(0).toObject().value("transaction_no").toString(), QStringLiteral("SPLIT_1_1"));
        QCOMPARE(entries.at(1).toObject().value("transaction_no").toString(), QStringLiteral("SPLIT_1_2"));
        QCOMPARE(entries.at(0).toObject().value("method").toInt(), 1);
    }

    void cashPaymentClosesTheOrderOnce()
    {
        FakeResponse held = FakeResponse::json({ { "success", true }, { "message", "ok" } });
        // Holding the answer keeps the first payment under way, so the second press meets an order
        // whose payment is still being recorded.
        held.held = true;
        fake->on("POST", "/frontend/customer/order/payment-update", held);
        fake->on("POST", "/admin/pos-order/change-status/9004", FakeResponse::json({ { "status", true } }));
        serveFloor({ { 1, QJsonArray { floorTestTable(4, "T4", 1, true) } } });
        int reloads = 0;
        TablePayments payments({ .pickSplit = {}, .reload = [&reloads]() -> QCoro::Task<> {
            ++reloads;
            co_return;
        } });
        const TableModel t4 = floorTestModel(floorTestTable(4, "T4", 1, true));
        // The task is kept in a variable and not waited for: it cannot finish before the held
        // answer is released further down.
        auto first = payments.markTablePaid(t4, QStringLiteral("CASH"));
        QTRY_COMPARE(fake->requestsTo("/frontend/customer/order/payment-update").size(), 1);
        QVERIFY(payments.isRecording(9004));
        // This press must return without sending anything. Running it to its end while the first
        // is still held also shows that it does not queue up behind that one, and the count below
        // stays at 1.
        run(payments.markTablePaid(t4, QStringLiteral("CARD")));
        fake->releaseHeld();
        // The reload is the last step watched here, so once it has happened the payment, the
        // closing call and the notice can be checked together.
        QTRY_COMPARE(reloads, 1);
        QCOMPARE(fake->requestsTo("/frontend/customer/order/payment-update").size(), 1);
        const QJsonObject sent = fake->requestsTo("/frontend/customer/order/payment-update").first().json();
        // The number is the method, an underscore and 13 digits, which is the length of the
        // present time in milliseconds.
        QVERIFY(QRegularExpression("^CASH_\\d{13}$").match(sent.value("transaction_no").toString()).hasMatch());
        QCOMPARE(sent.value("payment_method").toString(), QStringLiteral("CASH"));
        // The table carries its total as the text "450.00", and the request must send it as a
        // number.
        QCOMPARE(sent.value("amount").toDouble(), 450.0);
        const QList<RecordedRequest> closed = fake->requestsTo("/admin/pos-order/change-status/9004");
        QCOMPARE(closed.size(), 1);
        QCOMPARE(closed.first().json().value("status").toInt(), 13);
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Success"));
        QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("Payment recorded for T4"));
        QCOMPARE(AppSnackbar::instance().background(), QColor::fromRgba(0xFFC8E6C9));
        QCOMPARE(AppSnackbar::instance().durationMs(), 2000);
        // The mark that blocks a second press has to be lifted at the end, or the order could not
        // be paid from this screen again.
        QVERIFY(!payments.isRecording(9004));
    }

    void aSplitSendsItsEntries()
    {
        fake->on("POST", "/frontend/customer/order/payment-update", FakeResponse::json({ { "success", true } }));
        // The picker is given the order's amount, 450, and returns 100 in cash and 350 online.
        // Online is the larger part, so the request as a whole is named UPI.
        TablePayments payments({ .pickSplit = [](double amount) -> QCoro::Task<std::optional<QList<SplitPaymentLine>>> {
                                    co_return QList<SplitPaymentLine> { { "cash", 100 }, { "online", amount - 100 } };
                                },
            .reload = {} });
        run(payments.markTablePaidSplit(floorTestModel(floorTestTable(4, "T4", 1, true))));
        const QJsonObject sent = fake->requestsTo("/frontend/customer/order/payment-update").first().json();
        QCOMPARE(sent.value("payment_method").toString(), QStringLiteral("UPI"));
        const QString number = sent.value("transaction_no").toString();
        QVERIFY(QRegularExpression("^SPLIT_\\d{13}$").match(number).hasMatch());
        const QJsonArray entries = sent.value("payments").toArray();
        QCOMPARE(entries.size(), 2);
        // The parts are tied to the request's own number, so the back office can see which payment
        // they belong to. Part 2 is the online one and carries method 3, where cash carries 1.
        QCOMPARE(entries.at(1).toObject().value("transaction_no").toString(), number + "_2");
        QCOMPARE(entries.at(1).toObject().value("method").toInt(), 3);
    }

    // Two tables paid, and a third split, in one millisecond: each payment
    // has a number of its own in the visible form, and the split's lines
    // are numbered under its own. A shared number would let the back office
    // take the second payment for the first, and the ledger write the first
    // act over.
    void paymentsInOneMillisecondHaveNumbersOfTheirOwn()
    {
        // The ledger keeps its acts in this database, so it has to be open before the first
        // payment is made.
        db = ServiceRegistry::instance().put(new DatabaseService);
        QVERIFY(db->initialize().ok());
        const QString path = QStringLiteral("/frontend/customer/order/payment-update");
        fake->on("POST", path, FakeResponse::json({ { "success", true } }));
        // The pattern answers the closing call for any order id, here for 9004, 9005 and 9006.
        fake->on("POST", "/admin/pos-order/change-status/{id}", FakeResponse::json({ { "status", true } }));
        TablePayments payments({ .pickSplit = [](double amount) -> QCoro::Task<std::optional<QList<SplitPaymentLine>>> {
                                    co_return QList<SplitPaymentLine> { { "cash", 100 }, { "card", amount - 100 } };
                                },
            .reload = {} });
        // The clock is not advanced between the three calls, so all of them read the same
        // millisecond. A number made from the time alone would be the same for T4 and T5.
        run(payments.markTablePaid(floorTestModel(floorTestTable(4, "T4", 1, true)), QStringLiteral("CASH")));
        run(payments.markTablePaid(floorTestModel(floorTestTable(5, "T5", 1, true)), QStringLiteral("CASH")));
        run(payments.markTablePaidSplit(floorTestModel(floorTestTable(6, "T6", 1, true))));
        const QList<RecordedRequest> sent = fake->requestsTo(path);
        QCOMPARE(sent.size(), 3);
        QStringList numbers;
        for (const RecordedRequest& request : sent)
            numbers << request.json().value("transaction_no").toString();
        QVERIFY2(QRegularExpression("^CASH_\\d{13}$").match(numbers.at(0)).hasMatch(), qPrintable(numbers.at(0)));
        QVERIFY2(QRegularExpression("^CASH_\\d{13}$").match(numbers.at(1)).hasMatch(), qPrintable(numbers.at(1)));
        // The split's number must have the same visible form as the others, since its lines are
        // named by adding _1 and _2 to it.
        QVERIFY2(QRegularExpression("^SPLIT_\\d{13}$").match(numbers.at(2)).hasMatch(), qPrintable(numbers.at(2)));
        QVERIFY2(numbers.at(0) != numbers.at(1), qPrintable(numbers.join(' ')));
        const QJsonArray lines = sent.at(2).json().value("payments").toArray();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0).toObject().value("transaction_no").toString(), numbers.at(2) + "_1");
        QCOMPARE(lines.at(1).toObject().value("transaction_no").toString(), numbers.at(2) + "_2");
        // The ledger still knows each act as the back office took it.
        MoneyLedger ledger(db);
        // Three different numbers must lead to three acts, each marked as taken. The order ids
        // below show that the second payment did not overwrite the first under a shared key.
        for (const QString& number : numbers)
            QCOMPARE(ledger.find(number)->state, MoneyActState::Taken);
        QCOMPARE(ledger.find(numbers.at(0))->orderId, 9004);
        QCOMPARE(ledger.find(numbers.at(1))->orderId, 9005);
    }

    // Only a call that got no answer is queued; a refusal is shown, whatever
    // words its message holds.
    void refusalsAndNoAnswer_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("queued");
        // The rows fall into three kinds. A clear no is an error and leaves nothing behind. A call
        // that could not reach the back office is queued. A time-out or an answer that cannot be
        // read leaves it open whether the money was recorded, so it is neither queued nor called
        // failed.
        QTest::newRow("not applied") << "applied-false" << "Error"
                                     << "Payment was not confirmed by the server. Please retry or contact support before closing this order." << 0;
        QTest::newRow("refusal naming the network") << "network-words" << "Error"
                                                    << "Network connection to the bank timed out" << 0;
        QTest::newRow("no answer") << "closed" << "Payment queued"
                                   << "Payment for T4 is queued and will be sent when the back office can be reached" << 1;
        QTest::newRow("time-out") << "silent" << "Not confirmed"
                                  << "The payment for T4 may have been recorded. Check the table before collecting again."
                                  << 0;
        QTest::newRow("unreadable 200") << "page" << "Not confirmed"
                                        << "The payment for T4 may have been recorded. Check the table before collecting again."
                                        << 0;
    }
    void refusalsAndNoAnswer()
    {
        QFETCH(QString, answer);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(int, queued);
        db = ServiceRegistry::instance().put(new DatabaseService);
        QVERIFY(db->initialize().ok());
        if (answer == QLatin1String("applied-false"))
            fake->on("POST", "/frontend/customer/order/payment-update",
                FakeResponse::json({ { "success", true }, { "applied", false } }));
        else if (answer == QLatin1String("network-words"))
            fake->on("POST", "/frontend/customer/order/payment-update",
                FakeResponse::failure(422, "Network connection to the bank timed out"));
        else if (answer == QLatin1String("silent")) {
            // The server takes the request and stays silent, so the call ends by its own time-out.
            // That is a different case from the closed port, where the request did not arrive.
            FakeResponse silent;
            silent.neverAnswer = true;
            fake->on("POST", "/frontend/customer/order/payment-update", silent);
        } else if (answer == QLatin1String("page")) {
            // Status 200 with an HTML page: the call was answered, but the answer does not say
            // whether the payment was stored.
            FakeResponse page;
            page.body = "<html>saved</html>";
            page.contentType = "text/html";
            fake->on("POST", "/frontend/customer/order/payment-update", page);
        } else
            goOffline();
        int reloads = 0;
        TablePayments payments({ .pickSplit = {}, .reload = [&reloads]() -> QCoro::Task<> {
            ++reloads;
            co_return;
        } });
        // Makes one payment from start to end. A silent server needs three steps: start the
        // payment, wait until its request has arrived, then move the clock by the standard
        // time-out. Moving it earlier could miss the timer, and waiting first would not end.
        const auto pay = [&](TablePayments& by) {
            const qsizetype sent = fake->requestsTo("/frontend/customer/order/payment-update").size();
            auto paying = by.markTablePaid(floorTestModel(floorTestTable(4, "T4", 1, true)), QStringLiteral("CARD"));
            if (answer == QLatin1String("silent")) {
                QTRY_COMPARE(fake->requestsTo("/frontend/customer/order/payment-update").size(), sent + 1);
                clock->advance(ApiService::kStandardTimeoutMs);
            }
            run(std::move(paying));
        };
        pay(payments);
        QCOMPARE(AppSnackbar::instance().title(), title);
        // Nothing closes the order until its payment is known to be in;
        // the floor is reloaded whenever the back office may hold it.
        if (fake)
            QCOMPARE(fake->requestsTo("/admin/pos-order/change-status/9004").size(), 0);
        // An error changed nothing, so the floor stays as it is. In the other cases the table may
        // look different now, and one reload is due.
        QCOMPARE(reloads, title == QLatin1String("Error") ? 0 : 1);
        QCOMPARE(AppSnackbar::instance().message(), message);
        const QVariantList pending = db->getPendingPaymentUpdates().value;
        QCOMPARE(pending.size(), queued);
        if (queued) {
            const QVariantMap update = pending.first().toMap();
            QCOMPARE(update.value("payment_method").toString(), QStringLiteral("CARD"));
            // The queue keeps the amount as text in the form of amountText(), and the order ids as
            // a list even for one order.
            QCOMPARE(update.value("amount").toString(), QStringLiteral("450.0"));
            QCOMPARE(update.value("order_ids").toList(), QVariantList { 9004 });
        } else if (title == QLatin1String("Error")) {
            QCOMPARE(AppSnackbar::instance().background(), QColor::fromRgba(0xFFFFCDD2));
        }
        // The cashier's retry of a payment that may be in carries its number,
        // from the floor opened again too.
        if (answer != QLatin1String("page") && answer != QLatin1String("silent"))
            return;
        // A second passes, so a number made afresh from the time would differ. Equal numbers
        // therefore show that the first one was kept, and the back office can tell that both
        // requests are one payment.
        clock->advance(1000);
        // A new object shares no fields with the first one, so the number has to come from
        // something that outlasts the screen.
        TablePayments reopened({ .pickSplit = {}, .reload = [&reloads]() -> QCoro::Task<> {
            ++reloads;
            co_return;
        } });
        pay(reopened);
        const QList<RecordedRequest> sent = fake->requestsTo("/frontend/customer/order/payment-update");
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(1).json().value("transaction_no"), sent.at(0).json().value("transaction_no"));
    }

    // A payment queued with no answer is one act until the back office
    // answers it: the next press by its method sends it again under its
    // number and never queues it twice; a press by another method asks
    // first, and kept, the queued payment is sent as it was, withdrawn, the
    // new method goes under a number of its own. Once it goes through online
    // its queued copy is gone, so the sync engine has nothing to send again.
    void aQueuedPaymentIsOneAct_data()
    {
        QTest::addColumn<QString>("again"); // the second press: a method, or "SPLIT"
        QTest::addColumn<bool>("online"); // it gets through
        QTest::addColumn<QString>("answer"); // to the question; empty: none is asked
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("waiting"); // left in the queue
        QTest::newRow("still unreachable") << "CARD" << false << "" << "Payment queued" << 1;
        QTest::newRow("paid online") << "CARD" << true << "" << "Success" << 0;
        QTest::newRow("another method, kept") << "CASH" << true << "keep" << "Success" << 0;
        QTest::newRow("another method, withdrawn") << "CASH" << true << "withdraw" << "Success" << 0;
        QTest::newRow("another method, cancelled") << "CASH" << true << "" << "Payment queued" << 1;
        QTest::newRow("a split, kept") << "SPLIT" << true << "keep" << "Success" << 0;
    }
    void aQueuedPaymentIsOneAct()
    {
        QFETCH(QString, again);
        QFETCH(bool, online);
        QFETCH(QString, answer);
        QFETCH(QString, title);
        QFETCH(int, waiting);
        db = ServiceRegistry::instance().put(new DatabaseService);
        QVERIFY(db->initialize().ok());
        const QString path = QStringLiteral("/frontend/customer/order/payment-update");
        FakeResponse dropped;
        // The connection is cut without an answer while the port stays open. The server therefore
        // records the attempts, which the test needs later to compare what was sent.
        dropped.dropConnection = true;
        fake->on("POST", path, dropped);
        fake->on("POST", "/admin/pos-order/change-status/9004", FakeResponse::json({ { "status", true } }));
        int splits = 0;
        TablePayments payments({ .pickSplit = [&splits](double amount) -> QCoro::Task<std::optional<QList<SplitPaymentLine>>> {
                                    ++splits;
                                    co_return QList<SplitPaymentLine> { { "cash", amount } };
                                },
            .reload = {} });
        QueuedChoice* choice = payments.queuedChoice();
        QStringList asked;
        // Changes are also reported when the question closes, so only an open one is noted and
        // answered. The answer is queued and not given inside the signal, because the flow that
        // asks has yet to begin its wait.
        connect(choice, &QueuedChoice::changed, &payments, [&] {
            if (!choice->isOpen())
                return;
            asked << choice->text() + " | " + choice->withdrawLabel();
            // Answered once the question waits; "" closes it unanswered.
            QMetaObject::invokeMethod(choice, [&] { choice->answer(answer); }, Qt::QueuedConnection);
        });
        const TableModel t4 = floorTestModel(floorTestTable(4, "T4", 1, true));
        run(payments.markTablePaid(t4, QStringLiteral("CARD")));
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Payment queued"));
        QCOMPARE(db->getPendingPaymentUpdates()->size(), 1);
        // The number is read from the queue and used further down to tell the old payment sent
        // again from a new one.
        const QString first = db->getPendingPaymentUpdates()->first().toMap().value("transaction_no").toString();

        // Counts the attempts of the first press, retries included, so that mid() below leaves
        // just those of the second.
        const qsizetype before = fake->requestsTo(QStringLiteral("/frontend/customer/order/payment-update")).size();

        // Back on the floor as the back office lists it, the cashier presses again.
        clock->advance(1000);
        // Registering the path again replaces the dropped connection with a success. In the first
        // row it stays dropped, and the second press fails as the first did.
        if (online)
            fake->on("POST", path, FakeResponse::json({ { "success", true } }));
        if (again == QLatin1String("SPLIT"))
            run(payments.markTablePaidSplit(t4));
        else
            run(payments.markTablePaid(t4, again));
        const QString asks = QStringLiteral("A card payment of this order is queued and not sent yet. Keep it, or "
                                            "withdraw it and pay by %1? | Withdraw and Pay by %2");
        // Pressing the same method again needs no question, since it is the same act. The other
        // methods ask exactly once, with the new method in lower case in the sentence and as a
        // title on the button.
        QCOMPARE(asked,
            again == QLatin1String("CARD") ? QStringList()
                : again == QLatin1String("SPLIT")
                ? QStringList { asks.arg("split payment", "Split Payment") }
                : QStringList { asks.arg("cash", "Cash") });
        // The split row keeps the queued card payment, so its amounts are not asked for. The
        // question has to come before the split picker.
        QCOMPARE(splits, 0);
        QCOMPARE(AppSnackbar::instance().title(), title);
        QCOMPARE(db->getPendingPaymentUpdates()->size(), waiting);
        // What the back office received from the second press: the queued
        // payment as it was, or once it is withdrawn, the new method under
        // its own number; nothing when the question was left unanswered.
        const QList<RecordedRequest> sent = fake->requestsTo(path).mid(before);
        QStringList received;
        for (const RecordedRequest& post : sent) {
            const QString key = post.json().value("transaction_no").toString();
            // Reduces each request to a short word: "first" for the queued number, "new" for
            // another cash number. Any other number is written out in full, so that a failing
            // comparison shows what was sent.
            received << (key == first ? QStringLiteral("first ") : key.startsWith("CASH_") ? "new " : key + ' ')
                    + post.json().value("payment_method").toString();
        }
        received.removeDuplicates(); // a dropped connection is tried again
        // A withdrawn payment leaves just the new cash one. A kept one, or a second press of the
        // same method, sends the card payment under its first number, whether or not it gets
        // through. A cancelled question sends nothing.
        const QStringList expected = answer == QLatin1String("withdraw") ? QStringList { "new CASH" }
            : !answer.isEmpty() || again == QLatin1String("CARD")       ? QStringList { "first CARD" }
                                                                         : QStringList {};
        QCOMPARE(received, expected);
        // The order may be closed once its payment is in: one call when the press got through and
        // the queue is empty, none while a payment still waits.
        QCOMPARE(fake->requestsTo("/admin/pos-order/change-status/9004").size(), online && waiting == 0 ? 1 : 0);
    }

    // ------------------------------------------------------------ bill

    void aLocalOrderPrintsOfflineFromItsPayload()
    {
        PrintingRig printing;
        LoopbackPrinter receipt;
        LoopbackPrinter kitchen;
        QVERIFY(receipt.start());
        QVERIFY(kitchen.start());
        // Two printers with different purposes are set up, so the test can show that the bill goes
        // to the receipt printer and leaves the kitchen one alone.
        printing.save({ loopbackPrinter("bill", receipt, PrinterPurpose::receipt),
            loopbackPrinter("kot", kitchen, PrinterPurpose::kot) });
        ServiceRegistry& registry = ServiceRegistry::instance();
        auto* provider = registry.put(new PrinterProvider(printing.manager.get()));
        QCoro::waitFor(provider->init());
        auto* local = registry.put(new LocalOrderService(&printing.db.db, QStringLiteral("9")));
        // The items hold one proper line and the bare number 7. An entry that is not an object has
        // to be passed over, so one item is expected on the receipt.
        const QJsonObject payload { { "table_name", "T4" }, { "total", "450.00" }, { "subtotal", 400 },
            { "total_tax", 50 }, { "customer_note", "No onions" },
            { "items", QJsonArray { QJsonObject { { "item_name", "Thali" }, { "quantity", 1 }, { "price", "450.00" } }, 7 } } };
        const BoxResult<OfflineOrder> saved = local->saveOfflineOrder(
            QString::fromUtf8(QJsonDocument(payload).toJson()), QStringLiteral("dine_in"), 450);
        QVERIFY(saved.error.isEmpty());
        // The receipt is built from the stored payload alone: the customer's note becomes the
        // order note, and the local order number serves as the serial number.
        const QVariantMap data = TablePayments::receiptDataFromOfflineOrder(saved.value);
        QCOMPARE(data.value("source").toInt(), 15);
        QCOMPARE(data.value("source_text").toString(), QStringLiteral("POS"));
        QCOMPARE(data.value("order_serial_no").toString(), saved.value.localOrderNumber);
        QCOMPARE(data.value("items").toList().size(), 1);
        QCOMPARE(data.value("total").toString(), QStringLiteral("450.00"));
        QCOMPARE(data.value("order_note").toString(), QStringLiteral("No onions"));

        goOffline();
        QJsonObject t4 = floorTestTable(4, "T4", 1, true);
        // The order id is 0, as for an order not synced yet, so the bill has to be found in the
        // local store by its local number. With the port closed there is nowhere else to get it
        // from.
        t4.insert("current_order", floorTestOrder(0, saved.value.localOrderNumber, "450.00"));
        TablePayments payments({ .pickSplit = {}, .reload = {} });
        run(payments.printTableBill(floorTestModel(t4)));
        QTRY_COMPARE(receipt.captures().size(), 1);
        // The captured bytes are printer commands; decoding them first lets the check look for the
        // dish as it would appear on paper.
        const QString text = EscPosDecoder::describe(receipt.captures().first()).join('\n');
        QVERIFY2(text.contains("Thali"), qPrintable(text));
        QCOMPARE(kitchen.captures().size(), 0);
        QVERIFY(AppSnackbar::instance().title() != QStringLiteral("Error"));
        // Both objects point into the printing rig, a local of this test. They are taken out of
        // the registry here because the rig is destroyed on return, before cleanup() resets the
        // registry.
        registry.remove<LocalOrderService>({}, true);
        registry.remove<PrinterProvider>({}, true);
    }

    void billFailures_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("message");
        QTest::newRow("never stored, offline") << true << "Printing this bill requires an internet connection.";
        QTest::newRow("no printer") << false << "Failed to print bill: No printer configured";
    }
    void billFailures()
    {
        QFETCH(bool, offline);
        QFETCH(QString, message);
        // The order can be loaded from the back office, so in the second row the missing printer
        // is the one thing that stops the bill. In the first row the port is closed and no local
        // copy of order 9004 exists.
        fake->on("GET", "/admin/pos-order/show/9004",
            FakeResponse::json({ { "data", QJsonObject { { "id", 9004 }, { "order_serial_no", "S-1" } } } }));
        PrintingRig printing;
        auto* provider = ServiceRegistry::instance().put(new PrinterProvider(printing.manager.get()));
        QCoro::waitFor(provider->init());
        if (offline)
            goOffline();
        TablePayments payments({ .pickSplit = {}, .reload = {} });
        run(payments.printTableBill(floorTestModel(floorTestTable(4, "T4", 1, true))));
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Error"));
        QCOMPARE(AppSnackbar::instance().message(), message);
        // A failed print has to lift its mark as a successful one would, or the table's bill
        // button would stay blocked.
        QVERIFY(!payments.isPrinting(9004));
        ServiceRegistry::instance().remove<PrinterProvider>({}, true);
    }

    // ------------------------------------------------------------ merge, move, swap

    void mergeSendsPicksInOrderAndUndoes_data()
    {
        QTest::addColumn<QJsonValue>("answerData");
        QTest::addColumn<qint64>("reloadedGroup");
        QTest::addColumn<QString>("undoPath");
        // An unmerge needs the group's id, and it may come from two places. It is first looked for
        // in the answer, where the text "12" counts as 12; otherwise the reloaded primary table
        // gives it, here 33. With neither there is nothing to undo by, and the notice must not
        // offer Undo.
        QTest::newRow("group id as text") << QJsonValue(QJsonObject { { "merge_group_id", "12" } }) << qint64(0)
                                          << "/waiter/tables/unmerge/12";
        QTest::newRow("from the reloaded primary") << QJsonValue(QJsonObject {}) << qint64(33)
                                                   << "/waiter/tables/unmerge/33";
        QTest::newRow("neither: no Undo") << QJsonValue() << qint64(0) << QString();
    }
    void mergeSendsPicksInOrderAndUndoes()
    {
        QFETCH(QJsonValue, answerData);
        QFETCH(qint64, reloadedGroup);
        QFETCH(QString, undoPath);
        FloorChanges* changes = serveChangeFloor(
            { floorChangeTable(1, 4, false), floorChangeTable(2, 2, false), floorChangeTable(3, 6, false) });
        TableManagementController* mgmt = changeFloor->management();
        // The tables change before the answer goes out, so the reload that follows the merge
        // already sees the group. With group 0 they stay unmerged, and that source of the id is
        // ruled out.
        fake->on("POST", "/waiter/tables/merge", [this, answerData, reloadedGroup](const RecordedRequest&) {
            if (reloadedGroup)
                changeFloorTables = { floorChangeTable(1, 4, false, 0, reloadedGroup, true),
                    floorChangeTable(2, 2, false, 0, reloadedGroup), floorChangeTable(3, 6, false, 0, reloadedGroup) };
            return FakeResponse::json(answerWith(answerData));
        });
        fake->on("POST", "/waiter/tables/unmerge/{id}", FakeResponse::json(answerWith(QJsonValue())));

        changes->openOptions(1);
        QCOMPARE(dialogKind(changes), QStringLiteral("options"));
        answerChange(changes, "merge");
        QVERIFY(mgmt->isMergeMode());
        QCOMPARE(mgmt->bannerTitle(), QStringLiteral("Merge tables"));
        QCOMPARE(mgmt->pickHint(), QStringLiteral("Tap tables to add them"));
        QVERIFY(!mgmt->confirmEnabled());
        // The picks are tapped as 3 and then 2, against their natural order, so that the later
        // checks can tell the order of picking from an order by id.
        changeFloor->tapTable(3);
        changeFloor->tapTable(2);
        changeFloor->tapTable(1); // the primary: nothing
        // The seats include the primary: 4 of T1, 6 of T3 and 2 of T2 make 12. The button counts
        // just the picks, so it says 2.
        QCOMPARE(mgmt->bannerSubtitle(), QStringLiteral("12 seats"));
        QCOMPARE(mgmt->confirmLabel(), QStringLiteral("Merge (2)"));
        QCOMPARE(mgmt->pickIds(), (QVariantList { qint64(3), qint64(2) }));
        QVERIFY(mgmt->isMergeLead(1) && mgmt->isTargetSelected(3) && !mgmt->isTargetSelected(1));
        const int loadsBefore = tableLoads();

        changes->confirmFromBanner();
        QCOMPARE(changes->dialog().value("title").toString(), QStringLiteral("Confirm Merge"));
        QCOMPARE(changes->dialog().value("text").toString(), QStringLiteral("Merge T1 with T3, T2?"));
        answerChange(changes, "yes");
        QTRY_COMPARE(AppSnackbar::instance().message(), QStringLiteral("Tables merged successfully"));
        QCOMPARE(fake->requestsTo("/waiter/tables/merge").value(0).json(),
            (QJsonObject { { "primary_table_id", 1 }, { "secondary_table_ids", QJsonArray { 3, 2 } } }));
        // One reload after the change, no more: the flow and the floor must not each trigger one.
        QCOMPARE(tableLoads(), loadsBefore + 1);
        QVERIFY(!mgmt->isInActiveMode());
        QCOMPARE(AppSnackbar::instance().background(), QColor::fromRgba(0xFF388E3C));
        QCOMPARE(AppSnackbar::instance().durationMs(), FloorChanges::kUndoMs);
        // Without a group id the test ends here, after checking that the merge itself still
        // succeeded.
        if (undoPath.isEmpty()) {
            QCOMPARE(AppSnackbar::instance().actionLabel(), QString());
            return;
        }
        QCOMPARE(AppSnackbar::instance().actionLabel(), QStringLiteral("Undo"));
        AppSnackbar::instance().runAction();
        // A second press straight after the first must do nothing. The single unmerge request
        // counted at the end proves it.
        AppSnackbar::instance().runAction(); // once only
        QTRY_COMPARE(AppSnackbar::instance().message(), QStringLiteral("Tables unmerged successfully"));
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Success"));
        QTRY_COMPARE(tableLoads(), loadsBefore + 2);
        QCOMPARE(fake->requestsTo(undoPath).size(), 1);
    }

    void swapAndMoveUndoWithTheSameIds_data()
    {
        QTest::addColumn<bool>("targetOccupied");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("undone");
        QTest::newRow("onto a free table: move") << false << "Move" << "Confirm Move" << "Move order from T1 to T2?"
                                                 << "Move undone";
        QTest::newRow("onto an occupied table: swap") << true << "Swap" << "Confirm Swap"
                                                      << "Swap orders between T1 and T2?" << "Swap undone";
    }
    void swapAndMoveUndoWithTheSameIds()
    {
        QFETCH(bool, targetOccupied);
        QFETCH(QString, label);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, undone);
        // floorChangeTable() ignores the order id of a free table, so 502 takes effect in the swap
        // row only.
        FloorChanges* changes = serveChangeFloor(
            { floorChangeTable(1, 4, true, 501), floorChangeTable(2, 4, targetOccupied, 502) });
        TableManagementController* mgmt = changeFloor->management();
        fake->on("POST", "/waiter/tables/swap", FakeResponse::json(answerWith(QJsonValue())));
        changes->openOptions(1);
        answerChange(changes, "swap");
        QVERIFY(mgmt->isSwapMode());
        QCOMPARE(mgmt->bannerTitle(), QStringLiteral("Swap orders"));
        // Before a target is picked the button says Swap. It turns to Move once a free table is
        // picked, because then just one order changes places. The request sent is the same in both
        // cases.
        QCOMPARE(mgmt->confirmLabel(), QStringLiteral("Swap"));
        QVERIFY(!mgmt->confirmEnabled());
        changeFloor->tapTable(1); // the source: nothing
        QVERIFY(mgmt->pickIds().isEmpty());
        changeFloor->tapTable(2);
        // Tapping the picked table again takes the pick back, which also disables the button. The
        // third tap sets it once more for the rest of the test.
        changeFloor->tapTable(2); // again: cleared
        QVERIFY(!mgmt->confirmEnabled());
        changeFloor->tapTable(2);
        QCOMPARE(mgmt->confirmLabel(), label);
        changes->confirmFromBanner();
        QCOMPARE(changes->dialog().value("title").toString(), title);
        QCOMPARE(changes->dialog().value("text").toString(), text);
        QCOMPARE(changes->dialog().value("confirmLabel").toString(), label);
        answerChange(changes, "yes");
        QTRY_COMPARE(AppSnackbar::instance().message(), QStringLiteral("Tables swapped successfully"));
        QVERIFY(!mgmt->isInActiveMode());
        AppSnackbar::instance().runAction();
        QTRY_COMPARE(AppSnackbar::instance().message(), undone);
        // Swapping the same two tables again restores the first state, so Undo sends the very same
        // ids in the same order and needs no call of its own.
        const QJsonObject ids { { "table_a_id", 1 }, { "table_b_id", 2 } };
        const auto sent = fake->requestsTo("/waiter/tables/swap");
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).json(), ids);
        QCOMPARE(sent.at(1).json(), ids);
    }

    void unsyncedOrdersAreNeverMoved_data()
    {
        QTest::addColumn<qint64>("sourceOrder");
        QTest::addColumn<qint64>("targetOrder");
        QTest::addColumn<bool>("swapModeEntered");
        // The source is checked when the swap is chosen, so its mode does not even start. A target
        // is known only later and is checked at the confirmation, with the mode already on.
        QTest::newRow("source not synced") << qint64(0) << qint64(502) << false;
        QTest::newRow("occupied target not synced") << qint64(501) << qint64(0) << true;
    }
    void unsyncedOrdersAreNeverMoved()
    {
        QFETCH(qint64, sourceOrder);
        QFETCH(qint64, targetOrder);
        QFETCH(bool, swapModeEntered);
        FloorChanges* changes = serveChangeFloor(
            { floorChangeTable(1, 4, true, sourceOrder), floorChangeTable(2, 4, true, targetOrder) });
        TableManagementController* mgmt = changeFloor->management();
        changes->openOptions(1);
        answerChange(changes, "swap");
        QCOMPARE(mgmt->isSwapMode(), swapModeEntered);
        // For the target the refusal comes instead of the question: no dialog opens and the mode
        // stays on. In both rows the notice is the same and no swap request goes out.
        if (swapModeEntered) {
            changeFloor->tapTable(2);
            changes->confirmFromBanner();
            QCOMPARE(dialogKind(changes), QString());
            QVERIFY(mgmt->isSwapMode()); // left on for another try or Cancel
        }
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Order not synced"));
        QCOMPARE(AppSnackbar::instance().message(),
            QStringLiteral("This order has not synced to the server yet, so it cannot be moved or split. Try "
                           "again once it has synced."));
        QVERIFY(fake->requestsTo("/waiter/tables/swap").isEmpty());
    }

    void failuresShowTheErrorWithoutReload_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("message");
        // A refusal without words gets a general sentence for its operation, while one with a
        // message shows that message unchanged.
        QTest::newRow("merge refused") << "merge" << QByteArray(R"({"success":false})") << "Failed to merge tables.";
        QTest::newRow("merge with a message") << "merge" << QByteArray(R"({"success":false,"message":"T2 is busy"})")
                                              << "T2 is busy";
        QTest::newRow("swap refused") << "swap" << QByteArray(R"({"success":false})") << "Failed to swap tables.";
        QTest::newRow("unmerge refused") << "unmerge" << QByteArray(R"({"success":false})")
                                         << "Failed to unmerge tables.";
    }
    void failuresShowTheErrorWithoutReload()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, answer);
        QFETCH(QString, message);
        // T1 is put in group 7 for the unmerge rows alone, since a merged table offers other
        // options than a free-standing one. In the remaining rows the group is 0 and the primary
        // flag has no effect.
        FloorChanges* changes = serveChangeFloor({ floorChangeTable(1, 4, true, 501, operation == "unmerge" ? 7 : 0, true),
            floorChangeTable(2, 4, false) });
        TableManagementController* mgmt = changeFloor->management();
        FakeResponse refused;
        refused.status = 422;
        refused.body = answer;
        for (const char* path : { "/waiter/tables/merge", "/waiter/tables/swap", "/waiter/tables/unmerge/7" })
            fake->on("POST", path, refused);
        const int loadsBefore = tableLoads();
        changes->openOptions(1);
        // The operation's name is also the key of the entry in the options sheet, so one column
        // drives the whole flow.
        answerChange(changes, operation);
        // Merge and swap need a target and the banner's button, whereas unmerge goes from the
        // options sheet straight to its confirmation.
        if (operation != "unmerge") {
            changeFloor->tapTable(2);
            changes->confirmFromBanner();
        } else {
            QCOMPARE(changes->dialog().value("title").toString(), QStringLiteral("Confirm Unmerge"));
            QCOMPARE(changes->dialog().value("text").toString(), QStringLiteral("Unmerge T1 and all its merged tables?"));
        }
        answerChange(changes, "yes");
        QTRY_COMPARE(AppSnackbar::instance().title(), QStringLiteral("Error"));
        QCOMPARE(AppSnackbar::instance().message(), message);
        QCOMPARE(mgmt->errorMessage(), message);
        QVERIFY(!mgmt->isProcessing());
        // Nothing changed at the back office, so the floor is not loaded again, and the processing
        // mark is off so that the user can try once more.
        QCOMPARE(tableLoads(), loadsBefore);
        // In the banner flow the picks stay for another try.
        if (operation != "unmerge")
            QCOMPARE(mgmt->pickIds(), QVariantList { qint64(2) });
    }

    void aSecondSuccessReplacesTheFirstUndo()
    {
        FloorChanges* changes = serveChangeFloor({ floorChangeTable(1, 4, true, 501), floorChangeTable(2, 4, false),
            floorChangeTable(3, 4, false) });
        fake->on("POST", "/waiter/tables/swap", FakeResponse::json(answerWith(QJsonValue())));
        // The served tables do not change, so after each reload T1 is still occupied and can be
        // moved again. After target 2 there is one request and after target 3 there are two, which
        // is what target - 1 says.
        for (const qint64 target : { 2, 3 }) {
            // The two successes show the same text, so the text cannot tell when the second has
            // arrived. The serial number grows with each notice and can.
            const int shown = AppSnackbar::instance().serial();
            changes->openOptions(1);
            answerChange(changes, "swap");
            changeFloor->tapTable(target);
            changes->confirmFromBanner();
            answerChange(changes, "yes");
            QTRY_VERIFY(AppSnackbar::instance().serial() > shown);
            QCOMPARE(fake->requestsTo("/waiter/tables/swap").size(), int(target - 1));
            QCOMPARE(AppSnackbar::instance().actionLabel(), QStringLiteral("Undo"));
        }
        AppSnackbar::instance().runAction();
        QTRY_COMPARE(fake->requestsTo("/waiter/tables/swap").size(), 3);
        // The undo has to belong to the latest change, T1 with T3. The first one, with T2, can no
        // longer be undone.
        QCOMPARE(fake->requestsTo("/waiter/tables/swap").at(2).json().value("table_b_id").toInt(), 3);
        QTRY_COMPARE(AppSnackbar::instance().message(), QStringLiteral("Move undone"));
        // The notice goes after 8 s on the clock, and its Undo with it.
        const int shown = AppSnackbar::instance().serial();
        changes->openOptions(1);
        answerChange(changes, "swap");
        changeFloor->tapTable(2);
        changes->confirmFromBanner();
        answerChange(changes, "yes");
        QTRY_VERIFY(AppSnackbar::instance().serial() > shown);
        QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("Tables swapped successfully"));
        QCOMPARE(fake->requestsTo("/waiter/tables/swap").size(), 4);
        // One millisecond before the end the notice still shows, and on the last one it is gone.
        // Running its action afterwards must send nothing, so the count stays at 4.
        clock->advance(FloorChanges::kUndoMs - 1);
        QVERIFY(AppSnackbar::instance().showing());
        clock->advance(1);
        QVERIFY(!AppSnackbar::instance().showing());
        AppSnackbar::instance().runAction();
        QCOMPARE(fake->requestsTo("/waiter/tables/swap").size(), 4);
    }

    // ------------------------------------------------------------ drag and drop

    void dropRules_data()
    {
        QTest::addColumn<QJsonObject>("dragged");
        QTest::addColumn<QJsonObject>("target");
        QTest::addColumn<bool>("canDrag");
        QTest::addColumn<bool>("canSwap");
        QTest::addColumn<bool>("canMerge");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QString>("subtitleStart");
        QTest::addColumn<QString>("notice");
        const QJsonObject freeA = floorChangeTable(1, 4, false);
        const QJsonObject freeB = floorChangeTable(2, 4, false);
        const QJsonObject busyA = floorChangeTable(1, 4, true, 501);
        const QJsonObject busyB = floorChangeTable(2, 4, true, 502);
        // Occupied with order id 0: there is an order, but the back office does not know it yet.
        // It may be dragged, but it can be neither moved nor swapped.
        const QJsonObject unsynced = floorChangeTable(1, 4, true, 0);
        // A free table that belongs to group 9 without being its primary. It can take an order but
        // cannot join another merge, and it cannot be dragged itself.
        const QJsonObject mergedFree = floorChangeTable(2, 4, false, 0, 9);
        QTest::newRow("free onto free: merge only") << freeA << freeB << true << false << true
                                                    << QStringList { "merge" } << "Make T1 the primary" << QString();
        QTest::newRow("occupied onto free: move and merge")
            << busyA << freeB << true << true << true << QStringList { "swap", "merge" } << "Move T1's order to T2"
            << QString();
        QTest::newRow("two occupied: both") << busyA << busyB << true << true << true << QStringList { "swap", "merge" }
                                            << "Exchange the orders of T1 and T2" << QString();
        // The two rules are separate: moving an order onto a member is allowed while merging with
        // it is not, so the sheet opens with just one entry.
        QTest::newRow("occupied onto a free member: move only")
            << busyA << mergedFree << true << true << false << QStringList { "swap" } << "Move T1's order to T2"
            << QString();
        // When nothing is possible the notice gives the reason that helps most. An unsynced order
        // may work later and is named as such, while the remaining cases just say that there is
        // nothing to do.
        QTest::newRow("unsynced onto merged") << unsynced << mergedFree << true << false << false << QStringList {}
                                              << QString() << "Order not synced";
        QTest::newRow("free onto merged") << freeA << mergedFree << true << false << false << QStringList {}
                                          << QString() << "Not allowed";
        QTest::newRow("a free member never drags") << mergedFree << freeA << false << false << false << QStringList {}
                                                   << QString() << "Not allowed";
    }
    void dropRules()
    {
        QFETCH(QJsonObject, dragged);
        QFETCH(QJsonObject, target);
        QFETCH(bool, canDrag);
        QFETCH(bool, canSwap);
        QFETCH(bool, canMerge);
        QFETCH(QStringList, offered);
        QFETCH(QString, subtitleStart);
        QFETCH(QString, notice);
        const TableModel a = floorTestModel(dragged);
        const TableModel b = floorTestModel(target);
        // The two flags are conditions from outside the table. The calls below turn one of them
        // the wrong way at a time, and the table must then not be draggable, whatever its own
        // state.
        QCOMPARE(TableMoveRules::canDrag(a, true, false), canDrag);
        QVERIFY(!TableMoveRules::canDrag(a, false, false)); // salons
        QVERIFY(!TableMoveRules::canDrag(a, true, true)); // a mode is on
        QCOMPARE(TableMoveRules::canSwapPair(a, b), canSwap);
        QCOMPARE(TableMoveRules::canMerge(a, b), canMerge);
        // A drop is accepted when at least one of the two actions is possible, so a card lights up
        // exactly when the sheet would have an entry.
        QCOMPARE(TableMoveRules::canDropOn(a, b), canSwap || canMerge);

        FloorChanges* changes = serveChangeFloor({ dragged, target });
        changes->handleTableDrop(a, b); // waits for the sheet when one opens
        // Rows with a notice end here: no sheet opens when it would be empty.
        if (!notice.isEmpty()) {
            QCOMPARE(dialogKind(changes), QString());
            QCOMPARE(AppSnackbar::instance().title(), notice);
            if (notice == "Not allowed")
                QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("Nothing to do for these two tables"));
            return;
        }
        QCOMPARE(dialogKind(changes), QStringLiteral("drop"));
        QCOMPARE(changes->dialog().value("title").toString(), QStringLiteral("T1 \u2192 T2"));
        QStringList keys;
        const QVariantList entries = changes->dialog().value("entries").toList();
        for (const QVariant& entry : entries)
            keys << entry.toMap().value("key").toString();
        QCOMPARE(keys, offered);
        // Just the beginning is compared, as the column's name says, since the subtitle may go on
        // after it.
        QVERIFY(entries.first().toMap().value("subtitle").toString().startsWith(subtitleStart));
        // Dismissed: both tables and the modes as they were.
        answerChange(changes, "");
        QVERIFY(!changeFloor->management()->isInActiveMode());
    }

    void aDropFlowEndsWithTheModeOff_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("merge cancelled") << "merge" << false;
        QTest::newRow("swap done") << "swap" << true;
    }
    void aDropFlowEndsWithTheModeOff()
    {
        QFETCH(QString, choice);
        QFETCH(bool, confirmed);
        FloorChanges* changes = serveChangeFloor({ floorChangeTable(1, 4, true, 501), floorChangeTable(2, 4, true, 502) });
        TableManagementController* mgmt = changeFloor->management();
        fake->on("POST", "/waiter/tables/swap", FakeResponse::json(answerWith(QJsonValue())));
        // The drag starts after the press has lasted 250 ms on the clock.
        changes->pressCard(1);
        clock->advance(FloorChanges::kDragPressMs - 1);
        QCOMPARE(changes->draggedId(), 0);
        clock->advance(1);
        QCOMPARE(changes->draggedId(), 1);
        QCOMPARE(changes->draggedName(), QStringLiteral("T1"));
        // The hovered card decides where the drop goes. Both tables are occupied with synced
        // orders, so the drop is allowed.
        changes->hoverCard(2);
        QVERIFY(changes->hoverAllowed());
        changes->releaseCard();
        QCOMPARE(changes->draggedId(), 0);
        QCOMPARE(dialogKind(changes), QStringLiteral("drop"));
        answerChange(changes, choice);
        // The mode shows behind the confirmation, the dragged table first.
        QVERIFY(mgmt->isInActiveMode());
        // The anchor must be the dragged table, since it becomes the primary of a merge or the
        // source of a swap. Taking the target instead would turn the change around.
        QCOMPARE(mgmt->anchorId(), 1);
        QCOMPARE(dialogKind(changes), QStringLiteral("confirm"));
        answerChange(changes, confirmed ? "yes" : "");
        // The drop switched the mode on by itself, so it has to end with the flow, also when the
        // user cancels. In the banner flow the user turned it on, and there a refusal leaves it on
        // with its picks.
        QTRY_VERIFY(!mgmt->isInActiveMode());
        if (confirmed) {
            QTRY_COMPARE(AppSnackbar::instance().message(), QStringLiteral("Tables swapped successfully"));
            QCOMPARE(fake->requestsTo("/waiter/tables/swap").value(0).json().value("table_a_id").toInt(), 1);
        }
        // No drag while a mode is on.
        mgmt->enterMergeMode(floorTestModel(changeFloorTables.at(0).toObject()));
        changes->pressCard(2);
        clock->advance(FloorChanges::kDragPressMs);
        QCOMPARE(changes->draggedId(), 0);
    }

    // ------------------------------------------------------------ options sheet

    void optionsSheetEntries_data()
    {
        QTest::addColumn<QJsonObject>("table");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("emptyText");
        QTest::newRow("free, unmerged") << floorChangeTable(1, 4, false) << QStringList { "merge" } << QString();
        // A primary can be unmerged, and so is not offered another merge. Swap and split appear
        // because it has an order with an id.
        QTest::newRow("occupied primary with an order")
            << floorChangeTable(1, 4, true, 501, 7, true) << QStringList { "swap", "split", "unmerge" } << QString();
        // A member without an order has nothing to offer, and the sheet then says why. The name T1
        // in that text comes from the group's list in the table's JSON.
        QTest::newRow("free member") << floorChangeTable(2, 4, false, 0, 7) << QStringList {}
                                     << "T2 is merged into T1. Use the primary table to unmerge, swap or split.";
    }
    void optionsSheetEntries()
    {
        QFETCH(QJsonObject, table);
        QFETCH(QStringList, entries);
        QFETCH(QString, emptyText);
        FloorChanges* changes = serveChangeFloor({ table });
        changes->openOptions(table.value("id").toInteger());
        QStringList keys;
        for (const QVariant& entry : changes->dialog().value("entries").toList())
            keys << entry.toMap().value("key").toString();
        QCOMPARE(keys, entries);
        QCOMPARE(changes->dialog().value("emptyText").toString(), emptyText);
        // The group colour is given exactly for tables that have a merge group, and left empty for
        // the others.
        QCOMPARE(changes->dialog().value("mergedColor").toString().isEmpty(), !table.contains("merge_group_id"));
        // Closed as its popup closes it: the sheet's wait for a choice ends.
        changes->answer(QString());
        QCoreApplication::sendPostedEvents();
        QVERIFY(changes->dialog().isEmpty());
    }

    void splitOpening_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("offline") << "offline" << "No internet connection"
                                 << "Splitting an order needs an internet connection. Reconnect and try again.";
        QTest::newRow("no data") << "no data" << "Error" << "Could not load order details";
        QTest::newRow("load failed") << "failed" << "Error" << "Could not open the split screen: ";
        QTest::newRow("split, two bills") << "split" << QString() << QString();
    }
    void splitOpening()
    {
        QFETCH(QString, situation);
        QFETCH(QString, title);
        QFETCH(QString, message);
        FloorChanges* changes = serveChangeFloor({ floorChangeTable(1, 4, true, 501) });
        // Three lines show what reaches the split screen. The first costs 4.50 twice, so 9.00. The
        // second has no id and is dropped, since the back office could not be told to move it. The
        // third has no name or price and gets "Item" and 0, with its total of 7.25 taken from the
        // line itself.
        const QJsonArray lines { QJsonObject { { "id", 11 }, { "item_name", "Soup" }, { "quantity", 2 }, { "price", "4.50" } },
            QJsonObject { { "item_name", "No id" }, { "quantity", 1 }, { "price", "3.00" } },
            QJsonObject { { "id", 12 }, { "quantity", 0.5 }, { "total_convert_price", 7.25 } } };
        if (situation == "failed")
            fake->on("GET", "/admin/pos-order/show/501", FakeResponse::failure(500, "Server down"));
        else if (situation == "no data")
            fake->on("GET", "/admin/pos-order/show/501", FakeResponse::json({ { "data", QJsonValue() } }));
        else
            fake->on("GET", "/admin/pos-order/show/501",
                FakeResponse::json({ { "data", QJsonObject { { "id", 501 }, { "order_items", lines } } } }));
        ConnectivityService* connectivity = nullptr;
        if (situation == "offline") {
            auto* checker = new FakeChecker;
            checker->answer = false;
            connectivity = ServiceRegistry::instance().put(new ConnectivityService(checker));
            // The service is started by hand here, and the test waits until it has seen the failed
            // check. Before that it might still report a connection.
            connectivity->onInit();
            QTRY_VERIFY(!connectivity->hasInternet());
        }
        changeSplitResult = true;
        QSignalSpy chooser(changeFloor.get(), &FloorController::billChooserRequested);
        changes->openOptions(1);
        answerChange(changes, "split");
        // The sheet goes first: 200 ms on the clock.
        clock->advance(FloorChanges::kSplitOpenDelayMs - 1);
        QCOMPARE(dialogKind(changes), QString());
        QVERIFY(fake->requestsTo("/admin/pos-order/show/501").isEmpty());
        // The floor was loaded with one bill. The change made here is seen by the reload after the
        // split, which then finds two.
        if (situation == "split") {
            QJsonObject twoBills = floorChangeTable(1, 4, true, 501);
            twoBills.insert("active_orders", QJsonArray { floorTestOrder(501, "A", "1"), floorTestOrder(503, "B", "2") });
            changeFloorTables = { twoBills };
        }
        clock->advance(1);
        if (situation == "offline") {
            QCOMPARE(AppSnackbar::instance().title(), title);
            QCOMPARE(AppSnackbar::instance().message(), message);
            // The connection is checked before the order is asked for, so the user gets a clear
            // notice and no failing request.
            QVERIFY(fake->requestsTo("/admin/pos-order/show/501").isEmpty());
            return;
        }
        QCOMPARE(dialogKind(changes), QStringLiteral("loading"));
        if (situation != "split") {
            QTRY_COMPARE(AppSnackbar::instance().title(), title);
            // The message of a failed load goes on with the cause, so just its beginning is
            // compared, and the full text is printed if that fails.
            QVERIFY2(AppSnackbar::instance().message().startsWith(message), qPrintable(AppSnackbar::instance().message()));
            QCOMPARE(dialogKind(changes), QString());
            QVERIFY(changeSplitOpenings.isEmpty());
            return;
        }
        // The split screen answered true, so the table is opened again. It now has two bills, and
        // the chooser asks which one, with the loading dialog gone.
        QTRY_COMPARE(chooser.count(), 1);
        QCOMPARE(dialogKind(changes), QString());
        const QVariantMap opened = changeSplitOpenings.value(0);
        QCOMPARE(opened.value("orderId").toLongLong(), 501);
        QCOMPARE(opened.value("orderNo").toString(), QStringLiteral("ORD-501"));
        const QVariantList items = opened.value("items").toList();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0).toMap().value("total_price").toDouble(), 9.0);
        QCOMPARE(items.at(1).toMap().value("name").toString(), QStringLiteral("Item"));
        QCOMPARE(items.at(1).toMap().value("price").toDouble(), 0.0);
        QCOMPARE(items.at(1).toMap().value("total_price").toDouble(), 7.25);
        QCOMPARE(chooser.first().first().toMap().value("title").toString(), QStringLiteral("T1 has 2 open bills"));
    }

    // ------------------------------------------------------------ split screen

    void splitScreenTexts_data()
    {
        QTest::addColumn<QVariantList>("items");
        QTest::addColumn<QList<qint64>>("moved");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("canSplit");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("totals");
        QTest::addColumn<QString>("firstQty");
        const QVariantMap soup { { "id", 1 }, { "name", "Soup" }, { "quantity", 2 }, { "total_price", 9.0 } };
        const QVariantMap rice { { "id", 2 }, { "name", "Rice" }, { "quantity", 0.5 }, { "total_price", 3.0 } };
        // A line with nothing but an id. It counts as quantity 1 and adds nothing to a total, and
        // it must not break the sums of the others.
        const QVariantMap bare { { "id", 3 } };
        QTest::newRow("nothing chosen") << QVariantList { soup, rice } << QList<qint64> {} << "Split (0 items)" << false
                                        << "Tap items to move them to the new bill" << "Original: 12.00  \u00B7  New: 0.00"
                                        << "Qty: 2";
        // Soup moves, so 9.00 goes to the new bill and 3.00 for the rice stays. The first line
        // given is the rice, and its half portion is shown as 0.50.
        QTest::newRow("one chosen") << QVariantList { rice, soup } << QList<qint64> { 1 } << "Split (1 item)" << true
                                    << QString() << "Original: 3.00  \u00B7  New: 9.00" << "Qty: 0.50";
        // Choosing everything is counted in the caption but cannot be split, because the old bill
        // would be left empty.
        QTest::newRow("all chosen") << QVariantList { soup, bare } << QList<qint64> { 1, 3 } << "Split (2 items)" << false
                                    << "At least one item must stay on this bill" << "Original: 0.00  \u00B7  New: 9.00"
                                    << "Qty: 2";
        QTest::newRow("a line without quantity or total") << QVariantList { bare, soup } << QList<qint64> {}
                                                          << "Split (0 items)" << false
                                                          << "Tap items to move them to the new bill"
                                                          << "Original: 9.00  \u00B7  New: 0.00" << "Qty: 1";
    }
    void splitScreenTexts()
    {
        QFETCH(QVariantList, items);
        QFETCH(QList<qint64>, moved);
        QFETCH(QString, caption);
        QFETCH(bool, canSplit);
        QFETCH(QString, note);
        QFETCH(QString, totals);
        QFETCH(QString, firstQty);
        TableSplitController split(QVariantMap { { "orderId", 77 }, { "orderNo", "A-7" }, { "items", items } }, {});
        QCOMPARE(split.subtitle(), QStringLiteral("Order #A-7"));
        for (const qint64 id : moved)
            split.toggle(id);
        QCOMPARE(split.splitCaption(), caption);
        QCOMPARE(split.canSplit(), canSplit);
        QCOMPARE(split.noteText(), note);
        QCOMPARE(split.totalsText(), totals);
        // A chosen line leaves one list for the other, so both are searched for the first item
        // given. foundFirst makes sure that it was really met, since the loop would otherwise pass
        // without checking anything.
        const QVariantList all = split.stayItems() + split.moveItems();
        QVERIFY(!all.isEmpty());
        bool foundFirst = false;
        for (const QVariant& tile : all) {
            if (tile.toMap().value("id") == items.first().toMap().value("id")) {
                QCOMPARE(tile.toMap().value("qtyText").toString(), firstQty);
                foundFirst = true;
            }
        }
        QVERIFY(foundFirst);
        // The two panels stand side by side from a width of 640 on; at 639 they do not.
        QVERIFY(!TableSplitController::sideBySide(639));
        QVERIFY(TableSplitController::sideBySide(640));
    }

    void splitPressOutcomes_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing chosen") << "none" << "Choose items to split"
                                        << "Tap the items that should move to the new bill (or press and drag them across), "
                                           "then press Split.";
        QTest::newRow("everything chosen") << "all" << "Keep at least one item" << "At least one item must stay on this bill.";
        QTest::newRow("offline") << "offline" << "No internet connection"
                                 << "Splitting an order needs an internet connection. Reconnect and press Split again.";
        QTest::newRow("refused") << "refused" << "Error" << "Lines are locked";
        QTest::newRow("too slow") << "slow" << "Error"
                                  << "The server took too long to respond. Check the connection and try again.";
        QTest::newRow("split") << "split" << "Success" << "Split into 2 orders";
    }
    void splitPressOutcomes()
    {
        QFETCH(QString, situation);
        QFETCH(QString, title);
        QFETCH(QString, message);
        // Gives this test a log of its own on the manual clock, so that the text read back later
        // holds what this press wrote.
        FreshAppLogger logger(*clock);
        AppLogger::initialize(QStringLiteral("v"));
        const QVariantList items { QVariantMap { { "id", 1 }, { "name", "A" } }, QVariantMap { { "id", 2 }, { "name", "B" } },
            QVariantMap { { "id", 3 }, { "name", "C" } } };
        QList<QVariant> closings;
        TableSplitController::Peers peers;
        // Records how the screen was closed and with what result: true after a split, an invalid
        // value when the user just goes back. The caller uses that to decide whether the table has
        // to be loaded again.
        peers.close = [&closings](const QVariant& result) { closings << result; };
        // A short time-out for this test. It runs on the manual clock, so nothing times out until
        // the slow case advances it by exactly 50 ms.
        peers.splitTimeoutMs = 50;
        TableSplitController split(QVariantMap { { "orderId", 77 }, { "items", items } }, std::move(peers));
        QSignalSpy finished(&split, &TableSplitController::finished);
        if (situation == "refused") {
            FakeResponse refused = FakeResponse::json({ { "message", "Lines are locked" } }, 422);
            fake->on("POST", "/waiter/orders/77/split", refused);
        } else if (situation == "slow") {
            FakeResponse late = FakeResponse::json({ { "message", "late" } });
            // The answer is held back, so the press is seen in its waiting state first: the
            // caption changes, and neither choosing all nor clearing is possible.
            late.held = true;
            fake->on("POST", "/waiter/orders/77/split", late);
        } else {
            fake->on("POST", "/waiter/orders/77/split",
                FakeResponse::json({ { "message", "Split into 2 orders" }, { "data", QJsonObject {} } }));
        }
        if (situation == "offline") {
            auto* checker = new FakeChecker;
            checker->answer = false;
            auto* connectivity = ServiceRegistry::instance().put(new ConnectivityService(checker));
            connectivity->onInit();
            QTRY_VERIFY(!connectivity->hasInternet());
        }
        if (situation == "all")
            split.selectAll();
        else if (situation != "none") {
            // Item 3 is chosen before item 1, so that the request shows the order of choosing, 3
            // and 1, and not the order on the bill.
            split.toggle(3);
            split.toggle(1);
        }
        split.pressSplit();
        if (situation == "slow") {
            QTRY_COMPARE(fake->requestsTo("/waiter/orders/77/split").size(), 1);
            QCOMPARE(split.splitCaption(), QStringLiteral("Splitting..."));
            QVERIFY(!split.selectAllEnabled() && !split.clearEnabled());
            clock->advance(50);
        }
        QTRY_COMPARE(AppSnackbar::instance().title(), title);
        QCOMPARE(AppSnackbar::instance().message(), message);
        QVERIFY(!split.splitting());
        // The first three situations are stopped on the device and must send nothing. The others
        // send exactly one request.
        const bool sent = situation == "refused" || situation == "slow" || situation == "split";
        QCOMPARE(fake->requestsTo("/waiter/orders/77/split").size(), sent ? 1 : 0);
        if (sent) // in the order chosen
            QCOMPARE(fake->requestsTo("/waiter/orders/77/split").value(0).json().value("item_ids"),
                QJsonValue(QJsonArray { 3, 1 }));
        if (situation == "split") {
            QCOMPARE(closings, QList<QVariant> { true });
            QCOMPARE(finished.count(), 1);
            return;
        }
        QVERIFY(closings.isEmpty());
        if (situation == "refused") {
            // After a refusal the choice is kept, so the user can press Split again without
            // choosing anew. The log line holds the order, the status and the raw answer for
            // whoever looks into it later.
            QCOMPARE(split.moveIds(), (QList<qint64> { 3, 1 }));
            QVERIFY(FreshAppLogger::text().contains(
                R"([ERROR] [splitOrder] order 77 failed: HTTP 422 {"message":"Lines are locked"})"));
        }
        // In the unsuccessful cases the screen stays open until the user leaves it, and then
        // closes once, without a result.
        split.back();
        QCOMPARE(closings.size(), 1);
        QVERIFY(!closings.first().isValid());
        // Lets the held answer go at the end of the test, after the time-out has long been dealt
        // with.
        if (situation == "slow")
            fake->releaseHeld();
    }

    void splitDragsOnTheClock()
    {
        const QVariantList items { QVariantMap { { "id", 1 }, { "name", "A" } }, QVariantMap { { "id", 2 }, { "name", "B" } } };
        TableSplitController split(QVariantMap { { "items", items } }, {});
        split.pressTile(1);
        // The same check as for the floor's cards: no drag one millisecond early, and a drag as
        // soon as the full press time is reached.
        clock->advance(TableSplitController::kDragPressMs - 1);
        QCOMPARE(split.draggedId(), 0);
        clock->advance(1);
        QCOMPARE(split.draggedId(), 1);
        // Its own panel refuses it and does not light up.
        split.hoverPanel("stay");
        QVERIFY(!split.stayHover());
        split.hoverPanel("move");
        QVERIFY(split.moveHover());
        // Releasing over the other panel moves the item to the new bill and puts out the highlight
        // on both panels.
        split.releaseTile();
        QCOMPARE(split.moveIds(), QList<qint64> { 1 });
        QVERIFY(!split.moveHover() && !split.stayHover());
        // A short press is no drag.
        split.pressTile(2);
        // The release must also stop the press from counting on. The clock then runs past the full
        // time, and a press still pending would start a drag with no finger on the tile.
        split.releaseTile();
        clock->advance(TableSplitController::kDragPressMs);
        QCOMPARE(split.draggedId(), 0);
    }
};

// Creates the application object that the timers and network calls need, and runs the test
// functions. The class is declared in this source file, so the moc output is included below it,
// after the full declaration.
QTEST_MAIN(TestFloor)
#include "tst_floor.moc"
