// The split payment dialog: the remainder filling, the balance line, when
// it may be confirmed, and the screen with two, three and over-paid lines.
#include "QmlScreenHarness.h"
#include "ScreenItems.h"
#include "SplitPaymentController.h"

#include <QQuickItem>
#include <QtTest>

namespace {
const QUrl kSplitPaymentDialogDialog(QStringLiteral("qrc:/Brelvo/CartPanel/qml/SplitPaymentDialog.qml"));

// The key clicks go to the window, not to an item, so the caller must first give the target field
// active focus. Characters outside Latin-1 turn into 0 in toLatin1(), which limits the text to
// plain characters.
void type(QmlScreenHarness& harness, const QString& text)
{
    for (const QChar c : text)
        QTest::keyClick(harness.window(), c.toLatin1());
}
}

// The arithmetic is tested on the controller alone; the screen tests then check that the QML
// fields, button and label follow that controller.
class TestSplitPaymentDialog : public QObject {
    Q_OBJECT

private slots:
    void amounts_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<QStringList>("typed"); // "method=text", in order
        QTest::addColumn<QString>("cardText");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<bool>("red");
        QTest::addColumn<bool>("valid");
        // Only cash is typed, so card receives the rest: 500 - 200 = 300. A whole amount is
        // written without decimals.
        QTest::newRow("200 of 500 fills 300") << 500.0 << QStringList { "cash=200" } << "300" << "Remaining" << "₹0.00" << false << true;
        // Nothing is left for card, so its field stays empty instead of showing 0. The balance is
        // zero, yet a split with an amount on one method can't be confirmed.
        QTest::newRow("all on one method") << 500.0 << QStringList { "cash=500" } << "" << "Remaining" << "₹0.00" << false << false;
        // 600 - 500 = 100 too much. The label changes and the amount is shown without a minus
        // sign, while card gets no negative filling.
        QTest::newRow("over-paid") << 500.0 << QStringList { "cash=600" } << "" << "Over by" << "₹100.00" << true << false;
        // 500.004 - 300 - 200 leaves 0.004, which rounds to 0.00 and counts as settled. With the
        // next row this puts the tolerance between 0.004 and 0.01.
        QTest::newRow("remainder 0.004 settled") << 500.004 << QStringList { "cash=300", "card=200" } << "200" << "Remaining" << "₹0.00" << false << true;
        QTest::newRow("remainder 0.01 open") << 500.01 << QStringList { "cash=300", "card=200" } << "200" << "Remaining" << "₹0.01" << true << false;
        // The rest is 300.5, written with two decimals as 300.50, unlike the plain 300 of the
        // first row.
        QTest::newRow("a fraction fills two decimals") << 500.0 << QStringList { "cash=199.5" } << "300.50" << "Remaining" << "₹0.00" << false << true;
        // Doubles near 1e20 lie 16384 apart, so taking off 200 gives 1e20 again and card shows the
        // full total. The number exceeds any 64-bit integer, so its text can't be made by way of
        // one.
        QTest::newRow("total beyond 64 bits")
            << 1e20 << QStringList { "cash=200" } << "100000000000000000000.00"
            << "Remaining"
            << "₹0.00" << false << true;
        // Emptying cash hands the whole 500 back to card. As with a single typed amount, the
        // balance is zero but the split is not valid.
        QTest::newRow("cleared field gives back") << 500.0 << QStringList { "cash=200", "cash=" } << "500" << "Remaining" << "₹0.00" << false << false;
    }
    void amounts()
    {
        QFETCH(double, total);
        QFETCH(QStringList, typed);
        QFETCH(QString, cardText);
        QFETCH(QString, label);
        QFETCH(QString, balance);
        QFETCH(bool, red);
        QFETCH(bool, valid);
        SplitPaymentController split({ "cash", "card" }, total);
        for (const QString& entry : typed) {
            const QString method = entry.section('=', 0, 0);
            split.setFocused(method, true);
            // Section 1 runs to the end of the entry, so "cash=" yields an empty text, which
            // stands for a cleared field.
            split.edit(method, entry.section('=', 1));
        }
        split.setFocused(QStringLiteral("cash"), false);
        // When card was typed last, its text is the input itself and not a filling, so the column
        // is not compared in those rows.
        if (!typed.last().startsWith(QLatin1String("card")))
            QCOMPARE(split.textOf(QStringLiteral("card")), cardText);
        QCOMPARE(split.balanceLabel(), label);
        QCOMPARE(split.balanceText(), balance);
        QCOMPARE(split.balanceRed(), red);
        QCOMPARE(split.valid(), valid);
        // confirm() must refuse an invalid split by itself and not rely on the button being
        // disabled.
        QCOMPARE(split.confirm(), valid);
        if (valid)
            QCOMPARE(split.result().size(), 2);
    }

    void existingLinesOpenAsTyped()
    {
        // The lines come in another order than the methods and are matched by method name. They
        // add up to 500.50 of 600, and the open 99.50 is not filled into online.
        SplitPaymentController split({ "cash", "card", "online" }, 600, { { "card", 250.5 }, { "cash", 250 } });
        QCOMPARE(split.textOf(QStringLiteral("cash")), QStringLiteral("250"));
        QCOMPARE(split.textOf(QStringLiteral("card")), QStringLiteral("250.50"));
        QCOMPARE(split.textOf(QStringLiteral("online")), QString());
        QVERIFY(split.removable());
        // Toggling needs more than two methods; the third can go.
        split.remove(QStringLiteral("online"));
        QCOMPARE(split.methods(), QStringList({ "cash", "card" }));
        split.toggleMethod(QStringLiteral("cash"));
        QCOMPARE(split.methods().size(), 2);
    }

    void screens_data()
    {
        QTest::addColumn<QStringList>("methods");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("png");
        QTest::newRow("two lines") << QStringList { "cash", "card" } << "200" << "split-two";
        // With 150 typed, 350 is open across two untouched methods. The test sets no literal text
        // for them and compares the screen with the controller.
        QTest::newRow("three lines") << QStringList { "cash", "card", "online" } << "150" << "split-three";
        QTest::newRow("over-paid") << QStringList { "cash", "card" } << "600" << "split-over";
    }
    void screens()
    {
        QFETCH(QStringList, methods);
        QFETCH(QString, typed);
        QFETCH(QString, png);
        // Declared before the harness so that it is destroyed after it: the QML side holds a plain
        // pointer to this object.
        SplitPaymentController split(methods, 500);
        QmlScreenHarness harness;
        QVERIFY(harness.load(kSplitPaymentDialogDialog, { { "controller", QVariant::fromValue(&split) } }, { 460, 480 }));
        harness.settle();
        QQuickItem* cash = inWindow(harness, QStringLiteral("splitAmount_cash"));
        QVERIFY(cash);
        cash->forceActiveFocus();
        type(harness, typed);
        harness.settle();
        QCOMPARE(cash->property("text").toString(), typed);
        // Button and label are compared with the controller's values, which checks the bindings;
        // the values themselves are covered by amounts().
        QCOMPARE(inWindow(harness, QStringLiteral("splitConfirm"))->isEnabled(), split.valid());
        QCOMPARE(inWindow(harness, QStringLiteral("splitBalanceLabel"))->property("text").toString(), split.balanceLabel());
        if (typed == QLatin1String("200"))
            QCOMPARE(inWindow(harness, QStringLiteral("splitAmount_card"))->property("text").toString(), QStringLiteral("300"));
        // The picture is saved before the warnings are checked, so a run that fails on a QML
        // warning still leaves one to look at.
        savePng(harness, png);
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    void thirdDecimalAndLettersAreRefused()
    {
        SplitPaymentController split({ "cash", "card" }, 500);
        QmlScreenHarness harness;
        QVERIFY(harness.load(kSplitPaymentDialogDialog, { { "controller", QVariant::fromValue(&split) } }, { 460, 420 }));
        harness.settle();
        QQuickItem* cash = inWindow(harness, QStringLiteral("splitAmount_cash"));
        cash->forceActiveFocus();
        // The keys arrive one at a time: 12.34 is accepted, then the 5 is refused as a third
        // decimal and the x as a letter.
        type(harness, QStringLiteral("12.345x"));
        harness.settle();
        QCOMPARE(cash->property("text").toString(), QStringLiteral("12.34"));
        QCOMPARE(split.textOf(QStringLiteral("cash")), QStringLiteral("12.34"));
        QCOMPARE(SplitPaymentController::filterAmount(QStringLiteral("12.345")), QStringLiteral("12.34"));
        // The filter cuts at the first character that doesn't fit. Skipping the letter instead
        // would join the digits to 71, a different amount.
        QCOMPARE(SplitPaymentController::filterAmount(QStringLiteral("7a1")), QStringLiteral("7"));
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }
};

// The screen tests need a GUI application for windows and key events. The moc include below is
// required because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestSplitPaymentDialog)
#include "tst_split_payment_dialog.moc"
