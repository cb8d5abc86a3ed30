/*
 * Drives HomeBannerController alone for the choice of banner and the slideshow's timing, then the
 * real HomeScreen.qml in a window for what is drawn and tapped. Settings come from a FakeBanner in
 * the service registry, except where a real SettingsController takes its place. Slideshow time
 * comes from a manual clock, so a test turns pages by advancing it, while the QML side still needs
 * the event loop and is polled. The registry and the clock are process-wide, so init() and
 * cleanup() set them up and take them down around each row.
 */
#include "AppNavigator.h"
#include "BannerMediaPicker.h"
#include "BannerSettingsWiring.h"
#include "Clock.h"
#include "HomeBannerController.h"
#include "PinEntryController.h"
#include "Preferences.h"
#include "QmlScreenHarness.h"
#include "ServiceRegistry.h"
#include "SettingsController.h"
#include "ShownPictures.h"
#include "SignedOutTerminal.h"
#include "VisualItems.h"

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The banner settings page's values.
class FakeBanner : public BannerSettings {
public:
    // Setting these fields tells nobody; a controller that already exists hears of them through
    // edited(). Tests that fill them before building the controller need no signal.
    QString type = QStringLiteral("slideshow");
    int seconds = 5;
    QStringList images;
    QString video;
    QString bannerType() const override { return type; }
    int slideDuration() const override { return seconds; }
    QStringList bannerImages() const override { return images; }
    QString bannerVideo() const override { return video; }
    void edited() { emit changed(); }
};

// The banner page's picker, answering the files it is given.
class HomeTestPicker : public BannerMediaPicker {
public:
    QStringList answer;
    // Finishes without suspending and ignores the kind asked for, so a test must set the answer
    // before each pick.
    QCoro::Task<QStringList> pick(Kind) override { co_return answer; }
};
} // namespace

// The idle home screen: which banner shows, the slideshow's cycle, the way
// to the selling screen and the Settings PIN.
class TestHomeScreen : public QObject {
    Q_OBJECT
    std::unique_ptr<SignedOutTerminal> terminal;
    // Lives as long as the test object, so its time runs on from one test to the next;
    // expectations use differences or now(), not fixed times.
    ManualClock clock;
    QTemporaryDir files;
    // Handed to the registry in init() and not deleted here; a test that removes BannerSettings
    // must not use it afterwards.
    FakeBanner* banner = nullptr;

    // Four coloured pictures and a file that is no picture.
    QStringList pictures(int n)
    {
        static const QColor colours[] = { "#E53935", "#43A047", "#1E88E5", "#FDD835" };
        QStringList paths;
        for (int i = 0; i < n; ++i) {
            QImage image(320, 180, QImage::Format_RGB32);
            // Neighbouring slides differ in colour; a fifth would be red again, as 4 % 4 is 0.
            image.fill(colours[i % 4]);
            // The directory is shared by all tests, so slide0.png is written anew each time under
            // the same path.
            paths << files.filePath(QStringLiteral("slide%1.png").arg(i));
            image.save(paths.last());
        }
        return paths;
    }
    // Gives a path that exists but holds no decodable media. The QFile closes, and so flushes,
    // when it goes out of scope; fileName() is the full path it was built with.
    QString existingFile(const QString& name)
    {
        QFile file(files.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write("not a picture");
        return file.fileName();
    }

private slots:
    void init()
    {
        terminal = std::make_unique<SignedOutTerminal>();
        Clock::setInstance(&clock);
        banner = new FakeBanner;
        ServiceRegistry::instance().put<BannerSettings>(banner);
    }
    void cleanup()
    {
        // The reverse of init(): registry, clock, terminal. Test mode is switched off here and not
        // in the test that enables it, because a failing QVERIFY returns early and would skip it
        // there.
        ServiceRegistry::instance().reset();
        QStandardPaths::setTestModeEnabled(false);
        Clock::setInstance(nullptr);
        terminal.reset();
    }

    void chooses_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("images");
        QTest::addColumn<bool>("withVideo");
        QTest::addColumn<QString>("mode");
        // A video banner without a path does not fall back to the two images; it goes to the
        // default banner.
        QTest::newRow("video without a path, images set") << "video" << 2 << false << "default";
        QTest::newRow("video") << "video" << 2 << true << "video";
        QTest::newRow("slideshow") << "slideshow" << 2 << true << "slideshow";
        QTest::newRow("slideshow without images") << "slideshow" << 0 << true << "default";
    }
    void chooses()
    {
        QFETCH(QString, type);
        QFETCH(int, images);
        QFETCH(bool, withVideo);
        QFETCH(QString, mode);
        banner->type = type;
        banner->images = pictures(images);
        // The file is only text, yet videoFailed() is expected to stay false: at this level it is
        // enough that the file exists.
        banner->video = withVideo ? existingFile("intro.mp4") : QString();
        HomeBannerController home;
        QCOMPARE(home.mode(), mode);
        // Outside the slideshow the controller offers no images, although the video rows have two
        // set.
        QCOMPARE(home.images().size(), mode == "slideshow" ? images : 0);
        QVERIFY(!home.videoFailed());
    }

