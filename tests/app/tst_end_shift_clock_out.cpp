// The end of a shift through the application root as the terminal wires
// it: PIN login against the demo outlet, the clock-out (with the till
// opened at login and closed in the closing sheet, or without a till), the
// end-of-shift report at clock-out, "Print & Clock Out" printing on a
// loopback receipt printer and ending on the login screen.

#include "AppConfig.h"
#include "AppNavigator.h"
#include "AppRootWiring.h"
#include "AuthController.h"
#include "Clock.h"
#include "CompositionRoot.h"
#include "CoreWiring.h"
#include "DatabaseService.h"
#include "DemoSeed.h"
#include "DemoTill.h"
#include "DotEnv.h"
#include "EscPosDecoder.h"
#include "FakeBackOffice.h"
#include "FakeReachability.h"
#include "LoginController.h"
#include "MenuStartupSettle.h"
#include "PrintingRig.h"
#include "QmlScreenHarness.h"
#include "ServiceRegistry.h"
#include "SignedOutTerminal.h"
#include "StoreInfoManager.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

class TestEndShiftClockOut : public QObject {
    Q_OBJECT
    std::unique_ptr<SignedOutTerminal> terminal;
    std::unique_ptr<FakeBackOffice> fake;
    std::unique_ptr<LoopbackPrinter> printer;
    std::unique_ptr<QmlScreenHarness> harness;
    std::unique_ptr<MenuStartupSettle> menuSettle;
    AppNavigator* navigator = nullptr;

    QQuickItem* shown(const QString& name) const
    {
        QQuickItem* item = harness->findInWindow(name);
        for (QQuickItem* i = item; i; i = i->parentItem())
            if (!i->isVisible())
                return nullptr;
        return item;
    }
    void click(QQuickItem* item)
    {
        QVERIFY(item);
        // The route stack takes no input while a page slides in.
        QQuickItem* stack = harness->findInWindow(QStringLiteral("routeStack"));
        QVERIFY(stack);
        QTRY_VERIFY(!stack->property("busy").toBool());
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(harness->window(), Qt::LeftButton, {}, centre.toPoint());
    }

    void type(const QString& objectName, const QString& text)
    {
        QQuickItem* input = shown(objectName);
        QVERIFY2(input, qPrintable(objectName));
        input->forceActiveFocus();
        for (const QChar c : text)
            QTest::keyClick(harness->window(), c.toLatin1());
    }
    // none: a fresh terminal, which holds no branch POS settings yet.
    void saveStoreInfo(std::optional<bool> tillManagement)
    {
        QJsonObject info { { "tenantId", 1 }, { "branchId", 1 }, { "tenantName", "Brelvo Demo Kitchen" },
            { "device", QJsonObject { { "id", 1 } } } };
        if (tillManagement)
            info.insert("posSettings", QJsonObject { { "till_management_enabled", *tillManagement } });
        StoreInfoManager::saveStoreInfo(info);
    }
    // The demo branch's record as the login's refresh reads it, its till
    // managed or not.
    void branchManagesTill(bool managed)
    {
        fake->on("GET", "/admin/setting/branch/show/1",
            FakeResponse::envelope(QJsonObject { { "id", 1 }, { "name", "Brelvo Demo Kitchen - Harbour St" },
                { "pos_settings", QJsonObject { { "till_management_enabled", managed } } } }));
    }
    void openTill(const QString& amount)
    {
        QTRY_VERIFY(shown(QStringLiteral("tillOpeningForm")));
        type(QStringLiteral("openingBalanceInput"), amount);
        click(shown(QStringLiteral("openTillButton")));
        QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), QStringLiteral("/dashboard"), 20000);
    }
    // PIN login as the demo's manager; the first screen is the route given.
    void logIn(const QString& firstScreen)
    {
        QCoro::waitFor(LoginController::obtain()->login(
            QStringLiteral("maya.fernandes@demo.brelvo.app"), QStringLiteral("246810")));
        QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), firstScreen, 20000);
    }
    // On the report in clock-out mode: the report is printed and the shift
    // ends on the login screen; returns the printout.
    void printAndClockOut(AuthController* auth, QStringList& printout)
    {
        QTRY_VERIFY(shown(QStringLiteral("reportScroll")));
        QVERIFY(!shown(QStringLiteral("refreshButton")));
        navigator->pop();
        QCOMPARE(navigator->currentRoute(), QStringLiteral("/end-shift-report"));

        click(shown(QStringLiteral("printClockOutButton")));
        QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRoute(), QStringLiteral("/login"), 20000);
        QVERIFY(printer->waitForClosed(1));
        QTRY_COMPARE(fake->requestsTo("/pos/employee/session/clock-out").size(), 1);
        QVERIFY(!auth->isLoggedIn());
        printout = EscPosDecoder::describe(printer->captures().first());
    }

