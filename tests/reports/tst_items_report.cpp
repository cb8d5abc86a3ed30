/*
 * Runs the items report against a fake back office: a test registers an answer, lets a real
 * controller fetch or export through the rig's API client, then reads the report it holds, the
 * request that arrived and the notice shown. The clock is fixed before each test, so dates in
 * queries and file names can be written out as literals. controller() gives a controller with a
 * range but no fetch, and loaded() adds an answer and one finished fetch, the start for tests on
 * whether an earlier report survives. The chart tests near the end need no fetch and call the
 * rules directly.
 */
#include "ApiHttpOverrides.h"
#include "ChartRules.h"
#include "DemoItemsReport.h"
#include "DemoSeed.h"
#include "ItemReportController.h"
#include "ItemsReportData.h"
#include "ItemsReportView.h"
#include "ReportCharts.h"
#include "ReplyArrival.h"
#include "ReportsTestRig.h"

#include <QCoro/QCoroSignal>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <cmath>
#include <limits>

namespace {
// This moment decides many literals below: it makes the current month 2026-12-01 to 2026-12-31 and
// puts 2026-12-15_23-10-05 into export names. Changing it breaks searchSent, clearFilters and
// exports.
const QDateTime kItemsNow(QDate(2026, 12, 15), QTime(23, 10, 5));
// Serves both to register the fake's answer and to look up the requests it received. The two
// exports have longer paths of their own, ending in /pdf and /export, and are not counted under
// this one.
const QString kItemsPath = QStringLiteral("/admin/items-report");

// An items answer as the back office writes it, text and all.
FakeResponse itemsAnswer(const QByteArray& dataText)
{
    // The data text is pasted in unparsed, so a number written 12.0 reaches the reader exactly
    // like that. Building it from a QJsonObject could write it out as 12 and lose the case.
    FakeResponse r;
    r.body = "{\"status\":true,\"message\":\"OK\",\"data\":" + dataText + "}";
    return r;
}

// For 9 this gives {"summary":{"total_items":9}}. The number works as a marker: tests read
// totalItems to tell which answer the controller is holding.
QByteArray itemsSummaryText(int totalItems)
{
    return QByteArray(R"({"summary":{"total_items":)") + QByteArray::number(totalItems) + "}}";
}

// The same marker as an already parsed answer, for latestFetchWins, which hands its answers over
// by index instead of having the fake send them.
ApiResponse itemsHeldAnswer(int totalItems)
{
    return ApiResponse { true, "OK", QJsonObject { { "summary", QJsonObject { { "total_items", totalItems } } } } };
}

} // namespace

// The items report: its records read from the back office's text, its
// controller against a fake back office (fetches, filters, messages and
// exports into a temporary Downloads folder), the chart rules and the
// demo outlet's report. Runs under TZ=Asia/Kolkata.
class TestItemsReport : public QObject {
    Q_OBJECT
    ReportsRig rig;

    // Sets the range directly instead of calling onInit, which would also start a fetch. The test
    // therefore decides itself when the first request goes out. The range is taken from the clock,
    // so init must have set it before.
    std::unique_ptr<ItemReportController> controller()
    {
        auto c = std::make_unique<ItemReportController>(rig.api.get());
        c->setDateRange(DateRange::currentMonth());
        return c;
    }

    // Registers the answer before the fetch starts and runs the fetch to its end, so the caller
    // gets a controller that is no longer loading. A test may register another answer for the same
    // path afterwards and fetch again.
    std::unique_ptr<ItemReportController> loaded(const QByteArray& dataText)
    {
        rig.fake().on("GET", kItemsPath, itemsAnswer(dataText));
        auto c = controller();
        run(c->fetchItemsReportEnhanced());
        return c;
    }

private slots:
    // When QVERIFY fails in here, Qt Test skips the test function, so no test runs on a rig that
    // did not start. With data rows this is called once per row, which puts the clock back for the
    // next one.
    void init()
    {
        QVERIFY(rig.start());
        rig.clock.setNow(kItemsNow);
    }
    // Qt Test calls this after a failed test as well, so the next init finds the rig stopped.
    void cleanup() { rig.stop(); }