    void withoutSettingsTheDefaultBanner()
    {
        ServiceRegistry::instance().remove<BannerSettings>();
        HomeBannerController home;
        QCOMPARE(home.mode(), QStringLiteral("default"));
        QVERIFY(home.defaultBanner().isEmpty()); // the installation's picture is not beside the test
    }

    void typeChangedOnTheSettingsPageSwitchesAtOnce()
    {
        // The fake's type starts as "slideshow", so the controller begins with a running cycle for
        // the change to stop.
        banner->images = pictures(2);
        HomeBannerController home;
        QSignalSpy pages(&home, &HomeBannerController::pageChanged);
        banner->type = QStringLiteral("video");
        banner->video = files.filePath("missing.mp4");
        // All fields are set before the one signal, so the controller never reads the new type
        // with the old path.
        banner->edited();
        QCOMPARE(home.mode(), QStringLiteral("video"));
        QVERIFY(home.videoFailed()); // a file that is not there
        // Drops page changes made by the switch itself; only those of the following 20 s, four
        // slide durations of 5 s, count.
        pages.clear();
        clock.advance(20000); // the slideshow's cycle went with it
        QVERIFY(pages.isEmpty());
    }

    // Media picked on the banner page reach the idle screen at once through
    // the view the composition root registers.
    void pickedMediaShowAtOnce()
    {
        ServiceRegistry& registry = ServiceRegistry::instance();
        // The fake has to leave first, since registerController() supplies the BannerSettings
        // under test here.
        registry.remove<BannerSettings>();
        // Sends the standard writable locations to test directories, away from the user's own
        // data.
        QStandardPaths::setTestModeEnabled(true);
        // Shared, so the test can change the answer between picks while the controller holds the
        // picker.
        auto picker = std::make_shared<HomeTestPicker>();
        auto* page = registry.put(new SettingsController(Preferences::instance(), picker));
        BannerSettingsWiring::registerController(Preferences::instance());
        QCOMPARE(BannerSettingsWiring::controller(), page);
        HomeBannerController home;
        QCOMPARE(home.mode(), QStringLiteral("default"));

        picker->answer = pictures(2);
        // Spins the event loop until the task ends, so the checks can follow directly.
        QCoro::waitFor(page->addMediaTask());
        QCOMPARE(home.mode(), QStringLiteral("slideshow"));
        QCOMPARE(home.images().size(), 2);
        // A picked slide0.png is kept under the clock's milliseconds and its own name. The manual
        // clock stands still meanwhile, so the name can be worked out afterwards.
        QVERIFY(home.images().first().endsWith(QStringLiteral("/banners/%1_slide0.png")
                .arg(clock.now().toMSecsSinceEpoch())));

        page->setBannerType(QStringLiteral("video")); // no video yet: the default banner
        QCOMPARE(home.mode(), QStringLiteral("default"));
        picker->answer = { existingFile("intro.mp4") };
        QCoro::waitFor(page->addMediaTask());
        QCOMPARE(home.mode(), QStringLiteral("video"));
        // The page holds a local path, the home controller a URL string.
        QCOMPARE(home.video(), QUrl::fromLocalFile(page->bannerVideo()).toString());
        QVERIFY(!home.videoFailed());
        page->clearVideo();
        QCOMPARE(home.mode(), QStringLiteral("default"));
        // Neither the change of type nor clearing the video touched the images: both are back.
        page->setBannerType(QStringLiteral("slideshow"));
        QCOMPARE(home.images().size(), 2);
    }

