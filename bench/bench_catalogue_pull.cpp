// The catalogue pull: 20,000 products (200 pages of 100) from the fake back
// office over loopback through the real product pull, the parse + dedupe +
// sort of those rows on their own, and the mapping of 1,000 offers.
// Prints the best and median of a few runs of each.

#include "ApiService.h"
#include "BackOfficeRig.h"
#include "Offer.h"
#include "Product.h"
#include "ProductPull.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>

namespace {
constexpr int kPages = 200;
constexpr int kPerPage = 100;
constexpr int kOffers = 1000;
constexpr int kRuns = 5;

QJsonObject productRow(int id, QRandomGenerator& random)
{
    const QString name = QStringLiteral("%1 Paneer %2")
                             .arg(QChar(u'A' + int(random.bounded(26))))
                             .arg(random.bounded(100000));
    return { { "id", id }, { "name", name }, { "slug", name.toLower() },
        { "price", QString::number(100 + id % 400) + QStringLiteral(".50") },
        { "item_category_id", 1 + id % 30 }, { "category_name", "Mains" },
        { "description", "Cottage cheese in a spiced tomato gravy" }, { "caution", "" },
        { "status", 5 }, { "item_type", 5 }, { "spice_level", id % 6 },
        { "thumb", QStringLiteral("https://img.example.com/p/%1.png").arg(id) }, { "tax_id", 2 },
        { "is_featured", 0 }, { "order", id } };
}

QJsonObject offerRow(int id)
{
    return { { "id", id }, { "name", QStringLiteral("Offer %1").arg(id) },
        { "offer_type", id % 2 ? "flat" : "percentage" }, { "amount", 10 + id % 40 },
        { "status", 5 }, { "start_date", "2025-01-01 00:00:00" },
        { "end_date", "2025-12-31 23:59:59" }, { "minimum_order_amount", 200 },
        { "item_ids", QJsonArray { id, id + 1, id + 2 } } };
}

struct Figures {
    double best = 0;
    double median = 0;
};
Figures summarise(QList<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return { ms.first(), ms.at(ms.size() / 2) };
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qSetMessagePattern(QStringLiteral("%{if-critical}%{message}%{endif}"));
    QRandomGenerator random(42);

    QList<QByteArray> bodies;
    for (int page = 0; page < kPages; ++page) {
        QJsonArray rows;
        for (int i = 0; i < kPerPage; ++i)
            rows.append(productRow(page * kPerPage + i + 1, random));
        bodies << QJsonDocument(
            QJsonObject { { "data", rows }, { "meta", QJsonObject { { "last_page", kPages } } } })
                      .toJson(QJsonDocument::Compact);
    }

    BackOfficeRig rig;
    if (!rig.start(QStringLiteral("bench"))) {
        std::fprintf(stderr, "the fake back office did not listen\n");
        return 1;
    }
    rig.fake->on("GET", "/frontend/item", [&bodies](const RecordedRequest& r) {
        FakeResponse answer;
        answer.body = bodies.value(r.query.queryItemValue("page").toInt() - 1);
        return answer;
    });
    ApiService api;

    QList<double> pullMs;
    qsizetype pulled = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        const auto products = QCoro::waitFor(api.fetchProducts());
        pullMs << timer.nsecsElapsed() / 1e6;
        if (!products) {
            std::fprintf(stderr, "pull failed: %s\n", qPrintable(products.message));
            return 1;
        }
        pulled = products->size();
        rig.fake->clearRequests();
    }

    // The same work with each step timed on its own: the pages as they
    // arrive (each scanned and deduped here, its decode and rows read on the
    // pool meanwhile), then what is left when the last has come: waiting
    // for the pool, the sort and the products put in order.
    // BENCH_PARSE_RUNS=n repeats this part alone n times more, to profile it.
    const int parseRuns = kRuns + qEnvironmentVariableIntValue("BENCH_PARSE_RUNS");
    QList<double> parseMs, addMs, finishMs;
    for (int run = 0; run < parseRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        ProductPull pull;
        for (const QByteArray& body : std::as_const(bodies))
            if (!pull.addBody(body))
                return 1;
        const qint64 added = timer.nsecsElapsed();
        const auto products = pull.products();
        const qint64 end = timer.nsecsElapsed();
        parseMs << end / 1e6;
        addMs << added / 1e6;
        finishMs << (end - added) / 1e6;
        if (!products || products->size() != pulled)
            return 1;
    }
    QJsonArray offers;
    for (int i = 1; i <= kOffers; ++i)
        offers.append(offerRow(i));
    QList<double> offerMs;
    int mapped = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        mapped = 0;
        for (const QJsonValue& offer : std::as_const(offers))
            mapped += ApiService::_offerFromServerJson(offer).has_value();
        offerMs << timer.nsecsElapsed() / 1e6;
    }

    const Figures pull = summarise(pullMs);
    const Figures parse = summarise(parseMs);
    const Figures offer = summarise(offerMs);
    std::printf(
        "products pulled %lld, offers mapped %d, %d runs each\n", qint64(pulled), mapped, kRuns);
    std::printf("| step | best ms | median ms |\n|---|---|---|\n");
    std::printf("| whole pull, 200 pages over loopback | %.1f | %.1f |\n", pull.best, pull.median);
    std::printf("| parse + dedupe + sort, 20,000 rows | %.1f | %.1f |\n", parse.best, parse.median);
    for (const auto& [step, ms] : { std::pair { "  pages scanned + deduped as they come", addMs },
             std::pair { "  then the pool's decode and reading left + sort", finishMs } }) {
        const Figures f = summarise(ms);
        std::printf("| %s | %.1f | %.1f |\n", step, f.best, f.median);
    }
    std::printf("| map 1,000 offers | %.1f | %.1f |\n", offer.best, offer.median);
    rig.stop();
    return 0;
}
