/*
 * Exercises SettingsController as the keeper of the banner settings, first directly and then
 * through the QML page. init() fixes the clock and builds Preferences on a file plus a stub
 * picker; a test may seed the preferences, then calls makeController() to load them and acts by
 * method calls or mouse clicks. Picked media is copied into the banner folder under names that
 * carry the clock's time, so a fixed clock makes each path predictable. Results are read back
 * through a second Preferences on the same file, which shows what reached the disk and not just
 * what the controller holds.
 */
#include "AppSnackbar.h"
#include "BannerMediaPicker.h"
#include "Clock.h"
#include "Preferences.h"
#include "QmlScreenHarness.h"
#include "ScreenGrabs.h"
#include "ServiceRegistry.h"
#include "SettingsController.h"
#include "SignedOutTerminal.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
const QUrl kBannerPage("qrc:/Brelvo/Settings/qml/BannerSettings.qml");
const QDateTime kBannerNow(QDate(2026, 5, 3), QTime(9, 7), Qt::UTC);

// Answers every pick with the files it was given; empty: cancelled.
class StubBannerPicker : public BannerMediaPicker {
public:
    QStringList answer;
    QList<Kind> asked;
    // The answer is given without suspending, so a pick is over as soon as it is awaited. asked
    // records which kind the controller wanted.
    QCoro::Task<QStringList> pick(Kind kind) override
    {
        asked << kind;
        co_return answer;
    }
};

// A file that cannot be opened reads as empty bytes, so a before-and-after comparison also holds
// when the preferences file has not been written yet.
QByteArray bannerFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void saveBannerPng(QmlScreenHarness& harness, const QString& name)
{
    // A failed QVERIFY in a helper returns from the helper alone: the test is marked as failed,
    // but the caller carries on.
    QVERIFY(saveScreenGrab(harness, QStringLiteral("settings"), QStringLiteral("banner-") + name));
}

void tapBannerItem(QmlScreenHarness& harness, QQuickItem* item)
{
    // Stops here on a missing item, so a wrong object name shows as a test failure and not as a
    // crash in the next line.
    QVERIFY(item);
    // The click goes to the item's centre, turned into scene coordinates because mouseClick()
    // expects a position in the window.
    const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, at);
}

}

// The idle banner's settings over a preferences file and a documents folder
// of the test's own, with a picker that answers sample files; grabs go to
// build/screens/settings.
class TestBannerSettings : public QObject {
    Q_OBJECT
    std::unique_ptr<SignedOutTerminal> terminal;
    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<QTemporaryDir> picked;
    std::unique_ptr<Preferences> prefs;
    // Shared with the controller, so a test can change the answer after the controller has been
    // built.
    std::shared_ptr<StubBannerPicker> picker;
    // Built on a reference to *prefs, so it has to be gone before prefs is.
    std::unique_ptr<SettingsController> banner;

