/*
 * Tests the notice singleton AppSnackbar, the QML items that show its notices, and some shared
 * views and helpers. The simpler tests call the C++ side and compare values; the others load a
 * small QML scene into a harness, let it settle, then check item geometry, drawn colours and
 * clicks. AppSnackbar is shared by the whole process, so it is reset before and after each test,
 * and a hand-moved clock decides when notices expire. Frame-by-frame checks also take over Qt's
 * animation driver, so a moving notice can be examined at each step.
 */
#include "AppSnackbar.h"
#include "Clock.h"
#include "CommonViews.h"
#include "FileDownloader.h"
#include "OrderSource.h"
#include "PictureFailureLog.h"
#include "DrawnContrast.h"
#include "QmlScreenHarness.h"
#include "ScreenTheme.h"
#include "TestEnv.h"

#include <QAnimationDriver>
#include <QQuickItem>
#include <QStandardPaths>
#include <QQuickWindow>
#include <QtTest>

namespace {
// Animations that move only when the test says so, a frame at a time.
class SteppedAnimations : public QAnimationDriver {
public:
    // Installing makes this the driver for the animations of the thread, so they stand still
    // between steps. Keep an instance in the narrowest scope that needs it, since the default
    // driver comes back only when it is destroyed.
    SteppedAnimations() { install(); }
    ~SteppedAnimations() override { uninstall(); }
    // Animations take their time from here, so wall-clock time spent between two steps doesn't
    // count.
    qint64 elapsed() const override { return m_elapsed; }
    // What the last step posted runs first (an animation starts through
    // posted calls).
    void step(qint64 ms)
    {
        QCoreApplication::processEvents();
        // The time has to grow before advance(), because advance() makes the running animations
        // read elapsed(). The other way round, each frame would be drawn one step late.
        m_elapsed += ms;
        advance();
    }

private:
    qint64 m_elapsed = 0;
};
}

// Notices and the shared views: their rules in C++, their screens in the harness.
class TestNotices : public QObject {
    Q_OBJECT
    ManualClock clock;

    // Saves what the harness shows when BRELVO_GRAB_DIR is set (for a look by eye).
    static void grabTo(QmlScreenHarness& harness, const QString& name)
    {
        // Unset and empty both give an empty string, which skips the grab. The result of save() is
        // dropped, so a folder that can't be written to doesn't fail a test.
        const QString dir = qEnvironmentVariable("BRELVO_GRAB_DIR");
        if (!dir.isEmpty())
            harness.grab().save(dir + QLatin1Char('/') + name);
    }

private slots:
    // Qt Test runs this before each test function and again before each data row. The clock is a
    // member of the one test object, so its time carries over from test to test; tests should
    // advance it or set it, not assume where it starts.
    void init()
    {
        Clock::setInstance(&clock);
        AppSnackbar::instance().reset();
    }
    void cleanup()
    {
        // The reset comes first, while the manual clock is still installed; after the next line
        // the clock no longer belongs to this test.
        AppSnackbar::instance().reset();
        Clock::setInstance(nullptr);
    }

    void noticeKinds_data()
    {
        // The kind does double duty: it is the name of the method to call and the value that
        // kind() must report afterwards.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("colour");
        QTest::newRow("error") << "error"
                               << "#d32f2f";
        QTest::newRow("warning") << "warning"
                                 << "#f57c00";
        QTest::newRow("info") << "info"
                              << "#455a64";
        QTest::newRow("success") << "success"
                                 << "#388e3c";
    }
    void noticeKinds()
    {
        QFETCH(QString, kind);
        QFETCH(QString, colour);
        AppSnackbar& bar = AppSnackbar::instance();
        // The call by name needs error, warning, info and success to be known to the meta-object
        // system, as they must be for QML. A name with no match returns false and fails here.
        // Object and caller share a thread, so the call has finished before the next line.
        QVERIFY(QMetaObject::invokeMethod(
            &bar, kind.toLatin1().constData(), Q_ARG(QString, QStringLiteral("Saved"))));
        QCOMPARE(bar.kind(), kind);
        QCOMPARE(bar.message(), QStringLiteral("Saved"));
        // QColor::name() gives lower-case #rrggbb without alpha, so the expected colours must be
        // written that way.
        QCOMPARE(bar.background().name(), colour);
        QVERIFY(bar.showing());
    }

    void newNoticeReplacesShownOneAndLastsTwoSeconds()
    {
        AppSnackbar& bar = AppSnackbar::instance();
        bar.error(QStringLiteral("first"));
        // With the first notice at 0 ms, the second comes at 500 and must last until 2500. The
        // advance of 1999 reaches 2499, past the first one's end at 2000, and the last 1 ms
        // reaches the exact end.
        clock.advance(500);
        const int serial = bar.serial();
        bar.success(QStringLiteral("second"));
        // Only a rise is required, not a step of one, so the serial may jump.
        QVERIFY(bar.serial() > serial);
        QCOMPARE(bar.message(), QStringLiteral("second"));
        clock.advance(1999); // the first one's 2 s do not cut the second short
        QVERIFY(bar.showing());
        clock.advance(1);
        QVERIFY(!bar.showing());
    }

