// Relayed orders printed on loopback printers: a KOT per kitchen without the
// customer, the bill in the brand's layout without a token, and nothing
// without a printer.
#include "EscPosDecoder.h"
#include "PrinterProvider.h"
#include "PrintingRig.h"
#include "RelayOrderPrinter.h"

#include <QtTest>

namespace {
// Builds one order for all the print tests. Its items name the kitchens "Grill", "Bar" and a blank
// one, and it carries a name, phone and address so that a KOT which leaks them can be caught.
RelayOrderDetail relayPrintedOrder(const QVariant& posSettings = {})
{
    QVariantMap branch { { "id", 12 }, { "name", "Wok Co" } };
    // An invalid variant leaves the key out altogether; a valid one is stored whatever it holds,
    // so a layout of the wrong type can be tested too.
    if (posSettings.isValid())
        branch.insert("pos_settings", posSettings);
    return RelayOrderDetail(QVariantMap { { "id", 501 }, { "order_serial_no", "WK-501" }, { "branch", branch },
        { "customer_name", "Priya Shah" }, { "customer_phone", "9876500000" },
        { "order_address", QVariantMap { { "address", "12 Lake Road" } } }, { "total", "30.00" },
        { "pos_payment_method", "Cash" },
        { "items",
            QVariantList { QVariantMap { { "name", "Satay" }, { "quantity", 1 }, { "price", "10.00" }, { "kitchen_name", "Grill" } },
                QVariantMap { { "name", "Mojito" }, { "quantity", 1 }, { "price", "10.00" }, { "kitchen_name", "Bar" } },
                QVariantMap { { "name", "Rice" }, { "quantity", 1 }, { "price", "10.00" }, { "kitchen_name", " " } } } } });
}
}

// Each test builds its own rig, provider and printer, so no saved printer carries over from one to
// the next.
class TestRelayOrderPrinter : public QObject {
    Q_OBJECT
private slots:
    void kotsPerKitchenWithoutCustomer();
    void billLayout_data();
    void billLayout();
    void cashTest();
    void noPrinter();
};

// Checks the KOT twice: first the map it is built from, then the bytes that reach the printer.
void TestRelayOrderPrinter::kotsPerKitchenWithoutCustomer()
{
    PrintingRig rig;
    LoopbackPrinter kitchen;
    QVERIFY(kitchen.start());
    // The KOT printer is saved before the provider is built and initialised, so that init() can
    // find it.
    rig.save({ loopbackPrinter("kitchen", kitchen, PrinterPurpose::kot) });
    PrinterProvider provider(rig.manager.get());
    // waitFor() runs an event loop until the coroutine ends, which lets this plain test slot use
    // the asynchronous calls.
    QCoro::waitFor(provider.init());
    RelayOrderPrinter printer(provider);
    QVERIFY(printer.hasPrinter());

    const QVariantMap map = RelayOrderPrinter::kotMap(relayPrintedOrder());
    // The whole map is compared, so a further layout key on the KOT would fail here.
    QCOMPARE(map.value("receipt_template_config").toMap(), QVariantMap({ { "title_mode", "branch_only" } }));
    // A missing key also reads as an empty string, so the fields may be blank or left out.
    for (const char* key : { "customer_name", "customer_phone", "delivery_address" })
        QCOMPARE(map.value(QLatin1String(key)).toString(), QString());

    const auto outcome = QCoro::waitFor(printer.printKot(relayPrintedOrder()));
    QVERIFY(!outcome.error);
    // Three items give three jobs: Grill, Bar, and one for Rice, whose kitchen is only a blank. An
    // item without a kitchen is still printed.
    QCOMPARE(outcome.results.size(), 3);
    for (const PrintJobResult& r : outcome.results)
        QVERIFY2(r.success, qPrintable(r.message));
    // The captured bytes may arrive after the job has reported success, so this keeps the event
    // loop running until the third is there or the time runs out.
    QTRY_COMPARE(kitchen.captures().size(), 3);
    for (const QByteArray& bytes : kitchen.captures()) {
        const QString text = EscPosDecoder::describe(bytes).join('\n');
        QVERIFY2(text.contains("Wok Co"), qPrintable(text));
        // Looks for parts of the name and address, so a shortened or wrapped line would still be
        // noticed.
        QVERIFY(!text.contains("Priya") && !text.contains("9876500000") && !text.contains("Lake Road"));
    }
}

// show_token must come out false for each stored setting.
void TestRelayOrderPrinter::billLayout_data()
{
    QTest::addColumn<QVariant>("posSettings");
    QTest::addColumn<QVariantMap>("layout");
    QTest::newRow("no pos settings") << QVariant() << QVariantMap { { "show_token", false } };
    // Only the token is overruled: the stored true turns false, while show_logo keeps its stored
    // value.
    QTest::newRow("stored layout") << QVariant(QVariantMap { { "receipt_template_config",
        QVariantMap { { "show_token", true }, { "show_logo", false } } } })
                                   << QVariantMap { { "show_token", false }, { "show_logo", false } };
    // A layout that is not a map is treated as an empty one, leaving just the token setting.
    QTest::newRow("layout not a map") << QVariant(QVariantMap { { "receipt_template_config", "x" } })
                                      << QVariantMap { { "show_token", false } };
}

void TestRelayOrderPrinter::billLayout()
{
    QFETCH(QVariant, posSettings);
    QFETCH(QVariantMap, layout);
    QCOMPARE(RelayOrderPrinter::billMap(relayPrintedOrder(posSettings)).value("receipt_template_config").toMap(),
        layout);
}

// pos_payment_method is asked first: the number 1 means cash, and a null falls through to
// payment_method, where "CASH" matches in any case. When it holds "card", the "cash" in
// payment_method no longer counts.
void TestRelayOrderPrinter::cashTest()
{
    QVERIFY(RelayOrderPrinter::isCashOrder({ { "pos_payment_method", 1 } }));
    QVERIFY(RelayOrderPrinter::isCashOrder({ { "pos_payment_method", QVariant() }, { "payment_method", "CASH" } }));
    QVERIFY(!RelayOrderPrinter::isCashOrder({ { "pos_payment_method", "card" }, { "payment_method", "cash" } }));
    QVERIFY(!RelayOrderPrinter::isCashOrder({ { "payment_method", 2 } }));
}

// With no printer saved, both prints must end with an error the user can read, and no job record
// may be left under the order's id, 501.
void TestRelayOrderPrinter::noPrinter()
{
    PrintingRig rig;
    PrinterProvider provider(rig.manager.get());
    QCoro::waitFor(provider.init());
    RelayOrderPrinter printer(provider);
    QVERIFY(!printer.hasPrinter());
    QCOMPARE(QCoro::waitFor(printer.printKot(relayPrintedOrder())).error, QStringLiteral("No printer configured"));
    QCOMPARE(QCoro::waitFor(printer.printBill(relayPrintedOrder())).error, QStringLiteral("No printer configured"));
    QVERIFY(rig.records("501").isEmpty());
}

// These tests need an event loop for the coroutines but no GUI, so a core application is enough.
QTEST_GUILESS_MAIN(TestRelayOrderPrinter)
#include "tst_relay_order_printer.moc"
