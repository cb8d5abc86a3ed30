/*
 * Checks that changes made through one settings controller reach its readers at once: the menu's
 * category list, the products-area settings, and the lookups for cart buttons and feed switches.
 * Each test runs on a freshly started rig whose preferences back the controller, and works on the
 * instance found in the service registry. Values are then read back through the other objects, not
 * just through the controller.
 */
#include "MenuTestRig.h"
#include "PosSettingsController.h"
#include "PosSettingsWiring.h"

#include <QtTest>

#include <QCoro/QCoroTask>

namespace {
QStringList liveCategoryIds(const MenuViewModel* menu)
{
    QStringList ids;
    for (const Category& c : menu->categories())
        ids << c.id;
    return ids;
}
}

// The terminal's readers of the device's POS settings: the real menu over a
// seeded catalogue, the grid settings and the cart's buttons follow a change
// without a restart.
class TestPosSettingsLive : public QObject {
    Q_OBJECT
    MenuRig rig;
    PosSettingsController* settings = nullptr;

private slots:
    void init()
    {
        QVERIFY(rig.start());
        PosSettingsWiring::registerController(*rig.preferences);
        settings = ServiceRegistry::instance().find<PosSettingsController>();
        QVERIFY(settings);
        // The lambda captures this, so it reads the settings member when it runs, not when it is
        // registered. The member must therefore be set before the menu first needs its category
        // settings.
        ServiceRegistry::instance().lazyPut<MenuCategorySettings>(
            [this]() -> MenuCategorySettings* { return new PosMenuCategorySettings(settings); });
    }
    void cleanup()
    {
        settings = nullptr;
        rig.stop();
    }

    void hiddenCategoriesLeaveTheMenuAtOnce()
    {
        rig.seedCategories({ categoryRow(1, "Starters", 1), categoryRow(2, "Soups", 2),
            categoryRow(3, "Mains", 3), categoryRow(4, "Breads", 4) });
        rig.seedProducts({ productRow(11, 1), productRow(12, 2) });
        rig.reachable(false);
        MenuViewModel* menu = rig.menu();
        // Loading the menu takes event-loop turns, hence the retrying check. Id "0" is not seeded;
        // the menu puts it first, and it stays there whatever order is saved. The later checks do
        // not wait, so a change has to show synchronously.
        QTRY_COMPARE(liveCategoryIds(menu), (QStringList { "0", "1", "2", "3", "4" }));

        settings->toggleCategoryHidden("2");
        QCOMPARE(liveCategoryIds(menu), (QStringList { "0", "1", "3", "4" }));
        settings->saveCategoryOrder({ "4", "1" });
        QCOMPARE(liveCategoryIds(menu), (QStringList { "0", "4", "1", "3" }));
        // The same call shows the category again. The saved order names only 4 and 1, so 2 and 3
        // follow them in their seeded order.
        settings->toggleCategoryHidden("2");
        QCOMPARE(liveCategoryIds(menu), (QStringList { "0", "4", "1", "2", "3" }));
        QCOMPARE(rig.preferences->value("hidden_category_ids").toArray(), QJsonArray {});
    }

    void savedGridSettingsReachTheProductsArea()
    {
        PosProductsAreaSettings area(settings);
        QSignalSpy changed(&area, &ProductsAreaSettings::changed);
        QCOMPARE(area.savedGridColumns(), 0);
        QVERIFY(area.showImages());
        settings->setTempGridColumns(6);
        settings->setTempButtonStyle("without_image");
        QCOMPARE(area.savedGridColumns(), 0); // staged only
        bool saved = false;
        // Controller and flag are parameters, not captures, so the coroutine does not depend on
        // the lambda object; the caller's flag must still outlive it.
        auto run = [](PosSettingsController* c, bool& done) -> QCoro::Task<> {
            done = co_await c->saveSettingsTask(nullptr);
        };
        auto task = run(settings, saved);
        QTRY_VERIFY(saved);
        QCOMPARE(area.savedGridColumns(), 6);
        QVERIFY(!area.showImages());
        QVERIFY(changed.count() > 0);
    }

    void cartButtonsAndFeedSwitchesReadTheCurrentValue()
    {
        const auto feeds = PosSettingsWiring::feedSettings();
        QCOMPARE(PosSettingsWiring::cartButton("show_due_button"), std::optional<bool>(false));
        QCOMPARE(PosSettingsWiring::cartButton("show_place_order_button"), std::optional<bool>(false));
        QVERIFY(feeds->showHoldButton());
        QVERIFY(!feeds->autoPrintKot());
        QVERIFY(feeds->aggregatorSound());
        settings->setShowDueButton(true);
        settings->setShowHoldButton(false);
        QCOMPARE(PosSettingsWiring::cartButton("show_due_button"), std::optional<bool>(true));
        QVERIFY(!feeds->showHoldButton());
        QCOMPARE(PosSettingsWiring::cartButton("something_else"), std::nullopt);
        // The category bars' hold switch follows too.
        PosCategoryLayoutSettings bars(settings);
        QVERIFY(!bars.showHoldButton());
        // A write through this reader goes back to the controller and on to the stored
        // preferences.
        bars.setCategoryLayout("both");
        QCOMPARE(settings->categoryLayout(), "both");
        QCOMPARE(rig.preferences->getString("pos_category_layout"), "both");
    }
};

QTEST_MAIN(TestPosSettingsLive)
#include "tst_pos_settings_live.moc"
