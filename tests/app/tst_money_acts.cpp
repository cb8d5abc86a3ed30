// Every act that moves money (Pay Now, the payment link's mark as paid, the
// checkout's payment of a bound order, the floor's table payment, a
// pre-order's balance collection, the refund, a customer's dues) through
// one back office that goes away, refuses, is paid another way, or takes
// the money without an answer, and a terminal that is pressed again by another method or killed
// and started again: what the back office received and took, what the queue
// holds after each sync pass, what the screen says.
#include "BackOfficeRig.h"
#include "DotEnv.h"
#include "MoneyActsTerminal.h"
#include "TestEnv.h"

#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <memory>

namespace {

// The back office's side of the money: the order of the order page, floor
// and checkout (unpaid, or paid and cancelled for a refund), the pre-order
// with a balance, and each key it took, once.
class MoneyOffice {
public:
    // refuse: a definite no to the first request that reaches it, then yes.
    enum class Answer { yes, refuse, silent };

    explicit MoneyOffice(FakeBackOffice& fake, const QString& act)
        : m_fake(fake)
    {
        const bool refund = act == QLatin1String("refund");
        m_order = QJsonObject { { "id", moneyacts::kOrderId }, { "order_serial_no", "1000071" },
            { "display_order_number", "A-71" }, { "status", refund ? 16 : 4 }, { "payment_status", refund ? 5 : 10 },
            { "order_type", 10 }, { "total_currency_price", "₹450.50" },
            { "user", QJsonObject { { "name", "Priya Shah" }, { "email", "priya@example.com" } } },
            { "order_items", QJsonArray() } };
        m_preOrderBalance = moneyacts::kBalance;
        serve();
    }

    Answer answer = Answer::yes;
    // The keys the back office took, in the order it took them.
    QStringList taken;

    // Paid (or refunded) another way: the link, another terminal, the back office.
    void settleElsewhere()
    {
        m_order.insert("payment_status", m_order.value("payment_status").toInt() == 5 ? 15 : 5);
        m_preOrderBalance = 0;
        m_preOrderStamp = QStringLiteral("U-elsewhere");
    }

private:
    static FakeResponse silence()
    {
        FakeResponse r;
        r.neverAnswer = true;
        return r;
    }

    QJsonObject preOrderRow() const
    {
        return { { "id", moneyacts::kPreOrderId }, { "order_serial_no", "PO-77" }, { "status", 1 },
            { "payment_status", m_preOrderBalance > 0 ? 20 : 5 }, { "order_type", 10 },
            { "scheduled_at", "2025-03-12T10:00:00" }, { "total", "100.00" }, { "advance_amount", "60.00" },
            { "balance_due", QString::number(m_preOrderBalance, 'f', 2) }, { "updated_at", m_preOrderStamp } };
    }

    bool refuses()
    {
        if (answer != Answer::refuse)
            return false;
        answer = Answer::yes;
        return true;
    }

    // A key seen for the first time is taken. A silent back office takes it
    // and never says so; what it did shows once it answers a repeat.
    bool take(const QString& key)
    {
        if (!taken.contains(key))
            taken << key;
        return answer != Answer::silent;
    }
    // Whether the key's effect on the order is still to show.
    bool shows(const QString& key)
    {
        if (m_shown.contains(key))
            return false;
        m_shown.insert(key);
        return true;
    }

