// The offline offer engine on the GUI thread: one cart analysis over 500
// stored offers of mixed kinds and a cart of 50 lines, read from a
// temporary local store as at every cart change; then the same through the
// offers controller, which also writes the outcome into the real cart.
// Before that, the menu's special groups: 50 groups of 100 items each, the
// first evaluation (items read into products) and the minute's re-evaluation
// with nothing changed.
#include "ApiService.h"
#include "CartController.h"
#include "CompleteOfflineOffersService.h"
#include "DatabaseService.h"
#include "DatabaseTestSupport.h"
#include "MedianMs.h"
#include "OffersController.h"
#include "ServiceRegistry.h"
#include "SignedOutTerminal.h"
#include "SpecialGroupsService.h"
#include "SpecialGroupsSnapshot.h"
#include "StoreInfoManager.h"
#include "TestEnv.h"

#include <QCoro/QCoroTask>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>

#include <algorithm>

namespace {
// Builds its data from plain counters, so each run works on the same offers, cart lines and
// groups. The special groups are timed first and leave the shared registry empty again. The engine
// part then opens its own database, keeps one list of 500 rows as the baseline and swaps the
// stored rows between timings, so that each figure meets a known amount of change. The controller
// part puts a cart and a second engine over the same database into the registry. The engine and
// controller figures are collected along the way and printed together at the end.
const char* const kTypes[] = { "percentage", "FIXED_AMOUNT", "BOGO", "BUY_X_GET_Y", "FREE_ITEM",
    "COMBO", "MINIMUM_ORDER", "TIERED_DISCOUNT", "CATEGORY_DISCOUNT", "TIME_BASED", "BUNDLE" };

// Shaped like the offer download's complete offer map.
QJsonObject completeOffer(int id)
{
    // The remainder picks the kind, so the 11 kinds take turns: id 14 gives 3, BUY_X_GET_Y, and id
    // 11 gives 0, percentage.
    const QString type = QLatin1String(kTypes[id % std::size(kTypes)]);
    // Remainders 50 to 59 name products past the cart's last one, 1049. Offer 55 asks for 1055,
    // which no line has; 80 of the 500 offers are like that.
    const int product = 1000 + id % 60; // some outside the cart
    // Ten item ids are set aside per offer, so they stay distinct across offers: offer 5 uses 50,
    // 51 and 52. The reward wraps at 50 and therefore names a product that is in the cart.
    QJsonArray items {
        QJsonObject { { "id", id * 10 }, { "offer_id", id }, { "item_id", product },
            { "item_type", "purchase" }, { "quantity", 1 } },
        QJsonObject { { "id", id * 10 + 1 }, { "offer_id", id }, { "item_id", 1000 + (id + 7) % 50 },
            { "item_type", "reward" }, { "quantity", 1 } },
    };
    // Every fifth offer also names a category. The remainder by 12 is the rule the cart lines use
    // for theirs, so the category is one the cart has.
    if (id % 5 == 0)
        items.append(QJsonObject { { "id", id * 10 + 2 }, { "offer_id", id }, { "item_id", id % 12 },
            { "category_id", id % 12 }, { "item_type", "purchase" } });
    // The divisors overlap on purpose of the mix: an id divisible by 9 has a coupon code and,
    // being divisible by 3, no auto_apply. The 5000 minimum falls on ids divisible by 11, which
    // are exactly the percentage offers. An absent value is written as JSON null, so the key is
    // still there to be read.
    return QJsonObject {
        { "id", id }, { "name", QStringLiteral("Offer %1").arg(id) },
        { "description", "A stored offer of the benchmark" }, { "type", type },
        { "coupon_code", id % 9 == 0 ? QJsonValue(QStringLiteral("SAVE%1").arg(id)) : QJsonValue() },
        { "auto_apply", id % 3 != 0 }, { "stackable", id % 4 != 0 },
        { "apply_to_all_items", id % 7 == 0 },
        { "discount_amount", type == QLatin1String("percentage") ? QJsonValue() : QJsonValue(25) },
        { "discount_percentage", 10 }, { "max_discount_amount", 200 },
        { "minimum_order_amount", id % 11 == 0 ? 5000 : 100 }, { "maximum_discount_amount", QJsonValue() },
        { "start_date", "2026-01-01T00:00:00Z" }, { "end_date", "2027-12-31T23:59:59Z" },
        { "valid_days", id % 6 == 0 ? QJsonValue(QJsonArray { "Monday", "Tuesday", "4" }) : QJsonValue() },
        { "valid_time_start", id % 8 == 0 ? QJsonValue("10:00") : QJsonValue() },
        { "valid_time_end", id % 8 == 0 ? QJsonValue("22:00") : QJsonValue() },
        { "customer_type", id % 13 == 0 ? "EXISTING" : "ALL" }, { "min_customer_orders", QJsonValue() },
        { "usage_limit", 1000 }, { "usage_count", 12 }, { "usage_per_customer", 5 }, { "priority", id % 4 },
        { "status", "active" }, { "publish_status", "published" }, { "offer_items", items },
        { "type_details",
            QJsonObject { { "buy_quantity", 2 }, { "get_quantity", 1 }, { "combo_price", 150 },
                { "combo_items",
                    QJsonArray { QJsonObject { { "item_id", product }, { "quantity", 1 } },
                        QJsonObject { { "item_id", 1001 }, { "quantity", 1 } } } },
                { "tiers",
                    QJsonArray { QJsonObject { { "threshold", 500 }, { "discount_type", "percentage" },
                                     { "discount_value", 5 } },
                        QJsonObject { { "threshold", 2000 }, { "discount_type", "fixed" },
                            { "discount_value", 150 } } } } } },
        { "supports_variations", false }, { "display_text", "Save more" },
        { "short_description", "Benchmark offer" }, { "image_url", QJsonValue() },
    };
}

// The stored snapshot of 50 always-on groups, read as fetched at `fetched`.
void saveBenchSpecialGroups(DatabaseService& database, const QDateTime& fetched)
{
    // Item ids step by 1000 per group and a group has 100 items, so no id occurs twice; the last
    // is 49099. Ten groups share each sort_order, which leaves ties for the ordering.
    QVariantList groups;
    for (int g = 0; g < 50; ++g) {
        QVariantList items;
        for (int i = 0; i < 100; ++i)
            items << QVariantMap { { "id", g * 1000 + i }, { "name", QStringLiteral("Dish %1-%2").arg(g).arg(i) },
                { "price", "10.00" }, { "flat_price", "10.00" }, { "status", 5 }, { "item_category_id", g % 12 } };
        groups << QVariantMap { { "id", QStringLiteral("g%1").arg(g) }, { "name", QStringLiteral("Group %1").arg(g) },
            { "sort_order", g % 5 }, { "items", items } };
    }
    // The 8 equals the branchId that benchSpecialGroups puts in the store record; keep the two the
    // same.
    const auto snapshot = SpecialGroupsSnapshot::tryFromJson(
        { { "placement", QVariantMap { { "position", "top" } } }, { "data", groups } }, 8, fetched);
    // A map that is refused stores nothing, and the number of published groups in the output then
    // shows it.
    if (snapshot)
        database.saveSpecialGroupsSnapshot(*snapshot);
}

// Saves a newer snapshot before each first evaluation, then repeats the evaluation over the last
// one. It fills and resets the shared registry itself, so it has to finish before main registers
// the cart.
void benchSpecialGroups(QTextStream& out)
{
    SignedOutTerminal terminal; // the store record names the branch
    ServiceRegistry& registry = ServiceRegistry::instance();
    StoreInfoManager::saveStoreInfo({ { "tenantId", 3 }, { "branchId", 8 } });
    auto* database = registry.put(new DatabaseService);
    database->initialize();
    auto* service = new SpecialGroupsService;
    registry.put<MenuSpecialGroups>(service);
    int notified = 0;
    // The handler writes to a local variable, so the service must not signal after this function
    // has returned.
    QObject::connect(service, &MenuSpecialGroups::groupsChanged, [&notified] { ++notified; });
    // Each run a new fetch time, so every run reads the items again.
    QDateTime fetched = QDateTime::currentDateTime();
    // Saving must stay out of the figure, so each evaluation is timed alone with a run count of 1
    // and the median is taken here from the seven times.
    QList<double> first;
    for (int run = 0; run < 7; ++run) {
        fetched = fetched.addSecs(1);
        saveBenchSpecialGroups(*database, fetched);
        first << medianMs(1, [&] { service->reevaluate(); });
    }
    std::sort(first.begin(), first.end());
    // The first evaluations have notified already; only the difference from this count belongs to
    // the unchanged runs.
    const int before = notified;
    // Nothing is saved between these 61 calls, so they all meet the snapshot of the last run
    // above.
    const double again = medianMs(61, [&] { service->reevaluate(); });
    out << QStringLiteral("special groups, 50 x 100 items: first evaluation %1 ms median, %2 published; "
                          "re-evaluation unchanged %3 ms median, %4 notifications\n")
               .arg(first.at(first.size() / 2), 0, 'f', 2)
               .arg(service->groups().size())
               .arg(again, 0, 'f', 3)
               .arg(notified - before);
    // Closed while the pointer is still known to be good, before the registry lets go of its
    // entries.
    database->closeDatabase();
    registry.reset();
}
} // namespace

