/*
 * Follows an order through PrinterService, from the small rules that prepare it to the slips that
 * reach the printers. The table tests call those rules directly: drawer flag, layout flags and
 * money text. The other tests send a fixture order through PrinterProvider::printOrderReceipt and
 * read what the loopback devices captured. A successful cash order gives a bill, then a drawer
 * kick, then one KOT for each kitchen, and the failure tests break one of these steps and look at
 * what still happens. Finished slips are compared with golden files.
 */
#include "EscPosDecoder.h"
#include "OrderChangeSlip.h"
#include "PrinterProvider.h"
#include "PrinterService.h"
#include "PrintingRig.h"

#include <QtTest>

namespace {

// The message the print ends with ("" when it printed).
QCoro::Task<QString> outcome(PrinterProvider* provider, QVariantMap order, bool printKot = true)
{
    // Only PrintServiceError becomes text; another exception type would leave through the
    // coroutine and fail the test that waits on it.
    try {
        co_await provider->printOrderReceipt(std::move(order), printKot);
    } catch (const PrintServiceError& e) {
        co_return QString::fromUtf8(e.what());
    }
    co_return QString();
}

// Joins the decoded slip into one string, so a single contains() searches all of it.
QString printed(const QByteArray& bytes)
{
    return EscPosDecoder::describe(bytes).join(QLatin1Char('\n'));
}

// The fixture order in the back office's shape.
QVariantMap fixtureOrder()
{
    // The amounts agree with each other: 280 + 120 = 400 subtotal, plus 20 tax makes 420. The 120
    // for two lassis is the total of the line, not the unit price. The kitchen names match the two
    // KOT printers in ServiceRig, which is how the items part ways.
    return { { "order_number", "ORD-77" }, { "kot_number", "1" }, { "customer_name", "Asha Rao" },
        { "customer_phone", "9876543210" }, { "payment_status", 5 }, { "pos_payment_method", 1 },
        { "token", "D3-42" }, { "order_type", 20 }, { "device_id", "DEV1" }, { "branch_id", 12 },
        { "subtotal_currency_price", "₹400.00" }, { "total_tax_currency_price", "₹20.00" },
        { "total_currency_price", "₹420.00" },
        { "order_items",
            QVariantList { QVariantMap { { "item_name", "Paneer Tikka" }, { "quantity", 1 }, { "total_price", 280 },
                               { "kitchen_name", "Grill" }, { "instruction", "less spicy" } },
                QVariantMap { { "item_name", "Mango Lassi" }, { "quantity", 2 }, { "total_price", 120 },
                    { "kitchen_name", "Bar" } } } } };
}

// The golden bytes of a slip; BRELVO_WRITE_GOLDEN records them again.
void compareGolden(const QByteArray& bytes, const char* name, const char* title)
{
    const QString path = QStringLiteral(BRELVO_GOLDEN_DIR "/") + QLatin1String(name);
    // Recording happens before the comparison, which then reads back the file just written. The
    // block closes it in time.
    if (qEnvironmentVariableIsSet("BRELVO_WRITE_GOLDEN")) {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(EscPosDecoder::toHexFixture(bytes, QLatin1String(title)).toUtf8());
    }
    bool ok = false;
    const QByteArray golden = EscPosDecoder::readHexFile(path, &ok);
    // Checked before comparing, so an unreadable golden file is not mistaken for a difference in
    // the bytes. A failed check returns from this helper only; the calling test goes on but is
    // still marked as failed.
    QVERIFY(ok);
    QCOMPARE(bytes, golden);
}

// Three devices and a provider over one manager. Members are destroyed in reverse order, so the
// provider goes before the devices and before the rig whose manager it points to; keep rig first
// and provider last.
struct ServiceRig {
    PrintingRig rig;
    LoopbackPrinter receipt, grill, bar;
    std::unique_ptr<PrinterProvider> provider;