    void serve()
    {
        const QString payment = moneyacts::pathOf(QStringLiteral("pay now"));
        m_fake.on("GET", QStringLiteral("/admin/pos-order/show/%1").arg(moneyacts::kOrderId),
            [this](const RecordedRequest&) { return FakeResponse::json({ { "data", m_order } }); });
        m_fake.on("POST", payment, [this](const RecordedRequest& request) {
            if (refuses())
                return FakeResponse::failure(422, QStringLiteral("Amount does not match"));
            const QString key = request.json().value("transaction_no").toString();
            if (!take(key))
                return silence();
            if (shows(key))
                m_order.insert("payment_status", 5);
            return FakeResponse::json({ { "status", true } });
        });
        m_fake.on("POST", QStringLiteral("/admin/pos-order/change-status/{id}"),
            FakeResponse::json({ { "status", true } }));
        m_fake.on("POST", moneyacts::pathOf(QStringLiteral("refund")), [this](const RecordedRequest& request) {
            if (refuses())
                return FakeResponse::failure(422, QStringLiteral("Refund window closed"));
            const QString key = request.json().value("client_refund_key").toString();
            if (!take(key))
                return silence();
            if (shows(key))
                m_order.insert("payment_status", 15);
            return FakeResponse::json({});
        });
        m_fake.on("GET", "/waiter/dining-sections",
            FakeResponse::json({ { "data",
                QJsonArray { QJsonObject { { "id", 1 }, { "name", "Main" }, { "description", "" }, { "status", 1 },
                    { "order", 1 }, { "branch_id", moneyacts::kBranchId },
                    { "created_at", "2026-03-01T09:00:00.000" }, { "updated_at", "2026-03-01T09:00:00.000" } } } } }));
        m_fake.on("GET", "/waiter/tables-by-section/1", [this](const RecordedRequest&) {
            QJsonObject table { { "id", moneyacts::kTableId }, { "name", "T4" }, { "capacity", 4 },
                { "dining_section_id", 1 } };
            const bool open = m_order.value("payment_status").toInt() != 5;
            table.insert("is_occupied", open);
            if (open)
                table.insert("current_order",
                    QJsonObject { { "id", moneyacts::kOrderId }, { "order_no", "A-71" }, { "total", "450.50" } });
            return FakeResponse::json({ { "data", QJsonArray { table } } });
        });
        // The customer owes for the order and one more until it is paid.
        m_fake.on("GET", "/pos/customer-dues", [this](const RecordedRequest&) {
            QJsonArray owing;
            if (m_order.value("payment_status").toInt() != 5)
                owing.append(QJsonObject { { "customer_id", moneyacts::kCustomerId }, { "customer_name", "Priya Shah" },
                    { "customer_phone", "9845012345" }, { "country_code", "+91" }, { "total_due", 500.5 },
                    { "order_count", 2 }, { "order_ids", QJsonArray { moneyacts::kOrderId, moneyacts::kSecondOrderId } },
                    { "orders", QJsonArray() } });
            return FakeResponse::json({ { "status", true }, { "data", owing },
                { "summary", QJsonObject { { "total_due", owing.isEmpty() ? 0 : 500.5 } } } });
        });
        m_fake.on("GET", "/admin/pre-order",
            [this](const RecordedRequest&) { return FakeResponse::json({ { "data", QJsonArray { preOrderRow() } } }); });
        m_fake.on("POST", moneyacts::pathOf(QStringLiteral("balance")), [this](const RecordedRequest& request) {
            const QJsonObject body = request.json();
            if (refuses())
                return FakeResponse::failure(422, QStringLiteral("Amount does not match"));
            const QJsonValue expected = body.value("expected_updated_at");
            if (expected.isString() && expected.toString() != m_preOrderStamp)
                return FakeResponse::failure(409, QStringLiteral("The pre-order changed"));
            const QString key = body.value("transaction_no").toString();
            if (!take(key))
                return silence();
            if (shows(key)) {
                m_preOrderBalance -= body.value("amount").toDouble();
                m_preOrderStamp = QStringLiteral("U-") + key;
            }
            return FakeResponse::json({ { "data", preOrderRow() } });
        });
    }

    FakeBackOffice& m_fake;
    QJsonObject m_order;
    double m_preOrderBalance = 0;
    QString m_preOrderStamp = QStringLiteral("U7");
    QSet<QString> m_shown;
};

// The method of the act's press: the payment link's mark as paid is its
// "online"; pressed after another method, that one is cash.
QString firstMethodOf(const QString& act, const QString& scenario)
{
    return act == QLatin1String("mark as paid") && scenario != QLatin1String("another method") ? QStringLiteral("online")
                                                                                               : QStringLiteral("cash");
}
QString otherMethodOf(const QString& act)
{
    return act == QLatin1String("mark as paid") ? QStringLiteral("online") : QStringLiteral("card");
}

// The fake back office over a manual clock, stopped when the row ends.
struct OfficeOnClock {
    BackOfficeRig rig;
    ManualClock clock { QDateTime(QDate(2026, 3, 1), QTime(12, 0)) };

    bool start()
    {
        if (!rig.start(QStringLiteral("k")))
            return false;
        Clock::setInstance(&clock);
        return true;
    }
    ~OfficeOnClock() { rig.stop(); }
};

} // namespace

class TestMoneyActs : public QObject {
    Q_OBJECT

