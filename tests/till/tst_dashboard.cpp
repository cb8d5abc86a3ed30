/*
 * Checks the dashboard from its parsed records up to its running controller. The record, text and
 * chart tests call plain functions, most of them with rows from the slot of the same name ending
 * in _data. The controller tests share one path: prepare the answers on a DashboardRig, register a
 * DashboardController, which starts loading by itself, wait on the event loop until it is idle,
 * then change answers and load again. Expected dates and hours depend on the time zone the process
 * runs in.
 */
#include "AggregatorOrdersData.h"
#include "ApiHttpOverrides.h"
#include "DashboardCharts.h"
#include "DashboardController.h"
#include "JsonKinds.h"
#include "ReplyArrival.h"
#include "TillFixture.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

// Runs under TZ=Asia/Kolkata (UTC+05:30), set by CTest: the fixture's
// 03:35 UTC is 09:05 on 5 March 2025 and local midnight is 18:30Z.
namespace {
// The positions matter: serveAll and the tests pick paths by index, with 0 for the enhanced stats,
// 1 for sales, 2 for orders, 3 for menu items and 4 for taxes. A new path must also carry the date
// range, since loadsTodayAtOnce checks both dates on each entry.
const QString kDashboardStats[] = { QStringLiteral("/admin/dashboard/enhanced-stats"),
    QStringLiteral("/admin/dashboard/sales-summary"), QStringLiteral("/admin/dashboard/order-stats"),
    QStringLiteral("/admin/dashboard/total-menu-items"), QStringLiteral("/admin/dashboard/total-sales") };
// Kept out of the array because this request is checked for a branch_id and its load has a busy
// flag of its own.
const QString kDashboardAggregators = QStringLiteral("/admin/dashboard/active-aggregator-orders");
const QString kDashboardStoreStatus = QStringLiteral("/admin/urbanpiper/update-store-status");

// An envelope written as text, so "3.0" reaches the terminal as written.
FakeResponse dashboardRaw(const QByteArray& data)
{
    // Building the body from a QJsonObject would write 3.0 as 3 and lose the very difference under
    // test. The data is pasted in unescaped, so it has to be valid JSON already.
    FakeResponse r;
    r.body = "{\"success\":true,\"message\":\"OK\",\"data\":" + data + "}";
    return r;
}

QJsonObject dashboardEnhanced(const QString& sales = QStringLiteral("$1,234.50"))
{
    // Amounts come in dollars while the tests expect rupees, which proves the symbol was
    // exchanged. The 80 menu items differ from the 96 of the separate call, so a test can tell
    // which answer was used. The shares fit the sales: 40% of 1,234.50 is 493.80 and 60% is
    // 740.70.
    return { { "total_sales", sales }, { "total_tax", "$61.73" }, { "total_discount", "$20.00" },
        { "total_delivery_charge", "$40.00" }, { "total_orders", 42 }, { "total_cancelled_orders", 2 },
        { "total_menu_items", 80 },
        { "payment_stats",
            QJsonObject { { "cash_total", "$493.80" }, { "cash_percentage", 40 }, { "digital_total", "$740.70" },
                { "digital_percentage", 60 } } },
        { "coupon_stats", QJsonObject { { "total_coupons_claimed", 3 }, { "total_discount_amount", "$15.00" } } },
        { "loyalty_stats",
            QJsonObject { { "total_points_redeemed", 120 }, { "points_equivalent_amount", "$12.00" } } } };
}

// The dashboard over the till fixture, none of its loads started.
struct DashboardRig : TillFixture {
    // The platforms get an empty answer from the start, because the controller asks for them along
    // with the stats. A test that needs platforms sets its own answer afterwards, and the later
    // one replaces this.
    DashboardRig() { fake->on("GET", kDashboardAggregators, FakeResponse::envelope(QJsonObject {})); }
    void serveAll(const QJsonObject& enhanced = dashboardEnhanced())
    {
        // Can be called again in the middle of a test to bring back the good answers after some
        // were replaced; the platforms' answer is left as it is.
        fake->on("GET", kDashboardStats[0], FakeResponse::envelope(enhanced));
        fake->on("GET", kDashboardStats[1],
            FakeResponse::envelope(QJsonObject { { "per_day_sales", QJsonArray { 120.5, 480, 90 } },
                { "labels", QJsonArray { "Mon", "Tue", "Wed" } } }));
        fake->on("GET", kDashboardStats[2],
            FakeResponse::envelope(QJsonObject { { "total_orders", QJsonArray { 3, 7, 12 } } }));
        fake->on("GET", kDashboardStats[3], FakeResponse::envelope(QJsonObject { { "total_menu_items", 96 } }));
        fake->on("GET", kDashboardStats[4],
            FakeResponse::envelope(QJsonObject { { "tax_breakdown",
                QJsonArray { QJsonObject { { "tax_name", "CGST" }, { "tax_rate", 2.5 },
                    { "tax_amount_formatted", "$30.86" } } } } }));
    }
};
}

// The dashboard's records, its controller against a fake back office, and
// the rules its charts are laid out by.
class TestDashboard : public QObject {
    Q_OBJECT

private slots:
    // ----------------------------------------------------------- records

