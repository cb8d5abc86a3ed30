/*
 * Drives the start-up splash from screenShown() to the route it opens, or to the error it stops
 * on, and checks the status texts, console lines, snackbar and requests along the way. init()
 * gives each test a fresh clock, terminal, server and navigator. A test then shapes its run
 * through the services handed to makeSplash() and through the prefetch members, which the fake
 * prefetch reads when it is called, so they are set before screenShown(). Pauses and time limits
 * pass only when a test advances the clock, while answers arrive through the real event loop,
 * hence the mix of advance() and QTRY checks.
 */
#include "AppNavigator.h"
#include "AppSnackbar.h"
#include "Clock.h"
#include "DotEnv.h"
#include "FakeBackOffice.h"
#include "LogCapture.h"
#include "QmlScreenHarness.h"
#include "ServiceRegistry.h"
#include "SignedOutTerminal.h"
#include "SplashController.h"
#include "StoreInfoManager.h"

#include <QQuickItem>
#include <QtTest>

#include <optional>

// The splash sequence against a fake back office on a manual clock; the
// menu prefetch and the local menu are fakes.
class TestSplashScreen : public QObject {
    Q_OBJECT
    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<SignedOutTerminal> terminal;
    std::unique_ptr<FakeBackOffice> fake;
    std::unique_ptr<AppNavigator> navigator;
    // Status texts in the order they were emitted, so a skipped, repeated or misplaced step shows
    // up in a comparison.
    QStringList statuses;
    // Texts the fake prefetch reports in one burst, before it pauses.
    QStringList prefetchProgress;
    int prefetchCalls = 0;
    int prefetchAttempts = 0;
    bool prefetchFails = false;
    // Length of the fake prefetch in manual-clock milliseconds; with 0 it finishes without
    // suspending.
    qint64 prefetchMs = 0;

    std::optional<LogCapture> log; // the console during each test

    // Needs the capture that init() starts and cleanup() drops. A fragment of a line is enough,
    // which is how the completion text can be looked up without its colour codes.
    bool printed(const QString& text) const { return log->contains(text); }

    // The value types are mixed on purpose of the data: the OTP limits are numbers in strings,
    // while the phone verification is a plain number.
    static QJsonObject settingsData()
    {
        return { { "company_name", "Brelvo Cafe" }, { "company_email", "hello@brelvo.test" },
            { "company_phone", "800" }, { "company_address", "Quay 1" },
            { "company_country_code", "+91" }, { "company_website", "" },
            { "site_default_currency_symbol", "₹" }, { "otp_digit_limit", "4" },
            { "otp_expire_time", "15" }, { "order_setup_delivery_mode", "shiprocket" },
            { "site_rounding_method", "none" }, { "site_phone_verification", 5 } };
    }

    // Starts from the default services and replaces just the menu side, so the settings request
    // still goes to the fake server. With menuStored true the login does not wait for the
    // prefetch; with false it does.
    SplashServices services(bool menuStored)
    {
        SplashServices s = SplashController::defaultServices();
        s.hasLocalMenu = [menuStored] { return menuStored; };
        s.categoriesFetchWired = [] { return true; };
        s.productsFetchWired = [] { return true; };
        s.prefetchMenu = [this](int attempts, std::function<void(const QString&)> progress)
            -> QCoro::Task<MenuPrefetchResult> {
            ++prefetchCalls;
            prefetchAttempts = attempts;
            // Progress is reported before the pause, so a test can see the last text on the splash
            // while the prefetch is still pending.
            for (const QString& text : std::as_const(prefetchProgress))
                progress(text);
            // Parks the coroutine on the manual clock: with 60000 the prefetch stays unfinished
            // until a test has advanced a full minute.
            if (prefetchMs > 0)
                co_await Clock::instance().sleep(prefetchMs);
            // The error text given here is what the console line "[Prefetch] Failed: connection
            // refused" repeats.
            co_return prefetchFails ? MenuPrefetchResult { false, 0, 0, 0, "connection refused" }
                                    : MenuPrefetchResult { true, 4, 20, 2, {} };
        };
        return s;
    }

    // The status connection is made before the caller runs screenShown(), otherwise the first text
    // would be lost. The navigator is passed both as the one to drive and in the place of the
    // QObject parent, so tests do not delete the splash themselves.
    SplashController* makeSplash(SplashServices s)
    {
        auto* splash = new SplashController(std::move(s), navigator.get(), navigator.get());
        connect(splash, &SplashController::statusChanged, this, [this, splash] { statuses << splash->status(); });
        return splash;
    }
    // The extra text goes after the two base lines and must bring its own line end, as in
    // "BRANCH_ID=7\n".
    void useEnv(const QString& extra = {})
    {
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(fake->apiBase()) + extra);
    }

