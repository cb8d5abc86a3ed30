/*
 * Checks the cap on decoded pictures and the refusal of pictures that declare huge sizes, from
 * direct cache calls up to QML fed by a local fake server. The cache is one instance shared by the
 * whole process, so cleanup() empties it and puts the start-up limits back after a test. The _data
 * functions fill rows for the test of the same name, which runs once for each row. The QML tests
 * load an inline document, wait until its status or counters settle, then compare them with the
 * cache, the memory growth or the requests the server saw.
 */
#include "FakeBackOffice.h"
#include "HostilePictures.h"
#include "LowEndTuning.h"
#include "PictureCache.h"
#include "PictureProvider.h"
#include "QmlScreenHarness.h"

#include <QBuffer>
#include <QQuickImageResponse>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The cap on decoded pictures, and the screens' pictures going through it.
class TestPictureCache : public QObject {
    Q_OBJECT

    static QImage picture(int side) { return QImage(side, side, QImage::Format_ARGB32); }

private slots:
    // Qt Test runs this after each test and each data row, also when a check failed, so the tiny
    // limits of one row don't reach the next.
    void cleanup()
    {
        PictureCache::instance().clear();
        LowEndTuning::limitImageCache();
    }

    void startUpSetsTheCaps()
    {
        // Limits of 1 go in first, so the comparisons pass only if limitImageCache() writes both
        // values itself and doesn't merely find them already set.
        PictureCache::instance().setLimits(1, 1);
        LowEndTuning::limitImageCache();
        QCOMPARE(PictureCache::instance().maxBytes(), qint64(64 * 1024 * 1024));
        QCOMPARE(PictureCache::instance().maxCount(), 300);
    }

    // Pictures inserted in order; `touched` is looked up again before the last.
    void capsHold_data()
    {
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<int>("maxCount");
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("inserted");
        // -1 means that no picture is looked up again.
        QTest::addColumn<int>("touched");
        QTest::addColumn<int>("kept");
        // Numbers that must be missing afterwards; the rows name the first and last of the dropped
        // range, as 0 and 9 when 310 go in and 300 stay.
        QTest::addColumn<QList<int>>("gone");
        const qint64 mib = 1024 * 1024;
        // 10 x 10 ARGB: 400 bytes; 512 x 512: 1 MiB.
        QTest::newRow("300 images at the most") << 64 * mib << 300 << 10 << 310 << -1 << 300 << QList<int> { 0, 9 };
        // 70 pictures of 1 MiB against 64 MiB: 6 to 69 stay and 0 to 5 go, while the count never
        // gets near 300.
        QTest::newRow("64 MiB at the most") << 64 * mib << 300 << 512 << 70 << -1 << 64 << QList<int> { 0, 5 };
        // With room for 3, pictures 0, 1 and 2 fill the cache. Looking up 0 makes 1 the least
        // recently used, so inserting 3 drops 1 and not 0.
        QTest::newRow("a picture looked up stays") << 64 * mib << 3 << 10 << 4 << 0 << 3 << QList<int> { 1 };
        // 1100 x 1100 x 4 bytes is 4,840,000, more than the 4,194,304 of 4 MiB, so the picture is
        // not kept even in an empty cache.
        QTest::newRow("one larger than the cap is not kept") << 4 * mib << 300 << 1100 << 1 << -1 << 0 << QList<int> { 0 };
    }
    void capsHold()
    {
        QFETCH(qint64, maxBytes);
        QFETCH(int, maxCount);
        QFETCH(int, side);
        QFETCH(int, inserted);
        QFETCH(int, touched);
        QFETCH(int, kept);
        QFETCH(QList<int>, gone);
        PictureCache& cache = PictureCache::instance();
        cache.setLimits(maxBytes, maxCount);
        for (int i = 0; i < inserted; ++i) {
            // The lookup has to come right before the last insert, since that is the insert which
            // pushes a picture out in the row that uses it.
            if (i == inserted - 1 && touched >= 0)
                QVERIFY(cache.find(QString::number(touched)));
            cache.insert(QString::number(i), picture(side));
        }
        QCOMPARE(cache.count(), kept);
        QVERIFY(cache.bytes() <= maxBytes);
        for (int i : gone)
            QVERIFY2(!cache.find(QString::number(i)), qPrintable(QString::number(i)));
        if (touched >= 0)
            QVERIFY(cache.find(QString::number(touched)));
    }

