#include "AppNavigator.h"
#include "AppSnackbar.h"
#include "FloorSteps.h"
#include "ServiceRegistry.h"
#include "TerminalHarness.h"
#include "ThemeController.h"

#include <QColor>
#include <QJsonObject>
#include <QQmlProperty>
#include <QList>
#include <QQuickItem>
#include <QStringList>
#include <QtTest>

#include <memory>

namespace {
// The notices told from its making on, titles and texts: a notice stays two
// seconds of wall time, which a loaded machine can spend before it is
// looked for.
class ToldNotices : public QObject {
public:
    ToldNotices()
    {
        connect(&AppSnackbar::instance(), &AppSnackbar::noticeChanged, this, [this] {
            const AppSnackbar& notice = AppSnackbar::instance();
            if (notice.showing())
                m_told << notice.title() << notice.message();
        });
    }
    bool contains(const QString& text) const { return m_told.join(QLatin1Char('\n')).contains(text); }

private:
    QStringList m_told;
};

const QString kPaymentUpdate = QStringLiteral("/frontend/customer/order/payment-update");

QList<RecordedRequest> paymentsSent(TerminalHarness& t)
{
    return t.backOffice().requestsTo(kPaymentUpdate);
}

// A dine-in KOT at the table whose cash payment, marked on the floor while the
// back office drops the connection, waits in the queue; cash gets its
// number. The back office answers again afterwards.
bool queueCashAtTable(TerminalHarness& t, const QString& table, QString& cash)
{
    FakeResponse dropped;
    dropped.dropConnection = true;
    if (!kotEspressoTo(t, QStringLiteral("pick-") + table)
        || !t.openFromDrawer(QStringLiteral("Tables")) || !t.waitForRoute(QStringLiteral("/tables-list")))
        return false;
    t.backOffice().on("POST", kPaymentUpdate, dropped);
    if (!t.click(QStringLiteral("markPaidButton"), QStringLiteral("table-") + table)
        || !t.click(QStringLiteral("payOption_CASH"))
        || !t.waitFor([&] { return !paymentsSent(t).isEmpty(); }, QStringLiteral("the cash payment to be tried"))
        || !t.waitFor([&] { return !t.textsContaining(QStringLiteral("is queued")).isEmpty(); },
            QStringLiteral("the cash payment told queued")))
        return false;
    cash = paymentsSent(t).last().json().value(QStringLiteral("transaction_no")).toString();
    t.backOffice().on("POST", kPaymentUpdate, FakeResponse::json({ { "status", true } }));
    return true;
}

// The table's order taken back into the cart.
bool openTableInCart(TerminalHarness& t, const QString& table)
{
    return t.waitForRoute(QStringLiteral("/tables-list"))
        && t.waitFor([&] { return !t.textsIn(QStringLiteral("table-") + table).join('|').contains(QStringLiteral("Available")); },
            QStringLiteral("the table to show its order again"))
        && t.click(QStringLiteral("tableCardMouse"), QStringLiteral("table-") + table) && t.waitForRoute(QStringLiteral("/menu"))
        && t.waitForItem(QStringLiteral("paymentCard_card"));
}

// Card chosen in the cart panel, then its Bill.
bool payByCardInCart(TerminalHarness& t)
{
    return t.click(QStringLiteral("paymentCard_card"))
        && t.click(t.find(QStringLiteral("runningBillButton")) ? QStringLiteral("runningBillButton") : QStringLiteral("billButton"));
}

// The payment screen over the cart of the table's order, with the customer's
// number typed and Card chosen.
bool cardOnPaymentScreen(TerminalHarness& t, const QString& table)
{
    if (!openTableInCart(t, table))
        return false;
    // No screen opens the payment page by name; it is a route all the same.
    ServiceRegistry::instance().find<AppNavigator>()->push(QStringLiteral("/payment"));
    return t.waitForRoute(QStringLiteral("/payment")) && t.waitForItem(QStringLiteral("paymentFilledView"))
        && t.typeInto(QStringLiteral("mobileField"), QStringLiteral("5550100199"))
        && t.click(QStringLiteral("option_card")) && t.click(QStringLiteral("orderNow"));
}

// The second press, by Card, on the screen named.
bool pressCard(TerminalHarness& t, const QString& screen, const QString& table)
{
    if (screen == QLatin1String("floor"))
        return t.waitFor([&] { return !t.textsIn(QStringLiteral("table-") + table).join('|').contains(QStringLiteral("Available")); },
                   QStringLiteral("the table to show its order again"))
            && t.click(QStringLiteral("markPaidButton"), QStringLiteral("table-") + table)
            && t.click(QStringLiteral("payOption_CARD"));
    if (screen == QLatin1String("cart"))
        return openTableInCart(t, table) && payByCardInCart(t);
    return cardOnPaymentScreen(t, table);
}

// Whether each answer's button draws its own frame: a background through a
// layer effect (the Material one) is left undrawn by the software
// renderer, and the button reads as a bare word.
QStringList unframedButtons(TerminalHarness& t)
{
    QStringList unframed;
    for (const char* answer : { "keep", "withdraw", "cancel" }) {
        const QString name = QStringLiteral("queuedChoice:") + QLatin1String(answer);
        QQuickItem* button = t.find(name);
        QQuickItem* frame = button ? button->property("background").value<QQuickItem*>() : nullptr;
        const bool drawn = frame && !QQmlProperty(frame, QStringLiteral("layer.enabled")).read().toBool()
            && (QQmlProperty(frame, QStringLiteral("color")).read().value<QColor>().alpha() > 0
                || QQmlProperty(frame, QStringLiteral("border.width")).read().toDouble() > 0);
        if (!drawn)
            unframed << name;
    }
    return unframed;
}

// The question on screen, once (no second popup from a screen beneath),
// each of its buttons framed.
bool questionShown(TerminalHarness& t, const QString& withdraw = QStringLiteral("Withdraw and Pay by Card"))
{
    return t.waitForItem(QStringLiteral("queuedChoice:keep")) && t.waitForText(withdraw)
        && t.waitFor([&] { return t.objectNames(QStringLiteral("queuedChoice:keep")).size() == 1; },
            QStringLiteral("one question on screen"))
        && t.waitFor([&] { return unframedButtons(t).isEmpty(); }, QStringLiteral("every answer's button framed"));
}

// The selling screen for the next order, from wherever the answer left the
// cashier: the order success screen's Close, else the route itself.
bool leaveFor(TerminalHarness& t, const QString& route)
{
    if (t.route() == QLatin1String("/orderSuccess")) {
        if (!t.click(QStringLiteral("closeButton"), QStringLiteral("orderSuccessScreen")))
            return false;
        if (!t.waitFor([&] { return t.route() != QLatin1String("/orderSuccess"); }, QStringLiteral("the success screen to close")))
            return false;
    }
    if (t.route() != route)
        ServiceRegistry::instance().find<AppNavigator>()->replaceAll(route);
    return t.waitForRoute(route) && t.waitForItem(QStringLiteral("menuScreen"));
}

bool questionGone(TerminalHarness& t)
{
    return t.waitFor([&] { return t.objectNames(QStringLiteral("queuedChoice:")).isEmpty(); },
        QStringLiteral("the question to close"));
}
}

