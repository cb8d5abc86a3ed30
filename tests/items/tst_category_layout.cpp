/*
 * Checks how the category layout page edits its bar toggles and category order, and what it then
 * writes to the preferences. Each run starts from a new preferences file in its own TestEnv and
 * five categories held in memory, which page() hands to the controller through a callback that can
 * be made to fail. Edits stay in the controller until save() or resetOrder() runs, so the tests
 * compare its state with the stored keys around those calls. Whatever a page should open with has
 * to be stored before page() is called.
 */
#include "CategoryLayoutController.h"
#include "CategoryLayoutSettings.h"
#include "MenuCategorySettings.h"
#include "PosSettingsKeys.h"
#include "Preferences.h"
#include "TestEnv.h"

#include <QJsonArray>
#include <QtTest>

#include <memory>

namespace {
StoredCategory category(qint64 id)
{
    StoredCategory c;
    c.id = id;
    c.name = QStringLiteral("Category %1").arg(id);
    c.isActive = true;
    return c;
}

QList<StoredCategory> categories(int count)
{
    QList<StoredCategory> out;
    for (int id = 1; id <= count; ++id)
        out << category(id);
    return out;
}
} // namespace

// The category layout page's own state: the bar toggles, the order edited
// in place, what Save and Reset order store.
class TestCategoryLayout : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<CategoryLayoutSettings> layout;
    QList<StoredCategory> stored;
    QString readFailure;

    // Stores the layout value first, then builds the settings and the controller on top of them.
    // The controller is given references to both, so the settings live in a member and the
    // returned page must be gone before cleanup() or another page() call replaces them.
    std::unique_ptr<CategoryLayoutController> page(const QString& layoutValue = "vertical")
    {
        preferences->setString(PosSettingsKeys::kLayout, layoutValue);
        layout = std::make_unique<CategoryLayoutSettings>(*preferences);
        return std::make_unique<CategoryLayoutController>(*layout, *preferences,
            [this]() -> BoxResult<QList<StoredCategory>> {
                if (!readFailure.isEmpty())
                    return BoxResult<QList<StoredCategory>>::failure(readFailure);
                return BoxResult<QList<StoredCategory>>(stored);
            });
    }
    QJsonValue storedOrder() const { return preferences->value(PosSettingsKeys::kOrder); }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        preferences = std::make_unique<Preferences>(env->root() + "/preferences.json");
        stored = categories(5);
        readFailure.clear();
    }
    void cleanup()
    {
        // Torn down in reverse of init(): the settings were built on the preferences, and the
        // preferences file lies in the environment's folder.
        layout.reset();
        preferences.reset();
        env.reset();
    }

    // Taps on the bar chips from a stored layout at a window width; the
    // ticks afterwards and the value Save stores.
    void toggles_data()
    {
        QTest::addColumn<QString>("layoutValue");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("width");
        QTest::addColumn<QString>("taps"); // a: auto, h: horizontal, v: vertical
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<QString>("saved");
        QTest::newRow("auto as stored") << "auto" << 5 << 1280.0 << "" << false << false << "auto";
        // With auto switched off and no chip tapped there is nothing ticked, yet Save still needs
        // a layout to store and falls back to "vertical".
        QTest::newRow("auto off, nothing ticked") << "auto" << 5 << 1280.0 << "a" << false << false
                                                  << "vertical";
        // The first tap in auto mode starts from what auto was showing. At width 1280 with 12
        // categories that is the side list, so tapping the strip gives both; with 13 it is both
        // already, so the same tap takes the strip away. At width 900 it is the strip, and tapping
        // the side list adds it.
        QTest::newRow("auto wide, 12, strip tapped")
            << "auto" << 12 << 1280.0 << "h" << true << true << "both";
        QTest::newRow("auto wide, 13, strip tapped")
            << "auto" << 13 << 1280.0 << "h" << false << true << "vertical";
        QTest::newRow("auto narrow, side tapped") << "auto" << 5 << 900.0 << "v" << true << true << "both";
        // The last ticked bar can't be tapped off: the tap leaves the tick and the stored value as
        // they were.
        QTest::newRow("only side, side tapped") << "vertical" << 5 << 1280.0 << "v" << false << true
                                                << "vertical";
        QTest::newRow("only strip, strip tapped")
            << "horizontal" << 5 << 1280.0 << "h" << true << false << "horizontal";
        QTest::newRow("both, strip off") << "both" << 5 << 1280.0 << "h" << false << true << "vertical";
        QTest::newRow("side, strip on, side off")
            << "vertical" << 5 << 1280.0 << "hv" << true << false << "horizontal";
    }
    void toggles()
    {
        QFETCH(QString, layoutValue);
        QFETCH(int, count);
        QFETCH(double, width);
        QFETCH(QString, taps);
        stored = categories(count);
        auto c = page(layoutValue);
        c->setWindowWidth(width);
        QCOMPARE(c->autoLayout(), layoutValue == "auto");
        for (const QChar tap : taps) {
            if (tap == 'a')
                c->toggleAuto();
            else if (tap == 'h')
                c->toggleHorizontal();
            else
                c->toggleVertical();
        }
        QTEST(c->horizontalTicked(), "horizontal");
        QTEST(c->verticalTicked(), "vertical");
        // In auto mode both ticks are off while the layout is picked by width and count, so the
        // bars shown are compared with the ticks just for a manual layout.
        if (!c->autoLayout()) {
            QTEST(c->showStrip(), "horizontal");
            QTEST(c->showSideList(), "vertical");
        }
        c->save();
        QTEST(preferences->getString(PosSettingsKeys::kLayout), "saved");
    }

    void reorderMovesLikeADrop_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("order");
        // The target is a gap in the list as it stood before the move, so 5 is the end of five
        // rows. Moving 1 to 3 takes "2" out and puts it before "4", giving 1, 3, 2, 4, 5.
        QTest::newRow("first to the end") << 0 << 5 << QStringList { "2", "3", "4", "5", "1" };
        QTest::newRow("last to the front") << 4 << 0 << QStringList { "5", "1", "2", "3", "4" };
        QTest::newRow("onto itself") << 2 << 2 << QStringList { "1", "2", "3", "4", "5" };
        QTest::newRow("one down") << 1 << 3 << QStringList { "1", "3", "2", "4", "5" };
    }
    void reorderMovesLikeADrop()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        auto c = page();
        c->reorder(from, to);
        QTEST(c->keys(), "order");
        QVERIFY(!preferences->contains(PosSettingsKeys::kOrder)); // nothing until Save
    }

    // The stored order first, categories it does not name after, in store
    // order; hidden ones stay and keep their place.
    void storedOrderApplies()
    {
        // There is no category 9 among the five, so it drops out of the order, and the following
        // save() writes the list back without it or the repeated "4".
        preferences->setValue(PosSettingsKeys::kOrder, QJsonArray { "4", "2", "9", "4" });
        preferences->setValue(PosSettingsKeys::kHidden, QJsonArray { "2" });
        auto c = page();
        QCOMPARE(c->keys(), (QStringList { "2", "4", "1", "3", "5" })); // "4" listed twice: its last place
        QCOMPARE(c->categories().first().toMap().value("hidden"), QVariant(true));
        c->save();
        QCOMPARE(storedOrder(), QJsonValue(QJsonArray { "2", "4", "1", "3", "5" }));
    }

    void resetStoresAtOnceAndBackStoresNothing()
    {
        preferences->setValue(PosSettingsKeys::kOrder, QJsonArray { "3", "1" });
        {
            auto c = page("both");
            c->toggleHorizontal();
            // Both an unsaved toggle and an unsaved move are pending when the order is reset,
            // which shows that resetOrder() stores the order alone and leaves the layout key at
            // "both".
            c->reorder(0, 5);
            c->resetOrder();
            QCOMPARE(storedOrder(), QJsonValue(QJsonArray()));
            QCOMPARE(c->keys(), (QStringList { "1", "2", "3", "4", "5" }));
            QVERIFY(!c->horizontalTicked()); // the toggles stay as they were
            // leaving with Back: nothing more is stored
        }
        QCOMPARE(storedOrder(), QJsonValue(QJsonArray()));
        QCOMPARE(preferences->getString(PosSettingsKeys::kLayout), QStringLiteral("both"));
    }

    void unreadableCategoriesSaveTheDefaultOrder()
    {
        // Must be set before page(), since the categories are read while the controller is being
        // built. A failed read ends loading with an empty list, and saving it stores an empty
        // order, the same value resetOrder() writes.
        readFailure = "box closed";
        auto c = page();
        QVERIFY(!c->loading());
        QVERIFY(c->categories().isEmpty());
        c->save();
        QCOMPARE(storedOrder(), QJsonValue(QJsonArray()));
    }
};

QTEST_GUILESS_MAIN(TestCategoryLayout)
#include "tst_category_layout.moc"