    void aggregatorRecord_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("read");
        // Rows without a platform list just the first two figures, and rejected rows list none, so
        // the test may read the list only as far as the row fills it.
        QTest::addColumn<QList<qint64>>("figures"); // orders, platforms, the six counts of the first
        QTest::addColumn<QString>("revenue");
        QTest::newRow("empty") << QByteArray("{}") << true << QList<qint64> { 0, 0 } << "$0.00";
        QTest::newRow("orders without platforms")
            << QByteArray("{\"total_active_orders\":5,\"aggregators\":[]}") << true << QList<qint64> { 5, 0 }
            << "$0.00";
        // The order total is not summed from the breakdown: pending 2 and ready 1 still give 0
        // active orders, because total_active_orders was not sent.
        QTest::newRow("pending and ready")
            << QByteArray("{\"aggregators\":[{\"platform_name\":\"Swiggy\",\"status_breakdown\":{\"pending\":2,\"ready\":1}}]}")
            << true << QList<qint64> { 0, 1, 2, 0, 0, 0, 1, 0 } << "$0.00";
        QTest::newRow("no breakdown, logo as text or null")
            << QByteArray("{\"total_active_revenue\":\"₹900.00\",\"aggregators\":[{\"logo_url\":\"https://x/l.png\"},{\"logo_url\":null}]}")
            << true << QList<qint64> { 0, 2, 0, 0, 0, 0, 0, 0 } << "₹900.00";
        // One field of the wrong type rejects the whole record, not just that platform. Text and
        // null are accepted for the logo, a number is not.
        QTest::newRow("logo as a number")
            << QByteArray("{\"aggregators\":[{\"logo_url\":5}]}") << false << QList<qint64> {} << "";
        QTest::newRow("platform id as text")
            << QByteArray("{\"aggregators\":[{\"platform_id\":\"3\"}]}") << false << QList<qint64> {} << "";
        // A count has to be written as an integer; 3.0 is refused although its value is whole.
        QTest::newRow("count written as 3.0")
            << QByteArray("{\"aggregators\":[{\"active_orders_count\":3.0}]}") << false << QList<qint64> {} << "";
        QTest::newRow("breakdown not a map")
            << QByteArray("{\"aggregators\":[{\"status_breakdown\":[]}]}") << false << QList<qint64> {} << "";
    }
    void aggregatorRecord()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, read);
        QFETCH(QList<qint64>, figures);
        QFETCH(QString, revenue);
        // A parsed QJsonValue no longer tells 3.0 from 3, so the scope is given the raw text. It
        // has to be in place before fromJson runs.
        const JsonKinds::DecimalScope decimals(json);
        QString error;
        const auto data = AggregatorOrdersData::fromJson(QJsonDocument::fromJson(json).object(), &error);
        QCOMPARE(data.has_value(), read);
        if (!read) {
            // A rejected record must say why. The return is needed because figures is empty for
            // these rows and the indexing below would run past its end.
            QVERIFY(!error.isEmpty());
            return;
        }
        QCOMPARE(data->totalActiveOrders, figures[0]);
        QCOMPARE(qint64(data->aggregators.size()), figures[1]);
        QCOMPARE(data->totalActiveRevenue, revenue);
        QCOMPARE(data->integratedPlatformsCount, qint64(0));
        if (!data->aggregators.isEmpty()) {
            const AggregatorPlatform& p = data->aggregators.first();
            const StatusBreakdown& s = p.statusBreakdown;
            // After the two totals, mid(2) leaves six counts in the order pending, accepted,
            // processing, prepared, ready, out for delivery. For "pending and ready" that is 2, 0,
            // 0, 0, 1, 0.
            QCOMPARE((QList<qint64> { s.pending, s.accepted, s.processing, s.prepared, s.ready, s.outForDelivery }),
                figures.mid(2));
            // No row sends a platform's revenue or active flag, so these two checks cover the
            // defaults.
            QCOMPARE(p.totalRevenue, QStringLiteral("$0.00"));
            QCOMPARE(p.isActive, false);
        }
        // Both sides are optionals, so this fails too if the record's own output is refused on
        // reading it back.
        QCOMPARE(AggregatorOrdersData::fromJson(data->toJson()), data);
    }

    void statusChips()
    {
        // Two of the six counts are set, and only those may become chips, in the order of the
        // breakdown. The second platform has all counts at 0 and must get an empty list.
        StatusBreakdown s;
        s.pending = 2;
        s.ready = 1;
        AggregatorOrdersData d;
        d.aggregators << AggregatorPlatform { .platformName = QStringLiteral("Zomato"), .statusBreakdown = s };
        d.aggregators << AggregatorPlatform {};
        const QVariantList platforms = d.toView().value("platforms").toList();
        QStringList labels;
        for (const QVariant& chip : platforms[0].toMap().value("chips").toList())
            labels << chip.toMap().value("label").toString();
        QCOMPARE(labels, (QStringList { "Pending (2)", "Ready (1)" }));
        QVERIFY(platforms[1].toMap().value("chips").toList().isEmpty());
    }

    // ------------------------------------------------------------ texts

    void currencySymbol_data()
    {
        // Only the front of the amount is looked at: a foreign symbol there is exchanged, and an
        // amount without one gets the store's symbol put before it.
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("shown");
        QTest::newRow("dollar") << "₹" << "$1,234.50" << "₹1,234.50";
        QTest::newRow("bare") << "₹" << "1,234.50" << "₹1,234.50";
        QTest::newRow("own symbol") << "₹" << "₹99.00" << "₹99.00";
        QTest::newRow("euro") << "₹" << "€12.00" << "₹12.00";
        // The first character is the minus, not a symbol, so nothing is exchanged and the store's
        // symbol goes in front of the whole text, giving both symbols.
        QTest::newRow("minus first") << "₹" << "-$5.00" << "₹-$5.00";
        QTest::newRow("symbol behind") << "₹" << "5.00$" << "₹5.00$";
        QTest::newRow("missing: the default") << "₹" << "$0.00" << "₹0.00";
        // With no symbol to put in, the amount comes back unchanged, its dollar sign included.
        QTest::newRow("empty symbol") << "" << "$1,234.50" << "$1,234.50";
        QTest::newRow("empty symbol, bare") << "" << "12.00" << "12.00";
    }
    void currencySymbol()
    {
        QFETCH(QString, symbol);
        QFETCH(QString, amount);
        QFETCH(QString, shown);
        QCOMPARE(DashboardController::ensureCurrencySymbol(amount, symbol), shown);
    }

    void orderLabels_data()
    {
        // The range decides the kind of label: hours when it stays within one day, day/month
        // without leading zeros when it spans several. The count only decides how many are made.
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("expected"); // first, second and last
        const auto at = [](int month, int day, int h = 0, int m = 0, int s = 0) {
            return QDateTime(QDate(2025, month, day), QTime(h, m, s));
        };
        QTest::newRow("one day") << at(3, 5) << at(3, 5, 23, 59, 59) << 24
                                 << QStringList { "00:00", "01:00", "23:00" };
        // Start and end are both 09:05, yet the labels begin at 00:00: hours are counted from
        // midnight, not from the start of the range.
        QTest::newRow("today preset, one instant") << at(3, 5, 9, 5) << at(3, 5, 9, 5) << 3
                                                   << QStringList { "00:00", "01:00", "02:00" };
        QTest::newRow("a week") << at(3, 1) << at(3, 7) << 7 << QStringList { "1/3", "2/3", "7/3" };
        // Both ends count: 5 to 30 November is 26 days and 1 to 5 December is 5, together 31. Step
        // 25 lands on 30/11 and the next on 1/12.
        QTest::newRow("across months") << at(11, 5) << at(12, 5) << 31
                                       << QStringList { "5/11", "6/11", "5/12" };
    }
    void orderLabels()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(int, count);
        QFETCH(QStringList, expected);
        const QStringList labels = DashboardController::orderLabelsFor(count, DateRange { start, end });
        // The size is checked first because first() and last() need a list that is not empty.
        QCOMPARE(labels.size(), count);
        QCOMPARE((QStringList { labels.first(), labels.value(1), labels.last() }), expected);
    }

    void rangeLine_data()
    {
        // Only the calendar dates count. Midnight to 23:00 on 5 March is one day and gives the
        // short form with a single date.
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<QString>("line");
        const auto at = [](int month, int day, int h = 0) { return QDateTime(QDate(2025, month, day), QTime(h, 0)); };
        QTest::newRow("one day") << at(3, 5) << at(3, 5, 23) << "Data for 5/3/2025";
        QTest::newRow("a week") << at(3, 5) << at(3, 12) << "Data from 5/3/2025 to 12/3/2025";
        QTest::newRow("a month") << at(11, 5) << at(12, 5) << "Data from 5/11/2025 to 5/12/2025";
    }
    void rangeLine()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(QString, line);
        QCOMPARE(DashboardController::rangeLineFor(DateRange { start, end }), line);
    }

    // ------------------------------------------------------------ charts

    void chartSteps_data()
    {
        // Each limit belongs to the smaller step: 500 still gives 100, while 500.01 gives 200.
        // Above 50,000 the step stays at 10,000 in these rows.
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("salesStep");
        QTest::newRow("500") << 500.0 << 100.0;
        QTest::newRow("500.01") << 500.01 << 200.0;
        QTest::newRow("1,000") << 1000.0 << 200.0;
        QTest::newRow("5,000") << 5000.0 << 500.0;
        QTest::newRow("10,000") << 10000.0 << 1000.0;
        QTest::newRow("50,000") << 50000.0 << 5000.0;
        QTest::newRow("50,001") << 50001.0 << 10000.0;
        QTest::newRow("zero") << 0.0 << 100.0;
        QTest::newRow("negative") << -40.0 << 100.0;
        // Every ordered comparison with NaN is false, so a plain chain of upper limits would fall
        // through to the largest step. This row holds it to the smallest, as for zero and negative
        // maxima.
        QTest::newRow("not a number") << qQNaN() << 100.0;
    }
    void chartSteps()
    {
        QFETCH(double, maximum);
        QFETCH(double, salesStep);
        QCOMPARE(DashboardCharts::salesStep(maximum), salesStep);
    }

    void salesChart()
    {
        // The largest value, 480, gives a step of 100, and the axis runs to the next full step,
        // 500. Three points fit into the 500 wide card, so the chart keeps the given width.
        const QVariantMap three = DashboardCharts::salesChart({ 120.5, 480, 90 }, { "Mon", "Tue", "Wed" }, "₹", 500);
        QCOMPARE(three.value("step").toDouble(), 100.0);
        QCOMPARE(three.value("scrolls").toBool(), false);
        QCOMPARE(three.value("width").toDouble(), 500.0);
        QStringList axis;
        for (const QVariant& a : three.value("axis").toList())
            axis << a.toMap().value("text").toString();
        QCOMPARE(axis, (QStringList { "₹0", "₹100", "₹200", "₹300", "₹400", "₹500" }));
        const auto shown = [](const QVariantMap& chart) {
            QStringList out;
            for (const QVariant& l : chart.value("labels").toList())
                out << l.toMap().value("text").toString();
            return out;
        };
        // Labels are thinned out when the chart does not scroll, and three of them leave the first
        // and third. The tips are not thinned: Tuesday has no label but keeps its tip.
        QCOMPARE(shown(three), (QStringList { "Mon", "Wed" }));
        QCOMPARE(three.value("tips").toStringList().at(1), QStringLiteral("Tue\n₹480.00"));

        QStringList hours;
        QVariantList eight;
        for (int h = 10; h <= 17; ++h) {
            hours << QStringLiteral("%1:00").arg(h);
            eight << h;
        }
        // Eight labels are shown with a spacing of three, at indexes 0, 3 and 6.
        QCOMPARE(shown(DashboardCharts::salesChart(eight, hours, "₹", 500)),
            (QStringList { "10:00", "13:00", "16:00" }));

        QStringList day;
        QVariantList hourly;
        for (int h = 0; h < 24; ++h) {
            // Padded to two digits, so the hours run from "00:00" to "23:00".
            day << QStringLiteral("%1:00").arg(h, 2, 10, QLatin1Char('0'));
            hourly << h * 10;
        }
        const QVariantMap scrolling = DashboardCharts::salesChart(hourly, day, "₹", 500);
        QVERIFY(scrolling.value("scrolls").toBool());
        // Too many points for the card: the chart grows to 50 per point plus 60, here 1,260, and
        // scrolls. With that room each label is shown.
        QCOMPARE(scrolling.value("width").toDouble(), 50.0 * 24 + 60);
        QCOMPARE(shown(scrolling), day);

        QStringList twenty;
        for (int i = 0; i < 20; ++i)
            twenty << QStringLiteral("D%1").arg(i);
        // Twenty labels meet only ten values. D0 and D5 have points; D10, the next at that
        // spacing, lies past the last point at index 9 and is left out.
        QCOMPARE(shown(DashboardCharts::salesChart(QVariantList(10, 5.0), twenty, "₹", 500)),
            (QStringList { "D0", "D5" }));
        // All values 0 and no labels at all: the step is still usable, and the tip keeps its line
        // break with an empty first line.
        QCOMPARE(DashboardCharts::salesChart({ 0, 0 }, {}, "₹", 500).value("step").toDouble(), 100.0);
        QCOMPARE(DashboardCharts::salesChart({ 0, 0 }, {}, "₹", 500).value("tips").toStringList().first(),
            QStringLiteral("\n₹0.00"));
        QVERIFY(DashboardCharts::salesChart({}, {}, "₹", 500).value("empty").toBool());
        // The true asks for a closed outline, which SVG path syntax ends with Z.
        QVERIFY(DashboardCharts::salesPath({ 1, 2, 3 }, 0, 100, 300, 200, true).endsWith(QLatin1Char('Z')));
        // A window draws its own stretch and a point either side of it.
        const QString windowed = DashboardCharts::salesPath(QVariantList(101, 5.0), 0, 100, 1000, 200, false, 500, 600);
        // The 101 points over a width of 1,000 stand 10 apart, so the window from 500 to 600
        // reaches out to 490 and 610. The value 5 on a scale of 0 to 100 is 10 of the 200 high,
        // and y counts from the top, hence 190.
        QVERIFY(windowed.startsWith(QStringLiteral("M 490.00 ")));
        QVERIFY(windowed.endsWith(QStringLiteral(" 610.00 190.00")));
    }

    void orderChart_data()
    {
        // The top leaves a fifth of headroom over the largest count: 12 gives 14.4 and 50 gives
        // 60. The step grows with that count as well, from 5 through 10 to 50.
        QTest::addColumn<QVariantList>("counts");
        QTest::addColumn<double>("top");
        QTest::addColumn<int>("step");
        QTest::newRow("3, 7, 12") << QVariantList { 3, 7, 12 } << 14.4 << 5;
        QTest::newRow("max 21") << QVariantList { 21 } << 25.2 << 10;
        QTest::newRow("max 50") << QVariantList { 50 } << 60.0 << 10;
        // The larger count comes second, so the scale must follow the maximum and not the first
        // entry.
        QTest::newRow("max 101") << QVariantList { 1, 101 } << 121.2 << 50;
    }
    void orderChart()
    {
        QFETCH(QVariantList, counts);
        QFETCH(double, top);
        QFETCH(int, step);
        const QVariantMap chart = DashboardCharts::orderChart(counts, {}, 400);
        // QCOMPARE compares doubles with a small tolerance, so rounding in the multiplication does
        // not matter.
        QCOMPARE(chart.value("top").toDouble(), top);
        QCOMPARE(chart.value("step").toInt(), step);
        QCOMPARE(chart.value("axis").toList().first().toMap().value("value").toInt(), 0);
    }

    void orderChartLayout()
    {
        const QStringList labels { "1/3", "2/3", "3/3", "4/3", "5/3", "6/3", "7/3", "8/3", "9/3", "10/3", "11/3" };
        const QVariantMap eleven = DashboardCharts::orderChart(QVariantList(11, 4), labels, 400);
        QVERIFY(eleven.value("scrolls").toBool());
        // The same rule as in the sales chart, 50 per point plus 60: 11 points need 610, more than
        // the 400 given, so the chart scrolls and keeps all its labels.
        QCOMPARE(eleven.value("width").toDouble(), 610.0);
        QCOMPARE(eleven.value("labels").toList().size(), 11);
        const QVariantMap three = DashboardCharts::orderChart({ 3, 7, 12 }, { "Mon", "Tue", "Wed" }, 400);
        // Three points fit, so the labels are thinned to two while the middle point keeps its tip.
        // Unlike a sales tip, it does not name the day.
        QCOMPARE(three.value("labels").toList().size(), 2);
        QCOMPARE(three.value("tips").toStringList().at(1), QStringLiteral("Orders : 7"));
        // Every count 0: an axis the card can still draw.
        QVERIFY(DashboardCharts::orderChart({ 0, 0 }, {}, 400).value("top").toDouble() > 0);
        // No counts at all is a different case from counts of 0: the chart is marked empty.
        QVERIFY(DashboardCharts::orderChart({}, {}, 400).value("empty").toBool());
    }

    // -------------------------------------------------------- the load

    void loadsTodayAtOnce()
    {
        DashboardRig f;
        // The answers have to be in place before the controller is registered, because that is
        // what sets off the first load.
        f.serveAll();
        auto* c = ServiceRegistry::instance().put(new DashboardController);
        // Nothing has been answered yet, so this is the default amount already carrying the
        // store's symbol.
        QCOMPARE(c->totalSales(), QStringLiteral("₹0.00"));
        // Waiting for busy before waiting for idle makes sure that the idle seen next is the end
        // of a load.
        QTRY_VERIFY(c->isLoading());
        QTRY_VERIFY(!c->isLoading());
        for (const QString& path : kDashboardStats) {
            const auto sent = f.fake->requestsTo(path);
            QCOMPARE(sent.size(), 1);
            // The day is a local one sent in UTC: midnight on 5 March at UTC+05:30 is 18:30 on 4
            // March, and the last second, 23:59:59, is 18:29:59 on 5 March.
            QCOMPARE(sent[0].query.queryItemValue("first_date"), QStringLiteral("2025-03-04T18:30:00.000Z"));
            QCOMPARE(sent[0].query.queryItemValue("last_date"), QStringLiteral("2025-03-05T18:29:59.000Z"));
        }
        QTRY_COMPARE(f.fake->requestsTo(kDashboardAggregators).size(), 1);
        QCOMPARE(c->totalSales(), QStringLiteral("₹1,234.50"));
        QCOMPARE(c->totalTax(), QStringLiteral("₹61.73"));
        QCOMPARE(c->totalOrders(), 42);
        QCOMPARE(c->cancelledOrders(), 2);
        QCOMPARE(c->totalMenuItems(), 96); // its own call wins
        QCOMPARE(c->cashShare(), QStringLiteral("40.0%"));
        QCOMPARE(c->digitalTotal(), QStringLiteral("₹740.70"));
        QCOMPARE(c->totalCouponsClaimed(), 3);
        QCOMPARE(c->pointsEquivalentAmount(), QStringLiteral("₹12.00"));
        QCOMPARE(c->salesData(), (QList<double> { 120.5, 480, 90 }));
        QCOMPARE(c->salesLabels(), (QStringList { "Mon", "Tue", "Wed" }));
        QCOMPARE(c->orderData(), (QList<int> { 3, 7, 12 }));
        // The order answer brings three counts and no labels, so these are made from the range:
        // one day, hence hours.
        QCOMPARE(c->orderLabels(), (QStringList { "00:00", "01:00", "02:00" }));
        QCOMPARE(c->taxBreakdown().size(), 1);
        // The answer has a rate but no symbol for it; the badge falls back to the percent sign.
        QCOMPARE(c->taxRows().first().toMap().value("badge").toString(), QStringLiteral("2.5%"));
    }

    void failedAndWrongAnswers()
    {
        DashboardRig f;
        f.serveAll();
        auto* c = ServiceRegistry::instance().put(new DashboardController);
        QTRY_VERIFY(!c->isLoading());
        // The platforms load separately from the stats, so both flags have to be down before the
        // answers are changed.
        QTRY_VERIFY(!c->isLoadingAggregators());

        // Menu items failing: the enhanced stats' count stands; sales fail and
        // keep theirs; a tax breakdown that is not a list empties the card's.
        f.fake->on("GET", kDashboardStats[1], FakeResponse::failure(500, "down"));
        f.fake->on("GET", kDashboardStats[3], FakeResponse::failure(500, "down"));
        f.fake->on("GET", kDashboardStats[4], FakeResponse::envelope(QJsonObject { { "tax_breakdown", "none" } }));
        // Ends normally although two of its five requests fail: one failed answer does not keep
        // the others from being used.
        QCoro::waitFor(c->fetchDashboardStats());
        QCOMPARE(c->totalMenuItems(), 80);
        QCOMPARE(c->salesData(), (QList<double> { 120.5, 480, 90 }));
        QVERIFY(c->taxBreakdown().isEmpty());
        QVERIFY(c->taxRows().isEmpty());

        // A count written 3.0 stops the load: what came before it stays, the
        // rest keeps its former values.
        f.serveAll();
        f.fake->on("GET", kDashboardStats[0],
            dashboardRaw("{\"total_sales\":\"$9.00\",\"total_tax\":\"$1.00\",\"total_orders\":3.0,\"total_menu_items\":7}"));
        // The 11 is there to be ignored. Once the enhanced stats have stopped the load, the
        // separate menu item answer is not applied either, and the 80 from the load before
        // remains.
        f.fake->on("GET", kDashboardStats[3], FakeResponse::envelope(QJsonObject { { "total_menu_items", 11 } }));
        QCoro::waitFor(c->fetchDashboardStats());
        QCOMPARE(c->totalSales(), QStringLiteral("₹9.00"));
        QCOMPARE(c->totalTax(), QStringLiteral("₹1.00"));
        // The fields are taken over one after another: sales and tax come before the order count
        // and are already set, while the count itself and the menu items after it are not.
        QCOMPARE(c->totalOrders(), 42);
        QCOMPARE(c->totalMenuItems(), 80);
        // The busy flag has to come down on this path too, or the card would stay busy after one
        // bad answer.
        QVERIFY(!c->isLoading());

        // Payment stats missing keep the shares; a rate written 5.0 keeps it.
        QJsonObject noPayments = dashboardEnhanced();
        // Removed as a whole, so this differs from shares sent as 0: the 40% from an earlier load
        // has to survive.
        noPayments.remove("payment_stats");
        f.fake->on("GET", kDashboardStats[0], FakeResponse::envelope(noPayments));
        // Needs the raw form, since 5.0 and 5 must arrive differently. The three entries cover a
        // rate with a decimal, one with its own symbol, and an entry with nothing in it.
        f.fake->on("GET", kDashboardStats[4],
            dashboardRaw("{\"tax_breakdown\":[{\"tax_name\":\"VAT\",\"tax_rate\":5.0},{\"tax_rate\":5,\"tax_type_symbol\":\"%\"},{}]}"));
        QCoro::waitFor(c->fetchDashboardStats());
        QCOMPARE(c->cashShare(), QStringLiteral("40.0%"));
        QStringList badges;
        for (const QVariant& row : c->taxRows())
            badges << row.toMap().value("badge").toString();
        QCOMPARE(badges, (QStringList { "5.0%", "5%", "0%" }));
        // The empty entry gets the default amount, and the rows show it as it stands, without
        // exchanging the symbol.
        QCOMPARE(c->taxRows().last().toMap().value("amount").toString(), QStringLiteral("$0.00"));
    }

    void orderSeries()
    {
        DashboardRig f;
        f.serveAll();
        auto* c = ServiceRegistry::instance().put(new DashboardController);
        QTRY_VERIFY(!c->isLoading());
        // The series may also come under the keys orders and times instead of total_orders. One
        // label for two counts is deliberate.
        f.fake->on("GET", kDashboardStats[2],
            FakeResponse::envelope(QJsonObject { { "orders", QJsonArray { 1, 2 } }, { "times", QJsonArray { "9am" } } }));
        // Choosing a range starts a load by itself; no fetch call is needed here.
        c->selectDateRange(QDateTime(QDate(2025, 3, 1), QTime(0, 0)), QDateTime(QDate(2025, 3, 7), QTime(0, 0)));
        QTRY_VERIFY(!c->isLoading());
        QCOMPARE(f.fake->requestsTo(kDashboardStats[2]).last().query.queryItemValue("first_date"),
            QStringLiteral("2025-02-28T18:30:00.000Z"));
        QCOMPARE(c->orderData(), (QList<int> { 1, 2 }));
        // Labels that were sent are used even when there are fewer of them than counts; none are
        // made up to fill the gap.
        QCOMPARE(c->orderLabels(), QStringList { "9am" }); // as sent
        // An answer without either key clears the series. This differs from a failed request,
        // after which the sales series keeps its former values.
        f.fake->on("GET", kDashboardStats[2], FakeResponse::envelope(QJsonObject {}));
        QCoro::waitFor(c->fetchDashboardStats());
        QVERIFY(c->orderData().isEmpty());
        QVERIFY(c->orderLabels().isEmpty());
        // Goes back to today and loads again, so the test waits for that load before the rig is
        // taken down.
        c->resetDateRange();
        QCOMPARE(c->rangeLine(), QStringLiteral("Data for 5/3/2025"));
        QTRY_VERIFY(!c->isLoading());
    }

    // An older load's answers arriving last set nothing, and the busy flag
    // waits for the latest.
    void latestLoadWins()
    {
        DashboardRig f;
        f.serveAll();
        auto* c = ServiceRegistry::instance().put(new DashboardController);
        QTRY_VERIFY(!c->isLoading());
        const QString slowDay = QStringLiteral("2025-02-28T18:30:00.000Z"); // from 1 March
        // One path serves both ranges, so the answer is chosen by the first_date of the request.
        // Those from 1 March are held back until releaseHeld and carry $1.00; others get $2.00
        // straight away, so the amount shown tells which load set it.
        f.fake->on("GET", kDashboardStats[0], [slowDay](const RecordedRequest& r) {
            const bool slow = r.query.queryItemValue("first_date") == slowDay;
            FakeResponse a = FakeResponse::envelope(dashboardEnhanced(slow ? "$1.00" : "$2.00"));
            a.held = slow;
            return a;
        });
        // Counted from here because the first load has already asked for this path.
        const qsizetype asked = f.fake->requestsTo(kDashboardStats[0]).size();
        c->selectDateRange(QDateTime(QDate(2025, 3, 1), QTime(0, 0)), QDateTime(QDate(2025, 3, 2), QTime(0, 0)));
        auto older = c->fetchDashboardStats(); // the slow range, numbered first
        c->selectDateRange(QDateTime(QDate(2025, 3, 3), QTime(0, 0)), QDateTime(QDate(2025, 3, 4), QTime(0, 0)));
        QTRY_COMPARE(c->totalSales(), QStringLiteral("₹2.00"));
        // Idle while the older answers are still held: only the newest load decides the flag.
        QVERIFY(c->isLoading() == false);
        // Three requests are expected, one for each chosen range and one from the explicit fetch.
        // They must have arrived before the release, or there would be nothing held to let out.
        QTRY_COMPARE(f.fake->requestsTo(kDashboardStats[0]).size(), asked + 3);
        f.fake->releaseHeld();
        // Waiting for the older load to finish gives its $1.00 the chance to do harm before the
        // amount is checked again. The task can only be moved, not copied.
        QCoro::waitFor(std::move(older));
        QCOMPARE(c->totalSales(), QStringLiteral("₹2.00"));

        // A slow latest load keeps the flag while an older one ends.
        f.fake->on("GET", kDashboardStats[0], [slowDay](const RecordedRequest& r) {
            // The condition is turned round: now the range from 1 March answers at once with $3.00
            // and the newest one is held with $4.00.
            const bool slow = r.query.queryItemValue("first_date") != slowDay;
            FakeResponse a = FakeResponse::envelope(dashboardEnhanced(slow ? "$4.00" : "$3.00"));
            a.held = slow;
            return a;
        });
        const qsizetype askedAgain = f.fake->requestsTo(kDashboardStats[0]).size();
        c->selectDateRange(QDateTime(QDate(2025, 3, 1), QTime(0, 0)), QDateTime(QDate(2025, 3, 2), QTime(0, 0)));
        auto fast = c->fetchDashboardStats();
        c->selectDateRange(QDateTime(QDate(2025, 3, 3), QTime(0, 0)), QDateTime(QDate(2025, 3, 4), QTime(0, 0)));
        QCoro::waitFor(std::move(fast));
        // The older load has just ended, but the newest is still held, so the flag must stay up.
        QVERIFY(c->isLoading());
        QTRY_COMPARE(f.fake->requestsTo(kDashboardStats[0]).size(), askedAgain + 3);
        f.fake->releaseHeld();
        QTRY_VERIFY(!c->isLoading());
        QCOMPARE(c->totalSales(), QStringLiteral("₹4.00"));
    }

    void registeredOneReusedWithoutLoad()
    {
        DashboardRig f;
        f.serveAll();
        auto* first = ServiceRegistry::instance().put(new DashboardController);
        QTRY_VERIFY(!first->isLoading());
        // Both loads must be over, or a reply of the first controller would be counted against the
        // second below.
        QTRY_VERIFY(!first->isLoadingAggregators());
        const int sent = int(f.fake->requests().size());
        // The registry hands back the controller it already holds, so callers must go on with the
        // returned pointer and not with the one they created.
        QCOMPARE(ServiceRegistry::instance().put(new DashboardController), first);
        // A load starts its requests at once: the second one started none.
        QCoreApplication::sendPostedEvents();
        // Looks at both ends: no request is on its way in the client, and the server has seen none
        // since the count was taken. Posted events were delivered first, so a start queued that
        // way would show up.
        QCOMPARE(repliesRunning(*ApiHttpOverrides::client(), QString()), 0);
        QCOMPARE(int(f.fake->requests().size()), sent);
        QCOMPARE(first->totalSales(), QStringLiteral("₹1,234.50"));
    }

    // ------------------------------------------------- the platforms

    void aggregatorLoads()
    {
        DashboardRig f;
        f.serveAll();
        // Set after the rig's own empty answer and before the controller exists, so the very first
        // load already gets it.
        f.fake->on("GET", kDashboardAggregators,
            FakeResponse::envelope(QJsonObject { { "total_active_orders", 5 }, { "store_status", "closed" },
                { "aggregators", QJsonArray { QJsonObject { { "platform_name", "Swiggy" }, { "is_active", true } } } } }));
        auto* c = ServiceRegistry::instance().put(new DashboardController);
        // Waits for the value itself, which shows that the answer has been applied.
        QTRY_COMPARE(c->aggregatorOrders().totalActiveOrders, qint64(5));
        QVERIFY(!c->isStoreOnline());
        // The branch comes from the store record the fixture saved.
        QCOMPARE(f.fake->requestsTo(kDashboardAggregators).first().query.queryItemValue("branch_id"), QStringLiteral("3"));

        f.fake->on("GET", kDashboardAggregators,
            FakeResponse::envelope(QJsonObject { { "total_active_orders", 2 }, { "store_status", "open" } }));
        QCoro::waitFor(c->fetchAggregatorOrders());
        QVERIFY(c->isStoreOnline());
        f.fake->on("GET", kDashboardAggregators, FakeResponse::envelope(QJsonObject { { "total_active_orders", 1 } }));
        QCoro::waitFor(c->fetchAggregatorOrders());
        QVERIFY(c->isStoreOnline()); // no status: as it was
        QCOMPARE(c->aggregatorOrders().totalActiveOrders, qint64(1));

        // A count written 3.0 or a refused answer: the empty summary, the
        // switch as it was.
        f.fake->on("GET", kDashboardAggregators,
            dashboardRaw("{\"store_status\":\"closed\",\"aggregators\":[{\"active_orders_count\":3.0}]}"));
        // The answer says closed and is refused for its count. The status is not picked out of a
        // refused answer, so the store stays online.
        QCoro::waitFor(c->fetchAggregatorOrders());
        QCOMPARE(c->aggregatorOrders(), AggregatorOrdersData::empty());
        QVERIFY(c->isStoreOnline());
        // Fills the summary again. Without this step it would still be empty from the refused
        // answer, and the check after the failing request would prove nothing.
        f.fake->on("GET", kDashboardAggregators, FakeResponse::envelope(QJsonObject { { "total_active_orders", 4 } }));
        QCoro::waitFor(c->fetchAggregatorOrders());
        f.fake->on("GET", kDashboardAggregators, FakeResponse::failure(500, "down"));
        QCoro::waitFor(c->fetchAggregatorOrders());
        QCOMPARE(c->aggregatorOrders(), AggregatorOrdersData::empty());
        // The empty summary brings its default revenue text, and the view passes it on in dollars.
        QCOMPARE(c->aggregatorView().value("totalActiveRevenue").toString(), QStringLiteral("$0.00"));
        QVERIFY(!c->isLoadingAggregators());
    }

    void storeSwitch_data()
    {
        // The last two columns describe the state after the answer: whether the switch shows
        // online, and the snackbar message, which is empty when none may appear.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("notice");
        QTest::newRow("accepted") << 200 << QByteArray("{\"success\":true,\"message\":\"Store closed\"}") << false
                                  << QString();
        // The switch goes back to online, and the message from the body reaches the staff word for
        // word.
        QTest::newRow("refused") << 422 << QByteArray("{\"success\":false,\"message\":\"Store is locked by the platform\"}")
                                 << true << "Store is locked by the platform";
        // The body brings no message, so a fixed text is shown.
        QTest::newRow("failing") << 500 << QByteArray("{}") << true << "Failed to update store status";
    }
    void storeSwitch()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, online);
        QFETCH(QString, notice);
        DashboardRig f;
        f.serveAll();
        auto* c = ServiceRegistry::instance().put(new DashboardController);
        QTRY_VERIFY(!c->isLoadingAggregators());
        FakeResponse answer;
        answer.status = status;
        answer.body = body;
        // Held, so the state between the tap and the answer can be looked at.
        answer.held = true;
        f.fake->on("POST", kDashboardStoreStatus, answer);
        // Taken before the tap; the difference at the end counts what the taps sent.
        const int sent = int(f.fake->requests().size());
        c->toggleStore();
        // The switch moves before the server has agreed. It starts online because the rig's empty
        // platform answer has no status.
        QVERIFY(!c->isStoreOnline()); // at once
        QVERIFY(c->isTogglingStoreStatus());
        // The request must have arrived before the release below.
        QTRY_COMPARE(f.fake->requestsTo(kDashboardStoreStatus).size(), 1);
        c->toggleStore(); // a second tap while the first is unanswered does nothing
        f.fake->releaseHeld();
        QTRY_VERIFY(!c->isTogglingStoreStatus());
        // Exactly one more request: the second tap sent nothing, and the answer did not set off a
        // reload.
        QCOMPARE(int(f.fake->requests().size()), sent + 1);
        const QJsonObject posted = f.fake->requestsTo(kDashboardStoreStatus).first().json();
        QCOMPARE(posted.value("branch_id").toInt(), 3); // the store's branch, whatever BRANCH_ID says
        // The request carries the new state, not the one before the tap.
        QCOMPARE(posted.value("is_open").toBool(), false);
        // After a refused or failed request the early change has to be taken back.
        QCOMPARE(c->isStoreOnline(), online);
        QCOMPARE(f.snackTitle(), notice.isEmpty() ? QString() : QStringLiteral("Error"));
        QCOMPARE(f.snackMessage(), notice);
    }

    void storeSwitchBranch_data()
    {
        // The branch is looked for first in the store record and then in BRANCH_ID.
        QTest::addColumn<int>("storeBranch");
        QTest::addColumn<QString>("env");
        QTest::addColumn<qint64>("branch");
        QTest::newRow("the store's own") << 3 << "BRANCH_ID=7\n" << qint64(3);
        // A branch id of 0 in the store record counts as none.
        QTest::newRow("none: BRANCH_ID") << 0 << "BRANCH_ID=7\n" << qint64(7);
        QTest::newRow("none, BRANCH_ID missing") << 0 << "" << qint64(1);
        // The default of 1 stands in only for a missing entry. Text that is no number is an entry
        // all the same and yields 0.
        QTest::newRow("none, BRANCH_ID not a number") << 0 << "BRANCH_ID=main\n" << qint64(0);
    }
    void storeSwitchBranch()
    {
        QFETCH(int, storeBranch);
        QFETCH(QString, env);
        QFETCH(qint64, branch);
        // The plain till fixture is enough: the function is static and no controller has to load.
        TillFixture f;
        // Loads the whole configuration again. The fixed part ends with a line break, so the row's
        // text begins a line of its own, and an empty row leaves BRANCH_ID out.
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(f.fake->apiBase()) + env);
        // Saved after the fixture's own record, so the row's branch takes the place of 3.
        StoreInfoManager::saveStoreInfo(QJsonObject { { "tenantId", 3 }, { "branchId", storeBranch } });
        QCOMPARE(DashboardController::storeSwitchBranch(), branch);
    }
};

// Supplies main and runs the private slots. The test class is declared in a .cpp, so its moc
// output has to be included below it, or the code behind Q_OBJECT would be missing at link time.
QTEST_MAIN(TestDashboard)
#include "tst_dashboard.moc"
