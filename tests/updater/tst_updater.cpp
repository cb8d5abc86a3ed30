/*
 * Drives the updater end to end against a fake HTTP server and a clock that moves when a test
 * advances it, so timeouts and pauses take no real waiting. Each test serves a feed, builds a
 * service whose feed address, key, temp folder and process exit are replaced, then follows the
 * service's dialog name, its log file and the captured console. Signatures are made with throwaway
 * keys, and the "installer" is a shell script that leaves a marker file when it runs. The screen
 * tests load the real QML over the same service through the About and version page controllers.
 * Order matters throughout: clock before server, routes before the service's requests, and a
 * request seen at the server before time is moved.
 */
#include "AboutScreens.h"
#include "AppSnackbar.h"
#include "AutoUpdateService.h"
#include "Clock.h"
#include "DemoUpdateFeed.h"
#include "FakeBackOffice.h"
#include "LogCapture.h"
#include "PlatformUpdater.h"
#include "QmlScreenHarness.h"
#include "ReplyArrival.h"
#include "SelfSignedTlsServer.h"
#include "UpdateSignature.h"
#include "UpdateFeed.h"
#include "UpdateHttp.h"
#include "UpdateLog.h"
#include "UpdateVersions.h"

#include <QNetworkAccessManager>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <QCoro/QCoroTask>

#include <openssl/evp.h>
#include <zip.h>

#include <optional>

namespace {
// An Ed25519 key pair made for one test.
struct UpdaterTestKey {
    // Owned by this struct: keygen allocates it and the destructor frees it, so a key stays a
    // local of its test and is passed on as text, not copied.
    EVP_PKEY* key = nullptr;
    UpdaterTestKey()
    {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(ctx);
        // The null pointer makes OpenSSL allocate the key; it does not depend on the context,
        // which is freed straight after.
        EVP_PKEY_keygen(ctx, &key);
        EVP_PKEY_CTX_free(ctx);
    }
    ~UpdaterTestKey() { EVP_PKEY_free(key); }
    QString publicKey() const
    {
        // A raw Ed25519 public key is 32 bytes. The size variable goes in as the room available
        // and comes back as the bytes written, and the 32 bytes become 44 Base64 characters.
        unsigned char raw[32];
        size_t size = sizeof raw;
        EVP_PKEY_get_raw_public_key(key, raw, &size);
        return QString::fromLatin1(QByteArray(reinterpret_cast<char*>(raw), int(size)).toBase64());
    }
    // As the feed signer signs: the offered version (the tests offer
    // 1.10.0) with the file.
    QString sign(const QByteArray& bytes, const QString& version = QStringLiteral("1.10.0")) const
    {
        // The message is built by the same function the product uses, so a signature holds for one
        // pair of version and file; the default version matches what offer() puts in the feed.
        return signRaw(UpdateSignature::signedMessage(version, bytes));
    }
    // Signs the bytes exactly as given, without a version. Called directly it makes the "file
    // alone" signature, which the service has to refuse.
    QString signRaw(const QByteArray& bytes) const
    {
        // An Ed25519 signature is 64 bytes long.
        unsigned char sig[64];
        size_t size = sizeof sig;
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        // Ed25519 does its own hashing, so the digest argument has to be null; naming a digest
        // makes the initialisation fail.
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
        // The one-shot call is needed because Ed25519 has no update-and-finish form: the whole
        // message has to be in memory at once.
        EVP_DigestSign(ctx, sig, &size, reinterpret_cast<const unsigned char*>(bytes.constData()),
            size_t(bytes.size()));
        EVP_MD_CTX_free(ctx);
        return QString::fromLatin1(QByteArray(reinterpret_cast<char*>(sig), int(size)).toBase64());
    }
};

// A ZIP in memory holding the named entries.
QByteArray updaterTestZip(const QList<QPair<QString, QByteArray>>& entries)
{
    // The archive is written to a real file and read back; the folder and the file in it vanish on
    // return, after the bytes have been copied out.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.zip"));
    int error = 0;
    zip_t* archive = zip_open(path.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const auto& [name, content] : entries) {
        // A name ending in a slash becomes a folder entry and its content is ignored, as with {
        // "bin/", {} }.
        if (name.endsWith(QLatin1Char('/'))) {
            zip_dir_add(archive, name.toUtf8().constData(), ZIP_FL_ENC_UTF_8);
            continue;
        }
        // libzip reads the buffer when the archive is closed, after this loop step has ended, and
        // then releases it with free(). So each entry needs its own malloc'ed copy, not a pointer
        // into the QByteArray.
        auto* copy = static_cast<char*>(malloc(size_t(content.size())));
        memcpy(copy, content.constData(), size_t(content.size()));
        // The last argument, 1, hands the copy over to libzip, so it is not freed here.
        zip_source_t* source = zip_source_buffer(archive, copy, zip_uint64_t(content.size()), 1);
        zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    }
    // The archive reaches the disk here; reading the file before this call would find nothing to
    // read.
    zip_close(archive);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}


// Builds one item with the version in both the title and sparkle:version. Nothing is escaped, so
// the enclosure goes in as raw markup, and {} gives an item that can be offered but has no
// download.
QString feedItem(const QString& version, const QString& enclosure, const QString& notes = {})
{
    QString item = QStringLiteral("<item><title>Version %1</title>").arg(version);
    // Without notes the element is left out altogether rather than written empty, which is the
    // case the "no link" row needs.
    if (!notes.isEmpty())
        item += QStringLiteral("<sparkle:releaseNotesLink>%1</sparkle:releaseNotesLink>").arg(notes);
    item += QStringLiteral("<sparkle:version>%1</sparkle:version>").arg(version);
    item += enclosure + QStringLiteral("</item>");
    return item;
}

// The company record the About page's fetch hands back; absent: offline.
QCoro::Task<Settings> aboutPageSettings(std::optional<Settings> record)
{
    // The co_return below makes this a coroutine, so the exception is kept in the task and
    // surfaces where the task is awaited, not at the call.
    if (!record)
        throw std::runtime_error("Connection refused");
    // The record is a by-value parameter and therefore lives in the coroutine's own frame,
    // independent of the caller's variable.
    co_return *record;
}

// Joins the items in the order given. The order is part of several tests: an older item placed
// first shows that the choice goes by version and not by position.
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
    // Released before the clock in cleanup(), since its delayed answers run on that clock.
    std::unique_ptr<FakeBackOffice> server;
    std::optional<LogCapture> log; // the console during each test
    // The version the service and the About page believe is running. It is read through a lambda
    // when asked for, so a test may change it up to that moment.
    QString current = QStringLiteral("1.2.0");
    QString feedFolder; // where the feed files sit on the server

    // One folder per test row for the service's downloads, its debug log and the stub installer's
    // marker; it is deleted with its contents in cleanup().
    std::unique_ptr<QTemporaryDir> temp;
    // Base64 text of the key that downloads must be signed with; left empty, the service has no
    // key and refuses even a well-signed file.
    QString publicKey;
    // The codes the service wanted to exit with, in order; an empty list means it chose to keep
    // running.
    QList<int> exits;
    // Replaces the launch step when set; the bool says whether an elevated start is asked for.
    // Unset, the default launch stays and really runs the stub script.
    std::function<QCoro::Task<LaunchResult>(QString, bool)> launchOverride;
    // A last chance to change the sources, for instance to lower a size cap, before the service is
    // made.
    std::function<void(AutoUpdateService::Sources&)> adjustSources;