private slots:
    void init()
    {
        clock = std::make_unique<ManualClock>();
        // Only a raw pointer is handed over; the unique_ptr keeps the ownership. cleanup()
        // therefore clears the instance before the next init() replaces this clock.
        Clock::setInstance(clock.get());
        terminal = std::make_unique<SignedOutTerminal>();
        fake = std::make_unique<FakeBackOffice>();
        fake->listen();
        fake->on("GET", "/frontend/setting", FakeResponse::envelope(settingsData()));
        useEnv();
        // Branch 0 is the normal case here; the initialisation error test saves branch 3 over it.
        StoreInfoManager::saveStoreInfo({ { "branchId", 0 }, { "tenantId", 3 }, { "branchName", "Harbour" } });
        navigator = std::make_unique<AppNavigator>();
        statuses.clear();
        prefetchProgress.clear();
        prefetchCalls = prefetchAttempts = 0;
        prefetchFails = false;
        prefetchMs = 0;
        // Started after the server and the store are set up, so the log holds what the test itself
        // causes.
        log.emplace();
        // The snackbar is shared by the whole process, and a notice left by an earlier test would
        // upset the showing() checks.
        AppSnackbar::instance().reset();
    }
    // Goes from the users to what they use: the navigator before the registry and the server, and
    // the clock last, so that nothing torn down here finds the clock already gone.
    void cleanup()
    {
        log.reset();
        AppSnackbar::instance().reset();
        navigator.reset();
        ServiceRegistry::instance().reset();
        fake.reset();
        terminal.reset();
        Clock::setInstance(nullptr);
    }

    // The refresh needs a minute on a clock that stands still, so reaching the login at all proves
    // that the splash did not wait for it.
    void storedMenuOpensLoginAtOnceAndRefreshesBehind()
    {
        prefetchMs = 60000; // the background refresh is still running at the login
        auto* splash = makeSplash(services(true));
        splash->screenShown();
        QTRY_COMPARE(navigator->currentRoute(), QStringLiteral("/login"));
        QCOMPARE(statuses,
            QStringList({ "Warming up the kitchen...", "Fetching latest settings...",
                "Preparing your environment...", "Loading menu items..." }));
        QVERIFY(printed("[SplashScreen] Menu already on this device - refreshing it in the background"));
        QCOMPARE(prefetchCalls, 1);
        // The prefetch has been called but is still asleep, so its result cannot be in the console
        // yet.
        QVERIFY(!printed("[Prefetch] Success"));
        QVERIFY(printed("\x1b[33m App Initialization Completed Successfully \x1b[0m"));
        // Without BRANCH_ID in the environment the request carries 1, not the 0 of the saved store
        // record.
        QCOMPARE(fake->requests().last().query.queryItemValue("branch_id"), QStringLiteral("1"));
        // The sleeping prefetch resumes inside advance(), which is why its success line is checked
        // without waiting.
        clock->advance(60000);
        QVERIFY(printed("✅ [Prefetch] Success: 4 categories, 20 products, 2 offers"));
    }

    // With no stored menu the login waits for the prefetch. The splash calls it once and passes
    // the number of attempts, 3; the retries happen inside that one call.
    void emptyMenuWaitsForTheThreeAttemptsThenTellsOfflineMode()
    {
        prefetchFails = true;
        prefetchMs = 6000; // the sync engine's pauses between its attempts
        prefetchProgress = { "Loading menu items...", "Retrying menu load (2/3)...",
            "Retrying menu load (3/3)..." };
        auto* splash = makeSplash(services(false));
        splash->screenShown();
        QTRY_COMPARE(prefetchCalls, 1);
        QCOMPARE(prefetchAttempts, 3);
        // The prefetch is still in its 6 s pause, so no route may have been opened.
        QVERIFY(navigator->currentRoute().isEmpty());
        QCOMPARE(splash->status(), QStringLiteral("Retrying menu load (3/3)..."));
        clock->advance(6000);
        QTRY_COMPARE(navigator->currentRoute(), QStringLiteral("/login"));
        QVERIFY(printed("[Prefetch] Failed: connection refused"));
        QVERIFY(!AppSnackbar::instance().showing());
        // The notice is due 1000 ms after the login opens: absent at 999, there one millisecond
        // later.
        clock->advance(999);
        QVERIFY(!AppSnackbar::instance().showing());
        clock->advance(1);
        QVERIFY(AppSnackbar::instance().showing());
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Offline Mode"));
        QCOMPARE(AppSnackbar::instance().message(),
            QStringLiteral("Could not fetch latest menu data. Using cached data."));
        QCOMPARE(AppSnackbar::instance().background(), QColor(0xF5, 0x7C, 0x00));
        QCOMPARE(AppSnackbar::instance().foreground(), QColor(Qt::white));
        // The notice stays for 4 s, counted from the moment it appeared.
        clock->advance(4000);
        QVERIFY(!AppSnackbar::instance().showing());
    }

    // A settings request without an answer holds the splash for 8000 ms: at 7999 it is still
    // fetching, and at 8000 it goes on with what is cached.
    void slowSettingsAreLeftAfterEightSeconds()
    {
        fake->on("GET", "/frontend/setting", FakeResponse { .neverAnswer = true });
        auto* splash = makeSplash(services(true));
        splash->screenShown();
        // The clock may move only once the request has reached the server, so that the limit is
        // already running.
        QTRY_COMPARE(fake->requests().size(), 1);
        clock->advance(7999);
        // Runs whatever is queued, so that giving up too early would show in the next check.
        QCoreApplication::processEvents();
        QCOMPARE(splash->status(), QStringLiteral("Fetching latest settings..."));
        clock->advance(1);
        QTRY_COMPARE(navigator->currentRoute(), QStringLiteral("/login"));
        // This step belongs to settings that did arrive, so it is skipped after the time-out.
        QVERIFY(!statuses.contains("Preparing your environment..."));
        QCOMPARE(statuses.last(), QStringLiteral("Loading menu items..."));
        const QStringList console = log->texts();
        // The reason for the failure stands between a fixed start and a fixed end, so the line is
        // found by its middle and then checked at both ends.
        const auto line = std::find_if(console.begin(), console.end(),
            [](const QString& l) { return l.contains("Could not fetch settings (offline?): "); });
        QVERIFY(line != console.end());
        QVERIFY(line->startsWith(QStringLiteral("\u26A0\uFE0F Could not fetch settings (offline?): ")));
        QVERIFY(line->endsWith(QStringLiteral(" — using cached settings")));
    }

    // A missing BRANCH_ID falls back to 1, a number is sent as it is, and a text that is no number
    // leaves the parameter out altogether.
    void branchIdOfTheSettingsFetch_data()
    {
        QTest::addColumn<QString>("env");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("branch");
        QTest::newRow("missing") << "" << true << "1";
        QTest::newRow("number") << "BRANCH_ID=7\n" << true << "7";
        QTest::newRow("not a number") << "BRANCH_ID=abc\n" << false << "";
    }
    void branchIdOfTheSettingsFetch()
    {
        QFETCH(QString, env);
        QFETCH(bool, sent);
        QFETCH(QString, branch);
        useEnv(env);
        auto* splash = makeSplash(services(true));
        splash->screenShown();
        QTRY_COMPARE(navigator->currentRoute(), QStringLiteral("/login"));
        // The prefetch is a fake and sends nothing, so the last request recorded is the one for
        // the settings.
        const RecordedRequest request = fake->requests().last();
        QCOMPARE(request.path, QStringLiteral("/frontend/setting"));
        QCOMPARE(request.query.hasQueryItem("branch_id"), sent);
        // queryItemValue() gives an empty string for an absent item, which matches the empty
        // branch of the last row; hasQueryItem() above tells absent from empty.
        QCOMPARE(request.query.queryItemValue("branch_id"), branch);
    }

    // An exception during start-up ends the sequence: no route is opened, the status stays at the
    // step that failed, and the reason appears in both the notice and the console.
    void anInitialisationErrorStaysWithARedNotice()
    {
        StoreInfoManager::saveStoreInfo({ { "branchId", 3 }, { "tenantId", 3 } });
        SplashServices s = services(true);
        // Reports a database and, with branch 3 saved, lets the sequence reach the branch update
        // that throws.
        s.databaseRegistered = [] { return true; };
        s.updateBranchInfo = [](int, const QJsonObject&) { throw std::runtime_error("disk full"); };
        auto* splash = makeSplash(s);
        QSignalSpy failed(splash, &SplashController::initializationFailed);
        splash->screenShown();
        QTRY_COMPARE(failed.size(), 1);
        QVERIFY(navigator->history().isEmpty());
        QCOMPARE(AppSnackbar::instance().kind(), QStringLiteral("error"));
        QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("Failed to initialize app: disk full"));
        QCOMPARE(AppSnackbar::instance().durationMs(), 5000);
        QVERIFY(printed("\x1b[33m Initialization Error: disk full \x1b[0m"));
        QCOMPARE(splash->status(), QStringLiteral("Almost there..."));
        clock->advance(5000);
        QVERIFY(!AppSnackbar::instance().showing());
    }

    // The map is built from the record alone, without a splash or a server.
    void branchContactMapFromTheRecord()
    {
        const QJsonObject map = SplashController::branchContactMap(
            { { "branchId", 3 }, { "branchName", "Harbour" }, { "branchEmail", "h@b.test" },
                { "branchPhone", "123" }, { "zipCode", "400001" } });
        const QJsonObject contact = map.value("_branch_contact").toObject();
        // QJsonObject returns its keys sorted. Address, city and state are present although the
        // record has none of them.
        QCOMPARE(contact.keys(),
            QStringList({ "address", "city", "email", "name", "phone", "state", "zip_code" }));
        QCOMPARE(contact.value("name").toString(), QStringLiteral("Harbour"));
        QCOMPARE(contact.value("zip_code").toString(), QStringLiteral("400001"));
        QVERIFY(!map.contains("_licenses"));
        QVERIFY(!map.contains("_taxes"));
    }

    // One missing callback is enough to skip the prefetch, and the login opens even though there
    // is no local menu.
    void unwiredPrefetchOpensLoginAtOnce()
    {
        SplashServices s = services(false);
        s.categoriesFetchWired = [] { return false; };
        auto* splash = makeSplash(s);
        splash->screenShown();
        QTRY_COMPARE(navigator->currentRoute(), QStringLiteral("/login"));
        QVERIFY(printed("   fetchCategoriesFromApi: MISSING ✗"));
        QVERIFY(printed("   fetchProductsFromApi: READY ✓"));
        QVERIFY(printed(" [Splash] Callbacks not configured! Cannot prefetch."));
        QCOMPARE(prefetchCalls, 0);
    }

    // A demo build goes to the selector within screenShown() itself, hence no waiting, and asks
    // the server for nothing. The text returned by the reset is its error, which is printed and
    // does not stop the start.
    void demoBuildOpensTheSelectorEvenWhenTheResetFails()
    {
        SplashServices s = services(true);
        s.isDemoBuild = [] { return true; };
        s.resetForDemo = [] { return QStringLiteral("boxes locked"); };
        auto* splash = makeSplash(s);
        QSignalSpy opened(navigator.get(), &AppNavigator::openRequested);
        splash->screenShown();
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().first().toMap().value("url").toString(),
            QStringLiteral("qrc:/Brelvo/App/qml/DemoSelectorScreen.qml"));
        QVERIFY(printed("Demo reset failed, continuing anyway: boxes locked"));
        QVERIFY(fake->requests().isEmpty());
    }

    void screenShowsTheStatus()
    {
        prefetchMs = 60000;
        prefetchProgress = { "Loading menu items...", "Fetching categories..." };
        auto* splash = makeSplash(services(false));
        // Declared after the splash is made and destroyed at the end of the test, so the screen is
        // gone before cleanup() removes its controller.
        QmlScreenHarness harness;
        QVERIFY(harness.load(QUrl(QStringLiteral("qrc:/Brelvo/App/qml/SplashScreen.qml")),
            { { "controller", QVariant::fromValue(splash) } }));
        QTRY_COMPARE(splash->status(), QStringLiteral("Fetching categories..."));
        harness.settle();
        QCOMPARE(harness.find("splashStatus")->property("text").toString(),
            QStringLiteral("Fetching categories..."));
        // The picture is for looking at; no check depends on it.
        harness.grab().save(QDir::temp().filePath("brelvo_splash.png"));
        // A QML warning, such as one from a broken binding, fails the test even when the text is
        // right.
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
        // The menu pull it shows ends, and the start-up with it.
        clock->advance(prefetchMs);
        // The 30 s are real time, not manual-clock time, and replace the shorter default of the
        // macro.
        QTRY_VERIFY_WITH_TIMEOUT(printed("App Initialization Completed Successfully"), 30000);
    }
};

// The GUI variant of the test main is needed because a test loads and grabs a QML screen.
QTEST_MAIN(TestSplashScreen)
#include "tst_splash_screen.moc"