private slots:
    void init()
    {
        menuSettle = std::make_unique<MenuStartupSettle>();
        terminal = std::make_unique<SignedOutTerminal>();
        AppConfig::resetCompanySettings();
        fake = std::make_unique<FakeBackOffice>();
        QVERIFY(fake->listen());
        DemoSeed::seed(*fake);
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nBRANCH_ID=1\nDEVICE_TYPE=pos\n").arg(fake->apiBase()));
        saveStoreInfo(false);
        // The receipt printer the report prints on; registered before the
        // start-up, whose own print manager then stays unmade.
        printer = std::make_unique<LoopbackPrinter>();
        QVERIFY(printer->start());
        ThermalPrinter receipt = loopbackPrinter(QStringLiteral("counter"), *printer);
        receipt.paperSize = PaperSize::mm58;
        PrinterStorage::create()->saveConnectedPrinters({ receipt });
        auto platform = std::make_unique<PrinterPlatform>();
        platform->connector.reset(new ScanConnector);
        platform->bluetooth.reset(new SwitchBridge);
        platform->queue = std::make_unique<NoPrinterQueue>();
        auto* manager = ServiceRegistry::instance().put(
            new PrinterManager(std::move(platform)), { .permanent = true });
        QCoro::waitFor(manager->initialize());

        CoreWiringOptions options;
        const quint16 port = fake->port();
        options.makeConnectivity = [port] { return probesTo(port); };
        QCoro::waitFor(CompositionRoot::setupDependencies(options));
        navigator = AppRootWiring::registerNavigator();
        harness = std::make_unique<QmlScreenHarness>();
        QVERIFY2(harness->load(QUrl(QStringLiteral("qrc:/Brelvo/App/qml/AppRoot.qml")),
                     { { "navigator", QVariant::fromValue(navigator) } }),
            qPrintable(harness->warningReport()));
        navigator->replaceAll(QStringLiteral("/login"));
    }
    void cleanup()
    {
        harness.reset(); // fails the test on any QML warning it recorded
        if (const auto settle = std::move(menuSettle))
            settle->settle();
        ServiceRegistry::instance().reset();
        WriteBehindQueues::shared() = {};
        DatabaseService::setTenantProvider({});
        printer.reset();
        fake.reset();
        DemoTill::reset();
        terminal.reset();
    }

    void printAndClockOutEndsOnTheLoginScreen()
    {
        branchManagesTill(false);
        logIn(QStringLiteral("/dashboard"));
        auto* auth = ServiceRegistry::instance().find<AuthController>();
        QVERIFY(auth && auth->isLoggedIn());

        QCoro::waitFor(auth->clockOut());
        QCOMPARE(navigator->currentRoute(), QStringLiteral("/end-shift-report"));
        QStringList printout;
        printAndClockOut(auth, printout);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(printout.contains("C B|END OF SHIFT REPORT"), qPrintable(printout.join('\n')));
        QVERIFY(printout.contains("C|Employee: Maya Fernandes"));
        QVERIFY(printout.contains("L|" + QString(32, '-')));
        QCOMPARE(fake->requestsTo("/pos/end-shift-report").size(), 1);
    }

    void tillOpenedAtLoginIsClosedBeforeTheReport()
    {
        saveStoreInfo(true);
        logIn(QStringLiteral("/till-opening"));
        auto* auth = ServiceRegistry::instance().find<AuthController>();
        QVERIFY(auth && auth->isLoggedIn());
        openTill(QStringLiteral("500"));
        QCOMPARE(fake->requestsTo("/pos/till/open").size(), 1);

        // Clock-out asks for the closing count first: the float and the
        // shift's cash sales of 268.40.
        auth->clockOut();
        QTRY_VERIFY(shown(QStringLiteral("tillClosingRecord")));
        QCOMPARE(navigator->currentRoute(), QStringLiteral("/dashboard"));
        type(QStringLiteral("closingBalanceInput"), QStringLiteral("768.40"));
        click(shown(QStringLiteral("tillClosingRecord")));
        QTRY_VERIFY(shown(QStringLiteral("tillClosingContinue")));
        QCOMPARE(fake->requestsTo("/pos/till/close").size(), 1);
        click(shown(QStringLiteral("tillClosingContinue")));
        QTRY_COMPARE(navigator->currentRoute(), QStringLiteral("/end-shift-report"));

        QStringList printout;
        printAndClockOut(auth, printout);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(printout.contains("L B|TILL SUMMARY"), qPrintable(printout.join('\n')));
        // Closed at the count the drawer should hold.
        const QString text = printout.join('\n');
        QVERIFY2(!text.contains("NOT CLOSED"), qPrintable(text));
        QVERIFY(printout.contains("L B|Actual Closing" + QString(11, ' ') + "$768.40"));
        QVERIFY(printout.contains("L|Discrepancy" + QString(10, ' ') + "Exact match"));
    }

    // A fresh terminal of a branch that manages its till: the first login
    // opens the till first, and a dialog asking for the selling screen over
    // "Open Till" (the incoming call's "Start order") waits for it.
    void freshTerminalOpensTheTillBeforeSelling()
    {
        saveStoreInfo(std::nullopt);
        logIn(QStringLiteral("/till-opening"));
        QVERIFY(StoreInfoManager::tillManagementEnabled());
        QTRY_VERIFY(shown(QStringLiteral("tillOpeningForm")));
        QObject* byName = ServiceRegistry::instance().lookup(QStringLiteral("appNavigator"));
        QVERIFY(byName);
        for (const char* route : { "/menu", "/dashboard" }) {
            bool opened = true;
            QVERIFY(QMetaObject::invokeMethod(byName, "push", Q_RETURN_ARG(bool, opened),
                Q_ARG(QString, QString::fromLatin1(route)), Q_ARG(QVariant, QVariant())));
            QVERIFY2(!opened, route);
            QCOMPARE(navigator->history(), QStringList { "/till-opening" });
        }
        QVERIFY(shown(QStringLiteral("tillOpeningForm")));
        QVERIFY(fake->requestsTo("/pos/till/open").isEmpty());

        // Once the till is open the screen gives way.
        openTill(QStringLiteral("200"));
        QCOMPARE(fake->requestsTo("/pos/till/open").size(), 1);
    }
};

QTEST_MAIN(TestEndShiftClockOut)
#include "tst_end_shift_clock_out.moc"
