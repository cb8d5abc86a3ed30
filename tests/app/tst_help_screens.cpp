/*
 * Opens the support, internet status and language pages in the real application root and works
 * them by mouse clicks on items found by object name. Each test gets a fresh terminal, navigator
 * and QML harness, and cleanup fails the test if the harness recorded a QML warning. Links the
 * pages open end up in a catcher instead of the desktop, and connectivity changes come from a
 * checker that the test switches by hand. Some tests also save a screenshot to the temporary
 * directory.
 */
#include "AppNavigator.h"
#include "ConnectivityController.h"
#include "ConnectivityService.h"
#include "DotEnv.h"
#include "EnvironmentConfig.h"
#include "MenuWiring.h"
#include "Preferences.h"
#include "QmlScreenHarness.h"
#include "ServiceRegistry.h"
#include "SignedOutTerminal.h"
#include "VisualItems.h"
#include "SupportContacts.h"

#include <QDesktopServices>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

// Records the links the screens ask the system to open.
class LinkCatcher : public QObject {
    Q_OBJECT
public:
    QStringList links;
public slots:
    // QDesktopServices calls this by its name, so it has to stay a slot taking a single QUrl.
    void open(const QUrl& url) { links << url.toString(); }
};

// A network-change source the test switches.
class SwitchedChecker : public InternetChecker {
public:
    bool online = true;
    QCoro::Task<bool> hasInternetAccess() override { co_return online; }
    void set(bool value)
    {
        // Stored before the signal goes out, so a listener that calls hasInternetAccess() in
        // response already gets the new value.
        online = value;
        emit statusChanged(value);
    }
};

// The support and language pages through the application root's routes.
class TestHelpScreens : public QObject {
    Q_OBJECT
    std::unique_ptr<SignedOutTerminal> terminal;
    std::unique_ptr<QmlScreenHarness> harness;
    AppNavigator* navigator = nullptr;
    // A member of the test object because the URL handlers are registered once and point to it
    // through all the tests.
    LinkCatcher catcher;

    void tap(const QString& name)
    {
        QQuickItem* item = visualItem(harness->root(), name);
        // A failed check returns from tap() only; the calling test is marked as failed but runs
        // on.
        QVERIFY2(item, qPrintable(name));
        // Mouse events need scene coordinates: an unscaled 100 by 40 item at (20, 10) is clicked
        // at (70, 30).
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(harness->window(), Qt::LeftButton, {}, centre.toPoint());
    }

private slots:
    void initTestCase()
    {
        for (const char* scheme : { "mailto", "tel", "https" })
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
    }
    void init()
    {
        terminal = std::make_unique<SignedOutTerminal>();
        // Registered before the root loads, which receives this same navigator as a property. Put
        // anew for each test, since cleanup resets the registry.
        navigator = ServiceRegistry::instance().put(new AppNavigator, { .permanent = true });
        harness = std::make_unique<QmlScreenHarness>();
        QVERIFY(harness->load(QUrl(QStringLiteral("qrc:/Brelvo/App/qml/AppRoot.qml")),
            { { "navigator", QVariant::fromValue(navigator) } }));
        catcher.links.clear();
    }
    void cleanup()
    {
        // Copied while the harness still exists and checked last: a failing QVERIFY2 returns at
        // once and would skip the resets, leaving state behind for the next test.
        const QStringList warnings = harness->warnings();
        harness.reset();
        ServiceRegistry::instance().reset();
        terminal.reset();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }

    void supportCardsOpenTheContactsTheyShow_data()
    {
        QTest::addColumn<QString>("base");
        QTest::newRow("default region") << "https://api.brelvopos.com/api";
        QTest::newRow("UK region") << "https://api.brelvopos.co.uk/api";
    }
    void supportCardsOpenTheContactsTheyShow()
    {
        QFETCH(QString, base);
        // Loaded before the page opens, so the page and the SupportContacts below work from the
        // same base address.
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\n").arg(base));
        navigator->push(QStringLiteral("/support"));
        harness->settle();
        SupportContacts contacts;
        QCOMPARE(contacts.phone(), EnvironmentConfig::supportPhone());
        tap(QStringLiteral("supportEmail"));
        tap(QStringLiteral("supportPhone"));
        QString digits;
        // The link is expected to drop everything but digits: a number shown as "+1 (555) 0100"
        // would give "tel:15550100".
        for (const QChar c : contacts.phone())
            if (c.isDigit())
                digits += c;
        QCOMPARE(catcher.links,
            QStringList({ "mailto:" + contacts.email(), "tel:" + digits }));
        // Without this, a phone number with no digits would match a bare "tel:" link above.
        QVERIFY(!digits.isEmpty());
        harness->grab().save(QDir::temp().filePath(
            base.contains(".co.uk") ? "brelvo_support_uk.png" : "brelvo_support.png"));
    }

    void phoneLinkKeepsDigitsOnly()
    {
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=https://api.brelvopos.co.uk/api\n"));
        const QString link = SupportContacts().phoneLink();
        QVERIFY(link.startsWith("tel:"));
        for (const QChar c : link.mid(4))
            QVERIFY(c.isDigit());
    }

    void internetStatusFollowsTheFlagLive()
    {
        auto* checker = new SwitchedChecker;
        ServiceRegistry::instance().put(new ConnectivityService(checker));
        navigator->push(QStringLiteral("/internet-status"));
        harness->settle();
        auto* controller = ServiceRegistry::instance().find<ConnectivityController>();
        QVERIFY(controller);
        // A second page on the same route must share the first one's controller, not replace it.
        navigator->push(QStringLiteral("/internet-status"));
        harness->settle();
        QCOMPARE(ServiceRegistry::instance().find<ConnectivityController>(), controller);
        const auto chip = [this] {
            // The newest page's chip.
            QList<QQuickItem*> found;
            // A std::function because the lambda calls itself. It visits a parent before its
            // children and siblings in order, so the page stacked last adds its match last.
            std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
                if (i->objectName() == QLatin1String("connectionText"))
                    found << i;
                for (QQuickItem* c : i->childItems())
                    walk(c);
            };
            walk(harness->root());
            // last() needs a non-empty list, so an internet status page must be open whenever
            // chip() is called.
            return found.last()->property("text").toString();
        };
        QCOMPARE(chip(), QStringLiteral("Connected"));
        checker->set(false);
        // No settling in between: the change has to reach the text while statusChanged is still
        // being delivered.
        QCOMPARE(chip(), QStringLiteral("Disconnected"));
        harness->settle();
        harness->grab().save(QDir::temp().filePath("brelvo_internet_status.png"));
        checker->set(true);
        QCOMPARE(chip(), QStringLiteral("Connected"));
    }

    void languageBackLeadsToTheSellingScreen()
    {
        MenuWiring::registerMenu(Preferences::instance()); // as the terminal does at start
        navigator->push(QStringLiteral("/orders"));
        navigator->push(QStringLiteral("/language"));
        harness->settle();
        tap(QStringLiteral("languageCard"));
        QVERIFY(visualItem(harness->root(), "languageRadio")->property("checked").toBool());
        harness->grab().save(QDir::temp().filePath("brelvo_language.png"));
        tap(QStringLiteral("languageBack"));
        // Back does not return to "/orders", the page below: "/language" gives its place to
        // "/menu" and the rest of the history stays.
        QCOMPARE(navigator->history(), QStringList({ "/orders", "/menu" }));
        // Gives the selling screen time to load while the harness can still record its warnings.
        harness->settle();
    }
};

QTEST_MAIN(TestHelpScreens)
#include "tst_help_screens.moc"
