/*
 * Loads the POS settings page offscreen and checks what it shows against the controller and the
 * stored preferences. Before each test, init() makes a signed-out terminal, an empty temporary
 * folder for the preferences and a stored outlet. open() then builds the controllers on top and
 * loads the page, so a test changes the outlet, preferences or category rows before calling it.
 * Tests act through clicks or controller setters, then compare item properties with the controller
 * and the preferences. The harness is local to each test, so it is gone before cleanup() releases
 * the controllers its page was given.
 */
#include "CallerIdCardController.h"
#include "CloudKitchenCardController.h"
#include "OutletRelayController.h"
#include "PosSettingsController.h"
#include "Preferences.h"
#include "QmlScreenHarness.h"
#include "ScreenGrabs.h"
#include "ServiceRegistry.h"
#include "SignedOutTerminal.h"
#include "StoreInfoManager.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
const QUrl kPosScreen("qrc:/Brelvo/Settings/qml/PosSettingsScreen.qml");

// QVERIFY returns only from this helper: a failed save marks the test as failed, but the calling
// test carries on with its next line.
void savePosPng(QmlScreenHarness& harness, const QString& name)
{
    // Without BRELVO_BINARY_DIR in the environment the grabs land under the system temp folder.
    const QString dir = qEnvironmentVariable("BRELVO_BINARY_DIR", QDir::tempPath())
        + QStringLiteral("/screens/settings");
    QDir().mkpath(dir);
    QVERIFY(harness.grab().save(dir + QStringLiteral("/pos-") + name + QStringLiteral(".png")));
}

// Collects texts depth first, an item's own text before those of its children, in childItems()
// order. Callers pick texts by index, so moving an item in the QML can change their result.
QStringList posTextsUnder(QQuickItem* root)
{
    QStringList out;
    // A null root gives an empty list, so a missing item shows up as a failed comparison.
    // isVisible() is false for a hidden item, and its whole subtree is skipped.
    if (!root || !root->isVisible())
        return out;
    const QVariant text = root->property("text");
    // Items without a text property yield an invalid variant. Empty texts are left out too, so
    // they don't shift the indexes callers use.
    if (text.isValid() && !text.toString().isEmpty())
        out << text.toString();
    for (QQuickItem* child : root->childItems())
        out << posTextsUnder(child);
    return out;
}

// Clicks the centre of the item, which must not be null and must have its centre inside the
// window, because the event goes to the window at that point and not to the item itself.
void tapPosItem(QmlScreenHarness& harness, QQuickItem* item)
{
    const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, at);
}
}

// The POS settings page offscreen over the real controller and the real
// cloud-kitchen and caller ID card controllers; grabs go to build/screens/settings.
class TestPosSettingsScreen : public QObject {
    Q_OBJECT
    std::unique_ptr<SignedOutTerminal> terminal;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<PosSettingsController> settings;
    std::unique_ptr<OutletRelayController> relay;
    std::unique_ptr<CloudKitchenCardController> cloudKitchen;
    std::unique_ptr<CallerIdCardController> callerId;
    // What the category reader hands out. The reader copies it at the moment it runs, so a test
    // fills it before open().
    QList<PosSettingsController::CategoryRow> rows;

