/*
 * Follows QR codes and logos from their source, a text or an HTTP answer, to the dots read back
 * from the printed bytes. Each test starts a FakeBackOffice, asks the parser or a LogoCacheManager
 * for a picture, and often renders it and decodes the bytes again to compare sizes and pixels. The
 * request counts kept by the server show when a logo came from a cache. The first logo tests build
 * their own cache object, while the last three share the process-wide one. These depend on Qt Test
 * running slots in declaration order: the 404 test expects that cache to be still empty.
 */
#include "Clock.h"
#include "EscPosDecoder.h"
#include "FakeBackOffice.h"
#include "HostilePictures.h"
#include "LogoCacheManager.h"
#include "QrReading.h"
#include "ReceiptGenerator.h"
#include "ReceiptTemplateParser.h"
#include "ReplyArrival.h"
#include "TestEnv.h"

#include <QBuffer>
#include <QCoro/QCoroTask>
#include <QtTest>

#include <qrencode.h>

#include <memory>

namespace {
QByteArray encoded(
    int width, int height, const char* format, QImage::Format pixels = QImage::Format_RGB32)
{
    QImage picture(width, height, pixels);
    picture.fill(Qt::black);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes;
}

// The type defaults to PNG whatever the bytes are. The JPEG row of the scaling test goes out under
// that default and is still expected to be cached, so the picture is recognised without a matching
// type.
FakeResponse image(const QByteArray& bytes, const QByteArray& type = "image/png")
{
    FakeResponse response;
    response.body = bytes;
    response.contentType = type;
    return response;
}

// Waits by running a nested event loop, so sockets and timers of this thread keep working
// meanwhile. The task is moved because a QCoro task cannot be copied.
template <typename T> T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}
} // namespace

class TestReceiptPictures : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestEnv> m_env;
    // Declared after m_env, so it is destroyed first, the same order that cleanup() uses.
    std::unique_ptr<FakeBackOffice> m_server;
    QString url(const QString& path) const { return m_server->apiBase() + path; }
    // Counts what this test's own server has seen: init() makes a new one before every test and
    // every data row, so counts start at zero.
    int requests(const QString& path) const { return int(m_server->requestsTo(path).size()); }

