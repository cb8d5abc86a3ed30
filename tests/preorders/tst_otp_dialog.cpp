/*
 * Checks the approval code dialog in two ways: as a C++ object whose methods the tests call, and
 * as an offscreen window that is read and typed into. Requests meet canned answers, and the
 * countdown moves when a test advances the rig's clock, so expiry and delayed closing can be
 * checked to the millisecond. CodeScreen ties one dialog to one page; a test opens it, enters
 * digits by key or through typeDigit, lets the window settle and then reads texts, focus and
 * enabled states. An answer has to be registered before the digit that sends the request. The
 * accepted-code test goes through ApprovalCodeHost instead and compares the cart afterwards.
 */
#include "ApprovalCodeHost.h"
#include "ApprovalRig.h"
#include "KOTTracking.h"
#include "OtpVerificationDialog.h"
#include "QmlScreenHarness.h"

#include <QQuickWindow>
#include <QtTest>

namespace {
const QString kVerify = QStringLiteral("/waiter/orders/verify-approval-otp");
const QString kResend = QStringLiteral("/waiter/orders/resend-approval-otp");

// A missing item yields a marker instead of an empty string. Otherwise a comparison with an empty
// digit box would pass when the box was not found at all.
QString shownText(QQuickItem* item)
{
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

// The dialog offscreen over a plain page.
struct CodeScreen {
    // Members are destroyed in reverse order of declaration, so the harness and its page go first.
    // Swapping these two would leave bindings reading a deleted dialog.
    std::unique_ptr<OtpVerificationDialog> code; // outlives the screen that reads it
    QmlScreenHarness harness;

    // Meant to be called once per CodeScreen: a second call would destroy the first dialog while
    // the old page is still bound to it. Returns whether the page loaded.
    bool open(const ApprovalRequest& request, const QString& requestType = QStringLiteral("remove_item"))
    {
        code = std::make_unique<OtpVerificationDialog>(request, requestType);
        // The dialog goes in as an initial property because a required QML property must be set at
        // creation, or the page fails to load.
        const bool loaded = harness.loadInline(R"(
            import QtQuick
            import Brelvo.PreOrders
            Rectangle {
                id: page
                required property OtpVerificationDialog code
                color: "#EEEEEE"
                Repeater {
                    model: [page.code]
                    delegate: Item {
                        id: slot
                        required property OtpVerificationDialog modelData
                        OtpCodeDialog { code: slot.modelData }
                    }
                }
            })",
                                 { { "code", QVariant::fromValue(code.get()) } }, { 560, 720 })
            != nullptr;
        harness.settle();
        return loaded;
    }
    QQuickItem* item(const QString& name) const { return harness.findInWindow(name); }
    QString text(const QString& name) const { return shownText(item(name)); }
    // A missing item counts as disabled, so a negated check does not prove that the item exists.
    bool enabled(const QString& name) const { return item(name) && item(name)->isEnabled(); }
    // Box numbers start at 1 while typeDigit counts from 0: box(6) shows what typeDigit(5, ...)
    // entered.
    QQuickItem* box(int number) const { return item(QStringLiteral("otpBox%1").arg(number)); }
    // Gives six entries whatever is filled in, so a result can be compared with QStringList(6,
    // QString()) for an empty dialog.
    QStringList boxes() const
    {
        QStringList out;
        for (int n = 1; n <= 6; ++n)
            out << shownText(box(n));
        return out;
    }
    // Returns 0 when no box has the focus, which is what a freshly opened dialog is expected to
    // give.
    int focusedBox() const
    {
        for (int n = 1; n <= 6; ++n)
            if (box(n) && box(n)->hasActiveFocus())
                return n;
        return 0;
    }
    void key(Qt::Key key) { QTest::keyClick(harness.window(), key); }
    // Keys go to whatever item has the focus, so a box needs the focus before the first character.
    // Each character must exist in Latin-1, since toLatin1 turns others into 0.
    void type(const QString& digits)
    {
        for (const QChar c : digits)
            QTest::keyClick(harness.window(), c.toLatin1());
    }
    // A failing QVERIFY in a helper returns from the helper alone: the test is marked failed, yet
    // the caller runs on. The folder is made first because saving an image does not create it.
    void png(const QString& name)
    {
        harness.settle();
        const QString dir = qEnvironmentVariable("BRELVO_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/screens/approvals");
        QDir().mkpath(dir);
        QVERIFY(harness.grabAndKeep(name).save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
};
}

// The manager's code dialog: what it shows, the digit boxes under the
// keyboard, the countdown on a hand-moved clock, verification and resend,
// and the cart after an accepted code.
class TestOtpDialog : public QObject {
    Q_OBJECT
    ApprovalRig rig;

private slots:
    // QTest runs init and cleanup around each data row, not once per test function, so one row's
    // clock and answers do not carry into the next.
    void init() { QVERIFY(rig.start()); }
    void cleanup() { rig.stop(); }

    void opening_data()
    {
        QTest::addColumn<int>("expiresIn");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<QString>("countdown");
        QTest::addColumn<QString>("attemptsLine"); // empty: hidden
        QTest::addColumn<QString>("png");
        QTest::newRow("299 s") << 299 << 3 << "04:59" << "" << "entry";
        // The countdown is capped at 300 seconds: 420 still opens at 05:00, whereas 299 opens at
        // 04:59.
        QTest::newRow("more than 300 s") << 420 << 3 << "05:00" << "" << "";
        QTest::newRow("two attempts") << 300 << 2 << "05:00" << "Attempts remaining: 2" << "";
        QTest::newRow("one attempt") << 300 << 1 << "05:00" << "Attempts remaining: 1" << "";
        QTest::newRow("past expiry") << -5 << 3 << "Expired" << "" << "expired";
    }
    void opening()
    {
        QFETCH(int, expiresIn);
        QFETCH(int, attempts);
        QFETCH(QString, countdown);
        QFETCH(QString, attemptsLine);
        QFETCH(QString, png);
        CodeScreen screen;
        QVERIFY(screen.open(ApprovalRig::request(expiresIn, attempts)));
        QCOMPARE(screen.text("otpSentTo"), QStringLiteral("OTP sent to Asha Rao"));
        QCOMPARE(screen.text("otpApproverPhone"), QStringLiteral("+91 98000 00000"));
        QCOMPARE(screen.text("otpSentVia"), QStringLiteral("via sms & whatsapp"));
        QCOMPARE(screen.text("otpCountdown"), countdown);
        QCOMPARE(screen.boxes(), QStringList(6, QString()));
        QCOMPARE(screen.focusedBox(), 0);
        QQuickItem* line = screen.item("otpAttempts");
        // When no attempts line is expected, an item that is hidden and one that does not exist
        // both pass.
        QCOMPARE(line && line->isVisible(), !attemptsLine.isEmpty());
        if (!attemptsLine.isEmpty()) {
            QCOMPARE(screen.text("otpAttempts"), attemptsLine);
            // The last attempt is shown in red, two attempts in orange.
            QCOMPARE(line->property("color").value<QColor>(), attempts == 1 ? QColor("#D32F2F") : QColor("#EF6C00"));
        }
        QVERIFY(!screen.enabled("otpVerify"));
        QCOMPARE(screen.enabled("otpResend"), expiresIn > 0);
        QVERIFY(screen.enabled("otpClose"));
        if (!png.isEmpty())
            screen.png(png);
        // A second later the clock reads one less, never below expired.
        rig.clock.advance(1000);
        screen.harness.settle();
        // The cap applies before the second is taken off: 420 becomes 300, then 299, shown as
        // 04:59. For -5 the result is -6, which still reads Expired and not a negative time.
        const int left = qMin(expiresIn, 300) - 1;
        QCOMPARE(screen.text("otpCountdown"),
            left <= 0 ? QStringLiteral("Expired") : QTime(0, 0).addSecs(left).toString("mm:ss"));
        // Checked last so that QML warnings raised while opening and while ticking both count.
        QVERIFY2(screen.harness.warnings().isEmpty(), qPrintable(screen.harness.warningReport()));
    }

    void countdownRunsOut()
    {
        CodeScreen screen;
        QVERIFY(screen.open(ApprovalRig::request(3)));
        screen.code->typeDigit(0, "1");
        // Three seconds less two leaves 00:01. The model is read directly here, so the window need
        // not settle first.
        rig.clock.advance(2000);
        QCOMPARE(screen.code->countdownText(), QStringLiteral("00:01"));
        rig.clock.advance(1000);
        QVERIFY(screen.code->isExpired());
        // At zero the countdown must stop its own timer, otherwise it would keep firing on a
        // dialog that has nothing left to count.
        QCOMPARE(rig.clock.pendingTimers(), 0);
        screen.harness.settle();
        QCOMPARE(screen.text("otpCountdown"), QStringLiteral("Expired"));
        QVERIFY(!screen.enabled("otpResend"));
        // Running out on the local clock leaves the dialog open. It is the server's expired answer
        // that closes it, as reportedExpiryCloses shows.
        QVERIFY(screen.code->isOpen());
    }

    void verifyButton_data()
    {
        // The rows after the first each take away one condition: the sixth digit, the attempts, or
        // the time left.
        QTest::addColumn<QString>("digits");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<int>("expiresIn");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("six digits") << "123456" << 3 << 300 << true;
        QTest::newRow("five digits") << "12345" << 3 << 300 << false;
        QTest::newRow("no attempts left") << "123456" << 0 << 300 << false;
        QTest::newRow("expired") << "123456" << 3 << 0 << false;
    }
    void verifyButton()
    {
        QFETCH(QString, digits);
        QFETCH(int, attempts);
        QFETCH(int, expiresIn);
        QFETCH(bool, enabled);
        // The answer is a refusal, so the dialog stays open and its buttons can still be read
        // after the verification.
        rig.fake().on("POST", kVerify, raw(200, R"({"success":false})"));
        CodeScreen screen;
        QVERIFY(screen.open(ApprovalRig::request(expiresIn, attempts)));
        // Box 6 first: an incomplete code verifies nothing.
        if (digits.size() == 6)
            screen.code->typeDigit(5, digits.right(1));
        // For a six-digit row box 6 is already filled, so this loop completes the code with box 5.
        // That must send nothing, because the request starts from an entry in box 6 and not from
        // the code becoming complete.
        for (int i = 0; i < qMin<int>(digits.size(), 5); ++i)
            screen.code->typeDigit(i, digits.mid(i, 1));
        screen.harness.settle();
        QCOMPARE(screen.enabled("otpVerify"), enabled);
        QCOMPARE(screen.code->canVerify(), enabled);
        QVERIFY(rig.fake().requestsTo(kVerify).isEmpty());
        if (digits.size() < 6)
            return;
        // Box 6 starts a verification only when the button could.
        screen.code->typeDigit(5, QString());
        // Box 6 was emptied just before, so this digit is a new entry in it while the other five
        // boxes are full.
        screen.code->typeDigit(5, QStringLiteral("9"));
        if (enabled)
            QTRY_COMPARE_WITH_TIMEOUT(rig.fake().requestsTo(kVerify).size(), 1, 10000);
        else
            QVERIFY(!screen.code->isVerifying());
        QTRY_VERIFY_WITH_TIMEOUT(!screen.code->isVerifying(), 10000);
        QCOMPARE(rig.fake().requestsTo(kVerify).size(), enabled ? 1 : 0);
        QVERIFY(screen.enabled("otpResend") == (expiresIn > 0));
    }

    // The digits under the keyboard: the focus follows, Backspace in an
    // empty box empties the one before, a letter is dropped, and a digit in
    // box 6 verifies; the close button waits for the answer.
    void typingVerifies()
    {
        FakeResponse held = FakeResponse::json(QJsonObject { { "success", true } });
        // The held answer keeps the request in flight until releaseHeld, which leaves time to
        // check the verifying state without racing the reply.
        held.held = true;
        rig.fake().on("POST", kVerify, held);
        CodeScreen screen;
        QVERIFY(screen.open(ApprovalRig::request()));
        screen.box(1)->forceActiveFocus();
        screen.type("12");
        QCOMPARE(screen.focusedBox(), 3);
        // After "12" the focus is in the empty box 3. Backspace there clears box 2 and moves the
        // focus back to it, leaving just the "1".
        screen.key(Qt::Key_Backspace);
        QCOMPARE(screen.boxes(), (QStringList { "1", "", "", "", "", "" }));
        QCOMPARE(screen.focusedBox(), 2);
        screen.key(Qt::Key_A);
        QCOMPARE(screen.boxes().at(1), QString());
        // The dropped letter did not move the focus, so these five digits land in boxes 2 to 6 and
        // the last one sends the code.
        screen.type("23456");
        QCOMPARE(screen.boxes(), (QStringList { "1", "2", "3", "4", "5", "6" }));
        QTRY_COMPARE_WITH_TIMEOUT(rig.fake().requestsTo(kVerify).size(), 1, 10000);
        // The body is compared byte for byte, so key order and spacing count too. QJsonObject
        // writes its keys sorted, which puts approval_request_id before otp_code.
        QCOMPARE(rig.fake().requestsTo(kVerify).first().body, QByteArray(R"({"approval_request_id":9,"otp_code":"123456"})"));
        QVERIFY(screen.code->isVerifying());
        screen.harness.settle();
        QVERIFY(!screen.enabled("otpVerify"));
        QVERIFY(screen.item("otpVerifySpinner")->isVisible());
        QVERIFY2(!screen.enabled("otpClose"), "closing now would lose an approved change");
        // Calling close() directly is ignored as well while a verification runs, so the rule does
        // not rest on the disabled button alone.
        screen.code->close();
        QVERIFY(screen.code->isOpen());
        screen.png("verifying");
        // The spy must exist before the answer is released, or the finished signal could be
        // missed.
        QSignalSpy finished(screen.code.get(), &OtpVerificationDialog::finished);
        rig.fake().releaseHeld();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QCOMPARE(finished.first().first().toBool(), true);
        QVERIFY(!screen.code->isOpen());
    }

    void rejected_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("attemptsAfter");
        QTest::addColumn<QString>("png");
        QTest::newRow("one attempt left") << QByteArray(R"({"success":false,"message":"Wrong code","attempts_remaining":1})") << 1
                                          << "one-attempt-left";
        QTest::newRow("no attempts in the answer") << QByteArray(R"({"success":false,"message":"Wrong code"})") << 2 << "";
        // The answer claims success but its order id is not a number. It is treated as a failure,
        // and the attempts stay at 2 because the answer gives no new count.
        QTest::newRow("unreadable answer") << QByteArray(R"({"success":true,"data":{"order":{"id":"x"}}})") << 2 << "";
    }
    void rejected()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, attemptsAfter);
        QFETCH(QString, png);
        rig.fake().on("POST", kVerify, raw(200, answer));
        CodeScreen screen;
        QVERIFY(screen.open(ApprovalRig::request(300, 2)));
        screen.box(1)->forceActiveFocus();
        screen.type("111111");
        // Waiting for the verification to end and for box 6 to empty makes sure the rejection has
        // been worked through before boxes and focus are compared.
        QTRY_VERIFY_WITH_TIMEOUT(!screen.code->isVerifying() && screen.boxes().at(5).isEmpty(), 10000);
        QCOMPARE(screen.boxes(), QStringList(6, QString()));
        QCOMPARE(screen.focusedBox(), 1);
        QCOMPARE(screen.code->attemptsRemaining(), attemptsAfter);
        QCOMPARE(screen.text("otpAttempts"), QStringLiteral("Attempts remaining: %1").arg(attemptsAfter));
        QVERIFY(screen.code->isOpen());
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Error"));
        if (!png.isEmpty())
            screen.png(png);
        QVERIFY2(screen.harness.warnings().isEmpty(), qPrintable(screen.harness.warningReport()));
    }

    void reportedExpiryCloses()
    {
        rig.fake().on("POST", kVerify, raw(200, R"({"success":false,"expired":true,"message":"Expired"})"));
        CodeScreen screen;
        QVERIFY(screen.open(ApprovalRig::request()));
        QSignalSpy finished(screen.code.get(), &OtpVerificationDialog::finished);
        for (int i = 0; i < 6; ++i)
            screen.code->typeDigit(i, "7");
        QTRY_VERIFY_WITH_TIMEOUT(!screen.code->isVerifying() && AppSnackbar::instance().title() == "OTP Expired", 10000);
        QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("Please request a new approval"));
        // The dialog closes 2000 ms after the expired answer on the rig's clock, leaving time to
        // read the message: nothing at 1999, finished(false) one millisecond later.
        rig.clock.advance(1999);
        QVERIFY(finished.isEmpty());
        rig.clock.advance(1);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), false);
    }

    void resend_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("countdown");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<bool>("closes");
        // A resent code starts over with 300 seconds and 3 attempts. A refusal leaves the 100
        // seconds (01:40) and the single attempt as they were.
        QTest::newRow("resent") << QByteArray(R"({"success":true})") << "05:00" << 3 << false;
        QTest::newRow("expired") << QByteArray(R"({"success":false,"expired":true})") << "Expired" << 1 << true;
        QTest::newRow("refused") << QByteArray(R"({"success":false,"message":"Slow down"})") << "01:40" << 1 << false;
    }
    void resend()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, countdown);
        QFETCH(int, attempts);
        QFETCH(bool, closes);
        rig.fake().on("POST", kResend, raw(200, answer));
        CodeScreen screen;
        QVERIFY(screen.open(ApprovalRig::request(100, 1)));
        screen.code->typeDigit(0, "4");
        QSignalSpy finished(screen.code.get(), &OtpVerificationDialog::finished);
        QCoro::waitFor(screen.code->resendTask());
        QCOMPARE(rig.fake().requestsTo(kResend).first().body, QByteArray(R"({"approval_request_id":9})"));
        QCOMPARE(screen.code->countdownText(), countdown);
        QCOMPARE(screen.code->attemptsRemaining(), attempts);
        // The digit typed before the resend is cleared only when the resend succeeded. After an
        // expired or refused answer it is still there.
        QCOMPARE(screen.code->otpCode().isEmpty(), answer.startsWith(R"({"success":true)"));
        // Two seconds serve both cases: the delayed close after an expired answer has come due,
        // and otherwise the countdown has moved from 300 to 298 or from 100 to 98.
        rig.clock.advance(2000);
        QCOMPARE(finished.size(), closes ? 1 : 0);
        if (!closes)
            QCOMPARE(screen.code->remainingSeconds(), countdown == "05:00" ? 298 : 98);
    }

    void acceptedCode_data()
    {
        QTest::addColumn<QString>("requestType");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("lines"); // "id x quantity" after
        // An ended order comes back with an empty item list. Taking that list over would empty the
        // cart, so the lines are expected to stay.
        QTest::newRow("cancelled order") << "cancel_order"
                                         << QByteArray(R"({"success":true,"data":{"order":{"id":812,"status":16,"order_items":[]}}})")
                                         << QStringList { "7x3", "8x1" };
        QTest::newRow("rejected order") << "cancel_order"
                                        << QByteArray(R"({"success":true,"data":{"order":{"id":812,"status":19,"order_items":[]}}})")
                                        << QStringList { "7x3", "8x1" };
        QTest::newRow("no updated order") << "remove_item" << QByteArray(R"({"success":true})") << QStringList { "7x3", "8x1" };
        // Item 8 is absent from the returned order, so its cart line must go while item 7 keeps
        // quantity 3.
        QTest::newRow("line removed")
            << "remove_item"
            << QByteArray(R"({"success":true,"data":{"order":{"id":812,"status":4,"order_items":[{"id":507,"item_id":7,"quantity":3,"kitchen_status":1}]}}})")
            << QStringList { "7x3" };
        // The returned order says quantity 1 for item 7 where the cart has 3, so the result 7x1
        // proves that the server's quantities were taken over.
        QTest::newRow("discount on an open order")
            << "apply_discount"
            << QByteArray(R"({"success":true,"data":{"order":{"id":812,"status":4,"order_items":[{"id":507,"item_id":7,"quantity":1,"kitchen_status":5},{"id":508,"item_id":8,"quantity":1}]}}})")
            << QStringList { "7x1", "8x1" };
    }
    void acceptedCode()
    {
        QFETCH(QString, requestType);
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, lines);
        rig.fake().on("POST", kVerify, raw(200, answer));
        Product seven;
        seven.id = "7";
        seven.name = "Dal";
        seven.status = "5";
        seven.flatPrice = "100.00";
        Product eight = seven;
        eight.id = "8";
        rig.cart->addToCart(seven);
        rig.cart->updateLine(0, [](CartItem& l) { l.quantity = 3; });
        rig.cart->addToCart(eight);
        // Tracking is set for item 8 because one row removes that line. The check at the end
        // expects the tracking entry to survive even then.
        rig.cart->updateKOTTracking("8", "KOT-8", 1);
        // Through the host, as the terminal opens it.
        QmlScreenHarness harness;
        QVERIFY(harness.loadInline(R"(
            import QtQuick
            import Brelvo.PreOrders
            Rectangle {
                color: "#EEEEEE"
                ApprovalCodeLayer { anchors.fill: parent }
            })",
            {}, { 560, 720 }));
        // The task is kept and not awaited yet, since it finishes with the dialog. Waiting here
        // would block before a digit could be typed.
        auto asking = ApprovalCodeHost::ask(ApprovalRig::request(), requestType);
        harness.settle();
        OtpVerificationDialog* code = ApprovalCodeHost::instance().dialog();
        QVERIFY(code);
        QVERIFY(harness.findInWindow("otpCodeDialog") && harness.findInWindow("otpCodeDialog")->isVisible());
        for (int i = 0; i < 6; ++i)
            code->typeDigit(i, "1");
        QVERIFY(QCoro::waitFor(std::move(asking)));
        QStringList after;
        for (const CartItem& l : rig.cart->items())
            after << l.id + QLatin1Char('x') + QString::number(l.quantity);
        QCOMPARE(after, lines);
        QCOMPARE(rig.cart->kotTracking().contains("8"), true);
        harness.settle();
        QVERIFY(!ApprovalCodeHost::instance().dialog());
        // Whether the host's layer destroys the closed dialog or just hides it does not matter
        // here; either passes.
        QVERIFY(!harness.findInWindow("otpCodeDialog") || !harness.findInWindow("otpCodeDialog")->isVisible());
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }
};

// The test class is declared in this source file, so the moc output has to be included after it
// for the meta-object to be built.
QTEST_MAIN(TestOtpDialog)
#include "tst_otp_dialog.moc"
