/*
 * Tests the settings controller of the point-of-sale page through its public calls, the
 * preferences file it writes and the signals it sends. Each test, and each data row, gets an empty
 * store in a temporary directory, so values must be written there before the controller loads
 * them. Style, printing, sound and column choices are staged and reach the store on a save, while
 * the other settings are written as soon as they are set. Saves are coroutines, which a helper
 * drives to their end on the event loop. The last test runs a save against a local broker to
 * follow the order subscription.
 */
#include "Clock.h"
#include "CustomerDisplay.h"
#include "DeviceController.h"
#include "DotEnv.h"
#include "LogCapture.h"
#include "MqttBroker.h"
#include "MqttService.h"
#include "MqttTestClient.h"
#include "OrderMqttHandler.h"
#include "PosSettingsController.h"
#include "Preferences.h"
#include "ServiceRegistry.h"
#include "SignedOutTerminal.h"
#include "StoreInfoManager.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace {
// The display calls in the order the settings page makes them.
class RecordingPosDisplay : public CustomerDisplay {
public:
    // One entry per call, so a test can compare content and order in a single step.
    QStringList calls;
    void holdForPayment() override { calls << QStringLiteral("hold"); }
    // Ends without suspending, so the entry is in the list by the time the caller gets the task
    // back.
    QCoro::Task<> showPayment(const QString& amount, const QString& hint, const QString& orderNumber,
        const QString& qrData) override
    {
        // Joins the arguments with '|' and keeps only the path of the QR link, so the expected
        // text does not depend on the host the link is built with.
        calls << QStringList { QStringLiteral("show"), amount, hint, orderNumber, QUrl(qrData).path() }.join('|');
        co_return;
    }
    void releasePayment() override { calls << QStringLiteral("release"); }
    QCoro::Task<> clear() override
    {
        calls << QStringLiteral("clear");
        co_return;
    }
};

// Runs a task to its end from ordinary test code. T must be default constructible, because a task
// that does not finish within 30 seconds yields T {}; for the saves below that reads as false.
template <class T> T runPosTask(QCoro::Task<T> task)
{
    // Empty until the task has finished, which lets a finished false be told from no result yet.
    std::optional<T> out;
    // The task is a by-value parameter, so the coroutine frame owns it across the suspension. The
    // result is a reference, so the optional has to outlive the wait.
    auto run = [](QCoro::Task<T> t, std::optional<T>& result) -> QCoro::Task<> {
        result = co_await std::move(t);
    };
    // QCoro starts a coroutine on the call, so a task that never suspends has its result before
    // the wait below begins.
    auto runner = run(std::move(task), out);
    // Processes events while waiting, which timers, sockets and other queued work need in order to
    // resume the task.
    if (!QTest::qWaitFor([&] { return out.has_value(); }, 30000))
        qWarning("the task did not end");
    return out.value_or(T {});
}
}

// The device's POS settings over a preferences file of the test's own.
class TestPosSettings : public QObject {
    Q_OBJECT
    std::unique_ptr<SignedOutTerminal> terminal;
    // Holds the store's file, so it has to outlast the preferences object that uses it.
    std::unique_ptr<QTemporaryDir> dir;
    // Shared by a test and its controllers: the test seeds it before the load and reads back what
    // the controller wrote.
    std::unique_ptr<Preferences> prefs;
    std::optional<LogCapture> log; // the console during each test

    // Builds a controller and loads it from the store as it is at this moment. Values put into the
    // store for the load have to be there before this call.
    std::unique_ptr<PosSettingsController> loaded()
    {
        auto c = std::make_unique<PosSettingsController>(*prefs);
        c->onInit();
        return c;
    }

private slots:
    // Qt Test runs this before each test function and again for each data row, so nothing stored
    // by one row is seen by the next.
    void init()
    {
        terminal = std::make_unique<SignedOutTerminal>();
        dir = std::make_unique<QTemporaryDir>();
        prefs = std::make_unique<Preferences>(dir->filePath("preferences.json"));
        log.emplace();
    }
    // Runs after a failed test as well, so the shared registry and clock are put back even when a
    // check ended the test early.
    void cleanup()
    {
        log.reset();
        ServiceRegistry::instance().reset();
        // Tests install a ManualClock that lives on their own stack. It is gone by now, and the
        // global pointer to it must not stay.
        Clock::setInstance(nullptr);
        // The store goes before its directory, since the directory's destructor removes the files
        // in it.
        prefs.reset();
        dir.reset();
        terminal.reset();
    }

