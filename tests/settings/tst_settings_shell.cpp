#include "AppNavigator.h"
#include "Preferences.h"
#include "QmlScreenHarness.h"
#include "ScreenGrabs.h"
#include "ServiceRegistry.h"
#include "SettingsController.h"
#include "SettingsEntries.h"
#include "SettingsShellController.h"
#include "SignedOutTerminal.h"
#include "StoreInfoManager.h"
#include "TC.h"
#include "ThemeController.h"

#include <QDir>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

namespace {
const QUrl kShellScreen("qrc:/Brelvo/Settings/qml/SettingsScreen.qml");
const QUrl kAppearanceScreen("qrc:/Brelvo/Settings/qml/AppearanceSettingsScreen.qml");

const QStringList kAllTopics { "Appearance", "Branch Information", "Data Sync",
    "Device Information", "POS Settings", "Printer Settings", "Weight Scale Settings", "Support",
    "About" };

void saveShellPng(QmlScreenHarness& harness, const QString& name)
{
    QVERIFY(saveScreenGrab(harness, QStringLiteral("settings"), name));
}

void setShellOutletType(const QString& type)
{
    StoreInfoManager::saveStoreInfo(
        { { "tenantId", 1 }, { "branchId", 1 }, { "outletType", type } });
}

void tapShellItem(QmlScreenHarness& harness, QQuickItem* item)
{
    QVERIFY(item);
    QTest::mouseClick(harness.window(), Qt::LeftButton, {},
        item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

QQuickItem* shellShownPage(QmlScreenHarness& harness)
{
    QQuickItem* loader = harness.find(QStringLiteral("settingsPage"));
    return loader ? qvariant_cast<QQuickItem*>(loader->property("item")) : nullptr;
}

bool shellPageIs(QQuickItem* page, const char* type)
{
    return page
        && QString::fromLatin1(page->metaObject()->className()).startsWith(QLatin1String(type));
}

QColor shellColourOf(QmlScreenHarness& harness, const QString& name)
{
    QQuickItem* item = harness.find(name);
    return item ? item->property("color").value<QColor>() : QColor();
}

// Stand-in pages: a list that loses its weighing-scale entry with the flag.
QList<SettingsEntry> standInEntries(const bool& retail)
{
    QList<SettingsEntry> list;
    for (const QString& title : kAllTopics)
        if (!retail || title != QLatin1String("Weight Scale Settings"))
            list.append({ title, QStringLiteral("•"), { QStringLiteral("qrc:/") + title, {} } });
    return list;
}
}

// The settings shell: its entries for the outlet type, the first page on
// each opening, fresh pages, the way back and the theme; the appearance page
// over the real theme controller and preferences.
class TestSettingsShell : public QObject {
    Q_OBJECT
    std::unique_ptr<SignedOutTerminal> terminal;
    ThemeController* theme = nullptr;

    QQuickItem* openShell(QmlScreenHarness& harness)
    {
        const QVariantMap properties = SettingsEntries::shellProperties(QVariant());
        return harness.load(kShellScreen, properties, { 1280, 800 });
    }
    SettingsShellController* shell()
    {
        return ServiceRegistry::instance().find<SettingsShellController>();
    }

private slots:
    void init()
    {
        terminal = std::make_unique<SignedOutTerminal>();
        setShellOutletType(QStringLiteral("restaurant"));
        theme = ServiceRegistry::instance().put(new ThemeController(ThemeController::Light));
        TC::instance().setAppRootActive(true);
    }
    void cleanup()
    {
        TC::instance().setAppRootActive(false);
        ServiceRegistry::instance().reset();
        theme = nullptr;
        terminal.reset();
    }

    void entriesFollowTheOutletType_data()
    {
        QTest::addColumn<QString>("outletType");
        QTest::addColumn<bool>("scale");
        for (const char* retail :
            { "salon", "apparel", "dry_fruit_shop", "grocery_store", "electronics_store" })
            QTest::newRow(retail) << retail << false;
        QTest::newRow("restaurant") << "restaurant" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("unknown") << "bakery_cafe" << true;
    }
    void entriesFollowTheOutletType()
    {
        QFETCH(QString, outletType);
        QFETCH(bool, scale);
        setShellOutletType(outletType);
        QStringList expected = kAllTopics;
        if (!scale)
            expected.removeOne(QStringLiteral("Weight Scale Settings"));
        QStringList titles;
        QSet<QString> icons;
        for (const SettingsEntry& entry : SettingsEntries::entries()) {
            titles << entry.title;
            icons << entry.icon;
            QVERIFY2(!entry.page.url.isEmpty(), qPrintable(entry.title));
        }
        QCOMPARE(titles, expected);
        QCOMPARE(icons.size(), titles.size()); // one glyph per topic
    }

    // Opening starts on "Appearance"; the same entry keeps its page, another
    // and back gives a fresh one; a new opening starts over.
    void eachOpeningStartsOnAppearance()
    {
        QPointer<QQuickItem> first;
        {
            QmlScreenHarness harness;
            QVERIFY(openShell(harness));
            QTRY_VERIFY(shellPageIs(shellShownPage(harness), "AppearanceSettingsScreen"));
            QCOMPARE(shell()->selectedIndex(), 0);
            first = shellShownPage(harness);
            tapShellItem(harness, harness.findInWindow(QStringLiteral("settingsEntry:Appearance")));
            harness.settle();
            QCOMPARE(shellShownPage(harness), first.data());

            tapShellItem(harness, harness.findInWindow(QStringLiteral("settingsEntry:Data Sync")));
            QTRY_VERIFY(shellPageIs(shellShownPage(harness), "DataSyncScreen"));
            QCOMPARE(shell()->selectedIndex(), 2);
            QTRY_VERIFY(first.isNull());
            tapShellItem(
                harness, harness.findInWindow(QStringLiteral("settingsEntry:Branch Information")));
            QTRY_VERIFY(shellPageIs(shellShownPage(harness), "BranchInformationScreen"));
            tapShellItem(harness, harness.findInWindow(QStringLiteral("settingsEntry:Appearance")));
            QTRY_VERIFY(shellPageIs(shellShownPage(harness), "AppearanceSettingsScreen"));
            first = shellShownPage(harness);
            tapShellItem(harness, harness.findInWindow(QStringLiteral("settingsEntry:Data Sync")));
            QTRY_VERIFY(shellPageIs(shellShownPage(harness), "DataSyncScreen"));
        }
        ServiceRegistry::instance().remove<SettingsShellController>();
        QmlScreenHarness again;
        QVERIFY(openShell(again));
        QTRY_VERIFY(shellPageIs(shellShownPage(again), "AppearanceSettingsScreen"));
        QCOMPARE(shell()->selectedIndex(), 0);
    }

    // Opening Settings keeps the banner settings registered at start-up;
    // without one it registers one for its route, loaded at once.
    void openingRegistersTheBannerSettings()
    {
        ServiceRegistry& registry = ServiceRegistry::instance();
        QVERIFY(!registry.isRegistered<SettingsController>());
        QVERIFY(Preferences::instance().setInt(QStringLiteral("slide_duration"), 7));
        registry.setScope(51);
        SettingsEntries::shellProperties(QVariant());
        registry.setScope(0);
        QPointer<SettingsController> made = registry.find<SettingsController>();
        QVERIFY(made);
        QCOMPARE(made->slideDuration(), 7);
        registry.removeScope(51);
        QVERIFY(made.isNull());

        auto* kept = registry.put(new SettingsController(Preferences::instance(), nullptr));
        registry.setScope(52);
        SettingsEntries::shellProperties(QVariant());
        registry.setScope(0);
        QCOMPARE(registry.find<SettingsController>(), kept);
        registry.removeScope(52);
        QCOMPARE(registry.find<SettingsController>(), kept);
    }

    // The header's back button asks for "/menu" in the route's place.
    void backGoesToTheSellingScreen()
    {
        QmlScreenHarness harness;
        QVERIFY(openShell(harness));
        QSignalSpy asked(shell(), &SettingsShellController::navigationRequested);
        tapShellItem(harness, harness.findInWindow(QStringLiteral("settingsBack")));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().first().toString(), QStringLiteral("/menu"));
    }

    // A tap on a theme card recolours the header and the sidebar at once,
    // on the page that stays open; restaurant and retail sidebars.
    void themeRecoloursTheShell_data()
    {
        QTest::addColumn<QString>("outletType");
        QTest::addColumn<int>("entries");
        QTest::newRow("restaurant") << "restaurant" << 9;
        QTest::newRow("retail") << "grocery_store" << 8;
    }
    void themeRecoloursTheShell()
    {
        QFETCH(QString, outletType);
        QFETCH(int, entries);
        setShellOutletType(outletType);
        QmlScreenHarness harness;
        QVERIFY(openShell(harness));
        QTRY_VERIFY(shellPageIs(shellShownPage(harness), "AppearanceSettingsScreen"));
        QCOMPARE(shell()->entryList().size(), entries);
        harness.settle();
        QCOMPARE(shellColourOf(harness, "settingsSidebar"), QColor("#FFFFFF"));
        QCOMPARE(shellColourOf(harness, "settingsHeaderBackground"), QColor("#FFFFFF"));
        saveShellPng(harness, QStringLiteral("settings_shell_light_") + outletType);

        QPointer<QQuickItem> page = shellShownPage(harness);
        tapShellItem(harness, harness.findInWindow(QStringLiteral("themeCard:Dark")));
        QVERIFY(theme->isDark());
        QCOMPARE(shellColourOf(harness, "settingsSidebar"), QColor("#1E1E1E"));
        QCOMPARE(shellColourOf(harness, "settingsHeaderBackground"), QColor("#1E1E1E"));
        QCOMPARE(shellShownPage(harness), page.data());
        QCOMPARE(shell()->selectedIndex(), 0);
        harness.settle();
        saveShellPng(harness, QStringLiteral("settings_shell_dark_") + outletType);
    }

    // The outlet type changes while Settings is open (the list is read again
    // on a tap or a theme change): a selection past the shorter list's end
    // moves to its last entry.
    void aSelectionOutsideAShorterListMovesToTheLast_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("shown");
        QTest::newRow("last entry") << "About" << 7 << "About";
        QTest::newRow("within the list") << "Weight Scale Settings" << 6 << "Support";
        QTest::newRow("before the change") << "Printer Settings" << 5 << "Printer Settings";
    }
    void aSelectionOutsideAShorterListMovesToTheLast()
    {
        QFETCH(QString, selected);
        QFETCH(int, index);
        QFETCH(QString, shown);
        bool retail = false;
        SettingsShellController shell([&retail] { return standInEntries(retail); }, theme);
        shell.select(int(kAllTopics.indexOf(selected)));
        QCOMPARE(shell.shownTitle(), selected);
        QSignalSpy pages(&shell, &SettingsShellController::pageChanged);
        retail = true;
        theme->setThemeMode(ThemeController::Dark);
        QCOMPARE(shell.entryList().size(), 8);
        QCOMPARE(shell.selectedIndex(), index);
        QCOMPARE(shell.shownTitle(), shown);
        QCOMPARE(shell.pageUrl(), QStringLiteral("qrc:/") + shown);
        QCOMPARE(pages.size(), shown == selected ? 0 : 1); // the same topic keeps its page
        // A tap on a row of the longer list still on screen lands in the list.
        shell.select(8);
        QVERIFY(shell.selectedIndex() < 8);
    }

