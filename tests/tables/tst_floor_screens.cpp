// The floor's screens offscreen over a fake back office: the floor while
// loading, failed, empty, full, in a salon and with the booking banner; the
// table and seat pickers upright and landscape; the bill chooser and the
// payment dialog; the merge and swap banner, the options and drop sheets
// and a card dragged over others; the split screen. Each is grabbed for a look.
#include "ApiService.h"
#include "AppSnackbar.h"
#include "AppStateController.h"
#include "DiningSectionsController.h"
#include "DotEnv.h"
#include "DrawnContrast.h"
#include "FakeBackOffice.h"
#include "FakeReachability.h"
#include "Clock.h"
#include "FloorChanges.h"
#include "FloorController.h"
#include "Preferences.h"
#include "QmlScreenHarness.h"
#include "ScreenTheme.h"
#include "SeatPickerController.h"
#include "ServiceRegistry.h"
#include "ServiceSelectionController.h"
#include "SignedOutTerminal.h"
#include "StoreInfoManager.h"
#include "TableManagementController.h"
#include "TablePickerSheetController.h"
#include "TableSplitController.h"
#include "TableService.h"

#include <QJsonArray>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <QCoro/QCoroTask>

namespace {

// Builds one section row in the form the fake serves. `order` repeats the id, and branch 7 is the
// branch that init() stores, so the two belong together if either is changed.
QJsonObject floorScreenSection(qint64 id, const QString& name)
{
    return { { "id", id }, { "name", name }, { "description", "" }, { "status", 1 }, { "order", id },
        { "branch_id", 7 }, { "created_at", "2026-03-01T09:00:00.000" }, { "updated_at", "2026-03-01T09:00:00.000" } };
}

// Builds one table row. Only an occupied table carries an order, numbered from the table: table 1
// gets id 501 and "ORD-501". Each such order totals "450.00", the text the payment dialog test
// looks for.
QJsonObject floorScreenTable(qint64 id, const QString& name, qint64 section, bool occupied)
{
    QJsonObject table { { "id", id }, { "name", name }, { "capacity", 4 }, { "is_occupied", occupied },
        { "dining_section_id", section } };
    // A free table has no `current_order` key at all, rather than a null one.
    if (occupied)
        table.insert("current_order", QJsonObject { { "id", 500 + id }, { "order_no", QStringLiteral("ORD-%1").arg(500 + id) },
                                          { "total", "450.00" }, { "created_at", "2026-03-01T11:30:00" } });
    return table;
}

// Saves what the harness draws now as a PNG. A failed QVERIFY in here marks the test as failed but
// returns only from this helper, so the calling test runs on. A name used twice overwrites the
// earlier picture, so data-driven tests put their row into it.
void saveFloorScreenPng(QmlScreenHarness& harness, const QString& name)
{
    // Without BRELVO_BINARY_DIR in the environment the pictures go below the system's temporary
    // folder.
    const QString dir = qEnvironmentVariable("BRELVO_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/screens/floor");
    // Saving an image does not create folders, so the path is made first; mkpath also succeeds
    // when it is already there.
    QDir().mkpath(dir);
    QVERIFY(harness.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

// Climbs from the item through its parents, and one hidden ancestor is enough for false. Null
// gives false too, so the result of a lookup can be passed straight in; a negated check therefore
// holds both for a hidden item and for one that does not exist.
bool floorItemShown(QQuickItem* item)
{
    for (QQuickItem* i = item; i; i = i->parentItem())
        if (!i->isVisible())
            return false;
    return item != nullptr;
}

// Collects every item of that name, depth first and parents before children. It follows
// childItems(), the visual tree, and so reaches delegates whose QObject parent lies elsewhere.
// Hidden items are included, and a null root gives an empty list.
QList<QQuickItem*> floorItemsNamed(QQuickItem* root, const QString& name)
{
    QList<QQuickItem*> found;
    if (!root)
        return found;
    // A match does not end the descent, so items of the same name nested inside it are found as
    // well.
    if (root->objectName() == name)
        found << root;
    for (QQuickItem* child : root->childItems())
        found += floorItemsNamed(child, name);
    return found;
}

} // namespace

// Each test sets its replies on the fake, has the sections read, then opens a screen over real
// controllers and checks items by object name. The controller is declared before the harness in
// each test: locals are destroyed in reverse, so the QML goes while the controller it is bound to
// still exists.
class TestFloorScreens : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedOutTerminal> terminal;
    // Made anew for each test, so replies set by one test are not met by the next.
    std::unique_ptr<FakeBackOffice> fake;
    // Borrowed from ensureRegistered() in init(), not owned here. It is meant for use between
    // init() and cleanup(), which resets the registry.
    DiningSectionsController* sections = nullptr;

    // Blocks until the task has finished while the event loop keeps turning, so network replies
    // still arrive. A task that needs a held reply would wait here for it, so release the reply
    // first.
    static void run(QCoro::Task<>&& task) { QCoro::waitFor(std::move(task)); }

    // Sets the replies for a whole floor without loading anything; a fetch has to follow. Every
    // table is in section 1, and the first `occupied` of them have orders: serveTables(10, 3)
    // gives T1 to T3 occupied and T4 to T10 free. A test that wants other tables sets that route
    // again afterwards.
    void serveTables(int count, int occupied, int sectionCount = 2)
    {
        QJsonArray list;
        for (int s = 1; s <= sectionCount; ++s)
            list.append(floorScreenSection(s, s == 1 ? QStringLiteral("Ground Floor") : QStringLiteral("Terrace")));
        fake->on("GET", "/waiter/dining-sections", FakeResponse::json({ { "data", list } }));
        QJsonArray first;
        for (int i = 1; i <= count; ++i)
            first.append(floorScreenTable(i, QStringLiteral("T%1").arg(i), 1, i <= occupied));
        fake->on("GET", "/waiter/tables-by-section/1", FakeResponse::json({ { "data", first } }));
        // Sections from 2 on answer with an empty list, which is what brings up the "No tables in
        // this section" text. With one section this loop does not run.
        for (int s = 2; s <= sectionCount; ++s)
            fake->on("GET", QStringLiteral("/waiter/tables-by-section/%1").arg(s),
                FakeResponse::json({ { "data", QJsonArray {} } }));
    }

    // The floor shares the sections controller that the tests fetch through, so a later fetch
    // changes a floor that is already open. `arguments` is what the screen is opened with, such as
    // the reservation in salonAndBanner().
    std::unique_ptr<FloorController> floorFor(const QVariant& arguments = {})
    {
        return std::make_unique<FloorController>(*sections, arguments, FloorController::Peers {});
    }

    // Wraps the sheet in a small host item, since the controller has to come in as a required
    // property when the QML is created. The sheet is visible from the start, so no opening step is
    // needed.
    QQuickItem* loadPicker(QmlScreenHarness& harness, TablePickerSheetController& sheet, QSize size = { 1280, 800 })
    {
        return harness.loadInline(
            "import QtQuick\nimport Brelvo.Tables\nItem { id: host; required property TablePickerSheetController sheet\n"
            "  TablePickerSheet { controller: host.sheet; visible: true } }",
            { { "sheet", QVariant::fromValue(&sheet) } }, size);
    }

    // Loads the real floor view with its controller as an initial property. Callers put the
    // returned item in QVERIFY, so a null one fails the test at once.
    QQuickItem* loadFloor(QmlScreenHarness& harness, FloorController* floor, QSize size = { 1280, 800 })
    {
        return harness.load(QUrl("qrc:/Brelvo/Tables/qml/TablesView.qml"),
            { { "controller", QVariant::fromValue(floor) } }, size);
    }

private slots:
    // Runs before every test and every data row. The fake has to listen first, because its address
    // goes into the environment text and its port into the connectivity probes; the settings and
    // the store's branch are in place before the services are made.
    void init()
    {
        terminal = std::make_unique<SignedOutTerminal>();
        fake = std::make_unique<FakeBackOffice>();
        QVERIFY(fake->listen());
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(fake->apiBase()));
        StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 7 } });
        ServiceRegistry& registry = ServiceRegistry::instance();
        registry.put(new ApiService);
        registry.put(new AppStateController);
        registry.put(new ServiceSelectionController);
        // Reachability is probed on the fake's own port, so the result does not depend on the
        // machine's network.
        registry.put<NetworkConnectivityService>(probesTo(fake->port()));
        sections = &DiningSectionsController::ensureRegistered();
    }

    // QtTest calls this after a failed test too. The registry is reset while the fake still
    // exists, and the terminal, made first in init(), goes last.
    void cleanup()
    {
        // The snackbar is one shared instance, so a title left by one test, such as "Not allowed",
        // would otherwise still be there in the next.
        AppSnackbar::instance().reset();
        ServiceRegistry::instance().reset();
        StoreInfoManager::reset();
        Preferences::resetShared();
        fake.reset();
        terminal.reset();
    }

    // Holds the first reply back so that the loading state lasts long enough to be checked and
    // drawn, then lets it go and loads again with a 500 reply.
    void loadingAndError()
    {
        FakeResponse slow = FakeResponse::json({ { "data", QJsonArray {} } });
        slow.held = true;
        fake->on("GET", "/waiter/dining-sections", slow);
        auto floor = floorFor();
        QmlScreenHarness harness;
        QVERIFY(loadFloor(harness, floor.get()));
        // Nothing is fetched by hand here: the load comes from making the floor and opening its
        // screen.
        QTRY_VERIFY(sections->isLoading());
        harness.settle();
        QVERIFY(floorItemShown(harness.find("floorSpinner")));
        QVERIFY(!floorItemShown(harness.find("floor")));
        saveFloorScreenPng(harness, "floor-loading");
        fake->on("GET", "/waiter/dining-sections", FakeResponse::failure(500, "The floor could not be read"));
        QTRY_VERIFY(!fake->requestsTo("/waiter/dining-sections").isEmpty()); // the load is in
        fake->releaseHeld();
        QTRY_VERIFY(!sections->isLoading());
        run(sections->fetchDiningSections());
        QTRY_COMPARE(floor->body(), QStringLiteral("error"));
        harness.settle();
        QVERIFY(floorItemShown(harness.find("floorError")));
        saveFloorScreenPng(harness, "floor-error");
    }

    // Takes one open screen from the error state to a full floor, so it also covers a floor that
    // recovers without being opened again.
    void emptyAndFull()
    {
        fake->on("GET", "/waiter/dining-sections", FakeResponse::json({ { "data", QJsonArray {} } }));
        auto floor = floorFor();
        QmlScreenHarness harness;
        QVERIFY(loadFloor(harness, floor.get()));
        // A branch without sections is told as a failed load, with its retry.
        QTRY_VERIFY(floorItemShown(harness.find("floorError")));
        QCOMPARE(floor->errorMessage(), QStringLiteral("No dining sections found for current branch"));
        saveFloorScreenPng(harness, "floor-empty");

        // Ten tables with three occupied must read 10, 3 and 7 in the counters; the second section
        // stays empty for the text checked below.
        serveTables(10, 3);
        run(sections->fetchDiningSections());
        QTRY_COMPARE(floor->totalTables(), 10);
        harness.settle();
        QCOMPARE(harness.findInWindow("count_total")->property("text").toString(), QStringLiteral("10"));
        QCOMPARE(harness.findInWindow("count_occupied")->property("text").toString(), QStringLiteral("3"));
        QCOMPARE(harness.findInWindow("count_available")->property("text").toString(), QStringLiteral("7"));
        QVERIFY(harness.findInWindow("table-1"));
        QCOMPARE(harness.findInWindow("emptySection")->property("text").toString(),
            QStringLiteral("No tables in this section"));
        // This floor was made without a reservation argument, so the booking banner exists but is
        // hidden.
        QVERIFY(!harness.findInWindow("bookingBanner")->isVisible());
        saveFloorScreenPng(harness, "floor-full");

        // The card's Mark as paid opens the payment dialog.
        QQuickItem* card = harness.findInWindow("table-1");
        // Emits the card's signal by name, without needing the position of a button. invokeMethod
        // returns false if the card has no such signal, so a rename fails here. T1 is one of the
        // occupied tables and so has a total to pay.
        QVERIFY(QMetaObject::invokeMethod(card, "markPaidRequested"));
        QTRY_VERIFY(floorItemShown(harness.findInWindow("tablePaymentDialog")) || harness.findInWindow("paymentDialogTitle"));
        harness.settle();
        QCOMPARE(harness.findInWindow("paymentDialogTitle")->property("text").toString(),
            QStringLiteral("Record Payment \u2014 T1"));
        QCOMPARE(harness.findInWindow("paymentDialogTotal")->property("text").toString(), QStringLiteral("Total: 450.00"));
        saveFloorScreenPng(harness, "floor-payment-dialog");
    }

    // A salon speaks of chairs where the floor otherwise speaks of tables: the title, the banner
    // and the section pills are all checked for it. The outlet type is stored before the floor is
    // made.
    void salonAndBanner()
    {
        StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 7 }, { "outletType", "salon" } });
        serveTables(2, 1, 2);
        // Replaces the empty second section that serveTables() has just set, so it must come after
        // that call. The floor then has 2 + 1 = 3 chairs.
        fake->on("GET", "/waiter/tables-by-section/2",
            FakeResponse::json({ { "data", QJsonArray { floorScreenTable(9, "Chair 9", 2, true) } } }));
        run(sections->fetchDiningSections());
        // Only chairs 1, 2 and 9 are served, so the "T4" in the banner can come only from the
        // reservation passed in here.
        auto floor = floorFor(QVariantMap { { "reservation",
            QVariantMap { { "id", 3 }, { "customer_name", "Priya" },
                { "dining_table", QVariantMap { { "id", 4 }, { "name", "T4" } } } } } });
        QmlScreenHarness harness;
        QVERIFY(loadFloor(harness, floor.get(), { 900, 700 }));
        QTRY_COMPARE(floor->totalTables(), 3);
        harness.settle();
        QCOMPARE(harness.findInWindow("floorTitle")->property("text").toString(), QStringLiteral("Chairs"));
        QCOMPARE(harness.findInWindow("bookingBannerText")->property("text").toString(),
            QStringLiteral("Tap a chair to seat Priya (booked: T4)"));
        QStringList pills;
        for (QQuickItem* item : floorItemsNamed(harness.window()->contentItem(), "sectionPill"))
            pills << item->property("text").toString();
        // Sorted so that the check does not depend on the order of the pills in the item tree:
        // section 2 with its one chair comes first.
        pills.sort();
        QCOMPARE(pills, (QStringList { "1 chairs", "2 chairs" }));
        QVERIFY(!harness.findInWindow("optionsButton")->isVisible());
        saveFloorScreenPng(harness, "floor-salon-banner");
    }

    // A tap on a table with several open orders must ask which bill is meant. T4 also has the
    // `current_order` 504 from the helper, yet the title counts the two entries in
    // `active_orders`.
    void billChooser()
    {
        QJsonObject t4 = floorScreenTable(4, "T4", 1, true);
        t4.insert("active_orders",
            QJsonArray { QJsonObject { { "id", 41 }, { "order_no", "A-41" }, { "total", "200" } },
                QJsonObject { { "id", 42 }, { "order_no", "A-42" }, { "total", "450" } } });
        fake->on("GET", "/waiter/dining-sections",
            FakeResponse::json({ { "data", QJsonArray { floorScreenSection(1, "Ground Floor") } } }));
        fake->on("GET", "/waiter/tables-by-section/1",
            FakeResponse::json({ { "data", QJsonArray { t4, floorScreenTable(5, "T5", 1, false) } } }));
        run(sections->fetchDiningSections());
        auto floor = floorFor();
        QmlScreenHarness harness;
        QVERIFY(loadFloor(harness, floor.get()));
        harness.settle();
        floor->tapTable(4);
        // The rows are named by their place in the list, not by the order ids 41 and 42.
        QTRY_VERIFY(harness.findInWindow("billRow_1"));
        harness.settle();
        QCOMPARE(harness.findInWindow("billChooserTitle")->property("text").toString(), QStringLiteral("T4 has 2 open bills"));
        saveFloorScreenPng(harness, "floor-bill-chooser");
    }

    void tablePickerSheet_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("landscape") << QSize(1280, 800);
        QTest::newRow("upright") << QSize(600, 960);
    }
    // Runs once for each size above. The sheet also loads by itself, so the test waits for
    // isLoading() to end before it looks for cards.
    void tablePickerSheet()
    {
        QFETCH(QSize, size);
        serveTables(7, 2);
        run(sections->fetchDiningSections());
        TablePickerSheetController sheet(*sections, TableService::registerShared());
        QmlScreenHarness harness;
        QVERIFY(loadPicker(harness, sheet, size));
        QTRY_VERIFY(!sheet.isLoading());
        harness.settle();
        QCOMPARE(harness.findInWindow("pickerTitle")->property("text").toString(), QStringLiteral("Select a Table"));
        QVERIFY(harness.findInWindow("pick-1"));
        QCOMPARE(harness.findInWindow("pickerEmptySection")->property("text").toString(),
            QStringLiteral("No tables in this section"));
        // The row's tag goes into the file name, giving table-picker-landscape and
        // table-picker-upright instead of one picture written twice.
        saveFloorScreenPng(harness, QStringLiteral("table-picker-%1").arg(QTest::currentDataTag()));
    }

    // The sections read again while the picker is up (its own load on
    // opening, a refresh) change the cards that changed and add the new:
    // every other card stays the same item, so a tap never lands on a card
    // that is being made again.
    void tablePickerKeepsItsCards()
    {
        serveTables(4, 1);
        run(sections->fetchDiningSections());
        TablePickerSheetController sheet(*sections, TableService::registerShared());
        QmlScreenHarness harness;
        QVERIFY(loadPicker(harness, sheet));
        QTRY_VERIFY(!sheet.isLoading());
        harness.settle();
        // A QPointer turns null when its item is destroyed, so a card that was deleted and made
        // again shows up even if the new one happened to get the same address.
        QList<QPointer<QQuickItem>> cards;
        for (int id = 1; id <= 4; ++id)
            cards << QPointer<QQuickItem>(harness.findInWindow(QStringLiteral("pick-%1").arg(id)));
        const QPointer<QQuickItem> emptyTerrace = harness.findInWindow("pickerEmptySection");
        // Makes sure that all four cards and the empty text were found to begin with; otherwise
        // the later null check would say nothing about their being kept.
        QVERIFY(!cards.contains(nullptr) && emptyTerrace);
        QJsonArray first;
        // Two things differ from the first load: T2 is now occupied as well, and T5 is new. T1, T3
        // and T4 come back as they were.
        for (int i = 1; i <= 5; ++i)
            first.append(floorScreenTable(i, QStringLiteral("T%1").arg(i), 1, i <= 2));
        fake->on("GET", "/waiter/tables-by-section/1", FakeResponse::json({ { "data", first } }));
        run(sections->fetchDiningSections());
        QTRY_VERIFY(!sheet.isLoading());
        harness.settle();
        QVERIFY(harness.findInWindow("pick-5"));
        QVERIFY(!cards.contains(nullptr) && emptyTerrace);
        // The card found under each name must be the very item seen before. Ids start at 1 and the
        // list at 0, hence `id - 1`.
        for (int id = 1; id <= 4; ++id)
            QCOMPARE(harness.findInWindow(QStringLiteral("pick-%1").arg(id)), cards.at(id - 1).data());
        // cards.at(1) is T2: the kept item must also show the new state, not merely survive with
        // the old one.
        QVERIFY(cards.at(1)->property("table").toMap().value("is_occupied").toBool());
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    void seatPickerSheet_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("landscape") << QSize(1280, 800);
        QTest::newRow("upright") << QSize(600, 960);
    }
    // Goes through screen, row and seat in the order a waiter does, and checks the banner before
    // and after.
    void seatPickerSheet()
    {
        QFETCH(QSize, size);
        // Stored before the controller is made. Only "Hall 2" has a range, with rows up to H and
        // seats up to 24; "Hall 1" is listed without one.
        StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 7 },
            { "posSettings", QJsonObject { { "seat_service_enabled", true }, { "seat_screens", QJsonArray { "Hall 1", "Hall 2" } },
                                 { "seat_screen_ranges", QJsonObject { { "Hall 2", QJsonObject { { "row_to", "H" }, { "max_number", 24 } } } } } } } });
        SeatPickerController sheet(Preferences::instance(), TableService::registerShared());
        QmlScreenHarness harness;
        QVERIFY(harness.loadInline(
            "import QtQuick\nimport Brelvo.Tables\nItem { id: host; required property SeatPickerController sheet\n"
            "  SeatPickerSheet { controller: host.sheet; visible: true } }",
            { { "sheet", QVariant::fromValue(&sheet) } }, size));
        harness.settle();
        QCOMPARE(harness.findInWindow("seatBanner")->property("text").toString(), QStringLiteral("SELECT SCREEN"));
        // The choices build on one another, so the screen comes first. "Hall 2", "C" and "12"
        // together give the banner "HALL 2   C12" and enable the Done button.
        sheet.pickScreen(QStringLiteral("Hall 2"));
        sheet.chooseRow(QStringLiteral("C"));
        sheet.chooseSeat(QStringLiteral("12"));
        harness.settle();
        QCOMPARE(harness.findInWindow("seatBanner")->property("text").toString(), QStringLiteral("HALL 2   C12"));
        QVERIFY(harness.findInWindow("seatDone")->isEnabled());
        // Seat 24 is there because `max_number` is 24 and the last number is included.
        QVERIFY(harness.findInWindow("seat_24"));
        saveFloorScreenPng(harness, QStringLiteral("seat-picker-%1").arg(QTest::currentDataTag()));
    }

    // Goes through merge and then swap on one floor, each from the options sheet to the banner and
    // out again. With two of the six tables occupied, T3 stands for a free table and T1 for an
    // occupied one.
    void mergeSwapAndDrag()
    {
        ManualClock clock(QDateTime(QDate(2026, 3, 1), QTime(12, 0)));
        Clock::setInstance(&clock);
        serveTables(6, 2, 1);
        run(sections->fetchDiningSections());
        auto floor = floorFor();
        FloorChanges* changes = floor->changes();
        TableManagementController* mgmt = floor->management();
        QmlScreenHarness harness;
        QVERIFY(loadFloor(harness, floor.get()));
        QTRY_COMPARE(floor->totalTables(), 6);
        harness.settle();
        QVERIFY(!floorItemShown(harness.findInWindow("modeBanner")));

        changes->openOptions(3);
        QTRY_VERIFY(harness.findInWindow("sheetEntry_merge"));
        harness.settle();
        QVERIFY(harness.findInWindow("sheetEntry_merge"));
        saveFloorScreenPng(harness, "floor-options-free");
        // Answers the open sheet through the controller, as choosing its merge entry would.
        changes->answer("merge");
        QTRY_VERIFY(mgmt->isMergeMode());
        harness.settle();
        QVERIFY(floorItemShown(harness.findInWindow("modeBanner")));
        QCOMPARE(harness.findInWindow("pickHint")->property("text").toString(), QStringLiteral("Tap tables to add them"));
        // T3 alone is nothing to merge with, so the banner cannot be confirmed until another table
        // is picked.
        QVERIFY(!harness.findInWindow("modeConfirm")->isEnabled());
        QVERIFY(!harness.findInWindow("optionsButton")->isVisible());
        saveFloorScreenPng(harness, "floor-merge-banner-empty");
        // In merge mode a tap picks a table. The count covers the tables added and not T3, where
        // the merge began, so T4 and T5 give "Merge (2)".
        floor->tapTable(4);
        floor->tapTable(5);
        harness.settle();
        QCOMPARE(harness.findInWindow("modeConfirmText")->property("text").toString(), QStringLiteral("Merge (2)"));
        QVERIFY(harness.findInWindow("modeConfirm")->isEnabled());
        saveFloorScreenPng(harness, "floor-merge-banner-picks");
        // Leaves merge mode without merging, so that the swap below starts from a plain floor with
        // its six tables unchanged.
        mgmt->exitMergeMode();

        changes->openOptions(1);
        QTRY_VERIFY(harness.findInWindow("sheetEntry_split"));
        harness.settle();
        saveFloorScreenPng(harness, "floor-options-occupied");
        changes->answer("swap");
        QTRY_VERIFY(mgmt->isSwapMode());
        harness.settle();
        QCOMPARE(harness.findInWindow("modeBannerTitle")->property("text").toString(), QStringLiteral("Swap orders"));
        saveFloorScreenPng(harness, "floor-swap-banner-empty");
        // T6 is free, so there is no second order to exchange and the button reads "Move".
        floor->tapTable(6);
        harness.settle();
        QCOMPARE(harness.findInWindow("modeConfirmText")->property("text").toString(), QStringLiteral("Move"));
        saveFloorScreenPng(harness, "floor-swap-banner-target");
        mgmt->exitSwapMode();
        harness.settle();

        Clock::setInstance(nullptr);
    }

    // "Confirm Merge" and "Confirm Move" stand on their own background
    // under the software renderer, in both themes, and their text and
    // buttons read on it.
    void confirmationsAreDrawnWhole_data()
    {
        // The two flags give four rows, so each dialog is drawn in each theme.
        QTest::addColumn<bool>("move");
        QTest::addColumn<bool>("dark");
        QTest::newRow("merge, light") << false << false;
        QTest::newRow("merge, dark") << false << true;
        QTest::newRow("move, light") << true << false;
        QTest::newRow("move, dark") << true << true;
    }
    // Brings up the dialog the way the floor does, through options, a mode, a pick and the banner,
    // then measures the drawn picture, because properties alone cannot show whether a background
    // was painted.
    void confirmationsAreDrawnWhole()
    {
        QFETCH(bool, move);
        QFETCH(bool, dark);
        // Made before the floor and the harness, so the theme is set when the screen is built and
        // lasts until both are gone.
        const ScreenTheme theme(dark);
        serveTables(6, 2, 1);
        run(sections->fetchDiningSections());
        auto floor = floorFor();
        FloorChanges* changes = floor->changes();
        QmlScreenHarness harness;
        QVERIFY(loadFloor(harness, floor.get()));
        QTRY_COMPARE(floor->totalTables(), 6);
        harness.settle();
        // Merge: a free table and another; move: an occupied one to a free one.
        changes->openOptions(move ? 1 : 3);
        QTRY_VERIFY(harness.findInWindow(move ? "sheetEntry_swap" : "sheetEntry_merge"));
        harness.settle();
        changes->answer(move ? "swap" : "merge");
        harness.settle();
        // The merge joins T3 and T4, both free; the move takes the order of T1 to the free T6.
        floor->tapTable(move ? 6 : 4);
        harness.settle();
        changes->confirmFromBanner();
        // The dialog is searched for among the QObject children, as its `opened` and `title` are
        // read from the object itself; findInWindow() is used for the items drawn inside it.
        QObject* dialog = harness.root()->findChild<QObject*>(QStringLiteral("floorConfirmDialog"));
        QVERIFY(dialog);
        // A popup is `opened` only once its enter transition has ended, so the picture is not
        // taken halfway through a fade.
        QTRY_VERIFY(dialog->property("opened").toBool());
        harness.settle();
        QCOMPARE(dialog->property("title").toString(), move ? QStringLiteral("Confirm Move") : QStringLiteral("Confirm Merge"));
        // One picture serves both the background check and the contrast checks, so all of them
        // judge the same frame. The name is built from the row, for example
        // floor_confirm_move_dark.
        const QImage drawn = harness.grabAndKeep(
            QStringLiteral("floor_confirm_") + (move ? "move_" : "merge_") + (dark ? "dark" : "light"));
        QString why;
        QVERIFY2(drawnWhole(drawn, dialog, &why), qPrintable(why));
        // The title and Cancel are in the style's text colour, light or dark
        // with the terminal's window; this window is the style's light one.
        QStringList read { QStringLiteral("floorConfirmText"), QStringLiteral("floorConfirmYes") };
        if (!dark)
            read << QStringLiteral("floorConfirmCancel");
        for (const QString& name : std::as_const(read)) {
            QQuickItem* item = harness.findInWindow(name);
            QVERIFY2(item, qPrintable(name));
            const double contrast = drawnContrast(drawn, item);
            QVERIFY2(contrast >= kReadableContrast, qPrintable(QStringLiteral("%1: %2").arg(name).arg(contrast)));
        }
        // An empty answer closes the dialog without carrying out the merge or move.
        changes->answer("");
        harness.settle();
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // Drags with real mouse events, so the card's own input handling is tested along with the
    // controller. Both T1 and T2 are occupied, a pair that may be either swapped or merged.
    void dragOverAnotherCard()
    {
        ManualClock clock(QDateTime(QDate(2026, 3, 1), QTime(12, 0)));
        Clock::setInstance(&clock);
        serveTables(6, 2, 1);
        run(sections->fetchDiningSections());
        auto floor = floorFor();
        FloorChanges* changes = floor->changes();
        TableManagementController* mgmt = floor->management();
        QmlScreenHarness harness;
        QVERIFY(loadFloor(harness, floor.get()));
        QTRY_COMPARE(floor->totalTables(), 6);
        harness.settle();
        // T1 pressed for 250 ms on the clock, then moved over T2 (allowed) and T3.
        QQuickWindow* window = harness.window();
        // Gives the middle of a card in window coordinates, which is what the QTest mouse calls
        // expect.
        const auto centreOf = [](const QString& name, QQuickItem* item) {
            Q_UNUSED(name);
            return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        };
        QQuickItem* t1 = harness.findInWindow("table-1");
        QQuickItem* t2 = harness.findInWindow("table-2");
        const QPoint start = centreOf("t1", t1);
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        // The press has to come before this and the moves after it: the hold is timed on the
        // manual clock, so no real time needs to pass. The next check does not wait, so the drag
        // must already have begun when advance() returns.
        clock.advance(FloorChanges::kDragPressMs);
        QCOMPARE(changes->draggedId(), 1);
        QTest::mouseMove(window, start + QPoint(20, 0));
        QTest::mouseMove(window, centreOf("t2", t2));
        QTRY_COMPARE(changes->hoverId(), 2);
        QVERIFY(changes->hoverAllowed());
        harness.settle();
        QVERIFY(floorItemShown(harness.findInWindow("dragFeedback")));
        saveFloorScreenPng(harness, "floor-drag-allowed");
        QTest::mouseRelease(window, Qt::LeftButton, {}, centreOf("t2", t2));
        // Letting go over an allowed card changes nothing yet; it opens a sheet that asks whether
        // to swap or merge.
        QTRY_COMPARE(changes->dialog().value("kind").toString(), QStringLiteral("drop"));
        harness.settle();
        QVERIFY(harness.findInWindow("sheetEntry_swap") && harness.findInWindow("sheetEntry_merge"));
        saveFloorScreenPng(harness, "floor-drop-sheet");
        // Dismissing the sheet must leave the floor as before: no merge or swap mode, and no
        // dialog kind left behind.
        changes->answer("");
        harness.settle();
        QVERIFY(!mgmt->isInActiveMode());
        QVERIFY(!floor->changes()->dialog().contains("kind"));
        Clock::setInstance(nullptr);
    }

    // The counterpart of dragOverAnotherCard(): the same gesture, but over a table that already
    // belongs to a merge group.
    void dragRefusedOverAMergedTable()
    {
        ManualClock clock(QDateTime(QDate(2026, 3, 1), QTime(12, 0)));
        Clock::setInstance(&clock);
        // T2 is free, so what sets it apart from T1 is its merge group and not an order.
        QJsonObject merged = floorScreenTable(2, "T2", 1, false);
        merged.insert("merge_group_id", 4);
        fake->on("GET", "/waiter/dining-sections", FakeResponse::json({ { "data", QJsonArray { floorScreenSection(1, "Ground Floor") } } }));
        fake->on("GET", "/waiter/tables-by-section/1",
            FakeResponse::json({ { "data", QJsonArray { floorScreenTable(1, "T1", 1, false), merged } } }));
        run(sections->fetchDiningSections());
        auto floor = floorFor();
        QmlScreenHarness harness;
        QVERIFY(loadFloor(harness, floor.get()));
        QTRY_COMPARE(floor->totalTables(), 2);
        harness.settle();
        QQuickWindow* window = harness.window();
        QQuickItem* t1 = harness.findInWindow("table-1");
        QQuickItem* t2 = harness.findInWindow("table-2");
        const QPoint start = t1->mapToScene(QPointF(t1->width() / 2, t1->height() / 2)).toPoint();
        const QPoint over = t2->mapToScene(QPointF(t2->width() / 2, t2->height() / 2)).toPoint();
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        clock.advance(FloorChanges::kDragPressMs);
        QTest::mouseMove(window, start + QPoint(20, 0));
        QTest::mouseMove(window, over);
        // The card under the pointer is reported even when a drop is refused; hoverAllowed() tells
        // the two cases apart.
        QTRY_COMPARE(floor->changes()->hoverId(), 2);
        QVERIFY(!floor->changes()->hoverAllowed());
        harness.settle();
        saveFloorScreenPng(harness, "floor-drag-refused");
        QTest::mouseRelease(window, Qt::LeftButton, {}, over);
        // A refused drop gives a message instead of the sheet. The drag must end as well, and 0
        // stands for no dragged table.
        QTRY_COMPARE(AppSnackbar::instance().title(), QStringLiteral("Not allowed"));
        QCOMPARE(floor->changes()->draggedId(), 0);
        Clock::setInstance(nullptr);
    }

    // Widths 639 and 640 lie on either side of the point where the panels change from stacked to
    // side by side. `name` is the picture's file name and must differ between rows.
    void splitScreen_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("splitting");
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << 0 << 900 << false << "split-empty";
        QTest::newRow("one line") << 1 << 900 << false << "split-one-line";
        QTest::newRow("full, stacked at 639") << 6 << 639 << false << "split-full-639";
        QTest::newRow("full, side by side at 640") << 6 << 640 << false << "split-full-640";
        QTest::newRow("splitting") << 6 << 1000 << true << "split-splitting";
    }
    // Drives the split screen alone with items passed in as arguments, so no sections or tables
    // are served.
    void splitScreen()
    {
        QFETCH(int, lines);
        QFETCH(int, width);
        QFETCH(bool, splitting);
        QFETCH(QString, name);
        // There are six names and the loop below indexes them by line, so a data row may ask for
        // at most six lines.
        const char* names[] = { "Paneer Tikka", "Garlic Naan with extra butter and a long name that wraps", "Mango Lassi",
            "Dal Makhani", "Jeera Rice", "Gulab Jamun" };
        QVariantList items;
        for (int i = 0; i < lines; ++i)
            items.append(QVariantMap { { "id", i + 1 }, { "name", names[i] }, { "quantity", i == 2 ? 0.5 : 2 },
                { "total_price", 10.5 * (i + 1) } });
        FakeResponse held = FakeResponse::json({ { "message", "ok" } });
        // Holding the reply keeps the split under way, so that the "Splitting..." state can be
        // checked and drawn.
        held.held = true;
        fake->on("POST", "/waiter/orders/77/split", held);
        TableSplitController split(QVariantMap { { "orderId", 77 }, { "orderNo", "ORD-77" }, { "items", items } }, {});
        QmlScreenHarness harness;
        QVERIFY(harness.load(QUrl("qrc:/Brelvo/Tables/qml/TableSplitScreen.qml"),
            { { "controller", QVariant::fromValue(&split) } }, QSize(width, 700)));
        harness.settle();
        QCOMPARE(floorItemShown(harness.find("splitEmpty")), lines == 0);
        if (lines > 0) {
            QCOMPARE(harness.find("splitCaption")->property("text").toString(), QStringLiteral("Split (0 items)"));
            split.toggle(1);
            if (lines > 2)
                split.toggle(3);
            harness.settle();
            QQuickItem* stay = harness.find("stayPanel");
            QQuickItem* move = harness.find("movePanel");
            // Stacked panels put the second one lower, while side by side it is not lower. So this
            // must be true at 639 and false at 640 and above.
            QCOMPARE(move->y() > stay->y(), width < 640);
            if (lines > 2)
                QCOMPARE(harness.find("splitCaption")->property("text").toString(), QStringLiteral("Split (2 items)"));
        }
        if (splitting) {
            split.pressSplit();
            // Waits until the one request has reached the fake; its reply is still held, so the
            // button must be disabled and the caption changed.
            QTRY_COMPARE(fake->requestsTo("/waiter/orders/77/split").size(), 1);
            harness.settle();
            QCOMPARE(harness.find("splitCaption")->property("text").toString(), QStringLiteral("Splitting..."));
            QVERIFY(!harness.find("splitButton")->isEnabled());
        }
        // Drawn before the reply is released, or the splitting row would no longer show its busy
        // state.
        saveFloorScreenPng(harness, name);
        fake->releaseHeld();
    }
};

// Supplies main() with an application object and runs the private slots as tests. The .moc include
// after it is needed because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestFloorScreens)
#include "tst_floor_screens.moc"
