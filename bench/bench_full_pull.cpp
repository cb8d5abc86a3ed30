// The full pull of a 20,000-product catalogue (200 pages of 100, each with
// two variations) from the fake back office, through the real pull
// callbacks and the sync engine's storing: seconds, peak memory, and the
// longest stretch the GUI thread could not run its events. The fake back
// office answers from a thread of its own so its work is not counted.

#include "AllocatorTuning.h"
#include "ApiService.h"
#include "BackOfficeRig.h"
#include "DatabaseService.h"
#include "NetworkChangeSource.h"
#include "NetworkConnectivityService.h"
#include "PullWiring.h"
#include "ServiceRegistry.h"
#include "StoreInfoManager.h"
#include "SyncService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>
#include <time.h>

#include <atomic>
#include <cstdio>

namespace {
constexpr int kPages = 200;
constexpr int kPerPage = 100;

QJsonObject productRow(int id)
{
    const QString name = QStringLiteral("Paneer %1").arg(id);
    const QJsonObject variations { { QStringLiteral("Size"),
        QJsonArray { QJsonObject { { "id", id * 10 + 1 }, { "name", "Half" }, { "price", 90 } },
            QJsonObject { { "id", id * 10 + 2 }, { "name", "Full" }, { "price", 160 } } } } };
    return { { "id", id }, { "name", name }, { "flat_price", QString::number(100 + id % 400) },
        { "item_category_id", QString::number(1 + id % 30) }, { "status", "5" },
        { "is_available", true }, { "item_type", "5" }, { "unit_type", 1 },
        { "description", "Cottage cheese in a spiced tomato gravy" },
        { "barcode", QStringLiteral("89%1").arg(id, 10, 10, QLatin1Char('0')) },
        { "variations", variations } };
}

// The fake back office on its own thread, answering from prepared bodies.
class ServerThread : public QThread {
public:
    QList<QByteArray> pages;
    QByteArray categories;
    QString apiBase;
    quint16 port = 0;
    std::atomic_bool listening { false };

protected:
    void run() override
    {
        FakeBackOffice fake;
        fake.listen();
        fake.on("GET", "/frontend/item", [this](const RecordedRequest& r) {
            FakeResponse answer;
            answer.body = pages.value(r.query.queryItemValue("page").toInt() - 1);
            return answer;
        });
        fake.on("GET", "/admin/pos-category", [this](const RecordedRequest&) {
            FakeResponse answer;
            answer.body = categories;
            return answer;
        });
        fake.setFallback([](const RecordedRequest&) { return FakeResponse::envelope(QJsonArray {}); });
        apiBase = fake.apiBase();
        port = fake.port();
        listening = true;
        exec();
    }
};

// The calling thread's time on a core and its switches so far.
struct Stretch {
    qint64 cpuNs = 0;
    long blocked = 0; // switched out waiting for something (voluntary)
    long preempted = 0; // switched out for another thread (involuntary)

