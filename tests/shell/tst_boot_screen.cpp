/*
 * Drives a BootScreenController with a hand-moved clock, first alone and then bound to the real
 * QML screen. The controller-only tests step the time to either side of the 6000 ms limit and read
 * slowHintVisible(). The screen test loads the QML in a harness and reads the texts, colours and
 * opacities that the same controller state produces. All tests share one ManualClock, installed by
 * init() and removed by cleanup(), so the hint's wait moves on through clock.advance(), while
 * animations run in real time and have to be polled.
 */
#include "BootScreenController.h"
#include "Clock.h"
#include "QmlScreenHarness.h"
#include "TestEnv.h"

#include <QQuickItem>
#include <QtTest>

// The boot screen: status texts and the slow hint 6 s after the last change.
class TestBootScreen : public QObject {
    Q_OBJECT
    ManualClock clock;

private slots:
    void init() { Clock::setInstance(&clock); }
    void cleanup() { Clock::setInstance(nullptr); }

    void slowHintAfterSixQuietSeconds()
    {
        BootScreenController boot(6000);
        QCOMPARE(boot.status(), QStringLiteral("Starting..."));
        boot.start();
        // 5999 ms must still be quiet and the one millisecond after it must not, which pins the
        // limit to exactly 6000.
        clock.advance(5999);
        QVERIFY(!boot.slowHintVisible());
        clock.advance(1);
        QVERIFY(boot.slowHintVisible());

        // a step that takes 10 s: hint from 6 s after its status until the next
        boot.setStatus(QStringLiteral("Loading your settings..."));
        QVERIFY(!boot.slowHintVisible());
        clock.advance(6000);
        QVERIFY(boot.slowHintVisible());
        // 6000 + 4000 makes the 10 s step; the next status has to hide the hint that is showing.
        clock.advance(4000);
        boot.setStatus(QStringLiteral("Preparing receipts..."));
        QVERIFY(!boot.slowHintVisible());
    }

    void changesLessThanSixSecondsApartNeverShowTheHint()
    {
        BootScreenController boot(6000);
        boot.start();
        const QStringList steps { QStringLiteral("Loading your settings..."),
            QStringLiteral("Preparing receipts..."), QStringLiteral("Loading configuration..."),
            QStringLiteral("Connecting to printer..."),
            QStringLiteral("Preparing your workspace..."), QStringLiteral("Almost there...") };
        for (const QString& step : steps) {
            // Six steps of 5900 ms add up to 35.4 s since start(), far past the limit, so the hint
            // stays hidden only if setStatus() restarts the wait.
            clock.advance(5900);
            boot.setStatus(step);
            QVERIFY(!boot.slowHintVisible());
        }
    }

    void endedScreenIgnoresPendingTimer()
    {
        BootScreenController boot(6000);
        boot.start();
        clock.advance(3000);
        boot.stop();
        // The wait begun by start() was due 3 s after stop(); 10 s carries the clock well past it.
        clock.advance(10000);
        QVERIFY(!boot.slowHintVisible());
        // A status set after stop() must not begin a new wait either.
        boot.setStatus(QStringLiteral("Almost there..."));
        clock.advance(10000);
        QVERIFY(!boot.slowHintVisible());
    }

    void screenShowsStatusAndHint()
    {
        TestEnv env;
        BootScreenController boot(6000);
        // Declared after the controller, so it is destroyed first and the loaded screen never
        // outlives the object it is bound to.
        QmlScreenHarness harness;
        QQuickItem* screen
            = harness.load(QUrl(QStringLiteral("qrc:/Brelvo/Shell/qml/BootLoadingScreen.qml")),
                { { QStringLiteral("controller"), QVariant::fromValue(&boot) } }, { 1280, 800 });
        QVERIFY2(screen, qPrintable(harness.warningReport()));
        // The test never calls start(): loading the screen does it, and deleting the screen below
        // ends the run.
        QVERIFY(boot.running());
        QQuickItem* status = harness.find(QStringLiteral("bootStatus"));
        QQuickItem* hint = harness.find(QStringLiteral("slowHint"));
        QVERIFY(status && hint);
        QCOMPARE(status->property("text").toString(), QStringLiteral("Starting..."));
        QCOMPARE(status->property("color").value<QColor>(), QColor("#616161"));
        QCOMPARE(screen->property("color").value<QColor>(), QColor("#F5F5F5"));
        QCOMPARE(hint->property("text").toString(),
            QStringLiteral("Still working - this can take a little longer after an update."));
        QCOMPARE(hint->opacity(), 0.0);
        // the packaged brand animation loads (an empty or broken asset leaves a blank space)
        QQuickItem* logo = harness.find(QStringLiteral("bootLogoAnimation"));
        QVERIFY(logo);
        enum { LottieReady = 2 };
        // Polled, because the animation may not be ready when load() returns.
        QTRY_COMPARE(logo->property("status").toInt(), int(LottieReady));
        QVERIFY(logo->isVisible());

        boot.setStatus(QStringLiteral("Loading your settings..."));
        QCOMPARE(status->property("text").toString(), QStringLiteral("Loading your settings..."));
        clock.advance(6000);
        QTRY_COMPARE(hint->opacity(), 1.0); // fades in over 400 ms

        const QString grabDir = qEnvironmentVariable("BRELVO_GRAB_DIR");
        if (!grabDir.isEmpty())
            harness.grab().save(grabDir + QStringLiteral("/boot_screen.png"));

        boot.setStatus(QStringLiteral("Preparing receipts..."));
        QTRY_COMPARE(hint->opacity(), 0.0);
        harness.settle(); // the logo animation runs without complaint
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
        delete screen;
        QVERIFY(!boot.running());
    }
};

QTEST_MAIN(TestBootScreen)
#include "tst_boot_screen.moc"