    // 310 pictures shown through the screens' source: every one is drawn,
    // 300 are kept; a missing one is an error, not an empty picture.
    void screensPicturesGoThroughTheCap()
    {
        QTemporaryDir dir;
        QVariantList sources;
        for (int i = 0; i < 310; ++i) {
            // 40 x 30 at 4 bytes a pixel is 4,800 bytes, about 1.4 MiB for all 310, so the count
            // cap decides here and the byte cap plays no part.
            QImage image(40, 30, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(i % 360, 200, 200));
            const QString path = dir.filePath(QStringLiteral("p%1.png").arg(i));
            QVERIFY(image.save(path));
            sources << QUrl::fromLocalFile(path).toString();
        }
        sources << QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.png"))).toString();
        // From the network too, decoded no larger than asked for; a picture
        // the server does not have is an error.
        FakeBackOffice server;
        QVERIFY(server.listen());
        QByteArray png;
        {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            QImage(64, 48, QImage::Format_RGB32).save(&buffer, "PNG");
        }
        FakeResponse picture;
        picture.body = png;
        picture.contentType = "image/png";
        server.on("GET", "/pictures/tea.png", picture);
        server.on("GET", "/pictures/gone.png", FakeResponse::failure(404, QStringLiteral("gone")));
        // The API base loses its path, so the pictures are asked for at the server's root, where
        // the two handlers above are registered.
        const QString base = QUrl(server.apiBase()).adjusted(QUrl::RemovePath).toString();
        sources << base + QStringLiteral("/pictures/tea.png") << base + QStringLiteral("/pictures/gone.png");
        QmlScreenHarness h;
        // The Repeater makes one Image for each address, and each Image adds to ready or failed on
        // the Grid when its status changes. The root item repeats both counters as its own
        // properties, because the C++ side reads them from there.
        QQuickItem* root = h.loadInline(R"(
import QtQuick
import Brelvo.Shell
Item {
    property var addresses: []
    readonly property int ready: pictures.ready
    readonly property int failed: pictures.failed
    width: 400; height: 300
    Grid {
        id: pictures
        property int ready: 0
        property int failed: 0
        columns: 20
        Repeater {
            model: parent.parent.addresses
            Image {
                required property string modelData
                width: 4; height: 3
                asynchronous: true
                source: Pictures.source(modelData)
                onStatusChanged: {
                    if (status === Image.Ready) pictures.ready++
                    else if (status === Image.Error) pictures.failed++
                }
            }
        }
    }
}
)",
            { { QStringLiteral("addresses"), sources } });
        QVERIFY2(root, qPrintable(h.warningReport()));
        h.expectWarning(QStringLiteral("missing.png"));
        h.expectWarning(QStringLiteral("gone.png"));
        // 310 files, the missing file, tea.png and gone.png make 313 answers. 311 of them are
        // pictures, one more than the files written, and 2 are errors. Waiting for the sum first
        // keeps the exact counts below from being read too early.
        QTRY_COMPARE_WITH_TIMEOUT(root->property("ready").toInt() + root->property("failed").toInt(), 313, 20000);
        QCOMPARE(root->property("ready").toInt(), 311);
        QCOMPARE(root->property("failed").toInt(), 2);
        QCOMPARE(PictureCache::instance().count(), 300);
        QCOMPARE(server.requestsTo("/pictures/tea.png").size(), 1);
        // The key is the address followed by the requested size. The QML sets no sourceSize, so
        // the request carries the invalid size -1x-1 and the picture is kept at its own 64 by 48.
        const auto tea = PictureCache::instance().find(base + QStringLiteral("/pictures/tea.png@-1x-1"));
        QVERIFY(tea);
        QCOMPARE(tea->size(), QSize(64, 48));
    }

    // The items list's ring follows the provider's download of its own
    // address only (the Image itself hears nothing until the picture is read).
    void downloadProgressReachesItsAddress()
    {
        FakeBackOffice server;
        QVERIFY(server.listen());
        FakeResponse picture;
        picture.body = HostilePictures::png();
        picture.contentType = "image/png";
        server.on("GET", "/pictures/p.png", picture);
        const QString address
            = QUrl(server.apiBase()).adjusted(QUrl::RemovePath).toString() + QStringLiteral("/pictures/p.png");
        QmlScreenHarness h;
        // Two trackers watch addresses that differ only in "?other", while the Picture loads the
        // first one. A match on less than the whole address would move the second tracker too.
        QQuickItem* root = h.loadInline(R"(
import QtQuick
import Brelvo.Shell
Item {
    id: root
    property string address
    readonly property real shown: shownDownload.progress
    readonly property real other: otherDownload.progress
    readonly property int status: picture.status
    PictureDownload { id: shownDownload; address: root.address }
    PictureDownload { id: otherDownload; address: root.address + "?other" }
    Picture { id: picture; width: 20; height: 20; address: root.address }
}
)",
            { { QStringLiteral("address"), address } });
        QVERIFY2(root, qPrintable(h.warningReport()));
        QTRY_COMPARE_WITH_TIMEOUT(root->property("status").toInt(), 1, 10000); // Image.Ready
        // Checked once the picture is ready, when its download must have ended: the tracker of
        // that address stands at 1, the other still at 0.
        QTRY_COMPARE(root->property("shown").toReal(), 1.0);
        QCOMPARE(root->property("other").toReal(), 0.0);
    }

    // A picture whose lengths or page ask for gigabytes is an error, and
    // nothing is reserved for it.
    void hostilePicturesAreErrors_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("a PNG text chunk of 1.8 GB") << HostilePictures::pngDeclaring(1'852'798'053);
        // PDF lengths are in points, 72 to the inch, so 14400 / 72 gives the 200 inches.
        QTest::newRow("a PDF page of 200 by 200 inches") << HostilePictures::pdfPage(14400, 14400);
    }
    void hostilePicturesAreErrors()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("picture"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
        // Closed before the provider reads the path, so that the buffered bytes are on disk.
        file.close();
        PictureProvider provider;
        const QString id = QString::fromLatin1(QUrl::toPercentEncoding(QUrl::fromLocalFile(path).toString()));
        // The test owns the response. Declared after the provider, it is also destroyed before it.
        std::unique_ptr<QQuickImageResponse> response;
        // Takes the peak growth of the address space around the request, so memory that is
        // reserved and given back within the call still counts. The empty QSize asks for no
        // particular size.
        const qint64 growth = addressSpacePeakGrowth([&] { response.reset(provider.requestImageResponse(id, QSize())); });
        QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
        QVERIFY(finished.wait(5000));
        QVERIFY2(!response->errorString().isEmpty(), "the picture was read");
        QVERIFY2(growth < hostileReservationLimit, qPrintable(QStringLiteral("reserved %1 bytes").arg(growth)));
    }

    // A screen's own Image with a network address, not the provider's
    // source: the engine's network holds the bytes for the same check.
    void plainImagesAreChecked_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("shown");
        QTest::newRow("a PNG text chunk of 1.8 GB") << HostilePictures::pngDeclaring(1'852'798'053) << false;
        QTest::newRow("a PDF page of 200 by 200 inches") << HostilePictures::pdfPage(14400, 14400) << false;
        QTest::newRow("a 2 by 2 PNG") << HostilePictures::png() << true;
    }
    void plainImagesAreChecked()
    {
        enum { ImageReady = 1, ImageLoading = 2, ImageError = 3 }; // Image.status
        QFETCH(QByteArray, bytes);
        QFETCH(bool, shown);
        FakeBackOffice server;
        QVERIFY(server.listen());
        FakeResponse picture;
        picture.body = bytes;
        // The PDF row is announced as image/png too, so the header gives no hint of what the bytes
        // are.
        picture.contentType = "image/png";
        server.on("GET", "/pictures/p", picture);
        const QString address
            = QUrl(server.apiBase()).adjusted(QUrl::RemovePath).toString() + QStringLiteral("/pictures/p");
        QmlScreenHarness h;
        QQuickItem* root = nullptr;
        // The measured span includes the wait for the download and decoding, not just the creation
        // of the Image.
        const qint64 growth = addressSpacePeakGrowth([&] {
            root = h.loadInline(R"(
import QtQuick
Image {
    property string address
    asynchronous: true
    source: address
}
)",
                { { QStringLiteral("address"), address } });
            // A time-out here only leaves the lambda, not the test; the status comparison further
            // down is what then fails. A null root is likewise reported after the lambda.
            if (root)
                QTRY_VERIFY_WITH_TIMEOUT(root->property("status").toInt() != ImageLoading, 10000);
        });
        QVERIFY2(root, qPrintable(h.warningReport()));
        if (!shown)
            h.expectWarning(QStringLiteral("/pictures/p"));
        QCOMPARE(root->property("status").toInt(), shown ? ImageReady : ImageError);
        if (shown)
            QCOMPARE(root->property("sourceSize").toSize(), QSize(2, 2));
        // Only the refused rows have a limit on growth; the small PNG is there to show that
        // ordinary pictures still get through.
        if (!shown)
            QVERIFY2(growth < hostileReservationLimit, qPrintable(QStringLiteral("reserved %1 bytes").arg(growth)));
        // One request means that holding the bytes for the check doesn't cost a second download.
        QCOMPARE(server.requestsTo("/pictures/p").size(), 1);
    }
};

// The QML items need a GUI application, which this main creates. The .moc include below is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestPictureCache)
#include "tst_picture_cache.moc"