    // Stores the outlet type and POS mode the page depends on. A second call in the same test
    // replaces what init() stored, and it has to come before open().
    void useOutlet(const QString& outlet, bool qsr = false)
    {
        StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 3 }, { "outletType", outlet },
            { "device", QJsonObject { { "id", 7 }, { "posMode", qsr ? "qsr" : "standard" } } } });
    }
    QQuickItem* open(QmlScreenHarness& harness, int width = 1400)
    {
        settings = std::make_unique<PosSettingsController>(*prefs);
        settings->onInit();
        // The coroutine has no suspension point, so it completes within the call and uses the
        // captured pointer only while the fixture is alive.
        settings->setCategoryReader([this]() -> QCoro::Task<QList<PosSettingsController::CategoryRow>> {
            co_return rows;
        });
        // The cloud kitchen card takes a bare pointer to the relay, so the relay is created before
        // it and released after it in cleanup().
        relay = std::make_unique<OutletRelayController>();
        cloudKitchen = std::make_unique<CloudKitchenCardController>(relay.get(), 3);
        callerId = std::make_unique<CallerIdCardController>();
        // The page gets raw pointers and the fixture keeps ownership. The loaded item is returned
        // as it came, so callers check it before looking anything up.
        QQuickItem* page = harness.load(kPosScreen,
            { { "controller", QVariant::fromValue(settings.get()) },
                { "cloudKitchen", QVariant::fromValue(cloudKitchen.get()) },
                { "callerId", QVariant::fromValue(callerId.get()) } },
            { width, 900 });
        harness.settle();
        return page;
    }
    // Finds a switch's description by position: the third non-empty visible text under the
    // switch's parent. A row with fewer than three texts gives an empty string.
    QString switchDescription(QmlScreenHarness& harness, const QString& title)
    {
        QQuickItem* sw = harness.findInWindow("switch:" + title);
        // The marker text differs from the expected descriptions, so a failed comparison tells an
        // absent switch from one with the wrong wording.
        if (!sw)
            return "<missing>";
        const QStringList texts = posTextsUnder(sw->parentItem());
        return texts.size() >= 3 ? texts.at(2) : QString();
    }