    // Each card sets and stores its mode, also when it is already selected.
    void appearanceCards_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("info");
        QTest::newRow("light") << "Light" << 1 << "Currently using Light mode";
        QTest::newRow("dark") << "Dark" << 2 << "Currently using Dark mode";
        QTest::newRow("system") << "System" << 0 << "Currently using Following system setting";
    }
    void appearanceCards()
    {
        QFETCH(QString, card);
        QFETCH(int, stored);
        QFETCH(QString, info);
        QmlScreenHarness harness;
        QVERIFY(
            harness.load(kAppearanceScreen, SettingsEntries::appearanceProperties(), { 980, 700 }));
        harness.settle();
        for (int tap = 0; tap < 2; ++tap) {
            QVERIFY(Preferences::instance().setInt(QStringLiteral("theme_mode"), 7));
            tapShellItem(harness, harness.find(QStringLiteral("themeCard:") + card));
            QCOMPARE(
                Preferences::instance().getInt(QStringLiteral("theme_mode"), -1), qint64(stored));
            QCOMPARE(int(theme->themeMode()), stored);
            QCOMPARE(harness.find(QStringLiteral("themeInfo"))->property("text").toString(), info);
            for (const char* other : { "Light", "Dark", "System" })
                QCOMPARE(harness.find(QStringLiteral("themeCard:") + other)
                             ->property("selected")
                             .toBool(),
                    card == QLatin1String(other));
        }
        if (card == QLatin1String("System")) {
            harness.settle();
            saveShellPng(harness, QStringLiteral("settings_appearance_system"));
        }
    }
};

QTEST_MAIN(TestSettingsShell)
#include "tst_settings_shell.moc"
