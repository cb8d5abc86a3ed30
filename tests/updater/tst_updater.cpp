#include "AutoUpdateService.h"
#include "Clock.h"
#include "FakeBackOffice.h"
#include "PlatformUpdater.h"
#include "SelfSignedTlsServer.h"
#include "UpdateFeed.h"
#include "UpdateHttp.h"
#include "UpdateVersions.h"

#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QtTest>

#include <QCoro/QCoroTask>

namespace {
QStringList g_updaterLines;
void collectUpdaterLines(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_updaterLines << text;
}

QString feedItem(const QString& version, const QString& enclosure, const QString& notes = {})
{
    QString item = QStringLiteral("<item><title>Version %1</title>").arg(version);
    if (!notes.isEmpty())
        item += QStringLiteral("<sparkle:releaseNotesLink>%1</sparkle:releaseNotesLink>").arg(notes);
    item += QStringLiteral("<sparkle:version>%1</sparkle:version>").arg(version);
    item += enclosure + QStringLiteral("</item>");
    return item;
}

QByteArray feedOf(const QStringList& items)
{
    return QStringLiteral("<?xml version=\"1.0\"?><rss xmlns:sparkle=\"x\"><channel>%1</channel></rss>")
        .arg(items.join(QString()))
        .toUtf8();
}
}

// The update check, offer and the feed rules, against a fake feed server on
// a manual clock.
class TestUpdater : public QObject {
    Q_OBJECT
    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<FakeBackOffice> server;
    QString current = QStringLiteral("1.2.0");

    std::unique_ptr<AutoUpdateService> makeService()
    {
        AutoUpdateService::Sources sources;
        sources.feedUrl = [this] { return server->baseUrl() + QStringLiteral("/dev/appcast_windows.xml"); };
        sources.currentVersion = [this] { return current; };
        return std::make_unique<AutoUpdateService>(sources);
    }
    void serveFeed(const QByteArray& feed, int status = 200)
    {
        FakeResponse r;
        r.status = status;
        r.body = feed;
        r.contentType = "application/xml";
        server->on("GET", "/dev/appcast_windows.xml", r);
    }
    bool logged(const QString& text) const
    {
        for (const QString& line : g_updaterLines)
            if (line.contains(text))
                return true;
        return false;
    }

private slots:
    void init()
    {
        clock = std::make_unique<ManualClock>(
            QDateTime(QDate(2026, 3, 5), QTime(9, 7, 1, 123), Qt::UTC));
        Clock::setInstance(clock.get());
        server = std::make_unique<FakeBackOffice>();
        server->setApiPrefix(QString());
        QVERIFY(server->listen());
        current = QStringLiteral("1.2.0");
        g_updaterLines.clear();
        qInstallMessageHandler(collectUpdaterLines);
    }
    void cleanup()
    {
        qInstallMessageHandler(nullptr);
        server.reset();
        Clock::setInstance(nullptr);
        clock.reset();
    }

