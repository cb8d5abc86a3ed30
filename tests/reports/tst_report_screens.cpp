#include "QmlScreenHarness.h"
#include "ReportsTestRig.h"
#include "VisualItems.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Brelvo_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Brelvo_ReportsPlugin)

namespace {
const QUrl kScreen("qrc:/Brelvo/Reports/qml/EndShiftReportScreen.qml");
const QUrl kCards("qrc:/Brelvo/Reports/qml/SummaryCards.qml");

void savePng(QmlScreenHarness& harness, const QString& name)
{
    const QString dir = qEnvironmentVariable("BRELVO_BINARY_DIR", QDir::tempPath())
        + QStringLiteral("/screens/reports");
    QDir().mkpath(dir);
    QVERIFY(harness.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

bool shown(QQuickItem* item)
{
    if (!item || item->width() <= 0)
        return false;
    for (QQuickItem* i = item; i; i = i->parentItem())
        if (!i->isVisible())
            return false;
    return true;
}

// Every item of that name under root, in visual order.
QList<QQuickItem*> allNamed(QQuickItem* root, const QString& name)
{
    QList<QQuickItem*> out;
    if (!root)
        return out;
    if (root->objectName() == name)
        out << root;
    for (QQuickItem* child : root->childItems())
        out << allNamed(child, name);
    return out;
}

// The texts of the visible labels under an item.
QStringList textsUnder(QQuickItem* root)
{
    QStringList out;
    if (!root || !root->isVisible())
        return out;
    const QVariant text = root->property("text");
    if (text.isValid() && !text.toString().isEmpty())
        out << text.toString();
    for (QQuickItem* child : root->childItems())
        out << textsUnder(child);
    return out;
}

QString colourOf(QQuickItem* item)
{
    return item ? item->property("color").value<QColor>().name() : QString();
}

QJsonObject closedSession(const QJsonValue& discrepancy, const QString& fmt)
{
    QJsonObject t { { "status", "closed" }, { "opening_balance_fmt", "500.00" }, { "cash_sales_fmt", "700.00" },
        { "expected_closing_fmt", "1,200.00" }, { "closing_balance_fmt", "1,180.00" },
        { "opening_petty_cash", 0 }, { "cash_refunds", 0 }, { "petty_cash_out", 0 },
        { "opening_note", "Float counted twice" }, { "closing_note", "Short by a note" } };
    if (!discrepancy.isUndefined())
        t.insert("discrepancy", discrepancy);
    if (!fmt.isEmpty())
        t.insert("discrepancy_fmt", fmt);
    return t;
}

QJsonArray manyStockItems(int count)
{
    QJsonArray items;
    for (int i = 0; i < count; ++i)
        items.append(QJsonObject { { "item_name", QStringLiteral("Stock item %1").arg(i + 1) },
            { "location_name", i % 2 ? "Kitchen" : "Store" }, { "opening_stock", 20 },
            { "consumed_qty", i % 3 ? 1.5 : 0 }, { "current_stock", i % 7 == 3 ? 0 : 18.5 },
            { "unit", "kg" }, { "item_type", i % 5 == 0 ? "raw_material" : "production_item" } });
    return items;
}
} // namespace

// The end-of-shift screen offscreen over the real controller, its report
// from a fake back office; grabs go to build/screens/reports.
class TestReportScreens : public QObject {
    Q_OBJECT
    ReportsRig rig;

    QQuickItem* open(QmlScreenHarness& harness, EndShiftReportController* c, bool clockOut,
        QSize size = { 1280, 800 })
    {
        QQuickItem* root = harness.load(kScreen,
            { { "controller", QVariant::fromValue(c) }, { "clockOutMode", clockOut } }, size);
        if (root && !QTest::qWaitFor([c] { return !c->isLoading(); }, 10000))
            qWarning("the report did not load");
        harness.settle();
        return root;
    }

private slots:
    void init() { QVERIFY(rig.start()); }
    void cleanup() { rig.stop(); }

    // The buttons of each mode; loading shows a ring, a failed load the
    // empty state.
    void modesAndStates_data()
    {
        QTest::addColumn<bool>("clockOut");
        QTest::newRow("browsing") << false;
        QTest::newRow("clock-out") << true;
    }
    void modesAndStates()
    {
        QFETCH(bool, clockOut);
        HeldController c(rig.api.get());
        QmlScreenHarness harness;
        QQuickItem* root = harness.load(kScreen,
            { { "controller", QVariant::fromValue(static_cast<EndShiftReportController*>(&c)) },
                { "clockOutMode", clockOut } });
        QVERIFY(root);
        QTRY_COMPARE(c.asked, 1);
        harness.settle();
        QVERIFY(shown(visualItem(root, "reportLoading")));
        QVERIFY(!shown(visualItem(root, "emptyState")));
        QCOMPARE(shown(visualItem(root, "refreshButton")), !clockOut);
        QVERIFY(shown(visualItem(root, "printButton")));
        QCOMPARE(shown(visualItem(root, "printClockOutButton")), clockOut);
        QCOMPARE(visualItem(root, "refreshButton")->property("busy").toBool(), true);
        if (clockOut)
            QCOMPARE(visualItem(root, "printClockOutButton")->property("busy").toBool(), true);
        QCOMPARE(visualItem(root, "subtitle")->property("text").toString(), QStringLiteral("Today"));
        savePng(harness, clockOut ? "clock_out_loading" : "browsing_loading");

        c.answer(0, ApiResponse { false, {}, {} });
        QTRY_VERIFY(!c.isLoading());
        harness.settle();
        QVERIFY(!shown(visualItem(root, "reportLoading")));
        QVERIFY(shown(visualItem(root, "emptyState")));
        QVERIFY(textsUnder(visualItem(root, "emptyState")).contains("No shift data"));
        QVERIFY(!shown(visualItem(root, "reportScroll")));
        QCOMPARE(visualItem(root, "printButton")->property("busy").toBool(), false);
        savePng(harness, clockOut ? "clock_out_empty" : "browsing_empty");
    }

    // "Print & Clock Out" turns busy at the tap and stays so: one clock-out.
    void clockOutButtonStaysBusy()
    {
        rig.fake().on("GET", "/pos/end-shift-report", shiftAnswer(shiftReport()));
        int clockOuts = 0;
        EndShiftReportController c(rig.api.get(), nullptr, [&clockOuts]() -> QCoro::Task<> {
            ++clockOuts;
            co_return;
        });
        QmlScreenHarness harness;
        QQuickItem* root = open(harness, &c, true);
        QQuickItem* button = visualItem(root, "printClockOutButton");
        QVERIFY(shown(button));
        const QPoint centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre);
        QTRY_COMPARE(clockOuts, 1);
        QVERIFY(button->property("busy").toBool());
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre);
        harness.settle();
        QCOMPARE(clockOuts, 1);
        QCOMPARE(ReportsRig::notice().last(), QStringLiteral("No printer configured."));
    }

