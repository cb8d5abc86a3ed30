/*
 * Follows one sale from the payment controller to the bytes a receipt printer receives, and counts
 * the drawer commands among them. The payment fixture supplies the sale, the printing rig the
 * printer manager and its manual clock, and the registry the provider. Payment comes first, then
 * the clock is moved past the drawer's delay, then the bill is printed, and a marker job closes
 * the run so that the count is taken when nothing is still on its way.
 */
#include "CartPanelWiring.h"
#include "CashDrawerManager.h"
#include "PaymentTestKit.h"
#include "PrinterProvider.h"
#include "PrintingRig.h"
#include "ServiceRegistry.h"

#include <QScopeGuard>
#include <QtTest>

// A sale paid at the counter, then its bill printed the way the cart panel
// prints it, on a loopback receipt printer with a cash drawer: the drawer
// opens once for cash, never for card.
class TestCheckoutDrawer : public QObject {
    Q_OBJECT

    static int kicks(const LoopbackPrinter& printer)
    {
        // A capture counts only when it equals the kick command byte for byte, so a kick has to
        // arrive as a job of its own.
        const QList<QByteArray> captures = printer.captures();
        return int(std::count(captures.begin(), captures.end(), PrinterManager::drawerKick));
    }

private slots:
    void oneKickPerCashSale_data()
    {
        QTest::addColumn<bool>("cash");
        QTest::addColumn<int>("drawerKicks");
        QTest::newRow("cash") << true << 1;
        QTest::newRow("card") << false << 0;
    }
    void oneKickPerCashSale()
    {
        QFETCH(bool, cash);
        QFETCH(int, drawerKicks);
        PaymentFixture f;
        f.context.table.orderId = "0";
        PrintingRig rig;
        LoopbackPrinter receipt;
        QVERIFY(receipt.start());
        rig.save({ loopbackPrinter("counter", receipt) });
        auto* provider = new PrinterProvider(rig.manager.get());
        QCoro::waitFor(provider->init());
        ServiceRegistry::instance().put<PrinterProvider>(provider);
        // Runs even when a failed check leaves the test early, and, being declared after the rig,
        // before the manager the provider points to is destroyed.
        const auto unregister = qScopeGuard([] { ServiceRegistry::instance().reset(); });
        CashDrawerManager drawer;
        QCoro::waitFor(drawer.bind(provider));

        auto services = f.services();
        services.openCashDrawer = [&drawer] { return drawer.openCashDrawer(); };
        auto& payment = f.makeController(services);
        const auto paid = cash ? payment.handleCashPayment() : payment.handleCardPayment();
        QCOMPARE(QCoro::waitFor(paid), PaymentController::Outcome::Placed);
        // Moves the manual clock past the drawer's delay instead of waiting for it. For cash the
        // kick's connection must then close before the bill is sent; for card there is nothing to
        // wait for.
        rig.time.clock.advance(PaymentController::CashDrawerDelayMs);
        if (cash)
            QVERIFY(receipt.waitForClosed(1));

        const QVariantMap order = f.storedPayload(payment.orderSerialNo()).toVariantMap();
        QCOMPARE(order.value("pos_payment_method").toInt(), cash ? 1 : 2);
        const BillPrintOutcome bill = QCoro::waitFor(CartPanelWiring::printServices().printBill(order));
        QCOMPARE(int(bill.kind), int(BillPrintOutcome::Kind::printed));
        // A last job after the bill: once it is in, whatever the bill sent is too.
        const QByteArray marker("end of sale");
        QVERIFY(QCoro::waitFor(rig.manager->printRawBytes(provider->connectedPrinters().first(), marker)).success);
        // The marker is the last capture and no connection is still open, so the count below can
        // no longer change.
        QTRY_VERIFY(!receipt.captures().isEmpty() && receipt.captures().last() == marker
            && receipt.closedCount() == receipt.connectionCount());
        QCOMPARE(kicks(receipt), drawerKicks);
    }
};

QTEST_MAIN(TestCheckoutDrawer)
#include "tst_checkout_drawer.moc"