    // The outlet type decides one default only in these rows: menu cards start on for a restaurant
    // and off for a grocery store.
    void emptyStoreLoadsTheDefaults_data()
    {
        QTest::addColumn<QString>("outlet");
        QTest::addColumn<bool>("cards");
        QTest::newRow("restaurant") << "restaurant" << true;
        QTest::newRow("grocery") << "grocery_store" << false;
    }
    void emptyStoreLoadsTheDefaults()
    {
        QFETCH(QString, outlet);
        QFETCH(bool, cards);
        // Has to come before the load, because the default for the menu cards is taken from the
        // saved outlet type.
        StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 3 }, { "outletType", outlet } });
        const auto c = loaded();
        QCOMPARE(c->buttonStyle(), "with_image");
        QVERIFY(c->shouldShowImages());
        QVERIFY(!c->savedAutoPrintKot());
        QVERIFY(c->savedAggregatorSound());
        QVERIFY(!c->dualScreen());
        QVERIFY(!c->qrDisplayEnabled());
        QCOMPARE(c->qrDisplayPort(), "");
        QCOMPARE(c->qrDisplayBaud(), 9600);
        QCOMPARE(c->showMenuCards(), cards);
        // The staged copy starts equal to the saved value; otherwise a fresh page would already
        // count as changed.
        QCOMPARE(c->tempShowMenuCards(), cards);
        QVERIFY(c->showHoldButton());
        QVERIFY(!c->showDueButton());
        QVERIFY(!c->showPlaceOrderButton());
        // Zero stands for an automatic column count, which the save dialog words as "Auto".
        QCOMPARE(c->savedGridColumns(), 0);
        QVERIFY(c->hiddenCategoryIds().isEmpty());
        QCOMPARE(c->categoryLayout(), "vertical");
        QVERIFY(c->categoryOrder().isEmpty());
        QVERIFY(!c->hasUnsavedChanges());
    }

    void storedValuesLoadAndTheLayoutIsNormalised_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("layout");
        // A layout that is not known falls back to "vertical". The match is case sensitive, so
        // "Both" falls back too, while "both" is kept.
        QTest::newRow("diagonal") << "diagonal" << "vertical";
        QTest::newRow("capitalised") << "Both" << "vertical";
        QTest::newRow("both") << "both" << "both";
        QTest::newRow("auto") << "auto" << "auto";
        QTest::newRow("horizontal") << "horizontal" << "horizontal";
    }
    void storedValuesLoadAndTheLayoutIsNormalised()
    {
        QFETCH(QString, stored);
        QFETCH(QString, layout);
        prefs->setString("pos_category_layout", stored);
        // The button style is kept as stored, unlike the layout. An unknown style simply shows no
        // images.
        prefs->setString("pos_button_style", "whatever");
        // Neither the column count nor the baud rate is clamped or matched against a list on load:
        // 11 and 1200 come back unchanged.
        prefs->setInt("pos_grid_columns", 11);
        prefs->setInt("qr_display_baud", 1200);
        // Mixes a string and a number on purpose: both must load as strings, giving "5" and "2",
        // since categories are looked up by string key.
        prefs->setValue("hidden_category_ids", QJsonArray { "5", 2 });
        prefs->setValue("pos_category_order", QJsonArray { "3", "1" });
        const auto c = loaded();
        QCOMPARE(c->categoryLayout(), layout);
        QCOMPARE(c->buttonStyle(), "whatever");
        QVERIFY(!c->shouldShowImages());
        QCOMPARE(c->savedGridColumns(), 11);
        QCOMPARE(c->qrDisplayBaud(), 1200);
        QCOMPARE(c->hiddenCategoryIds(), (QStringList { "5", "2" }));
        QCOMPARE(c->categoryOrder(), (QStringList { "3", "1" }));

        // Setting a layout goes through the same comparison, case and all.
        c->setCategoryLayout(stored);
        QCOMPARE(prefs->getString("pos_category_layout"), layout);
    }

    // Unsaved changes are found by comparing staged with saved values, not by a flag set on the
    // first edit. Staging "without_image" and then "with_image" again therefore leaves nothing to
    // save.
    void stagedValuesCompareWithTheSavedOnes()
    {
        const auto c = loaded();
        QSignalSpy staged(c.get(), &PosSettingsController::stagedChanged);
        QVERIFY(!c->hasUnsavedChanges());
        c->setTempButtonStyle("without_image");
        QVERIFY(c->hasUnsavedChanges());
        c->setTempButtonStyle("with_image");
        QVERIFY(!c->hasUnsavedChanges());
        c->setTempGridColumns(6);
        QVERIFY(c->hasUnsavedChanges());
        c->setTempGridColumns(0);
        c->setTempAutoPrintKot(true);
        QVERIFY(c->hasUnsavedChanges());
        c->setTempAutoPrintKot(false);
        c->setTempAggregatorSound(false);
        QVERIFY(c->hasUnsavedChanges());
        c->setTempAggregatorSound(true);
        // Covers all four settings at once: style, columns, printing and sound are each back at
        // their saved value here.
        QVERIFY(!c->hasUnsavedChanges());
        // Eight setter calls were made above, each with a new value, so each has to announce
        // itself at least once.
        QVERIFY(staged.count() >= 8);
        // Staging must not touch the store; the keys are still absent, not merely equal to their
        // defaults.
        QVERIFY(!prefs->contains("pos_button_style"));
        QVERIFY(!prefs->contains("pos_grid_columns"));
    }

    // Each row names a preference key and the JSON value expected under it. A new row also needs
    // an entry under the same key in the setter table of the test.
    void immediateSettingsAreStoredAtOnce_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("dual screen") << "dual_screen_mode" << QJsonValue(true);
        QTest::newRow("item cards") << "show_menu_cards" << QJsonValue(false);
        QTest::newRow("hold") << "show_hold_button" << QJsonValue(false);
        QTest::newRow("due") << "show_due_button" << QJsonValue(true);
        QTest::newRow("place order") << "show_place_order_button" << QJsonValue(true);
        QTest::newRow("qr display") << "qr_display_enabled" << QJsonValue(true);
        QTest::newRow("qr port") << "qr_display_port" << QJsonValue("/dev/ttyUSB1");
        QTest::newRow("qr baud") << "qr_display_baud" << QJsonValue(115200);
    }
    void immediateSettingsAreStoredAtOnce()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        const auto c = loaded();
        QSignalSpy whole(c.get(), &PosSettingsController::updated);
        // Picks the setter by key. A key missing here would give an empty std::function, and
        // calling that throws.
        const QHash<QString, std::function<void()>> setters {
            { "dual_screen_mode", [&] { c->setTempDualScreen(value.toBool()); } },
            { "show_menu_cards", [&] { c->setTempShowMenuCards(value.toBool()); } },
            { "show_hold_button", [&] { c->setShowHoldButton(value.toBool()); } },
            { "show_due_button", [&] { c->setShowDueButton(value.toBool()); } },
            { "show_place_order_button", [&] { c->setShowPlaceOrderButton(value.toBool()); } },
            { "qr_display_enabled", [&] { c->setQrDisplayEnabled(value.toBool()); } },
            { "qr_display_port", [&] { c->setQrDisplayPort(value.toString()); } },
            { "qr_display_baud", [&] { c->setQrDisplayBaud(value.toInt()); } },
        };
        setters.value(key)();
        // Compares the JSON value itself, so the type counts as well: a baud rate stored as text
        // would fail.
        QCOMPARE(prefs->value(key), value);
        // The dual screen and menu card setters carry "Temp" in their names yet write at once, so
        // they leave no difference behind either.
        QVERIFY(!c->hasUnsavedChanges());
        // Of these settings only the menu cards send the whole-page update, and they send it once.
        QCOMPARE(whole.count(), key == "show_menu_cards" ? 1 : 0);
        if (key == "dual_screen_mode") {
            QVERIFY(c->tempDualScreen());
            QVERIFY(log->texts().contains("Dual screen mode auto-saved: true"));
        }
        // A fresh controller reads what the store now holds.
        const auto again = loaded();
        QCOMPARE(again->hasUnsavedChanges(), false);
        // Only the row that set the dual screen may find it on; the other rows must not have
        // written it.
        QCOMPARE(again->dualScreen(), key == "dual_screen_mode");
    }

    void saveWritesTheStagedKeysAndReportsThem()
    {
        const auto c = loaded();
        QStringList written;
        // Records keys in the order they are written, which the check after the save relies on.
        connect(prefs.get(), &Preferences::changed, this, [&](const QString& key) { written << key; });
        QObject page;
        c->setTempButtonStyle("without_image");
        c->setTempAutoPrintKot(true);
        c->setTempAggregatorSound(false);
        QVERIFY(runPosTask(c->saveSettingsTask(&page)));
        // A save writes five keys in a fixed order. The dual screen and the column count are among
        // them although neither was staged here.
        QCOMPARE(written, (QStringList { "pos_button_style", "auto_print_kot_mqtt",
                              "aggregator_notification_sound", "dual_screen_mode", "pos_grid_columns" }));
        // After a successful save the saved values have caught up with the staged ones, and what
        // depends on them, such as showing images, follows.
        QVERIFY(!c->hasUnsavedChanges());
        QVERIFY(!c->shouldShowImages());
        QVERIFY(c->savedAutoPrintKot());
        QCOMPARE(c->dialogTitle(), "Settings Saved");
        // Lists all five settings, not just the changed ones. The zero column count reads as
        // "Auto".
        QCOMPARE(c->dialogText(),
            QStringList({ "POS settings have been saved successfully.", "", "• Menu style: Without Image",
                            "• Auto Print: Enabled", "• Order Sound: Disabled", "• Dual Screen: Disabled",
                            "• Items Per Row: Auto", "", "Changes will take effect immediately." })
                .join('\n'));
        c->closeDialog();
        QVERIFY(c->dialogTitle().isEmpty());
        // No order feed yet: the switch waits for the next login.
        QVERIFY(log->contains("next login"));
    }

    void itemsPerRowReadsAsItsNumber()
    {
        const auto c = loaded();
        QObject page;
        c->setTempGridColumns(6);
        c->setTempDualScreen(true);
        QVERIFY(runPosTask(c->saveSettingsTask(&page)));
        const QString text = c->dialogText();
        // The trailing line break makes the match exact: without it "6" would also match a value
        // such as 60.
        QVERIFY(text.contains("• Items Per Row: 6\n"));
        QVERIFY(text.contains("• Menu style: With Image\n"));
        QVERIFY(text.contains("• Dual Screen: Enabled\n"));
        QCOMPARE(prefs->getInt("pos_grid_columns"), 6);
    }

    void aFailingWriteKeepsTheChangesUnsaved()
    {
        // A folder where the file should be: every write fails.
        QVERIFY(QDir(dir->path()).mkpath("blocked.json"));
        // A separate store, so the failure stays within this test and the shared preferences
        // remain usable.
        Preferences broken(dir->filePath("blocked.json"));
        PosSettingsController c(broken);
        c.onInit();
        QObject page;
        c.setTempButtonStyle("without_image");
        QVERIFY(!runPosTask(c.saveSettingsTask(&page)));
        QCOMPARE(c.dialogTitle(), "Error");
        QCOMPARE(c.dialogText(), "Failed to save settings. Please try again.");
        // The staged style survives the failure and the saved one stays "with_image", so the user
        // can press save again without redoing the edit.
        QVERIFY(c.hasUnsavedChanges());
        QCOMPARE(c.buttonStyle(), "with_image");
        const QStringList lines = log->texts();
        // Only the prefix is checked, as the rest of the line carries the cause of the failure.
        QVERIFY(std::any_of(lines.begin(), lines.end(),
            [](const QString& l) { return l.startsWith("Error saving POS settings: "); }));
    }

    // A stored value of the wrong kind ends the load there: the values read
    // before it stay, the later ones keep their defaults, and no update goes
    // out.
    void anUnreadableValueEndsTheLoad()
    {
        prefs->setString("pos_button_style", "without_image");
        prefs->setBool("dual_screen_mode", true);
        // Text where a flag is expected. The style and dual screen are read before this key, the
        // columns and the layout after it; the order of the writes here plays no part.
        prefs->setString("show_due_button", "yes");
        prefs->setInt("pos_grid_columns", 4);
        prefs->setString("pos_category_layout", "both");
        // Built by hand rather than through loaded(), because the spy has to be connected before
        // onInit() runs.
        PosSettingsController c(*prefs);
        QSignalSpy updated(&c, &PosSettingsController::updated);
        c.onInit();
        QCOMPARE(c.buttonStyle(), "without_image");
        QVERIFY(c.dualScreen());
        QVERIFY(!c.showDueButton());
        QCOMPARE(c.savedGridColumns(), 0);
        QCOMPARE(c.categoryLayout(), "vertical");
        QCOMPARE(updated.size(), 0);
        QVERIFY2(log->texts().contains("Error loading POS settings: \"show_due_button\" is not a flag"),
            qPrintable(log->all()));
    }

    void aClosedPageGetsNoDialog()
    {
        const auto c = loaded();
        auto page = std::make_unique<QObject>();
        // Turns null when the page is deleted, just as it would for a page closed while a save is
        // under way.
        QPointer<QObject> gone(page.get());
        page.reset();
        c->setTempButtonStyle("without_image");
        // The save itself still succeeds and reaches the store; only the dialog is dropped.
        QVERIFY(runPosTask(c->saveSettingsTask(gone)));
        QVERIFY(c->dialogTitle().isEmpty());
        QCOMPARE(prefs->getString("pos_button_style"), "without_image");
    }

    void categoryOrderPutsTheListedFirst_data()
    {
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QStringList>("expected");
        // Listed keys come first in their listed order, and the rest follow in the order they had:
        // 3, 1, then 2, 4.
        QTest::newRow("two listed") << QStringList { "3", "1" } << QStringList { "3", "1", "2", "4" };
        QTest::newRow("unknown key") << QStringList { "9" } << QStringList { "1", "2", "3", "4" };
        // For a key listed twice the later position counts. In 4, 2, 4 the key 4 ends up at index
        // 2, behind 2 at index 1, so the result is 2, 4, 1, 3.
        QTest::newRow("listed twice") << QStringList { "4", "2", "4" } << QStringList { "2", "4", "1", "3" };
        QTest::newRow("none") << QStringList {} << QStringList { "1", "2", "3", "4" };
    }
    void categoryOrderPutsTheListedFirst()
    {
        QFETCH(QStringList, order);
        QFETCH(QStringList, expected);
        const auto c = loaded();
        c->saveCategoryOrder(order);
        // The order is stored as given, repeated and unknown keys included; those are dealt with
        // when it is applied.
        QCOMPARE(prefs->value("pos_category_order").toArray(), QJsonArray::fromStringList(order));
        const QList<int> items { 1, 2, 3, 4 };
        const QList<int> out = c->applyCategoryOrder(items, [](int i) { return QString::number(i); });
        QStringList keys;
        for (int i : out)
            keys << QString::number(i);
        QCOMPARE(keys, expected);
        if (order.isEmpty())
            QVERIFY(out.constData() == items.constData()); // the same list, not a copy
        // The summary looks at whether an order is stored, not at its effect: the row with the
        // unknown key 9 moves nothing and still reads "Custom order".
        QCOMPARE(c->categoryLayoutSummary(), order.isEmpty() ? "Vertical · Default order" : "Vertical · Custom order");
    }

    void layoutResolvesForTheScreen_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<QString>("summary");
        // For "auto" the width decides first: 999 gives the horizontal bar alone, while 1000 and
        // up gives the vertical one. On a wide screen the horizontal bar joins it above 12
        // categories, so 12 shows one bar and 13 shows both.
        QTest::newRow("auto 12 wide") << "auto" << 12 << 1400.0 << false << true << "Auto · Default order";
        QTest::newRow("auto 13 wide") << "auto" << 13 << 1400.0 << true << true << "Auto · Default order";
        QTest::newRow("auto narrow") << "auto" << 30 << 999.0 << true << false << "Auto · Default order";
        QTest::newRow("auto at 1000") << "auto" << 3 << 1000.0 << false << true << "Auto · Default order";
        // The fixed layouts ignore count and width: "both" keeps two bars at a width of 500, and
        // "horizontal" stays horizontal at 1400.
        QTest::newRow("both") << "both" << 1 << 500.0 << true << true << "Horizontal + Vertical · Default order";
        QTest::newRow("horizontal") << "horizontal" << 40 << 1400.0 << true << false << "Horizontal · Default order";
        QTest::newRow("vertical") << "vertical" << 40 << 800.0 << false << true << "Vertical · Default order";
    }
    void layoutResolvesForTheScreen()
    {
        QFETCH(QString, layout);
        QFETCH(int, count);
        QFETCH(double, width);
        QFETCH(bool, horizontal);
        QFETCH(bool, vertical);
        QFETCH(QString, summary);
        const auto c = loaded();
        c->setCategoryLayout(layout);
        const auto bars = c->resolveCategoryLayout(count, width);
        QCOMPARE(bars.horizontal, horizontal);
        QCOMPARE(bars.vertical, vertical);
        QCOMPARE(c->categoryLayoutSummary(), summary);
    }

    void togglingTwiceLeavesTheCategoryVisible()
    {
        const auto c = loaded();
        QSignalSpy changed(c.get(), &PosSettingsController::categoriesChanged);
        c->toggleCategoryHidden("4");
        c->toggleCategoryHidden("2");
        QVERIFY(c->isCategoryHidden("4"));
        // Hidden categories are stored in the order they were hidden, not sorted.
        QCOMPARE(prefs->value("hidden_category_ids").toArray(), (QJsonArray { "4", "2" }));
        c->toggleCategoryHidden("4");
        QVERIFY(!c->isCategoryHidden("4"));
        QCOMPARE(prefs->value("hidden_category_ids").toArray(), (QJsonArray { "2" }));
        // One signal for each of the three toggles, whether it hides or shows.
        QCOMPARE(changed.count(), 3);
    }

    void previewColumnsFollowTheWidth_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("images");
        QTest::addColumn<int>("expected");
        // A chosen count is kept as long as each column gets 90: 540 / 6 = 90 holds six, while 539
        // / 90 is just under 6 and leaves five.
        QTest::newRow("6 at 540") << 540.0 << 6 << true << 6;
        QTest::newRow("6 at 539") << 539.0 << 6 << true << 5;
        QTest::newRow("6 at 450") << 450.0 << 6 << true << 5;
        // The width only ever lowers a chosen count: 1200 has room for more than three columns,
        // but three is what was asked for.
        QTest::newRow("3 wide") << 1200.0 << 3 << false << 3;
        // Not even one column of 90 fits into 40, yet the result stays at 1 so that a preview can
        // still be laid out.
        QTest::newRow("tiny") << 40.0 << 8 << true << 1;
        // With a count of 0 the width chooses. Three image columns last up to 564, which is 188
        // each, and one more unit of width adds a fourth.
        QTest::newRow("auto images") << 564.0 << 0 << true << 3;
        QTest::newRow("auto images one more") << 565.0 << 0 << true << 4;
        QTest::newRow("auto text") << 576.0 << 0 << false << 4;
        // The automatic count stops at 12 however wide the screen is.
        QTest::newRow("auto capped") << 3000.0 << 0 << false << 12;
    }
    void previewColumnsFollowTheWidth()
    {
        QFETCH(double, width);
        QFETCH(int, columns);
        QFETCH(bool, images);
        QFETCH(int, expected);
        QCOMPARE(PosSettingsController::columnsFor(width, columns, images), expected);
    }

    void testScreenRunsTheWholeSequenceEachPress()
    {
        ManualClock clock;
        // Installed before the controller starts any timer, so the delay runs on this clock and
        // the test need not wait in real time.
        Clock::setInstance(&clock);
        auto display = std::make_shared<RecordingPosDisplay>();
        const auto c = loaded();
        c->setCustomerDisplay(display);
        const QString shown = "show|100.00|This is a test of the customer display.|TEST|/test-payment";
        c->showTestScreen();
        c->showTestScreen();
        // A second press neither waits for the first nor is swallowed by it; it holds and shows
        // again at once.
        QCOMPARE(display->calls, (QStringList { "hold", shown, "hold", shown }));
        // One millisecond short of the delay nothing may have been released, so the count stays at
        // the four calls made so far.
        clock.advance(PosSettingsController::kTestScreenMs - 1);
        QCOMPARE(display->calls.size(), 4);
        clock.advance(1);
        // Both presses were made at the same clock time, so both delays end on this step. Each
        // press does its own release and then its own clear.
        QCOMPARE(display->calls, (QStringList { "hold", shown, "hold", shown, "release", "clear", "release", "clear" }));
        QCOMPARE(clock.pendingTimers(), 0);
    }

    void categoryRowsDropAllItemsAndSortBySortOrder()
    {
        const auto c = loaded();
        c->loadCategoryRows(); // no reader: nothing shown
        QVERIFY(!c->categoriesLoading());
        QVERIFY(c->categoryRows().isEmpty());
        // Stands in for the category source. The rows come unsorted, and "All Items" has the
        // lowest sort order, so it would lead the list if it were not dropped.
        c->setCategoryReader([]() -> QCoro::Task<QList<PosSettingsController::CategoryRow>> {
            co_return QList<PosSettingsController::CategoryRow> {
                { 7, "Drinks", 3 }, { 0, "All Items", 0 }, { 2, "Starters", 1 }, { 9, "Desserts", 2 } };
        });
        c->loadCategoryRows();
        // The reader is a coroutine, so the loading flag is polled with the event loop running
        // rather than checked once.
        QTRY_VERIFY(!c->categoriesLoading());
        QStringList names;
        for (const QVariant& row : c->categoryRows())
            names << row.toMap().value("name").toString() + "=" + row.toMap().value("key").toString();
        // Sort orders 1, 2, 3 give Starters, Desserts, Drinks. The number after each name is the
        // row's id, handed out as its key.
        QCOMPARE(names, (QStringList { "Starters=2", "Desserts=9", "Drinks=7" }));
    }

    void primaryPrintTerminalFollowsTheSave()
    {
        ManualClock clock;
        Clock::setInstance(&clock);
        MqttBroker broker;
        QVERIFY(broker.start());
        // The branch id ends up in the orders topic, which is checked below as "/12/orders".
        StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 12 }, { "tenantId", 3 },
            { "device", QJsonObject { { "id", 42 } } } });
        // The broker's port is known only once it has started, so the configuration is loaded
        // after start() and before the service connects.
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=http://127.0.0.1:9/api\nMQTT_BROKER_HOST=127.0.0.1\n"
                                            "MQTT_PORT=%1\n")
                                 .arg(broker.port()));
        ServiceRegistry::instance().put(new DeviceController(Preferences::instance()));
        MqttService mqtt(ServiceRegistry::instance().find<DeviceController>());
        auto started = mqtt.initializeMqtt();
        QTRY_VERIFY_WITH_TIMEOUT(mqtt.isReady(), 30000);
        // Has to be registered before the save. Without a handler the save only logs that the
        // switch waits for the next login, as an earlier test shows.
        auto* handler = ServiceRegistry::instance().put(new OrderMqttHandler(&mqtt));
        // Both spies are connected before the save, so a confirmation that arrives while the save
        // is still running is not missed.
        QSignalSpy confirmed(&mqtt, &MqttService::subscriptionConfirmed);
        QSignalSpy received(&mqtt, &MqttService::messageReceived);
        MqttTestClient publisher;
        QVERIFY(publisher.connectTo(broker.port()));

        const auto c = loaded();
        QObject page;
        c->setTempAutoPrintKot(true);
        QVERIFY(runPosTask(c->saveSettingsTask(&page)));
        QVERIFY(handler->subscribedToOrders());
        const QString topic = handler->ordersTopic();
        QVERIFY(topic.endsWith("/12/orders"));
        // The handler counts itself as subscribed before the broker has answered. Publishing has
        // to wait for the confirmation of this topic, or the message could reach the broker too
        // early and be lost.
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(confirmed.begin(), confirmed.end(),
                                     [&](const QList<QVariant>& s) { return s.at(0).toString() == topic; }),
            30000);
        QVERIFY(publisher.publish(topic, R"({"type":"ping"})"));
        QTRY_VERIFY_WITH_TIMEOUT(received.count() == 1, 30000);

        // Saved again without a change: no second subscription.
        const auto before = confirmed.count();
        // Changes something other than printing, so the save has work to do while the print switch
        // stays on.
        c->setTempButtonStyle("without_image");
        QVERIFY(runPosTask(c->saveSettingsTask(&page)));
        QVERIFY(handler->subscribedToOrders());
        QCOMPARE(confirmed.count(), before);

        c->setTempAutoPrintKot(false);
        QVERIFY(runPosTask(c->saveSettingsTask(&page)));
        QVERIFY(!handler->subscribedToOrders());
        // The fallback of true makes a missing key fail as well: false must really have been
        // written.
        QVERIFY(!prefs->getBool("auto_print_kot_mqtt", true));
        // Clears the registry while the MQTT service is still alive, since the handler holds a
        // pointer to it. Left to cleanup(), this would happen after the service, a local here, is
        // gone.
        ServiceRegistry::instance().reset();
    }
};

// Supplies main() with an application object, whose event loop the waits above need. The moc
// include that follows is required because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestPosSettings)
#include "tst_pos_settings.moc"