    // What the back office received for the act: each request's method
    // ("CASH", a balance's "1", a refund's "refund") and its key.
    static QStringList methodsSent(const FakeBackOffice& fake, const QString& act)
    {
        QStringList methods;
        for (const RecordedRequest& request : fake.requestsTo(moneyacts::pathOf(act))) {
            const QJsonObject body = request.json();
            methods << (act == QLatin1String("refund") ? QStringLiteral("refund")
                                                        : body.value("payment_method").toVariant().toString());
        }
        return methods;
    }
    static int keysSent(const FakeBackOffice& fake, const QString& act)
    {
        QSet<QString> keys;
        for (const RecordedRequest& request : fake.requestsTo(moneyacts::pathOf(act)))
            keys << request.json().value(moneyacts::keyFieldOf(act)).toString();
        return int(keys.size());
    }

    // Runs the press to its end, moving the clock past the screens' short
    // waits (a dialog closing, a progress sheet, the floor's reload retries).
    static bool pressed(MoneyActsTerminal& terminal, ManualClock& clock, const QString& answer = QStringLiteral("withdraw"))
    {
        for (int turn = 0; turn < 2000 && terminal.pressing(); ++turn) {
            if (terminal.asking())
                terminal.answer(answer);
            terminal.closeLink();
            QTest::qWait(5);
            if (turn % 20 == 19)
                clock.advance(OrderPaymentSection::dialogCloseMs);
        }
        return !terminal.pressing();
    }


    // The child terminal of the act: once it shows its screen, `ready` sets
    // the back office up and the child presses; killed (kill -9) once
    // `until` holds. What it said by then.
    static QString killedWhen(const QStringList& environment, const FakeBackOffice& office, const QString& act,
        const std::function<void()>& ready, const std::function<bool(const QString& said)>& until)
    {
        QProcess terminal;
        terminal.setEnvironment(environment);
        terminal.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        terminal.start(QStringLiteral(MONEY_ACTS_CHILD), { "--office", office.apiBase(), "--act", act });
        QString said;
        const auto reads = [&](const std::function<bool()>& done) {
            return QTest::qWaitFor(
                [&] {
                    said += QString::fromUtf8(terminal.readAllStandardOutput());
                    return done();
                },
                60000);
        };
        bool reached = terminal.waitForStarted() && reads([&] { return said.contains('\n'); });
        if (reached) {
            ready();
            terminal.write("press\n");
            reached = reads([&] { return until(said); });
        }
        terminal.kill();
        terminal.waitForFinished();
        return reached ? said : QStringLiteral("(not reached) ") + said;
    }

    // The child terminal of the act started again: it presses once more
    // and ends; what it said.
    static QString startedAgain(const QStringList& environment, const FakeBackOffice& office, const QString& act)
    {
        QProcess terminal;
        terminal.setEnvironment(environment);
        terminal.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        terminal.start(QStringLiteral(MONEY_ACTS_CHILD), { "--office", office.apiBase(), "--act", act, "--again" });
        if (!terminal.waitForStarted()
            || !QTest::qWaitFor([&] { return terminal.state() == QProcess::NotRunning; }, 60000)) {
            terminal.kill();
            terminal.waitForFinished();
            return QStringLiteral("(did not end) ") + QString::fromUtf8(terminal.readAllStandardOutput());
        }
        return QString::fromUtf8(terminal.readAllStandardOutput());
    }

private slots:
    void init() { AppSnackbar::instance().reset(); }