    // The plain row expects the default length, as warning() takes no duration; the titled row
    // passes its 8000 ms in and expects it back.
    void noticeLastsItsDuration_data()
    {
        QTest::addColumn<QString>("title"); // empty: one of the four plain calls
        QTest::addColumn<int>("lastsMs");
        QTest::newRow("plain") << QString() << 2000;
        QTest::newRow("titled") << QStringLiteral("Some Offline Changes Skipped") << 8000;
    }
    void noticeLastsItsDuration()
    {
        QFETCH(QString, title);
        QFETCH(int, lastsMs);
        AppSnackbar& bar = AppSnackbar::instance();
        // Leaves a title and a short 500 ms life behind for the next notice to replace. If either
        // survived, the title check or the showing() check just before the end would fail.
        bar.showTitled(QStringLiteral("info"), QStringLiteral("earlier"), QStringLiteral("x"), 500);
        if (title.isEmpty())
            bar.warning(QStringLiteral("Offline Mode"));
        else
            bar.showTitled(
                QStringLiteral("warning"), title, QStringLiteral("Offline Mode"), lastsMs);
        QCOMPARE(bar.title(), title); // a plain notice drops the title before it
        QCOMPARE(bar.durationMs(), qint64(lastsMs));
        // The same warning kind has two looks: white text on solid orange when plain, dark orange
        // text on a pale fill when titled.
        QCOMPARE(bar.background().name(), title.isEmpty() ? "#f57c00" : "#fff3e0");
        QCOMPARE(bar.foreground().name(), title.isEmpty() ? "#ffffff" : "#e65100");
        // Checks both sides of the limit: still showing at 1999 or 7999 ms, gone at exactly 2000
        // or 8000.
        clock.advance(lastsMs - 1);
        QVERIFY(bar.showing());
        clock.advance(1);
        QVERIFY(!bar.showing());
    }