    // Starts from the product's default sources and replaces what would reach outside the test.
    // The lambdas read the fixture's members when called, so the service has to be gone before
    // cleanup() releases the server and the temp folder; the tests see to that by holding it in a
    // local.
    std::unique_ptr<AutoUpdateService> makeService()
    {
        AutoUpdateService::Sources sources = AutoUpdateService::defaultSources();
        // Must name the same path as serveFeed(), which also builds it from feedFolder.
        sources.feedUrl = [this] { return server->baseUrl() + feedFolder + QStringLiteral("/dev/appcast_windows.xml"); };
        sources.currentVersion = [this] { return current; };
        sources.publicKey = [this] { return publicKey; };
        sources.publisher = [] { return QString(); };
        sources.tempFolder = [this] { return temp->path(); };
        // Records the code instead of ending the process, which would take the test run down with
        // it.
        sources.exitProcess = [this](int code) { exits << code; };
        if (launchOverride)
            sources.launch = launchOverride;
        // Runs after the other replacements, so what a test sets here wins.
        if (adjustSources)
            adjustSources(sources);
        return std::make_unique<AutoUpdateService>(sources);
    }
    // The stub installer creates this file when it runs, so its absence shows that nothing was
    // launched.
    QString marker() const { return temp->filePath(QStringLiteral("marker.txt")); }
    // A shell script that writes its arguments one per line to the marker and exits with the given
    // code. It appends with >>, so a second run would double the lines and break the exact
    // comparison in downloadVerifyAndInstall(). The %s belongs to printf: QString::arg replaces
    // numbered places such as %1 and leaves it alone.
    QByteArray stubInstaller(int exitCode) const
    {
        return QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '%1'\nexit %2\n")
            .arg(marker())
            .arg(exitCode)
            .toUtf8();
    }
    // Reads the updater's debug log in the temp folder, which is separate from the console lines
    // that logged() searches. A file that does not exist yet gives empty text, so the QTRY macros
    // can poll it from the start.
    QString logText() const
    {
        QFile file(temp->filePath(QStringLiteral("brelvo_update_debug.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Serves a feed offering 1.10.0 (with an older item first) and the
    // download at path; returns the service with the offer on screen.
    std::unique_ptr<AutoUpdateService> offer(const QString& enclosure)
    {
        // The older item carries its own download, /old.exe, so a test can later check that this
        // address was not requested in place of the offered one.
        serveFeed(feedOf({ feedItem("1.0.0", "<enclosure url=\"" + server->baseUrl() + "/old.exe\"/>"),
            feedItem("1.10.0", enclosure) }));
        auto service = makeService();
        QCoro::waitFor(service->checkForUpdates());
        // QVERIFY contains a bare return and does not compile in a function that returns a value,
        // so a missing offer stops the run here.
        if (service->dialog() != QLatin1String("offer"))
            qFatal("no offer");
        return service;
    }
    // "Update Now" and the download up to the install dialog or a failure.
    void download(AutoUpdateService& service)
    {
        // Starts the download without waiting for it; the lines below follow it through the log
        // and the dialog.
        service.acceptOffer();
        QTRY_VERIFY(logText().contains("File size: ") || service.dialog() == QLatin1String("failed"));
        // The manual clock stands still by itself, so any pause of up to 500 ms before the next
        // dialog has to be passed by hand, and only after the log line or the failure has been
        // seen.
        clock->advance(500);
        // A failed QTRY_VERIFY leaves this helper but not its caller, so callers check the dialog
        // they expect themselves.
        QTRY_VERIFY(service.dialog() != QLatin1String("download"));
    }
    // Registers the feed under the current feedFolder, so a test that uses another folder sets
    // that first. Status and body are free, which lets the failure tests serve a 404 with any
    // text.
    void serveFeed(const QByteArray& feed, int status = 200)
    {
        FakeResponse r;
        r.status = status;
        r.body = feed;
        r.contentType = "application/xml";
        server->on("GET", feedFolder + QStringLiteral("/dev/appcast_windows.xml"), r);
    }
    // Searches the console lines captured since init(), not the debug log file.
    bool logged(const QString& text) const { return log->contains(text); }

    // An About page controller on the given engine, its links recorded.
    std::unique_ptr<AboutApplicationController> aboutPage(PlatformUpdater& updater,
        std::optional<Settings> record, QString tenant, QString branchEmail, QList<QUrl>* opened)
    {
        // The caller declares the updater and the opened list before the controller, so they are
        // destroyed after it; the link lambda keeps a bare pointer to that list.
        AboutApplicationController::Sources sources;
        sources.version = [this] { return current; };
        sources.tenantName = [tenant] { return tenant; };
        sources.branchEmail = [branchEmail] { return branchEmail; };
        sources.branchId = [] { return QStringLiteral("1"); };
        sources.supportEmail = [] { return QStringLiteral("help@brelvo.example"); };
        // An empty record makes the fetch throw, which is how a test plays offline.
        sources.fetchSettings = [record](std::optional<int>) { return aboutPageSettings(record); };
        // Stands in for the system's link handler: each address is noted, and the host
        // closed.example reports that it could not be opened.
        sources.links.open = [opened](const QUrl& url) {
            opened->append(url);
            return url.host() != QLatin1String("closed.example");
        };
        return std::make_unique<AboutApplicationController>(std::move(sources), updater);
    }

private slots:
    // Qt Test calls this before every test function, and for tests with data before every row, so
    // no row sees the state of the one before.
    void init()
    {
        // A fixed moment, 5 March 2026 09:07:01.123 UTC, so values derived from the time, such as
        // the feed's query, are the same on each run.
        clock = std::make_unique<ManualClock>(
            QDateTime(QDate(2026, 3, 5), QTime(9, 7, 1, 123), Qt::UTC));
        // Installed before the server and any service exist, so that what they time is timed by
        // this clock.
        Clock::setInstance(clock.get());
        server = std::make_unique<FakeBackOffice>();
        server->setApiPrefix(QString());
        QVERIFY(server->listen());
        // One TestUpdater object serves the whole run, so members a test may have changed are put
        // back by hand from here on.
        current = QStringLiteral("1.2.0");
        feedFolder.clear();
        temp = std::make_unique<QTemporaryDir>();
        publicKey.clear();
        exits.clear();
        // The functions a test puts in these two members capture its local variables by reference.
        // Left in place they would refer to variables that are gone.
        launchOverride = {};
        adjustSources = {};
        // UPDATER_TEST_VERBOSE: the lines are also shown as they come.
        log.emplace(qEnvironmentVariableIsSet("UPDATER_TEST_VERBOSE") ? LogCapture::PassOn::yes : LogCapture::PassOn::no);
    }
    // Runs after each row, also when a check failed and the test returned early, so the teardown
    // belongs here and not at the end of the tests.
    void cleanup()
    {
        // The text is copied out first, because the next line ends the capture and discards it; it
        // is then printed for failed rows.
        const QString lines = log->all();
        log.reset();
        if (QTest::currentTestFailed())
            fprintf(stderr, "%s\n", qPrintable(lines));
        // Teardown order: the server goes first, then the global clock pointer is cleared, and the
        // clock itself is destroyed last, so the pointer does not refer to a deleted clock.
        server.reset();
        Clock::setInstance(nullptr);
        clock.reset();
        temp.reset();
    }

    // The rules these rows pin down: three parts compared as numbers, a missing part counts as 0,
    // and equal versions are not newer.
    void versionComparison_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<bool>("newer");
        // As text "1.10.0" sorts before "1.9.9"; as numbers 10 is greater than 9 in the second
        // part, so it is newer.
        QTest::newRow("minor as number") << "1.9.9" << "1.10.0" << true;
        QTest::newRow("older") << "1.10.0" << "1.9.9" << false;
        QTest::newRow("1.2 equals 1.2.0") << "1.2.0" << "1.2" << false;
        // A lone "2" reads as 2.0.0, which is above 1.9.9, while the "1" in the next row reads as
        // 1.0.0 and is below 1.0.5.
        QTest::newRow("digits only 2 over 1.9.9") << "1.9.9" << "2" << true;
        QTest::newRow("digits only 1 over 1.0.5") << "1.0.5" << "1" << false;
        // The third part "5+12" is not a plain number and counts as 0, so the candidate reads as
        // 1.0.0 and is older than 1.0.4.
        QTest::newRow("build suffix counts 0") << "1.0.4" << "1.0.5+12" << false;
        // Both sides are cut to 1.2.3, so the differing fourth part makes no update.
        QTest::newRow("fourth part ignored") << "1.2.3.4" << "1.2.3.5" << false;
        QTest::newRow("same text") << "1.2.0" << "1.2.0" << false;
        // Twenty nines do not fit in a 64-bit integer; such a version must not come out as newer.
        QTest::newRow("too large") << "1.0.0" << "99999999999999999999" << false;
    }
    void versionComparison()
    {
        // Hides the member of the same name; no service is made here, so the member plays no part.
        QFETCH(QString, current);
        QFETCH(QString, candidate);
        QFETCH(bool, newer);
        QCOMPARE(UpdateVersions::isNewer(current, candidate), newer);
    }

    // The unique count goes by text, not by value: "1.2" and "1.2.0" are equal as versions yet
    // count as two.
    void latestOfTheFeed_data()
    {
        QTest::addColumn<QString>("feed");
        QTest::addColumn<QString>("latest");
        QTest::addColumn<int>("unique");
        QTest::newRow("numeric parts")
            << QString::fromUtf8(feedOf({ feedItem("1.2.0", {}), feedItem("1.10.0", {}), feedItem("1.9.9", {}) }))
            << "1.10.0" << 3;
        // When two versions are equal the earlier one is kept in its own spelling, so the result
        // is "1.2" and not "1.2.0".
        QTest::newRow("equal versions: first wins")
            << QString::fromUtf8(feedOf({ feedItem("1.2", {}), feedItem("1.2.0", {}) })) << "1.2" << 2;
        // Versions are also taken from the enclosure's attribute, and from bare fragments without
        // a feed around them.
        QTest::newRow("attributes only")
            << "<enclosure url=\"a\" sparkle:version=\"1.3.0\"/><enclosure url=\"b\" sparkle:version=\"1.4.0\"/>"
            << "1.4.0" << 2;
        // The same version given as an element and as an attribute must not be counted twice.
        QTest::newRow("element and attribute once")
            << "<sparkle:version>1.5.0</sparkle:version><enclosure sparkle:version=\"1.5.0\"/>"
            << "1.5.0" << 1;
    }
    void latestOfTheFeed()
    {
        QFETCH(QString, feed);
        QFETCH(QString, latest);
        QFETCH(int, unique);
        // Both results are computed from one extracted list, so the choice of the latest and the
        // count cannot be based on different readings of the feed.
        const QStringList entries = UpdateVersions::entries(feed);
        QCOMPARE(UpdateVersions::latest(entries), latest);
        QCOMPARE(UpdateVersions::uniqueCount(entries), unique);
    }

    // A check says one console line, how it ended; its steps (the address,
    // the answer's headers, the feed itself) only when asked for.
    void aCheckSaysOneLine()
    {
        serveFeed(feedOf({ feedItem("1.2.0", {}), feedItem("1.1.0", {}) }));
        auto service = makeService();
        // Initialised beforehand so that anything this step logs falls before the mark taken on
        // the next line.
        QCoro::waitFor(service->initialize());
        const qsizetype before = log->texts().size();
        QCoro::waitFor(service->checkForUpdates());
        QCOMPARE(service->dialog(), QStringLiteral("upToDate"));
        const QStringList said = log->texts().mid(before);
        // Compares the whole list and not just a search for the line, so one extra message fails
        // the test.
        QCOMPARE(said, QStringList { QStringLiteral("No updates available. Current version is up to date.") });
    }

    // The README's signing commands, run as written with a fresh key, give a
    // signature the terminal accepts for that version of that file.
    void readmeSigningCommandIsAccepted()
    {
        // The variable has to point at the source tree; if it is unset the path becomes
        // /README.md, and the failure message shows that path.
        const QString readmePath = qEnvironmentVariable("BRELVO_SOURCE_DIR") + QStringLiteral("/README.md");
        QFile readme(readmePath);
        QVERIFY2(readme.open(QIODevice::ReadOnly), qPrintable(readmePath));
        const QString text = QString::fromUtf8(readme.readAll());
        // The fenced block that signs, its lines without the list's indent.
        const QRegularExpression fence(QStringLiteral("```sh\n((?:(?!```)[\\s\\S])*?pkeyutl -sign(?:(?!```)[\\s\\S])*?)```"));
        // The lookahead for three backticks keeps the match inside a single fenced block, so an
        // earlier sh block without the signing command is passed over instead of being joined to a
        // later one.
        const QRegularExpressionMatch block = fence.match(text);
        QVERIFY2(block.hasMatch(), "no signing block in the README");
        QStringList commands;
        for (const QString& line : block.captured(1).split(QLatin1Char('\n')))
            commands << line.trimmed();
        // Working folder for the commands, which refer to key.pem and setup.exe by bare name.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Runs a program in that folder and returns its standard output, or nothing if it took
        // over 30 seconds, crashed or ended with a non-zero code. Text on standard error is not
        // part of the result.
        const auto run = [&](const QString& program, const QStringList& arguments) {
            QProcess p;
            p.setWorkingDirectory(dir.path());
            p.start(program, arguments);
            if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
                return std::optional<QByteArray>();
            return std::optional<QByteArray>(p.readAllStandardOutput());
        };
        QVERIFY(run(QStringLiteral("openssl"),
            { QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("ed25519"),
                QStringLiteral("-out"), QStringLiteral("key.pem") }));
        // Builds 5000 varied bytes, zeros and line feeds among them, so a command that treats the
        // file as text would be caught: index 110 gives 770 + 8 = 778, whose low byte is 10, a
        // line feed.
        QByteArray installer;
        for (int i = 0; i < 5000; ++i)
            installer.append(char(i * 7 + i / 13));
        QFile exe(dir.filePath(QStringLiteral("setup.exe")));
        QVERIFY(exe.open(QIODevice::WriteOnly) && exe.write(installer) == installer.size());
        // Closed before the commands run, so that no bytes are still waiting in the file's buffer
        // when openssl reads it.
        exe.close();
        // The lines go to one bash process, so a variable or folder set by one of them is still
        // there for the next.
        const std::optional<QByteArray> signature
            = run(QStringLiteral("bash"), { QStringLiteral("-c"), commands.join(QLatin1Char('\n')) });
        QVERIFY2(signature && !signature->isEmpty(), "the README's commands failed or printed nothing");
        // The DER form of an Ed25519 public key ends with the 32 raw key bytes, which tail cuts
        // out; base64 -w0 keeps the text on one line. With pipefail a failing openssl fails the
        // whole pipe instead of being masked by the last command.
        const std::optional<QByteArray> publicKey = run(QStringLiteral("bash"),
            { QStringLiteral("-c"),
                QStringLiteral("set -o pipefail; openssl pkey -in key.pem -pubout -outform DER | tail -c 32 | base64 -w0") });
        QVERIFY(publicKey);
        // refusal() returns the reason for turning a file down, so an empty text means accepted.
        QCOMPARE(UpdateSignature::refusal(installer, QStringLiteral("1.3.0"),
                     QString::fromLatin1(signature->trimmed()), QString::fromLatin1(*publicKey)),
            QString());
        // The same signature is no signature of another version.
        QVERIFY(!UpdateSignature::refusal(installer, QStringLiteral("1.3.1"),
            QString::fromLatin1(signature->trimmed()), QString::fromLatin1(*publicKey))
                     .isEmpty());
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
        // The clock has not moved since the request was sent, so its present value is the one the
        // request carried.
        const qint64 ms = clock->epochMs();
        // The first parameter is the time in microseconds and the second in milliseconds: with the
        // clock set in init(), t is 1772701621123 and nocache is 1772701621123000.
        QCOMPARE(r.query.queryItemValue(QStringLiteral("nocache")), QString::number(ms * 1000));
        QCOMPARE(r.query.queryItemValue(QStringLiteral("t")), QString::number(ms));
        QCOMPARE(r.header("Cache-Control"), QByteArray("no-cache, no-store, must-revalidate"));
        QCOMPARE(r.header("Pragma"), QByteArray("no-cache"));
        QCOMPARE(r.header("Expires"), QByteArray("0"));
        QCOMPARE(r.header("User-Agent"), QByteArray("BrelvoPOS-Updater/1.0"));

        // Information mode on the same feed: current 1.2.0, nothing newer.
        const UpdateInfo info = QCoro::waitFor(service->checkForUpdatesAndGetInfo());
        // The latest version is reported even when it is the one running; availability is a
        // separate flag.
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
        // The text comes back as the feed spells it, "1.2", although it equals the running 1.2.0.
        QTest::newRow("1.2 against 1.2.0") << "1.2.0" << feedOf({ feedItem("1.2", {}) }) << "1.2" << false;
        // A feed without versions gives no latest version; value_or() in the test turns that into
        // the empty text expected here.
        QTest::newRow("no versions") << "1.2.0" << QByteArray("<rss/>") << QString() << false;
    }
    void informationMode()
    {
        QFETCH(QString, current);
        QFETCH(QByteArray, feed);
        QFETCH(QString, latest);
        QFETCH(bool, available);
        // The fetched local hides the member, and the service reads the member, so the value has
        // to be copied across.
        this->current = current;
        serveFeed(feed);
        auto service = makeService();
        // Goes through the wrapper that the screens use, so its passing on of the result is tested
        // along with the service.
        PlatformUpdater updater(*service);
        const UpdateInfo info = QCoro::waitFor(updater.checkForUpdatesAndGetInfo());
        QCOMPARE(info.latestVersion.value_or(QString()), latest);
        QCOMPARE(info.isUpdateAvailable, available);
        // This kind of check hands its result back and opens no dialog, even when an update is
        // available.
        QCOMPARE(service->dialog(), QString());
    }

    // The download is a transfer: a cap at the item's announced length, a
    // cut-off answer that is a download failure (not an installer one), and
    // a Cancel; a second check while it arrives offers nothing over it.
    void downloadInTransfer_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("failure"); // how the dialog's text starts; empty: no dialog left
        // The feed announces 60 bytes and the server sends 4096, so the announced length acts as
        // the limit.
        QTest::newRow("larger than announced") << "large"
                                               << "Failed to download update: Exception: The download is larger "
                                                  "than the 60 bytes announced";
        // The wording differs from the row above: a connection that breaks off is reported as "the
        // update", without "Exception:".
        QTest::newRow("cut off") << "cut" << "Failed to download the update: ";
        QTest::newRow("cancelled while a byte arrives every 5 s") << "cancel" << QString();
    }
    void downloadInTransfer()
    {
        QFETCH(QString, ending);
        QFETCH(QString, failure);
        FakeResponse file;
        file.body = QByteArray(4096, 'x');
        file.contentType = "application/octet-stream";
        if (ending == "cut")
            file.cutAfter = 100;
        // One byte every 5 seconds would need over five hours for 4096 bytes, so the transfer is
        // certainly still running when it is cancelled.
        if (ending == "cancel") {
            file.chunkBytes = 1;
            file.chunkEveryMs = 5000;
        }
        server->on("GET", "/new.exe", file);
        UpdaterTestKey key;
        publicKey = key.publicKey();
        // For the other rows the announced length is the true one, so the length cannot be what
        // ends them.
        const qint64 announced = ending == "large" ? 60 : file.body.size();
        // The signature is valid for the full body, which leaves the transfer as the one thing
        // that can go wrong.
        auto service = offer(QStringLiteral("<enclosure url=\"%1/new.exe\" sparkle:edSignature=\"%2\" length=\"%3\"/>")
                                 .arg(server->baseUrl(), key.sign(file.body))
                                 .arg(announced));
        service->acceptOffer();
        QCOMPARE(service->dialog(), QStringLiteral("download"));
        if (ending == "cancel") {
            // Moves on by 15 seconds in steps of 5, waiting each time until the bytes due so far
            // have arrived. Moving the clock sooner could set the receiver's silence timer against
            // a byte still on its way.
            for (int step = 0; step < 3; ++step) {
                // The byte sent has reached the client before the clock moves on.
                QVERIFY(QTest::qWaitFor(
                    [&] { return bytesArrived(*service, "/new.exe") >= file.bodySentBy(step); }, 20000));
                clock->advance(5000);
            }
            QCoro::waitFor(service->checkForUpdates()); // the daily check, or About's "Upgrade"
            // The running download keeps the screen; the newer version in the feed does not bring
            // the offer back over it.
            QCOMPARE(service->dialog(), QStringLiteral("download"));
            service->cancelDownload();
        }
        QTRY_VERIFY(service->dialog() != QLatin1String("download"));
        QCOMPARE(service->dialog(), failure.isEmpty() ? QString() : QStringLiteral("failed"));
        if (!failure.isEmpty())
            QVERIFY2(service->failureMessage().startsWith(failure), qPrintable(service->failureMessage()));
        QVERIFY(!QFile::exists(marker()));
        QVERIFY(!service->isChecking());
        // The attempt is over: "Update Now" may start another.
        server->on("GET", "/new.exe", FakeResponse { 404, {}, "text/plain" });
        // In the failed rows the "failed" dialog has not been closed at this point, so this also
        // shows that a new check can replace it with an offer.
        QCoro::waitFor(service->checkForUpdates());
        QCOMPARE(service->dialog(), QStringLiteral("offer"));
    }

    // 404, 503 and a silent server end the check with a console line only.
    void failedFeedsShowNothing_data()
    {
        // In this test a status of 0 means that the server takes the request and does not answer.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("line");
        // A 404 has a line of its own with the code in it; a 503 and a timeout share the general
        // error line.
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
        // Started but not awaited, because the silent case needs the clock moved while the check
        // is under way.
        auto task = service->checkForUpdates();
        if (status == 0) {
            // The request has to be at the server before time moves; otherwise the timeout might
            // not be running yet when the clock jumps.
            QTRY_COMPARE(server->requests().size(), 1);
            // Stops one millisecond short of the limit. The check must still be waiting here, and
            // the single millisecond added below completes the 10 seconds.
            clock->advance(9999);
            // Gives a timeout that fired too early the chance to write its line before the next
            // check looks for it.
            QCoreApplication::processEvents();
            QVERIFY(!logged(line));
            clock->advance(1);
        }
        QCoro::waitFor(std::move(task));
        QVERIFY2(logged(line), qPrintable(log->all()));
        // The 404 line was already matched with this ending. For the others the ending is looked
        // for separately, because the error text in between varies.
        if (status != 404)
            QVERIFY(logged(" - Silently skipping"));
        QCOMPARE(service->dialog(), QString());
        QVERIFY(!service->isChecking());
    }

    // An answer one byte over its cap is given up before anything reads it
    // and nothing of it is kept; at the cap it is taken as before.
    void answersOverTheirCap_data()
    {
        QTest::addColumn<QString>("answer"); // "feed", "notes" or "installer"
        // How far the answer exceeds the cap. The answer keeps its size and the cap is lowered to
        // size minus this number, so 0 puts the answer exactly at the cap.
        QTest::addColumn<int>("overBy");
        QTest::newRow("feed at its cap") << "feed" << 0;
        QTest::newRow("feed one byte over") << "feed" << 1;
        QTest::newRow("notes at their cap") << "notes" << 0;
        QTest::newRow("notes one byte over") << "notes" << 1;
        QTest::newRow("installer with no length, one byte over the ceiling") << "installer" << 1;
    }
    void answersOverTheirCap()
    {
        QFETCH(QString, answer);
        QFETCH(int, overBy);
        // This page is 21 bytes long, so the notes cap is 21 in the row that passes and 20 in the
        // row that fails.
        const QByteArray notesPage = "<p>Tea &amp; Cake</p>";
        FakeResponse notes;
        notes.body = notesPage;
        notes.contentType = "text/html";
        server->on("GET", "/notes.html", notes);
        const QByteArray installer(4096, 'x');
        FakeResponse file;
        file.body = installer;
        file.contentType = "application/octet-stream";
        server->on("GET", "/new.exe", file);
        UpdaterTestKey key;
        publicKey = key.publicKey();
        // There is no length attribute, so the ceiling for unannounced downloads applies instead
        // of the item's own length.
        const QString enclosure = QStringLiteral("<enclosure url=\"%1/new.exe\" sparkle:edSignature=\"%2\"/>")
                                      .arg(server->baseUrl(), key.sign(installer));
        const QByteArray feed = feedOf({ feedItem("1.10.0", enclosure, server->baseUrl() + "/notes.html") });
        serveFeed(feed);
        // Refers to locals of this test; makeService() calls it while they exist, and init() drops
        // it before the next row.
        adjustSources = [&](AutoUpdateService::Sources& sources) {
            if (answer == "feed")
                sources.feedMaxBytes = feed.size() - overBy;
            if (answer == "notes")
                sources.notesMaxBytes = notesPage.size() - overBy;
            if (answer == "installer")
                sources.unannouncedDownloadMaxBytes = installer.size() - overBy;
        };
        auto service = makeService();
        QCoro::waitFor(service->checkForUpdates());
        // A feed that is too large ends the check quietly: no dialog, no "Update available" line,
        // just the error with the cap in it.
        if (answer == "feed") {
            QCOMPARE(service->dialog(), overBy ? QString() : QStringLiteral("offer"));
            QCOMPARE(logged(QStringLiteral("Update available: ")), !overBy);
            if (overBy)
                QVERIFY2(logged(QStringLiteral("Error checking for updates: The answer is larger than %1 bytes")
                                    .arg(feed.size() - 1)),
                    qPrintable(log->all()));
            return;
        }
        QCOMPARE(service->dialog(), QStringLiteral("offer"));
        // Oversized notes do not cost the user the update: the offer appears all the same, with an
        // error text in place of the notes.
        if (answer == "notes") {
            QCOMPARE(service->releaseNotes(),
                overBy ? QStringLiteral("Error loading release notes.") : QStringLiteral("Tea & Cake"));
            return;
        }
        // The signature is valid for this file, so the failure below has to come from the size.
        download(*service);
        QCOMPARE(service->dialog(), QStringLiteral("failed"));
        QVERIFY2(service->failureMessage().contains(
                     QStringLiteral("The answer is larger than %1 bytes").arg(installer.size() - 1)),
            qPrintable(service->failureMessage()));
        QVERIFY(!QFile::exists(marker()));
    }

    // A newer version: the loading dialog, then the offer with its notes as
    // plain text; a second check meanwhile does nothing.
    void offerShowsReleaseNotes_data()
    {
        QTest::addColumn<QString>("notesPath");
        QTest::addColumn<int>("notesStatus");
        QTest::addColumn<QString>("shown");
        // Tags are removed and entities decoded, so &amp; is shown as a plain ampersand.
        QTest::newRow("notes page") << "/notes.html" << 200 << "Tea & Cake";
        QTest::newRow("no link") << QString() << 200 << "No release notes available.";
        QTest::newRow("404") << "/notes.html" << 404 << "Failed to load release notes.";
        // Silence and a 404 give different texts: "Error loading" when no answer came, "Failed to
        // load" when the server said no.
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
        // Records each dialog change, so a state that appears in between, or one too many, is
        // noticed as well.
        QStringList dialogs;
        // Holds the nested check's task beyond the slot that starts it; it stays empty until
        // "loading" has been shown.
        std::optional<QCoro::Task<>> second;
        // The second check starts inside the signal, at a moment when the first is certain to be
        // running.
        connect(service.get(), &AutoUpdateService::dialogChanged, this, [&] {
            dialogs << service->dialog();
            if (service->dialog() == QLatin1String("loading"))
                second.emplace(service->checkForUpdates()); // turned away: one feed read
        });
        auto task = service->checkForUpdates();
        // In the silent case the notes request has its own 10 second limit, which can be run out
        // only once that request has arrived.
        if (notesStatus == 0) {
            QTRY_COMPARE(server->requestsTo(QStringLiteral("/notes.html")).size(), 1);
            clock->advance(10000);
        }
        QCoro::waitFor(std::move(task));
        // The same sequence is expected in all rows, so trouble with the notes changes the text
        // and not the path to the offer.
        QCOMPARE(dialogs, (QStringList { "loading", "offer" }));
        QCOMPARE(service->offeredVersion(), QStringLiteral("1.10.0"));
        QCOMPARE(service->releaseNotes(), shown);
        // One request for the feed proves that the nested check was turned away before it read
        // anything.
        QCOMPARE(server->requestsTo(QStringLiteral("/dev/appcast_windows.xml")).size(), 1);
        QVERIFY(!service->isChecking());

        service->declineOffer();
        QCOMPARE(service->dialog(), QString());
    }

    // The About page: the version, the update state from the feed, the
    // business details from the company record, else the stored ones.
    void aboutPage_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("companyName");
        QTest::addColumn<QString>("companyEmail");
        QTest::addColumn<QString>("website");
        QTest::addColumn<QString>("tenant");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("feedVersion");
        QTest::addColumn<QString>("button");
        // With no company record the stored tenant name and branch e-mail fill in; the version
        // check goes its own way and still finds 1.10.0.
        QTest::newRow("offline, stored tenant and branch e-mail")
            << false << "" << "" << "" << "Corner Cafe" << "Corner Cafe" << "cafe@corner.example"
            << "1.10.0" << "Upgrade to v1.10.0";
        QTest::newRow("offline, nothing stored")
            << false << "" << "" << "" << "" << "Unavailable offline" << "Unavailable offline"
            << "1.2.0" << "Check for Updates";
        // Here the record was fetched but is empty, so "Brelvo" and the support address are shown
        // and the stored tenant name is not used.
        QTest::newRow("company record without name or e-mail")
            << true << "" << "" << "shop.example" << "Corner Cafe" << "Brelvo" << "help@brelvo.example"
            << "1.10.0" << "Upgrade to v1.10.0";
        // The feed's "1.2" equals the running 1.2.0, so the button offers a check and not an
        // upgrade.
        QTest::newRow("company record")
            << true << "Tea Rooms Ltd" << "hello@tearooms.example" << "https://tearooms.example" << ""
            << "Tea Rooms Ltd" << "hello@tearooms.example" << "1.2" << "Check for Updates";
    }
    void aboutPage()
    {
        QFETCH(bool, online);
        QFETCH(QString, companyName);
        QFETCH(QString, companyEmail);
        QFETCH(QString, website);
        QFETCH(QString, tenant);
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, feedVersion);
        QFETCH(QString, button);
        serveFeed(feedOf({ feedItem(feedVersion, {}) }));
        auto service = makeService();
        PlatformUpdater updater(*service);
        // Left empty for offline, which makes the controller's fetch fail.
        std::optional<Settings> record;
        if (online) {
            record = Settings {};
            record->companyName = companyName;
            record->companyEmail = companyEmail;
            record->companyWebsite = website;
        }
        const QString branchEmail = online ? QString() : QStringLiteral("cafe@corner.example");
        QList<QUrl> opened;
        // Without a tenant the branch e-mail is withheld too, so the "nothing stored" row really
        // has nothing to fall back on.
        auto about = aboutPage(updater, record, tenant, tenant.isEmpty() ? QString() : branchEmail, &opened);
        QCOMPARE(about->businessName(), QStringLiteral("Loading..."));
        about->start();
        // Start returns while the feed is still being read; the answer arrives through the event
        // loop in the QTRY below.
        QVERIFY(about->isChecking());

        QmlScreenHarness harness;
        QVERIFY(harness.load(QUrl(QStringLiteral("qrc:/Brelvo/Updater/qml/AboutApplicationScreen.qml")),
            { { "controller", QVariant::fromValue(about.get()) } }, QSize(900, 760)));
        const auto item = [&](const QString& objectName) { return harness.findInWindow(objectName); };
        QTRY_VERIFY(!about->isChecking());
        harness.settle();
        QCOMPARE(item("aboutVersion")->property("text").toString(), QStringLiteral("1.2.0"));
        // Compares the end of the text, so anything placed in front of the label does not matter.
        QVERIFY(item("aboutMainButton")->property("text").toString().endsWith(button));
        // The expected state of the update box is derived from the button label, which spares the
        // table another column.
        const bool offered = button.startsWith(QLatin1String("Upgrade"));
        QCOMPARE(item("aboutUpdateBox")->isVisible(), offered);
        if (offered) {
            QCOMPARE(item("aboutUpdateTitle")->property("text").toString(), QStringLiteral("Update Available!"));
            QCOMPARE(item("aboutUpdateText")->property("text").toString(),
                "Version " + feedVersion + " is ready to install");
        }
        QCOMPARE(item("aboutBusinessNameValue")->property("text").toString(), name);
        QCOMPARE(item("aboutBusinessEmailValue")->property("text").toString(), email);
        QCOMPARE(item("aboutWebsite")->isVisible(), !website.isEmpty());
        // Turns the row name into a file name: "offline, nothing stored" becomes
        // about-offline-nothing-stored.
        harness.grabAndKeep(QStringLiteral("about-") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-').remove(','));

        // The e-mail card opens a mailto link; a website without a scheme gets https.
        QQuickItem* emailCard = item("aboutBusinessEmail");
        // A mouse click takes window coordinates, so the card's centre is mapped from the card's
        // own coordinates first.
        QTest::mouseClick(harness.window(), Qt::LeftButton, {},
            emailCard->mapToScene(QPointF(emailCard->width() / 2, emailCard->height() / 2)).toPoint());
        // value(0) gives an empty address if nothing was opened, so the comparison fails instead
        // of reading past the list.
        QCOMPARE(opened.value(0), QUrl("mailto:" + email));
        if (!website.isEmpty()) {
            about->openWebsite();
            QCOMPARE(opened.value(1).toString(),
                website.startsWith(QLatin1String("http")) ? website : "https://" + website);
        }

        // "Upgrade" leads to the engine's offer dialog.
        if (offered) {
            QQuickItem* main = item("aboutMainButton");
            QTest::mouseClick(harness.window(), Qt::LeftButton, {},
                main->mapToScene(QPointF(main->width() / 2, main->height() / 2)).toPoint());
            QTRY_COMPARE(service->dialog(), QStringLiteral("offer"));
            QCOMPARE(service->offeredVersion(), feedVersion);
        }
        // Messages from the QML engine, such as a failed binding, fail the test even when each
        // value looked right.
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    void aboutLinks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("snackbar");
        QTest::newRow("no scheme") << "shop.example" << "https://shop.example" << false;
        QTest::newRow("http kept") << "http://shop.example/a" << "http://shop.example/a" << false;
        QTest::newRow("mailto kept") << "mailto:a@shop.example" << "mailto:a@shop.example" << false;
        QTest::newRow("cannot open") << "closed.example" << "https://closed.example" << true;
    }
    void aboutLinks()
    {
        QFETCH(QString, text);
        QFETCH(QString, address);
        QFETCH(bool, snackbar);
        // The completed address is checked by itself first, so a wrong rule shows up apart from
        // the launch.
        QCOMPARE(LinkLauncher::addressOf(text), address);
        QList<QUrl> opened;
        LinkLauncher links;
        links.open = [&opened](const QUrl& url) {
            opened << url;
            return url.host() != QLatin1String("closed.example");
        };
        // The snackbar is one object for the whole process. A known message is set first, so
        // "nothing shown" can be recognised by that message still being there.
        AppSnackbar::instance().info(QStringLiteral("before"));
        links.launch(text);
        // The address is tried once, also when opening it fails.
        QCOMPARE(opened, QList<QUrl>({ QUrl(address) }));
        // The message names the text as the user saw it, not the address with https added.
        QCOMPARE(AppSnackbar::instance().message(),
            snackbar ? QStringLiteral("Could not launch ") + text : QStringLiteral("before"));
    }

    // A refresh while the page's check runs comes back at once with nothing,
    // and the first check then sets the real state.
    void aboutRefreshWhileChecking()
    {
        serveFeed(feedOf({ feedItem("1.10.0", {}) }));
        auto service = makeService();
        PlatformUpdater updater(*service);
        QList<QUrl> opened;
        auto about = aboutPage(updater, std::nullopt, QString(), QString(), &opened);
        about->start();
        QVERIFY(about->isChecking());
        // The engine is busy with the check from start(), so this call returns an empty result at
        // once, and the page takes that as the end of checking.
        about->checkForUpdates();
        QVERIFY(!about->isChecking());
        QCOMPARE(about->latestVersion(), QString());
        QVERIFY(!about->updateAvailable());
        // The first check is still running behind the empty state and fills in the version when
        // its answer arrives.
        QTRY_COMPARE(about->latestVersion(), QStringLiteral("1.10.0"));
        QVERIFY(about->updateAvailable());
        QVERIFY(!about->isChecking());
    }

    // The page's own check at opening stays quiet; "Check for Updates"
    // pressed says "You're up to date!" as the start-up check does, and
    // only when the feed named the running version as the latest.
    void aboutCheckSaysUpToDate_data()
    {
        QTest::addColumn<QByteArray>("feed");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("latest") << feedOf({ feedItem("1.2.0", {}) }) << 200 << "upToDate";
        // A feed whose newest version is older than the running 1.2.0 also counts as up to date.
        QTest::newRow("older in the feed") << feedOf({ feedItem("1.1.0", {}) }) << 200 << "upToDate";
        // The page shows a newer version in its own box, so no dialog opens for it here.
        QTest::newRow("newer") << feedOf({ feedItem("1.10.0", {}) }) << 200 << "";
        // Without a readable feed nothing is known about the latest version, so the page must not
        // claim to be up to date.
        QTest::newRow("feed missing") << QByteArray() << 404 << "";
    }
    void aboutCheckSaysUpToDate()
    {
        QFETCH(QByteArray, feed);
        QFETCH(int, status);
        QFETCH(QString, dialog);
        serveFeed(feed, status);
        auto service = makeService();
        PlatformUpdater updater(*service);
        QList<QUrl> opened;
        auto about = aboutPage(updater, std::nullopt, QString(), QString(), &opened);
        about->start();
        QTRY_VERIFY(!about->isChecking());
        // The first check has ended with the same feed, so a dialog seen after the next call comes
        // from the pressed check.
        QCOMPARE(service->dialog(), QString());
        about->checkForUpdates();
        QTRY_VERIFY(!about->isChecking());
        QCOMPARE(service->dialog(), dialog);
    }

    // Version & Updates: the details, "Loading..." until read; the check
    // says what it found and a newer version goes on to the offer.
    void versionCheckPage_data()
    {
        QTest::addColumn<QByteArray>("feed");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("tone");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("newer") << feedOf({ feedItem("1.10.0", {}) }) << 200 << "Update available: 1.10.0"
                               << "success" << "offer";
        QTest::newRow("same") << feedOf({ feedItem("1.2.0", {}) }) << 200 << "You have the latest version."
                              << "info" << "";
        // A feed that cannot be loaded names nothing newer, and this page then shows the same
        // message as for an equal version.
        QTest::newRow("feed missing") << QByteArray() << 404 << "You have the latest version." << "info" << "";
    }
    void versionCheckPage()
    {
        QFETCH(QByteArray, feed);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(QString, tone);
        QFETCH(QString, dialog);
        serveFeed(feed, status);
        auto service = makeService();
        PlatformUpdater updater(*service);
        int backs = 0;
        // The four texts come out below as application name, package name, version and build
        // number; the build number 7 takes no part in the comparison.
        VersionCheckController page(
            [] { return PackageInfo { "Brelvo POS", "brelvopos", "1.2.0", "7" }; }, updater);
        page.setBack([&backs] { ++backs; });
        // The package details are read in start(), so before it the rows have just the
        // placeholder.
        QCOMPARE(page.version(), QStringLiteral("Loading..."));
        QmlScreenHarness harness;
        QVERIFY(harness.load(QUrl(QStringLiteral("qrc:/Brelvo/Updater/qml/VersionCheckScreen.qml")),
            { { "controller", QVariant::fromValue(&page) } }, QSize(900, 820)));
        const auto text = [&](const char* name) { return harness.findInWindow(name)->property("text").toString(); };
        // Finds the item anew for each press and clicks its centre in window coordinates.
        const auto press = [&](const char* name) {
            QQuickItem* item = harness.findInWindow(name);
            QTest::mouseClick(harness.window(), Qt::LeftButton, {},
                item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        };
        QCOMPARE(text("versionRowBuildNumber"), QStringLiteral("Loading..."));
        QVERIFY(!harness.findInWindow("versionStatusBox")->isVisible());
        page.start();
        QCOMPARE(text("versionRowAppName"), QStringLiteral("Brelvo POS"));
        QCOMPARE(text("versionRowPackageName"), QStringLiteral("brelvopos"));
        QCOMPARE(text("versionRowVersion"), QStringLiteral("1.2.0"));
        QCOMPARE(text("versionRowBuildNumber"), QStringLiteral("7"));
        QCOMPARE(text("versionRowPlatform"), QStringLiteral("windows"));
        QCOMPARE(service->dialog(), QString()); // opening checks nothing
        // Checked at the server as well, because a silent check would leave no trace in the
        // dialog.
        QVERIFY(server->requestsTo(QStringLiteral("/dev/appcast_windows.xml")).isEmpty());

        press("versionCheckButton");
        // The click is handled before press() returns, while the feed's answer needs the event
        // loop, so the "checking" state can be seen here without a race.
        QVERIFY(page.isChecking());
        QCOMPARE(text("versionCheckLabel"), QStringLiteral("Checking..."));
        QCOMPARE(page.statusMessage(), QStringLiteral("Checking for updates..."));
        QTRY_COMPARE(page.statusMessage(), message);
        QCOMPARE(page.statusTone(), tone);
        QVERIFY(harness.findInWindow("versionStatusBox")->isVisible());
        QCOMPARE(text("versionStatus"), message);
        // The offer is opened by a further step after the message, so it gets its own wait. In the
        // other rows the expected text is empty and matches at once.
        QTRY_COMPARE(service->dialog(), dialog);
        harness.settle();
        harness.grabAndKeep(QStringLiteral("version-check-") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
        press("versionBack");
        QCOMPARE(backs, 1);
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // A result arriving after the page closed is dropped.
    void screensDropLateResults()
    {
        serveFeed(feedOf({ feedItem("1.10.0", {}) }));
        auto service = makeService();
        PlatformUpdater updater(*service);
        QList<QUrl> opened;
        auto about = aboutPage(updater, std::nullopt, QString(), QString(), &opened);
        // Leaves a check running whose result belongs to a page that is about to be destroyed.
        about->start();
        auto page = std::make_unique<VersionCheckController>([] { return PackageInfo {}; }, updater);
        about.reset();
        // Lets the engine finish with its receiver gone; a result delivered to the destroyed
        // controller would show up here. The wait also frees the engine for the next check.
        QTRY_VERIFY(!service->isChecking());
        // For an open page this check would go on to the offer, since 1.10.0 is newer. With the
        // page destroyed right after, the dialog has to stay empty.
        page->checkForUpdates();
        page.reset();
        QTRY_VERIFY(!service->isChecking());
        QCOMPARE(service->dialog(), QString());
    }

    // The dialogs on screen follow the engine: the demo feed's running
    // version reads as up to date; the offer shows its version and notes,
    // and "Later" ends it; a failure shows its message until "OK".
    void dialogsOnScreen()
    {
        // The demo feed is made for the running version, and its files sit under /updates, so
        // feedFolder has to match before the service reads the feed.
        DemoUpdateFeed::seed(*server, current);
        feedFolder = QStringLiteral("/updates");
        auto service = makeService();
        // Done before the screen is loaded, so the dialogs must also pick up a state that was set
        // before they existed.
        QCoro::waitFor(service->checkForUpdates());
        QCOMPARE(service->dialog(), QStringLiteral("upToDate"));
        QmlScreenHarness harness;
        QVERIFY(harness.load(QUrl(QStringLiteral("qrc:/Brelvo/Updater/qml/UpdateDialogs.qml")),
            { { "service", QVariant::fromValue(service.get()) } }, QSize(900, 640)));
        const auto text = [&](const char* name) { return harness.findInWindow(name)->property("text").toString(); };
        const auto press = [&](const char* name) {
            QQuickItem* item = harness.findInWindow(name);
            // QVERIFY2 returns from this lambda and not from the test; it keeps a missing or
            // hidden button from being clicked.
            QVERIFY2(item && item->isVisible(), name);
            QTest::mouseClick(harness.window(), Qt::LeftButton, {},
                item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        };
        QCOMPARE(text("updateDialogTitle"), QStringLiteral("You're up to date!"));
        QCOMPARE(text("updateDialogText"), QStringLiteral("You're running the latest version of Brelvo POS."));
        harness.grabAndKeep(QStringLiteral("update-up-to-date"));
        press("updatePrimary");
        QCOMPARE(service->dialog(), QString());
        // With no dialog the whole layer is hidden, not just its text emptied.
        QVERIFY(!harness.root()->isVisible());

        // feedFolder is still /updates, so this replaces the demo feed at the address the service
        // already uses. The item has no enclosure, which the last part of the test relies on.
        serveFeed(feedOf({ feedItem("1.10.0", {}, server->baseUrl() + "/notes.html") }));
        FakeResponse notes;
        notes.body = "<p>Tea &amp; Cake</p><ul><li>Faster receipts</li></ul>";
        notes.contentType = "text/html";
        server->on("GET", "/notes.html", notes);
        QCoro::waitFor(service->checkForUpdates());
        harness.settle();
        QCOMPARE(text("updateDialogTitle"), QStringLiteral("Update Available"));
        QCOMPARE(text("updateDialogText"), QStringLiteral("Version 1.10.0"));
        // The heading paragraph and the list item come out as one line, with the tags between them
        // reduced to a single space.
        QCOMPARE(text("updateReleaseNotes"), QStringLiteral("Tea & Cake Faster receipts"));
        QCOMPARE(text("updatePrimary"), QStringLiteral("Update Now"));
        harness.grabAndKeep(QStringLiteral("update-offer"));
        press("updateLater");
        QCOMPARE(service->dialog(), QString());
        QVERIFY(!service->isChecking());

        // An offer without a download address fails after "Update Now".
        QCoro::waitFor(service->checkForUpdates());
        // The offer was possible without a download address, because a version is enough for it;
        // the missing address is noticed when the download starts.
        service->acceptOffer();
        QTRY_COMPARE(service->dialog(), QStringLiteral("failed"));
        harness.settle();
        QCOMPARE(text("updateDialogTitle"), QStringLiteral("Update Failed"));
        QVERIFY(text("updateDialogText").contains(QStringLiteral("Could not find download URL in appcast")));
        QCOMPARE(text("updatePrimary"), QStringLiteral("OK"));
        harness.grabAndKeep(QStringLiteral("update-failed"));
        press("updatePrimary");
        QCOMPARE(service->dialog(), QString());
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // The version enters the notes pattern escaped: a version text with
    // pattern characters matches only itself.
    void releaseNotesLinkEscapesTheVersion()
    {
        const QString feed = QStringLiteral(
            "<item><title>Version 1x2</title><sparkle:releaseNotesLink>wrong</sparkle:releaseNotesLink></item>"
            "<item><title>Version 1.2</title><sparkle:releaseNotesLink>right</sparkle:releaseNotesLink></item>");
        // Unescaped, the dot in 1.2 would match any character, and the first item, 1x2, would
        // return "wrong".
        QCOMPARE(UpdateFeed::releaseNotesUrl(feed, QStringLiteral("1.2")).value_or(QString()),
            QStringLiteral("right"));
        // Unescaped, the open bracket would make the pattern invalid; escaped it is an ordinary
        // text that matches no item.
        QVERIFY(!UpdateFeed::releaseNotesUrl(feed, QStringLiteral("1.(2")));
    }

    // The enclosure is the offered item's, whichever item comes first.
    void enclosureOfTheOfferedItem()
    {
        const QString feed = QString::fromUtf8(feedOf({
            feedItem("1.0.0", "<enclosure url=\"https://x/old.exe\" sparkle:edSignature=\"OLD\"/>"),
            feedItem("1.10.0", "<enclosure url=\"https://x/new.zip\" sparkle:edSignature=\"NEW\" length=\"3\"/>"),
        }));
        // The newer item stands second, so a search that took the first enclosure would return the
        // old file together with the old signature.
        const auto enclosure = UpdateFeed::enclosureFor(feed, QStringLiteral("1.10.0"));
        QVERIFY(enclosure);
        QCOMPARE(enclosure->url, QStringLiteral("https://x/new.zip"));
        QCOMPARE(enclosure->edSignature, QStringLiteral("NEW"));
        // An unknown version gives nothing, not the nearest or the last item.
        QVERIFY(!UpdateFeed::enclosureFor(feed, QStringLiteral("2.0.0")));
    }

    void addressesMustBeSecure_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://updates.example/a.xml" << true;
        // Plain http passes for the loopback address and is refused for a remote host in the next
        // row.
        QTest::newRow("http loopback") << "http://127.0.0.1:8080/a.xml" << true;
        QTest::newRow("http remote") << "http://updates.example/a.xml" << false;
        QTest::newRow("file") << "file:///tmp/a.exe" << false;
    }
    void addressesMustBeSecure()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        // refusal() gives a reason or an empty text, so empty stands for allowed.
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
            // One signal may stand for several connections, so the loop takes all that are
            // waiting.
            while (QTcpSocket* socket = tls.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    // The blank line ends the request's headers and a GET has no body, so the
                    // answer can be sent at that point.
                    if (socket->readAll().contains("\r\n\r\n"))
                        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
                });
            }
        });
        QVERIFY(tls.listen(QHostAddress::LocalHost));
        const QUrl url(QStringLiteral("https://127.0.0.1:%1/feed.xml").arg(tls.serverPort()));
        QNetworkAccessManager network;

        // The default configuration belongs to the whole process, so the old one is kept to be put
        // back.
        const QSslConfiguration previous = QSslConfiguration::defaultConfiguration();
        QSslConfiguration withCa = previous;
        withCa.addCaCertificate(tls.certificate());
        QSslConfiguration::setDefaultConfiguration(withCa);
        const UpdateHttpAnswer trusted = QCoro::waitFor(UpdateHttp::get(network, url, {}, 10000));
        // Restored before the first check on the result: a failing QVERIFY returns from the test
        // and would otherwise leave the extra certificate in force for later tests.
        QSslConfiguration::setDefaultConfiguration(previous);
        QVERIFY2(!trusted.failed(), qPrintable(trusted.error));
        QCOMPARE(trusted.body, QByteArray("ok"));

        // A new manager, because the first could reuse the connection it opened while the
        // certificate was trusted, and no new check would take place.
        QNetworkAccessManager fresh;
        const UpdateHttpAnswer untrusted = QCoro::waitFor(UpdateHttp::get(fresh, url, {}, 10000));
        QVERIFY(untrusted.failed());
    }