private slots:
    // Each test gets empty documents and a fresh logo server.
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        m_server = std::make_unique<FakeBackOffice>();
        // A failed check in init() keeps the test function from running, so no test talks to a
        // server that is not listening.
        QVERIFY(m_server->listen());
    }
    void cleanup()
    {
        // The five-second test leaves a pointer to a ManualClock on its own stack. Resetting it
        // here covers a check that fails early as well; later tests would otherwise read a
        // destroyed clock.
        Clock::setInstance(nullptr);
        m_server.reset();
        m_env.reset();
    }

    void qrPictureReadsBackFromThePrintedBytes()
    {
        const std::optional<QImage> qr
            = ReceiptTemplateParser::generateQRImage(QStringLiteral("ORD-1042"));
        QVERIFY(qr);
        QCOMPARE(qr->size(), QSize(250, 250));
        // No quiet zone: the finder pattern starts at the corner; light
        // modules are transparent.
        QCOMPARE(qr->pixel(0, 0), qRgba(0, 0, 0, 255));
        // The top right corner holds a finder pattern too, so a dark pixel in the last column
        // shows that the modules reach the full 250 pixels.
        QCOMPARE(qr->pixel(249, 0), qRgba(0, 0, 0, 255));
        // The bottom right corner of a QR symbol has no finder pattern, and for this text its
        // module is light, which means alpha 0 and not white.
        QCOMPARE(qAlpha(qr->pixel(249, 249)), 0);
        const RenderedReceipt receipt = ReceiptGenerator::generateReceiptBytes(
            { QVariantMap { { QStringLiteral("qr_code_image"), *qr } } });
        // The one-bit picture packs to the bytes of its colour copy.
        QCOMPARE(receipt.bytes,
            ReceiptGenerator::generateReceiptBytes(
                { QVariantMap { { QStringLiteral("qr_code_image"),
                    qr->convertToFormat(QImage::Format_ARGB32) } } })
                .bytes);
        const QList<QImage> printed = EscPosDecoder::pictures(receipt.bytes);
        QCOMPARE(printed.size(), 1);
        // Only the width is compared. Pictures print in bands of 24 rows, so 250 rows need 11
        // bands and come back 264 high.
        QCOMPARE(printed[0].width(), 250);
        // The skip comes after the checks that need no reader, so these still run where zbar is
        // missing.
        if (!canReadQr())
            QSKIP("zbar is not installed");
        QCOMPARE(readQr(*qr), QStringLiteral("ORD-1042"));
        QCOMPARE(readQr(printed[0]), QStringLiteral("ORD-1042"));
    }

    // An order's bill and KOTs draw the same code: the picture comes back,
    // while another text gets its own.
    void qrPictureOfARecentTextComesBack()
    {
        const auto first = ReceiptTemplateParser::generateQRImage(QStringLiteral("ORD-7001"));
        const auto other = ReceiptTemplateParser::generateQRImage(QStringLiteral("ORD-7002"));
        const auto again = ReceiptTemplateParser::generateQRImage(QStringLiteral("ORD-7001"));
        QVERIFY(first && other && again);
        // Equal cache keys mean that both QImages share the same data. Drawing the code a second
        // time would give equal pixels under a new key. The other text in between shows that more
        // than the last picture is remembered.
        QCOMPARE(again->cacheKey(), first->cacheKey());
        QVERIFY(other->cacheKey() != first->cacheKey());
        QVERIFY(*other != *first);
        if (canReadQr()) {
            QCOMPARE(readQr(*again), QStringLiteral("ORD-7001"));
            QCOMPARE(readQr(*other), QStringLiteral("ORD-7002"));
        }
    }

    // Every module of the symbol covers exactly its share of the 250 pixels,
    // whatever the module count: the drawing is compared with one made pixel
    // by pixel from the symbol libqrencode gives for the same text.
    void qrPicturesDrawEveryModuleOnItsPixels_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("one letter, 21 modules") << QStringLiteral("A");
        QTest::newRow("order number") << QStringLiteral("ORD-1042");
        QTest::newRow("tracking address")
            << QStringLiteral("https://track.invalid/o/ORD-1042?b=riverside&t=17");
        QTest::newRow("three hundred digits") << QString(300, u'7');
        QTest::newRow("non-ASCII text as UTF-8")
            << QStringLiteral("Caf\u00E9 \u0634\u0627\u0648\u0631\u0645\u0627 \U0001F355");
        // 2900 bytes need the largest symbol, 177 modules a side. At 250 pixels that is about 1.4
        // each, so modules are one or two pixels wide.
        QTest::newRow("largest symbol, pixels narrower than two") << QString(2900, u'q');
    }
    void qrPicturesDrawEveryModuleOnItsPixels()
    {
        QFETCH(QString, text);
        const std::optional<QImage> qr = ReceiptTemplateParser::generateQRImage(text);
        QVERIFY(qr);
        const QByteArray utf8 = text.toUtf8();
        // The settings have to match those of the parser, or the same text gives another symbol:
        // version 0 picks the smallest one that fits, with the lowest error correction, byte mode
        // and case kept.
        QRcode* code = QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_L, QR_MODE_8, 1);
        QVERIFY(code);
        const int size = ReceiptTemplateParser::qrSize;
        const int modules = code->width;
        QImage expected(size, size, QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, and the loops below only paint the dark modules.
        expected.fill(qRgba(0, 0, 0, 0));
        for (int y = 0; y < modules; ++y) {
            for (int x = 0; x < modules; ++x) {
                // Only the lowest bit tells dark from light; libqrencode uses the other bits of
                // the byte to mark what the module belongs to.
                if (!(code->data[y * modules + x] & 1))
                    continue;
                // Multiplying before dividing makes neighbours share an edge, without gap or
                // overlap, and ends exactly at 250. With 21 modules, module 0 covers pixels 0 to
                // 10, module 1 covers 11 to 22, and module 20 covers 238 to 249.
                for (int py = y * size / modules; py < (y + 1) * size / modules; ++py) {
                    for (int px = x * size / modules; px < (x + 1) * size / modules; ++px)
                        expected.setPixel(px, py, qRgba(0, 0, 0, 255));
                }
            }
        }
        // Freed before the comparison, because a failing QCOMPARE returns from the function at
        // once.
        QRcode_free(code);
        // QImage equality also looks at the format, so the drawn picture is converted to the
        // format of the expected one first.
        QCOMPARE(qr->convertToFormat(QImage::Format_ARGB32), expected);
    }

    // At the lowest error correction a QR code holds at most 2953 bytes, so 3000 letters have no
    // symbol while 2900 still do. A null text gives no picture either.
    void qrTextTooLongGivesNoPicture()
    {
        QVERIFY(!ReceiptTemplateParser::generateQRImage(QString(3000, u'q')));
        QVERIFY(!ReceiptTemplateParser::generateQRImage(QString()));
        QVERIFY(ReceiptTemplateParser::generateQRImage(QString(2900, u'q')));
    }

    // A wide logo is scaled down to 200 dots with its proportions kept, so 1000 x 500 becomes 200
    // x 100. One that is already narrower keeps its size and is not enlarged.
    void logosAreScaledToTwoHundredDots_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("cached");
        QTest::newRow("1000 x 500 PNG") << encoded(1000, 500, "PNG") << QSize(200, 100);
        QTest::newRow("150 x 80 JPEG") << encoded(150, 80, "JPEG") << QSize(150, 80);
    }
    void logosAreScaledToTwoHundredDots()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, cached);
        m_server->on("GET", QStringLiteral("/logo"), image(bytes));
        LogoCacheManager cache;
        QVERIFY(await(cache.cacheLogo(url(QStringLiteral("/logo")))));
        QVERIFY(cache.cachedLogo());
        QCOMPARE(cache.cachedLogo()->size(), cached);
        QCOMPARE(cache.cachedLogoUrl(), url(QStringLiteral("/logo")));
        const RenderedReceipt receipt = ReceiptGenerator::generateReceiptBytes(
            { QVariantMap { { QStringLiteral("logo_image"), *cache.cachedLogo() } } });
        const QList<QImage> printed = EscPosDecoder::pictures(receipt.bytes);
        QCOMPARE(printed.size(), 1);
        // The height is left out, since whole bands of 24 rows pad it: 100 rows print as 120 and
        // 80 as 96.
        QCOMPARE(printed[0].width(), cached.width());
        QCOMPARE(printed[0].pixel(0, 0), qRgb(0, 0, 0)); // a black logo prints dark
    }

    // A null address gives false without a request. The second call for the same address gives
    // true from memory, so the count stays at one.
    void cacheLogoDownloadsOncePerUrl()
    {
        m_server->on("GET", QStringLiteral("/logo"), image(encoded(40, 20, "PNG")));
        LogoCacheManager cache;
        QVERIFY(!await(cache.cacheLogo(QString())));
        QCOMPARE(m_server->requests().size(), 0);
        QVERIFY(await(cache.cacheLogo(url(QStringLiteral("/logo")))));
        QVERIFY(await(cache.cacheLogo(url(QStringLiteral("/logo")))));
        QCOMPARE(requests(QStringLiteral("/logo")), 1);
    }

    void aSecondCacheLogoDuringADownloadGivesFalseAtOnce()
    {
        m_server->on("GET", QStringLiteral("/logo"), image(encoded(40, 20, "PNG")));
        LogoCacheManager cache;
        bool first = false;
        bool done = false;
        // The task runs at once up to its first suspension, so the download is already under way
        // on the next line. The lambda takes parameters and captures nothing: captures would live
        // in the temporary lambda object, which is gone when the coroutine resumes, while
        // parameters are kept in its frame.
        [](LogoCacheManager& cache, QString url, bool& first, bool& done) -> QCoro::Task<> {
            first = co_await cache.cacheLogo(url);
            done = true;
        }(cache, url(QStringLiteral("/logo")), first, done);
        QVERIFY(cache.downloadInProgress());
        QVERIFY(!await(cache.cacheLogo(url(QStringLiteral("/logo")))));
        // The first download must still end well after the refused call. Waiting for it also keeps
        // the locals alive that the coroutine writes to.
        QTRY_VERIFY(done);
        QVERIFY(first);
        QVERIFY(!cache.downloadInProgress());
        QCOMPARE(requests(QStringLiteral("/logo")), 1);
    }

    void unusableAnswersGiveNoLogo_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::newRow("404") << FakeResponse::failure(404, QStringLiteral("Not found"));
        QTest::newRow("not a picture") << image("<html>logo</html>", "text/html");
        // guards against a logo address that answers a huge file
        QTest::newRow("over the byte limit")
            << image(QByteArray(LogoCacheManager::maxDownloadBytes + 1, 'x'));
        // 5000 x 4000 makes 20 million pixels, yet at one bit each and in a single colour the PNG
        // file stays tiny. The row is therefore about the decoded size and not the length of the
        // answer.
        QTest::newRow("over the pixel limit")
            << image(encoded(5000, 4000, "PNG", QImage::Format_Mono));
    }
    void unusableAnswersGiveNoLogo()
    {
        QFETCH(FakeResponse, answer);
        m_server->on("GET", QStringLiteral("/logo"), answer);
        LogoCacheManager cache;
        QVERIFY(!await(cache.cacheLogo(url(QStringLiteral("/logo")))));
        QVERIFY(!cache.cachedLogo());
        // A flag left on after a failure would make later calls give false at once, as for a
        // second call during a download.
        QVERIFY(!cache.downloadInProgress());
        QVERIFY(!QFile::exists(LogoCacheManager::_getCacheFilePath()));
    }

    void logoFileSurvivesARestartAndKnowsItsUrl()
    {
        m_server->on("GET", QStringLiteral("/logo"), image(encoded(1000, 500, "PNG")));
        {
            // The inner scope stands for the first run of the program: its cache object is gone
            // before the next one is made, so only the file can carry the logo over.
            LogoCacheManager before;
            QVERIFY(await(before.cacheLogo(url(QStringLiteral("/logo")))));
        }
        QVERIFY(
            LogoCacheManager::_getCacheFilePath().endsWith(QLatin1String("/restaurant_logo.png")));
        QVERIFY(QFile::exists(LogoCacheManager::_getCacheFilePath()));

        LogoCacheManager after;
        QVERIFY(!after.cachedLogo());
        QVERIFY(after.initializeFromDisk());
        QCOMPARE(after.cachedLogo()->size(), QSize(200, 100));
        // The address read from disk is reported by logoSourceUrl() only. cachedLogoUrl() stays
        // empty until this object has downloaded the logo itself, which is why the next call makes
        // a second request.
        QVERIFY(!after.cachedLogoUrl());
        QCOMPARE(after.logoSourceUrl(), url(QStringLiteral("/logo")));
        // Not downloaded from this URL in this run: asking again downloads.
        QVERIFY(await(after.cacheLogo(url(QStringLiteral("/logo")))));
        QCOMPARE(requests(QStringLiteral("/logo")), 2);
    }

    // The tests below use the process-wide cache, which only fills.
    // A logo file whose lengths declare gigabytes is refused before the
    // decoder reserves them.
    void hostileLogoFilesReserveNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray huge = HostilePictures::pngDeclaring(1'852'798'053);
        QTest::newRow("a text chunk of 1.8 GB") << huge;
        QTest::newRow("the same PNG in an icon") << HostilePictures::inIcon(huge);
    }
    void hostileLogoFilesReserveNothing()
    {
        QFETCH(QByteArray, bytes);
        const QString path = LogoCacheManager::_getCacheFilePath();
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
        // Closed before the cache reads the file, so that the buffered bytes are on disk.
        file.close();
        LogoCacheManager cache;
        // Starts as true, so the check below can only pass if the call ran and gave false.
        bool loaded = true;
        // The peak is measured, not the state afterwards: a decoder could reserve the declared
        // length, fail and give it back before the call returns.
        const qint64 growth = addressSpacePeakGrowth([&] { loaded = cache.initializeFromDisk(); });
        QVERIFY(!loaded);
        QVERIFY2(growth < hostileReservationLimit, qPrintable(QStringLiteral("reserved %1 bytes").arg(growth)));
    }

    void resolutionGivesNoLogoFor404()
    {
        m_server->on("GET", QStringLiteral("/missing"),
            FakeResponse::failure(404, QStringLiteral("Not found")));
        QVERIFY(!await(ReceiptTemplateParser::resolveLogoImage(url(QStringLiteral("/missing")))));
        QVERIFY(!await(ReceiptTemplateParser::resolveLogoImage(QString())));
        // Holds only while no earlier test has put a logo into the shared cache, so a test that
        // fills it has to stand further down.
        QVERIFY(!LogoCacheManager::instance().cachedLogo());
    }

    void resolutionGivesUpAfterFiveSecondsOnTheClock()
    {
        ManualClock clock;
        Clock::setInstance(&clock);
        FakeResponse silent;
        silent.neverAnswer = true;
        m_server->on("GET", QStringLiteral("/slow"), silent);
        // The outer optional says whether the coroutine has finished, the inner one whether it
        // found a logo. A plain optional could not tell still waiting from gave up.
        std::optional<std::optional<QImage>> result;
        [](QString url, std::optional<std::optional<QImage>>& result) -> QCoro::Task<> {
            result = co_await ReceiptTemplateParser::resolveLogoImage(url);
        }(url(QStringLiteral("/slow")), result);
        // The clock moves only after the request has arrived, so the download is known to be
        // running when time starts to pass.
        QTRY_COMPARE(requests(QStringLiteral("/slow")), 1);
        clock.advance(4999);
        QCOMPARE(repliesRunning(LogoCacheManager::instance(), QStringLiteral("/slow")), 1); // not ended before its limit
        QVERIFY(!result);
        // 4999 and 1 make the limit of 5000 milliseconds; the request was still open one
        // millisecond before it.
        clock.advance(1);
        QTRY_VERIFY(result);
        QVERIFY(!*result);
        // A shared cache left busy would turn away the downloads of the tests that follow.
        QVERIFY(!LogoCacheManager::instance().downloadInProgress());
    }

    void resolutionDownloadsCachesThenPrefersTheCache()
    {
        m_server->on("GET", QStringLiteral("/logo"), image(encoded(1000, 500, "PNG")));
        const std::optional<QImage> first
            = await(ReceiptTemplateParser::resolveLogoImage(url(QStringLiteral("/logo"))));
        QVERIFY(first);
        QCOMPARE(first->size(), QSize(200, 100));
        // the parser's download, then the cache's own
        QCOMPARE(requests(QStringLiteral("/logo")), 2);
        QCOMPARE(LogoCacheManager::instance().cachedLogoUrl(), url(QStringLiteral("/logo")));
        // Answered from the shared cache, so the total stays at the two requests of the first
        // call.
        QVERIFY(await(ReceiptTemplateParser::resolveLogoImage(url(QStringLiteral("/logo")))));
        QCOMPARE(m_server->requests().size(), 2);
    }

    void resolutionPrintsOnlyTheLogoOfTheDataAddress()
    {
        const auto resolve = [this](const char* path) {
            return await(ReceiptTemplateParser::resolveLogoImage(url(QLatin1String(path))));
        };
        m_server->on("GET", QStringLiteral("/brand-a"), image(encoded(1000, 500, "PNG")));
        m_server->on("GET", QStringLiteral("/brand-b"), image(encoded(100, 50, "PNG")));
        m_server->on("GET", QStringLiteral("/brand-c"),
            FakeResponse::failure(404, QStringLiteral("Not found")));
        // The sizes tell the logos apart: brand-a shrinks to 200 x 100, while brand-b is small
        // enough to stay 100 x 50.
        QCOMPARE(resolve("/brand-a")->size(), QSize(200, 100));
        // Another brand never gets the cached logo: its own is downloaded,
        // and when that fails the bill has no logo.
        QCOMPARE(resolve("/brand-b")->size(), QSize(100, 50));
        QVERIFY(!resolve("/brand-c"));
        QCOMPARE(requests(QStringLiteral("/brand-c")), 1);
        // Both brands' logos are kept: no further request.
        const qsizetype before = m_server->requests().size();
        QCOMPARE(resolve("/brand-a")->size(), QSize(200, 100));
        QCOMPARE(resolve("/brand-b")->size(), QSize(100, 50));
        QCOMPARE(m_server->requests().size(), before);
    }
};

// QImage and the network need no window system, so a core application is enough. The moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestReceiptPictures)
#include "tst_receipt_pictures.moc"
