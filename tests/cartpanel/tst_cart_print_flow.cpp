/*
 * Runs the KOT, receipt and combined print routines of CartPrintFlow from start to end and checks
 * both the notices they raise and the bytes that reach the printers. FlowRig supplies the
 * callbacks the routines work through, so a test picks its order, printers and failures by
 * changing the rig or one callback before the routine starts. Timed waits follow the rig's clock,
 * which tests advance by hand, while sockets need the real event loop, hence the QTRY waits. The
 * tests at the end call two static helpers and need no rig.
 */
#include "CartItem.h"
#include "CartPrintFlow.h"
#include "ManagerBillPrint.h"
#include "PrintingRig.h"
#include "StuckPrinter.h"

#include <QtTest>

namespace {
// One item for each of two kitchens, so a KOT print splits and a test can tell by the item name
// which printer got what. The total is the sum of the lines: 360 + 150 = 510.
QJsonObject sampleOrder()
{
    const QJsonArray items { QJsonObject { { "item_name", "Paneer Tikka" }, { "quantity", 2 },
                                 { "kitchen_name", "Grill" }, { "total_currency_price", "₹360.00" } },
        QJsonObject { { "item_name", "Mojito" }, { "quantity", 1 }, { "kitchen_name", "Bar" },
            { "total_currency_price", "₹150.00" } } };
    return { { "id", 4411 }, { "order_serial_no", "ORD-88" }, { "order_type", 20 },
        { "table_name", "T4" }, { "order_date", "2025-03-05" }, { "order_time", "14:07:00" },
        { "grand_total", 510.0 }, { "order_items", items } };
}

// The print manager over loopback printers (Grill, Bar and the bill
// printer), the routines wired to it, every notice recorded.
struct FlowRig {
    // Members are destroyed in reverse order, so the flow goes before the printers and the manager
    // its callbacks use. Those callbacks capture this, so a rig has to stay where it was built.
    PrintingRig rig;
    LoopbackPrinter grill, bar, bill;
    QStringList notices; // "title|message"
    // Read again at each call of resolveOrderData, so a test can reset it after construction to
    // make the order unavailable.
    std::optional<QJsonObject> order = sampleOrder();
    std::unique_ptr<CartPrintFlow> flow;

    explicit FlowRig(bool withPrinters = true, bool barClosed = false)
    {
        if (withPrinters) {
            QVERIFY(grill.start() && bar.start() && bill.start());
            ThermalPrinter grillPrinter = loopbackPrinter("grill", grill, PrinterPurpose::kot, "Grill");
            ThermalPrinter barPrinter = loopbackPrinter("bar", bar, PrinterPurpose::kot, "Bar");
            grillPrinter.isDefault = barPrinter.isDefault = false;
            rig.save({ grillPrinter, barPrinter, loopbackPrinter("bill", bill) });
            if (barClosed)
                bar.refuse();
        }
        rig.start();
        // Built last, from callbacks that look up rig.manager only when a print is asked for.
        flow = std::make_unique<CartPrintFlow>(services());
    }
    OrderPrintServices services()
    {
        OrderPrintServices s;
        // The captured this lives in the lambda object, not in the coroutine frame, so the stored
        // callback has to outlive the task it returns.
        s.resolveOrderData = [this]() -> QCoro::Task<std::optional<QJsonObject>> { co_return order; };
        // The provider's order receipt as it prints a bill: the receipt job,
        // a failure thrown with its reason.
        BillPrintCall print = [this](QVariantMap data) -> QCoro::Task<void> {
            const PrintJobResult result = co_await rig.manager->printCustomerReceipt(std::move(data));
            // A missing printer is left out of the throw, so it doesn't end up as "Receipt print
            // failed"; receiptWithoutPrinterSaysSo pins the text expected for that case.
            if (!result.success && result.failureReason != PrintJobFailureReason::noPrinterConfigured)
                throw std::runtime_error(("Receipt print failed: " + result.message).toStdString());
        };
        s.printBill = [this, print](QVariantMap data) {
            return printBillThroughManager(rig.manager.get(), print, std::move(data));
        };
        s.printKotsByKitchen = [this](QVariantMap map, bool full) {
            return rig.manager->printKOTsByKitchen(std::move(map), std::nullopt, full);
        };
        s.context = [] {
            KotMapContext c;
            c.deviceId = 77;
            c.branchId = 12;
            c.userName = QStringLiteral("Asha");
            return c;
        };
        s.showError = [this](const QString& title, const QString& message) {
            // Title and message share one string, so one comparison covers both.
            notices << title + QLatin1Char('|') + message;
        };
        return s;
    }
    // Runs a routine to its end, driving the event loop.
    void run(QCoro::Task<> task)
    {
        bool done = false;
        // Task and flag are passed as parameters because those are moved into the coroutine frame;
        // captures would vanish with this temporary lambda at its first suspension.
        [](QCoro::Task<> t, bool* flag) -> QCoro::Task<> {
            co_await std::move(t);
            *flag = true;
        }(std::move(task), &done);
        // The limit is real time. Nothing here advances the rig's clock, so a routine that reaches
        // a timed wait, as printBoth does before the bill, has to be driven by hand.
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
    }
};
}