    // The report in full: banner, till, cards, payments and stock.
    void fullReport()
    {
        QJsonObject report = shiftReport();
        report.insert("to_date", "2024-05-02");
        auto c = rig.loaded(report);
        QmlScreenHarness harness;
        QQuickItem* root = open(harness, c.get(), false);
        QVERIFY(shown(visualItem(root, "reportScroll")));
        QCOMPARE(visualItem(root, "bannerWho")->property("text").toString(),
            QStringLiteral("Counter 2  ·  Maya Fernandes"));
        QCOMPARE(visualItem(root, "bannerDates")->property("text").toString(),
            QStringLiteral("2024-05-01 — 2024-05-02"));
        QQuickItem* till = visualItem(root, "tillCard");
        QVERIFY(shown(till));
        const QStringList tillTexts = textsUnder(till);
        QVERIFY(tillTexts.contains("TILL Summary"));
        QVERIFY(tillTexts.contains("STILL OPEN"));
        QVERIFY(!tillTexts.contains("Actual Closing"));
        QVERIFY(!tillTexts.contains("Opening Petty Cash"));
        QVERIFY(!shown(visualItem(root, "discrepancyStrip")));
        QCOMPARE(allNamed(root, "kpiValue").size(), 7);
        QVERIFY(textsUnder(visualItem(root, "summaryCards")).contains("Due (Unpaid) 2 orders"));
        QVERIFY(textsUnder(visualItem(root, "summaryCards")).contains("₹1,234.50"));
        QCOMPARE(allNamed(root, "paymentRow").size(), 2);
        QVERIFY(textsUnder(visualItem(root, "paymentMethods")).contains("₹534.50"));
        const QList<QQuickItem*> rows = allNamed(root, "stockRow");
        QCOMPARE(rows.size(), 2);
        QVERIFY(shown(visualItem(rows.at(0), "rawBadge")));
        QVERIFY(!shown(visualItem(rows.at(1), "rawBadge")));
        QCOMPARE(visualItem(rows.at(0), "stockSold")->property("text").toString(), QStringLiteral("-1.5 kg"));
        QCOMPARE(colourOf(visualItem(rows.at(0), "stockSold")), QStringLiteral("#d32f2f"));
        QCOMPARE(visualItem(rows.at(1), "stockCurrent")->property("text").toString(), QStringLiteral("0 pcs"));
        QCOMPARE(colourOf(visualItem(rows.at(1), "stockCurrent")), QStringLiteral("#d32f2f"));
        QCOMPARE(colourOf(visualItem(rows.at(1), "stockName")), QStringLiteral("#d32f2f"));
        QVERIFY(rows.at(1)->property("color").value<QColor>().alpha() > 0);
        savePng(harness, "browsing_till_open");
        auto* scroll = visualItem(root, "reportScroll");
        scroll->setProperty("contentY", scroll->property("contentHeight").toReal() - scroll->height());
        harness.settle();
        savePng(harness, "browsing_till_open_end");
    }