    // A signed download is verified, unpacked where needed, and its
    // installer runs once with the switches; anything unsigned or changed
    // ends in "Update Failed" with nothing run and the terminal going on.
    // A signature made with the openssl command the README gives
    // (printf '%s\n' 1.3.0; cat setup.exe) | openssl pkeyutl -sign -rawin.
    void signatureOfTheReadmeCommand_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("as signed") << "1.3.0" << QByteArray("abc") << true;
        QTest::newRow("another version") << "9.9.9" << QByteArray("abc") << false;
        QTest::newRow("another file") << "1.3.0" << QByteArray("abd") << false;
        // The signed message is the version, a line feed and the file. Signed was "1.3.0", line
        // feed, "abc"; this row gives "1.3.0", line feed, "a", line feed, "bc". The bytes differ,
        // so the boundary cannot be shifted.
        QTest::newRow("a line feed moved into the version") << "1.3.0\na" << QByteArray("bc") << false;
    }
    void signatureOfTheReadmeCommand()
    {
        QFETCH(QString, version);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accepted);
        // A fixed key and signature tie the message format down from outside: a change to
        // signedMessage() that signer and checker shared would pass the tests that sign for
        // themselves, but not this one.
        const QString key = QStringLiteral("LVBmMSVlS+T2KkT6+NOR5/UlPf0KqIEyxHNF0IlSfaw=");
        const QString signature = QStringLiteral(
            "IodIG1x+4foWzel8UmblD5bHX1ut/nB7yB3lAD6aqbQK8wuebhD7Pzg7IdQE3iXauOVrzn83aI3AbNPu42mMBA==");
        QCOMPARE(UpdateSignature::refusal(bytes, version, signature, key).isEmpty(), accepted);
    }

    void downloadVerifyAndInstall_data()
    {
        // Rows with runs set to false must end before anything is launched; the exit code matters
        // just for the rows that run.
        QTest::addColumn<QString>("path"); // as the feed names it
        QTest::addColumn<QString>("package"); // "exe", "zip" (installer in a subfolder, .EXE)
        // "good", "none", "other key", "flipped", "no key", "older version", "file alone"
        QTest::addColumn<QString>("signing");
        QTest::addColumn<int>("installerExit");
        QTest::addColumn<bool>("runs");
        QTest::newRow("installer") << "/u/setup.exe" << "exe" << "good" << 0 << true;
        QTest::newRow("zip, subfolder .EXE") << "/u/pack.zip" << "zip" << "good" << 0 << true;
        // The suffix is matched with its case, so .ZIP is not unpacked; the body served is the
        // script itself, which then runs directly.
        QTest::newRow(".ZIP is an installer") << "/u/pack.ZIP" << "exe" << "good" << 0 << true;
        // The address ends in ?x=1 and not in .zip, so this too is taken as an installer.
        QTest::newRow(".zip?x=1 is an installer") << "/u/pack.zip?x=1" << "exe" << "good" << 0 << true;
        // The updater ends with code 0 even when the installer returned 3; the failure is left in
        // the debug log.
        QTest::newRow("installer fails, still exit 0") << "/u/setup.exe" << "exe" << "good" << 3 << true;
        QTest::newRow("unsigned") << "/u/setup.exe" << "exe" << "none" << 0 << false;
        QTest::newRow("other key") << "/u/setup.exe" << "exe" << "other key" << 0 << false;
        QTest::newRow("flipped byte") << "/u/pack.zip" << "zip" << "flipped" << 0 << false;
        // Without a key nothing can be verified, so a correctly signed file is refused as well.
        QTest::newRow("no key configured") << "/u/setup.exe" << "exe" << "no key" << 0 << false;
        // An older build, genuinely signed, offered by the feed as newer.
        QTest::newRow("signed as an older version") << "/u/setup.exe" << "exe" << "older version" << 0 << false;
        QTest::newRow("the file alone signed") << "/u/setup.exe" << "exe" << "file alone" << 0 << false;
    }
    void downloadVerifyAndInstall()
    {
        QFETCH(QString, path);
        QFETCH(QString, package);
        QFETCH(QString, signing);
        QFETCH(int, installerExit);
        QFETCH(bool, runs);
        UpdaterTestKey key;
        UpdaterTestKey otherKey;
        publicKey = signing == QLatin1String("no key") ? QString() : key.publicKey();
        const QByteArray installer = stubInstaller(installerExit);
        // The archive has a text file and a folder entry ahead of the installer, so the search
        // must skip both, look in subfolders and accept .EXE in capitals.
        QByteArray body = package == QLatin1String("zip")
            ? updaterTestZip({ { "readme.txt", "hi" }, { "bin/", {} }, { "bin/Setup.EXE", installer } })
            : installer;
        // Stays empty for "none", and the attribute is then left out of the enclosure below.
        QString signature;
        if (signing == QLatin1String("other key"))
            signature = otherKey.sign(body);
        else if (signing == QLatin1String("older version"))
            signature = key.sign(body, QStringLiteral("1.1.0"));
        else if (signing == QLatin1String("file alone"))
            signature = key.signRaw(body);
        else if (signing != QLatin1String("none"))
            signature = key.sign(body);
        // One bit is changed after signing. The length stays the same, so the signature has to be
        // what catches it.
        if (signing == QLatin1String("flipped"))
            body[body.size() / 2] = char(body[body.size() / 2] ^ 0x01);
        FakeResponse file;
        file.body = body;
        file.contentType = "application/octet-stream";
        // The route is registered without the query: /u/pack.zip?x=1 is served from /u/pack.zip.
        server->on("GET", path.section(QLatin1Char('?'), 0, 0), file);
        const QString enclosure = QStringLiteral("<enclosure url=\"%1%2\" %3 length=\"%4\"/>")
                                      .arg(server->baseUrl(), path,
                                          signature.isEmpty() ? QString()
                                                              : "sparkle:edSignature=\"" + signature + "\"")
                                      .arg(body.size());
        auto service = offer(enclosure);
        QList<double> progress;
        // Connected after the offer and before the download starts, so the first value, 0, is not
        // missed.
        connect(service.get(), &AutoUpdateService::downloadProgress, this,
            [&](double p) { progress << p; });
        download(*service);
        QVERIFY(server->requestsTo(QStringLiteral("/old.exe")).isEmpty());
        QCOMPARE(progress.first(), 0.0);
        // Progress reaches 1 in the refused rows too, because the signature is checked on the
        // complete file.
        QCOMPARE(progress.last(), 1.0);
        if (!runs) {
            QCOMPARE(service->dialog(), QStringLiteral("failed"));
            // The dialog shows one general text for each kind of refusal and points to the log,
            // where the reason is written.
            QCOMPARE(service->failureMessage(),
                QStringLiteral("Failed to start the installer. Please try again later.\n\nDebug log: ")
                    + temp->filePath(QStringLiteral("brelvo_update_debug.log")));
            QVERIFY(logText().contains("Update refused: "));
            QVERIFY(!QFile::exists(marker()));
            QVERIFY(exits.isEmpty());
            QVERIFY(!service->isChecking());
            return;
        }
        QCOMPARE(service->dialog(), QStringLiteral("install"));
        if (package == QLatin1String("zip"))
            QVERIFY(service->installerPath().endsWith(QLatin1String("/bin/Setup.EXE")));
        service->install();
        // The exact list shows one exit with code 0, after the stub script has finished.
        QTRY_COMPARE(exits, QList<int> { 0 });
        QCOMPARE(service->dialog(), QStringLiteral("installing"));
        QFile written(marker());
        QVERIFY(written.open(QIODevice::ReadOnly));
        // The whole file is compared. The stub appends its arguments, so a second run or one
        // switch more would show.
        QCOMPARE(QString::fromUtf8(written.readAll()),
            QStringLiteral("/SILENT\n/CLOSEAPPLICATIONS\n/FORCEAPPLICATIONS\n/NORESTART\n/autoupdate=1\n"));
        // Hides the member log: the checks below read the debug file and not the console.
        const QString log = logText();
        QVERIFY(log.contains("BRELVO UPDATE DEBUG LOG - START"));
        QVERIFY(log.contains("Installer completed with exit code: " + QString::number(installerExit)));
        QCOMPARE(log.contains("Installation failed with exit code: 3"), installerExit == 3);
        QVERIFY(log.contains("DEBUG LOG END - Current app v1.2.0 exiting now"));
    }

    void packageAndFeedFailures_data()
    {
        // SIG is replaced in the test by a valid signature for the row's body, so these rows get
        // past the signature check and fail where they are meant to.
        QTest::addColumn<QString>("enclosure"); // "%1" is the server
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("entry leaves the folder")
            << "<enclosure url=\"%1/p.zip\" SIG/>" << updaterTestZip({ { "../evil.exe", "x" } })
            << "Failed to extract update package: Exception: Entry leaves the extraction folder: ../evil.exe";
        QTest::newRow("no installer inside")
            << "<enclosure url=\"%1/p.zip\" SIG/>" << updaterTestZip({ { "a.txt", "x" } })
            << "Failed to extract update package: Exception: No .exe installer found in the ZIP package";
        // An entry of two bytes that declares 2^62 of them: nothing is
        // taken on the size's word.
        QTest::newRow("entry declares more than it holds")
            << "<enclosure url=\"%1/p.zip\" SIG/>"
            << QByteArray::fromBase64("UEsDBBQAAAAAAOgdnF1dm7CPAgAAAAIAAAAJAAAAc2V0dXAuZXhlTVpQSwECFAMUAAAAAADoHZxd"
                                      "XZuwjwIAAAD/////CQAMAAAAAAAAAAAAgAEAAAAAc2V0dXAuZXhlAQAIAAAAAAAAAABAUEsFBgAA"
                                      "AAABAAEAQwAAACkAAAAAAA==")
            << "Failed to extract update package: Exception: Cannot read entry setup.exe";
        QTest::newRow("no enclosure") << "" << QByteArray()
                                      << "Failed to download update: Exception: Could not find download URL in appcast";
        // The address is not in the feed's control once offered: the server answers 404, and the
        // code is carried into the message.
        QTest::newRow("404") << "<enclosure url=\"%1/missing.exe\" SIG/>" << QByteArray()
                             << "Failed to download update: Exception: Failed to download installer: 404";
    }
    void packageAndFeedFailures()
    {
        QFETCH(QString, enclosure);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        UpdaterTestKey key;
        publicKey = key.publicKey();
        FakeResponse file;
        file.body = body;
        // Both routes are set up for every row; the enclosure decides which of them is asked for.
        server->on("GET", "/p.zip", file);
        server->on("GET", "/missing.exe", FakeResponse::failure(404, "gone"));
        auto service = offer(enclosure.arg(server->baseUrl())
                                 .replace("SIG", "sparkle:edSignature=\"" + key.sign(body) + "\""));
        // The older item's enclosure is not taken instead.
        service->acceptOffer();
        // The same steps as in download(), but here the wait below is for "failed" itself, since
        // no row may reach the install dialog.
        QTRY_VERIFY(logText().contains("File size: ") || service->dialog() == QLatin1String("failed"));
        clock->advance(500);
        QTRY_COMPARE(service->dialog(), QStringLiteral("failed"));
        QCOMPARE(service->failureMessage(), message);
        QVERIFY(server->requestsTo(QStringLiteral("/old.exe")).isEmpty());
        // From an extraction folder directly below the temp folder, ../evil.exe would land here.
        QVERIFY(!QFileInfo::exists(temp->filePath(QStringLiteral("evil.exe"))));
    }

    // Neither the elevated run nor the fallback starts: "Update Failed"
    // with the log's path, after both launches were tried.
    void nothingLaunchable()
    {
        UpdaterTestKey key;
        publicKey = key.publicKey();
        // Declared before the service, so it outlives the launches that write to it.
        QStringList launches;
        launchOverride = [&](QString, bool elevated) -> QCoro::Task<LaunchResult> {
            launches << (elevated ? "elevated" : "direct");
            // Just the error is filled in, which the service has to read as an installer that did
            // not start.
            LaunchResult result;
            result.error = QStringLiteral("cannot start");
            co_return result;
        };
        // A correctly signed script, so the download and its check succeed and the launch is the
        // step that fails.
        const QByteArray body = stubInstaller(0);
        FakeResponse file;
        file.body = body;
        server->on("GET", "/setup.exe", file);
        auto service = offer("<enclosure url=\"" + server->baseUrl() + "/setup.exe\" sparkle:edSignature=\""
            + key.sign(body) + "\"/>");
        download(*service);
        QCOMPARE(service->dialog(), QStringLiteral("install"));
        // Awaited directly, so both attempts are over when the checks begin.
        QCoro::waitFor(service->runInstaller());
        // The order is part of the rule: the elevated start comes first and the direct one is the
        // fallback.
        QCOMPARE(launches, (QStringList { "elevated", "direct" }));
        QCOMPARE(service->dialog(), QStringLiteral("failed"));
        QCOMPARE(service->failureMessage(),
            "Failed to start the installer. Please try again later.\n\nDebug log: " + service->logPath());
        QVERIFY(logText().contains("ERROR: Fallback also failed: cannot start"));
        // The terminal goes on running, because no installer has taken over.
        QVERIFY(exits.isEmpty());
    }

    // A file swapped between download and "Install" is not run.
    void swappedInstallerIsRefused()
    {
        UpdaterTestKey key;
        publicKey = key.publicKey();
        const QByteArray body = stubInstaller(0);
        FakeResponse file;
        file.body = body;
        server->on("GET", "/setup.exe", file);
        auto service = offer("<enclosure url=\"" + server->baseUrl() + "/setup.exe\" sparkle:edSignature=\""
            + key.sign(body) + "\"/>");
        download(*service);
        QCOMPARE(service->dialog(), QStringLiteral("install"));
        QFile swapped(service->installerPath());
        // The first file was verified during the download. The replacement is also a working
        // script that would write the marker, so its absence shows that the file was checked again
        // before the launch.
        QVERIFY(swapped.open(QIODevice::WriteOnly | QIODevice::Truncate));
        swapped.write(stubInstaller(0) + "# changed\n");
        // Closed so that the changed bytes are on disk before the installer step reads the file.
        swapped.close();
        QCoro::waitFor(service->runInstaller());
        QCOMPARE(service->dialog(), QStringLiteral("failed"));
        QVERIFY(!QFile::exists(marker()));
        QVERIFY(exits.isEmpty());
    }

    // One attempt at a time; a download silent for 30 s fails.
    void oneAttemptAndSilentDownload()
    {
        UpdaterTestKey key;
        publicKey = key.publicKey();
        FakeResponse silent;
        silent.neverAnswer = true;
        server->on("GET", "/setup.exe", silent);
        // The signature is a dummy: no byte arrives, so the check of it is not reached.
        auto service = offer("<enclosure url=\"" + server->baseUrl() + "/setup.exe\" sparkle:edSignature=\"x\"/>");
        service->acceptOffer();
        service->downloadAndInstallUpdate(QString()); // turned away
        // Waits until the request is at the server, so that the silence being measured has begun
        // before the clock moves.
        QTRY_COMPARE(server->requestsTo(QStringLiteral("/setup.exe")).size(), 1);
        QCOMPARE(service->dialog(), QStringLiteral("download"));
        // One millisecond short of 30 seconds the download must still be open; the millisecond
        // added below makes it fail.
        clock->advance(29999);
        QCoreApplication::processEvents();
        QCOMPARE(service->dialog(), QStringLiteral("download"));
        clock->advance(1);
        QTRY_COMPARE(service->dialog(), QStringLiteral("failed"));
        QVERIFY(service->failureMessage().startsWith("Failed to download update: Exception: "));
        // Still a single request: the second call did not start a download, and the failure did
        // not lead to a retry.
        QCOMPARE(server->requestsTo(QStringLiteral("/setup.exe")).size(), 1);
    }

    void logLineAndPowerShellCommand()
    {
        const QDateTime at(QDate(2026, 3, 5), QTime(9, 7, 1, 123));
        // The microseconds are added behind the milliseconds, 123 and 456 giving .123456; when
        // they are 0 they are left out, as the next line shows.
        QCOMPARE(UpdateLog::line(at, 456, "Hello"), QStringLiteral("[2026-03-05 09:07:01.123456] Hello"));
        QCOMPARE(UpdateLog::line(at, 0, "Hello"), QStringLiteral("[2026-03-05 09:07:01.123] Hello"));
        // Inside single quotes PowerShell takes a doubled quote as one, so O'Brien becomes
        // O''Brien, while backslashes need no escaping. The command is built as text here and not
        // run.
        QCOMPARE(InstallerLauncher::powerShellCommand("C:\\Temp\\O'Brien\\setup.exe"),
            QStringLiteral("Start-Process -FilePath 'C:\\Temp\\O''Brien\\setup.exe' -ArgumentList "
                           "'/SILENT','/CLOSEAPPLICATIONS','/FORCEAPPLICATIONS','/NORESTART','/autoupdate=1' "
                           "-Verb RunAs -Wait"));
    }
};

// Supplies main() with an application object and its event loop, which the QML windows and the
// QTRY waits need. The .moc include below is required because the Q_OBJECT class is defined in a
// source file.
QTEST_MAIN(TestUpdater)
#include "tst_updater.moc"