// The cart panel's background print routines against loopback printers.
class TestCartPrintFlow : public QObject {
    Q_OBJECT

private slots:
    void bothPrintsKotsThenTheBill800msLater()
    {
        FlowRig f(true, true);
        // Has to be announced before the message is logged, and the test fails if it never comes.
        // Grill is the one printed, Bar the one failed.
        QTest::ignoreMessage(QtInfoMsg, "[PRINTFLOW] kot: 1 printed, 1 failed");
        bool done = false;
        [](CartPrintFlow* flow, bool* flag) -> QCoro::Task<> {
            co_await flow->printBoth();
            *flag = true;
        }(f.flow.get(), &done);

        // The KOT step ends with the failed kitchen named.
        QTRY_VERIFY_WITH_TIMEOUT(!f.notices.isEmpty(), 20000);
        // The notice can arrive before the printer side has seen its connection close, so the
        // capture is read only after that.
        QTRY_COMPARE_WITH_TIMEOUT(f.grill.closedCount(), 1, 20000);
        QVERIFY(f.notices.first().startsWith("Kitchen ticket|Not printed: "));
        QVERIFY2(f.notices.first().startsWith("Kitchen ticket|Not printed: Bar: "),
            qPrintable(f.notices.first()));
        QVERIFY(f.grill.captures().first().contains("Paneer Tikka"));
        QVERIFY(!f.grill.captures().first().contains("Mojito"));
        QCOMPARE(f.bill.connectionCount(), 0);

        // The bill waits 800 ms on the clock, then prints although a KOT failed.
        f.rig.time.clock.advance(799);
        QCoreApplication::processEvents();
        QCOMPARE(f.bill.connectionCount(), 0);
        f.rig.time.clock.advance(1);
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(f.bill.closedCount(), 1, 20000);
        QVERIFY(f.bill.captures().first().contains("Paneer Tikka"));
        // Still the KOT notice alone: a bill that prints adds none.
        QCOMPARE(f.notices.size(), 1);
    }

    void receiptWithoutPrinterSaysSo()
    {
        FlowRig f(false);
        f.run(f.flow->printReceipt());
        QCOMPARE(f.notices, QStringList { "Error|Failed to print bill: Exception: No printer configured" });
    }

    void missingOrderDataFailsEachRoutine()
    {
        FlowRig f(false);
        // With no order the routines stop before any printer is looked for, so the notices speak
        // of order details although no printer exists either.
        f.order.reset();
        QTest::ignoreMessage(QtWarningMsg,
            "Error fetching order data for print: Exception: No order data available");
        f.run(f.flow->printReceipt());
        // An announced message is used up by one occurrence, so it is announced again for each
        // routine.
        QTest::ignoreMessage(QtWarningMsg,
            "Error fetching order data for print: Exception: No order data available");
        f.run(f.flow->printKOT());
        QTest::ignoreMessage(QtWarningMsg,
            "Error fetching order data for print: Exception: No order data available");
        f.run(f.flow->printBoth());
        QCOMPARE(f.notices,
            (QStringList { "Error|Failed to print bill: Exception: Failed to fetch order details",
                "Error|Failed to print KOT: Exception: Failed to fetch order details",
                "Error|Failed to print: Exception: Failed to fetch order details" }));
    }

    void kotNamesEveryFailedKitchenAlsoAfterASuccess()
    {
        FlowRig f(true, true);
        f.run(f.flow->printKOT());
        // Grill did print, yet the notice has to name Bar.
        QVERIFY(f.grill.waitForClosed(1)); // the peer close arrives as its own event
        QCOMPARE(f.notices.size(), 1);
        QVERIFY2(f.notices.first().startsWith("Error|Failed to print KOT: Exception: Bar: "),
            qPrintable(f.notices.first()));
    }