    // The back office away when the cashier presses; then back, and its
    // answer to the queued act: yes, a definite no, or none needed because
    // the order was paid another way meanwhile; or a second press by
    // another method once it is back. Where the screen still offers the act
    // at the end, the cashier presses once more: an act that ended is a new
    // one, an open one the same.
    void everyActThroughAnOutage_data()
    {
        QTest::addColumn<QString>("act");
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QList<int>>("queues"); // after the press, after the first pass, after the second
        QTest::addColumn<QStringList>("sent"); // each request's method, in order
        QTest::addColumn<int>("keys"); // distinct keys among them
        QTest::addColumn<int>("taken"); // distinct keys the back office took
        QTest::addColumn<QString>("told"); // the notice of the press
        QTest::addColumn<QString>("passes"); // of the passes or the second press, "" for none
        QTest::addColumn<QString>("page"); // the screen after them; "A > B": pressed again, then B

        const QString cash = QStringLiteral("Success / Cash Payment Recorded Successfully");
        const QString online = QStringLiteral("Success / Online Payment Recorded Successfully");
        const QString notSent = QStringLiteral(
            "Payment not sent / Order A-71 was already paid; the queued cash payment was not sent");
        const QString refused = QStringLiteral(
            "Payment refused / The queued cash payment of order A-71 was refused: Amount does not match");
        const QString boundQueued = QStringLiteral(" / Payment queued (offline)");
        const QString tableQueued = QStringLiteral(
            "Payment queued / Payment for T4 is queued and will be sent when the back office can be reached");
        const QString table = QStringLiteral("Success / Payment recorded for T4");
        const QString balance = QStringLiteral("Success / Balance collected successfully");
        const QString skipped = QStringLiteral("Some Offline Changes Skipped / 1 pre-order change ");
        const QStringList twice { "CASH", "CASH" };

        QTest::newRow("pay now, unreachable") << "pay now" << "unreachable" << QList<int> { 1, 1, 0 }
                                              << QStringList { "CASH" } << 1 << 1 << cash << "" << "settled";
        QTest::newRow("pay now, refused") << "pay now" << "refused" << QList<int> { 1, 0, 0 } << twice << 2 << 1
                                          << cash << refused << "refused > settled: " + cash;
        QTest::newRow("pay now, paid elsewhere") << "pay now" << "paid elsewhere" << QList<int> { 1, 0, 0 }
                                                 << QStringList {} << 0 << 0 << cash << notSent << "settled";
        QTest::newRow("pay now, another method")
            << "pay now" << "another method" << QList<int> { 1, 0, 0 } << QStringList { "CARD" } << 1 << 1 << cash
            << "Success / Card Payment Recorded Successfully" << "settled";

        QTest::newRow("mark as paid, unreachable") << "mark as paid" << "unreachable" << QList<int> { 1, 1, 0 }
                                                   << QStringList { "ONLINE" } << 1 << 1 << online << "" << "settled";
        QTest::newRow("mark as paid, refused")
            << "mark as paid" << "refused" << QList<int> { 1, 0, 0 } << QStringList { "ONLINE", "ONLINE" } << 2 << 1
            << online << "Payment refused / The queued online payment of order A-71 was refused: Amount does not match"
            << "refused > settled: " + online;
        QTest::newRow("mark as paid, paid elsewhere")
            << "mark as paid" << "paid elsewhere" << QList<int> { 1, 0, 0 } << QStringList {} << 0 << 0 << online
            << "Payment not sent / Order A-71 was already paid; the queued online payment was not sent" << "settled";
        QTest::newRow("mark as paid, another method") << "mark as paid" << "another method" << QList<int> { 1, 0, 0 }
                                                      << QStringList { "ONLINE" } << 1 << 1 << cash << online
                                                      << "settled";

        QTest::newRow("bound order, unreachable") << "bound order" << "unreachable" << QList<int> { 1, 1, 0 }
                                                  << QStringList { "CASH" } << 1 << 1 << boundQueued << "" << "cart";
        QTest::newRow("bound order, refused") << "bound order" << "refused" << QList<int> { 1, 0, 0 }
                                              << QStringList { "CASH" } << 1 << 0 << boundQueued << refused << "cart";
        QTest::newRow("bound order, paid elsewhere") << "bound order" << "paid elsewhere" << QList<int> { 1, 0, 0 }
                                                     << QStringList {} << 0 << 0 << boundQueued << notSent << "cart";
        QTest::newRow("bound order, another method")
            << "bound order" << "another method" << QList<int> { 1, 0, 0 } << QStringList { "CARD" } << 1 << 1
            << boundQueued << " / Card payment completed successfully!" << "cart";
        // Kept, the queued cash payment is the one sent, and the one named.
        QTest::newRow("bound order, another method, kept")
            << "bound order" << "another method, kept" << QList<int> { 1, 0, 0 } << QStringList { "CASH" } << 1 << 1
            << boundQueued << " / Cash payment completed successfully!" << "cart";

        QTest::newRow("table, unreachable") << "table" << "unreachable" << QList<int> { 1, 1, 0 }
                                            << QStringList { "CASH" } << 1 << 1 << tableQueued << "" << "settled";
        QTest::newRow("table, refused") << "table" << "refused" << QList<int> { 1, 0, 0 } << twice << 2 << 1
                                        << tableQueued << refused << "payable > settled: " + table;
        QTest::newRow("table, paid elsewhere") << "table" << "paid elsewhere" << QList<int> { 1, 0, 0 }
                                               << QStringList {} << 0 << 0 << tableQueued << notSent << "settled";
        QTest::newRow("table, another method") << "table" << "another method" << QList<int> { 1, 0, 0 }
                                               << QStringList { "CARD" } << 1 << 1 << tableQueued << table << "settled";

        QTest::newRow("balance, unreachable") << "balance" << "unreachable" << QList<int> { 1, 1, 0 }
                                              << QStringList { "1" } << 1 << 1 << balance << "" << "settled";
        QTest::newRow("balance, refused")
            << "balance" << "refused" << QList<int> { 1, 0, 0 } << QStringList { "1", "1" } << 2 << 1 << balance
            << skipped + "refused by the server and dropped. Please review affected orders."
            << "payable > settled: " + balance;
        QTest::newRow("balance, paid elsewhere")
            << "balance" << "paid elsewhere" << QList<int> { 1, 0, 0 } << QStringList { "1" } << 1 << 0 << balance
            << skipped
                + "could not sync because the order changed elsewhere in the meantime. Please review affected orders."
            << "settled";
        // The list shows the queued collection taken off the balance: nothing
        // is left to collect by another method until the pass sends it.
        QTest::newRow("balance, another method") << "balance" << "another method" << QList<int> { 1, 1, 0 }
                                                 << QStringList { "1" } << 1 << 1 << balance << "" << "settled";

        // A refund is never queued: unreachable it is refused at once and
        // offered again, and the press once the back office is back is the
        // same refund under its first key.
        const QString offline
            = QStringLiteral("Error / No internet connection. Please check your network and try again.");
        QTest::newRow("refund, unreachable") << "refund" << "unreachable" << QList<int> { 0, 0, 0 }
                                             << QStringList { "refund" } << 1 << 1 << offline << ""
                                             << "payable > settled: Refund Initiated / Refund has been initiated successfully";
        QTest::newRow("refund, refused") << "refund" << "refused" << QList<int> { 0, 0, 0 }
                                         << QStringList { "refund" } << 1 << 0 << offline << ""
                                         << "payable > payable: Error / Refund window closed";
        // The dues screens need the connection: never queued; unreachable,
        // the press is told it failed, and the press once the back office
        // is back is the same act under its first number, by whatever
        // method it names.
        const QString failed = QStringLiteral("Error / Failed to update payment status");
        const QString dues = QStringLiteral("Payment Recorded / Priya Shah's dues marked as paid via ");
        QTest::newRow("dues, unreachable") << "dues" << "unreachable" << QList<int> { 0, 0, 0 }
                                           << QStringList { "Cash" } << 1 << 1 << failed << ""
                                           << "payable > settled: " + dues + "Cash";
        QTest::newRow("dues, refused") << "dues" << "refused" << QList<int> { 0, 0, 0 } << QStringList { "Cash" } << 1
                                       << 0 << failed << "" << "payable > payable: Error / Amount does not match";
        QTest::newRow("dues, paid elsewhere") << "dues" << "paid elsewhere" << QList<int> { 0, 0, 0 }
                                              << QStringList {} << 0 << 0 << failed << "" << "settled";
        QTest::newRow("dues, another method") << "dues" << "another method" << QList<int> { 0, 0, 0 }
                                              << QStringList { "Card" } << 1 << 1 << failed << dues + "Card"
                                              << "settled";
        QTest::newRow("refund, refunded elsewhere") << "refund" << "paid elsewhere" << QList<int> { 0, 0, 0 }
                                                    << QStringList {} << 0 << 0 << offline << "" << "settled";
    }
    void everyActThroughAnOutage()
    {
        QFETCH(QString, act);
        QFETCH(QString, scenario);
        QFETCH(QList<int>, queues);
        QFETCH(QStringList, sent);
        QFETCH(int, keys);
        QFETCH(int, taken);
        QFETCH(QString, told);
        QFETCH(QString, passes);
        QFETCH(QString, page);
        OfficeOnClock on;
        QVERIFY(on.start());
        auto& [rig, clock] = on;
        QObject host; // the pre-order queue tells what it dropped where a screen shows notices
        AppSnackbar::instance().setMessengerHost(&host);
        const auto unhosting = qScopeGuard([] { AppSnackbar::instance().setMessengerHost(nullptr); });
        MoneyOffice office(*rig.fake, act);
        auto terminal = std::make_unique<MoneyActsTerminal>(act);
        QVERIFY(terminal->ready());
        QCoro::waitFor(terminal->open());
        QCOMPARE(terminal->page(), act == "bound order" ? QStringLiteral("cart") : QStringLiteral("payable"));

        QList<int> held;
        const auto pass = [&] {
            MoneyActsTerminal::clearNotice();
            QCoro::waitFor(terminal->syncPass());
            held << terminal->queued();
        };
        rig.closePort();
        clock.advance(1000);
        terminal->press(firstMethodOf(act, scenario));
        QVERIFY(pressed(*terminal, clock));
        const QString said = MoneyActsTerminal::notice();
        held << terminal->queued();
        if (scenario == "unreachable")
            pass(); // still away
        QVERIFY(rig.fake->resume());
        if (scenario == "refused")
            office.answer = MoneyOffice::Answer::refuse;
        if (scenario == "paid elsewhere")
            office.settleElsewhere();
        QString ended;
        if (scenario.startsWith("another method")) {
            clock.advance(1000);
            terminal->press(otherMethodOf(act));
            QVERIFY(pressed(*terminal, clock, scenario.endsWith("kept") ? QStringLiteral("keep") : QStringLiteral("withdraw")));
            held << terminal->queued();
            ended = MoneyActsTerminal::notice();
            pass();
        } else {
            pass();
            const QString first = MoneyActsTerminal::notice();
            if (held.size() < 3)
                pass();
            ended = first == " / " ? MoneyActsTerminal::notice() : first;
        }
        QCoro::waitFor(terminal->reload());
        QString shown = terminal->page();
        if (shown == "payable" || shown == "refused") {
            clock.advance(1000);
            terminal->press(firstMethodOf(act, scenario));
            QVERIFY(pressed(*terminal, clock));
            const QString again = MoneyActsTerminal::notice();
            QCoro::waitFor(terminal->reload());
            shown += " > " + terminal->page() + ": " + again;
        }
        // The whole story in one comparison, so a row shows all it got.
        const auto story = [](const QList<int>& queue, const QStringList& methods, int distinct, int took,
                               const QString& notice, const QString& later, const QString& screen) {
            QStringList counts;
            for (const int n : queue)
                counts << QString::number(n);
            return QStringLiteral("queue %1 | sent %2 | keys %3 | taken %4 | told %5 | then %6 | page %7")
                .arg(counts.join(' '), methods.join(','))
                .arg(distinct)
                .arg(took)
                .arg(notice, later, screen);
        };
        QCOMPARE(story(held, methodsSent(*rig.fake, act), keysSent(*rig.fake, act), int(office.taken.size()), said,
                     ended, shown),
            story(queues, sent, keys, taken, told, passes.isEmpty() ? QStringLiteral(" / ") : passes, page));
    }

