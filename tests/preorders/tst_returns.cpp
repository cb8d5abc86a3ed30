// Returns and exchanges against a fake back office with the real cart: the
// lookup and what it accepts, the item sheet's choices, the return lines it
// loads, the submit body, and a recorded return never sent twice.

#include "ApiService.h"
#include "Clock.h"
#include "ReturnCodes.h"
#include "ReturnItemSheetController.h"
#include "ReturnsTestRig.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

namespace {
using Edit = std::function<void(QJsonObject& data)>;

// Returns a fresh copy of the demo bill on each call, so one row's edit cannot leak into the next.
// An empty edit, as in editedBill({}), gives the bill unchanged.
QJsonObject editedBill(const Edit& edit)
{
    QJsonObject data = DemoReturns::billData();
    if (edit)
        edit(data);
    return data;
}

// Undefined removes the key, while Null stays in the bill as an explicit null; the lookup rows
// need both cases. The order taken out of the data is a copy, so it has to be inserted again for
// the change to count.
void editOrder(QJsonObject& data, const QString& key, const QJsonValue& value)
{
    QJsonObject order = data.value("order").toObject();
    if (value.isUndefined())
        order.remove(key);
    else
        order.insert(key, value);
    data.insert("order", order);
}

// The array and its first object are both copies, so the change is written back level by level.
// The bill must have at least one item.
void editFirstItem(QJsonObject& data, const QString& key, const QJsonValue& value)
{
    QJsonArray items = data.value("items").toArray();
    QJsonObject first = items.first().toObject();
    first.insert(key, value);
    items.replace(0, first);
    data.insert("items", items);
}

// Builds the record the cart takes for a return line, without going through a bill. The item id
// follows the last digit of the order item id: 9001 gives 501 and 9002 gives 502, the pair the
// demo bill has for its second line.
QJsonObject returnLine(int orderItemId, int qty, const QString& reason = QString(), bool defective = false)
{
    QJsonObject record { { "item_id", 500 + orderItemId % 10 }, { "order_item_id", orderItemId },
        { "item_name", "Line" }, { "unit_price", 10 }, { "selected_qty", qty }, { "is_defective", defective } };
    // An empty reason is stored as JSON null, not as an empty string.
    // submitSendsTheReturnLinesInOrder shows that such a line goes out with the reason "other".
    record.insert("return_reason", reason.isEmpty() ? QJsonValue::Null : QJsonValue(reason));
    return record;
}

// An answer that never comes, and a 200 that is not the envelope.
FakeResponse silentAnswer()
{
    FakeResponse silent;
    silent.neverAnswer = true;
    return silent;
}

// HTML where JSON is expected: the back office answered, yet nothing tells whether it recorded the
// return. That makes it the counterpart of the silent answer in the "Not confirmed" cases.
FakeResponse unreadablePage()
{
    FakeResponse page;
    page.body = "<html>ok</html>";
    page.contentType = "text/html";
    return page;
}

// A complete positive answer to a submit. Only the amount and the method vary, because those two
// are turned into text on the result page.
QJsonObject recorded(double amount = 120.5, const QString& method = "card")
{
    return { { "status", true }, { "message", "Return recorded" },
        { "data",
            QJsonObject { { "id", 41 }, { "return_number", "RET-77" }, { "return_type", "return" },
                { "refund_method", method }, { "refund_amount", amount }, { "status", "completed" },
                { "notes", QJsonValue::Null } } } };
}
}

// The tests call the controller and the sheet directly, with no QML. Many begin with
// lookUpDemoBill(), which leaves the bill in the controller, and then put return lines in the cart
// by hand, so that the submit can be tested apart from the sheet.
class TestReturns : public QObject {
    Q_OBJECT
    ReturnsTestRig rig;

    ReturnController& returns() { return *rig.returns; }
    // Waits for the lookup to end and passes on whether the bill was found, so it serves both as a
    // set-up step and as the result under test.
    bool lookUpDemoBill() { return run(returns().lookupOrder("ORD-2026-0001")); }

private slots:
    void init() { QVERIFY(rig.start()); }
    void cleanup() { rig.stop(); }

    // ------------------------------------------------------------ lookup

    void lookupSendsTheTrimmedNumberEncoded()
    {
        // The outer blanks are cut but the inner one stays: " A/1 2 " becomes "A/1 2". The slash
        // must go out as %2F and the blank as a plus sign, and the fake has to read the same
        // number back. It knows no such bill, hence the failed lookup.
        QVERIFY(!run(returns().lookupOrder(" A/1 2 ")));
        const RecordedRequest sent = rig.fake().requests().first();
        QCOMPARE(sent.method, QByteArray("GET"));
        QCOMPARE(sent.path, QStringLiteral("/pos/returns/lookup"));
        QCOMPARE(sent.query.toString(QUrl::FullyEncoded), QStringLiteral("bill_no=A%2F1+2"));
        QCOMPARE(DemoReturns::billNumberOf(sent), QStringLiteral("A/1 2"));
        QCOMPARE(returns().lookupError(), QStringLiteral("No order found with bill number A/1 2"));
    }

    void lookupKeepsTheFoundBill()
    {
        QSignalSpy changes(&returns(), &ReturnController::lookupChanged);
        // The call itself starts the lookup, so the loading flag is already set before run() waits
        // for the answer.
        auto lookup = returns().lookupOrder("ORD-2026-0001");
        QVERIFY(returns().isLoading()); // until the answer
        QVERIFY(run(std::move(lookup)));
        QVERIFY(!returns().isLoading());
        QCOMPARE(returns().lookupError(), QString());
        // At least one change for the start and one for the end. The exact number is left open so
        // that further notifications do not break the test.
        QVERIFY(changes.count() >= 2);
        const ReturnOrderSummary& bill = *returns().orderSummary();
        QCOMPARE(bill.id, 7001);
        QCOMPARE(bill.orderSerialNo, QStringLiteral("ORD-2026-0001"));
        QCOMPARE(bill.items.size(), 3);
        const ReturnOrderItem& socks = bill.items.at(1);
        QCOMPARE(socks.orderItemId, 9002);
        QCOMPARE(socks.itemId, 502);
        QCOMPARE(socks.quantity, 3);
        QCOMPARE(socks.alreadyReturned, 1);
        // 3 were ordered and 1 has come back, which leaves 2.
        QCOMPARE(socks.returnableQty, 2);
        QCOMPARE(socks.unitPrice, 19.99);
        QVERIFY(socks.canReturn);
        QVERIFY(!bill.items.at(2).canReturn);
    }