    void kotFromCartLinesPrintsThoseLines()
    {
        FlowRig f;
        CartItem line;
        line.id = QStringLiteral("8");
        line.name = QStringLiteral("Chicken Wings");
        line.currencyPrice = QStringLiteral("₹240.00");
        line.quantity = 1;
        line.kitchenName = QStringLiteral("Grill");
        // The lines given replace those of the order, which is still there: Grill gets the wings
        // and no paneer, and Bar stays idle although the order has a Mojito for it.
        f.run(f.flow->printKOT({ line }));
        QCOMPARE(f.notices, QStringList());
        QVERIFY(f.grill.waitForClosed(1));
        QVERIFY(f.grill.captures().first().contains("Chicken Wings"));
        QVERIFY(!f.grill.captures().first().contains("Paneer Tikka"));
        QCOMPARE(f.bar.connectionCount(), 0);
    }

    void kotGivesUpAfter30sOnTheClock()
    {
        FlowRig f(false);
        OrderPrintServices s = f.services();
        StuckPrinter printer;
        // Only the KOT call is swapped; notices still land in the rig's list.
        s.printKotsByKitchen = printer.kots();
        CartPrintFlow flow(s);
        bool done = false;
        [](CartPrintFlow* p, bool* flag) -> QCoro::Task<> {
            co_await p->printKOT();
            *flag = true;
        }(&flow, &done);
        // One millisecond short of the limit the routine must still be waiting.
        f.rig.time.clock.advance(CartPrintFlow::kotLimitMs - 1);
        QVERIFY(!done);
        f.rig.time.clock.advance(1);
        QTRY_VERIFY(done);
        QCOMPARE(f.notices, QStringList { "Error|Failed to print KOT: TimeoutException: Print timed out" });
    }

    void printManagerNotReadyIsReported()
    {
        FlowRig f(false);
        OrderPrintServices s = f.services();
        s.printKotsByKitchen = [](QVariantMap, bool) -> QCoro::Task<QList<PrintJobResult>> {
            // The co_return below makes this lambda a coroutine, so the exception travels in the
            // task and surfaces where it is awaited, not at the call.
            throw PrinterStateError();
            co_return {};
        };
        CartPrintFlow flow(s);
        f.run(flow.printKOT());
        QCOMPARE(f.notices, QStringList { "Error|Failed to print KOT: Exception: PrinterManager not "
                                          "initialized. Call initialize() first." });
    }

    // The order id print tracking takes: a whole number as an integer, any
    // other id as it came.
    void printableOrderIds_data()
    {
        QTest::addColumn<QJsonValue>("id");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("whole") << QJsonValue(7001) << QVariant(qint64(7001));
        QTest::newRow("fraction") << QJsonValue(7001.5) << QVariant(7001.5);
        QTest::newRow("text") << QJsonValue("A7") << QVariant("A7");
        QTest::newRow("beyond 64 bits") << QJsonValue(1e300) << QVariant(1e300);
        // This is 2^63, one more than the largest qint64, 9223372036854775807, so it has to stay a
        // double.
        QTest::newRow("just beyond 64 bits")
            << QJsonValue(9223372036854775808.0) << QVariant(9223372036854775808.0);
    }
    void printableOrderIds()
    {
        QFETCH(QJsonValue, id);
        QFETCH(QVariant, expected);
        const QVariant read
            = CartPrintFlow::printableOrder({ { "id", id }, { "total", 5 } }).value("id");
        // Types are compared first because QVariant finds an integer 7001 and a double 7001.0
        // equal.
        QCOMPARE(read.typeId(), expected.typeId());
        QCOMPARE(read, expected);
    }

    void trackingFieldsAddedWhereMissing()
    {
        KotMapContext c;
        c.deviceId = 77;
        c.branchId = 12;
        c.userName = QStringLiteral("Asha");
        // A value already there wins, "9" over the context's 77, while an explicit null counts as
        // missing and takes 12. The context has no user id, so that one stays null.
        const QVariantMap enriched = CartPrintFlow::enrichForTracking(
            { { "device_id", "9" }, { "branch_id", QVariant::fromValue(nullptr) } }, c);
        QCOMPARE(enriched.value("device_id").toString(), QStringLiteral("9"));
        QCOMPARE(enriched.value("branch_id").toInt(), 12);
        QCOMPARE(enriched.value("user_name").toString(), QStringLiteral("Asha"));
        QVERIFY(enriched.value("user_id").isNull());
    }
};

// Runs on a QCoreApplication, so no display is needed. The .moc include below is required because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCartPrintFlow)
#include "tst_cart_print_flow.moc"