    // The rule behind the rows: a number is taken as it is, text is trimmed and must be a number
    // as a whole, and other kinds count as 0. So "12 kg" gives 0 and not 12, and "1,5" is not read
    // as one and a half.
    void toDouble_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("null") << QJsonValue() << 0.0;
        QTest::newRow("integer") << QJsonValue(7) << 7.0;
        QTest::newRow("decimal") << QJsonValue(2.5) << 2.5;
        QTest::newRow("text") << QJsonValue("12.5") << 12.5;
        QTest::newRow("text between blanks") << QJsonValue(" 12.5 ") << 12.5;
        QTest::newRow("exponent") << QJsonValue("1e3") << 1000.0;
        QTest::newRow("unit after the number") << QJsonValue("12 kg") << 0.0;
        QTest::newRow("decimal comma") << QJsonValue("1,5") << 0.0;
        QTest::newRow("empty text") << QJsonValue("") << 0.0;
        // A boolean is not converted to 1; like lists and objects it counts as 0.
        QTest::newRow("true") << QJsonValue(true) << 0.0;
        QTest::newRow("list") << QJsonValue(QJsonArray { 1 }) << 0.0;
        QTest::newRow("object") << QJsonValue(QJsonObject { { "a", 1 } }) << 0.0;
        // The word for infinity is accepted, so the result need not be finite. Code that divides
        // or scales by such a value has to expect that.
        QTest::newRow("infinity word") << QJsonValue("-Infinity") << -std::numeric_limits<double>::infinity();
    }
    void toDouble()
    {
        QFETCH(QJsonValue, value);
        QTEST(ItemReportItem::toDouble(value), "expected");
        // NaN does not equal itself under ==, so it is tested with std::isnan and not through the
        // table. The blanks show that the text is trimmed here too.
        QVERIFY(std::isnan(ItemReportItem::toDouble(QJsonValue(" NaN "))));
    }

    // Quantities are read leniently: text is converted, and unreadable text gives 0 without
    // failing the record. A missing item_count gives 0. Counts sent as text are another matter, as
    // the rows of unreadable() show for the summary and the categories.
    void typeBreakdownReadsLoosely_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<qint64>("count");
        QTest::newRow("numbers") << QJsonObject { { "quantity", 2.5 }, { "item_count", 3 } } << 2.5 << qint64(3);
        QTest::newRow("text") << QJsonObject { { "quantity", "1.25" } } << 1.25 << qint64(0);
        QTest::newRow("unreadable") << QJsonObject { { "quantity", "lots" } } << 0.0 << qint64(0);
    }
    void typeBreakdownReadsLoosely()
    {
        QFETCH(QJsonObject, json);
        const TypeBreakdownData data = TypeBreakdownData::fromJson(json);
        QTEST(data.quantity, "quantity");
        QTEST(data.itemCount, "count");
        // Writes the record out and reads it back: the count survives only if toJson and fromJson
        // agree on its key.
        QCOMPARE(TypeBreakdownData::fromJson(data.toJson()).itemCount, data.itemCount);
    }

    // Categories given as text, as an object, or as anything else; types
    // default to veg; quantities as text.
    void readsTheAnswer()
    {
        // Raw text lets one answer mix the forms: total_quantity is text while veg_quantity is a
        // number, non_veg is null, two items lack item_type, and category comes in four shapes.
        auto c = loaded(R"({"summary":{"total_items":3,"total_quantity":"12","veg_items":4,"veg_quantity":12},
            "category_breakdown":[{"category":"Drinks","quantity":"7.5","item_count":3},{"quantity":1}],
            "type_breakdown":{"veg":{"quantity":12,"item_count":4},"non_veg":null},
            "top_items":[{"name":"Tea","category":"Drinks","type":10,"quantity":25}],
            "items":[{"id":1,"name":"Tea","category":{"name":"Drinks"},"item_type":10,"orders_count":3},
                     {"id":2,"name":"Bun","category":{"id":4}},
                     {"id":3,"name":"Jam","category":42,"orders_count":"2.5"},
                     {"id":4,"name":"Pie","category":"Bakery","item_type":7}],
            "filters":{"name":""}})");
        // Has to come before the dereference below: without a report QVERIFY leaves the test here.
        QVERIFY(c->hasReport());
        const ItemsReportData& r = *c->itemsReport();
        QCOMPARE(r.summary.totalItems, 3);
        QCOMPARE(r.summary.totalQuantity, 12.0);
        QCOMPARE(r.categoryBreakdown.size(), 2);
        QCOMPARE(r.categoryBreakdown.at(0).quantity, 7.5);
        // The second breakdown entry has no category key at all and gets the fallback name.
        QCOMPARE(r.categoryBreakdown.at(1).category, QStringLiteral("Uncategorized"));
        QCOMPARE(r.typeBreakdown.veg.itemCount, 4);
        // A null in place of the non_veg object gives a record of zeros and does not fail the
        // fetch.
        QCOMPARE(r.typeBreakdown.nonVeg.quantity, 0.0);
        QCOMPARE(r.topItems.first().type, 10);
        QStringList categories;
        QList<qint64> types;
        for (const ItemReportItem& item : r.items) {
            categories << item.categoryName;
            types << item.itemType;
        }
        // Tea takes its name from the category object. Bun's object has only an id and Jam's
        // category is the number 42, so both fall back. Pie's plain text is used as it stands.
        QCOMPARE(categories, (QStringList { "Drinks", "Uncategorized", "Uncategorized", "Bakery" }));
        // Tea's 10 and Pie's 7 are kept as sent, even though 7 is neither of the two usual types.
        // Bun and Jam send no item_type and get 5.
        QCOMPARE(types, (QList<qint64> { 10, 5, 5, 7 }));
        // Order counts may be fractional and may come as text, unlike the counts in the summary.
        QCOMPARE(r.items.at(2).ordersCount, 2.5);

        // What the screen reads of it.
        const QVariantList cards = c->reportView().value("cards").toList();
        // Quantities show at least one decimal, so 12 reads "12.0". The next card joins the veg
        // count and the veg quantity, 4 and 12, into "4 (12.0 qty)".
        QCOMPARE(cards.at(1).toMap().value("value").toString(), QStringLiteral("12.0"));
        QCOMPARE(cards.at(2).toMap().value("value").toString(), QStringLiteral("4 (12.0 qty)"));
        QCOMPARE(c->reportView().value("topItems").toList().first().toMap().value("quantityText").toString(),
            QStringLiteral("Qty: 25.0"));
        ItemReportItemsModel* items = c->itemsModel();
        QCOMPARE(items->count(), 4);
        // Orders follow the same decimal form: the number 3 becomes "3.0", and the text "2.5" of
        // the third item stays "2.5".
        QCOMPARE(items->data(items->index(0), ItemReportItemsModel::OrdersTextRole).toString(),
            QStringLiteral("Orders: 3.0"));
        QCOMPARE(items->data(items->index(2), ItemReportItemsModel::OrdersTextRole).toString(),
            QStringLiteral("Orders: 2.5"));
    }

    // An empty data object is a valid report made of zeros and empty lists, so hasReport() must be
    // true. Data missing altogether is a failure, which errors() covers.
    void emptyData()
    {
        auto c = loaded("{}");
        QVERIFY(c->hasReport());
        const ItemsReportData& r = *c->itemsReport();
        QCOMPARE(r.summary.totalItems, 0);
        QCOMPARE(r.summary.nonVegQuantity, 0.0);
        QVERIFY(r.categoryBreakdown.isEmpty() && r.topItems.isEmpty() && r.items.isEmpty());
        QCOMPARE(r.typeBreakdown.veg.itemCount, 0);
        QCOMPARE(r.typeBreakdown.nonVeg.quantity, 0.0);
    }

    // Every row breaks one field. Counts must be written as whole numbers, so even 12.0 fails;
    // names must be text; the summary, the filters, the list entries and data itself must be
    // objects. Any one of these fails the whole answer, not just its own field.
    void unreadable_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("total_items written 12.0") << QByteArray(R"({"summary":{"total_items":12.0}})");
        QTest::newRow("count as text") << QByteArray(R"({"summary":{"veg_items":"4"}})");
        // A category given as an object is accepted in items but not in top_items, where it must
        // be text.
        QTest::newRow("top item category object") << QByteArray(R"({"top_items":[{"category":{"name":"Drinks"}}]})");
        QTest::newRow("category item_count text") << QByteArray(R"({"category_breakdown":[{"category":"A","item_count":"3"}]})");
        // A category object whose name is of the wrong kind fails, while a category that is itself
        // a number only falls back to "Uncategorized", as Jam shows in readsTheAnswer.
        QTest::newRow("item category name a number") << QByteArray(R"({"items":[{"category":{"name":7}}]})");
        QTest::newRow("filters a list") << QByteArray(R"({"filters":[]})");
        QTest::newRow("summary a list") << QByteArray(R"({"summary":[]})");
        QTest::newRow("item not an object") << QByteArray(R"({"items":[1]})");
        QTest::newRow("data a list") << QByteArray("[1]");
    }
    // A value of the wrong kind fails the fetch; the earlier report stays.
    void unreadable()
    {
        QFETCH(QByteArray, data);
        // The marker 9 goes in first, so a report that was cleared or half replaced by the bad
        // answer would show.
        auto c = loaded(itemsSummaryText(9));
        // Created after the good fetch, so nothing logged there can satisfy the check further
        // down.
        LogCapture console;
        // Registering the same path again replaces the good answer for the next fetch.
        rig.fake().on("GET", kItemsPath, itemsAnswer(data));
        run(c->fetchItemsReportEnhanced());
        QCOMPARE(c->itemsReport()->summary.totalItems, 9);
        QCOMPARE(ReportsRig::notice(), (QStringList { "error", "Error", "Failed to fetch items report" }));
        QVERIFY(console.all().contains("Error fetching items report: "));
        QVERIFY(!c->isLoading());
    }

    // Moments at the edges of a month: one second before midnight on 31 January must still give
    // January, and February ends on the 29th in 2028 but on the 28th in 2027.
    void currentMonth_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::newRow("31 January") << QDateTime(QDate(2027, 1, 31), QTime(23, 59, 59)) << QDate(2027, 1, 1)
                                    << QDate(2027, 1, 31);
        QTest::newRow("February of a leap year") << QDateTime(QDate(2028, 2, 1), QTime(0, 0)) << QDate(2028, 2, 1)
                                                 << QDate(2028, 2, 29);
        QTest::newRow("late February 2028") << QDateTime(QDate(2028, 2, 29), QTime(12, 0)) << QDate(2028, 2, 1)
                                            << QDate(2028, 2, 29);
        QTest::newRow("February 2027") << QDateTime(QDate(2027, 2, 14), QTime(9, 0)) << QDate(2027, 2, 1)
                                       << QDate(2027, 2, 28);
    }
    // The first range is the clock's month, both ends at 00:00, and the
    // first fetch asks for it.
    void currentMonth()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        rig.clock.setNow(now);
        rig.fake().on("GET", kItemsPath, itemsAnswer("{}"));
        // Built directly and not with controller(), because that one sets a range, and here the
        // range must be missing until onInit fills it.
        ItemReportController c(rig.api.get());
        QVERIFY(!c.hasDateRange());
        c.onInit();
        QCOMPARE(c.dateRange()->start, QDateTime(first, QTime(0, 0)));
        // The end is 00:00 of the last day, not its last second. The query carries dates without
        // times, so that day is still named in to_date.
        QCOMPARE(c.dateRange()->end, QDateTime(last, QTime(0, 0)));
        // The test holds no task for the fetch that onInit starts, so it polls until a report is
        // there and loading is over.
        QTRY_VERIFY(c.hasReport() && !c.isLoading());
        // Comparing the query as one text fixes the order of the parameters too. The row for 31
        // January ends in from_date=2027-01-01&to_date=2027-01-31.
        QCOMPARE(rig.fake().requestsTo(kItemsPath).first().query.toString(),
            QStringLiteral("paginate=0&branch_id=3&from_date=%1&to_date=%2")
                .arg(first.toString(Qt::ISODate), last.toString(Qt::ISODate)));
    }

    void searchSent_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("query");
        // The part shared by the three rows. Its December dates come from kItemsNow by way of
        // controller().
        const QString dates = "paginate=0&branch_id=3&from_date=2026-12-01&to_date=2026-12-31";
        QTest::newRow("none") << "" << dates;
        // Blanks go form-encoded.
        QTest::newRow("one blank") << " " << dates + "&name=+";
        // The blanks around the word are not trimmed; each becomes a plus sign. For the same
        // reason a single blank counts as a search and is sent.
        QTest::newRow("as typed") << " Tea " << dates + "&name=+Tea+";
    }
    // The search goes as typed; typing alone never fetches.
    void searchSent()
    {
        QFETCH(QString, search);
        rig.fake().on("GET", kItemsPath, itemsAnswer("{}"));
        auto c = controller();
        c->setSearchText(search);
        // Neither at once nor after a pause on the clock.
        QCoreApplication::sendPostedEvents();
        // A minute on the rig's clock would set off a delayed fetch if typing had scheduled one.
        // The two counts that follow cover a request still under way and one that already arrived.
        rig.clock.advance(60'000);
        QCOMPARE(repliesRunning(*ApiHttpOverrides::client(), kItemsPath), 0);
        QCOMPARE(rig.fake().requestsTo(kItemsPath).size(), 0);
        // The wait below needs the loading flag to be set by the time this returns. If it were set
        // later, the wait would end at once and first() would find no request.
        c->applyFilters();
        QTRY_VERIFY(!c->isLoading());
        const RecordedRequest sent = rig.fake().requestsTo(kItemsPath).first();
        QTEST(sent.query.toString(), "query");
        // An empty search leaves the parameter out entirely and does not send name with an empty
        // value.
        QCOMPARE(sent.query.hasQueryItem("name"), !search.isEmpty());
    }

    // Reset: no search, the current month and a fetch.
    void clearFilters()
    {
        rig.fake().on("GET", kItemsPath, itemsAnswer("{}"));
        auto c = controller();
        // Picking a range fetches by itself, and this is the first of the two requests counted
        // below. Setting the search text adds none.
        c->selectDateRange(QDateTime(QDate(2026, 3, 2), QTime(0, 0)), QDateTime(QDate(2026, 3, 9), QTime(0, 0)));
        c->setSearchText("Tea");
        QTRY_VERIFY(!c->isLoading());
        QCOMPARE(c->rangeSubtitle(), QStringLiteral("02 Mar 2026 - 09 Mar 2026"));
        c->clearFilters();
        QCOMPARE(c->searchText(), QString());
        // Search and range change at once, before the new answer arrives. The box writes ISO
        // dates, the subtitle written months.
        QCOMPARE(c->dateBoxText(), QStringLiteral("2026-12-01 - 2026-12-31"));
        QCOMPARE(c->rangeSubtitle(), QStringLiteral("01 Dec 2026 - 31 Dec 2026"));
        QTRY_COMPARE(rig.fake().requestsTo(kItemsPath).size(), 2);
        QTRY_VERIFY(!c->isLoading());
        // Looks at the last request, since the first was sent for March.
        const QUrlQuery last = rig.fake().requestsTo(kItemsPath).last().query;
        QVERIFY(!last.hasQueryItem("name"));
        QCOMPARE(last.queryItemValue("from_date"), QStringLiteral("2026-12-01"));
    }

    void errors_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("shown"); // empty: only logged
        // A true status without data is handled as a failure. The notice carries the answer's own
        // message if there is one, as in the next row, and otherwise the word "Success".
        QTest::newRow("status true without data") << "no data" << "Success";
        QTest::newRow("status true without data, with a message") << "no data message" << "Nothing sold";
        QTest::newRow("back office refuses") << "false" << "Report locked for audit";
        QTest::newRow("answer not JSON") << "not json" << "Invalid server response. Please try again.";
        // The HTTP status outweighs the body: data and a true status under 500 still fail. The
        // body has no message, so the general text is shown.
        QTest::newRow("status true under 500") << "500" << "Failed to fetch report";
        QTest::newRow("refused connection") << "refused" << "";
        // This is a proper answer from the back office, yet the word in its message is enough to
        // have it treated as a connection problem, even in capitals.
        QTest::newRow("network word in a message") << "offline" << "";
    }
    // Failures keep the report; words about the connection are only logged.
    void errors()
    {
        QFETCH(QString, setup);
        QFETCH(QString, shown);
        auto c = loaded(itemsSummaryText(9));
        // Clears what the first fetch may have left, so showing() below speaks of the failure
        // alone.
        AppSnackbar::instance().reset();
        LogCapture console;
        // This answer stands for "no data" and "refused"; the chain below changes it for the other
        // setups.
        FakeResponse answer = FakeResponse::json({ { "status", true } });
        if (setup == "no data message")
            answer = FakeResponse::json({ { "status", true }, { "message", "Nothing sold" } });
        else if (setup == "false")
            answer = FakeResponse::json({ { "status", false }, { "message", "Report locked for audit" } });
        else if (setup == "not json")
            answer.body = "<html>busy</html>";
        else if (setup == "500")
            answer = FakeResponse::json({ { "status", true }, { "data", QJsonObject {} } }, 500);
        else if (setup == "offline")
            answer = FakeResponse::json({ { "status", false }, { "message", "Store is OFFLINE" } });
        rig.fake().on("GET", kItemsPath, answer);
        // The port is closed after loaded() has received its report, so the refusal hits the
        // second fetch and there is something to keep.
        if (setup == "refused")
            rig.backOffice.closePort();
        run(c->fetchItemsReportEnhanced());
        QCOMPARE(c->itemsReport()->summary.totalItems, 9);
        QVERIFY(!c->isLoading());
        // No notice must not mean no trace: the reason has to be in the log.
        if (shown.isEmpty()) {
            QVERIFY(!AppSnackbar::instance().showing());
            QVERIFY2(console.all().contains("Network error (not showing to user): "), qPrintable(console.all()));
        } else {
            QCOMPARE(ReportsRig::notice(), (QStringList { "error", "Error", shown }));
            QVERIFY2(AppSnackbar::instance().atTop(), "the items report's notices show at the top");
            QCOMPARE(AppSnackbar::instance().durationMs(), 3000);
            QCOMPARE(AppSnackbar::instance().foreground(), QColor(Qt::white));
        }
    }

    // Overlapping fetches: only the latest answer is taken, and the loading
    // flag stays until that one ends.
    void latestFetchWins_data()
    {
        QTest::addColumn<bool>("olderFirst");
        QTest::newRow("older answer first") << true;
        QTest::newRow("older answer last") << false;
    }
    // The rows swap the order in which two open fetches are answered; the result must be the newer
    // total, 2, in both.
    void latestFetchWins()
    {
        QFETCH(bool, olderFirst);
        // Leaves its fetches open until answer() is called with their index. Indexes count from 0
        // in the order of the fetches, so 0 is the older one and 1 the newer.
        HeldItemReport c(rig.api.get());
        c.setDateRange(DateRange::currentMonth());
        // The tasks are kept so that both can be awaited below; a fetch that was overtaken must
        // still run to its end.
        auto older = c.fetchItemsReportEnhanced();
        auto newer = c.fetchItemsReportEnhanced();
        QVERIFY(c.isLoading());
        if (olderFirst) {
            c.answer(0, itemsHeldAnswer(1));
            // The overtaken answer neither stores a report nor ends the loading state.
            QVERIFY(c.isLoading());
            QVERIFY(!c.hasReport());
            c.answer(1, itemsHeldAnswer(2));
        } else {
            c.answer(1, itemsHeldAnswer(2));
            // The newest answer ends loading even though the older fetch is still open.
            QVERIFY(!c.isLoading());
            // This late answer must be dropped: the total checked below stays 2 and does not fall
            // back to 1.
            c.answer(0, itemsHeldAnswer(1));
        }
        QCoro::waitFor(std::move(older));
        QCoro::waitFor(std::move(newer));
        QVERIFY(!c.isLoading());
        QCOMPARE(c.itemsReport()->summary.totalItems, 2);
        // A failure of the older one says nothing either.
        auto third = c.fetchItemsReportEnhanced();
        auto fourth = c.fetchItemsReportEnhanced();
        AppSnackbar::instance().reset();
        // Index 2 is the third fetch, already overtaken by the fourth, so its refusal must not
        // reach the person.
        c.answer(2, ApiResponse { false, "Report locked", {} });
        QVERIFY(!AppSnackbar::instance().showing());
        c.answer(3, itemsHeldAnswer(4));
        QCoro::waitFor(std::move(third));
        QCoro::waitFor(std::move(fourth));
        QCOMPARE(c.itemsReport()->summary.totalItems, 4);
    }

    void exports_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected"); // the file name saved, or the error shown
        // The name joins the start and end of the range with the moment of the export. The time is
        // written with hyphens, so 23:10:05 becomes 23-10-05.
        QTest::newRow("PDF") << "pdf" << 200 << "items_report_2026-12-01_to_2026-12-31_2026-12-15_23-10-05.pdf";
        QTest::newRow("Excel") << "xlsx" << 200 << "items_report_2026-12-01_to_2026-12-31_2026-12-15_23-10-05.xlsx";
        QTest::newRow("PDF refused") << "pdf" << 404 << "Failed to download PDF file";
        QTest::newRow("Excel refused") << "xlsx" << 500 << "Failed to download Excel file";
    }
    // Saved into Downloads under HOME, which the rig points at a temporary
    // folder; the search goes with the request but never into the name.
    void exports()
    {
        QFETCH(QString, kind);
        QFETCH(int, status);
        QFETCH(QString, expected);
        FakeResponse file;
        // The status changes while the body stays a complete file, so a refused export has to be
        // recognised by its status and not by what was received.
        file.status = status;
        file.body = kind == "pdf" ? DemoItemsReport::pdf() : DemoItemsReport::xlsx();
        // The type names neither PDF nor Excel, so the extension of the saved file has to come
        // from the kind of export that was asked for.
        file.contentType = "application/octet-stream";
        rig.fake().on("GET", kind == "pdf" ? "/admin/items-report/pdf" : "/admin/items-report/export", file);
        auto c = controller();
        c->setSearchText("Tea");
        QSignalSpy exporting(c.get(), &ItemReportController::isExportingChanged);
        auto running = kind == "pdf" ? c->downloadItemsReportPdf() : c->downloadItemsReportExcel();
        // Tested before the event loop runs again: the flag must already be on when the call
        // returns. The screen greys its export buttons by it.
        QVERIFY(c->isExporting());
        run(std::move(running));
        QVERIFY(!c->isExporting());
        // Exactly two changes, on and off; a third would mean the flag flickered.
        QCOMPARE(exporting.size(), 2);
        const RecordedRequest sent = rig.fake().requests().last();
        QCOMPARE(sent.query.queryItemValue("name"), QStringLiteral("Tea"));
        QCOMPARE(sent.query.queryItemValue("from_date"), QStringLiteral("2026-12-01"));
        if (status == 200) {
            const QString path = QDir(qEnvironmentVariable("HOME")).filePath("Downloads/" + expected);
            QFile saved(path);
            QVERIFY2(saved.open(QIODevice::ReadOnly), qPrintable(path));
            QCOMPARE(saved.readAll(), file.body);
            QCOMPARE(ReportsRig::notice(),
                (QStringList { "success", "Success",
                    QStringLiteral("Items Report %1 exported successfully").arg(kind == "pdf" ? "PDF" : "Excel") }));
            // Left in place, the file would be counted by exportsInTransfer if the folder outlived
            // this test.
            QFile::remove(path);
        } else {
            QCOMPARE(ReportsRig::notice(), (QStringList { "error", "Error", expected }));
        }
        QVERIFY(AppSnackbar::instance().atTop());
    }

    // A file that cannot be saved, and a refused connection (only logged).
    void exportFailures()
    {
        rig.fake().on("GET", "/admin/items-report/pdf", FakeResponse { 200, DemoItemsReport::pdf(), "application/pdf" });
        auto c = controller();
        const QString downloads = QDir(qEnvironmentVariable("HOME")).filePath("Downloads");
        // The folder is replaced by a plain file of the same name, so it can be neither opened nor
        // created.
        QDir(downloads).removeRecursively();
        {
            // The inner block closes the file before the export starts; its presence is what
            // matters, not its content.
            QFile blocker(downloads);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        LogCapture console;
        run(c->downloadItemsReportPdf());
        // Removed before the checks, because a failing QCOMPARE leaves the function and the
        // blocker would stay behind.
        QFile::remove(downloads);
        // The text is a chain: the export's own words, then those of the download, then the cause.
        QCOMPARE(ReportsRig::notice(),
            (QStringList { "error", "Error", "Failed to download PDF report: Failed to download file: Could not access Downloads folder" }));
        QVERIFY(console.all().contains("Download error: "));

        // An export the person started always says how it ended.
        AppSnackbar::instance().reset();
        rig.backOffice.closePort();
        // A refused fetch stays silent in errors(), but a refused export must show a notice. Of
        // its text, the word "connection" is the part fixed here.
        run(c->downloadItemsReportExcel());
        QCOMPARE(ReportsRig::notice().mid(0, 2), (QStringList { "error", "Error" }));
        QVERIFY(ReportsRig::notice().value(2).contains("connection", Qt::CaseInsensitive));
        QVERIFY(!c->isExporting());
    }

    // An export is a transfer: a file still arriving is not cut off, one
    // that stops arriving is given up after 30 s of silence and the person
    // told, an empty file is no export, one announced beyond the size cap is
    // refused as too large, and the person's Cancel ends it.
    void exportsInTransfer_data()
    {
        QTest::addColumn<qsizetype>("silentAfter"); // body bytes before the silence; -1: none
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("cancelAtStep"); // -1: never
        QTest::addColumn<qsizetype>("announced"); // the Content-Length sent; -1: the body's
        QTest::addColumn<QString>("notice");
        // Padded with blanks to 4096 bytes, which makes 8 pieces of 512. leftJustified does not
        // shorten, so this holds as long as the demo file is no longer than that.
        const QByteArray pdf = DemoItemsReport::pdf().leftJustified(4096, ' ');
        const qsizetype whole = -1;
        // Eight pieces with seven gaps of 6 s take 42 s. That is longer than the 30 s limit, but
        // no single gap comes near it, so the export must succeed.
        QTest::newRow("arriving for 42 s") << qsizetype(-1) << pdf << -1 << whole << "Items Report PDF exported successfully";
        // 1024 bytes are the first two pieces; nothing follows, and the limit runs out.
        QTest::newRow("silent after 1 KB") << qsizetype(1024) << pdf << -1 << whole
                                           << "Connection timeout. Please check your internet connection and try again.";
        QTest::newRow("empty") << qsizetype(-1) << QByteArray() << -1 << whole << "PDF file is empty";
        // The cancel comes in the third pass of the loop, long before the eighth piece.
        QTest::newRow("cancelled while arriving") << qsizetype(-1) << pdf << 2 << whole << "PDF export cancelled";
        // One byte more than the cap is announced while the body stays at 4096 bytes, so the
        // refusal has to rest on the announced length.
        QTest::newRow("announced beyond the cap") << qsizetype(-1) << pdf << -1
                                                  << qsizetype(ApiService::kExportMaxBytes + 1)
                                                  << "PDF file is too large (over 64 MB)";
    }
    void exportsInTransfer()
    {
        QFETCH(qsizetype, silentAfter);
        QFETCH(QByteArray, body);
        QFETCH(int, cancelAtStep);
        QFETCH(qsizetype, announced);
        QFETCH(QString, notice);
        FakeResponse file { 200, body, "application/pdf" };
        file.chunkBytes = 512; // 8 pieces, 6 s apart
        file.chunkEveryMs = 6000;
        file.silentAfter = silentAfter;
        file.announcedLength = announced;
        rig.fake().on("GET", "/admin/items-report/pdf", file);
        auto c = controller();
        // Not awaited yet, because the loop below has to move the clock while the file is
        // arriving.
        auto running = c->downloadItemsReportPdf();
        // The request must be at the fake before the first step, or the clock would run ahead of
        // the transfer.
        QTRY_COMPARE(rig.fake().requestsTo("/admin/items-report/pdf").size(), 1);
        // Twelve steps of 6 s make 72 s, enough for the 42 s transfer and for two pieces followed
        // by 30 s of silence. The loop ends early once the export is over.
        for (int step = 0; step < 12 && c->isExporting(); ++step) {
            // Before the clock moves on, what was sent has reached the
            // client; once all of it was sent, the export's end has.
            const bool all = file.bodySentBy(step) == body.size();
            // This waits in real time, up to 20 s, while the rig's clock stands still. Without it
            // the clock could pass 30 s with bytes still on their way, and a healthy transfer
            // would look silent.
            QVERIFY(QTest::qWaitFor(
                [&] {
                    return !c->isExporting()
                        || (!all
                            && bytesArrived(*ApiHttpOverrides::client(), "/admin/items-report/pdf")
                                >= file.bodySentBy(step));
                },
                20000));
            if (step == cancelAtStep)
                c->cancelExport();
            rig.clock.advance(6000);
        }
        run(std::move(running));
        QVERIFY(!c->isExporting());
        // The list holds kind, title and text. value() gives an empty string for a missing entry,
        // so a notice that was not shown fails the comparison and does not crash.
        QCOMPARE(ReportsRig::notice().value(2), notice);
        // The title is "Cancelled" exactly in the row that cancels.
        QCOMPARE(ReportsRig::notice().value(1) == "Cancelled", cancelAtStep >= 0);
        const QDir downloads(QDir(qEnvironmentVariable("HOME")).filePath("Downloads"));
        const QStringList saved = downloads.entryList({ "items_report_*.pdf" }, QDir::Files);
        // A success leaves one file. The other endings must leave none, not even the part that had
        // arrived.
        QCOMPARE(saved.size(), notice.contains("successfully") ? 1 : 0);
        for (const QString& name : saved) {
            QFile f(downloads.filePath(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), body);
            QFile::remove(downloads.filePath(name));
        }
    }
    // The chart rules, pure.
    void categoryScale_data()
    {
        // The interval steps up just past a limit: 50 still gives 10 but 50.5 gives 20, and 1000
        // gives 200 while 1000.5 gives 500.
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("interval");
        QTest::newRow("50") << 50.0 << 10.0;
        QTest::newRow("50.5") << 50.5 << 20.0;
        QTest::newRow("100") << 100.0 << 20.0;
        QTest::newRow("500") << 500.0 << 100.0;
        QTest::newRow("1000") << 1000.0 << 200.0;
        QTest::newRow("1000.5") << 1000.5 << 500.0;
    }
    void categoryScale()
    {
        QFETCH(double, maximum);
        QTEST(ChartRules::categoryInterval(maximum), "interval");
        // One bar of that height must give the same interval, so the chart has to use the largest
        // quantity itself and not its padded top. For 50 the interval is 10; a top of 67.5 would
        // give 20.
        const QVariantMap chart = ReportCharts::categoryChart({ QVariantMap { { "name", "A" }, { "quantity", maximum } } });
        QTEST(chart.value("interval").toDouble(), "interval");
    }

    void categoryChart()
    {
        const QVariantMap chart = ReportCharts::categoryChart({ QVariantMap { { "name", "Uncategorized" }, { "quantity", 40 } },
            QVariantMap { { "name", "Hot Drinks!" }, { "quantity", 12.9 } },
            QVariantMap { { "name", "Cold Drinks!" }, { "quantity", 3 } } });
        // The top leaves room above the highest bar: 40 times 1.35 is 54. Without bars the chart
        // gives 135, the same as for a largest quantity of 100.
        QCOMPARE(chart.value("top").toDouble(), 54.0);
        QStringList axis;
        for (const QVariant& v : chart.value("axis").toList())
            axis << v.toMap().value("text").toString();
        // A largest quantity of 40 gives steps of 10; the marks run to 50, the last multiple that
        // fits under the top of 54.
        QCOMPARE(axis, (QStringList { "0", "10", "20", "30", "40", "50" }));
        QStringList labels, values;
        for (const QVariant& bar : chart.value("bars").toList()) {
            labels << bar.toMap().value("label").toString();
            values << bar.toMap().value("valueText").toString();
        }
        // The 13 letters of "Uncategorized" are cut to ten and two dots. The 12 characters of
        // "Cold Drinks!" still fit whole.
        QCOMPARE(labels, (QStringList { "Uncategori..", "Hot Drinks!", "Cold Drinks!" }));
        // Decimals are cut off and not rounded, so 12.9 reads 12.
        QCOMPARE(values, (QStringList { "40", "12", "3" }));
        QCOMPARE(ReportCharts::categoryChart({}).value("top").toDouble(), 135.0);
    }

    void vegNonVegChart_data()
    {
        QTest::addColumn<double>("veg");
        QTest::addColumn<double>("nonVeg");
        QTest::addColumn<QStringList>("shares");
        QTest::addColumn<QString>("total");
        // 2 of 3 is 66.67 percent, shown with one decimal; the total is written 3.0 even for a
        // whole number.
        QTest::newRow("2 and 1") << 2.0 << 1.0 << QStringList { "66.7%", "33.3%" } << "Total: 3.0 items";
        QTest::newRow("5 and 0") << 5.0 << 0.0 << QStringList { "100.0%", "0.0%" } << "Total: 5.0 items";
        // With nothing sold the shares must read 0.0%, where a plain division would be zero by
        // zero.
        QTest::newRow("nothing") << 0.0 << 0.0 << QStringList { "0.0%", "0.0%" } << "Total: 0.0 items";
    }
    void vegNonVegChart()
    {
        QFETCH(double, veg);
        QFETCH(double, nonVeg);
        // The counts stay 4 and 1 in all rows, since the shares follow from the quantities; a
        // count shows up in its slice's own text.
        const QVariantMap chart = ReportCharts::vegNonVegChart(veg, 4, nonVeg, 1);
        QCOMPARE(chart.value("empty").toBool(), veg + nonVeg == 0);
        const QVariantList slices = chart.value("slices").toList();
        QTEST((QStringList { slices.at(0).toMap().value("share").toString(), slices.at(1).toMap().value("share").toString() }),
            "shares");
        QTEST(chart.value("totalText").toString(), "total");
        QCOMPARE(slices.at(0).toMap().value("name").toString(), QStringLiteral("Vegetarian"));
        QCOMPARE(slices.at(0).toMap().value("itemsText").toString(), QStringLiteral("Items: 4"));
        QCOMPARE(slices.at(1).toMap().value("quantityText").toString(),
            QStringLiteral("Qty: ") + ChartRules::plainDecimal(nonVeg));
        QCOMPARE(slices.at(0).toMap().value("colour").value<QColor>(), QColor("#4CAF50"));
    }

    void texts()
    {
        QCOMPARE(ChartRules::plainDecimal(12), QStringLiteral("12.0"));
        QCOMPARE(ChartRules::plainDecimal(2.5), QStringLiteral("2.5"));
        // The digits needed to read back the same double are shown, so nothing is rounded to 0.3.
        QCOMPARE(ChartRules::plainDecimal(0.1 + 0.2), QStringLiteral("0.30000000000000004"));
        // A million is written out and not put in exponent form.
        QCOMPARE(ChartRules::plainDecimal(1e6), QStringLiteral("1000000.0"));
        // Twelve characters is the longest label left whole; one more and it is cut, as
        // categoryChart shows.
        QCOMPARE(ChartRules::categoryLabel("Twelve chars"), QStringLiteral("Twelve chars"));
        QCOMPARE(ChartRules::categoryLabel("Eleven char"), QStringLiteral("Eleven char"));
        QStringList ranks;
        // Ranks count from 0 here. The first three have colours of their own, the fourth and fifth
        // share one.
        for (int i = 0; i < 5; ++i)
            ranks << ReportCharts::rankColour(i, false).name();
        QCOMPARE(ranks, (QStringList { "#ffa000", "#616161", "#8d6e63", "#ff6f00", "#ff6f00" }));
        // The flag changes the second rank from #616161 to a lighter grey.
        QCOMPARE(ReportCharts::rankColour(1, true).name(), QStringLiteral("#9e9e9e"));
        QCOMPARE(ReportCharts::typeMarkColour(5).name(), QStringLiteral("#4caf50"));
        QCOMPARE(ReportCharts::typeMarkColour(10).name(), QStringLiteral("#f44336"));
        // A type other than 5 or 10 gets grey, so an unclassified item is not marked as either.
        QCOMPARE(ReportCharts::typeMarkColour(7).name(), QStringLiteral("#9e9e9e"));
    }

    // The demo outlet: its menu's items for any range, narrowed by a search.
    void demoOutletServesTheReport()
    {
        DemoSeed::seed(rig.fake());
        ItemReportController c(rig.api.get());
        c.onInit();
        QTRY_VERIFY(c.hasReport() && !c.isLoading());
        const ItemsReportData& r = *c.itemsReport();
        QCOMPARE(r.topItems.size(), 12);
        QCOMPARE(r.categoryBreakdown.size(), 3);
        QVERIFY(r.summary.vegItems > 0 && r.summary.nonVegItems > 0);
        // These two checks compare the demo's figures with each other, so its menu may change as
        // long as the sums still agree.
        QCOMPARE(r.summary.totalItems, r.items.size());
        QCOMPARE(r.summary.vegQuantity + r.summary.nonVegQuantity, r.summary.totalQuantity);
        c.setSearchText("latte");
        run(c.fetchItemsReportEnhanced());
        QStringList names;
        for (const ItemReportItem& item : c.itemsReport()->items)
            names << item.name;
        // The lower-case search finds the word inside both names, and the order of the items is
        // fixed as well.
        QCOMPARE(names, (QStringList { "Iced Latte", "Caffe Latte" }));
        // The leading bytes mark a PDF, and below a zip archive, which is what an xlsx file is.
        QVERIFY(DemoItemsReport::pdf().startsWith("%PDF-1.4"));
        QVERIFY(DemoItemsReport::xlsx().startsWith("PK\x03\x04"));
        run(c.downloadItemsReportExcel());
        QCOMPARE(ReportsRig::notice().last(), QStringLiteral("Items Report Excel exported successfully"));
    }
};

// Runs with a QCoreApplication, so no test in this class may open a window; QColor works without
// one.
QTEST_GUILESS_MAIN(TestItemsReport)
#include "tst_items_report.moc"