    void titleShownAboveMessage()
    {
        QmlScreenHarness harness;
        QQuickItem* root = harness.loadInline(R"(
            import QtQuick
            import Brelvo.Shell
            Item { width: 480; height: 200
                   NoticeHost { objectName: "messenger"; messenger: true } })");
        // A scene that fails to load gives null, and the harness's collected warnings become the
        // failure text. This check must come before root or its children are used.
        QVERIFY2(root, qPrintable(harness.warningReport()));
        AppSnackbar& bar = AppSnackbar::instance();
        const QString text = QStringLiteral(
            "1 pre-order change could not sync because the order changed elsewhere in the "
            "meantime. Please review affected orders.");
        bar.showTitled(
            QStringLiteral("warning"), QStringLiteral("Some Offline Changes Skipped"), text, 8000);
        // Lets the scene take up the new notice before items are looked up and measured.
        harness.settle();
        QQuickItem* title = harness.find(QStringLiteral("noticeTitle"));
        QQuickItem* message = harness.find(QStringLiteral("noticeText"));
        QVERIFY(title && message);
        QVERIFY(title->isVisible());
        QCOMPARE(
            title->property("text").toString(), QStringLiteral("Some Offline Changes Skipped"));
        QCOMPARE(message->property("text").toString(), text);
        // mapToScene({}) gives an item's top left corner in the scene, so the title's bottom edge
        // must lie at or above the message's top edge, even when the long message wraps.
        QVERIFY(title->mapToScene({}).y() + title->height() <= message->mapToScene({}).y());
        QVERIFY(harness.find(QStringLiteral("notice"))->isVisible());
        grabTo(harness, QStringLiteral("notice_titled.png"));

        // The same host now gets a plain notice. The title item found earlier is still the one in
        // use and is hidden, not destroyed, which is why the old pointer can be asked again.
        bar.info(QStringLiteral("Connection Restored"));
        harness.settle();
        QVERIFY(!title->isVisible());
        // Binding errors don't stop QML from loading, so a scene can look right and still have
        // complained. This last check catches those.
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // A coloured notice at the top with its own button: the button runs its
    // action once and the notice goes; the text never runs under the button.
    void noticeWithActionAtTheTop()
    {
        QmlScreenHarness harness;
        QQuickItem* root = harness.loadInline(R"(
            import QtQuick
            import Brelvo.Shell
            Item { width: 640; height: 400
                   NoticeHost { objectName: "messenger"; messenger: true } })");
        QVERIFY2(root, qPrintable(harness.warningReport()));
        AppSnackbar& bar = AppSnackbar::instance();
        // The callback holds a reference to this local, so it may run only while this function is
        // still on the stack.
        int printed = 0;
        bar.showNotice(QStringLiteral("Order A17: change NOT applied"),
            QStringLiteral("+1 Fries, -1 Coke - cooking had started, so the order still shows the old items."),
            QColor::fromRgba(0xFFD32F2F), 30000, true, QStringLiteral("\u270E"), QStringLiteral("Print slip"),
            [&printed] { ++printed; });
        harness.settle();
        QQuickItem* notice = harness.find(QStringLiteral("notice"));
        QQuickItem* action = harness.find(QStringLiteral("noticeAction"));
        QQuickItem* message = harness.find(QStringLiteral("noticeText"));
        QVERIFY(notice && action && message);
        // The slide may still be running after settle(), so this polls until the notice is near
        // the top edge instead of looking once.
        QTRY_VERIFY(notice->mapToScene({}).y() < 40); // slid in
        QVERIFY(action->isVisible());
        QCOMPARE(action->property("text").toString(), QStringLiteral("Print slip"));
        // The right edge of the text must not pass the left edge of the button, both measured in
        // scene coordinates.
        QVERIFY(message->mapToScene({}).x() + message->width() <= action->mapToScene({}).x());
        // Compares all four channels, alpha included. The u suffix is needed because QRgb is
        // unsigned and QCOMPARE wants the same type on both sides.
        QCOMPARE(notice->property("color").value<QColor>().rgba(), 0xFFD32F2Fu);
        grabTo(harness, QStringLiteral("notice_action_top.png"));

        // Scene coordinates are also the window's, so the mapped centre can go straight to
        // mouseClick.
        const QPointF centre = action->mapToScene(QPointF(action->width() / 2, action->height() / 2));
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre.toPoint());
        QCOMPARE(printed, 1);
        QVERIFY(!bar.showing());
        // The click has already used up the action, so asking for it again with no notice showing
        // must leave the count at 1.
        bar.runAction();
        QCOMPARE(printed, 1);
        // A tap on a notice dismisses it.
        bar.showNotice(QStringLiteral("Order Cancelled by Aggregator"), QStringLiteral("Order #A17 has been cancelled by the delivery platform."),
            QColor::fromRgba(0xFFD32F2F), 8000, true, QStringLiteral("\u2298"));
        harness.settle();
        // This notice was given no label or action, so the button of the one before must not
        // linger.
        QVERIFY(!action->isVisible());
        // Clicks near the notice's top left corner, so the tap lands on its body and not where the
        // button was.
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, notice->mapToScene(QPointF(20, 10)).toPoint());
        QVERIFY(!bar.showing());
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // A notice that comes, or takes the place of one on the other edge,
    // is at every frame of its move within its own edge's band (never
    // across the screen), and a tap on it while it moves is the screen's.
    void noticeMovesWithinItsEdgeAndTakesNoTapOnTheWay_data()
    {
        QTest::addColumn<QString>("before"); // "", "bottom", "top" or "top dismissed"
        QTest::addColumn<bool>("top");
        // Says whether the second notice is expected to be seen on its way, which decides both the
        // frame count and the number of taps checked at the end.
        QTest::addColumn<bool>("moves");
        QTest::newRow("bottom to top") << "bottom" << true << true;
        QTest::newRow("top to bottom") << "top" << false << true;
        QTest::newRow("comes in at the top") << "" << true << true;
        QTest::newRow("comes in at the bottom") << "" << false << true;
        // Not yet moved away: the next one stays in its place.
        QTest::newRow("takes the place of one leaving") << "top dismissed" << true << false;
    }
    // Settles an optional first notice, then shows the second and follows it a frame at a time.
    // Each frame on the way checks the notice's position and clicks its middle; that click must
    // reach the MouseArea behind it. Once at rest, the same click must dismiss the notice.
    void noticeMovesWithinItsEdgeAndTakesNoTapOnTheWay()
    {
        QFETCH(QString, before);
        QFETCH(bool, top);
        QFETCH(bool, moves);
        QmlScreenHarness harness;
        QQuickItem* root = harness.loadInline(R"(
            import QtQuick
            import Brelvo.Shell
            Item { width: 640; height: 400
                   property int screenTaps: 0
                   MouseArea { anchors.fill: parent; onClicked: parent.screenTaps++ }
                   NoticeHost { objectName: "messenger"; messenger: true } })");
        QVERIFY2(root, qPrintable(harness.warningReport()));
        AppSnackbar& bar = AppSnackbar::instance();
        // Gives no action label, so a tap can only dismiss the notice or fall through. The 30000
        // ms life keeps expiry from being mistaken for a dismissal.
        const auto show = [&bar](bool atTop, const QString& text) {
            bar.showNotice(QStringLiteral("Order A17"), text, QColor::fromRgba(0xFFD32F2F), 30000,
                atTop, QStringLiteral("\u270E"));
        };
        if (!before.isEmpty()) {
            // The text in before is read in two parts: its start picks the edge and its end says
            // whether to dismiss. So "top dismissed" shows at the top, settles and is then sent
            // away.
            show(before.startsWith(QLatin1String("top")), QStringLiteral("first"));
            harness.settle();
            if (before.endsWith(QLatin1String("dismissed")))
                bar.dismiss(); // and the next one comes before it is gone
        }
        QQuickItem* notice = harness.find(QStringLiteral("notice"));
        QVERIFY(notice);
        const qreal height = 400;
        int taps = 0;
        {
            // Created only after the first notice has settled, because from here on nothing
            // animates unless step() is called. The braces end its life before the checks that
            // follow.
            SteppedAnimations frames;
            // Shown with the stepped driver already in place, so the move is driven by it from its
            // first frame.
            show(top, QStringLiteral("second"));
            int frame = 0;
            // Gives up after 60 frames of 16 ms, 960 ms of animation time. A notice that never
            // rests then fails after the loop instead of hanging the test.
            for (; frame < 60 && !notice->property("resting").toBool(); ++frame) {
                if (notice->isVisible()) {
                    const qreal y = notice->mapToScene({}).y();
                    // The screen is 400 high, so the bands meet at 200: a top notice must have its
                    // lower edge at or above that line, a bottom one its upper edge at or below
                    // it.
                    const bool inItsBand = top ? y + notice->height() <= height / 2 : y >= height / 2;
                    QVERIFY2(inItsBand, qPrintable(QStringLiteral("frame %1: y %2").arg(frame).arg(y)));
                    const QPointF middle = notice->mapToScene(
                        QPointF(notice->width() / 2, notice->height() / 2));
                    // While sliding in, the middle can still be outside the window. A click there
                    // would never reach the MouseArea, and counting it would break the comparison
                    // of taps below.
                    if (middle.y() >= 0 && middle.y() < height) {
                        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, middle.toPoint());
                        ++taps;
                        // A tap taken by the notice would have dismissed it, so still showing
                        // means that the tap went through.
                        QVERIFY2(bar.showing(), qPrintable(QStringLiteral("frame %1 took the tap").arg(frame)));
                    }
                }
                frames.step(16);
            }
            QVERIFY2(notice->property("resting").toBool(), "the notice never came to rest");
            // A moving notice needs at least three frames before it rests; one that takes over the
            // place of another must be at rest within two.
            QCOMPARE(frame > 2, moves); // it was seen moving
        }
        // Equality means that each click made on the way arrived at the screen, none swallowed and
        // none doubled.
        QCOMPARE(root->property("screenTaps").toInt(), taps);
        // Without this, a move that was never clicked would pass the line above as 0 equals 0. The
        // row that doesn't move must have had no frame to click.
        QCOMPARE(taps > 0, moves);
        const qreal y = notice->mapToScene({}).y();
        QVERIFY(top ? y < height / 2 : y > height / 2);
        // At rest, a tap is the notice's.
        QTest::mouseClick(harness.window(), Qt::LeftButton, {},
            notice->mapToScene(QPointF(notice->width() / 2, notice->height() / 2)).toPoint());
        QVERIFY(!bar.showing());
        // The count is unchanged, so the tap that dismissed the notice didn't also reach the
        // screen under it.
        QCOMPARE(root->property("screenTaps").toInt(), taps);
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    void fallbackUntilMessengerIsMounted()
    {
        // Two hosts share one scene: an overlay that is always there, and a messenger that the
        // Loader creates and destroys as withMessenger changes. Exactly one of them should be
        // active for a notice.
        QmlScreenHarness harness;
        QQuickItem* root = harness.loadInline(R"(
            import QtQuick
            import Brelvo.Shell
            Item {
                property bool withMessenger: false
                NoticeHost { objectName: "overlay"; messenger: false }
                Loader { anchors.fill: parent; active: parent.withMessenger
                         sourceComponent: NoticeHost { objectName: "messenger"; messenger: true } }
            })");
        QVERIFY2(root, qPrintable(harness.warningReport()));
        AppSnackbar& bar = AppSnackbar::instance();
        bar.warning(QStringLiteral("Offline Mode"));
        // No messenger host exists yet, so the notice is marked as a fallback and the overlay
        // takes it.
        QVERIFY(bar.fallback());
        QQuickItem* overlay = harness.find(QStringLiteral("overlay"));
        QVERIFY(overlay->property("active").toBool());

        root->setProperty("withMessenger", true);
        harness.settle();
        QVERIFY(bar.messengerHost());
        // The choice of host is checked on a notice shown after the messenger was mounted; what
        // becomes of the earlier one is left open.
        bar.info(QStringLiteral("Connection Restored"));
        QVERIFY(!bar.fallback());
        QVERIFY(!overlay->property("active").toBool());
        QQuickItem* messenger = harness.find(QStringLiteral("messenger"));
        QVERIFY(messenger && messenger->property("active").toBool());
        harness.settle();
        grabTo(harness, QStringLiteral("notice_messenger.png"));
        // Unloading destroys the messenger host, and the singleton must notice that it is gone, or
        // later notices would go to a host that isn't there.
        root->setProperty("withMessenger", false);
        harness.settle();
        QVERIFY(!bar.messengerHost());
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    void errorPanel_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("withRetry");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("buttonShown");
        QTest::newRow("plain error with retry")
            << "Server said no" << true << "Unable to Load" << true;
        QTest::newRow("plain error without retry")
            << "Server said no" << false << "Unable to Load" << false;
        // The permission rows mix letter case and surrounding text on purpose. Two of them also
        // supply a retry handler, to show that a permission error hides the button even so.
        QTest::newRow("HTTP 403 any case")
            << "Failed: Http 403 Forbidden" << true << "Access Restricted" << false;
        QTest::newRow("permission denied")
            << "PERMISSION DENIED" << true << "Access Restricted" << false;
        QTest::newRow("access denied")
            << "access denied for role" << false << "Access Restricted" << false;
    }
    void errorPanel()
    {
        QFETCH(QString, message);
        QFETCH(bool, withRetry);
        QFETCH(QString, title);
        QFETCH(bool, buttonShown);
        QmlScreenHarness harness;
        QByteArray qml = R"(
            import QtQuick
            import Brelvo.Shell
            ErrorStateWidget {
                property int retries: 0
                %RETRY%
            })";
        // In the rows without retry the handler is left out altogether, which is the case where
        // the panel must not offer a button. The handler's retries++ counts on the panel's own
        // property.
        qml.replace("%RETRY%", withRetry ? "onRetry: function() { retries++ }" : "");
        // The message goes in as a property value instead of being spliced into the QML text, so
        // it needs no quoting.
        QQuickItem* panel = harness.loadInline(qml, { { QStringLiteral("message"), message } });
        QVERIFY2(panel, qPrintable(harness.warningReport()));
        QCOMPARE(harness.find(QStringLiteral("errorTitle"))->property("text").toString(), title);
        const QString shown
            = harness.find(QStringLiteral("errorMessage"))->property("text").toString();
        // A permission error shows fixed advice in place of the server's text; other errors show
        // their message unchanged.
        if (title == QLatin1String("Access Restricted"))
            QCOMPARE(shown,
                QStringLiteral("You don't have permission to access this section.\n"
                               "Contact your manager to request access."));
        else
            QCOMPARE(shown, message);
        QQuickItem* button = harness.find(QStringLiteral("retryButton"));
        // The button is looked up in each row, also where it must be hidden: it stays in the scene
        // and only its visibility changes.
        QCOMPARE(button->isVisible(), buttonShown);
        if (buttonShown) {
            // icon and label sit in the middle of the button
            const QQuickItem* label = harness.find(QStringLiteral("retryLabel"));
            QVERIFY(label && label->width() > 0);
            // Maps the label's centre into the button's coordinates. The tolerance of under one
            // pixel leaves room for centring odd sizes.
            const QPointF centre
                = label->mapToItem(button, QPointF(label->width() / 2, label->height() / 2));
            QVERIFY2(qAbs(centre.x() - button->width() / 2) < 1.0,
                qPrintable(QString::number(centre.x())));
            QVERIFY(qAbs(centre.y() - button->height() / 2) < 1.0);
            // Emits the button's signal directly, without a mouse, so this checks the link from
            // button to handler and not where the button can be hit.
            QVERIFY(QMetaObject::invokeMethod(button, "clicked"));
            QCOMPARE(panel->property("retries").toInt(), 1);
        }
        // The C++ rule must agree with what the panel chose to show for the same message.
        QCOMPARE(
            CommonViews::permissionError(message), title == QLatin1String("Access Restricted"));
        grabTo(harness,
            QStringLiteral("error_panel_%1.png")
                .arg(QString::fromLatin1(QTest::currentDataTag())
                         .replace(QLatin1Char(' '), QLatin1Char('_'))));
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // A filled button is drawn with its own colours on any page: its label
    // reads against its fill, enabled or not, in both themes.
    void filledButtonsRead_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void filledButtonsRead()
    {
        QFETCH(bool, dark);
        // Set before the page is built and kept alive to the end, so that the page is both built
        // and drawn in this theme.
        const ScreenTheme theme(dark);
        QmlScreenHarness harness;
        // Named colours: moc misreads a "#" inside a raw string.
        QQuickItem* page = harness.loadInline(R"(
            import QtQuick
            import Brelvo.Shell
            Rectangle {
                color: TC.page
                Column {
                    x: 20; y: 20; spacing: 12
                    FilledButton { objectName: "accent"; text: "Start order" }
                    FilledButton { objectName: "green"; text: "Mark Paid"; fill: "darkgreen" }
                    FilledButton { objectName: "grey"; text: "No Show"; fill: "dimgrey" }
                    FilledButton { objectName: "dark label"; text: "Retry"; fill: "orange"; textColor: "black" }
                    FilledButton { objectName: "disabled"; text: "Confirm"; enabled: false }
                    FilledButton { objectName: "glyph"; text: "Start order"; glyph: "✔" }
                    FilledButton { objectName: "outlined"; text: "Logout"; outlined: true }
                }
            })", {}, { 400, 480 });
        QVERIFY2(page, qPrintable(harness.warningReport()));
        harness.settle();
        // One picture serves the whole loop, so all the buttons are measured in the same frame.
        const QImage drawn = harness.grabAndKeep(QStringLiteral("filled_buttons_") + (dark ? "dark" : "light"));
        for (const char* name : { "accent", "green", "grey", "dark label", "disabled", "glyph", "outlined" }) {
            QQuickItem* button = harness.find(QString::fromLatin1(name));
            QVERIFY2(button, name);
            const double contrast = drawnContrast(drawn, button);
            QVERIFY2(contrast >= kReadableContrast, qPrintable(QStringLiteral("%1: %2").arg(name).arg(contrast)));
        }
        // A glyph is joined to the label as one text with two spaces between them, so it is drawn
        // and measured together with the label.
        QCOMPARE(harness.find("glyph")->property("contentItem").value<QQuickItem*>()->property("text").toString(),
            QStringLiteral("✔  Start order"));
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // Every kind of popup stands on its frame under the software renderer:
    // its background is drawn in its own colour (not the screen behind it,
    // dimmed or not), its edge line is drawn, and what it holds reads on it.
    void popupKindsStandOnTheirFrame_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("dark");
        // Six kinds in two themes give twelve rows. The kind is also the popup's objectName and
        // the prefix of the items it holds, so a new kind needs matching names in the scene;
        // "combo list" is the one exception.
        for (const char* kind : { "popup", "dialog", "menu", "combo list", "drawer", "sheet" }) {
            QTest::addRow("%s, light", kind) << QString::fromLatin1(kind) << false;
            QTest::addRow("%s, dark", kind) << QString::fromLatin1(kind) << true;
        }
    }
    void popupKindsStandOnTheirFrame()
    {
        QFETCH(QString, kind);
        QFETCH(bool, dark);
        const ScreenTheme theme(dark);
        QmlScreenHarness harness;
        // A busy screen behind; each popup holds a text and a flat button
        // (the style draws no fill under a flat button's label) in the
        // theme's text colour.
        QQuickItem* root = harness.loadInline(R"(
            import QtQuick
            import QtQuick.Controls
            import Brelvo.Shell
            Rectangle {
                id: page
                color: TC.page
                Column {
                    Repeater {
                        model: 40
                        Label { required property int index; text: "Table " + index + " waiting for its order"; color: TC.text1 }
                    }
                }
                component Holds: Column {
                    property string name
                    spacing: 8
                    Label { objectName: parent.name + " text"; text: "Move order to Table 4?"; color: TC.text1 }
                    Button {
                        id: flatButton
                        objectName: parent.name + " button"
                        flat: true
                        text: "Cancel"
                        contentItem: Label { text: flatButton.text; color: TC.text1 }
                    }
                }
                Popup {
                    objectName: "popup"
                    x: 60; y: 60; width: 320; height: 160
                    background: PopupFrame {}
                    Holds { name: "popup" }
                }
                Dialog {
                    objectName: "dialog"
                    x: 60; y: 60; width: 360
                    modal: true
                    title: "Confirm Move"
                    background: PopupFrame { color: TC.page }
                    contentItem: Holds { name: "dialog" }
                }
                Menu {
                    objectName: "menu"
                    x: 60; y: 60
                    background: PopupFrame { implicitWidth: 200 }
                    MenuItem { objectName: "menu text"; contentItem: Label { text: "Reprint KOT"; color: TC.text1 } }
                    MenuItem { objectName: "menu button"; contentItem: Label { text: "Cancel order"; color: TC.text1 } }
                }
                ComboBox {
                    objectName: "combo"
                    x: 60; y: 60; width: 240
                    popup.background: PopupFrame { radius: 4 }
                    model: ["Network", "USB", "Bluetooth"]
                }
                Drawer {
                    objectName: "drawer"
                    width: 260; height: page.height
                    background: PopupFrame { radius: 0 }
                    Holds { name: "drawer"; x: 16; y: 16 }
                }
                Popup {
                    objectName: "sheet"
                    y: page.height - height; width: page.width; height: 200
                    modal: true
                    background: PopupFrame { radius: 20; edge: "bottom" }
                    Holds { name: "sheet" }
                }
            })", {}, { 480, 600 });
        QVERIFY2(root, qPrintable(harness.warningReport()));
        QObject* popup = nullptr;
        if (kind == QLatin1String("combo list")) {
            // The list belongs to the ComboBox and has no name of its own here, so it is reached
            // through the box's popup property.
            popup = root->findChild<QObject*>(QStringLiteral("combo"))->property("popup").value<QObject*>();
        } else {
            const QString name = kind;
            // Popups are plain QObjects and not items, hence the search over QObject. The
            // inherits() test also accepts Dialog, Menu and Drawer, which derive from QQuickPopup.
            for (QObject* o : root->findChildren<QObject*>(name))
                if (o->inherits("QQuickPopup"))
                    popup = o;
        }
        QVERIFY(popup);
        QVERIFY(QMetaObject::invokeMethod(popup, "open"));
        harness.settle();
        // opened turns true only when the enter transition is over, so the picture below can't
        // catch a popup half faded in.
        QVERIFY(popup->property("opened").toBool());
        const QImage drawn = harness.grabAndKeep(QStringLiteral("popup_") + QString(kind).replace(' ', '_')
            + (dark ? "_dark" : "_light"));

        QString why;
        QVERIFY2(drawnWhole(drawn, popup, &why), qPrintable(why));

        QList<QQuickItem*> read;
        if (kind == QLatin1String("combo list")) {
            // The combo's rows carry no names to look up, so the list is measured as a whole.
            read << popup->property("contentItem").value<QQuickItem*>();
        } else {
            // An open popup's content hangs under the window's overlay and not under the root
            // item, so it has to be searched for from the window.
            read << harness.findInWindow(kind + QStringLiteral(" text"))
                 << harness.findInWindow(kind + QStringLiteral(" button"));
        }
        for (const QQuickItem* item : std::as_const(read)) {
            // A name that wasn't found arrives here as null, so this must come before the item is
            // measured.
            QVERIFY(item);
            const double contrast = drawnContrast(drawn, item);
            QVERIFY2(contrast >= kReadableContrast,
                qPrintable(QStringLiteral("%1: %2").arg(item->objectName()).arg(contrast)));
        }
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    void spiceBadge_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("chilis");
        QTest::addColumn<QString>("tooltip");
        // Levels are held within 0 to 5: -2 shows no chilis and 7 shows five, with the tooltip of
        // level 5. The tooltip column is left empty where no badge is shown, since it isn't
        // compared there.
        QTest::newRow("negative") << -2 << 0 << QString();
        QTest::newRow("zero") << 0 << 0 << QString();
        QTest::newRow("hot") << 3 << 3 << QStringLiteral("Spice level 3 of 5 \u2014 Hot");
        QTest::newRow("above five")
            << 7 << 5 << QStringLiteral("Spice level 5 of 5 \u2014 Extra hot");
    }
    void spiceBadge()
    {
        QFETCH(int, level);
        QFETCH(int, chilis);
        QFETCH(QString, tooltip);
        QmlScreenHarness harness;
        QQuickItem* badge
            = harness.loadInline("import QtQuick\nimport Brelvo.Shell\n"
                                 "Item { SpiceLevelIndicator { objectName: 'badge'; level: "
                + QByteArray::number(level) + "; size: 12 } }");
        QVERIFY2(badge, qPrintable(harness.warningReport()));
        QQuickItem* pill = harness.find(QStringLiteral("badge"));
        QCOMPARE(pill->isVisible(), chilis > 0);
        QCOMPARE(pill->property("shown").toInt(), chilis);
        if (chilis > 0) {
            QCOMPARE(CommonViews::spiceTooltip(level), tooltip);
            QCOMPARE(pill->property("radius").toReal(), 12.0);
        } else {
            // A hidden badge must also have no implicit width, so that it claims no room beside a
            // dish's name.
            QCOMPARE(pill->implicitWidth(), 0.0);
        }
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    void scrollWrapperKeepsListsDraggable()
    {
        QmlScreenHarness harness;
        QQuickItem* root = harness.loadInline(R"(
            import QtQuick
            import Brelvo.Shell
            DesktopScrollWrapper {
                width: 300; height: 200
                ListView { objectName: "list"; anchors.fill: parent; interactive: false
                           model: 50; delegate: Text { text: "row " + index } }
            })");
        QVERIFY2(root, qPrintable(harness.warningReport()));
        // The list itself says interactive: false, so true here can only come from the wrapper
        // having changed it.
        QVERIFY(harness.find(QStringLiteral("list"))->property("interactive").toBool());
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    void pictureFailuresLoggedOncePerHostAndKind()
    {
        // The log remembers what it has reported for the whole process, so earlier entries must go
        // before lines are counted.
        PictureFailureLog::reset();
        // Forty different addresses share one host and one kind of error. Each has_value() adds 0
        // or 1, so a total of 1 means that only one of them produced a message.
        int lines = 0;
        for (int i = 0; i < 40; ++i)
            lines += PictureFailureLog::messageFor(
                QStringLiteral("https://img.example.com/p/%1.png").arg(i),
                QStringLiteral("NetworkError"), QStringLiteral("timeout"))
                         .has_value();
        QCOMPARE(lines, 1);
        // Changing either the kind or the host alone is enough for a new message.
        QVERIFY(PictureFailureLog::messageFor(QStringLiteral("https://img.example.com/x.png"),
            QStringLiteral("DecodeError"), QStringLiteral("bad")));
        QVERIFY(PictureFailureLog::messageFor(QStringLiteral("https://cdn.example.org/x.png"),
            QStringLiteral("NetworkError"), QStringLiteral("bad")));

        // A relative address has no host, so the message names the address itself. Of the 300 x's
        // 240 are kept, followed by dots; the line break and tab after them fall in the part cut
        // off.
        const auto relative = PictureFailureLog::messageFor(QStringLiteral("images/burger.png"),
            QStringLiteral("FileError"), QString(300, QLatin1Char('x')) + QStringLiteral("\n\t y"));
        QVERIFY(relative);
        QCOMPARE(*relative,
            QStringLiteral("[Image] A menu picture could not be loaded from \"images/burger.png\" "
                           "(FileError): ")
                + QString(240, QLatin1Char('x'))
                + QStringLiteral(".... First address: images/burger.png"));
        // A different relative path with the same kind stays silent, so relative addresses count
        // as one source even though the message quotes the first path.
        QVERIFY(!PictureFailureLog::messageFor(
            QStringLiteral("other/relative.png"), QStringLiteral("FileError"), {}));
    }

    void downloadsGoToDownloadsFolder()
    {
        TestEnv env;
        // Single-digit values show the zero padding: 7 March 2025 at 18:05:09 becomes
        // 2025-03-07_18-05-09 in the file name.
        clock.setNow(QDateTime(QDate(2025, 3, 7), QTime(18, 5, 9)));
        const FileDownloadResult first = FileDownloader::download(
            "one", QStringLiteral("pdf"), QStringLiteral("sales_summary"));
        QVERIFY(first.ok);
        QVERIFY(first.path.endsWith(QStringLiteral("/sales_summary_2025-03-07_18-05-09.pdf")));
        QCOMPARE(first.message, QStringLiteral("Saved to: ") + first.path);
        const FileDownloadResult second = FileDownloader::download(
            "two", QStringLiteral("pdf"), QStringLiteral("sales_summary"));
        // The clock hasn't moved, so the second download gets the same name and replaces the
        // first. The file then holds "two", and the folder holds one file, with no numbered copy
        // or leftover beside it.
        QCOMPARE(second.path, first.path);
        QFile saved(second.path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("two"));
        QCOMPARE(QDir(QFileInfo(first.path).path()).entryList(QDir::Files).size(), 1);

        // The slashes make the name point into a folder that doesn't exist. The failure comes back
        // in the result, with ok false and a message fit to show.
        const FileDownloadResult bad
            = FileDownloader::download("x", QStringLiteral("pdf"), QStringLiteral("no/such/dir/x"));
        QVERIFY(!bad.ok);
        QVERIFY(bad.message.startsWith(QStringLiteral("Failed to download file: ")));
    }

    void orderSourceValues()
    {
        QCOMPARE(OrderSources::all().size(), 10);
        // The codes are separate from the enum's own numbers, which the loop below checks, so
        // neither can stand in for the other.
        QCOMPARE(OrderSources::info(OrderSource::pos).code, 15);
        QCOMPARE(OrderSources::info(OrderSource::manualEntry).code, 50);
        QCOMPARE(OrderSources::info(OrderSource::all).code, 0);
        QCOMPARE(OrderSources::toText(OrderSource::aiAgent), QStringLiteral("OrderSource.aiAgent"));
        // Each entry's enum value must equal its place in the list. Adding or moving a source
        // therefore means changing the enum and the list together, along with the count of 10
        // above.
        for (int i = 0; i < OrderSources::all().size(); ++i)
            QCOMPARE(int(OrderSources::all().at(i).value), i);
    }
};

// The test class is declared in a .cpp file, so its moc output has to be included after it;
// without that the meta-object code would be missing at link time.
QTEST_MAIN(TestNotices)
#include "tst_notices.moc"