// A cash payment queued at a table, and the cashier's second press by
// Card on the floor, in the cart of the table's order and on the payment
// screen: the question shows once where the press was, and its answer is
// what the back office receives. One terminal runs every row, each on a
// new order at a table of its own.
class TestJourneyQueuedQuestion : public QObject {
    Q_OBJECT
    std::unique_ptr<TerminalHarness> terminal;

    // The screen as it asks, in the light theme and in the dark.
    void grabBothThemes(const QString& name)
    {
        auto* theme = ServiceRegistry::instance().find<ThemeController>();
        terminal->grab(name + QStringLiteral("-light"));
        if (!qEnvironmentVariableIsSet("BRELVO_SCREENSHOTS") || !theme)
            return;
        theme->setThemeMode(ThemeController::Dark);
        // Only for the pictures: the colours' fade ends.
        QTest::qWait(400);
        terminal->grab(name + QStringLiteral("-dark"));
        theme->setThemeMode(ThemeController::Light);
    }

private slots:
    void initTestCase()
    {
        terminal = std::make_unique<TerminalHarness>();
        JOURNEY(*terminal, terminal->startSelling());
    }
    void cleanupTestCase() { terminal.reset(); }

    void secondPressAsks_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("table"); // a free table of the demo floor for each row
        // Where the cashier is after the answer, and what the screen says.
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("shows");
        QTest::newRow("floor, kept") << "floor" << "keep" << "101" << "/tables-list" << "Payment recorded for T1";
        QTest::newRow("cart, withdrawn") << "cart" << "withdraw" << "201" << "/menu" << "Cart is empty";
        QTest::newRow("payment screen, kept")
            << "payment" << "keep" << "203" << "/orderSuccess" << "Cash payment completed successfully!";
        QTest::newRow("payment screen, withdrawn")
            << "payment" << "withdraw" << "204" << "/orderSuccess" << "Card payment completed successfully!";
    }
    void secondPressAsks()
    {
        QFETCH(QString, screen);
        QFETCH(QString, answer);
        QFETCH(QString, table);
        QFETCH(QString, after);
        QFETCH(QString, shows);
        TerminalHarness& t = *terminal;
        const qsizetype before = paymentsSent(t).size();
        const ToldNotices told;
        QString cash;
        JOURNEY(t, queueCashAtTable(t, table, cash));
        QVERIFY(cash.startsWith(QStringLiteral("CASH_")));
        JOURNEY(t, pressCard(t, screen, table));
        JOURNEY(t, questionShown(t));
        grabBothThemes(QStringLiteral("queued-choice-") + screen);
        // Nothing is sent while the question waits.
        const qsizetype asked = paymentsSent(t).size();
        JOURNEY(t, t.click(QStringLiteral("queuedChoice:") + answer));
        JOURNEY(t, questionGone(t));
        JOURNEY(t, t.waitFor([&] { return paymentsSent(t).size() > asked; }, QStringLiteral("the answer's payment to be sent")));
        JOURNEY(t, t.waitForRoute(after));
        // Kept, the queued payment itself goes under its own number, once;
        // withdrawn, the card goes once under a number of its own and the
        // cash never again.
        QCOMPARE(paymentsSent(t).size(), asked + 1);
        const QJsonObject last = paymentsSent(t).last().json();
        if (answer == QLatin1String("keep")) {
            QCOMPARE(last.value(QStringLiteral("payment_method")).toString(), QStringLiteral("CASH"));
            QCOMPARE(last.value(QStringLiteral("transaction_no")).toString(), cash);
        } else {
            QCOMPARE(last.value(QStringLiteral("payment_method")).toString(), QStringLiteral("CARD"));
            QVERIFY(last.value(QStringLiteral("transaction_no")).toString().startsWith(QStringLiteral("CARD_")));
        }
        for (const RecordedRequest& sent : paymentsSent(t).mid(before, asked - before)) {
            QCOMPARE(sent.json().value(QStringLiteral("payment_method")).toString(), QStringLiteral("CASH"));
            QCOMPARE(sent.json().value(QStringLiteral("transaction_no")).toString(), cash);
        }
        JOURNEY(t, t.waitFor([&] { return told.contains(shows) || !t.textsContaining(shows).isEmpty(); },
                       QStringLiteral("\"%1\" to show").arg(shows)));
        JOURNEY(t, leaveFor(t, QStringLiteral("/menu")));
        QVERIFY2(t.qmlWarnings().isEmpty(), qPrintable(t.qmlWarnings().join(QLatin1Char('\n'))));
    }

    // Online in the cart where the gateway collects: the question comes
    // before any link; withdrawn, the link opens and the queued cash is not
    // sent beside it.
    void gatewayOnlineAsksBeforeTheLink()
    {
        TerminalHarness& t = *terminal;
        QString cash;
        // Terrace 4, freed again by the payment screen's withdrawn row.
        JOURNEY(t, queueCashAtTable(t, QStringLiteral("204"), cash));
        JOURNEY(t, openTableInCart(t, QStringLiteral("204")));
        JOURNEY(t, t.click(QStringLiteral("paymentCard_online")));
        JOURNEY(t, t.click(t.find(QStringLiteral("runningBillButton")) ? QStringLiteral("runningBillButton")
                                                                         : QStringLiteral("billButton")));
        JOURNEY(t, questionShown(t, QStringLiteral("Withdraw and Pay by Online")));
        QVERIFY(!t.find(QStringLiteral("paymentLinkDialog")));
        const qsizetype asked = paymentsSent(t).size();
        const ToldNotices told;
        JOURNEY(t, t.click(QStringLiteral("queuedChoice:withdraw")));
        JOURNEY(t, questionGone(t));
        JOURNEY(t, t.waitFor([&] { return told.contains(QStringLiteral("Payment withdrawn")); },
                       QStringLiteral("the withdrawal to be told")));
        JOURNEY(t, t.waitForItem(QStringLiteral("linkKeepDue")));
        JOURNEY(t, t.click(QStringLiteral("linkKeepDue")));
        JOURNEY(t, t.waitFor([&] { return !t.find(QStringLiteral("paymentLinkDialog")); }, QStringLiteral("the link to close")));
        QCOMPARE(paymentsSent(t).size(), asked);
        JOURNEY(t, leaveFor(t, QStringLiteral("/menu")));
        QVERIFY2(t.qmlWarnings().isEmpty(), qPrintable(t.qmlWarnings().join(QLatin1Char('\n'))));
    }

    // Dismissed, the payment screen's press ends with nothing sent and
    // ORDER NOW at rest; asked again and left (the cashier sent elsewhere),
    // the question goes with the screen and the next press, Card in the
    // cart, asks afresh instead of waiting behind the old one.
    void dismissedOrLeftTheQuestionSendsNothing()
    {
        TerminalHarness& t = *terminal;
        QString cash;
        // T1, freed again by the floor's row.
        JOURNEY(t, queueCashAtTable(t, QStringLiteral("101"), cash));
        JOURNEY(t, pressCard(t, QStringLiteral("payment"), QStringLiteral("101")));
        JOURNEY(t, questionShown(t));
        const qsizetype asked = paymentsSent(t).size();
        JOURNEY(t, t.click(QStringLiteral("queuedChoice:cancel")));
        JOURNEY(t, questionGone(t));
        JOURNEY(t, t.waitFor([&] {
            QQuickItem* button = t.find(QStringLiteral("orderNow"));
            return button && button->isEnabled();
        }, QStringLiteral("ORDER NOW to rest again")));
        QCOMPARE(t.route(), QStringLiteral("/payment"));

        JOURNEY(t, t.click(QStringLiteral("orderNow")));
        JOURNEY(t, questionShown(t));
        ServiceRegistry::instance().find<AppNavigator>()->replace(QStringLiteral("/cart"));
        JOURNEY(t, t.waitForRoute(QStringLiteral("/cart")));
        JOURNEY(t, questionGone(t));
        JOURNEY(t, payByCardInCart(t));
        JOURNEY(t, questionShown(t));
        JOURNEY(t, t.click(QStringLiteral("queuedChoice:cancel")));
        JOURNEY(t, questionGone(t));
        QCOMPARE(paymentsSent(t).size(), asked);
        QVERIFY2(t.qmlWarnings().isEmpty(), qPrintable(t.qmlWarnings().join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestJourneyQueuedQuestion)
#include "tst_journey_queued_question.moc"