    // A payment of the order waits in the queue and the cashier presses
    // another method: the screen asks. Kept, the queued payment is sent as
    // it was; withdrawn, the cashier is told so and the new method goes
    // under a number of its own; cancelled or dismissed, nothing is sent,
    // the press ends and the screen takes the next press.
    void anotherMethodWhileQueued_data()
    {
        QTest::addColumn<QString>("act");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("sent"); // each request: the queued key or a new one, its method
        QTest::addColumn<int>("queued"); // after the press
        QTest::addColumn<QStringList>("told"); // every notice of the press
        QTest::addColumn<int>("saved"); // orders the press saved for the sync engine to send

        const QString withdrawn
            = QStringLiteral("Payment withdrawn / The queued payment CASH_n was withdrawn and will not be sent");
        const QString cashDone = QStringLiteral(" / Cash payment completed successfully!");
        QTest::newRow("order page, card, withdrawn")
            << "pay now" << "card" << "withdraw" << QStringList { "new CARD" } << 0
            << QStringList { withdrawn, "Success / Card Payment Recorded Successfully" } << 0;
        QTest::newRow("floor, card, withdrawn") << "table" << "card" << "withdraw" << QStringList { "new CARD" } << 0
                                                << QStringList { withdrawn, "Success / Payment recorded for T4" } << 0;

        QTest::newRow("checkout, card, withdrawn")
            << "bound order" << "card" << "withdraw" << QStringList { "new CARD" } << 0
            << QStringList { withdrawn, " / Card payment completed successfully!" } << 0;
        QTest::newRow("checkout, card, kept") << "bound order" << "card" << "keep" << QStringList { "first CASH" } << 0
                                              << QStringList { cashDone } << 0;
        QTest::newRow("checkout, card, cancelled")
            << "bound order" << "card" << "cancel" << QStringList {} << 1 << QStringList {} << 0;
        QTest::newRow("checkout, card, dismissed") << "bound order" << "card" << "" << QStringList {} << 1 << QStringList {} << 0;
        QTest::newRow("checkout, split, withdrawn")
            << "bound order" << "split" << "withdraw" << QStringList { "new CASH split" } << 0
            << QStringList { withdrawn, cashDone } << 0;
        QTest::newRow("checkout, split, kept") << "bound order" << "split" << "keep" << QStringList { "first CASH" }
                                               << 0 << QStringList { cashDone } << 0;
        QTest::newRow("checkout, split, cancelled")
            << "bound order" << "split" << "cancel" << QStringList {} << 1 << QStringList {} << 0;
        // Withdrawn, the order goes as a paid local order, as it does with
        // nothing queued.
        QTest::newRow("checkout, online, withdrawn")
            << "bound order" << "online" << "withdraw" << QStringList {} << 0 << QStringList { withdrawn } << 1;
        QTest::newRow("checkout, online, kept") << "bound order" << "online" << "keep" << QStringList { "first CASH" }
                                                << 0 << QStringList { cashDone } << 0;
        QTest::newRow("checkout, online, cancelled")
            << "bound order" << "online" << "cancel" << QStringList {} << 1 << QStringList {} << 0;
        // The cart panel's Online where a gateway collects: withdrawn, the
        // link opens as with nothing queued (and is kept as due here).
        const QString keptAsDue = QStringLiteral(" / Order saved as unpaid. Collect the payment later from Orders.");
        QTest::newRow("cart panel, gateway, withdrawn")
            << "bound order" << "gateway" << "withdraw" << QStringList {} << 0 << QStringList { withdrawn, keptAsDue } << 0;
        // Kept, the panel confirms the order on its own sheet, not by a notice.
        QTest::newRow("cart panel, gateway, kept") << "bound order" << "gateway" << "keep" << QStringList { "first CASH" }
                                                   << 0 << QStringList {} << 0;
        QTest::newRow("cart panel, gateway, cancelled")
            << "bound order" << "gateway" << "cancel" << QStringList {} << 1 << QStringList {} << 0;
        QTest::newRow("cart panel, gateway, dismissed")
            << "bound order" << "gateway" << "" << QStringList {} << 1 << QStringList {} << 0;
    }
    void anotherMethodWhileQueued()
    {
        QFETCH(QString, act);
        QFETCH(QString, method);
        QFETCH(QString, answer);
        QFETCH(QStringList, sent);
        QFETCH(int, queued);
        QFETCH(QStringList, told);
        QFETCH(int, saved);
        OfficeOnClock on;
        QVERIFY(on.start());
        auto& [rig, clock] = on;
        MoneyOffice office(*rig.fake, act);
        if (method == QLatin1String("gateway")) {
            rig.fake->on("GET", "/waiter/payment/options",
                FakeResponse::json(QJsonObject { { "success", true }, { "payment_link", true } }));
            rig.fake->on("POST", QStringLiteral("/waiter/payment/link/%1").arg(moneyacts::kOrderId),
                FakeResponse::json(
                    QJsonObject { { "success", true }, { "link", QJsonObject { { "short_url", "https://rzp.io/i/x" } } } }));
        }
        auto terminal = std::make_unique<MoneyActsTerminal>(act);
        QVERIFY(terminal->ready());
        QCoro::waitFor(terminal->open());
        rig.closePort();
        clock.advance(1000);
        terminal->press(QStringLiteral("cash"));
        QVERIFY(pressed(*terminal, clock));
        QCOMPARE(terminal->queued(), 1);
        const QString first = terminal->queuedKeys().value(0);
        QVERIFY(rig.fake->resume());

        QStringList notices;
        const QRegularExpression number(QStringLiteral("CASH_\\d+"));
        QObject::connect(&AppSnackbar::instance(), &AppSnackbar::noticeChanged, terminal->database(), [&] {
            QString shown = MoneyActsTerminal::notice();
            shown.replace(number, QStringLiteral("CASH_n"));
            if (shown != QLatin1String(" / ") && notices.value(notices.size() - 1) != shown)
                notices << shown;
        });
        clock.advance(1000);
        terminal->press(method);
        QVERIFY(pressed(*terminal, clock, answer));
        QStringList received;
        for (const RecordedRequest& request : rig.fake->requestsTo(moneyacts::pathOf(act))) {
            const QJsonObject body = request.json();
            received << (body.value("transaction_no").toString() == first ? QStringLiteral("first ") : QStringLiteral("new "))
                    + body.value("payment_method").toString()
                    + (body.value("payments").toArray().isEmpty() ? QString() : QStringLiteral(" split"));
        }
        QCOMPARE(received, sent);
        QCOMPARE(terminal->queued(), queued);
        QCOMPARE(notices, told);
        QCOMPARE(terminal->savedOrders(), saved);
        QVERIFY(terminal->resting());
    }

