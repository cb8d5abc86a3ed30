/*
 * Tests production plans from the JSON records up to the QML screen, against a fake HTTP back
 * office and a clock moved by hand. Most slots set the fake's answers, drive the controller and
 * then compare three things: the plans it holds, the requests the fake recorded and the notice in
 * the snackbar. The printing slots add a loopback printer and stored print records; the screen
 * slots load the QML page on the same controller and click it. The fixture is rebuilt around each
 * data row, so state carried between rows lives in singletons that init() and cleanup() reset.
 */
#include "ApiService.h"
#include "AppSnackbar.h"
#include "Clock.h"
#include "DotEnv.h"
#include "EscPosDecoder.h"
#include "FakeBackOffice.h"
#include "LoopbackPrinter.h"
#include "PrintingRig.h"
#include "ProductionPlan.h"
#include "ProductionPlanController.h"
#include "ProductionPlanTexts.h"
#include "ProductionPlanTicket.h"
#include "QmlScreenHarness.h"
#include "ReceiptGenerator.h"
#include "ServiceRegistry.h"
#include "SignedOutTerminal.h"
#include "StoreInfoManager.h"
#include "VisualItems.h"

#include <QJsonArray>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

namespace {
// Base path of the plan routes. Request counts on it match this exact path, so fetching or
// changing one plan under "/5" or "/5/status" does not add to the number of list requests a test
// expects.
const QString kPlans = QStringLiteral("/production-plans");

// Builds one plan as the back office would send it, complete enough to be read. Entries of extra
// are inserted last and replace a default of the same key, so { "status", 2 } turns a good row
// into an unreadable one while the rest stays valid.
QJsonObject planRow(qint64 id, const QString& name, const QString& status, const QJsonArray& items = {},
    const QJsonObject& extra = {})
{
    QJsonObject plan { { "id", id }, { "name", name }, { "status", status },
        { "planned_date", "2026-03-05" }, { "items", items }, { "kot_print_count", 0 } };
    for (auto it = extra.begin(); it != extra.end(); ++it)
        plan.insert(it.key(), it.value());
    return plan;
}

// The three line builders each fill a different pair of id and nested object, and that pair
// decides the item's kind. The quantity is a QJsonValue because the tests send it both as a number
// (12) and as text ("2.500").
QJsonObject recipeLine(qint64 id, const QString& name, const QJsonValue& quantity)
{
    return { { "id", id }, { "recipe_id", 40 + id }, { "recipe", QJsonObject { { "name", name } } },
        { "quantity", quantity } };
}
QJsonObject productionLine(qint64 id, const QString& name, const QJsonValue& quantity, const QString& unit)
{
    return { { "id", id }, { "production_item_id", 60 + id },
        { "production_item", QJsonObject { { "name", name }, { "unit", unit } } }, { "quantity", quantity } };
}
QJsonObject rawLine(qint64 id, const QString& name, const QJsonValue& quantity, const QString& unit)
{
    return { { "id", id }, { "inventory_item_id", 80 + id },
        { "inventory_item", QJsonObject { { "name", name }, { "unit", unit } } }, { "quantity", quantity } };
}

FakeResponse planListAnswer(const QJsonArray& plans)
{
    return FakeResponse::json({ { "success", true }, { "data", plans } });
}

// Answer to an execution: the plan as it stands afterwards, plus one entry per produced and per
// failed item. The notices the tests expect are built from the lengths of the two lists, so
// executeAnswer(done, 2, 1) leads to "2 items produced, 1 failed". Failed ids start at 100 to keep
// them apart from the produced ones.
FakeResponse executeAnswer(const QJsonObject& plan, int successful, int failed)
{
    QJsonArray ok;
    QJsonArray bad;
    for (int i = 0; i < successful; ++i)
        ok.append(QJsonObject { { "item_id", i + 1 } });
    for (int i = 0; i < failed; ++i)
        bad.append(QJsonObject { { "item_id", 100 + i } });
    return FakeResponse::json({ { "success", true },
        { "data", QJsonObject { { "plan", plan }, { "results", QJsonObject { { "successful", ok }, { "failed", bad } } } } } });
}

// Stores which shop and device this terminal is. Device 4 and branch 1 turn up again in the print
// records, and empty names are how a test says the store has none, which lets the plan's own names
// onto the ticket.
void saveStore(const QString& tenant, const QString& branch)
{
    StoreInfoManager::saveStoreInfo(QJsonObject { { "tenantId", 1 }, { "branchId", 1 }, { "tenantName", tenant },
        { "branchName", branch }, { "device", QJsonObject { { "id", 4 } } } });
}

// Reduces the plans to "id:status:count", such as "5:in_progress:1", so one comparison covers the
// order of the list and the two fields that status changes and prints alter.
QStringList planIds(const QList<ProductionPlan>& plans)
{
    QStringList out;
    for (const ProductionPlan& p : plans)
        out << QStringLiteral("%1:%2:%3").arg(p.id).arg(p.status).arg(p.kotPrintCount);
    return out;
}

// Title and message of the current notice in one string. The snackbar is a singleton holding a
// single notice, so a later notice replaces the one a test wants to see.
QString snack()
{
    return AppSnackbar::instance().title() + QStringLiteral(" / ") + AppSnackbar::instance().message();
}

// Visibility has to be checked up the whole parent chain, because an ancestor with opacity 0 hides
// an item whose own opacity is still 1. The size is tested on the item alone. A null item counts
// as not shown, so a negated check also passes when the item does not exist at all.
bool planShown(QQuickItem* item)
{
    for (QQuickItem* i = item; i; i = i->parentItem())
        if (!i->isVisible() || i->opacity() == 0)
            return false;
    return item && item->width() > 0 && item->height() > 0;
}

// A missing item yields "<missing>" rather than an empty string, so a comparison fails with a
// readable reason and is not mistaken for an item whose text is empty.
QString planText(QQuickItem* item)
{
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

// The cards are built afresh whenever the plans change (a status, a print
// starting or ending) and stand at the list's top until the next polish
// lays them out; a cashier only ever taps laid-out cards.
bool planCardsLaidOut(QmlScreenHarness& harness)
{
    QQuickItem* list = harness.findInWindow(QStringLiteral("plansList"));
    auto* content = list ? qvariant_cast<QQuickItem*>(list->property("contentItem")) : nullptr;
    // With no list or no content there are no cards to wait for, so taps on dialogs, chips or the
    // retry button go ahead at once.
    if (!content)
        return true;
    for (QQuickItem* column : content->childItems()) {
        // Starting at -1 lets the first card stand at y 0. Two cards 100 high that are both still
        // at 0 fail on the second one, since 0 <= 100; once the second is at 112 the column
        // passes. The comparison is strict, so cards need a gap between them to count as laid out.
        qreal bottom = -1;
        for (QQuickItem* card : column->childItems()) {
            if (!card->objectName().startsWith(QLatin1String("plan:")))
                continue;
            if (card->y() <= bottom)
                return false;
            bottom = card->y() + card->height();
        }
    }
    return true;
}

void tapPlanItem(QmlScreenHarness& harness, QQuickItem* item)
{
    // Waiting for the layout runs the event loop, and the cards may be replaced meanwhile. The
    // QPointer turns null if the item is deleted, which is why it is checked again after the wait
    // and before its position is read. A failed check returns from this helper only; the calling
    // slot goes on, already marked as failed.
    const QPointer<QQuickItem> target = item;
    QVERIFY(target);
    QTRY_VERIFY_WITH_TIMEOUT(planCardsLaidOut(harness), 30000);
    QVERIFY(target);
    // The position is mapped only after the wait, as the card's place before the layout would send
    // the click to whatever lies at the top of the list.
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre.toPoint());
}

void savePlansPng(QmlScreenHarness& harness, const QString& name)
{
    // Screenshots go under the build directory when the environment names one, otherwise under the
    // system's temporary directory. They are kept for looking at and are not compared with
    // anything; the check is that saving succeeded.
    const QString dir = qEnvironmentVariable("BRELVO_BINARY_DIR", QDir::tempPath())
        + QStringLiteral("/screens/stock");
    QDir().mkpath(dir);
    QVERIFY(harness.grab().save(dir + QStringLiteral("/production_") + name + QStringLiteral(".png")));
}
} // namespace