    static Stretch now()
    {
        timespec t {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        rusage usage {};
        getrusage(RUSAGE_THREAD, &usage);
        return { qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec, usage.ru_nvcsw, usage.ru_nivcsw };
    }
    Stretch operator-(const Stretch& o) const
    {
        return { cpuNs - o.cpuNs, blocked - o.blocked, preempted - o.preempted };
    }
};

long peakKib()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
} // namespace

int main(int argc, char** argv)
{
    AllocatorTuning::keepFramesSteady(); // as the terminal runs
    QCoreApplication app(argc, argv);
    qSetMessagePattern(QStringLiteral("%{if-critical}%{message}%{endif}"));

    ServerThread server;
    for (int page = 0; page < kPages; ++page) {
        QJsonArray rows;
        for (int i = 0; i < kPerPage; ++i)
            rows.append(productRow(page * kPerPage + i + 1));
        server.pages << QJsonDocument(
            QJsonObject { { "data", rows }, { "meta", QJsonObject { { "last_page", kPages } } } })
                            .toJson(QJsonDocument::Compact);
    }
    QJsonArray categories;
    for (int c = 1; c <= 30; ++c)
        categories.append(QJsonObject { { "id", c }, { "name", QStringLiteral("Category %1").arg(c) } });
    server.categories = QJsonDocument(QJsonObject { { "data", categories } }).toJson(QJsonDocument::Compact);
    server.start();
    while (!server.listening)
        QThread::msleep(5);

    BackOfficeRig rig; // a signed-out terminal, its folders and configuration
    if (!rig.start(QStringLiteral("bench")))
        return 1;
    rig.useBase(server.apiBase);
    StoreInfoManager::saveStoreInfo({ { "tenantId", 1 }, { "branchId", 1 } });

    auto& registry = ServiceRegistry::instance();
    auto* db = registry.put<DatabaseService>(new DatabaseService);
    if (!db->initialize())
        return 1;
    registry.put<ApiService>(new ApiService);
    ProbeTargets targets;
    targets.tcp = { { QStringLiteral("127.0.0.1"), server.port } };
    targets.hostName.clear();
    NetworkConnectivityService network(
        new ManualNetworkChangeSource({ ConnectionKind::Ethernet }), targets);
    network.onInit();
    while (!network.isConnected())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    SyncService sync(&network, db);
    PullWiring::installPullCallbacks(sync);

    // A tick as often as the loop allows: the longest gap between two ticks
    // is the longest time the GUI thread was blocked. BENCH_TICK_MS=n ticks
    // every n ms instead, so the thread sleeps between ticks as a screen's
    // does between frames rather than spinning (the scheduler favours a
    // thread that sleeps); a gap then includes up to the n ms asked for.
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(qEnvironmentVariableIntValue("BENCH_TICK_MS"));
    Stretch last = Stretch::now();
    Stretch longest;
    int overFrame = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        // BENCH_GAPS=1 logs each stretch over a frame (over BENCH_GAP_MS when
        // set), to place it among the pull's log lines, with the time the GUI
        // thread was on a core in it (the rest it waited: for a core, or
        // blocked in the kernel) and how often it was switched out: blocked
        // (voluntary) or preempted.
        static const bool logGaps = qEnvironmentVariableIsSet("BENCH_GAPS");
        static const qint64 logOver
            = qint64(qEnvironmentVariable("BENCH_GAP_MS", QStringLiteral("16")).toDouble() * 1e6);
        const Stretch here = Stretch::now();
        const qint64 gap = now - lastTick;
        const Stretch in = here - last;
        if (gap > 16'000'000)
            ++overFrame;
        if (logGaps && gap > logOver)
            qCritical().noquote()
                << QStringLiteral("GUI blocked %1 ms (%2 ms on a core; %3 blocked, %4 preempted)")
                       .arg(gap / 1e6, 0, 'f', 1)
                       .arg(in.cpuNs / 1e6, 0, 'f', 1)
                       .arg(in.blocked)
                       .arg(in.preempted);
        if (gap > longestGap) {
            longestGap = gap;
            longest = in;
        }
        lastTick = now;
        last = here;
    });

    if (qEnvironmentVariableIsSet("BENCH_PARTS")) {
        QElapsedTimer t;
        t.start();
        auto products = QCoro::waitFor(PullWiring::fetchProductsFromApi());
        std::printf("fetch+convert %.1f ms\n", t.nsecsElapsed() / 1e6);
        t.restart();
        sync.catalogueStore()->writeProducts(products.mid(0, 100));
        std::printf("one batch %.1f ms\n", t.nsecsElapsed() / 1e6);
        double worst = 0;
        for (qsizetype from = 100; from < products.size(); from += 100) {
            t.restart();
            sync.catalogueStore()->writeProducts(products.mid(from, 100));
            worst = std::max(worst, t.nsecsElapsed() / 1e6);
        }
        std::printf("worst later batch %.1f ms\n", worst);
        t.restart();
        sync.catalogueStore()->finishProductReplace(products);
        std::printf("finish %.1f ms\n", t.nsecsElapsed() / 1e6);
        t.restart();
        products = {};
        std::printf("release of the pulled list %.1f ms\n", t.nsecsElapsed() / 1e6);
    }
    const long before = peakKib();
    clock.start();
    ticker.start();
    const bool ok = QCoro::waitFor(sync.syncAll());
    ticker.stop();
    const double seconds = clock.nsecsElapsed() / 1e9;
    const auto stored = sync.catalogueStore()->getProducts();
    std::printf("Full pull of %d products: %s, %.2f s, peak memory %.0f MiB (%.0f MiB before), "
                "longest GUI stall %.1f ms (%.1f ms on a core, %ld blocked, %ld preempted), "
                "%d over 16 ms, %lld stored\n",
        kPages * kPerPage, ok ? "ok" : "FAILED", seconds, peakKib() / 1024.0, before / 1024.0,
        longestGap / 1e6, longest.cpuNs / 1e6, longest.blocked, longest.preempted, overFrame,
        stored ? qlonglong(stored->size()) : -1LL);
    server.quit();
    server.wait();
    return ok ? 0 : 1;
}