    void versionComparison_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<bool>("newer");
        QTest::newRow("minor as number") << "1.9.9" << "1.10.0" << true;
        QTest::newRow("older") << "1.10.0" << "1.9.9" << false;
        QTest::newRow("1.2 equals 1.2.0") << "1.2.0" << "1.2" << false;
        QTest::newRow("digits only 2 over 1.9.9") << "1.9.9" << "2" << true;
        QTest::newRow("digits only 1 over 1.0.5") << "1.0.5" << "1" << false;
        QTest::newRow("build suffix counts 0") << "1.0.4" << "1.0.5+12" << false;
        QTest::newRow("fourth part ignored") << "1.2.3.4" << "1.2.3.5" << false;
        QTest::newRow("same text") << "1.2.0" << "1.2.0" << false;
        QTest::newRow("too large") << "1.0.0" << "99999999999999999999" << false;
    }
    void versionComparison()
    {
        QFETCH(QString, current);
        QFETCH(QString, candidate);
        QFETCH(bool, newer);
        QCOMPARE(UpdateVersions::isNewer(current, candidate), newer);
    }

    void latestOfTheFeed_data()
    {
        QTest::addColumn<QString>("feed");
        QTest::addColumn<QString>("latest");
        QTest::addColumn<int>("unique");
        QTest::newRow("numeric parts")
            << QString::fromUtf8(feedOf({ feedItem("1.2.0", {}), feedItem("1.10.0", {}), feedItem("1.9.9", {}) }))
            << "1.10.0" << 3;
        QTest::newRow("equal versions: first wins")
            << QString::fromUtf8(feedOf({ feedItem("1.2", {}), feedItem("1.2.0", {}) })) << "1.2" << 2;
        QTest::newRow("attributes only")
            << "<enclosure url=\"a\" sparkle:version=\"1.3.0\"/><enclosure url=\"b\" sparkle:version=\"1.4.0\"/>"
            << "1.4.0" << 2;
        QTest::newRow("element and attribute once")
            << "<sparkle:version>1.5.0</sparkle:version><enclosure sparkle:version=\"1.5.0\"/>"
            << "1.5.0" << 1;
    }
    void latestOfTheFeed()
    {
        QFETCH(QString, feed);
        QFETCH(QString, latest);
        QFETCH(int, unique);
        const QStringList entries = UpdateVersions::entries(feed);
        QCOMPARE(UpdateVersions::latest(entries), latest);
        QCOMPARE(UpdateVersions::uniqueCount(entries), unique);
    }

    // The feed request carries the cache-defeating query and headers, and a
    // feed that names only older or equal versions says "up to date".
    void upToDateFeedRequest()
    {
        serveFeed(feedOf({ feedItem("1.2.0", {}), feedItem("1.1.0", {}) }));
        auto service = makeService();
        QCoro::waitFor(service->checkForUpdates());
        QCOMPARE(service->dialog(), QStringLiteral("upToDate"));
        QVERIFY(!service->isChecking());
        const auto requests = server->requestsTo(QStringLiteral("/dev/appcast_windows.xml"));
        QCOMPARE(requests.size(), 1);
        const RecordedRequest& r = requests.first();
        const qint64 ms = clock->epochMs();
        QCOMPARE(r.query.queryItemValue(QStringLiteral("nocache")), QString::number(ms * 1000));
        QCOMPARE(r.query.queryItemValue(QStringLiteral("t")), QString::number(ms));
        QCOMPARE(r.header("Cache-Control"), QByteArray("no-cache, no-store, must-revalidate"));
        QCOMPARE(r.header("Pragma"), QByteArray("no-cache"));
        QCOMPARE(r.header("Expires"), QByteArray("0"));
        QCOMPARE(r.header("User-Agent"), QByteArray("BrelvoPOS-Updater/1.0"));

        // Information mode on the same feed: current 1.2.0, nothing newer.
        const UpdateInfo info = QCoro::waitFor(service->checkForUpdatesAndGetInfo());
        QCOMPARE(info.latestVersion.value_or(QString()), QStringLiteral("1.2.0"));
        QVERIFY(!info.isUpdateAvailable);
    }

    void informationMode_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QByteArray>("feed");
        QTest::addColumn<QString>("latest");
        QTest::addColumn<bool>("available");
        QTest::newRow("newer") << "1.2.0" << feedOf({ feedItem("1.10.0", {}), feedItem("1.9.9", {}) })
                               << "1.10.0" << true;
        QTest::newRow("1.2 against 1.2.0") << "1.2.0" << feedOf({ feedItem("1.2", {}) }) << "1.2" << false;
        QTest::newRow("no versions") << "1.2.0" << QByteArray("<rss/>") << QString() << false;
    }
    void informationMode()
    {
        QFETCH(QString, current);
        QFETCH(QByteArray, feed);
        QFETCH(QString, latest);
        QFETCH(bool, available);
        this->current = current;
        serveFeed(feed);
        auto service = makeService();
        PlatformUpdater updater(*service);
        const UpdateInfo info = QCoro::waitFor(updater.checkForUpdatesAndGetInfo());
        QCOMPARE(info.latestVersion.value_or(QString()), latest);
        QCOMPARE(info.isUpdateAvailable, available);
        QCOMPARE(service->dialog(), QString());
    }

    // 404, 503 and a silent server end the check with a console line only.
    void failedFeedsShowNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("line");
        QTest::newRow("404") << 404 << "Failed to load appcast: 404 - Silently skipping update check";
        QTest::newRow("503") << 503 << "Error checking for updates: ";
        QTest::newRow("silence") << 0 << "Error checking for updates: ";
    }
    void failedFeedsShowNothing()
    {
        QFETCH(int, status);
        QFETCH(QString, line);
        if (status == 0) {
            FakeResponse silent;
            silent.neverAnswer = true;
            server->on("GET", "/dev/appcast_windows.xml", silent);
        } else {
            serveFeed("gone", status);
        }
        auto service = makeService();
        auto task = service->checkForUpdates();
        if (status == 0) {
            QTRY_COMPARE(server->requests().size(), 1);
            clock->advance(9999);
            QCoreApplication::processEvents();
            QVERIFY(!logged(line));
            clock->advance(1);
        }
        QCoro::waitFor(std::move(task));
        QVERIFY2(logged(line), qPrintable(g_updaterLines.join('\n')));
        if (status != 404)
            QVERIFY(logged(" - Silently skipping"));
        QCOMPARE(service->dialog(), QString());
        QVERIFY(!service->isChecking());
    }

    // A newer version: the loading dialog, then the offer with its notes as
    // plain text; a second check meanwhile does nothing.
    void offerShowsReleaseNotes_data()
    {
        QTest::addColumn<QString>("notesPath");
        QTest::addColumn<int>("notesStatus");
        QTest::addColumn<QString>("shown");
        QTest::newRow("notes page") << "/notes.html" << 200 << "Tea & Cake";
        QTest::newRow("no link") << QString() << 200 << "No release notes available.";
        QTest::newRow("404") << "/notes.html" << 404 << "Failed to load release notes.";
        QTest::newRow("silent notes") << "/notes.html" << 0 << "Error loading release notes.";
    }
    void offerShowsReleaseNotes()
    {
        QFETCH(QString, notesPath);
        QFETCH(int, notesStatus);
        QFETCH(QString, shown);
        const QString link = notesPath.isEmpty() ? QString() : server->baseUrl() + notesPath;
        serveFeed(feedOf({ feedItem("1.10.0", {}, link), feedItem("1.9.9", {}) }));
        FakeResponse notes;
        notes.status = notesStatus;
        notes.body = "<p>Tea &amp; Cake</p>";
        notes.contentType = "text/html";
        notes.neverAnswer = notesStatus == 0;
        server->on("GET", "/notes.html", notes);

        auto service = makeService();
        QStringList dialogs;
        std::optional<QCoro::Task<>> second;
        connect(service.get(), &AutoUpdateService::dialogChanged, this, [&] {
            dialogs << service->dialog();
            if (service->dialog() == QLatin1String("loading"))
                second.emplace(service->checkForUpdates()); // turned away: one feed read
        });
        auto task = service->checkForUpdates();
        if (notesStatus == 0) {
            QTRY_COMPARE(server->requestsTo(QStringLiteral("/notes.html")).size(), 1);
            clock->advance(10000);
        }
        QCoro::waitFor(std::move(task));
        QCOMPARE(dialogs, (QStringList { "loading", "offer" }));
        QCOMPARE(service->offeredVersion(), QStringLiteral("1.10.0"));
        QCOMPARE(service->releaseNotes(), shown);
        QCOMPARE(server->requestsTo(QStringLiteral("/dev/appcast_windows.xml")).size(), 1);
        QVERIFY(!service->isChecking());

        service->declineOffer();
        QCOMPARE(service->dialog(), QString());
    }

    // The version enters the notes pattern escaped: a version text with
    // pattern characters matches only itself.
    void releaseNotesLinkEscapesTheVersion()
    {
        const QString feed = QStringLiteral(
            "<item><title>Version 1x2</title><sparkle:releaseNotesLink>wrong</sparkle:releaseNotesLink></item>"
            "<item><title>Version 1.2</title><sparkle:releaseNotesLink>right</sparkle:releaseNotesLink></item>");
        QCOMPARE(UpdateFeed::releaseNotesUrl(feed, QStringLiteral("1.2")).value_or(QString()),
            QStringLiteral("right"));
        QVERIFY(!UpdateFeed::releaseNotesUrl(feed, QStringLiteral("1.(2")));
    }

    // The enclosure is the offered item's, whichever item comes first.
    void enclosureOfTheOfferedItem()
    {
        const QString feed = QString::fromUtf8(feedOf({
            feedItem("1.0.0", "<enclosure url=\"https://x/old.exe\" sparkle:edSignature=\"OLD\"/>"),
            feedItem("1.10.0", "<enclosure url=\"https://x/new.zip\" sparkle:edSignature=\"NEW\" length=\"3\"/>"),
        }));
        const auto enclosure = UpdateFeed::enclosureFor(feed, QStringLiteral("1.10.0"));
        QVERIFY(enclosure);
        QCOMPARE(enclosure->url, QStringLiteral("https://x/new.zip"));
        QCOMPARE(enclosure->edSignature, QStringLiteral("NEW"));
        QVERIFY(!UpdateFeed::enclosureFor(feed, QStringLiteral("2.0.0")));
    }

    void addressesMustBeSecure_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://updates.example/a.xml" << true;
        QTest::newRow("http loopback") << "http://127.0.0.1:8080/a.xml" << true;
        QTest::newRow("http remote") << "http://updates.example/a.xml" << false;
        QTest::newRow("file") << "file:///tmp/a.exe" << false;
    }
    void addressesMustBeSecure()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(UpdateHttp::refusal(QUrl(url)).isEmpty(), allowed);
    }

    // Over TLS the certificate must be trusted.
    void tlsCertificateIsChecked()
    {
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS backend");
        SelfSignedTlsServer tls;
        QVERIFY2(tls.prepare(), qPrintable(tls.error()));
        connect(&tls, &QTcpServer::pendingConnectionAvailable, this, [&] {
            while (QTcpSocket* socket = tls.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    if (socket->readAll().contains("\r\n\r\n"))
                        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
                });
            }
        });
        QVERIFY(tls.listen(QHostAddress::LocalHost));
        const QUrl url(QStringLiteral("https://127.0.0.1:%1/feed.xml").arg(tls.serverPort()));
        QNetworkAccessManager network;

        const QSslConfiguration previous = QSslConfiguration::defaultConfiguration();
        QSslConfiguration withCa = previous;
        withCa.addCaCertificate(tls.certificate());
        QSslConfiguration::setDefaultConfiguration(withCa);
        const UpdateHttpAnswer trusted = QCoro::waitFor(UpdateHttp::get(network, url, {}, 10000));
        QSslConfiguration::setDefaultConfiguration(previous);
        QVERIFY2(!trusted.failed(), qPrintable(trusted.error));
        QCOMPARE(trusted.body, QByteArray("ok"));

        QNetworkAccessManager fresh;
        const UpdateHttpAnswer untrusted = QCoro::waitFor(UpdateHttp::get(fresh, url, {}, 10000));
        QVERIFY(untrusted.failed());
    }
};

QTEST_MAIN(TestUpdater)
#include "tst_updater.moc"