    // What a lookup answer must hold to count as found.
    void lookupAnswers_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("error");
        // The controller's own wording, used when the answer brings no message. It differs from
        // the fake's "No order found with bill number ...", so a row shows which of the two was
        // used.
        const QString notFound = "Order not found. Check the bill number and try again.";
        const auto ok = [](const Edit& edit) {
            return QJsonObject { { "status", true }, { "data", editedBill(edit) } };
        };
        QTest::newRow("payment method null")
            << ok([](QJsonObject& d) { editOrder(d, "payment_method", QJsonValue::Null); }) << true << "";
        QTest::newRow("payment method absent")
            << ok([](QJsonObject& d) { editOrder(d, "payment_method", QJsonValue::Undefined); }) << true << "";
        // A total written as a whole number is accepted as well; the price sent as text further
        // down is not.
        QTest::newRow("decimal total") << ok([](QJsonObject& d) { editOrder(d, "total", 10); }) << true << "";
        // A positive status is not enough: without a data object there is no bill, and the message
        // that came with the answer becomes the error.
        QTest::newRow("found without data, with a message")
            << QJsonObject { { "status", true }, { "message", "Bill is outside the return window" } } << false
            << "Bill is outside the return window";
        QTest::newRow("found with null data, no message")
            << QJsonObject { { "status", true }, { "data", QJsonValue::Null } } << false << notFound;
        // An empty message counts as none, so the fallback text appears instead of a blank error
        // line.
        QTest::newRow("found with a list as data")
            << QJsonObject { { "status", true }, { "message", "" }, { "data", QJsonArray {} } } << false << notFound;
        // The data here is a complete bill, which shows that a negative status decides alone and
        // the bill is not kept.
        QTest::newRow("refused with a message")
            << QJsonObject { { "status", false }, { "message", "Bill belongs to another branch" }, { "data", editedBill({}) } }
            << false << "Bill belongs to another branch";
        QTest::newRow("refused without a message") << QJsonObject { { "status", false } } << false << notFound;
        // Only the key "status" is read as the verdict; a positive "success" next to a complete
        // bill still counts as not found.
        QTest::newRow("success instead of status")
            << QJsonObject { { "success", true }, { "data", editedBill({}) } } << false << notFound;
        // Unreadable answers end quietly (logged), with no error line.
        QTest::newRow("order id as text")
            << ok([](QJsonObject& d) { editOrder(d, "id", "7001"); }) << false << "";
        // The id must be a whole number. Cutting 7001.5 down to 7001 would attach the return to
        // some other order.
        QTest::newRow("order id with a fraction")
            << ok([](QJsonObject& d) { editOrder(d, "id", 7001.5); }) << false << "";
        // 1e300 is a whole number in JSON but far outside a 64-bit integer, so it has to be
        // refused before any conversion.
        QTest::newRow("order id beyond 64 bits")
            << ok([](QJsonObject& d) { editOrder(d, "id", 1e300); }) << false << "";
        QTest::newRow("window days missing")
            << ok([](QJsonObject& d) { editOrder(d, "window_days", QJsonValue::Undefined); }) << false << "";
        // Null and absent are both accepted above, but a value of the wrong type makes the whole
        // bill unreadable.
        QTest::newRow("payment method as text")
            << ok([](QJsonObject& d) { editOrder(d, "payment_method", "card"); }) << false << "";
        QTest::newRow("unit price as text")
            << ok([](QJsonObject& d) { editFirstItem(d, "unit_price", "50.00"); }) << false << "";
        // The key is taken out by hand here, since editFirstItem() serves to set a value. A line
        // that does not say whether it can be returned is not guessed at; the whole answer is
        // refused.
        QTest::newRow("can return missing")
            << ok([](QJsonObject& d) {
                   QJsonArray items = d.value("items").toArray();
                   QJsonObject first = items.first().toObject();
                   first.remove("can_return");
                   items.replace(0, first);
                   d.insert("items", items);
               })
            << false << "";
        QTest::newRow("items not a list") << ok([](QJsonObject& d) { d.insert("items", QJsonObject {}); }) << false << "";
    }
    // Each row ends in one of three ways: a bill and no error, no bill and an error line, or no
    // bill and a silent field. The third is told from a lookup that did nothing by its log line,
    // so the capture has to start before the lookup.
    void lookupAnswers()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(bool, found);
        QFETCH(QString, error);
        rig.fake().on("GET", "/pos/returns/lookup", FakeResponse::json(answer));
        LogCapture console;
        QCOMPARE(lookUpDemoBill(), found);
        QCOMPARE(returns().orderSummary().has_value(), found);
        QCOMPARE(returns().lookupError(), error);
        QVERIFY(!returns().isLoading());
        if (!found && error.isEmpty())
            QVERIFY2(console.all().contains("[ReturnController] return "), qPrintable(console.all()));
    }

    void lookupOverARefusedConnection()
    {
        // The rig starts with its office reachable, so the port is closed first to have the
        // connection refused.
        rig.office.closePort();
        QVERIFY(!lookUpDemoBill());
        // The prefix "Network error: " is 15 characters long, so a size above 15 means that a
        // cause follows it.
        QVERIFY2(returns().lookupError().startsWith("Network error: ") && returns().lookupError().size() > 15,
            qPrintable(returns().lookupError()));
        QVERIFY(!returns().orderSummary());
    }

    // ------------------------------------------------------------ the dialog's flow

    void openingTheLookupRemovesReturnLinesEvenWhenCancelled()
    {
        rig.addOrdinaryLine();
        // Confirming a selection directly loads the line into the cart without a lookup or a
        // sheet, so there is something for openLookup() to remove.
        returns().confirmReturnSelection({ ReturnOrderItem::fromJson(DemoReturns::billData()["items"][0].toObject()).value() });
        QCOMPARE(rig.returnLines(), 1);
        QVERIFY(lookUpDemoBill());
        // A method other than the default, so that the return to "cash" below can be seen.
        returns().setRefundMethod("upi");
        // Opening the lookup is the step that clears: return lines, bill and refund method go at
        // once, while ordinary goods stay. Closing it again brings nothing back.
        returns().openLookup(false);
        QVERIFY(returns().lookupOpen());
        QCOMPARE(rig.returnLines(), 0);
        QCOMPARE(rig.ordinaryLines(), 1);
        QVERIFY(!returns().orderSummary());
        QCOMPARE(returns().refundMethod(), QStringLiteral("cash"));
        returns().closeLookup();
        QVERIFY(!returns().lookupOpen());
        QCOMPARE(rig.returnLines(), 0);
    }

    // A number made of blanks alone is ignored: no request, no loading state, no error, and the
    // dialog stays open for another try.
    void aBlankNumberSendsNothing()
    {
        returns().openLookup(false);
        returns().lookUp("   ");
        QVERIFY(!returns().isLoading());
        QCOMPARE(returns().lookupError(), QString());
        QVERIFY(rig.fake().requests().isEmpty());
        QVERIFY(returns().lookupOpen());
    }

    void aFoundBillOpensTheSheetWithTheSameFlag_data()
    {
        QTest::addColumn<bool>("exchange");
        QTest::newRow("return") << false;
        QTest::newRow("exchange") << true;
    }
    void aFoundBillOpensTheSheetWithTheSameFlag()
    {
        QFETCH(bool, exchange);
        returns().openLookup(exchange);
        // Whether this is an exchange is given only to openLookup(). lookUp() takes just the
        // number, so the controller has to carry the flag over to the sheet it creates.
        returns().lookUp("ORD-2026-0001");
        QVERIFY(returns().isLoading());
        returns().lookUp("ORD-2026-0001"); // the busy button takes no second press
        QTRY_VERIFY(returns().sheet());
        // One request for two presses: the second call came while the first was still loading and
        // was dropped, not queued.
        QCOMPARE(rig.fake().requests().size(), 1);
        QVERIFY(!returns().lookupOpen());
        QCOMPARE(returns().sheet()->isExchange(), exchange);
        QCOMPARE(returns().sheet()->title(),
            QString(exchange ? "Exchange" : "Return") + QStringLiteral(" — ORD-2026-0001"));
    }

    // The sheet takes the dialog's place only when a bill is found. On a miss the dialog has to
    // stay, as it is where the error is shown and the number corrected.
    void aMissedBillKeepsTheDialogOpen()
    {
        returns().openLookup(false);
        returns().lookUp("ORD-9");
        QTRY_VERIFY(!returns().isLoading());
        QVERIFY(returns().lookupOpen());
        QVERIFY(!returns().sheet());
        QCOMPARE(returns().lookupError(), QStringLiteral("No order found with bill number ORD-9"));
    }

    // ------------------------------------------------------------ the sheet

    void theSheetListsOnlyReturnableLines()
    {
        QVERIFY(lookUpDemoBill());
        // The sheet needs only a number, the lines and the flag, so it is built here without the
        // controller's dialog flow.
        ReturnItemSheetController sheet("ORD-2026-0001", returns().orderSummary()->items, false);
        QCOMPARE(sheet.rowCount(), 2);
        QCOMPARE(sheet.data(sheet.index(0), ReturnItemSheetController::DetailRole).toString(),
            QStringLiteral("Ordered: 2  •  ₹50.00 each"));
        // The part about earlier returns appears only on the line that has some; the first line,
        // with none, ends after its price.
        QCOMPARE(sheet.data(sheet.index(1), ReturnItemSheetController::DetailRole).toString(),
            QStringLiteral("Ordered: 3  •  ₹19.99 each  •  1 prev returned"));
        QCOMPARE(sheet.subtitle(), QStringLiteral("Select items and quantities to return"));
        QCOMPARE(sheet.confirmText(), QStringLiteral("Load into Cart"));
        QCOMPARE(ReturnItemSheetController("X", {}, true).confirmText(), QStringLiteral("Load & Add Exchange Items"));
    }

    void aBillWithNothingReturnable()
    {
        QJsonObject data = DemoReturns::billData();
        QJsonArray items { data.value("items").toArray().at(2) };
        data.insert("items", items);
        ReturnItemSheetController sheet("ORD-2026-0001", ReturnOrderSummary::fromJson(data)->items, false);
        QVERIFY(sheet.isEmpty());
        QCOMPARE(sheet.countText(), QStringLiteral("0 item(s) selected"));
        QCOMPARE(sheet.creditText(), QStringLiteral("Credit: ₹0.00"));
        QVERIFY(!sheet.canConfirm());
        QSignalSpy confirmed(&sheet, &ReturnItemSheetController::confirmed);
        // confirm() guards itself and does not rely on the button being disabled: with nothing
        // ticked it emits nothing, so no empty selection reaches the cart.
        sheet.confirm();
        QCOMPARE(confirmed.count(), 0);
    }

    void twoTickedLinesGiveTheirCredit()
    {
        QVERIFY(lookUpDemoBill());
        ReturnItemSheetController sheet("ORD-2026-0001", returns().orderSummary()->items, false);
        QSignalSpy footer(&sheet, &ReturnItemSheetController::selectionChanged);
        sheet.toggle(0);
        sheet.increase(0);
        sheet.setSelected(1, true);
        QCOMPARE(sheet.countText(), QStringLiteral("2 item(s) selected"));
        // 2 × 50.00 for the first line plus 1 × 19.99 for the second. Ticking starts at a quantity
        // of 1, so a single increase gives 2.
        QCOMPARE(sheet.creditText(), QStringLiteral("Credit: ₹119.99"));
        QVERIFY(sheet.canConfirm());
        // Three changes, three signals: the tick, the step and the second tick each tell the
        // footer once. A repeated signal from one action would show here.
        QCOMPARE(footer.count(), 3);
        // Unticking keeps the quantity for the next tick.
        sheet.toggle(0);
        QCOMPARE(sheet.creditText(), QStringLiteral("Credit: ₹19.99"));
        sheet.toggle(0);
        QCOMPARE(sheet.data(sheet.index(0), ReturnItemSheetController::QuantityRole).toInt(), 2);
    }

    // The last row sets the lower bound: a line with nothing left to return still shows 1, because
    // the quantity of a line does not go below 1.
    void theStepperStaysWithinTheReturnableQuantity_data()
    {
        QTest::addColumn<int>("returnable");
        QTest::addColumn<int>("most");
        QTest::newRow("four") << 4 << 4;
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("none") << 0 << 1;
    }
    void theStepperStaysWithinTheReturnableQuantity()
    {
        QFETCH(int, returnable);
        QFETCH(int, most);
        ReturnOrderItem line = ReturnOrderItem::fromJson(DemoReturns::billData()["items"][0].toObject()).value();
        // Only the quantity is changed; the line is still marked as returnable. With 0 left it
        // therefore stays in the list, which shows that the sheet goes by that mark and not by the
        // number.
        line.returnableQty = returnable;
        ReturnItemSheetController sheet("B", { line }, false);
        const auto role = [&](int r) { return sheet.data(sheet.index(0), r); };
        sheet.toggle(0);
        QCOMPARE(role(ReturnItemSheetController::CanDecreaseRole).toBool(), false);
        // Six presses are more than any row allows, so the extra ones have to be ignored: with 4
        // returnable the quantity goes 1, 2, 3, 4 and stops. The six decreases then test the lower
        // end in the same way.
        for (int i = 0; i < 6; ++i)
            sheet.increase(0);
        QCOMPARE(role(ReturnItemSheetController::QuantityRole).toInt(), most);
        QCOMPARE(role(ReturnItemSheetController::CanIncreaseRole).toBool(), false);
        // Decreasing is possible only from 2 up, so with a limit of 1 both buttons are off at the
        // same time.
        QCOMPARE(role(ReturnItemSheetController::CanDecreaseRole).toBool(), most >= 2);
        for (int i = 0; i < 6; ++i)
            sheet.decrease(0);
        QCOMPARE(role(ReturnItemSheetController::QuantityRole).toInt(), 1);
        QCOMPARE(role(ReturnItemSheetController::CanIncreaseRole).toBool(), returnable > 1);
    }

    void defectiveFollowsTheReason()
    {
        QVERIFY(lookUpDemoBill());
        ReturnItemSheetController sheet("B", returns().orderSummary()->items, false);
        QCOMPARE(sheet.reasonLabels(),
            (QStringList { "Other", "Wrong Item", "Not Needed", "Wrong Size / Colour", "Defective" }));
        sheet.toggle(0);
        // The index is a position in reasonLabels(): 4 is "Defective" and 3 is "Wrong Size /
        // Colour". Reordering the labels without their codes would send the wrong reason.
        sheet.setReasonIndex(0, 4);
        QCOMPARE(sheet.selected().first().reason, QStringLiteral("defective"));
        QVERIFY(sheet.selected().first().isDefective);
        // The flag follows the reason both ways. Were it only ever set, a corrected choice would
        // still be sent as defective.
        sheet.setReasonIndex(0, 3);
        QCOMPARE(sheet.selected().first().reason, QStringLiteral("size_issue"));
        QVERIFY(!sheet.selected().first().isDefective);
    }

    void aSecondOpeningStartsUnticked()
    {
        returns().openLookup(false);
        returns().lookUp("ORD-2026-0001");
        QTRY_VERIFY(returns().sheet());
        // This pointer is not used after closeSheet(): the sheet belongs to the controller, which
        // makes a new one for the next bill found.
        ReturnItemSheetController* first = returns().sheet();
        first->toggle(0);
        first->increase(0);
        first->setReasonIndex(0, 4);
        returns().closeSheet();
        returns().openLookup(false);
        returns().lookUp("ORD-2026-0001");
        QTRY_VERIFY(returns().sheet());
        ReturnItemSheetController* second = returns().sheet();
        QCOMPARE(second->selectedCount(), 0);
        second->toggle(0);
        QCOMPARE(second->selected().first().selectedQty, 1);
        QCOMPARE(second->selected().first().reason, QStringLiteral("other"));
        // The second sheet has its first line ticked, yet the bill's own line is not. The sheet
        // works on its own copy, so a choice cannot find its way back into the bill and from there
        // into a later sheet.
        QVERIFY(!returns().orderSummary()->items.first().selected);
    }

    // ------------------------------------------------------------ confirm

    void confirmReplacesTheReturnLines_data()
    {
        // Only the exchange message names an amount, the same 2 × 50.00 + 19.99 = 119.99 as in the
        // sheet's footer.
        QTest::addColumn<bool>("exchange");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("return") << false << "orange" << "Return items loaded"
                                << "Return items loaded. Review in cart and confirm refund.";
        QTest::newRow("exchange") << true << "teal" << "Exchange items loaded"
                                  << "Exchange credit of ₹119.99 loaded into cart. Add new items and checkout.";
    }
    void confirmReplacesTheReturnLines()
    {
        QFETCH(bool, exchange);
        rig.addOrdinaryLine();
        rig.cart->loadReturnItems({ returnLine(1, 1) }); // an earlier selection
        returns().openLookup(exchange);
        // openLookup() has already removed the line loaded above, so another is put in. Only now
        // does the test show that confirming replaces the old return lines itself: adding to them
        // would give three lines, not two.
        rig.cart->loadReturnItems({ returnLine(1, 1) });
        returns().lookUp("ORD-2026-0001");
        QTRY_VERIFY(returns().sheet());
        ReturnItemSheetController* sheet = returns().sheet();
        sheet->toggle(0);
        sheet->increase(0);
        sheet->toggle(1);
        sheet->setReasonIndex(1, 4);
        // The confirmation makes the controller let go of the sheet, so the local pointer is not
        // touched from here on.
        sheet->confirm();
        QVERIFY(!returns().sheet());
        QCOMPARE(rig.ordinaryLines(), 1);
        QList<CartItem> lines;
        // Collects the return lines in cart order, which has to match the order on the sheet; the
        // ordinary line stands in the same list.
        for (const CartItem& l : rig.cart->items())
            if (l.isReturn)
                lines << l;
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0).returnOrderItemId, 9001);
        QCOMPARE(lines.at(0).quantity, 2.0);
        QCOMPARE(lines.at(0).returnReason, QStringLiteral("other"));
        QCOMPARE(lines.at(1).returnOrderItemId, 9002);
        QCOMPARE(lines.at(1).returnReason, QStringLiteral("defective"));
        QVERIFY(lines.at(1).isDefectiveReturn);
        const AppSnackbar& notice = AppSnackbar::instance();
        QTEST(notice.kind(), "kind");
        QTEST(notice.title(), "title");
        QTEST(notice.message(), "message");
        // A loaded selection is shown for 4000 ms, a refused submit for 3000.
        QCOMPARE(notice.durationMs(), 4000);
        QCOMPARE(notice.foreground(), QColor(Qt::white));
        QCOMPARE(notice.background(), QColor(exchange ? "#00897B" : "#F57C00"));
    }

    // ------------------------------------------------------------ submit

    void submitSendsTheReturnLinesInOrder_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("body");
        // Both rows share this tail, since return and exchange describe their lines alike and
        // differ only in the head of the body. The comparison is byte by byte, so the order of the
        // keys is part of the test.
        const QByteArray items = R"("items":[{"order_item_id":9001,"quantity":3,"return_reason":"other","is_defective":false},)"
                                 R"({"order_item_id":9002,"quantity":1,"return_reason":"defective","is_defective":true}]})";
        QTest::newRow("return by card")
            << "return"
            << QByteArray(R"({"order_id":7001,"return_type":"return","return_reason":null,"refund_method":"card","notes":null,)") + items;
        // "card" is chosen before the submit in this row too, but an exchange pays no money back,
        // so the body has to say "store_credit".
        QTest::newRow("exchange with card chosen")
            << "exchange"
            << QByteArray(R"({"order_id":7001,"return_type":"exchange","return_reason":null,"refund_method":"store_credit","notes":null,)")
                + items;
    }
    void submitSendsTheReturnLinesInOrder()
    {
        QFETCH(QString, type);
        QVERIFY(lookUpDemoBill());
        rig.addOrdinaryLine();
        rig.cart->loadReturnItems({ returnLine(9001, 3), returnLine(9002, 1, "defective", true) });
        // Index 1, because the ordinary line was added first. The cart holds quantities as
        // doubles, and the body still has to read 3.
        QCOMPARE(rig.cart->items().at(1).quantity, 3.0);
        returns().setRefundMethod("card");
        rig.fake().on("POST", "/pos/returns", FakeResponse::json(recorded()));
        QVERIFY(run(returns().submit(type)));
        // Only the exact path is counted, so the lookup made before at "/pos/returns/lookup" does
        // not appear in this list.
        const QList<RecordedRequest> sent = rig.fake().requestsTo("/pos/returns");
        QCOMPARE(sent.size(), 1);
        // The client key of the return comes last.
        const QByteArray full = sent.first().body;
        const qsizetype keyAt = full.indexOf(",\"client_return_key\":\"");
        QVERIFY(keyAt > 0);
        // Cutting the body before the key and closing it with a brace gives the part that is the
        // same on every run. The expected bytes are fetched inside a lambda, which keeps their
        // name out of the surrounding scope.
        QCOMPARE(full.left(keyAt) + "}", [&] { QFETCH(QByteArray, body); return body; }());
        // The text searched for is 22 characters long, so an offset of 21 starts at the quote that
        // opens the key. The key itself is two runs of digits and lower-case letters joined by a
        // hyphen, with nothing after it but the end of the body.
        QVERIFY(QRegularExpression("^\"[0-9a-z]+-[0-9a-z]+\"}$").match(QString::fromUtf8(full.mid(keyAt + 21))).hasMatch());
        // Only the return lines leave; the new goods stay for checkout.
        QCOMPARE(rig.returnLines(), 0);
        QCOMPARE(rig.ordinaryLines(), 1);
        QCOMPARE(returns().lastResult()->returnNumber, QStringLiteral("RET-77"));
        // The bill stays after a recorded return; only reset() or the next openLookup() clears it.
        QVERIFY(returns().orderSummary());
    }

    // An ordinary line alone is not a return. The submit ends before any request and without a
    // notice, since nothing was attempted.
    void submitWithoutReturnLinesSendsNothing()
    {
        QVERIFY(lookUpDemoBill());
        rig.addOrdinaryLine();
        QVERIFY(!run(returns().submit("return")));
        QVERIFY(rig.fake().requestsTo("/pos/returns").isEmpty());
        QVERIFY(!AppSnackbar::instance().showing());
    }

    void aRefusedSubmitKeepsTheLines_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused") << QJsonObject { { "status", false }, { "message", "Return window has closed" } }
                                 << "Return window has closed";
    }
    // After a refusal the line must stay in the cart so that it can be sent again, and no result
    // may exist, or the result page would have something to show.
    void aRefusedSubmitKeepsTheLines()
    {
        QFETCH(QJsonObject, answer);
        QVERIFY(lookUpDemoBill());
        rig.cart->loadReturnItems({ returnLine(9001, 1) });
        rig.fake().on("POST", "/pos/returns", FakeResponse::json(answer));
        QVERIFY(!run(returns().submit("return")));
        QCOMPARE(rig.returnLines(), 1);
        QVERIFY(!returns().lastResult());
        const AppSnackbar& notice = AppSnackbar::instance();
        QCOMPARE(notice.kind(), QStringLiteral("error"));
        QCOMPARE(notice.title(), QStringLiteral("Error"));
        QTEST(notice.message(), "message");
        QCOMPARE(notice.durationMs(), 3000);
        QCOMPARE(notice.background(), QColor(0xD3, 0x2F, 0x2F));
        QCOMPARE(notice.foreground(), QColor(Qt::white));
    }

    // How each end of a return is told. "status" true is recorded, with or
    // without data; a time-out or an answer that cannot be read is not
    // confirmed and the bill is looked up again; only a yes or a no frees
    // the client key, so a retry after any other end carries the same one.
    void submitOutcomes_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<bool>("timesOut");
        QTest::addColumn<bool>("recordedNow");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("lookups");
        QTest::addColumn<bool>("sameKeyOnRetry");
        const FakeResponse silent = silentAnswer();
        const FakeResponse page = unreadablePage();
        // The connection is closed without any answer. Unlike a time-out this is told as a plain
        // error and starts no new lookup, but the key is kept just the same.
        FakeResponse dropped;
        dropped.dropConnection = true;
        QTest::newRow("recorded without data")
            << FakeResponse::json({ { "status", true }, { "message", "Return recorded" } }) << false << true << QString()
            << 0 << false;
        QTest::newRow("refused") << FakeResponse::json({ { "status", false }, { "message", "Window closed" } }) << false
                                 << false << "Error" << 0 << false;
        QTest::newRow("time-out") << silent << true << false << "Not confirmed" << 1 << true;
        QTest::newRow("unreadable 200") << page << false << false << "Not confirmed" << 1 << true;
        QTest::newRow("dropped connection") << dropped << false << false << "Error" << 0 << true;
    }
    void submitOutcomes()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(bool, timesOut);
        QFETCH(bool, recordedNow);
        QFETCH(QString, title);
        QFETCH(int, lookups);
        QFETCH(bool, sameKeyOnRetry);
        ManualClock clock;
        // The controller's time-out runs on this clock, so the test can pass the limit at once
        // instead of waiting for it.
        Clock::setInstance(&clock); // put back by its destructor
        QVERIFY(lookUpDemoBill());
        rig.cart->loadReturnItems({ returnLine(9001, 1) });
        rig.fake().on("POST", "/pos/returns", answer);
        const QString path = QStringLiteral("/pos/returns");
        // One press of the button. For a time-out it first waits until the fake has received this
        // press's request, and only then moves the clock; moving it earlier would end a submit
        // that had not yet reached the office. The 30000 ms are real time, a limit for slow
        // machines.
        const auto submit = [&]() -> bool {
            const qsizetype before = rig.fake().requestsTo(path).size();
            auto submitting = returns().submit("return");
            if (timesOut) {
                if (!QTest::qWaitFor([&] { return rig.fake().requestsTo(path).size() == before + 1; }, 30000))
                    return false;
                clock.advance(ApiService::kStandardTimeoutMs);
            }
            return run(std::move(submitting));
        };
        // Taken before the press, so the lookup made as a set-up step is not mistaken for the one
        // that follows an unconfirmed return.
        const qsizetype looked = rig.fake().requestsTo("/pos/returns/lookup").size();
        QCOMPARE(submit(), recordedNow);
        QVERIFY(!returns().isSubmitting());
        QCOMPARE(AppSnackbar::instance().title(), title);
        // Only a recorded return empties the cart. After every other end the line stays, since the
        // same return may have to be sent again.
        QCOMPARE(rig.returnLines(), recordedNow ? 0 : 1);
        QCOMPARE(int(rig.fake().requestsTo("/pos/returns/lookup").size() - looked), lookups);
        if (recordedNow) {
            // The lines left the cart with the first press, so a second one finds nothing and the
            // request count stays at 1.
            QVERIFY(!submit()); // nothing left to send
            QCOMPARE(rig.fake().requestsTo(path).size(), 1);
            return;
        }
        const qsizetype firstPress = rig.fake().requestsTo(path).size();
        submit();
        // The HTTP client itself sends a post again once when its connection
        // closed unanswered: the first and the last are the two presses.
        const QList<RecordedRequest> sent = rig.fake().requestsTo(path);
        QVERIFY(sent.size() > firstPress); // the retry was sent
        // The comparison itself is the value under test: true where the outcome was unclear and
        // the key has to be repeated, false after a refusal, when the next press is a new return
        // under a new key.
        QCOMPARE(sent.first().json().value("client_return_key") == sent.last().json().value("client_return_key"),
            sameKeyOnRetry);
    }

    // A return whose answer never came, or could not be read, sent again
    // after the terminal started again (its cart back from disk, the bill
    // looked up again or not), or after the bill's own look-up failed: the
    // same return to the same bill under the same key, and once recorded
    // nothing of it is left on disk.
    void aReturnKeyOutlivesARestart_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<bool>("timesOut");
        QTest::addColumn<bool>("restarted");
        QTest::addColumn<bool>("lookedUpAgain");
        QTest::newRow("time-out, restarted, looked up again") << silentAnswer() << true << true << true;
        QTest::newRow("unreadable 200, restarted, looked up again") << unreadablePage() << false << true << true;
        QTest::newRow("time-out, restarted, Process Return at once") << silentAnswer() << true << true << false;
        QTest::newRow("unreadable 200, restarted, Process Return at once")
            << unreadablePage() << false << true << false;
        QTest::newRow("unreadable 200, the look-up after it failed") << unreadablePage() << false << false << false;
    }
    // The test has three stages: a submit that ends unconfirmed, a restart or a failed lookup, and
    // a second submit that is recorded. The requests the fake has collected survive the restart,
    // so first and last can be compared at the end.
    void aReturnKeyOutlivesARestart()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(bool, timesOut);
        QFETCH(bool, restarted);
        QFETCH(bool, lookedUpAgain);
        ManualClock clock;
        Clock::setInstance(&clock); // put back by its destructor
        const QString path = QStringLiteral("/pos/returns");
        const QString lookup = QStringLiteral("/pos/returns/lookup");
        QVERIFY(lookUpDemoBill());
        returns().confirmReturnSelection({ returns().orderSummary()->items.first() });
        rig.fake().on("POST", path, answer);
        // An unconfirmed submit looks the bill up again by itself. In the row without a restart
        // that lookup is made to fail, which leaves the controller with no bill; it is set only
        // now because the first lookup had to succeed.
        if (!restarted) {
            FakeResponse down = unreadablePage();
            down.status = 503;
            rig.fake().on("GET", lookup, down);
        }
        auto submitting = returns().submit("return");
        if (timesOut) {
            QVERIFY(QTest::qWaitFor([&] { return !rig.fake().requestsTo(path).isEmpty(); }, 30000));
            clock.advance(ApiService::kStandardTimeoutMs);
        }
        QVERIFY(!run(std::move(submitting)));
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Not confirmed"));
        // The key is on disk in the ledger, open, under the number sent.
        const std::optional<MoneyActEntry> open = rig.returnAct(7001);
        QVERIFY(open && open->isOpen());
        // The ledger and the request must hold the same key. A key sent but stored differently
        // could not be repeated after a restart.
        QCOMPARE(open->key, rig.fake().requestsTo(path).first().json().value("client_return_key").toString());

        DemoReturns::seed(rig.fake()); // refuses a return to any other bill
        if (restarted) {
            rig.restart();
            // The line has come back from disk, so the second submit has something to send without
            // the bill being confirmed again.
            QCOMPARE(rig.returnLines(), 1);
        } else {
            QVERIFY(!returns().orderSummary());
        }
        // In the other rows the second submit runs with no lookup before it, so the order id 7001
        // has to come from what was kept with the unconfirmed return.
        if (lookedUpAgain)
            QVERIFY(lookUpDemoBill());
        QVERIFY(run(returns().submit("return")));
        const QList<RecordedRequest> sent = rig.fake().requestsTo(path);
        QCOMPARE(sent.last().json().value("client_return_key"), sent.first().json().value("client_return_key"));
        QCOMPARE(sent.last().json().value("order_id").toInteger(), 7001);
        // Key, order and lines all have to match the first request. The same key with other
        // contents would not be a repeat of the same return.
        QCOMPARE(sent.last().json().value("items"), sent.first().json().value("items"));
        // Recorded: the next return of these lines is a new one, and a
        // restart brings none of it back.
        QCOMPARE(rig.returnAct(7001)->state, MoneyActState::Taken);
        QVERIFY(!Preferences::instance().contains(ReturnController::ReturnBillPreference));
        // A second restart shows that the emptied cart was saved as well; a line coming back here
        // could be refunded again.
        rig.restart();
        QCOMPARE(rig.returnLines(), 0);
    }
    // The previous build kept a return's key in the preferences: the first
    // press after the update sends that key, and from then on the ledger
    // holds it and the preference has let it go.
    void aKeyThePreviousBuildKeptIsReused()
    {
        const QString path = QStringLiteral("/pos/returns");
        QVERIFY(lookUpDemoBill());
        returns().confirmReturnSelection({ returns().orderSummary()->items.first() });
        rig.fake().on("POST", path, unreadablePage());
        // An unreadable answer gives the test a body as it was really sent while leaving the
        // return unrecorded, so the lines stay for the press that follows.
        QVERIFY(!run(returns().submit("return")));
        // As the previous build left it: the key in the preferences, by the
        // digest of the return's body, and no ledger.
        QJsonObject body = rig.fake().requestsTo(path).first().json();
        body.remove("client_return_key");
        // QJsonObject keeps its keys sorted, so this text, and with it the digest, does not depend
        // on the order in which the body was written on the wire. The client key is taken out
        // first, because the digest is what the key is found by.
        const QByteArray act = QJsonDocument(body).toJson(QJsonDocument::Compact);
        const QString digest = QString::fromLatin1(QCryptographicHash::hash(act, QCryptographicHash::Sha256).toHex());
        QVERIFY(Preferences::instance().setValue(
            ReturnController::ReturnKeysPreference, QJsonObject { { digest, QStringLiteral("kept-by-last-build") } }));
        // The submit above has already written an entry with its own key. Left there, that key
        // could be the one sent, and the test would say nothing about the preference.
        QVERIFY((*rig.db->openBox(MoneyLedger::kBox))->clear());

        DemoReturns::seed(rig.fake());
        QVERIFY(lookUpDemoBill());
        QVERIFY(run(returns().submit("return")));
        QCOMPARE(rig.fake().requestsTo(path).last().json().value("client_return_key"), QJsonValue("kept-by-last-build"));
        QCOMPARE(rig.returnAct(7001)->key, QStringLiteral("kept-by-last-build"));
        // Once the return is recorded the preference is gone, so the kept key cannot be picked up
        // again for a later return with the same contents.
        QVERIFY(!Preferences::instance().contains(ReturnController::ReturnKeysPreference));
    }

    void aSubmitOfflineSaysNetworkError()
    {
        QVERIFY(lookUpDemoBill());
        rig.cart->loadReturnItems({ returnLine(9001, 1) });
        // The port is closed only after the lookup, so that the bill is there and it is the submit
        // that fails to connect.
        rig.office.closePort();
        QVERIFY(!run(returns().submit("return")));
        QVERIFY(AppSnackbar::instance().message().startsWith("Network error: "));
        QCOMPARE(rig.returnLines(), 1);
    }

    // A second press while the first submit is on its way would refund twice.
    void aSecondSubmitWhileOneRunsIsRefused()
    {
        QVERIFY(lookUpDemoBill());
        rig.cart->loadReturnItems({ returnLine(9001, 1) });
        rig.fake().on("POST", "/pos/returns", FakeResponse::json(recorded()));
        // The submit is under way as soon as it is called, without run(). The second call
        // therefore meets a running one and ends with false, while the first is then waited for
        // and still succeeds.
        auto first = returns().submit("return");
        QVERIFY(returns().isSubmitting());
        QVERIFY(!run(returns().submit("return")));
        QVERIFY(run(std::move(first)));
        QVERIFY(!returns().isSubmitting());
        QCOMPARE(rig.fake().requestsTo("/pos/returns").size(), 1);
    }

    // The back office recorded it: a short answer must not leave the lines
    // in the cart for a second refund.
    void aRecordedReturnWithAShortAnswerStillLeavesTheCart()
    {
        QVERIFY(lookUpDemoBill());
        rig.cart->loadReturnItems({ returnLine(9001, 1) });
        // Two things are wrong with the data: the return number is missing and the amount is text.
        // The positive status alone decides that the return is recorded.
        rig.fake().on("POST", "/pos/returns",
            FakeResponse::json({ { "status", true }, { "data", QJsonObject { { "id", 9 }, { "refund_amount", "12" } } } }));
        LogCapture console;
        QVERIFY(run(returns().submit("return")));
        QCOMPARE(rig.returnLines(), 0);
        QVERIFY(console.all().contains("[ReturnController] return result: \"return_number\" is missing"));
        // Each text falls back to a dash by itself when its value is missing or unreadable, while
        // the id, which could be read, is kept. The amount "12" is not turned into a number.
        QCOMPARE(returns().resultNumberText(), QStringLiteral("—"));
        QCOMPARE(returns().resultAmountText(), QStringLiteral("—"));
        QCOMPARE(returns().resultRefundViaText(), QStringLiteral("—"));
        QCOMPARE(returns().lastResult()->id, 9);
        QVERIFY(!run(returns().submit("return"))); // nothing left to send
        QCOMPARE(rig.fake().requestsTo("/pos/returns").size(), 1);
    }

    void theResultTexts_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("amountText");
        QTest::addColumn<QString>("via");
        QTest::newRow("card") << 120.5 << "card" << "₹120.50" << "Card / Bank Reversal";
        QTest::newRow("cash") << 7.0 << "cash" << "₹7.00" << "Cash";
        // 0.125 is exact in binary, so this is a true tie: rounding half up gives 0.13, where
        // rounding to the even digit would give 0.12.
        QTest::newRow("upi") << 0.125 << "upi" << "₹0.13" << "UPI";
        QTest::newRow("store credit") << 19.99 << "store_credit" << "₹19.99" << "Store Credit";
        // A code the terminal has no label for is shown unchanged, so a new method in the back
        // office still leaves something readable on the page.
        QTest::newRow("unknown code") << 1.0 << "gift_voucher" << "₹1.00" << "gift_voucher";
    }
    void theResultTexts()
    {
        QFETCH(double, amount);
        QFETCH(QString, method);
        QVERIFY(lookUpDemoBill());
        rig.cart->loadReturnItems({ returnLine(9001, 1) });
        rig.fake().on("POST", "/pos/returns", FakeResponse::json(recorded(amount, method)));
        QSignalSpy shown(&returns(), &ReturnController::resultChanged);
        QVERIFY(run(returns().submit("return")));
        // Exactly one signal for each recorded return, so whatever listens for the result is not
        // triggered twice.
        QCOMPARE(shown.count(), 1);
        QCOMPARE(returns().resultNumberText(), QStringLiteral("RET-77"));
        QTEST(returns().resultAmountText(), "amountText");
        QTEST(returns().resultRefundViaText(), "via");
    }

    void resetLeavesOnlyTheOrdinaryLines()
    {
        QVERIFY(lookUpDemoBill());
        rig.addOrdinaryLine();
        rig.cart->loadReturnItems({ returnLine(9001, 1), returnLine(9002, 2) });
        rig.fake().on("POST", "/pos/returns", FakeResponse::json(recorded()));
        QVERIFY(run(returns().submit("exchange")));
        // The recorded exchange has already emptied the cart of return lines, so one is loaded
        // again and the method changed. Without that, the checks on both would pass even if
        // reset() left them alone.
        rig.cart->loadReturnItems({ returnLine(9001, 1) });
        returns().setRefundMethod("card");
        // Clears everything that belongs to one return: its cart lines, the bill, the last result
        // and the chosen method. The ordinary goods are the customer's purchase and stay.
        returns().reset();
        QCOMPARE(rig.returnLines(), 0);
        QCOMPARE(rig.ordinaryLines(), 1);
        QVERIFY(!returns().orderSummary());
        QVERIFY(!returns().lastResult());
        QCOMPARE(returns().refundMethod(), QStringLiteral("cash"));
    }
};

// No window is opened here, so the tests run on a core application without a display; the colours
// compared above are plain values and need none.
QTEST_GUILESS_MAIN(TestReturns)
#include "tst_returns.moc"
