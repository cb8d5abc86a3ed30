/*
 * Walks one running terminal through a table of entries and reports the texts that read poorly in
 * dark. The harness lives in t from initTestCase() to cleanupTestCase(), so the sign-in and the
 * theme set at the start hold for the rows that follow. A row runs open(), polls
 * unreadableTexts(), takes a grab and calls back(). As open() starts from the selling screen,
 * back() has to return there before the row's verdict is given.
 */
#include "EntryScreens.h"
#include "ReadableTexts.h"
#include "ServiceRegistry.h"
#include "TerminalHarness.h"
#include "ThemeController.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

// Every drawer, app-bar and settings entry in the dark theme: each text of
// the screen stands out from what is drawn behind it.
class TestJourneyDarkEntries : public QObject {
    Q_OBJECT
    std::unique_ptr<TerminalHarness> t;

    // Opens the entry ("drawer:Orders", "appBar:Customers", "settings:About")
    // from the selling screen.
    bool open(const QString& entry)
    {
        const QString kind = entry.section(QLatin1Char(':'), 0, 0);
        const QString label = entry.section(QLatin1Char(':'), 1);
        if (kind == QLatin1String("appBar"))
            return t->click(QStringLiteral("appBarItem:") + label) && settled();
        // A settings entry goes through the drawer's "Settings" first and then taps its own
        // "settingsEntry:" on "/settings"; a drawer entry is done after the first step.
        const QString drawerLabel = kind == QLatin1String("settings") ? QStringLiteral("Settings") : label;
        if (!t->click(QStringLiteral("appBarDrawerButton")) || !t->waitForItem(QStringLiteral("drawerEntry:") + drawerLabel)
            || !t->click(QStringLiteral("drawerEntry:") + drawerLabel) || !settled())
            return false;
        if (kind == QLatin1String("settings"))
            return t->waitForRoute(QStringLiteral("/settings")) && t->click(QStringLiteral("settingsEntry:") + label)
                && settled();
        return true;
    }
    bool settled() { return entryScreenShown(*t); }
    bool back()
    {
        // Waiting for the route to change after a press keeps one press to one screen, however
        // many lie above "/menu". A press that changes nothing ends the loop with false. An entry
        // that is already on "/menu" needs no press.
        while (t->route() != QLatin1String("/menu")) {
            const QString was = t->route();
            if (!t->press(Qt::Key_Back)
                || !t->waitFor([&] { return t->route() != was; }, QStringLiteral("the screen to go back")))
                return false;
        }
        return t->waitForItem(QStringLiteral("menuScreen"));
    }

private slots:
    void initTestCase()
    {
        t = std::make_unique<TerminalHarness>();
        JOURNEY(*t, t->startSelling());
        QVERIFY(ServiceRegistry::instance().find<ThemeController>()->setThemeMode(ThemeController::Dark));
    }
    void cleanupTestCase() { t.reset(); }

    void entryReadsInDark_data()
    {
        QTest::addColumn<QString>("entry");
        const QStringList drawer { "Home", "Orders", "Delivery Orders", "Reservations", "Tables", "Items",
            "Production Plans", "Stock Receiving", "Sales Report", "Item Report", "Counter Report", "Stock Report",
            "End Shift Report", "Print Labels", "Language" };
        for (const QString& label : drawer)
            QTest::newRow(qPrintable(QStringLiteral("drawer ") + label)) << QStringLiteral("drawer:") + label;
        for (const char* label : { "Appearance", "Branch Information", "Data Sync", "Device Information",
                 "POS Settings", "Printer Settings", "Weight Scale Settings", "Support", "About" })
            QTest::newRow(qPrintable(QStringLiteral("settings ") + QLatin1String(label)))
                << QStringLiteral("settings:") + QLatin1String(label);
        for (const char* label : { "Customers" })
            QTest::newRow(qPrintable(QStringLiteral("app bar ") + QLatin1String(label)))
                << QStringLiteral("appBar:") + QLatin1String(label);
    }
    void entryReadsInDark()
    {
        QFETCH(QString, entry);
        JOURNEY(*t, open(entry));
        // Filled anew at each poll and kept after the wait, whose own result is not checked: what
        // the last poll found is the verdict.
        QStringList problems;
        // Colours still fading to the theme's settle first.
        t->waitFor([&] {
            problems = unreadableTexts(t->window()->contentItem(), t->window()->color());
            return problems.isEmpty();
        }, entry + QStringLiteral(" to read well"));
        // "drawer:Delivery Orders" is kept as "dark-entry-drawer-Delivery-Orders". The replacing
        // works on a copy because replace() changes the string it is called on.
        t->grab(QStringLiteral("dark-entry-") + QString(entry).replace(QLatin1Char(':'), QLatin1Char('-')).replace(QLatin1Char(' '), QLatin1Char('-')));
        // Read before back(), after which the route would be "/menu" for whichever entry failed.
        const QString route = t->route();
        JOURNEY(*t, back());
        // Checked last because a failing QVERIFY2 returns at once, which would leave the next row
        // to start from this screen.
        QVERIFY2(problems.isEmpty(), qPrintable(route + QLatin1Char('\n') + problems.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestJourneyDarkEntries)
#include "tst_journey_dark_entries.moc"