    QString sample(const QString& name)
    {
        const QString path = picked->filePath(name);
        if (name.endsWith(QLatin1String(".png"))) {
            QImage image(480, 200, QImage::Format_RGB32);
            // Names starting with "a" get a different colour from the rest, so two samples can be
            // told apart in the grabs.
            image.fill(name.startsWith('a') ? QColor("#E53935") : QColor("#1E88E5"));
            image.save(path);
        } else {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            // The copy is by bytes, so a video sample needs no real content.
            file.write("not really a video");
        }
        return path;
    }
    // The path a copy is expected to get. With the fixed clock, "a.png" becomes
    // "1777799220000_a.png" in the banner folder.
    QString copyNamed(const QString& name, qint64 ms = kBannerNow.toMSecsSinceEpoch()) const
    {
        return QDir(SettingsController::bannerFolder())
            .absoluteFilePath(QString::number(ms) + '_' + name);
    }
    void makeController()
    {
        banner = std::make_unique<SettingsController>(*prefs, picker);
        // The registry would load the controller on registration. This one is not registered, so
        // the call is made by hand.
        banner->onInit();
    }
    // The store as the next start reads it.
    QJsonValue storedAfterRestart(const QString& key) const
    {
        // A separate object shares no memory with prefs, so a value that was set but not written
        // cannot show up here. A key never stored comes back undefined.
        Preferences again(prefs->filePath());
        again.load();
        return again.value(key);
    }
    QStringList storedImages() const
    {
        QStringList out;
        for (const QJsonValue& v : storedAfterRestart(SettingsController::kImages).toArray())
            out << v.toString();
        return out;
    }
    // Runs one whole add. The answer has to be in place before the task is created, and waitFor()
    // returns when the task has finished, so callers can check results at once.
    void addNow(const QStringList& files)
    {
        picker->answer = files;
        auto task = banner->addMediaTask();
        QCoro::waitFor(std::move(task));
    }

private slots:
    void init()
    {
        terminal = std::make_unique<SignedOutTerminal>();
        // Makes QStandardPaths give test locations instead of the user's real ones.
        QStandardPaths::setTestModeEnabled(true);
        clock = std::make_unique<ManualClock>(kBannerNow);
        // Clock keeps a plain pointer; cleanup() clears it before the clock is destroyed.
        Clock::setInstance(clock.get());
        picked = std::make_unique<QTemporaryDir>();
        prefs = std::make_unique<Preferences>(QDir::home().filePath("banner-prefs.json"));
        picker = std::make_shared<StubBannerPicker>();
        // The snackbar is shared by the whole process. A notice left from an earlier test would
        // upset the checks that none is showing.
        AppSnackbar::instance().reset();
    }
    void cleanup()
    {
        // Order matters: a controller leaving the registry writes its values to the preferences,
        // so both the test's own controller and the registry are emptied while prefs still exists.
        banner.reset();
        ServiceRegistry::instance().reset();
        AppSnackbar::instance().reset();
        picker.reset();
        prefs.reset();
        picked.reset();
        Clock::setInstance(nullptr);
        clock.reset();
        QStandardPaths::setTestModeEnabled(false);
        terminal.reset();
    }

    // The copies go below the test's own home, never the user's.
    void copiesStayInTheTestsDocumentsFolder()
    {
        QVERIFY(SettingsController::bannerFolder().startsWith(QDir::homePath()));
        QVERIFY(SettingsController::bannerFolder().endsWith(QStringLiteral("/banners")));
    }

    void loadsStoredValuesOrDefaults_data()
    {
        QTest::addColumn<QJsonObject>("stored");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QStringList>("images");
        QTest::addColumn<QString>("video");
        // The defaults when nothing is stored: a slideshow with five seconds per image.
        QTest::newRow("nothing stored") << QJsonObject() << "slideshow" << 5 << QStringList() << "";
        // A stored duration of 4 is taken as it is. The test creates no files at the listed paths,
        // so loading must not drop entries it cannot find on disk.
        QTest::newRow("stored, an odd duration kept")
            << QJsonObject { { "banner_type", "video" }, { "slide_duration", 4 },
                   { "banner_images", QJsonArray { "/b/1_a.png", "/b/2_b.png" } },
                   { "banner_video", "/b/3_v.mp4" } }
            << "video" << 4 << QStringList { "/b/1_a.png", "/b/2_b.png" } << "/b/3_v.mp4";
    }
    void loadsStoredValuesOrDefaults()
    {
        QFETCH(QJsonObject, stored);
        QFETCH(QString, type);
        QFETCH(int, seconds);
        QFETCH(QStringList, images);
        QFETCH(QString, video);
        // Seeded before the controller is made, because the values are read in onInit().
        QVERIFY(prefs->setValues(stored));
        makeController();
        QCOMPARE(banner->bannerType(), type);
        QCOMPARE(banner->slideDuration(), seconds);
        QCOMPARE(banner->bannerImages(), images);
        QCOMPARE(banner->bannerVideo(), video);
    }

    // Type and duration reach the store the moment they are chosen; no
    // value changes nothing.
    void choicesAreStoredAtOnce()
    {
        makeController();
        QSignalSpy changed(banner.get(), &SettingsController::bannerChanged);
        banner->setBannerType("video");
        banner->setSlideDuration(7);
        // One signal for each setter. The count is checked again after the empty type below and
        // must still be 2.
        QCOMPARE(changed.size(), 2);
        QCOMPARE(storedAfterRestart("banner_type").toString(), QStringLiteral("video"));
        QCOMPARE(storedAfterRestart("slide_duration").toInt(), 7);
        banner->setBannerType(QString());
        QCOMPARE(banner->bannerType(), QStringLiteral("video"));
        QCOMPARE(changed.size(), 2);
    }