    ServiceRig()
    {
        QVERIFY(receipt.start() && grill.start() && bar.start());
        ThermalPrinter grillPrinter = loopbackPrinter("grill", grill, PrinterPurpose::kot, "Grill");
        ThermalPrinter barPrinter = loopbackPrinter("bar", bar, PrinterPurpose::kot, "Bar");
        // Neither kitchen printer is a default, so each has to be picked by its kitchen name.
        grillPrinter.isDefault = barPrinter.isDefault = false;
        rig.save({ loopbackPrinter("counter", receipt), grillPrinter, barPrinter });
        provider = std::make_unique<PrinterProvider>(rig.manager.get());
        QCoro::waitFor(provider->init());
        // Enables the drawer once the manager is ready. This is why a cash order makes a second
        // connection to the receipt printer in the tests below.
        QCoro::waitFor(rig.manager->configureCashDrawer(true, false));
    }
};

} // namespace

class TestPrinterService : public QObject {
    Q_OBJECT

private slots:
    // Cash is recognised as the value 1, whether integer, double or text, and as the word "cash"
    // in either case.
    void drawerFlag_data()
    {
        QTest::addColumn<QVariantMap>("order");
        QTest::addColumn<bool>("kick");
        QTest::newRow("1") << QVariantMap { { "pos_payment_method", 1 } } << true;
        QTest::newRow("1.0 from JSON") << QVariantMap { { "pos_payment_method", 1.0 } } << true;
        QTest::newRow("cash") << QVariantMap { { "pos_payment_method", "cash" } } << true;
        QTest::newRow("CASH") << QVariantMap { { "pos_payment_method", "CASH" } } << true;
        QTest::newRow("text 1") << QVariantMap { { "pos_payment_method", "1" } } << true;
        QTest::newRow("2") << QVariantMap { { "pos_payment_method", 2 } } << false;
        // A null pos_payment_method counts as not given, and payment_method is used in its place.
        QTest::newRow("payment_method fallback") << QVariantMap { { "pos_payment_method", QVariant() },
            { "payment_method", "Cash" } } << true;
        QTest::newRow("split card and 1") << QVariantMap { { "pos_payment_method", 2 },
            { "payment_lines", QVariantList { QVariantMap { { "method", "card" } }, QVariantMap { { "method", "1" } } } } }
                                          << true;
        // Payment lines matter only for a split payment: a card line and a cash line open the
        // drawer, while a single cash line leaves the decision to pos_payment_method, here 2.
        QTest::newRow("one cash line alone") << QVariantMap { { "pos_payment_method", 2 },
            { "payment_lines", QVariantList { QVariantMap { { "method", "cash" } } } } } << false;
        QTest::newRow("nothing") << QVariantMap {} << false;
    }
    void drawerFlag()
    {
        QFETCH(QVariantMap, order);
        QFETCH(bool, kick);
        QCOMPARE(PrinterService::drawerFlag(order), kick);
    }