    // The terminal is killed with the act open, started again, and the
    // cashier presses again: after a time-out whose payment the back office
    // took without a word, or with the act queued while the back office was
    // away. The second press carries the first key, so the back office takes
    // the money once, and nothing is left for the sync engine to send.
    void aKilledTerminalKeepsItsAct_data()
    {
        QTest::addColumn<QString>("act");
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("told"); // by the terminal started again
        QTest::addColumn<QString>("page"); // its screen at the end
        const QString cash = QStringLiteral("Success / Cash Payment Recorded Successfully");
        const QString online = QStringLiteral("Success / Online Payment Recorded Successfully");
        const QString bound = QStringLiteral(" / Cash payment completed successfully!");
        const QString table = QStringLiteral("Success / Payment recorded for T4");
        const QString balance = QStringLiteral("Success / Balance collected successfully");
        for (const QString scenario : { "time-out", "queued" }) {
            QTest::addRow("pay now, %s", qPrintable(scenario)) << "pay now" << scenario << cash << "settled";
            QTest::addRow("mark as paid, %s", qPrintable(scenario)) << "mark as paid" << scenario << online << "settled";
            QTest::addRow("bound order, %s", qPrintable(scenario)) << "bound order" << scenario << bound << "cart";
            QTest::addRow("table, %s", qPrintable(scenario)) << "table" << scenario << table << "settled";
            QTest::addRow("balance, %s", qPrintable(scenario)) << "balance" << scenario << balance << "settled";
        }
        QTest::newRow("refund, time-out") << "refund" << "time-out"
                                          << "Refund Initiated / Refund has been initiated successfully" << "settled";
        QTest::newRow("dues, time-out") << "dues" << "time-out"
                                        << "Payment Recorded / Priya Shah's dues marked as paid via Cash" << "settled";
    }
    void aKilledTerminalKeepsItsAct()
    {
        QFETCH(QString, act);
        QFETCH(QString, scenario);
        QFETCH(QString, told);
        QFETCH(QString, page);
        TestEnv env;
        FakeBackOffice fake;
        QVERIFY(fake.listen());
        MoneyOffice office(fake, act);
        QStringList environment = env.processEnvironment();
        environment << QStringLiteral("QT_QPA_PLATFORM=offscreen");
        const QString path = moneyacts::pathOf(act);

        QString first;
        if (scenario == "time-out") {
            const QString said = killedWhen(
                environment, fake, act, [&] { office.answer = MoneyOffice::Answer::silent; },
                [&](const QString& said) { return said.contains("PRESSED\n") && !fake.requestsTo(path).isEmpty(); });
            QVERIFY2(said.startsWith("PAGE payable\n") || said.startsWith("PAGE cart\n"), qPrintable(said));
            QCOMPARE(int(office.taken.size()), 1);
            first = office.taken.first();
            office.answer = MoneyOffice::Answer::yes;
        } else {
            const QString said = killedWhen(
                environment, fake, act, [&] { fake.refuse(); },
                [](const QString& said) { return said.contains("QUEUED ") && said.endsWith("\n") && said.count('\n') >= 5; });
            const QString queued = said.split('\n').filter(QRegularExpression("^QUEUED ")).value(0);
            QVERIFY2(queued.startsWith("QUEUED 1 "), qPrintable(said));
            first = queued.section(' ', 2);
            QVERIFY(!first.isEmpty());
            QVERIFY(fake.requestsTo(path).isEmpty());
            QVERIFY(fake.resume());
        }

        const QString again = startedAgain(environment, fake, act);
        QVERIFY2(again.contains("NOTICE " + told + "\nQUEUED 0 \nPAGE " + page + "\n"), qPrintable(again));
        // The back office took the money once, under the first key.
        QCOMPARE(office.taken, QStringList { first });
        for (const RecordedRequest& request : fake.requestsTo(path))
            QCOMPARE(request.json().value(moneyacts::keyFieldOf(act)).toString(), first);

        // What the sync engine would send now: nothing.
        const int sent = int(fake.requestsTo(path).size());
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(fake.apiBase()));
        MoneyActsTerminal terminal(act);
        QVERIFY(terminal.ready());
        QCOMPARE(terminal.queued(), 0);
        QCoro::waitFor(terminal.syncPass());
        QCOMPARE(int(fake.requestsTo(path).size()), sent);
    }
};

QTEST_GUILESS_MAIN(TestMoneyActs)
#include "tst_money_acts.moc"