// Production plans of branch 1 over a fake back office under the manual
// clock: the records, the controller, the ticket on a loopback KOT printer
// and the plans screen offscreen.
class TestProductionPlans : public QObject {
    Q_OBJECT
    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<SignedOutTerminal> terminal;
    std::unique_ptr<FakeBackOffice> fake;
    std::unique_ptr<ApiService> api;
    std::unique_ptr<ProductionPlanController> controller;
    // The controller gets a callback that reads this field, not a copy of the number, so a test
    // can set it to 0 after the controller is made and the next call sees no branch.
    qint64 branch = 1;

    void makeController(ProductionPlanTicket::Peers peers = {})
    {
        // Replaces the fixture's controller, so plans fetched before this call are gone and signal
        // spies must be attached afterwards. Without peers there is no printer manager, and
        // printing ends in the "No Printer" notice.
        controller = std::make_unique<ProductionPlanController>(api.get(), [this] { return branch; }, std::move(peers));
    }
    void serve(const QJsonArray& plans) { fake->on("GET", kPlans, planListAnswer(plans)); }
    // Blocks until the fetch has finished while still running the event loop, which the fake
    // server and the network replies need in order to make progress.
    void fetch() { QCoro::waitFor(controller->fetchPlans()); }

private slots:
    // Runs before each slot and before each row of a data-driven slot. The order counts: the
    // manual clock is installed before anything that may read the time, the fake listens before
    // its address is written into the settings, and those are loaded before the ApiService is
    // made.
    void init()
    {
        clock = std::make_unique<ManualClock>(QDateTime(QDate(2026, 3, 5), QTime(14, 30), Qt::LocalTime));
        Clock::setInstance(clock.get());
        terminal = std::make_unique<SignedOutTerminal>();
        fake = std::make_unique<FakeBackOffice>();
        QVERIFY(fake->listen());
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(fake->apiBase()));
        // Empty shop names are the neutral starting point. Store data outlives a single test, so
        // without this a name saved by an earlier ticket test could reach the next ticket.
        saveStore(QString(), QString());
        api = std::make_unique<ApiService>();
        branch = 1;
        makeController();
        // Clears a notice left by the previous test, since the snackbar is shared by the whole
        // process and a stale text could satisfy the next comparison.
        AppSnackbar::instance().dismiss();
    }
    void cleanup()
    {
        // The controller holds a raw pointer to the ApiService and must go first. Clock likewise
        // holds a raw pointer to the manual clock, so it is unset before that object is destroyed.
        controller.reset();
        api.reset();
        fake.reset();
        terminal.reset();
        Clock::setInstance(nullptr);
        clock.reset();
    }

    // ------------------------------------------------------------ records

    void itemsRead_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<double>("quantity");
        // A line that names both a recipe and a production item. The recipe decides the kind and
        // the name, while the unit comes from the production item: "kg" wins over the recipe's
        // yield unit "batch". The text "2.500" is read as 2.5.
        QJsonObject both = recipeLine(1, "Croissant dough", "2.500");
        both.insert("production_item_id", 9);
        both.insert("production_item", QJsonObject { { "name", "Laminated dough" }, { "unit", "kg" } });
        both.insert("recipe", QJsonObject { { "name", "Croissant dough" }, { "yield_unit", "batch" } });
        QTest::newRow("recipe with a production item") << both << "recipe" << "Croissant dough" << "kg" << 2.5;
        QJsonObject recipe = recipeLine(2, "Sourdough", 12);
        recipe.insert("recipe", QJsonObject { { "name", "Sourdough" }, { "yield_unit", "loaf" } });
        QTest::newRow("recipe's yield unit") << recipe << "recipe" << "Sourdough" << "loaf" << 12.0;
        QTest::newRow("production item") << productionLine(3, "Pastry cream", "1.25", "l") << "production"
                                         << "Pastry cream" << "l" << 1.25;
        // A quantity that is text but no number becomes 0 and does not make the line unreadable,
        // unlike a missing id, which fails the whole plan.
        QTest::newRow("raw material, text no number") << rawLine(4, "Butter", "x", "kg") << "raw" << "Butter"
                                                      << "kg" << 0.0;
        // With none of the three nested objects the line falls back to a raw material, and its
        // name is made from the id, here "Item #7".
        QTest::newRow("no names, no quantity")
            << QJsonObject { { "id", 7 }, { "status", "pending" } } << "raw" << "Item #7" << "" << 0.0;
    }
    void itemsRead()
    {
        QFETCH(QJsonObject, json);
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QString, unit);
        QFETCH(double, quantity);
        const ProductionPlanItem item = ProductionPlanItem::fromJson(json);
        // The kind is used as an index into this list, so the test also fixes the enum's order:
        // recipe 0, production 1, raw 2. Reordering the enum breaks it even if the reading is
        // still right.
        const QStringList kinds { "recipe", "production", "raw" };
        QCOMPARE(kinds.at(int(item.kind())), kind);
        QCOMPARE(item.displayName(), name);
        QCOMPARE(item.unit.value_or(QString()), unit);
        QCOMPARE(item.quantity, quantity);
    }

    void planDefaults()
    {
        // Id and name are all a plan needs. The remaining fields take defaults: the status becomes
        // "planned", the count 0 and the date an empty string, while the three optional names stay
        // unset rather than empty.
        const ProductionPlan bare = ProductionPlan::fromJson({ { "id", 3 }, { "name", "Morning bake" } });
        QCOMPARE(bare.status, QStringLiteral("planned"));
        QVERIFY(bare.isPending());
        QCOMPARE(bare.kotPrintCount, 0);
        QCOMPARE(bare.plannedDate, QString());
        QVERIFY(bare.items.isEmpty());
        QVERIFY(!bare.assigneeName && !bare.branchName && !bare.tenantName);

        const ProductionPlan full = ProductionPlan::fromJson(planRow(4, "Evening bake", "in_progress", {},
            { { "kot_print_count", 3.9 }, { "assignee", QJsonObject { { "name", "Asha" } } },
                { "branch", QJsonObject { { "name", "Camden" }, { "tenant", QJsonObject { { "name", "Brelvo Bakery" } } } } } }));
        QCOMPARE(full.kotPrintCount, 3);
        QCOMPARE(full.assigneeName.value_or(QString()), QStringLiteral("Asha"));
        QCOMPARE(full.branchName.value_or(QString()), QStringLiteral("Camden"));
        QCOMPARE(full.tenantName.value_or(QString()), QStringLiteral("Brelvo Bakery"));
        // copyWith replaces just the arguments given. The first call changes the count and keeps
        // "in_progress"; the second passes nullopt for the count and a new status, and the count
        // stays at 3.
        const ProductionPlan copied = full.copyWith(5);
        QCOMPARE(copied.kotPrintCount, 5);
        QCOMPARE(copied.status, QStringLiteral("in_progress"));
        QCOMPARE(full.copyWith(std::nullopt, QStringLiteral("cancelled")).kotPrintCount, 3);
    }

    // A print count, in a plan row or in the answer to a recorded print, is
    // cut to its whole part and held within an int.
    void printCounts_data()
    {
        QTest::addColumn<QJsonValue>("count");
        QTest::addColumn<int>("stored"); // -2: the row is refused
        QTest::addColumn<int>("answered"); // -1: the answer gives none
        QTest::newRow("whole") << QJsonValue(4) << 4 << 4;
        QTest::newRow("fraction") << QJsonValue(3.9) << 3 << 3;
        // The same text is treated differently in the two places: a plan row with "2" as its count
        // cannot be read at all, whereas the answer to a recorded print merely counts as giving no
        // number.
        QTest::newRow("text") << QJsonValue("2") << -2 << -1;
        QTest::newRow("beyond an int") << QJsonValue(3e9) << 2147483647 << 2147483647;
        // Numbers outside the range of an int are held at its limits: 3e9 becomes 2147483647 and
        // -1e300 becomes -2147483648. Converting such a double straight to int would be undefined
        // in C++, so the limit has to be applied first.
        QTest::newRow("far below an int")
            << QJsonValue(-1e300) << int(-2147483648LL) << int(-2147483648LL);
    }
    void printCounts()
    {
        QFETCH(QJsonValue, count);
        QFETCH(int, stored);
        QFETCH(int, answered);
        // Rows marked -2 skip the plan check here; the refusal itself is tested with "count as
        // text" among the unreadable plans.
        if (stored != -2)
            QCOMPARE(ProductionPlan::fromJson(planRow(1, "Morning bake", "planned", {},
                                                  { { "kot_print_count", count } }))
                         .kotPrintCount,
                stored);
        const QVariantMap answer { { "success", true }, { "kot_print_count", count.toVariant() } };
        QCOMPARE(ProductionPlanController::serverKotPrintCount(answer).value_or(-1), answered);
        // A count is taken from an answer only when success is true, so the 4 here is ignored.
        QVERIFY(!ProductionPlanController::serverKotPrintCount(
            { { "success", false }, { "kot_print_count", 4 } }));
    }

    // Any unreadable plan fails the whole fetch; the list held survives.
    void unreadablePlansFailTheList_data()
    {
        QTest::addColumn<QJsonObject>("plan");
        QTest::newRow("no name") << QJsonObject { { "id", 9 } };
        QTest::newRow("no id") << QJsonObject { { "name", "Night bake" } };
        QTest::newRow("id as text") << QJsonObject { { "id", "9" }, { "name", "Night bake" } };
        // The status given in extra replaces the valid one passed just before it, leaving a plan
        // whose single flaw is the type of that field. The rows below work the same way.
        QTest::newRow("status a number") << planRow(9, "Night bake", "planned", {}, { { "status", 2 } });
        QTest::newRow("items not a list") << planRow(9, "Night bake", "planned", {}, { { "items", "none" } });
        QTest::newRow("assignee as text") << planRow(9, "Night bake", "planned", {}, { { "assignee", "Asha" } });
        QTest::newRow("count as text") << planRow(9, "Night bake", "planned", {}, { { "kot_print_count", "2" } });
        QTest::newRow("item without id")
            << planRow(9, "Night bake", "planned", { QJsonObject { { "quantity", 2 } } });
    }
    void unreadablePlansFailTheList()
    {
        QFETCH(QJsonObject, plan);
        serve({ planRow(1, "Morning bake", "planned") });
        fetch();
        QCOMPARE(planIds(controller->plans()), QStringList { "1:planned:0" });
        // The bad plan stands beside a readable one. Plan 2 must not appear either: the answer is
        // taken as a whole or not at all, so plan 1 from the first fetch remains next to the error
        // message.
        serve({ planRow(2, "Day bake", "planned"), plan });
        fetch();
        QCOMPARE(controller->errorMessage(), QStringLiteral("Failed to load plans. Please try again."));
        QCOMPARE(planIds(controller->plans()), QStringList { "1:planned:0" });
        QVERIFY(!controller->isLoading());
    }

    // ------------------------------------------------------------ list

    void listRequestsAndAnswers_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("count");
        const QJsonArray two { planRow(1, "Morning bake", "planned"), planRow(2, "Evening bake", "in_progress") };
        QTest::newRow("all, a list") << "all" << QVariant::fromValue(planListAnswer(two)) << "" << 2;
        QTest::newRow("planned") << "planned" << QVariant::fromValue(planListAnswer({ two.at(0) })) << "" << 1;
        // A successful answer without a "data" entry counts as an empty list, not as an error.
        QTest::newRow("a data map without data")
            << "completed" << QVariant::fromValue(FakeResponse::json({ { "success", true } })) << "" << 0;
        QTest::newRow("500 with its message")
            << "all" << QVariant::fromValue(FakeResponse::failure(500, "Database is down")) << "Database is down" << 0;
        // When the server's failure carries no message the fixed text is shown. It differs from
        // the text for an unreadable plan, which goes on with "Please try again.", so the two
        // causes can be told apart in a report.
        QTest::newRow("500 without one") << "all" << QVariant::fromValue(FakeResponse::json({ { "ok", false } }, 500))
                                         << "Failed to load plans" << 0;
    }
    void listRequestsAndAnswers()
    {
        QFETCH(QString, filter);
        QFETCH(QVariant, answer);
        QFETCH(QString, error);
        QFETCH(int, count);
        fake->on("GET", kPlans, answer.value<FakeResponse>());
        QSignalSpy loading(controller.get(), &ProductionPlanController::isLoadingChanged);
        controller->selectFilter(filter);
        // Two changes of the flag, on and then off, mean the fetch has ended. Waiting for this
        // before reading the list or the error avoids looking at them halfway.
        QTRY_COMPARE(loading.size(), 2);
        QCOMPARE(controller->statusFilter(), filter);
        const auto requests = fake->requestsTo(kPlans);
        QCOMPARE(requests.size(), 1);
        using Pair = QPair<QString, QString>;
        // The query is compared as an ordered list, so the position of each parameter matters too.
        // The status stands second and is left out altogether for "all"; it is not sent as a value
        // of its own.
        QList<Pair> query { { "branch_id", "1" } };
        if (filter != QLatin1String("all"))
            query << Pair { "status", filter };
        query << Pair { "per_page", "50" } << Pair { "sort_by", "planned_date" } << Pair { "sort_order", "desc" };
        QCOMPARE(requests.first().query.queryItems(), query);
        QCOMPARE(controller->errorMessage(), error);
        QCOMPARE(controller->plans().size(), qsizetype(count));
    }

    // Without a branch nothing is asked and nothing is wrong.
    void branchZeroAsksNothing()
    {
        serve({ planRow(1, "Morning bake", "planned") });
        branch = 0;
        fetch();
        QVERIFY(controller->plans().isEmpty());
        QVERIFY(controller->errorMessage().isEmpty());
        QVERIFY(!controller->isLoading());
        // Execution differs from fetching here: it reports failure with a message, since the
        // caller asked for a change that did not take place. Neither call reaches the back office,
        // as the empty request list shows.
        const QVariantMap result = QCoro::waitFor(controller->executeAndComplete(1));
        QCOMPARE(result.value("success").toBool(), false);
        QCOMPARE(result.value("message").toString(), QStringLiteral("No branch configured"));
        QCOMPARE(fake->requests().size(), 0);
    }

    // A silent back office ends each wait after 30 s instead of holding the
    // busy flag for good.
    void silentBackOfficeEndsAfterThirtySeconds()
    {
        FakeResponse silent;
        silent.neverAnswer = true;
        fake->on("GET", kPlans, silent);
        fake->on("POST", kPlans + "/1/execute-all", silent);
        controller->refresh();
        // The request must have arrived before the clock moves, otherwise the time could pass
        // before the wait had begun and the controller would stay loading. 29 s is still within
        // the limit; 1.5 s more makes 30.5 s and ends it.
        QTRY_COMPARE(fake->requestsTo(kPlans).size(), 1);
        QVERIFY(controller->isLoading());
        clock->advance(29000);
        QVERIFY(controller->isLoading());
        clock->advance(1500);
        QTRY_VERIFY(!controller->isLoading());
        QVERIFY(!controller->errorMessage().isEmpty());

        bool done = false;
        QVariantMap result;
        // The coroutine lambda is kept in a named variable because its captures live in the lambda
        // object, not in the coroutine's frame. Called on a temporary, it would resume with
        // dangling references. The returned task can be dropped: a QCoro task starts at once and
        // runs on by itself.
        auto run = [&]() -> QCoro::Task<> {
            result = co_await controller->executeAndComplete(1);
            done = true;
        };
        run();
        QTRY_COMPARE(fake->requestsTo(kPlans + "/1/execute-all").size(), 1);
        clock->advance(30500);
        QTRY_VERIFY(done);
        QCOMPARE(result.value("success").toBool(), false);
    }

    // ------------------------------------------------------------ status

    void statusChanges_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("accepted") << qint64(1) << 200 << true << QStringList { "1:in_progress:0", "2:in_progress:0" };
        QTest::newRow("refused") << qint64(1) << 422 << false << QStringList { "1:planned:0", "2:in_progress:0" };
        // A plan that is not in the list can still be changed: the request is sent and its success
        // is reported, while the listed plans stay as they are.
        QTest::newRow("not listed") << qint64(8) << 200 << true << QStringList { "1:planned:0", "2:in_progress:0" };
    }
    void statusChanges()
    {
        QFETCH(qint64, id);
        QFETCH(int, answer);
        QFETCH(bool, accepted);
        QFETCH(QStringList, after);
        serve({ planRow(1, "Morning bake", "planned"), planRow(2, "Evening bake", "in_progress") });
        fetch();
        // Both outcomes carry the same body, so the HTTP status alone decides whether the change
        // is accepted. On 422 the list keeps "planned".
        fake->on("PATCH", kPlans + "/{id}/status", FakeResponse::json({ { "message", "nope" } }, answer));
        QCOMPARE(QCoro::waitFor(controller->updateStatus(id, QStringLiteral("in_progress"))), accepted);
        const auto sent = fake->requestsTo(kPlans + QStringLiteral("/%1/status").arg(id));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("PATCH"));
        QCOMPARE(sent.first().json(), QJsonObject({ { "status", "in_progress" } }));
        QCOMPARE(planIds(controller->plans()), after);
    }

    // Completion runs the back office's execution, never a "completed"
    // status; the card takes the plan it returns.
    void completion_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("after");
        const QJsonObject done = planRow(2, "Evening bake", "completed", {}, { { "kot_print_count", 2 } });
        QTest::newRow("all produced") << QVariant::fromValue(executeAnswer(done, 3, 0))
                                      << "Plan Completed / 3 items produced" << "success"
                                      << QStringList { "2:completed:2" };
        QTest::newRow("one failed") << QVariant::fromValue(executeAnswer(done, 2, 1))
                                    << "Partially Completed / 2 items produced, 1 failed (no inventory mapping)"
                                    << "orange" << QStringList { "2:completed:2" };
        QTest::newRow("one produced") << QVariant::fromValue(executeAnswer(done, 1, 0))
                                      << "Plan Completed / 1 item produced" << "success" << QStringList { "2:completed:2" };
        // A success without data is announced with 0 items, and since no plan came back the card
        // keeps its old status until a later fetch.
        QTest::newRow("no data") << QVariant::fromValue(FakeResponse::json({ { "success", true } }))
                                 << "Plan Completed / 0 items produced" << "success"
                                 << QStringList { "2:in_progress:0" };
        QTest::newRow("refused with its error")
            << QVariant::fromValue(FakeResponse::json({ { "error", "Insufficient flour" } }, 422))
            << "Execution Failed / Insufficient flour" << "error" << QStringList { "2:in_progress:0" };
        // Only the "error" entry of a refusal is shown. The "message" here is passed over in
        // favour of the fixed text, unlike in a failed list request, where the server's own
        // message is displayed.
        QTest::newRow("refused without one") << QVariant::fromValue(FakeResponse::json({ { "message", "x" } }, 500))
                                             << "Execution Failed / Failed to execute plan items" << "error"
                                             << QStringList { "2:in_progress:0" };
        // The returned plan has an id but no name, so it cannot be read. The reader's type error
        // goes into the notice word for word, and the listed plan is left untouched.
        QTest::newRow("an unreadable plan")
            << QVariant::fromValue(FakeResponse::json({ { "data", QJsonObject { { "plan", QJsonObject { { "id", 2 } } } } } }))
            << "Execution Failed / Type error at \"name\": expected text, got null" << "error"
            << QStringList { "2:in_progress:0" };
    }
    void completion()
    {
        QFETCH(QVariant, answer);
        QFETCH(QString, notice);
        QFETCH(QString, kind);
        QFETCH(QStringList, after);
        serve({ planRow(2, "Evening bake", "in_progress") });
        fetch();
        fake->on("POST", kPlans + "/2/execute-all", answer.value<FakeResponse>());
        QSignalSpy notices(&AppSnackbar::instance(), &AppSnackbar::noticeChanged);
        controller->chooseStatus(2, QStringLiteral("completed"));
        // Checked with no event loop run in between: the "Executing Plan" notice has to be up
        // before chooseStatus returns. The result then replaces it, which is why the next check
        // waits.
        QCOMPARE(snack(), QStringLiteral("Executing Plan / Producing all pending items and updating inventory..."));
        QTRY_COMPARE(snack(), notice);
        QCOMPARE(AppSnackbar::instance().kind(), kind);
        const auto sent = fake->requestsTo(kPlans + "/2/execute-all");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().json(), QJsonObject({ { "branch_id", 1 } }));
        // Nothing was sent to the status route, and the last check below finds no second list
        // request: the card changes through the plan in the execution's answer alone.
        QCOMPARE(fake->requestsTo(kPlans + "/2/status").size(), 0);
        QCOMPARE(planIds(controller->plans()), after);
        QCOMPARE(fake->requestsTo(kPlans).size(), 1);
    }

    // Under the "Planned" filter a plan moved on stays listed until the next fetch.
    void aMovedPlanStaysUntilTheNextFetch()
    {
        // The fake filters as a real back office would: another list request under "planned" would
        // still return plan 1 as planned and overwrite the moved status. The count of one list
        // request proves that the change was made in place.
        fake->on("GET", kPlans, [](const RecordedRequest& r) {
            const bool planned = r.query.queryItemValue("status") == QLatin1String("planned");
            return planListAnswer(planned ? QJsonArray { planRow(1, "Morning bake", "planned") } : QJsonArray {});
        });
        fake->on("PATCH", kPlans + "/1/status", FakeResponse::json({ { "success", true } }));
        controller->selectFilter(QStringLiteral("planned"));
        QTRY_COMPARE(controller->plans().size(), qsizetype(1));
        controller->chooseStatus(1, QStringLiteral("in_progress"));
        QTRY_COMPARE(planIds(controller->plans()), QStringList { "1:in_progress:0" });
        QCOMPARE(fake->requestsTo(kPlans).size(), 1);
        controller->chooseStatus(1, QStringLiteral("cancelled"));
        QTRY_COMPARE(planIds(controller->plans()), QStringList { "1:cancelled:0" });
        QCOMPARE(fake->requestsTo(kPlans + "/1/status").last().json(), QJsonObject({ { "status", "cancelled" } }));
    }

    void printCount()
    {
        // Traces the count: 4 in the row, 5 as soon as the print is reported, 9 once the back
        // office answers with its own number. The held answer makes the state in between
        // observable.
        serve({ planRow(1, "Morning bake", "planned", {}, { { "kot_print_count", 4 } }) });
        fetch();
        FakeResponse held = FakeResponse::json({ { "success", true }, { "kot_print_count", 9 } });
        held.held = true;
        fake->on("POST", kPlans + "/1/record-kot-print", held);
        int counted = 0;
        auto run = [&]() -> QCoro::Task<> { counted = co_await controller->incrementKotPrintCount(1); };
        run();
        QCOMPARE(planIds(controller->plans()), QStringList { "1:planned:5" });
        QTRY_COMPARE(fake->requestsTo(kPlans + "/1/record-kot-print").size(), 1);
        QVERIFY(fake->requestsTo(kPlans + "/1/record-kot-print").first().body.isEmpty());
        fake->releaseHeld();
        // The call returns 5, the number it reached locally, although the list already takes the
        // server's 9. A caller that needs the settled count must read it from the plan.
        QTRY_COMPARE(counted, 5);
        QCOMPARE(planIds(controller->plans()), QStringList { "1:planned:9" });

        // When recording fails the local step is kept: 9 becomes 10 and is not rolled back,
        // because the ticket has been printed all the same.
        fake->on("POST", kPlans + "/1/record-kot-print", FakeResponse::failure(500, "down"));
        QCOMPARE(QCoro::waitFor(controller->incrementKotPrintCount(1)), 10);
        QCOMPARE(planIds(controller->plans()), QStringList { "1:planned:10" });
        // Plan 3 is not listed, so counting starts from 0 and gives 1. The 6 in the answer has no
        // plan to go to.
        fake->on("POST", kPlans + "/3/record-kot-print", FakeResponse::json({ { "kot_print_count", 6 } }));
        QCOMPARE(QCoro::waitFor(controller->incrementKotPrintCount(3)), 1);
    }

    // ------------------------------------------------------------ texts

    void displayTexts_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("shown");
        QTest::newRow("date") << "2026-03-05" << "05 Mar 2026";
        QTest::newRow("date-time") << "2026-03-05T23:30:00" << "05 Mar 2026";
        QTest::newRow("utc") << "2026-03-05T23:30:00.000000Z" << "05 Mar 2026";
        // A time with an offset is shown as its day in UTC: 23:30 at -02:00 is 01:30 on the 6th,
        // and 01:00 at +05:30 is 19:30 on the 5th. A date or time without an offset keeps the day
        // it is written with.
        QTest::newRow("offset into the next day") << "2026-03-05T23:30:00-02:00" << "06 Mar 2026";
        QTest::newRow("offset into the day before") << "2026-03-06T01:00:00+05:30" << "05 Mar 2026";
        // Text that is no date, or a day that does not exist, is shown exactly as received, so the
        // user sees what was entered rather than a blank.
        QTest::newRow("no date") << "next Tuesday" << "next Tuesday";
        QTest::newRow("no such day") << "2026-02-30" << "2026-02-30";
        QTest::newRow("empty") << "" << "";
    }
    void displayTexts()
    {
        QFETCH(QString, date);
        QFETCH(QString, shown);
        QCOMPARE(ProductionPlanTexts::formatDate(date), shown);
    }

    void quantities()
    {
        using ProductionPlanTexts::formatQty;
        // Whole numbers lose their decimals and others are rounded to two: 2.5 gives "2.50" and
        // 1.237 gives "1.24". The cards and the ticket rely on the same form.
        QCOMPARE(formatQty(3.0), QStringLiteral("3"));
        QCOMPARE(formatQty(12), QStringLiteral("12"));
        QCOMPARE(formatQty(2.5), QStringLiteral("2.50"));
        QCOMPARE(formatQty(1.237), QStringLiteral("1.24"));
        QCOMPARE(formatQty(0), QStringLiteral("0"));
    }

    // ------------------------------------------------------------ ticket

    void ticketLines_data()
    {
        QTest::addColumn<QJsonObject>("plan");
        QTest::addColumn<QString>("storeTenant");
        QTest::addColumn<QString>("storeBranch");
        QTest::addColumn<QStringList>("head");
        const QJsonObject names { { "name", "Camden" }, { "tenant", QJsonObject { { "name", "Brelvo Bakery" } } } };
        // The ticket names the shop that prints it, whatever shop the plan names.
        QTest::newRow("the terminal's shop")
            << planRow(5, "Morning bake", "planned", {}, { { "branch", names } }) << "Store Co" << "Store Branch"
            << QStringList { "C B 2x2|Store Co", "C|Store Branch", "C B|*** PRODUCTION ORDER ***" };
        QTest::newRow("the plan's names where the store has none")
            << planRow(5, "Morning bake", "planned", {}, { { "branch", names } }) << "" << ""
            << QStringList { "C B 2x2|Brelvo Bakery", "C|Camden", "C B|*** PRODUCTION ORDER ***" };
        // When tenant and branch bear the same name, the branch line is dropped and the order
        // title follows directly after the large one.
        const QJsonObject same { { "name", "Brelvo" }, { "tenant", QJsonObject { { "name", "Brelvo" } } } };
        QTest::newRow("equal names once") << planRow(5, "Morning bake", "planned", {}, { { "branch", same } }) << ""
                                          << "" << QStringList { "C B 2x2|Brelvo", "C B|*** PRODUCTION ORDER ***" };
        QTest::newRow("from the store") << planRow(5, "Morning bake", "planned") << "Store Co" << "Store Branch"
                                        << QStringList { "C B 2x2|Store Co", "C|Store Branch", "C B|*** PRODUCTION ORDER ***" };
        QTest::newRow("none anywhere") << planRow(5, "Morning bake", "planned") << "" << ""
                                       << QStringList { "C B|*** PRODUCTION ORDER ***", "[feed 1]" };
    }
    void ticketLines()
    {
        QFETCH(QJsonObject, plan);
        QFETCH(QString, storeTenant);
        QFETCH(QString, storeBranch);
        QFETCH(QStringList, head);
        saveStore(storeTenant, storeBranch);
        // Width 32 goes to both the template and the renderer, matching the 58 mm paper; the 1 is
        // the copy number. Only the head is compared, as the rows differ in nothing below it.
        const RenderedReceipt bytes = ReceiptGenerator::generateReceiptBytes(
            ProductionPlanTicket::buildKotTemplate(ProductionPlan::fromJson(plan), 1, 32), 32, PaperSize::mm58);
        QVERIFY(bytes.ok());
        QStringList lines = EscPosDecoder::describe(bytes.bytes);
        lines.removeAll(QStringLiteral("[init]"));
        QCOMPARE(lines.mid(0, head.size()), head);
    }

    // The ticket on the KOT printer (80 mm: its rules 48 wide), then the
    // move, the count, the record and its push.
    void aGoodPrint()
    {
        PrintingRig rig;
        // The rig brings its own clock, and the ticket's "Printed:" line follows it: 07:45 here,
        // not the 14:30 set in init().
        rig.time.clock.setNow(QDateTime(QDate(2026, 3, 5), QTime(7, 45)));
        LoopbackPrinter kitchen;
        QVERIFY(kitchen.start());
        rig.save({ loopbackPrinter("kot", kitchen, PrinterPurpose::kot) });
        rig.start();
        saveStore(QStringLiteral("Brelvo Bakery"), QStringLiteral("Camden"));
        // The callbacks hold this string by reference, so one controller serves both prints. While
        // it is empty there is no user id, and the record names "POS User".
        QString user;
        makeController({ .printerManager = [&rig] { return rig.manager.get(); },
            .tracking = [&rig] { return &rig.tracking; },
            .sync = [&rig] { return &rig.sync; },
            .userName = [&user] { return user; },
            .userId = [&user]() -> std::optional<qint64> {
                return user.isEmpty() ? std::nullopt : std::optional<qint64>(31);
            } });
        const QJsonObject plan = planRow(5, "Morning bake", "planned",
            { recipeLine(1, "Croissant dough", 12),
                [] {
                    QJsonObject butter = rawLine(2, "Butter", "2.5", "kg");
                    butter.insert("notes", "Keep cold");
                    return butter;
                }() },
            { { "assignee", QJsonObject { { "name", "Asha" } } }, { "notes", "Deliver by 6am" } });
        serve({ plan });
        fetch();
        fake->on("GET", kPlans + "/5", FakeResponse::envelope(plan));
        fake->on("PATCH", kPlans + "/5/status", FakeResponse::json({ { "success", true } }));
        FakeResponse counted = FakeResponse::json({ { "success", true }, { "kot_print_count", 1 } });
        // Holding this answer shows that printPlan does not wait for it: the print returns and the
        // notice appears while the back office has yet to confirm the count.
        counted.held = true;
        fake->on("POST", kPlans + "/5/record-kot-print", counted);

        // Expects exactly one such message. Qt Test fails the slot if it never comes, so this also
        // checks that a sync was tried after the print, and the second print needs a call of its
        // own.
        QTest::ignoreMessage(QtInfoMsg, "SyncService: Cannot sync print records - no internet connection");
        QCoro::waitFor(controller->printPlan(*controller->plan(5)));
        QCOMPARE(snack(), QStringLiteral("KOT Printed / Production KOT printed for \"Morning bake\""));
        QCOMPARE(AppSnackbar::instance().kind(), QStringLiteral("success"));
        QVERIFY(kitchen.waitForClosed(1));
        QStringList lines = EscPosDecoder::describe(kitchen.captures().first());
        lines.removeAll(QStringLiteral("[init]"));
        const QString feed = QStringLiteral("[feed 1]");
        // The part before the bar is the style the decoder reports, the part after it the printed
        // text. The recipe line ends in a space because the place for the unit stays when there is
        // none. An item's note comes right after its line, the plan's notes after the copy number.
        const QStringList expected { "C B 2x2|Brelvo Bakery", "C|Camden", "C B|*** PRODUCTION ORDER ***", feed,
            "C B|Morning bake", "C|Date: 05 Mar 2026", "C|Assigned to: Asha", "C|" + QString(48, '-'),
            "L B|ITEMS TO PRODUCE", feed, "L B|Croissant dough x 12 ", feed, "L B|Butter x 2.50 kg", "L|Note: Keep cold",
            feed, "C|" + QString(48, '-'), "C|Printed: 05/03/2026 07:45", "C B|COPY 1", feed, "L|Notes: Deliver by 6am" };
        QCOMPARE(lines.mid(0, expected.size()), expected);

        // Moved on before the notice, counted at once, then by the back office.
        QCOMPARE(planIds(controller->plans()), QStringList { "5:in_progress:1" });
        QTRY_COMPARE(fake->requestsTo(kPlans + "/5/record-kot-print").size(), 1);
        QStringList order;
        for (const RecordedRequest& r : fake->requests())
            order << QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path;
        // The order is the rule: the plan is read afresh, then moved on, and the count is sent
        // last. The comparison stops after four requests, so anything later does not matter here.
        QCOMPARE(order.mid(0, 4), QStringList({ "GET /production-plans", "GET /production-plans/5",
                                      "PATCH /production-plans/5/status", "POST /production-plans/5/record-kot-print" }));
        QCOMPARE(fake->requestsTo(kPlans + "/5/status").first().json(), QJsonObject({ { "status", "in_progress" } }));
        QCOMPARE(planIds(controller->plans()), QStringList { "5:in_progress:1" });
        fake->releaseHeld();
        const QList<PrintRecord> first = rig.records(QStringLiteral("PROD-5"));
        QCOMPARE(first.size(), qsizetype(1));
        QCOMPARE(first.first().printType, QStringLiteral("kot"));
        QCOMPARE(first.first().printerPurpose.value_or(QString()), QStringLiteral("kot"));
        QCOMPARE(first.first().printedBy.value_or(QString()), QStringLiteral("POS User"));
        QCOMPARE(first.first().isReprint, false);
        QCOMPARE(first.first().printerName.value_or(QString()), QStringLiteral("kot printer"));
        QCOMPARE(first.first().deviceId, QStringLiteral("4"));
        QCOMPARE(first.first().branchId, qint64(1));
        QCOMPARE(first.first().metadata.value_or(QVariantMap()),
            QVariantMap({ { "production_plan_name", "Morning bake" }, { "copy_number", 1 } }));

        // The second ticket is a reprint, and the name of who printed it.
        user = QStringLiteral("Asha Rao");
        rig.time.clock.setNow(QDateTime(QDate(2026, 3, 5), QTime(7, 50)));
        QJsonObject moved = plan;
        moved.insert("status", "in_progress");
        // The row served again says "in_progress" but still has a count of 0. The next ticket is
        // "COPY 2" all the same, since the copy number is the count held by the controller plus
        // one, 1 + 1. As the plan is no longer "planned", no second status request goes out.
        fake->on("GET", kPlans + "/5", FakeResponse::envelope(moved));
        fake->on("POST", kPlans + "/5/record-kot-print", FakeResponse::json({ { "success", true }, { "kot_print_count", 1 } }));
        QTRY_COMPARE(planIds(controller->plans()), QStringList { "5:in_progress:1" });
        QTest::ignoreMessage(QtInfoMsg, "SyncService: Cannot sync print records - no internet connection");
        QCoro::waitFor(controller->printPlan(*controller->plan(5)));
        QVERIFY(kitchen.waitForClosed(2));
        QVERIFY(EscPosDecoder::describe(kitchen.captures().at(1)).contains(QStringLiteral("C B|COPY 2")));
        QCOMPARE(fake->requestsTo(kPlans + "/5/status").size(), 1);
        const QList<PrintRecord> both = rig.records(QStringLiteral("PROD-5"));
        QCOMPARE(both.size(), qsizetype(2));
        // The newest record comes first, so the reprint is at the front and the first print behind
        // it. A record counts as a reprint from copy 2 on.
        const PrintRecord& reprint = both.first();
        QCOMPARE(reprint.isReprint, true);
        QCOMPARE(reprint.printedBy.value_or(QString()), QStringLiteral("Asha Rao"));
        QCOMPARE(reprint.printedByUserId.value_or(0), qint64(31));
        QCOMPARE(reprint.metadata.value_or(QVariantMap()), QVariantMap({ { "production_plan_name", "Morning bake" }, { "copy_number", 2 } }));
    }

    // Nothing is counted, moved or recorded when no ticket came out.
    void printFailures_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QString>("notice");
        QTest::newRow("manager not started") << "unstarted"
                                             << "No Printer / No KOT printer configured. Please configure a printer in Printer Settings.";
        QTest::newRow("no printer saved") << "none"
                                          << "No Printer / No KOT printer configured. Please configure a printer in Printer Settings.";
        // Only the title is fixed; the rest of the message depends on how the connection failed,
        // so the notice is compared by its beginning.
        QTest::newRow("printer refuses") << "refusing" << "Print Failed / ";
    }
    void printFailures()
    {
        QFETCH(QString, printer);
        QFETCH(QString, notice);
        PrintingRig rig;
        LoopbackPrinter kitchen;
        QVERIFY(kitchen.start());
        if (printer == QLatin1String("refusing")) {
            rig.save({ loopbackPrinter("kot", kitchen, PrinterPurpose::kot) });
            // The printer is saved in the settings but refuses connections, so the controller
            // finds it and fails only on sending. This gives an "error" notice, while a missing
            // printer gives "orange".
            kitchen.refuse();
        }
        if (printer != QLatin1String("unstarted"))
            rig.start();
        makeController({ .printerManager = [&rig] { return rig.manager.get(); },
            .tracking = [&rig] { return &rig.tracking; },
            .sync = [&rig] { return &rig.sync; },
            .userName = {},
            .userId = {} });
        serve({ planRow(5, "Morning bake", "planned") });
        fetch();
        // Reading the plan afresh fails in these rows, yet printing goes on: the refusing row
        // still gets as far as the printer with the plan handed in.
        fake->on("GET", kPlans + "/5", FakeResponse::failure(404, "gone"));
        QCoro::waitFor(controller->printPlan(*controller->plan(5)));
        QVERIFY2(snack().startsWith(notice), qPrintable(snack()));
        QCOMPARE(AppSnackbar::instance().kind(), printer == QLatin1String("refusing") ? QStringLiteral("error")
                                                                                      : QStringLiteral("orange"));
        QCOMPARE(fake->requestsTo(kPlans + "/5/status").size(), 0);
        QCOMPARE(fake->requestsTo(kPlans + "/5/record-kot-print").size(), 0);
        QCOMPARE(planIds(controller->plans()), QStringList { "5:planned:0" });
        QVERIFY(rig.records(QStringLiteral("PROD-5")).isEmpty());
    }

    // A second "Print KOT" while the first runs is ignored, so two tickets
    // never carry one copy number.
    void onePrintOfAPlanAtATime()
    {
        serve({ planRow(5, "Morning bake", "planned"), planRow(6, "Day bake", "planned") });
        fetch();
        FakeResponse held = FakeResponse::failure(404, "gone");
        held.held = true;
        // The pattern covers both plans, and the held answer keeps both prints in progress until
        // the test lets them go. The lock is per plan: plan 6 may start while 5 is still running,
        // so three calls lead to two requests.
        fake->on("GET", kPlans + "/{id}", held);
        QSignalSpy changes(controller.get(), &ProductionPlanController::plansChanged);
        controller->printKot(5);
        controller->printKot(5);
        controller->printKot(6);
        QTRY_COMPARE(fake->requestsTo(kPlans + "/5").size() + fake->requestsTo(kPlans + "/6").size(), 2);
        QVERIFY(controller->isPrinting(5));
        QCOMPARE(controller->planRows().first().toMap().value("printing").toBool(), true);
        // Starting each of the two prints changes the plans' rows, so the cards are rebuilt and
        // can show the "printing" state.
        QVERIFY(changes.size() >= 2);
        fake->releaseHeld();
        QTRY_VERIFY(!controller->isPrinting(5) && !controller->isPrinting(6));
        // Counted again after both prints have ended, in case the ignored call had merely been put
        // off until the first was done.
        QCOMPARE(fake->requestsTo(kPlans + "/5").size(), 1);
        QCOMPARE(controller->planRows().first().toMap().value("printing").toBool(), false);
        QCOMPARE(snack(), QStringLiteral("No Printer / No KOT printer configured. Please configure a printer in Printer Settings."));
    }

    // ------------------------------------------------------------ screen

    void screenCardsAndDialogs()
    {
        const QJsonArray items { recipeLine(1, "Croissant dough", 12), productionLine(2, "Pastry cream", "1.5", "l"),
            rawLine(3, "Butter", "2.5", "kg") };
        serve({ planRow(1, "Morning bake", "planned", { recipeLine(1, "Croissant dough", 12) },
                    { { "assignee", QJsonObject { { "name", "Asha Rao" } } } }),
            planRow(2, "Evening bake", "in_progress", items, { { "description", "Laminate twice before noon" } }),
            planRow(3, "Yesterday's bake", "completed"), planRow(4, "Dropped bake", "cancelled"),
            planRow(5, "Odd bake", "on_hold") });
        fake->on("PATCH", kPlans + "/1/status", FakeResponse::json({ { "success", true } }));
        QmlScreenHarness h;
        QVERIFY2(h.load(QUrl("qrc:/Brelvo/Stock/qml/ProductionPlansScreen.qml"),
                     { { "controller", QVariant::fromValue(controller.get()) } }),
            qPrintable(h.warningReport()));
        // No fetch is called here: opening the page makes the controller list the plans.
        QTRY_COMPARE(controller->plans().size(), qsizetype(5));
        QTRY_VERIFY(!controller->isLoading());
        h.settle();
        QCOMPARE(planText(h.findInWindow("plansTitle")), QStringLiteral("Production Plans"));
        QStringList chips;
        for (const char* c : { "all", "planned", "in_progress", "completed" })
            chips << planText(visualItem(h.findInWindow(QStringLiteral("chip:") + c), "chipLabel"));
        QCOMPARE(chips, QStringList({ "All", "Planned", "In Progress", "Completed" }));

        struct Card {
            const char* label;
            QColor colour;
            bool tappable;
            bool print;
        };
        // Expected look of each card, in the order of plan ids 1 to 5. Completed and cancelled
        // plans can be neither moved on nor printed. A status the app does not know shows its raw
        // text in the colour of "planned" and cannot be tapped, but can still be printed.
        const QList<Card> cards { { "Planned", QColor(0x21, 0x96, 0xF3), true, true },
            { "In Progress", QColor(0xFF, 0x98, 0x00), true, true }, { "Completed", QColor(0x4C, 0xAF, 0x50), false, false },
            { "Cancelled", QColor(0x9E, 0x9E, 0x9E), false, false }, { "on_hold", QColor(0x21, 0x96, 0xF3), false, true } };
        for (int i = 0; i < cards.size(); ++i) {
            QQuickItem* card = h.findInWindow(QStringLiteral("plan:%1").arg(i + 1));
            QVERIFY(card);
            QCOMPARE(planText(visualItem(card, "statusLabel")), QString::fromLatin1(cards[i].label));
            QCOMPARE(visualItem(card, "statusLabel")->property("color").value<QColor>(), cards[i].colour);
            QCOMPARE(planShown(visualItem(card, "statusDropDown")), cards[i].tappable);
            QCOMPARE(visualItem(card, "statusBadgeArea")->property("enabled").toBool(), cards[i].tappable);
            QCOMPARE(planShown(visualItem(card, "printButton")), cards[i].print);
        }
        // This pointer is good only while the plans stay as they are; a status change builds new
        // cards. From the first change on, the test looks each card up again by name.
        QQuickItem* first = h.findInWindow("plan:1");
        QCOMPARE(planText(visualItem(first, "planItemCount")), QStringLiteral("1 item"));
        QCOMPARE(planText(visualItem(first, "planDate")), QStringLiteral("05 Mar 2026"));
        QCOMPARE(planText(visualItem(first, "planAssignee")), QStringLiteral("Asha Rao"));
        QVERIFY(planShown(visualItem(first, "planAssignee")));
        QCOMPARE(planText(visualItem(h.findInWindow("plan:3"), "planItemCount")), QStringLiteral("0 items"));
        QVERIFY(!planShown(visualItem(h.findInWindow("plan:3"), "planAssignee")));
        savePlansPng(h, "list");

        // The status dialog offers the next statuses, in order.
        tapPlanItem(h, visualItem(h.findInWindow("plan:2"), "statusBadgeArea"));
        h.settle();
        QVERIFY(planShown(h.findInWindow("statusCard")));
        QCOMPARE(planText(h.findInWindow("statusDialogTitle")), QStringLiteral("Update Status"));
        QCOMPARE(planText(h.findInWindow("statusDialogPlan")), QStringLiteral("Evening bake"));
        QCOMPARE(planText(visualItem(h.findInWindow("next:completed"), "nextLabel")), QStringLiteral("Mark Completed"));
        QCOMPARE(planText(visualItem(h.findInWindow("next:cancelled"), "nextLabel")), QStringLiteral("Cancel Plan"));
        // The current status is not offered again, and the y positions below confirm that
        // completing stands above cancelling.
        QVERIFY(!h.findInWindow("next:in_progress"));
        QVERIFY(h.findInWindow("next:completed")->y() < h.findInWindow("next:cancelled")->y());
        savePlansPng(h, "status_dialog");
        tapPlanItem(h, h.findInWindow("statusScrim"));
        h.settle();
        QVERIFY(!planShown(h.findInWindow("statusCard")));

        tapPlanItem(h, visualItem(h.findInWindow("plan:1"), "statusBadgeArea"));
        h.settle();
        QCOMPARE(planText(visualItem(h.findInWindow("next:in_progress"), "nextLabel")), QStringLiteral("Mark In Progress"));
        tapPlanItem(h, h.findInWindow("next:in_progress"));
        // The card is looked up anew on each try, because the change of status replaces it and an
        // older pointer would keep showing "Planned" or be dangling.
        QTRY_COMPARE(planText(visualItem(h.findInWindow("plan:1"), "statusLabel")), QStringLiteral("In Progress"));
        QVERIFY(!planShown(h.findInWindow("statusCard")));

        // An unknown status's badge opens nothing but the card's detail.
        tapPlanItem(h, visualItem(h.findInWindow("plan:5"), "statusBadgeArea"));
        h.settle();
        QVERIFY(!planShown(h.findInWindow("statusCard")));
        QVERIFY(planShown(h.findInWindow("detailCard")));
        tapPlanItem(h, h.findInWindow("detailClose"));
        h.settle();

        // The detail: date and status, description, tagged items, "Print KOT".
        tapPlanItem(h, visualItem(h.findInWindow("plan:2"), "planName"));
        h.settle();
        QVERIFY(planShown(h.findInWindow("detailCard")));
        QCOMPARE(planText(h.findInWindow("detailName")), QStringLiteral("Evening bake"));
        QCOMPARE(planText(h.findInWindow("detailDate")), QStringLiteral("Date: 05 Mar 2026 · In Progress"));
        QCOMPARE(planText(h.findInWindow("detailDescription")), QStringLiteral("Laminate twice before noon"));
        QCOMPARE(planText(h.findInWindow("detailItemsTitle")), QStringLiteral("Items (3)"));
        QStringList rows;
        for (int i = 0; i < 3; ++i) {
            QQuickItem* row = h.findInWindow(QStringLiteral("detailItem:%1").arg(i));
            rows << planText(visualItem(row, "itemTag")) + "|" + planText(visualItem(row, "itemName")) + "|"
                    + planText(visualItem(row, "itemQuantity"));
        }
        // The tags follow the three item kinds, and the quantities use the ticket's number format:
        // 12 stays "12", and the texts "1.5" and "2.5" become "1.50" and "2.50".
        QCOMPARE(rows, QStringList({ "Recipe|Croissant dough|12", "Prod Item|Pastry cream|1.50", "Raw Material|Butter|2.50" }));
        QVERIFY(planShown(h.findInWindow("detailPrint")));
        savePlansPng(h, "detail_dialog");
        // Its "Print KOT" closes it, then prints the plan it shows.
        tapPlanItem(h, h.findInWindow("detailPrint"));
        h.settle();
        QVERIFY(!planShown(h.findInWindow("detailCard")));
        // The request for plan 2 proves that the dialog prints the plan it showed. The controller
        // has no printer peers, so the print ends in the "No Printer" notice once the plan has
        // been asked for.
        QTRY_COMPARE(fake->requestsTo(kPlans + "/2").size(), 1);
        QTRY_VERIFY(!controller->isPrinting(2));
        QCOMPARE(snack(), QStringLiteral("No Printer / No KOT printer configured. Please configure a printer in Printer Settings."));

        tapPlanItem(h, visualItem(h.findInWindow("plan:3"), "planName"));
        h.settle();
        QCOMPARE(planText(h.findInWindow("detailDate")), QStringLiteral("Date: 05 Mar 2026 · Completed"));
        QVERIFY(!planShown(h.findInWindow("detailPrint")));
        savePlansPng(h, "detail_completed");
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warningReport()));
    }

    // Registering lists once and the first opening lists again: two
    // requests; an opening that finds the controller lists once.
    void openingsList()
    {
        serve({ planRow(1, "Morning bake", "planned") });
        // The fixture's own controller is dropped so that the one in the registry is alone, and
        // its list requests are the ones counted below.
        controller.reset();
        auto* registered = ServiceRegistry::instance().put(
            new ProductionPlanController(api.get(), [this] { return branch; }));
        QTRY_COMPARE(fake->requestsTo(kPlans).size(), 1);
        {
            QmlScreenHarness h;
            QVERIFY2(h.load(QUrl("qrc:/Brelvo/Stock/qml/ProductionPlansScreen.qml"),
                         { { "controller", QVariant::fromValue(registered) } }),
                qPrintable(h.warningReport()));
            QTRY_COMPARE(fake->requestsTo(kPlans).size(), 2);
        }
        // The filter is chosen while no page is open. The second opening must keep it, which the
        // status in the last request confirms.
        registered->selectFilter(QStringLiteral("planned"));
        QTRY_COMPARE(fake->requestsTo(kPlans).size(), 3);
        {
            QmlScreenHarness again;
            QVERIFY(again.load(QUrl("qrc:/Brelvo/Stock/qml/ProductionPlansScreen.qml"),
                { { "controller", QVariant::fromValue(registered) } }));
            QTRY_COMPARE(fake->requestsTo(kPlans).size(), 4);
            QCOMPARE(fake->requestsTo(kPlans).last().query.queryItemValue("status"), QStringLiteral("planned"));
            // Waits for the last list to finish, so that no request is under way when the page
            // closes and the controller is destroyed.
            QTRY_VERIFY(!registered->isLoading());
        }
        // The registry's controller uses the fixture's ApiService and branch, so it has to be
        // destroyed here, before cleanup() takes the ApiService away.
        ServiceRegistry::instance().reset();
    }

    void screenStates()
    {
        FakeResponse silent;
        silent.neverAnswer = true;
        fake->on("GET", kPlans, silent);
        QmlScreenHarness h;
        QVERIFY2(h.load(QUrl("qrc:/Brelvo/Stock/qml/ProductionPlansScreen.qml"),
                     { { "controller", QVariant::fromValue(controller.get()) } }),
            qPrintable(h.warningReport()));
        QTRY_VERIFY(controller->isLoading());
        h.settle();
        QVERIFY(planShown(h.findInWindow("plansLoading")));
        QVERIFY(planShown(h.findInWindow("headerLoading")));
        QVERIFY(!planShown(h.findInWindow("refreshButton")));
        QVERIFY(!planShown(h.findInWindow("plansEmpty")));
        savePlansPng(h, "loading");

        // The new answer applies to later requests; the one already waiting stays unanswered until
        // the clock passes its 30 s limit. The fetch that follows then meets the 500 and brings
        // the error page with the server's message.
        fake->on("GET", kPlans, FakeResponse::failure(500, "Production service unavailable"));
        clock->advance(31000);
        QTRY_VERIFY(!controller->isLoading());
        fetch();
        h.settle();
        QVERIFY(planShown(h.findInWindow("plansError")));
        QCOMPARE(planText(h.findInWindow("errorText")), QStringLiteral("Production service unavailable"));
        QCOMPARE(planText(h.findInWindow("retryButton")), QStringLiteral("Retry"));
        savePlansPng(h, "error");

        serve({});
        // The requests so far are counted first, so the check below shows that one tap on "Retry"
        // asks exactly once.
        const qsizetype asked = fake->requestsTo(kPlans).size();
        tapPlanItem(h, h.findInWindow("retryButton"));
        QTRY_COMPARE(fake->requestsTo(kPlans).size(), asked + 1);
        QTRY_VERIFY(!controller->isLoading());
        h.settle();
        QVERIFY(planShown(h.findInWindow("plansEmpty")));
        QCOMPARE(planText(h.findInWindow("emptyText")), QStringLiteral("No production plans found"));

        // No branch: nothing asked, the empty page without an error.
        branch = 0;
        tapPlanItem(h, h.findInWindow("chip:planned"));
        h.settle();
        QCOMPARE(controller->statusFilter(), QStringLiteral("planned"));
        QCOMPARE(fake->requestsTo(kPlans).size(), asked + 1);
        QVERIFY(planShown(h.findInWindow("plansEmpty")));
        QVERIFY(!planShown(h.findInWindow("plansError")));
        QVERIFY(h.findInWindow("chip:planned")->property("selected").toBool());
        savePlansPng(h, "empty");
    }
};

// Supplies main() with an application object and runs the private slots, calling init() and
// cleanup() around each one.
QTEST_MAIN(TestProductionPlans)
#include "tst_production_plans.moc"