// A database that does not open or a failed first save ends the run with 1, before any engine
// figure is taken.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TestEnv env; // the cart saves itself: into a temporary folder
    {
        // The inner block destroys the stream and so flushes it: the special groups line is out
        // before the long part starts, even if that part ends early.
        QTextStream out(stdout);
        benchSpecialGroups(out);
    }
    DbFixture f;
    if (!f.open())
        return 1;
    // The baseline that each later download is copied from. Offer id sits at index id - 1, which
    // the replacements below rely on.
    QVariantList rows;
    for (int id = 1; id <= 500; ++id)
        rows << QVariantMap { { "id", id }, { "name", QStringLiteral("Offer %1").arg(id) },
            { "raw_complete_json",
                QString::fromUtf8(QJsonDocument(completeOffer(id)).toJson(QJsonDocument::Compact)) } };
    if (!f.db.saveOffers(rows))
        return 1;

    QList<offline::CartItemForOffer> lines;
    for (int i = 0; i < 50; ++i)
        lines.append({ QString::number(1000 + i), QStringLiteral("Item %1").arg(i), i % 12,
            40.0 + i, i % 10 == 0 ? 0.75 : double(1 + i % 4) });

    CompleteOfflineOffersService engine(&f.db);
    int automatic = 0;
    int available = 0;
    // The stored offers stay the same over these 31 runs, so this is the figure for a cart change
    // alone. The two counts are overwritten each run and end as those of the last.
    const double ms = medianMs(31, [&] {
        const auto result = engine.analyzeNow(lines, {});
        automatic = int(result->automaticOffers.size());
        available = int(result->availableOffers.instantApply.size()
            + result->availableOffers.couponRequired.size()
            + result->availableOffers.actionRequired.size());
    });
    // The first analysis after an offer download: the download rewrites
    // every row, here with one offer changed; then one where every offer
    // changed, so each is parsed again.
    QList<double> cold;
    QList<double> allChanged;
    QList<double> askedMs;
    QList<double> answeredMs;
    for (int i = 0; i < 11; ++i) {
        // The copy detaches at its first write, so rows keeps the original texts.
        QVariantList download = rows;
        QJsonObject changed = completeOffer(i + 1);
        changed.insert("description", QStringLiteral("Changed in download %1").arg(i));
        download[i] = QVariantMap { { "id", i + 1 }, { "name", QStringLiteral("Offer %1").arg(i + 1) },
            { "raw_complete_json", QString::fromUtf8(QJsonDocument(changed).toJson(QJsonDocument::Compact)) } };
        f.db.replaceOffers(download);
        // Timed once only: a second analysis would find the changed offer already read.
        cold << medianMs(1, [&] { engine.analyzeNow(lines, {}); });
        for (int id = 1; id <= 500; ++id) {
            QJsonObject offer = completeOffer(id);
            // The round number makes each text differ from the baseline and from the round before,
            // so no offer passes as unchanged.
            offer.insert("description", QStringLiteral("Every offer changed, download %1").arg(i));
            download[id - 1] = QVariantMap { { "id", id }, { "name", QStringLiteral("Offer %1").arg(id) },
                { "raw_complete_json", QString::fromUtf8(QJsonDocument(offer).toJson(QJsonDocument::Compact)) } };
        }
        f.db.replaceOffers(download);
        allChanged << medianMs(1, [&] { engine.analyzeNow(lines, {}); });
        // The same through analyzeCart, as the offers controller asks: the
        // GUI thread's share (the stored texts taken, the job handed on) and
        // the wait for the engine's thread.
        for (int id = 1; id <= 500; ++id) {
            QJsonObject offer = completeOffer(id);
            // The wording must also differ from the download just analysed, or this analysis would
            // have nothing new to parse.
            offer.insert("description", QStringLiteral("Every offer changed again, download %1").arg(i));
            download[id - 1] = QVariantMap { { "id", id }, { "name", QStringLiteral("Offer %1").arg(id) },
                { "raw_complete_json", QString::fromUtf8(QJsonDocument(offer).toJson(QJsonDocument::Compact)) } };
        }
        f.db.replaceOffers(download);
        QElapsedTimer asked;
        asked.start();
        // The call returns once the job is handed on, and the first reading is taken there. The
        // timer is not restarted, so the second reading includes the first.
        auto analysing = engine.analyzeCart(lines, {});
        askedMs << asked.nsecsElapsed() / 1e6;
        QCoro::waitFor(std::move(analysing));
        answeredMs << asked.nsecsElapsed() / 1e6;
        f.db.replaceOffers(rows); // the next download starts from these, read
        // Untimed: it leaves the engine with the baseline read, so the next round's first figure
        // covers one changed offer and not the return of all 500.
        engine.analyzeNow(lines, {});
    }
    std::sort(askedMs.begin(), askedMs.end());
    std::sort(answeredMs.begin(), answeredMs.end());
    std::sort(cold.begin(), cold.end());
    std::sort(allChanged.begin(), allChanged.end());

    // The same cart as real cart lines, analysed by the offers controller.
    ServiceRegistry& registry = ServiceRegistry::instance();
    auto* cart = registry.put(new CartController);
    // A separate engine from the one above, which has read none of the offers yet; hence the
    // untimed analysis before the controller is measured.
    registry.put(new CompleteOfflineOffersService(&f.db));
    for (const offline::CartItemForOffer& line : lines) {
        Product product;
        product.id = line.productId;
        product.name = line.name;
        product.flatPrice = QString::number(line.unitPrice, 'f', 2);
        product.status = QStringLiteral("5");
        product.categoryId = QString::number(line.categoryId);
        // Whole units only: 0.75 becomes 0 and is raised to 1, while 4.0 adds four. That makes 119
        // units, so this cart's total is not the 7631 of the plain lines.
        for (int unit = 0; unit < std::max(1, int(line.quantity)); ++unit)
            cart->addToCart(product);
    }
    ApiService api;
    OffersController offers(&api);
    QCoro::waitFor(offers.analyzeCart()); // the stored offers parsed once
    const double controllerMs = medianMs(31, [&] { QCoro::waitFor(offers.analyzeCart()); });
    // Taken before the registry is reset, while the cart and engine behind the result are still
    // registered.
    const int applied = int(offers.appliedOffers().size());
    registry.reset();
    // What the engine reads when every stored offer changed.
    const double readMs = medianMs(31, [&] {
        for (const StoredOfferText& row : *f.db.getOffersCompleteJsonTexts())
            (void)DatabaseService::decodeOfferCompleteJson(row);
    });
    // Each arg fills the lowest number still open, so the values follow the numbers and not the
    // order in the text: %8 stands third but gets its value eighth.
    QTextStream(stdout) << QStringLiteral(
        "analyzeCart, 500 stored offers x 50 lines: %1 ms median; first after a download of one "
        "changed offer %2 ms, of 500 changed offers %8 ms (store read and decode alone %3 ms); "
        "%4 automatic, %5 listed\n"
        "through the offers controller into the cart: %6 ms median; %7 applied\n"
        "analyzeCart after a download of 500 changed offers: %9 ms on the GUI thread, answer after %10 ms (medians)\n")
                               .arg(ms, 0, 'f', 2)
                               .arg(cold.at(cold.size() / 2), 0, 'f', 2)
                               .arg(readMs, 0, 'f', 2)
                               .arg(automatic)
                               .arg(available)
                               .arg(controllerMs, 0, 'f', 2)
                               .arg(applied)
                               .arg(allChanged.at(allChanged.size() / 2), 0, 'f', 2)
                               .arg(askedMs.at(askedMs.size() / 2), 0, 'f', 2)
                               .arg(answeredMs.at(answeredMs.size() / 2), 0, 'f', 2);
    return 0;
}