    // Each picked image is copied as "<ms>_<name>" in the picker's order;
    // the same file again is a second copy; the picked file stays as it was.
    void addedImagesAreCopiedIntoBanners()
    {
        makeController();
        const QString a = sample("a.png");
        const QString b = sample("b.png");
        const QByteArray original = bannerFileBytes(a);
        // Both files are copied at the same clock time and share the number in front; only their
        // own names keep the copies apart.
        addNow({ a, b });
        // Moves the clock by one millisecond. Without it the second copy of "a.png" would get the
        // same name as the first.
        clock->advance(1);
        addNow({ a });
        const QStringList expected { copyNamed("a.png"), copyNamed("b.png"),
            copyNamed("a.png", kBannerNow.toMSecsSinceEpoch() + 1) };
        QCOMPARE(banner->bannerImages(), expected);
        QCOMPARE(storedImages(), expected);
        for (const QString& copy : expected)
            QVERIFY2(QFile::exists(copy), qPrintable(copy));
        // The copy is compared byte for byte, so an image that was decoded and saved again would
        // not pass.
        QCOMPARE(bannerFileBytes(expected.at(2)), original);
        QCOMPARE(bannerFileBytes(a), original);
        QCOMPARE(picker->asked,
            QList<BannerMediaPicker::Kind>(
                { BannerMediaPicker::Kind::Images, BannerMediaPicker::Kind::Images }));
        QVERIFY(!AppSnackbar::instance().showing());
    }

    // Any type but "slideshow" picks one video; the images stay.
    void aVideoIsCopiedAndStored()
    {
        QVERIFY(prefs->setValues(
            { { "banner_type", "video" }, { "banner_images", QJsonArray { "/b/1_a.png" } } }));
        makeController();
        // The picker hands back two files, but a video pick uses the first alone: "b.png" must not
        // be copied.
        addNow({ sample("intro.mp4"), sample("b.png") });
        QCOMPARE(picker->asked, QList<BannerMediaPicker::Kind>({ BannerMediaPicker::Kind::Video }));
        QCOMPARE(banner->bannerVideo(), copyNamed("intro.mp4"));
        QCOMPARE(storedAfterRestart("banner_video").toString(), copyNamed("intro.mp4"));
        QVERIFY(QFile::exists(copyNamed("intro.mp4")));
        QVERIFY(!QFile::exists(copyNamed("b.png")));
        QCOMPARE(banner->bannerImages(), QStringList { "/b/1_a.png" });
    }

    void aCancelledPickerChangesNothing()
    {
        makeController();
        const QByteArray before = bannerFileBytes(prefs->filePath());
        QSignalSpy changed(banner.get(), &SettingsController::bannerChanged);
        addNow({});
        QVERIFY(changed.isEmpty());
        QCOMPARE(bannerFileBytes(prefs->filePath()), before);
        // The folder is not created until there is something to copy.
        QVERIFY(!QFileInfo::exists(SettingsController::bannerFolder()));
        QVERIFY(!AppSnackbar::instance().showing());
    }

