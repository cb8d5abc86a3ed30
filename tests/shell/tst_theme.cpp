/*
 * Checks that the chosen theme mode survives a restart through the preferences and that the colour
 * roles on the shared TC object follow it. The tests build a ThemeController on a TestEnv, change
 * its mode and read the result back from the preferences, from TC's properties or from QML
 * bindings. TC shows the light colours until setAppRootActive(true), so a test that expects dark
 * roles raises that flag first. TC outlives the single tests, which is why the flag is lowered
 * after each of them.
 */
#include "Preferences.h"
#include "QmlScreenHarness.h"
#include "TC.h"
#include "TestEnv.h"
#include "ThemeController.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QSignalSpy>
#include <QtTest>

// Theme mode persistence and the colour roles every screen reads.
class TestTheme : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this after every test function and data row, also after a failed one. With the
    // flag left up, rolesAreLightUntilTheRootIsUp() would find TC dark at its start.
    void cleanup() { TC::instance().setAppRootActive(false); }

    void storesModeIndex_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("system") << int(ThemeController::System);
        QTest::newRow("light") << int(ThemeController::Light);
        QTest::newRow("dark") << int(ThemeController::Dark);
    }
    void storesModeIndex()
    {
        QFETCH(int, mode);
        TestEnv env;
        {
            // The inner scope ends this controller's life before the stored mode is read a second
            // time, so the last check rests on the preferences alone.
            ThemeController controller(ThemeController::loadSavedThemeMode());
            QCOMPARE(controller.themeMode(), ThemeController::System); // first start
            QSignalSpy changed(&controller, &ThemeController::themeModeChanged);
            // The controller starts in System, so the "system" row sets the mode it already has
            // and expects no signal, while "light" and "dark" expect one. setThemeMode() returns
            // true in both cases.
            const auto previous = controller.themeMode();
            QVERIFY(controller.setThemeMode(ThemeController::Mode(mode)));
            QCOMPARE(changed.count(), previous == ThemeController::Mode(mode) ? 0 : 1);
            // The fallback of -1 tells a missing entry from a stored 0: the "system" row passes
            // only if its 0 is really in the preferences.
            QCOMPARE(Preferences::instance().value(QStringLiteral("theme_mode")).toInt(-1), mode);
            QCOMPARE(controller.isDark(), mode == 2);
            QCOMPARE(controller.isLight(), mode == 1);
            QCOMPARE(controller.isSystem(), mode == 0);
        }
        Preferences::resetShared(); // the next start reads the file again
        QCOMPARE(int(ThemeController::loadSavedThemeMode()), mode);
    }

    void unknownStoredIndexMeansSystem()
    {
        TestEnv env;
        // The known modes are 0 to 2, so 7 stands for any index the enum does not have.
        Preferences::instance().setInt(QStringLiteral("theme_mode"), 7);
        QCOMPARE(ThemeController::loadSavedThemeMode(), ThemeController::System);
    }

    void rolesAreLightUntilTheRootIsUp()
    {
        TestEnv env;
        ThemeController controller(ThemeController::Dark);
        // The controller is dark already, yet TC still answers light because the root is not
        // active.
        QVERIFY(!TC::isDark());
        QCOMPARE(TC::page(), QColor("#F5F5F5"));
        QSignalSpy changed(&TC::instance(), &TC::changed);
        TC::instance().setAppRootActive(true);
        // Raising the flag signals once. The spy keeps adding up, so the mode change below brings
        // the count to 2.
        QCOMPARE(changed.count(), 1);
        QVERIFY(TC::isDark());
        QCOMPARE(TC::page(), QColor("#0F0F0F"));
        controller.setThemeMode(ThemeController::Light);
        QCOMPARE(changed.count(), 2);
        QVERIFY(!TC::isDark());
    }

    void roleColours_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("dark");
        QTest::addColumn<QString>("light");
        // The hex texts are in lower case because QColor::name() writes them so, and the test
        // compares strings.
        QTest::newRow("page") << "page"
                              << "#0f0f0f"
                              << "#f5f5f5";
        QTest::newRow("card") << "card"
                              << "#1e1e1e"
                              << "#ffffff";
        QTest::newRow("surface") << "surface"
                                 << "#252525"
                                 << "#ffffff";
        QTest::newRow("chip") << "chip"
                              << "#2a2a2a"
                              << "#f5f5f5";
        QTest::newRow("border") << "border"
                                << "#2d2d2d"
                                << "#e8e8e8";
        QTest::newRow("divider") << "divider"
                                 << "#282828"
                                 << "#f0f0f0";
        QTest::newRow("text1") << "text1"
                               << "#e8e8e8"
                               << "#1a1a1a";
        QTest::newRow("text2") << "text2"
                               << "#9e9e9e"
                               << "#616161";
        QTest::newRow("text3") << "text3"
                               << "#616161"
                               << "#bdbdbd";
        QTest::newRow("icon") << "icon"
                              << "#9e9e9e"
                              << "#757575";
        QTest::newRow("tint") << "tint"
                              << "#3a2a1a"
                              << "#fff3e0";
        QTest::newRow("positive") << "positive"
                                  << "#1b2e1c"
                                  << "#e8f5e9";
    }
    void roleColours()
    {
        QFETCH(QString, role);
        QFETCH(QString, dark);
        QFETCH(QString, light);
        TestEnv env;
        ThemeController controller(ThemeController::Light);
        TC::instance().setAppRootActive(true);
        // The role is looked up by its property name. An unknown name would give an invalid
        // colour, whose name() is #000000, and no row expects that.
        QCOMPARE(TC::instance().property(role.toLatin1()).value<QColor>().name(), light);
        controller.setThemeMode(ThemeController::Dark);
        QCOMPARE(TC::instance().property(role.toLatin1()).value<QColor>().name(), dark);
    }

    // A state colour as text: kept in light and on a light tone; in dark
    // the same hue, light enough to read on the darkest and the lightest
    // dark ground.
    void readableTones_data()
    {
        QTest::addColumn<QString>("tone");
        QTest::newRow("green") << "#2E7D32";
        QTest::newRow("indigo") << "#2A3679";
        QTest::newRow("teal") << "#00897B";
        QTest::newRow("amber") << "#AA6500";
        QTest::newRow("light already") << "#FFB74D";
    }
    void readableTones()
    {
        QFETCH(QString, tone);
        const QColor given(tone);
        QCOMPARE(TC::readableTone(given, false), given);
        const QColor dark = TC::readableTone(given, true);
        // The lighter ground decides: #2A2A2A has a lightness of about 0.16, so the tone must
        // reach about 0.56 to pass.
        for (const char* ground : { "#0F0F0F", "#2A2A2A" })
            QVERIFY2(dark.lightnessF() - QColor(ground).lightnessF() >= 0.4, qPrintable(dark.name() + " on " + ground));
        QVERIFY(qAbs(dark.hslHue() - given.hslHue()) <= 1);
        // A tone that is light enough stays as it is. Of the rows only #FFB74D, at about 0.65,
        // gets here; #2E7D32 is at about 0.34.
        if (given.lightnessF() >= 0.62)
            QCOMPARE(dark, given);
    }

    void qmlBindingsFollowTheMode()
    {
        TestEnv env;
        ThemeController controller(ThemeController::Light);
        TC::instance().setAppRootActive(true);
        QmlScreenHarness harness;
        // The item is loaded once, in light, and never reloaded. The dark values below can
        // therefore only come from bindings that were evaluated again.
        QQuickItem* item = harness.loadInline(R"(
            import QtQuick
            import Brelvo.Shell
            Rectangle {
                color: TC.page
                property color cardColour: AppTheme.current.card
                property font title: AppTextStyles.lightHeadline1
                property bool dark: TC.isDark
            })");
        QVERIFY2(item, qPrintable(harness.warningReport()));
        QCOMPARE(item->property("color").value<QColor>(), QColor("#F5F5F5"));
        controller.setThemeMode(ThemeController::Dark);
        QCOMPARE(item->property("color").value<QColor>(), QColor("#0F0F0F"));
        QCOMPARE(item->property("cardColour").value<QColor>(), QColor("#1E1E1E"));
        QVERIFY(item->property("dark").toBool());
        const QFont title = item->property("title").value<QFont>();
        QCOMPARE(title.pixelSize(), 24);
        QCOMPARE(title.weight(), QFont::Bold);
        // Checked last, so that warnings raised by the switch to dark count as well as those from
        // loading.
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }
};

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