    void slideshowCycle_data()
    {
        QTest::addColumn<int>("images");
        QTest::addColumn<int>("swipeTo"); // -1: no swipe
        // The index expected after each turn, in order. From page 2 of four the next are 3 and
        // then 0.
        QTest::addColumn<QList<int>>("pages");
        QTest::newRow("four at 3 s") << 4 << -1 << QList<int> { 1, 2, 3, 0, 1 };
        // A single image still goes through a turn, from page 0 to page 0.
        QTest::newRow("one image") << 1 << -1 << QList<int> { 0, 0 };
        QTest::newRow("swiped to 2") << 4 << 2 << QList<int> { 3, 0 };
        QTest::newRow("swiped to the last") << 4 << 3 << QList<int> { 0, 1 };
    }
    void slideshowCycle()
    {
        QFETCH(int, images);
        QFETCH(int, swipeTo);
        QFETCH(QList<int>, pages);
        banner->seconds = 3;
        banner->images = pictures(images);
        HomeBannerController home;
        QCOMPARE(home.currentIndex(), 0);
        if (swipeTo >= 0)
            home.swipedTo(swipeTo);
        for (int expected : pages) {
            // Pins the turn to the millisecond: nothing at 2999, under way at 3000. The next 3 s
            // count from the end of the turn, so one round takes 3000 + kTurnMs.
            clock.advance(2999);
            QVERIFY(!home.transitioning());
            clock.advance(1);
            QVERIFY(home.transitioning());
            QCOMPARE(home.currentIndex(), expected);
            clock.advance(HomeBannerController::kTurnMs);
            QVERIFY(!home.transitioning());
        }
    }