    // A copy that fails ends the add with the error notice; the copies made
    // before it stay, and the store catches up at the next change.
    void aFailingCopyKeepsTheEarlierCopies_data()
    {
        QTest::addColumn<bool>("folderIsAFile");
        QTest::addColumn<int>("kept");
        // "a.png" is copied before the missing file is reached, so one image is kept. With the
        // folder blocked not even the first copy succeeds.
        QTest::newRow("second file gone") << false << 1;
        QTest::newRow("banners taken by a file") << true << 0;
    }
    void aFailingCopyKeepsTheEarlierCopies()
    {
        QFETCH(bool, folderIsAFile);
        QFETCH(int, kept);
        makeController();
        if (folderIsAFile) {
            // Puts an ordinary file where the folder should be, so that the folder cannot be
            // created. Its parent has to exist first.
            QDir().mkpath(QFileInfo(SettingsController::bannerFolder()).absolutePath());
            QFile blocker(SettingsController::bannerFolder());
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        // Registered before the add, since the warning is logged during it. QTest also fails the
        // test if it never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Error adding media: "));
        addNow({ sample("a.png"), picked->filePath("gone.png") });
        // The controller lists the copy already made, while the store still has no "banner_images"
        // at all.
        QCOMPARE(banner->bannerImages().size(), kept);
        QVERIFY(storedAfterRestart("banner_images").isUndefined());
        const AppSnackbar& notice = AppSnackbar::instance();
        QVERIFY(notice.showing());
        QCOMPARE(notice.title(), QStringLiteral("Error"));
        QCOMPARE(notice.message(), QStringLiteral("Failed to add media. Please try again."));
        QVERIFY(!notice.atTop());
        if (folderIsAFile)
            return;
        clock->advance(5);
        addNow({ sample("b.png") });
        // The next successful add writes the full list, so "a.png" from the failed add reaches the
        // store together with the new copy.
        QCOMPARE(storedImages(),
            QStringList(
                { copyNamed("a.png"), copyNamed("b.png", kBannerNow.toMSecsSinceEpoch() + 5) }));
    }

    // Only copies in "banners" are deleted; any other stored path (an
    // edited store, a way out with "..", a look-alike folder) just leaves
    // the list, and a copy already gone is no error.
    void deletingTouchesOnlyOwnCopies_data()
    {
        QTest::addColumn<bool>("video");
        QTest::addColumn<QString>("where"); // "own", "gone", "outside", "dotdot", "lookalike"
        QTest::addColumn<bool>("fileDeleted");
        for (bool video : { false, true }) {
            const char* kind = video ? "video, " : "image, ";
            QTest::newRow(QByteArray(kind).append("own copy")) << video << "own" << true;
            // fileDeleted is true here although there is nothing to delete; what counts is that no
            // file is there afterwards and no error is shown.
            QTest::newRow(QByteArray(kind).append("copy already gone")) << video << "gone" << true;
            QTest::newRow(QByteArray(kind).append("outside the folder"))
                << video << "outside" << false;
            QTest::newRow(QByteArray(kind).append("out with ..")) << video << "dotdot" << false;
            QTest::newRow(QByteArray(kind).append("look-alike folder"))
                << video << "lookalike" << false;
        }
    }
    void deletingTouchesOnlyOwnCopies()
    {
        QFETCH(bool, video);
        QFETCH(QString, where);
        QFETCH(bool, fileDeleted);
        const QString folder = SettingsController::bannerFolder();
        QDir().mkpath(folder);
        // The look-alike folder's path begins with the banner folder's path, so a simple prefix
        // comparison would take its files for own copies.
        QDir().mkpath(folder + "2");
        QString path;
        QString file; // what lies on disk
        if (where == "own" || where == "gone")
            path = file = QDir(folder).filePath("1_a.png");
        else if (where == "outside")
            path = file = sample("a.png");
        else if (where == "dotdot") {
            // The stored path starts inside the banner folder but leads to a file beside it. file
            // holds the direct path, so its survival can be checked separately.
            file = QDir(QFileInfo(folder).absolutePath()).filePath("secret.png");
            path = folder + "/../secret.png";
        } else
            path = file = folder + "2/1_a.png";
        // For "outside" the sample already lies at that path, so this copy changes nothing. "gone"
        // is skipped to leave the path empty.
        if (where != "gone")
            QFile::copy(sample("a.png"), file);
        const QString other = QDir(folder).filePath("2_b.png");
        // The path goes into the image list in the video rows too, so that clearVideo() can be
        // shown to leave the images alone.
        QVERIFY(prefs->setValues({ { "banner_type", video ? "video" : "slideshow" },
            { "banner_images", QJsonArray { path, other } },
            { "banner_video", video ? path : QString() } }));
        makeController();
        QSignalSpy changed(banner.get(), &SettingsController::bannerChanged);
        if (video)
            banner->clearVideo();
        else
            banner->removeImage(path);
        // The file must be gone for "own" and "gone", and still there for the three rows whose
        // path lies outside the folder.
        QCOMPARE(QFileInfo::exists(file), !fileDeleted && where != "gone");
        // One signal is expected even when no file was deleted, since the stored value has
        // changed.
        QCOMPARE(changed.size(), 1);
        QVERIFY(!AppSnackbar::instance().showing());
        if (video) {
            QCOMPARE(banner->bannerVideo(), QString());
            QCOMPARE(storedAfterRestart("banner_video").toString(), QString());
            QCOMPARE(banner->bannerImages(), QStringList({ path, other }));
        } else {
            QCOMPARE(banner->bannerImages(), QStringList { other });
            QCOMPARE(storedImages(), QStringList { other });
        }
    }

    // Everything is stored as it changes: "Apply Changes" only confirms.
    void applyChangesWritesNothing()
    {
        makeController();
        banner->setSlideDuration(3);
        // Taken after the duration is set, so that write is already in the snapshot and a further
        // one would show as a difference.
        const QByteArray before = bannerFileBytes(prefs->filePath());
        QSignalSpy changed(banner.get(), &SettingsController::bannerChanged);
        banner->applyChanges();
        QCOMPARE(bannerFileBytes(prefs->filePath()), before);
        // The signal is sent although no value has changed.
        QCOMPARE(changed.size(), 1);
        const AppSnackbar& notice = AppSnackbar::instance();
        QCOMPARE(notice.title(), QStringLiteral("Success"));
        QCOMPARE(notice.message(), QStringLiteral("Settings saved successfully"));
        QVERIFY(notice.atTop());
        QCOMPARE(notice.durationMs(), 2000);
    }

    // Leaving the registry stores all four values once more.
    void leavingTheRegistryStoresEverything()
    {
        // The registry takes over the pointer. registered must not be used after remove() below.
        auto* registered = ServiceRegistry::instance().put(new SettingsController(*prefs, picker));
        QCOMPARE(registered->bannerType(), QStringLiteral("slideshow")); // loaded on registration
        // Loading the defaults does not write them, so the values found after remove() were stored
        // by the removal itself.
        QVERIFY(storedAfterRestart("banner_type").isUndefined());
        QVERIFY(ServiceRegistry::instance().remove<SettingsController>());
        QCOMPARE(storedAfterRestart("banner_type").toString(), QStringLiteral("slideshow"));
        QCOMPARE(storedAfterRestart("slide_duration").toInt(), 5);
        QCOMPARE(storedAfterRestart("banner_images").toArray(), QJsonArray());
        QCOMPARE(storedAfterRestart("banner_video").toString(), QString());
        // Leaving the registry shows the same "Success" notice at the top as applying the changes
        // does.
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Success"));
        QVERIFY(AppSnackbar::instance().atTop());
    }

    // ------------------------------------------------------------ the page

    // The duration card and the button follow the type; the type cards
    // store the choice.
    void pageFollowsTheType()
    {
        // 7 differs from the default of 5, so the selected option further down shows that the page
        // uses the loaded value.
        QVERIFY(prefs->setValues({ { "slide_duration", 7 } }));
        makeController();
        addNow({ sample("a.png"), sample("b.png") });
        QmlScreenHarness harness;
        QVERIFY2(harness.load(kBannerPage, { { "controller", QVariant::fromValue(banner.get()) } },
                     { 1280, 1100 }),
            qPrintable(harness.warningReport()));
        harness.settle();
        saveBannerPng(harness, "slideshow");
        QVERIFY(harness.findInWindow("option:7 Seconds")->property("selected").toBool());
        QVERIFY(!harness.findInWindow("option:5 Seconds")->property("selected").toBool());
        QVERIFY(shownOnScreen(
            harness.findInWindow("media:" + QFileInfo(copyNamed("b.png")).fileName())));
        QCOMPARE(harness.findInWindow("addMedia")->property("text").toString(),
            QStringLiteral("Add Image"));
        QVERIFY(shownOnScreen(harness.findInWindow("durationCard")));

        // A click on the type card has to reach the file without "Apply Changes"; the next line
        // checks that at once.
        tapBannerItem(harness, harness.findInWindow("option:Video"));
        QCOMPARE(storedAfterRestart("banner_type").toString(), QStringLiteral("video"));
        harness.settle();
        QVERIFY(!shownOnScreen(harness.findInWindow("durationCard")));
        QCOMPARE(harness.findInWindow("addMedia")->property("text").toString(),
            QStringLiteral("Select Video"));
        QVERIFY(!shownOnScreen(
            harness.findInWindow("media:" + QFileInfo(copyNamed("b.png")).fileName())));
        QCOMPARE(storedAfterRestart("slide_duration").toInt(), 7); // hidden, still stored

        // Goes through the page's own button instead of addNow(), so the new row is waited for:
        // the page may show it some time after the click.
        picker->answer = { sample("intro.mp4") };
        tapBannerItem(harness, harness.findInWindow("addMedia"));
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(harness.findInWindow(
                                     "media:" + QFileInfo(copyNamed("intro.mp4")).fileName())),
            10000);
        saveBannerPng(harness, "video");
        // Comes last so that a QML warning raised at any point of the test makes it fail.
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // The delete button asks first: "Cancel" keeps the file, "Delete"
    // deletes the copy and rewrites the list.
    void deleteAsksFirst()
    {
        makeController();
        addNow({ sample("a.png"), sample("b.png") });
        const QString first = copyNamed("a.png");
        const QString name = QFileInfo(first).fileName();
        QmlScreenHarness harness;
        QVERIFY2(harness.load(kBannerPage, { { "controller", QVariant::fromValue(banner.get()) } },
                     { 1280, 900 }),
            qPrintable(harness.warningReport()));
        harness.settle();
        QQuickItem* row = harness.findInWindow("media:" + name);
        QVERIFY(row);
        // Searched for below this row, because each media row may have a delete button of the same
        // name.
        tapBannerItem(harness, row->findChild<QQuickItem*>("deleteMedia"));
        QQuickItem* message = nullptr;
        // The lookup is part of the retried expression: it is repeated until the dialog is on
        // screen, and message then holds the item found.
        QTRY_VERIFY_WITH_TIMEOUT(
            (message = harness.findInWindow("deleteMessage")) && shownOnScreen(message), 10000);
        QCOMPARE(message->property("text").toString(),
            QStringLiteral("Are you sure you want to delete \"%1\"?").arg(name));
        harness.settle();
        saveBannerPng(harness, "delete-dialog");

        tapBannerItem(harness, harness.findInWindow("deleteCancel"));
        QTRY_VERIFY_WITH_TIMEOUT(!shownOnScreen(harness.findInWindow("deleteMessage")), 10000);
        QVERIFY(QFile::exists(first));
        QCOMPARE(banner->bannerImages().size(), 2);

        // The same row item can be used again because "Cancel" left the list as it was.
        tapBannerItem(harness, row->findChild<QQuickItem*>("deleteMedia"));
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(harness.findInWindow("deleteMessage")), 10000);
        harness.settle();
        tapBannerItem(harness, harness.findInWindow("deleteConfirm"));
        // Waits for the list to change. The file check that follows does not wait, so the copy has
        // to be deleted by the time the shorter list is visible.
        QTRY_COMPARE_WITH_TIMEOUT(
            banner->bannerImages(), QStringList { copyNamed("b.png") }, 10000);
        QVERIFY(!QFile::exists(first));
        QCOMPARE(storedImages(), QStringList { copyNamed("b.png") });
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // "Apply Changes" on the page confirms at the top.
    void applyFromThePage()
    {
        makeController();
        QmlScreenHarness harness;
        QVERIFY2(harness.load(kBannerPage, { { "controller", QVariant::fromValue(banner.get()) } },
                     { 1280, 900 }),
            qPrintable(harness.warningReport()));
        harness.settle();
        tapBannerItem(harness, harness.findInWindow("applyChanges"));
        QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("Settings saved successfully"));
        // Even from the page the button stores nothing: the untouched default type is still
        // missing from the file.
        QVERIFY(storedAfterRestart("banner_type").isUndefined());
    }
};

// The page tests open a window and send mouse clicks, so this needs a full GUI application object.
QTEST_MAIN(TestBannerSettings)
#include "tst_banner_settings.moc"