private slots:
    // Runs before each test and each data row. One fixture object serves them all, so the rows
    // left by an earlier test are cleared here.
    void init()
    {
        terminal = std::make_unique<SignedOutTerminal>();
        dir = std::make_unique<QTemporaryDir>();
        prefs = std::make_unique<Preferences>(dir->filePath("preferences.json"));
        rows.clear();
        useOutlet("restaurant");
    }
    // Runs after each test, also a failed one. Objects go in reverse order of dependence: the
    // controllers before the preferences they were built on, the preferences before the folder
    // holding their file, and the terminal last.
    void cleanup()
    {
        callerId.reset();
        cloudKitchen.reset();
        relay.reset();
        settings.reset();
        prefs.reset();
        dir.reset();
        ServiceRegistry::instance().reset();
        terminal.reset();
    }

    // Each row pairs an outlet type with the three descriptions expected for it. The outlet value
    // also names the saved picture, for example pos-restaurant.png.
    void descriptionsFollowTheOutlet_data()
    {
        QTest::addColumn<QString>("outlet");
        QTest::addColumn<QString>("autoPrint");
        QTest::addColumn<QString>("cards");
        QTest::addColumn<QString>("sound");
        QTest::newRow("restaurant") << "restaurant"
                                    << "Auto-print receipts/KOTs for orders from Captain App, Swiggy, Zomato, and other platforms"
                                    << "Display the item card grid on the POS menu screen."
                                    << "Play a repeating alert sound when Swiggy, Zomato, or other aggregator orders arrive";
        QTest::newRow("grocery") << "grocery_store"
                                 << "Auto-print receipts for online orders on this terminal, and receive online order alerts"
                                 << "Display the item card grid on the POS. Default OFF for retail (barcode workflow) — turn ON for small inventories."
                                 << "Play a repeating alert sound when new online orders arrive";
    }
    void descriptionsFollowTheOutlet()
    {
        QFETCH(QString, outlet);
        QFETCH(QString, autoPrint);
        QFETCH(QString, cards);
        QFETCH(QString, sound);
        // Replaces the restaurant stored by init() while no controller or page exists yet.
        useOutlet(outlet);
        QmlScreenHarness harness;
        QVERIFY2(open(harness), qPrintable(harness.warningReport()));
        QCOMPARE(switchDescription(harness, "Enable Auto Print"), autoPrint);
        QCOMPARE(switchDescription(harness, "Show Item Cards"), cards);
        QCOMPARE(switchDescription(harness, "Online Order Sound Alert"), sound);
        // Item cards start off for retail outlets.
        QCOMPARE(harness.findInWindow("switch:Show Item Cards")->property("checked").toBool(), outlet == "restaurant");
        QVERIFY(shownOnScreen(harness.findInWindow("switch:Show Due Button")));
        savePosPng(harness, outlet);
    }

    // Same outlet type as the default fixture, with only the POS mode changed, so the missing due
    // switch is down to that mode. Finding the place order switch shows that the page itself did
    // load.
    void quickServiceHasNoDueCard()
    {
        useOutlet("restaurant", true);
        QmlScreenHarness harness;
        QVERIFY(open(harness));
        QVERIFY(!shownOnScreen(harness.findInWindow("switch:Show Due Button")));
        QVERIFY(shownOnScreen(harness.findInWindow("switch:Show Place Order Button")));
        savePosPng(harness, "qsr");
    }

    // The port card goes with the QR display alone, while the test card appears with either
    // switch. No row turns both on.
    void displaySwitchesAddTheirCards_data()
    {
        QTest::addColumn<bool>("qr");
        QTest::addColumn<bool>("dual");
        QTest::addColumn<bool>("portCard");
        QTest::addColumn<bool>("testCard");
        QTest::newRow("both off") << false << false << false << false;
        QTest::newRow("qr display") << true << false << true << true;
        QTest::newRow("dual screen") << false << true << false << true;
    }
    void displaySwitchesAddTheirCards()
    {
        QFETCH(bool, qr);
        QFETCH(bool, dual);
        QFETCH(bool, portCard);
        QFETCH(bool, testCard);
        QmlScreenHarness harness;
        QVERIFY(open(harness));
        // A tap flips the switch, so the expected values hold only because both start off with the
        // empty preferences from init().
        if (qr)
            tapPosItem(harness, harness.findInWindow("switch:Dynamic QR Display"));
        if (dual)
            tapPosItem(harness, harness.findInWindow("switch:Dual Screen Mode"));
        harness.settle();
        QCOMPARE(settings->qrDisplayEnabled(), qr);
        QCOMPARE(prefs->getBool("dual_screen_mode"), dual);
        // These two switches take effect at once instead of being staged for the save button, so
        // nothing may be left unsaved after the taps.
        QVERIFY(!settings->hasUnsavedChanges());
        QCOMPARE(shownOnScreen(harness.findInWindow("portBox")), portCard);
        QCOMPARE(shownOnScreen(harness.findInWindow("showTestScreen")), testCard);
        if (qr)
            savePosPng(harness, "qr-display");
    }

    // A stored port or rate is shown only if it can be chosen. With ttyUSB7 stored and ttyUSB0 and
    // ttyS1 listed, the box asks for a port, and a stored 1200 shows as 9600.
    void portAndBaudShowWhatCanBeChosen_data()
    {
        QTest::addColumn<QStringList>("ports");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("baud");
        QTest::addColumn<QString>("portText");
        QTest::addColumn<QString>("baudText");
        QTest::newRow("no ports") << QStringList {} << "" << 9600 << "No COM ports found" << "9600";
        QTest::newRow("stored port gone") << QStringList { "ttyUSB0", "ttyS1" } << "ttyUSB7" << 1200 << "Select port" << "9600";
        QTest::newRow("stored port listed") << QStringList { "ttyUSB0", "ttyS1" } << "ttyS1" << 57600 << "ttyS1" << "57600";
    }
    // Builds the controllers by hand instead of calling open(), which has no place to put in a
    // port lister before onInit().
    void portAndBaudShowWhatCanBeChosen()
    {
        QFETCH(QStringList, ports);
        QFETCH(QString, stored);
        QFETCH(int, baud);
        QFETCH(QString, portText);
        QFETCH(QString, baudText);
        // The QR display is switched on in the preferences so that the port card is there from the
        // start, without a tap.
        prefs->setBool("qr_display_enabled", true);
        prefs->setString("qr_display_port", stored);
        prefs->setInt("qr_display_baud", baud);
        QmlScreenHarness harness;
        settings = nullptr;
        // The lister is asked when the card is built.
        QQuickItem* page = nullptr;
        {
            auto c = std::make_unique<PosSettingsController>(*prefs);
            c->setPortLister([ports] { return ports; });
            c->onInit();
            relay = std::make_unique<OutletRelayController>();
            cloudKitchen = std::make_unique<CloudKitchenCardController>(relay.get(), 3);
            callerId = std::make_unique<CallerIdCardController>();
            // Ownership moves to the fixture before the page loads. Left in c, the controller
            // would be destroyed at the end of this block while the page still pointed to it. The
            // move keeps its address.
            settings = std::move(c);
            page = harness.load(kPosScreen,
                { { "controller", QVariant::fromValue(settings.get()) },
                    { "cloudKitchen", QVariant::fromValue(cloudKitchen.get()) },
                    { "callerId", QVariant::fromValue(callerId.get()) } },
                { 1400, 900 });
        }
        QVERIFY2(page, qPrintable(harness.warningReport()));
        harness.settle();
        QCOMPARE(harness.findInWindow("portBox")->property("displayText").toString(), portText);
        QCOMPARE(harness.findInWindow("baudBox")->property("displayText").toString(), baudText);
        // Showing 9600 for an unlisted rate stores nothing.
        QCOMPARE(prefs->getInt("qr_display_baud"), baud);
    }

    // The rows sit on both sides of the switch-over: at 1023 the preview is in the list, at 1024
    // it is already beside it.
    void previewSitsBesideFromTheWideWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("beside");
        QTest::newRow("1023") << 1023 << false;
        QTest::newRow("1024") << 1024 << true;
        QTest::newRow("1400") << 1400 << true;
    }
    void previewSitsBesideFromTheWideWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, beside);
        QmlScreenHarness harness;
        QVERIFY(open(harness, width));
        QCOMPARE(shownOnScreen(harness.findInWindow("previewBeside")), beside);
        // isVisible() ignores position, so a preview further down the list than the window reaches
        // still counts.
        QCOMPARE(harness.findInWindow("previewInList")->isVisible(), !beside);
        savePosPng(harness, QString::number(width));
    }

    void savingFollowsTheStagedValues()
    {
        QmlScreenHarness harness;
        QVERIFY(open(harness));
        QQuickItem* save = harness.findInWindow("saveChanges");
        QVERIFY(!save->property("enabled").toBool());
        // The setters only stage values. The button turning enabled is the sign that the page
        // noticed, and the tap needs it, since a disabled button takes no click.
        settings->setTempGridColumns(6);
        settings->setTempButtonStyle("without_image");
        QTRY_VERIFY(save->property("enabled").toBool());
        QCOMPARE(harness.findInWindow("previewBadge")->property("text").toString(), "Without Image");
        tapPosItem(harness, save);
        QTRY_VERIFY(shownOnScreen(harness.findInWindow("resultText")));
        QVERIFY(harness.findInWindow("resultText")->property("text").toString().contains("• Items Per Row: 6"));
        QCOMPARE(prefs->getInt("pos_grid_columns"), 6);
        // Once saved, the staged values equal the stored ones, so the button is disabled again.
        QVERIFY(!save->property("enabled").toBool());
        harness.settle();
        savePosPng(harness, "saved-dialog");
    }

    void aFailedSaveShowsTheErrorDialog()
    {
        // A folder occupies the path of the preferences file, which makes the write fail without
        // touching file permissions.
        QVERIFY(QDir(dir->path()).mkpath("blocked.json"));
        prefs = std::make_unique<Preferences>(dir->filePath("blocked.json"));
        QmlScreenHarness harness;
        // Announced before the save that causes it, so that the harness knows the warning is part
        // of this test.
        harness.expectWarning("Error saving POS settings: ");
        QVERIFY(open(harness));
        settings->setTempAutoPrintKot(true);
        QQuickItem* save = harness.findInWindow("saveChanges");
        QTRY_VERIFY(save->property("enabled").toBool());
        tapPosItem(harness, save);
        QTRY_VERIFY(shownOnScreen(harness.findInWindow("resultText")));
        QCOMPARE(harness.findInWindow("resultText")->property("text").toString(),
            "Failed to save settings. Please try again.");
        // After a failed save the staged change is kept, and the user can try again.
        QVERIFY(save->property("enabled").toBool());
        harness.settle();
        savePosPng(harness, "error-dialog");
    }

    // The texts are compared straight after the setters with no waiting, so the summary has to
    // follow the controller's change signals directly.
    void categoryLayoutSummaryFollowsTheController()
    {
        QmlScreenHarness harness;
        QVERIFY(open(harness));
        QQuickItem* summary = harness.findInWindow("layoutSummary");
        QCOMPARE(summary->property("text").toString(), "Vertical · Default order");
        settings->setCategoryLayout("both");
        // Having a stored order is enough for the custom wording; the ids match no category here,
        // as rows is empty.
        settings->saveCategoryOrder({ "4", "2" });
        QCOMPARE(summary->property("text").toString(), "Horizontal + Vertical · Custom order");
        settings->setCategoryLayout("auto");
        settings->resetCategoryOrder();
        QCOMPARE(summary->property("text").toString(), "Auto · Default order");
    }

    void noCategoriesSaysSo()
    {
        QmlScreenHarness harness;
        QVERIFY(open(harness));
        QTRY_VERIFY(shownOnScreen(harness.findInWindow("noCategories")));
        QVERIFY(!shownOnScreen(harness.findInWindow("visibilityCard")));
    }

    void categoriesListBySortOrderAndHideAtOnce()
    {
        // Adds 61 categories with sort order 100 minus id: id 60 gets 40 and id 1 gets 99. Names
        // are padded to two digits, as in Category 05.
        for (int i = 60; i >= 0; --i)
            rows.append({ i, QStringLiteral("Category %1").arg(i, 2, 10, QLatin1Char('0')), 100 - i });
        // Hidden ids are stored as strings, although the rows carry numbers.
        prefs->setValue("hidden_category_ids", QJsonArray { "5", "17" });
        QmlScreenHarness harness;
        QVERIFY(open(harness));
        QTRY_VERIFY2(shownOnScreen(harness.findInWindow("visibilityCard")),
            qPrintable(QStringLiteral("rows %1 loading %2 width %3").arg(settings->categoryRows().size())
                    .arg(settings->categoriesLoading()).arg(harness.findInWindow("visibilityCard")->width())));
        // Id 0 was added above but gets no row on the page.
        QVERIFY(!harness.findInWindow("category:0"));
        const QStringList row5 = posTextsUnder(harness.findInWindow("category:5"));
        QCOMPARE(row5.mid(0, 2), (QStringList { "Category 05", "Hidden on this device" }));
        QCOMPARE(posTextsUnder(harness.findInWindow("category:6")).value(1), "Visible on this device");
        // Highest id has the lowest sort order here: listed first.
        QVERIFY(harness.findInWindow("category:60")->y() < harness.findInWindow("category:1")->y());
        QQuickItem* row6 = harness.findInWindow("category:6");
        QQuickItem* toggle = nullptr;
        // The switch is found by class name. The match is on part of it, because QML adds
        // generated suffixes to the names of its types.
        for (QQuickItem* child : row6->childItems())
            if (QString::fromLatin1(child->metaObject()->className()).contains("Switch"))
                toggle = child;
        QVERIFY(toggle);
        QVERIFY(toggle->property("checked").toBool());
        // toggle() flips the state but emits no toggled(), which a Controls button sends only for
        // user input. The second call sends it by hand so that the page's handler runs.
        QVERIFY(QMetaObject::invokeMethod(toggle, "toggle"));
        QVERIFY(QMetaObject::invokeMethod(toggle, "toggled"));
        QCOMPARE(posTextsUnder(row6).value(1), "Hidden on this device");
        QVERIFY(!toggle->property("checked").toBool());
        // Id 6 is appended behind the stored ids, whose order stays, and it is written without the
        // save button.
        QCOMPARE(prefs->value("hidden_category_ids").toArray(), (QJsonArray { "5", "17", "6" }));
        savePosPng(harness, "categories");
    }
};

QTEST_MAIN(TestPosSettingsScreen)
#include "tst_pos_settings_screen.moc"