    // The result holds the stored flags plus those the order forces. An empty map means that
    // nothing is overridden, not that everything is hidden.
    void layoutOverrides_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("retail");
        QTest::addColumn<bool>("qsr");
        QTest::addColumn<QVariantMap>("data");
        QTest::addColumn<QVariantMap>("flags");
        const QVariantMap token7 { { "token_number", "7" } };
        // Retail hides the token even though the order carries a usable one, 7.
        QTest::newRow("retail, nothing stored") << QString() << true << false << token7
                                                << QVariantMap { { "show_token", false }, { "show_order_type", false } };
        QTest::newRow("token 7") << QString() << false << false << token7 << QVariantMap {};
        // Zero, the word "null" and blanks all count as having no token.
        for (const char* token : { "0", "null", "  " })
            QTest::newRow(qPrintable(QStringLiteral("token '%1'").arg(QLatin1String(token))))
                << QString() << false << false << QVariantMap { { "token_number", QLatin1String(token) } }
                << QVariantMap { { "show_token", false } };
        QTest::newRow("stored flags kept") << R"({"show_logo": false})" << false << false << token7
                                           << QVariantMap { { "show_logo", false } };
        // Unreadable stored text ends in an empty map, and even the retail flags of the first row
        // are left out.
        QTest::newRow("stored text unreadable") << "{oops" << true << false << QVariantMap {} << QVariantMap {};
        // A pre-order with a balance hides the payment method. The limit lies at 0.01, with or
        // without a currency sign; the 0.009 of the next row counts as paid.
        for (const char* due : { "0.01", "₹0.01" })
            QTest::newRow(qPrintable(QStringLiteral("pre-order due %1").arg(QString::fromUtf8(due))))
                << QString() << false << false
                << QVariantMap { { "token_number", "7" }, { "pre_order_label", "PRE-ORDER" },
                       { "balance_due", QString::fromUtf8(due) } }
                << QVariantMap { { "show_payment_method", false } };
        QTest::newRow("pre-order due 0.009") << QString() << false << false
                                             << QVariantMap { { "token_number", "7" }, { "pre_order_label", "PRE-ORDER" },
                                                    { "balance_due", "0.009" } }
                                             << QVariantMap {};
        // The second item has zero tax and no tax type, and does not stop the order from counting
        // as all inclusive. The flags follow only when qsr is set as well.
        const QVariantMap inclusive { { "token_number", "7" },
            { "items", QVariantList { QVariantMap { { "tax_amount", "1.50" }, { "tax_type", "inclusive" } },
                           QVariantMap { { "tax_amount", 0 } } } } };
        QTest::newRow("qsr all inclusive") << QString() << false << true << inclusive
                                           << QVariantMap { { "show_subtotal", false }, { "show_tax_detail", false } };
        QTest::newRow("not qsr") << QString() << false << false << inclusive << QVariantMap {};
    }
    void layoutOverrides()
    {
        QFETCH(QString, stored);
        QFETCH(bool, retail);
        QFETCH(bool, qsr);
        QFETCH(QVariantMap, data);
        QFETCH(QVariantMap, flags);
        // Compares whole maps, so an unexpected extra flag fails the row just as an absent one
        // does.
        QCOMPARE(PrinterService::layoutFlags(stored, retail, qsr, data), flags);
    }

    void moneyCleaning_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("grouped rupees") << QVariant(QString::fromUtf8("₹1,250.00")) << "1250.00";
        QTest::newRow("Rs 99") << QVariant("Rs 99") << "99.00";
        // The dot belongs to the prefix and has to go with it; left in place, ".5.5" would not be
        // a number and would end as 0.00.
        QTest::newRow("Rs. 5.5") << QVariant("Rs. 5.5") << "5.50";
        QTest::newRow("INR 10") << QVariant("INR 10") << "10.00";
        QTest::newRow("number") << QVariant(12.5) << "12.50";
        QTest::newRow("negative") << QVariant("-0.20") << "-0.20";
        // Text without a number and null both become 0.00 instead of raising an error.
        QTest::newRow("words") << QVariant("n/a") << "0.00";
        QTest::newRow("null") << QVariant() << "0.00";
    }
    void moneyCleaning()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QCOMPARE(PrinterService::_cleanCurrencyValue(value), text);
    }

    void billCopyHasNoInstructions()
    {
        const QVariantMap order { { "cooking_instruction", "no onion" },
            { "items", QVariantList { QVariantMap { { "item_name", "Tea" }, { "special_instructions", "hot" } },
                           QVariantMap { { "item_name", "Bun" } } } } };
        const QVariantMap bill = ReceiptFields::forBill(order);
        QCOMPARE(bill.value("cooking_instruction").toString(), QString());
        QCOMPARE(bill.value("items").toList().at(0).toMap().value("special_instructions").toString(), QString());
        // Blanking applies only to keys that are present. An item or order without instructions
        // does not gain an empty field.
        QVERIFY(!bill.value("items").toList().at(1).toMap().contains("special_instructions"));
        QVERIFY(!ReceiptFields::forBill({}).contains("cooking_instruction"));
        // The caller's order has to keep its instructions, because the KOTs still print them.
        QCOMPARE(order.value("cooking_instruction").toString(), QStringLiteral("no onion"));
    }

    void billDrawerThenOneKotPerKitchen()
    {
        ServiceRig s;
        QCOMPARE(QCoro::waitFor(outcome(s.provider.get(), fixtureOrder())), QString());
        // The receipt printer closes two connections, one for the bill and one for the drawer
        // kick, and each kitchen closes one. Waiting for all of them makes the captures below
        // complete.
        QVERIFY(s.receipt.waitForClosed(2) && s.grill.waitForClosed(1) && s.bar.waitForClosed(1));
        const QString bill = printed(s.receipt.captures().at(0));
        QVERIFY(bill.contains("Paneer Tikka") && bill.contains("Mango Lassi"));
        QVERIFY(!bill.contains("less spicy"));
        // These texts show codes turned into words: payment method 1 prints as Cash and order type
        // 20 as Dine In. The order has no date field, so the printed time does not come from it.
        for (const char* text : { "Payment Method: Cash", "Dine In", "31/01/2025 09:05", "420.00", "280.00" })
            QVERIFY2(bill.contains(QLatin1String(text)), text);
        QVERIFY(!bill.contains("D3-42"));
        compareGolden(s.receipt.captures().at(0), "order_bill_80mm.hex", "Order bill, 80 mm, fixture order paid in cash");
        // The kick arrives as a capture of its own after the bill, not appended to the bill's
        // bytes.
        QCOMPARE(s.receipt.captures().at(1), PrinterManager::drawerKick);
        const QString grillSlip = printed(s.grill.captures().first());
        QVERIFY(grillSlip.contains("Paneer Tikka") && grillSlip.contains("less spicy"));
        // The kitchen slip leaves out the customer's name and phone number, but keeps the cooking
        // instruction that the bill omits.
        QVERIFY(!grillSlip.contains("Asha Rao") && !grillSlip.contains("9876543210"));
        QVERIFY(!grillSlip.contains("Mango Lassi"));
        compareGolden(s.grill.captures().first(), "order_kot_grill.hex", "KOT of the Grill kitchen, fixture order");
        QVERIFY(printed(s.bar.captures().first()).contains("Mango Lassi"));
        // One connection each proves that no kitchen received a second slip.
        QCOMPARE(s.grill.connectionCount(), 1);
        QCOMPARE(s.bar.connectionCount(), 1);
    }

    void failuresOfTheBill()
    {
        ServiceRig s;
        s.receipt.refuse();
        const QString failed = QCoro::waitFor(outcome(s.provider.get(), fixtureOrder()));
        QVERIFY2(failed.startsWith(QStringLiteral("Receipt print failed: ")), qPrintable(failed));
        // A bill that fails stops the order there: neither kitchen is contacted.
        QCOMPARE(s.grill.connectionCount() + s.bar.connectionCount(), 0);

        PrintingRig empty;
        PrinterProvider none(empty.manager.get());
        QCoro::waitFor(none.init());
        // With no printer at all the error has its own wording, without the "Receipt print failed"
        // prefix.
        QCOMPARE(QCoro::waitFor(outcome(&none, fixtureOrder())), QStringLiteral("No printer configured"));
    }

    void unreachableKitchenLeavesTheCallSuccessful()
    {
        ServiceRig s;
        // Kitchen failures are treated differently from bill failures: the call still ends without
        // an error, and the other kitchen gets its slip.
        s.grill.refuse();
        QCOMPARE(QCoro::waitFor(outcome(s.provider.get(), fixtureOrder())), QString());
        QVERIFY(s.bar.waitForClosed(1));
    }

    void kotsOnlyWhenAskedAndEnabled()
    {
        ServiceRig s;
        // With printKot false the bill and the drawer kick still go out, hence the two closed
        // connections, but no kitchen is contacted.
        QCOMPARE(QCoro::waitFor(outcome(s.provider.get(), fixtureOrder(), false)), QString());
        QVERIFY(s.receipt.waitForClosed(2));
        QCOMPARE(s.grill.connectionCount() + s.bar.connectionCount(), 0);
    }

    void orderChangeSlip()
    {
        // The four rows cover the cases: added, removed, a nameless row that is dropped, and a row
        // without a type, which becomes a change from the previous quantity. Quantities arrive as
        // integer, text and double on purpose; 3.0 has to print as 3.
        const QVariantList changes { QVariantMap { { "name", "Fries" }, { "quantity", 2 }, { "type", "added" } },
            QVariantMap { { "name", "Cola" }, { "quantity", "1" }, { "type", "removed" } },
            QVariantMap { { "name", "" }, { "quantity", 1 }, { "type", "added" } },
            QVariantMap { { "name", "Burger" }, { "quantity", 3.0 }, { "previous_quantity", "2" } } };
        const QVariantMap slip = OrderChangeSlip::orderData(true, changes, "ORD-77");
        QCOMPARE(slip.value("kot_number").toString(), QStringLiteral("CHANGE"));
        QCOMPARE(slip.value("order_type").toString(), QStringLiteral("ORDER CHANGED"));
        QCOMPARE(slip.value("print_copy_number").toString(), QStringLiteral("1"));
        QCOMPARE(slip.value("order_note").toString(), QStringLiteral("The customer changed this order"));
        QStringList lines;
        for (const QVariant& line : slip.value("items").toList())
            lines << line.toMap().value("item_name").toString() + " x" + line.toMap().value("quantity").toString();
        QCOMPARE(lines, (QStringList { "ADDED: Fries x2", "REMOVED: Cola x1", "CHANGED: Burger (was 2) x3" }));
        // The same list is stored under both keys, so code reading either one finds the lines.
        QCOMPARE(slip.value("order_items"), slip.value("items"));
        // When the change was not applied, the note has to say so, since the kitchen would
        // otherwise cook by the slip.
        QCOMPARE(OrderChangeSlip::orderData(false, {}, "N/A").value("order_note").toString(),
            QStringLiteral("The customer changed this order - NOT applied to the order, cooking had started"));
        // Numbers lose their trailing zeros, and text that isn't a number passes through
        // unchanged.
        QCOMPARE(OrderChangeSlip::_clean("1.50"), QStringLiteral("1.5"));
        QCOMPARE(OrderChangeSlip::_clean("two"), QStringLiteral("two"));

        PrintingRig rig;
        LoopbackPrinter kitchen;
        QVERIFY(kitchen.start());
        rig.save({ loopbackPrinter("kitchen", kitchen, PrinterPurpose::kot) });
        rig.start();
        // The slip goes through the same call as ordinary KOTs. Its items name no kitchen, so they
        // stay together in one job.
        const QList<PrintJobResult> results = QCoro::waitFor(rig.manager->printKOTsByKitchen(slip));
        QCOMPARE(results.size(), 1);
        QVERIFY(kitchen.waitForClosed(1));
        const QString printedSlip = printed(kitchen.captures().first());
        QVERIFY(printedSlip.contains("ADDED: Fries") && printedSlip.contains("CHANGED: Burger (was 2)"));
        compareGolden(kitchen.captures().first(), "change_slip_80mm.hex", "Order change slip, 80 mm KOT printer");
    }

    void skippedBillIsReportedAfterTheKots()
    {
        PrintingRig rig;
        LoopbackPrinter device;
        QVERIFY(device.start());
        PrinterProvider provider(rig.manager.get());
        QCoro::waitFor(provider.init());
        // Listed by the provider but saved nowhere: the manager finds no printer.
        provider.addConnectedPrinter(loopbackPrinter("ghost", device));
        // The wording shows how far the print got: the provider has a printer in its list, so the
        // order passes the "No printer configured" check, and the failure comes from the manager's
        // own lookup.
        QCOMPARE(QCoro::waitFor(outcome(&provider, fixtureOrder())),
            QStringLiteral("Receipt print failed: No receipt printer configured"));
        QCOMPARE(device.connectionCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestPrinterService)
#include "tst_printer_service.moc"
