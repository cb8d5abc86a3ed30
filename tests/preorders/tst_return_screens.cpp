// The lookup dialog, the item sheet and the result page offscreen over a
// fake back office: what each shows in its states, driven by taps and keys,
// with a grab of each in build/screens/returns.

#include "QmlScreenHarness.h"
#include "ReturnItemSheetController.h"
#include "ReturnsTestRig.h"
#include "VisualItems.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>

namespace {
// The selling screen's two return popups over a plain page.
const QByteArray kPopups = R"(
import QtQuick
import Brelvo.PreOrders
Rectangle {
    id: page
    required property ReturnController controller
    color: "#F5F5F5"
    ReturnLookupDialog { controller: page.controller }
    ReturnItemSheet { controller: page.controller }
}
)";

// QVERIFY inside a helper records the failure and leaves only the helper, so a grab that cannot be
// saved fails the test while the caller runs on. Without BRELVO_BINARY_DIR the pictures go under
// the system's temporary directory.
void saveReturnsPng(QmlScreenHarness& harness, const QString& name)
{
    const QString dir = qEnvironmentVariable("BRELVO_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/screens/returns");
    QDir().mkpath(dir);
    QVERIFY(harness.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

// Walks up the parents because an item's own opacity stays 1 inside a fully transparent parent. A
// partly faded item already counts as on screen, so a wait on this can end before a popup's
// transition does.
bool onScreen(QQuickItem* item)
{
    // A null item counts as off screen, so `!onScreen(item("x"))` also passes when nothing carries
    // that name. Pair a negative check with a positive one elsewhere to catch a renamed item.
    if (!item || item->width() <= 0)
        return false;
    for (QQuickItem* i = item; i; i = i->parentItem())
        if (!i->isVisible() || i->opacity() == 0)
            return false;
    return true;
}
}

// Each test gets a freshly started rig, but the harness stays null until the test calls
// loadPopups() or, for the result page, builds its own. item(), text() and tap() go through the
// harness, so none of them may run before that.
class TestReturnScreens : public QObject {
    Q_OBJECT
    ReturnsTestRig rig;
    std::unique_ptr<QmlScreenHarness> harness;

    ReturnController& returns() { return *rig.returns; }
    QQuickItem* item(const QString& name) const { return harness->findInWindow(name); }
    // A missing item gives a marker with its name instead of a crash, so the failed comparison
    // says which item was not there.
    QString text(const QString& name) const
    {
        QQuickItem* found = item(name);
        return found ? found->property("text").toString() : QStringLiteral("<none: %1>").arg(name);
    }
    // Sends a real click to the window at the target's centre, not to the item, so whatever lies
    // on top at that point receives it. The position is read once, which is why callers wait for
    // popups and layouts to come to rest first.
    void tap(QQuickItem* target)
    {
        QVERIFY(target);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(harness->window(), Qt::LeftButton, {}, centre.toPoint());
    }
    // The controller is handed over as the page's required property, so the screen works on the
    // same object the test drives through returns().
    void loadPopups()
    {
        harness = std::make_unique<QmlScreenHarness>();
        QVERIFY2(harness->loadInline(kPopups, { { "controller", QVariant::fromValue(rig.returns.get()) } }),
            qPrintable(harness->warningReport()));
    }
    // The dialog's lookup through its field and Enter, to the item sheet.
    void openSheet(bool exchange)
    {
        // Runs the whole path the cashier takes: open, type, look up, sheet. The lookup answer
        // must already be set on the fake, since a bill that is not found would leave the dialog
        // open and the waits would time out.
        returns().openLookup(exchange);
        QTRY_VERIFY(onScreen(item("billNumberField")));
        item("billNumberField")->setProperty("text", "ORD-2026-0001");
        tap(item("lookupButton"));
        QTRY_VERIFY(onScreen(item("returnItemSheet")));
        QTRY_VERIFY(!onScreen(item("returnLookupDialog")));
        // Both popups done moving: the sheet open, the dialog gone.
        QObject* sheetPopup = harness->root()->findChild<QObject*>(QStringLiteral("returnItemSheetPopup"));
        // The popups are looked up as plain QObjects because a Qt Quick Controls popup is not
        // itself an item, so item() serves only for what is inside it.
        QObject* lookupPopup = harness->root()->findChild<QObject*>(QStringLiteral("returnLookupPopup"));
        QVERIFY(sheetPopup && lookupPopup);
        // "opened" turns true only after the entering transition and "visible" turns false only
        // after the leaving one. A tap before either could land on a card still moving or on the
        // dialog.
        QTRY_VERIFY(sheetPopup->property("opened").toBool());
        QTRY_VERIFY(!lookupPopup->property("visible").toBool());
    }

private slots:
    void init() { QVERIFY(rig.start()); }
    // The QML is bound to the rig's controller, so the screen is dropped before the rig stops.
    void cleanup()
    {
        harness.reset(); // fails the test on any QML warning it recorded
        rig.stop();
    }

    // One dialog is taken through its states in order, and the later steps lean on the earlier
    // ones: the request count of 1 in the busy step also proves that the blank Enter sent nothing.
    void lookupDialogIdleBusyAndError()
    {
        loadPopups();
        QVERIFY(!onScreen(item("returnLookupDialog")));
        returns().openLookup(false);
        QTRY_VERIFY(onScreen(item("returnLookupDialog")));
        // Key clicks go to the window and reach whichever item has the focus, so Enter tests the
        // field only once the focus is there.
        QTRY_VERIFY(item("billNumberField")->hasActiveFocus());
        QCOMPARE(text("lookupTitle"), QStringLiteral("Return — Enter Bill No."));
        QCOMPARE(item("billNumberField")->property("placeholderText").toString(), QStringLiteral("e.g. ORD-2026-0001"));
        QCOMPARE(text("lookupButton"), QStringLiteral("Look Up"));
        QVERIFY(!onScreen(item("lookupError")));
        harness->settle();
        saveReturnsPng(*harness, "return-lookup-idle");

        // Enter on a blank field sends nothing and shows nothing.
        item("billNumberField")->setProperty("text", "   ");
        QTest::keyClick(harness->window(), Qt::Key_Return);
        harness->settle();
        QVERIFY(rig.fake().requests().isEmpty());
        QVERIFY(!onScreen(item("lookupError")));

        // An answer that never comes holds the dialog in its busy state, so the label and the
        // disabled button can be read and grabbed without racing the reply.
        rig.fake().on("GET", "/pos/returns/lookup", [] {
            FakeResponse silent;
            silent.neverAnswer = true;
            return silent;
        }());
        item("billNumberField")->setProperty("text", "ORD-2026-0001");
        tap(item("lookupButton"));
        QTRY_COMPARE(text("lookupButton"), QStringLiteral("Looking up..."));
        QVERIFY(!item("lookupButton")->isEnabled());
        QTRY_COMPARE(rig.fake().requests().size(), 1);
        saveReturnsPng(*harness, "return-lookup-busy");

        // Cancel closes; the next opening is an exchange that misses.
        tap(item("lookupCancel"));
        QTRY_VERIFY(!onScreen(item("returnLookupDialog")));
        QVERIFY(!returns().lookupOpen());
        // Puts the demo answers back in place of the silent one, or the exchange lookup below
        // would hang as well.
        DemoReturns::seed(rig.fake());
        returns().openLookup(true);
        QTRY_VERIFY(onScreen(item("returnLookupDialog")));
        QCOMPARE(text("lookupTitle"), QStringLiteral("Exchange — Enter Bill No."));
        // The first lookup was never answered, so the idle label and the empty field show that
        // cancelling and opening again cleared the busy state and the typed number.
        QCOMPARE(text("lookupButton"), QStringLiteral("Look Up"));
        QCOMPARE(item("billNumberField")->property("text").toString(), QString());
        item("billNumberField")->setProperty("text", "ORD-2025-0999");
        QTRY_VERIFY(item("billNumberField")->hasActiveFocus());
        QTest::keyClick(harness->window(), Qt::Key_Return);
        QTRY_VERIFY(onScreen(item("lookupError")));
        QCOMPARE(text("lookupErrorText"), QStringLiteral("No order found with bill number ORD-2025-0999"));
        QVERIFY(onScreen(item("returnLookupDialog")));
        saveReturnsPng(*harness, "exchange-lookup-error");
    }

    void aFoundBillOpensTheSheet()
    {
        loadPopups();
        openSheet(false);
        QCOMPARE(text("sheetTitle"), QStringLiteral("Return — ORD-2026-0001"));
        QCOMPARE(text("selectedCount"), QStringLiteral("0 item(s) selected"));
        QCOMPARE(text("creditText"), QStringLiteral("Credit: ₹0.00"));
        QVERIFY(!item("confirmReturnLines")->isEnabled());
        QVERIFY(onScreen(item("returnLine0")));
        QVERIFY(onScreen(item("returnLine1")));
        // The demo bill has three lines, but the third cannot be returned, so it gets no card.
        QVERIFY(!item("returnLine2"));

        // Tap the first card, raise it to 2; tick the second by its card.
        tap(item("returnLine0"));
        // The stepper appears only on a ticked card, so the first tap has to take effect before
        // "increase" can be pressed.
        QTRY_VERIFY(onScreen(visualItem(item("returnLine0"), "quantityStepper")));
        harness->settle(); // the row lays the stepper out
        tap(visualItem(item("returnLine0"), "increase"));
        tap(item("returnLine1"));
        // The count is of lines, not units: 2 of the first and 1 of the second still read "2
        // item(s)". The credit is 2 × 50.00 + 1 × 19.99 = 119.99.
        QTRY_COMPARE(text("selectedCount"), QStringLiteral("2 item(s) selected"));
        QCOMPARE(text("creditText"), QStringLiteral("Credit: ₹119.99"));
        QCOMPARE(visualItem(item("returnLine0"), "quantity")->property("text").toString(), QStringLiteral("2"));
        QVERIFY(item("confirmReturnLines")->isEnabled());
        harness->settle();
        saveReturnsPng(*harness, "return-sheet-two-ticked");

        tap(item("confirmReturnLines"));
        QTRY_VERIFY(!onScreen(item("returnItemSheet")));
        QCOMPARE(rig.returnLines(), 2);
    }

    void anExchangeSheet()
    {
        loadPopups();
        openSheet(true);
        QCOMPARE(text("sheetTitle"), QStringLiteral("Exchange — ORD-2026-0001"));
        QCOMPARE(text("confirmReturnLines"), QStringLiteral("Load & Add Exchange Items"));
        tap(item("returnLine1"));
        QTRY_COMPARE(text("selectedCount"), QStringLiteral("1 item(s) selected"));
        harness->settle();
        saveReturnsPng(*harness, "exchange-sheet");
        // Closing another way leaves the cart as it was.
        QTest::keyClick(harness->window(), Qt::Key_Escape);
        QTRY_VERIFY(!onScreen(item("returnItemSheet")));
        // The popup leaving the screen and the controller dropping its sheet are waited for
        // separately, as one need not happen in the same moment as the other.
        QTRY_VERIFY(!returns().sheet());
        QCOMPARE(rig.returnLines(), 0);
    }

    void aSheetWithNothingReturnable()
    {
        QJsonObject data = DemoReturns::billData();
        // Keeps only the third demo line, the one that cannot be returned. The bill is still
        // found, so the sheet opens and has to explain itself instead of the dialog showing an
        // error.
        data.insert("items", QJsonArray { data.value("items").toArray().at(2) });
        rig.fake().on("GET", "/pos/returns/lookup", FakeResponse::json({ { "status", true }, { "data", data } }));
        loadPopups();
        openSheet(false);
        QVERIFY(onScreen(item("noReturnableItems")));
        QCOMPARE(text("noReturnableItems"), QStringLiteral("No returnable items in this order."));
        QCOMPARE(text("selectedCount"), QStringLiteral("0 item(s) selected"));
        QCOMPARE(text("creditText"), QStringLiteral("Credit: ₹0.00"));
        QVERIFY(!item("confirmReturnLines")->isEnabled());
        saveReturnsPng(*harness, "return-sheet-empty");
    }

    void theResultPage_data()
    {
        QTest::addColumn<bool>("exchange");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("png");
        QTest::newRow("return by card") << false << "card" << "Return Processed" << "return-result";
        // A code without a label of its own is shown as it came. The empty picture name means no
        // grab is saved for this row.
        QTest::newRow("return by an unknown method") << false << "voucher" << "Return Processed" << "";
        QTest::newRow("exchange") << true << "store_credit" << "Exchange Recorded" << "exchange-result";
    }
    void theResultPage()
    {
        QFETCH(bool, exchange);
        QFETCH(QString, method);
        QFETCH(QString, png);
        QVERIFY(run(returns().lookupOrder("ORD-2026-0001")));
        // submit() takes its lines from the cart, so the first line of the bill is put there
        // directly, without the dialog or the sheet.
        rig.cart->loadReturnItems({ returns().orderSummary()->items.first().selectionRecord() });
        // The answer says "return" in the exchange row too, so the exchange title checked below
        // cannot come from the answer's return_type.
        rig.fake().on("POST", "/pos/returns",
            FakeResponse::json({ { "status", true },
                { "data",
                    QJsonObject { { "id", 4 }, { "return_number", "RET-2026-0004" }, { "return_type", "return" },
                        { "refund_method", method }, { "refund_amount", 120.5 }, { "status", "completed" } } } }));
        QVERIFY(run(returns().submit(exchange ? "exchange" : "return")));
        QStringList went;
        // The callbacks only note their names, so the page stays put and both buttons can be
        // tapped on the same screen. The list then proves that each button fires its own callback
        // once.
        returns().setNavigation({ [&] { went << "back"; }, [&] { went << "new"; } });

        harness = std::make_unique<QmlScreenHarness>();
        QVERIFY2(harness->load(QUrl("qrc:/Brelvo/PreOrders/qml/ReturnSuccessScreen.qml"),
                     { { "controller", QVariant::fromValue(rig.returns.get()) }, { "isExchange", exchange } }, { 1280, 800 }),
            qPrintable(harness->warningReport()));
        harness->settle();
        QTEST(text("resultTitle"), "title");
        QCOMPARE(text("returnNumber"), QStringLiteral("RET-2026-0004"));
        QCOMPARE(text("refundAmountValue"), QStringLiteral("₹120.50"));
        // The refund method and the exchange credit exclude each other: a return shows how the
        // money goes back, an exchange shows the credit and its note.
        QCOMPARE(onScreen(item("refundVia")), !exchange);
        QCOMPARE(onScreen(item("exchangeCredit")), exchange);
        QCOMPARE(onScreen(item("exchangeNote")), exchange);
        if (exchange)
            QCOMPARE(text("exchangeCreditValue"), QStringLiteral("₹120.50"));
        else
            QCOMPARE(text("refundViaValue"), method == "card" ? QStringLiteral("Card / Bank Reversal") : method);
        if (!png.isEmpty())
            saveReturnsPng(*harness, png);
        tap(item("backToPosButton"));
        tap(item("newReturnButton"));
        QCOMPARE(went, (QStringList { "back", "new" }));
    }
};

// A full GUI application is needed here because the tests open a Quick window. The moc include
// follows because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestReturnScreens)
#include "tst_return_screens.moc"