    // A closed till: badge, the closing row and the discrepancy strip.
    void closedTill_data()
    {
        QTest::addColumn<QJsonValue>("discrepancy");
        QTest::addColumn<QString>("fmt");
        QTest::addColumn<QString>("strip");
        QTest::addColumn<QString>("colour");
        QTest::newRow("not closed") << QJsonValue(QJsonValue::Undefined) << "" << "Not closed" << "#2e7d32";
        QTest::newRow("exact") << QJsonValue(0) << "0.00" << "Exact match" << "#2e7d32";
        QTest::newRow("over") << QJsonValue(5) << "5.00" << "+5.00 over" << "#1565c0";
        QTest::newRow("short") << QJsonValue(-20) << "20.00" << "20.00 short" << "#c62828";
    }
    void closedTill()
    {
        QFETCH(QJsonValue, discrepancy);
        QFETCH(QString, fmt);
        QJsonObject report = shiftReport();
        report.insert("till_session", closedSession(discrepancy, fmt));
        report.insert("summary", QJsonObject { { "total_orders", 4 } });
        auto c = rig.loaded(report);
        QmlScreenHarness harness;
        QQuickItem* root = open(harness, c.get(), true, { 800, 900 });
        const QStringList tillTexts = textsUnder(visualItem(root, "tillCard"));
        QVERIFY(tillTexts.contains("CLOSED"));
        QVERIFY(tillTexts.contains("Actual Closing"));
        QVERIFY(tillTexts.contains("Opening note: Float counted twice"));
        QVERIFY(tillTexts.contains("Closing note: Short by a note"));
        QQuickItem* text = visualItem(root, "discrepancyText");
        QVERIFY(shown(text));
        QTEST(text->property("text").toString(), "strip");
        QTEST(colourOf(text), "colour");
        QCOMPARE(allNamed(root, "kpiValue").size(), 6);
        QVERIFY(textsUnder(visualItem(root, "summaryCards")).contains("₹0.00"));
        if (QTest::currentDataTag() == QLatin1String("short"))
            savePng(harness, "clock_out_till_closed");
    }

    // Cards flow three to a row above 800 units, else two.
    void cardsPerRow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("perRow");
        QTest::newRow("801") << 801 << 3;
        QTest::newRow("800") << 800 << 2;
    }
    void cardsPerRow()
    {
        QFETCH(int, width);
        QFETCH(int, perRow);
        QmlScreenHarness harness;
        QVariantList cards;
        for (int i = 0; i < 7; ++i)
            cards << QVariantMap { { "label", QStringLiteral("Card %1").arg(i) }, { "value", "1" },
                { "accent", "blue" } };
        QQuickItem* flow = harness.load(kCards, { { "cards", cards }, { "width", width } }, { 900, 400 });
        QVERIFY(flow);
        harness.settle();
        const QList<QQuickItem*> shownCards = allNamed(flow, "kpi:Card 0") + allNamed(flow, "kpi:Card 1")
            + allNamed(flow, "kpi:Card 2") + allNamed(flow, "kpi:Card 3");
        QCOMPARE(shownCards.size(), 4);
        const qreal expectedWidth = (width - (perRow - 1) * 16.0) / perRow;
        QCOMPARE(shownCards.at(0)->width(), expectedWidth);
        // The card after a full row starts the next one.
        QCOMPARE(shownCards.at(perRow)->x(), 0.0);
        QVERIFY(shownCards.at(perRow)->y() > shownCards.at(0)->y());
        QCOMPARE(shownCards.at(perRow - 1)->y(), shownCards.at(0)->y());
    }

    void manyStockRows()
    {
        QJsonObject report = shiftReport();
        report.insert("stock_items", manyStockItems(40));
        report.remove("till_session");
        auto c = rig.loaded(report);
        QmlScreenHarness harness;
        QQuickItem* root = open(harness, c.get(), false);
        QVERIFY(!visualItem(root, "tillCard") || !shown(visualItem(root, "tillCard")));
        const QList<QQuickItem*> rows = allNamed(root, "stockRow");
        QCOMPARE(rows.size(), 40);
        // Striped every second row, red where out of stock.
        QVERIFY(rows.at(0)->property("color").value<QColor>().alpha() == 0);
        QVERIFY(rows.at(1)->property("color").value<QColor>().alpha() > 0);
        QCOMPARE(colourOf(visualItem(rows.at(3), "stockName")), QStringLiteral("#d32f2f"));
        QCOMPARE(visualItem(rows.at(0), "stockSold")->property("text").toString(), QStringLiteral("—"));
        auto* scroll = visualItem(root, "reportScroll");
        scroll->setProperty("contentY", scroll->property("contentHeight").toReal() - scroll->height());
        harness.settle();
        savePng(harness, "browsing_40_stock_rows");
    }
};

QTEST_MAIN(TestReportScreens)
#include "tst_report_screens.moc"