    // A 12 MP banner, in the slideshow and as the installation's default
    // picture (set on the screen: the test has no installation), is decoded
    // at the size the screen shows it.
    void bannersDecodeAtShownSize_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("picture");
        QTest::newRow("slideshow") << "slideshow" << "homeSlidePicture";
        QTest::newRow("default") << "none" << "homeDefaultPicture";
    }
    void bannersDecodeAtShownSize()
    {
        QFETCH(QString, type);
        QFETCH(QString, picture);
        const QString address = ShownPictures::oversized();
        banner->type = type;
        // The settings hold local paths, while the helper gives a URL.
        banner->images = { QUrl(address).toLocalFile() };
        PinEntryController pin(QStringLiteral("4821"));
        AppNavigator nav;
        nav.replaceAll("/home");
        // Declared after the pin and the navigator, so it is destroyed before them: the QML holds
        // pointers to both.
        QmlScreenHarness h;
        QQuickItem* root = h.load(QUrl("qrc:/Brelvo/App/qml/HomeScreen.qml"),
            { { "navigator", QVariant::fromValue(&nav) }, { "pin", QVariant::fromValue(&pin) } }, { 1280, 800 });
        QVERIFY2(root, qPrintable(h.warningReport()));
        h.settle();
        QQuickItem* shown = visualItem(root, picture);
        QVERIFY(shown);
        if (type == "none")
            shown->setProperty("address", address);
        // An empty answer means the size is right; otherwise it is the reason to print.
        const QString why = ShownPictures::decodedAtShownSize(shown);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warningReport()));
    }

    void screens_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("shows");
        QTest::newRow("slideshow") << "slideshow" << "homeSlideshow";
        QTest::newRow("video error") << "video" << "homeVideoError";
        QTest::newRow("default") << "none" << "homeDefaultBanner";
    }
    void screens()
    {
        QFETCH(QString, type);
        QFETCH(QString, shows);
        banner->type = type;
        banner->seconds = 3;
        // Three good pictures and a broken one make four slides, the broken one at index 3.
        banner->images = pictures(3) << existingFile("broken.png");
        banner->video = files.filePath("missing.mp4");
        PinEntryController pin(QStringLiteral("4821"));
        AppNavigator nav;
        nav.replaceAll("/home");
        QmlScreenHarness h;
        // The image reader's own complaint about the file that is no picture.
        h.expectWarning(QStringLiteral("broken.png: Unsupported image format"));
        QQuickItem* root = h.load(QUrl("qrc:/Brelvo/App/qml/HomeScreen.qml"),
            { { "navigator", QVariant::fromValue(&nav) }, { "pin", QVariant::fromValue(&pin) } },
            { 1280, 800 });
        QVERIFY2(root, qPrintable(h.warningReport()));
        h.settle();
        QQuickItem* shown = visualItem(root, shows);
        QVERIFY2(shown && shown->isVisible(), qPrintable(h.warningReport()));
        QQuickItem* bar = visualItem(root, "touchToStart");
        // With the next check this puts the bar at y = 720, flush with the bottom of the 800 high
        // window.
        QCOMPARE(bar->height(), 80.0);
        QCOMPARE(bar->y() + bar->height(), 800.0);
        if (type == "slideshow") {
            // The fourth file is no picture: its page shows the broken-image sign.
            auto* list = shown;
            // The clock starts the turn; the list reaches its place through the event loop, hence
            // the polling. Each page is 1280 wide, so page 1 is at 1280.
            clock.advance(3000);
            QTRY_COMPARE(list->property("contentX").toReal(), 1280.0);
            h.grab().save(QDir::temp().filePath("brelvo_home_slideshow_page1.png"));
            // Each 800 ms and 3000 ms pair brings one more turn: pages 2 and 3, ending at 3 * 1280
            // = 3840.
            clock.advance(800);
            clock.advance(3000);
            clock.advance(800);
            clock.advance(3000);
            QTRY_COMPARE(list->property("contentX").toReal(), 3 * 1280.0);
            QQuickItem* last = visualItem(root, "homeSlide3");
            QVERIFY(last);
            QTRY_VERIFY(visualItem(last, "homeSlideBroken")->isVisible());
            // The sign must belong to the broken slide alone, so its good neighbour is checked
            // too.
            QVERIFY(!visualItem(visualItem(root, "homeSlide2"), "homeSlideBroken")->isVisible());
        }
        // Pictures for looking at; no check compares them. The tag "video error" gives
        // brelvo_home_video_error.png.
        h.grab().save(QDir::temp().filePath(
            "brelvo_home_" + QString(QTest::currentDataTag()).replace(' ', '_') + ".png"));

        // "Touch to Start" opens the selling screen over the home screen.
        QTest::mouseClick(h.window(), Qt::LeftButton, {}, bar->mapToScene(QPointF(640, 40)).toPoint());
        // The route is pushed, not replaced: "/home" stays beneath.
        QTRY_COMPARE(nav.history(), (QStringList { "/home", "/menu" }));
        // A double tap on the banner opens the Settings PIN.
        const QPoint middle(640, 300);
        // Only the home screen is loaded here, so it still takes taps after the push. The point at
        // y = 300 is well above the bar.
        QTest::mouseDClick(h.window(), Qt::LeftButton, {}, middle);
        QTRY_VERIFY(h.findInWindow("pinBox0") && h.findInWindow("pinBox0")->isVisible());
        // The PIN opens without a route of its own, so the history is unchanged.
        QCOMPARE(nav.history(), (QStringList { "/home", "/menu" }));
        if (type == "none")
            h.grab().save(QDir::temp().filePath("brelvo_home_pin.png"));
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warningReport()));
    }
};
// The screen tests open a window, which needs a GUI application.
QTEST_MAIN(TestHomeScreen)
#include "tst_home_screen.moc"
