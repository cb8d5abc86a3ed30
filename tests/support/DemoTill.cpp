/*
 * Keeps one till session in memory and answers the four till calls from it. Opening builds the
 * session; petty cash, takeCash() and payOut() add to its totals while it is open and then call
 * recomputeTill(), so expected_closing stays in step. Closing compares the counted cash with that
 * figure and leaves the session readable. The state belongs to the process: seed() registers the
 * routes and clears nothing, so a fresh start needs reset().
 */
#include "DemoTill.h"

#include "Clock.h"
#include "DemoShiftReport.h"
#include "FakeBackOffice.h"
#include "MoneyRounding.h"

#include <QHash>
#include <QJsonArray>
#include <QLocale>

#include <cmath>

namespace {
// A closed session stays here until the next opening replaces it. cashByOrder is keyed by order id
// and outlives sessions, so the cash taken for an order is still known after its till has closed.
struct DemoTillState {
    std::optional<QJsonObject> session;
    int lastId = 0;
    QHash<int, double> cashByOrder;
};

DemoTillState& tillState()
{
    static DemoTillState s;
    return s;
}

bool tillIsOpen(const std::optional<QJsonObject>& session)
{
    return session && session->value(QLatin1String("status")) == QLatin1String("open");
}

// Formatted as the back office does for the demo outlet, in its dollars.
QString tillMoney(double value)
{
    // Thousands are grouped: 1234.5, if rounding leaves it as it is, reads "$1,234.50". The dollar
    // sign comes before a minus, as in "$-5.00".
    return QStringLiteral("$")
        + QLocale(QLocale::English, QLocale::UnitedStates).toString(MoneyRounding::round(value), 'f', 2);
}

// Writes the number and its text from one value, so that an amount and its "_fmt" key stay in
// agreement.
void putTillAmount(QJsonObject& session, const QString& key, double value)
{
    session.insert(key, MoneyRounding::round(value));
    session.insert(key + QStringLiteral("_fmt"), tillMoney(value));
}

// What the drawer should hold: the float, the cash sales less refunds and
// the petty cash moved in and out.
void recomputeTill(QJsonObject& session)
{
    const auto number = [&session](const char* key) {
        return session.value(QLatin1String(key)).toDouble();
    };
    // A float of 100, cash sales of 250, refunds of 20 and petty cash of 10 in and 15 out give
    // 325. A missing key counts as 0, and opening_petty_cash takes no part.
    putTillAmount(session, QStringLiteral("expected_closing"),
        number("opening_balance") + number("cash_sales") - number("cash_refunds")
            + number("petty_cash_in") - number("petty_cash_out"));
}

FakeResponse tillRefused(const QString& message)
{
    return FakeResponse::json(
        QJsonObject { { QStringLiteral("status"), false }, { QStringLiteral("message"), message } },
        422);
}

FakeResponse tillAnswer(const QJsonValue& data, const QString& message, int status = 200)
{
    return FakeResponse::json(QJsonObject { { QStringLiteral("status"), true },
                                  { QStringLiteral("message"), message },
                                  { QStringLiteral("data"), data } },
        status);
}

QString tillNow() { return Clock::instance().nowUtc().toString(Qt::ISODate); }

FakeResponse tillCurrent(const RecordedRequest&)
{
    const auto& s = tillState().session;
    // A closed session is answered as null data, although DemoTill::session() still returns it.
    return tillAnswer(tillIsOpen(s) ? QJsonValue(*s) : QJsonValue(), QString());
}

FakeResponse tillOpen(const RecordedRequest& request)
{
    if (tillIsOpen(tillState().session))
        return tillRefused(QStringLiteral("A till session is already open"));
    const QJsonObject body = request.json();
    // Ids count up from 1. A key the request leaves out, such as opening_note, is undefined and so
    // does not enter the session.
    QJsonObject session { { QStringLiteral("id"), ++tillState().lastId },
        { QStringLiteral("status"), QStringLiteral("open") }, { QStringLiteral("opened_at"), tillNow() },
        { QStringLiteral("closed_at"), QJsonValue() },
        { QStringLiteral("opening_note"), body.value(QLatin1String("opening_note")) },
        { QStringLiteral("device_id"), body.value(QLatin1String("device_id")) },
        { QStringLiteral("petty_cash_entries"), QJsonArray {} } };
    putTillAmount(session, QStringLiteral("opening_balance"),
        body.value(QLatin1String("opening_balance")).toDouble());
    putTillAmount(session, QStringLiteral("opening_petty_cash"),
        body.value(QLatin1String("opening_petty_cash")).toDouble());
    // The shift's cash taken so far is in the drawer, and each cash sale
    // from now on joins it: an honest count of the float, these sales and
    // the petty cash matches the expected closing.
    putTillAmount(session, QStringLiteral("cash_sales"), DemoShiftReport::cashSales());
    putTillAmount(session, QStringLiteral("cash_refunds"), 0);
    putTillAmount(session, QStringLiteral("petty_cash_in"), 0);
    putTillAmount(session, QStringLiteral("petty_cash_out"), 0);
    // Needs the totals above in place; at this point the expected closing is the float plus the
    // shift's cash sales.
    recomputeTill(session);
    tillState().session = session;
    return tillAnswer(session, QStringLiteral("Till opened"), 201);
}

FakeResponse tillPettyCash(const RecordedRequest& request)
{
    auto& s = tillState().session;
    if (!tillIsOpen(s))
        return tillRefused(QStringLiteral("No open till session"));
    const QJsonObject body = request.json();
    const QString type = body.value(QLatin1String("type")).toString();
    const double amount = body.value(QLatin1String("amount")).toDouble();
    const QString reason = body.value(QLatin1String("reason")).toString().trimmed();
    if ((type != QLatin1String("in") && type != QLatin1String("out")) || !(amount > 0)
        || reason.isEmpty())
        return tillRefused(QStringLiteral("Type, a positive amount and a reason are required"));
    const QString total = type == QLatin1String("in") ? QStringLiteral("petty_cash_in")
                                                      : QStringLiteral("petty_cash_out");
    putTillAmount(*s, total, s->value(total).toDouble() + amount);
    // toArray() gives a copy, so the longer list has to be inserted again to become part of the
    // session.
    QJsonArray entries = s->value(QLatin1String("petty_cash_entries")).toArray();
    entries.append(QJsonObject { { QStringLiteral("type"), type },
        { QStringLiteral("amount"), MoneyRounding::round(amount) },
        { QStringLiteral("reason"), reason },
        { QStringLiteral("note"), body.value(QLatin1String("note")) },
        { QStringLiteral("created_at"), tillNow() } });
    s->insert(QStringLiteral("petty_cash_entries"), entries);
    recomputeTill(*s);
    return FakeResponse::json(QJsonObject { { QStringLiteral("status"), true },
        { QStringLiteral("message"), QStringLiteral("Petty cash recorded") } });
}

FakeResponse tillClose(const RecordedRequest& request)
{
    auto& s = tillState().session;
    if (!tillIsOpen(s))
        return tillRefused(QStringLiteral("No open till session"));
    const QJsonObject body = request.json();
    const double counted = body.value(QLatin1String("closing_balance")).toDouble();
    // A shortage is negative: 320 counted against 325 expected gives -5, kept as the number, while
    // the text below reads "$5.00".
    const double difference
        = MoneyRounding::round(counted - s->value(QLatin1String("expected_closing")).toDouble());
    s->insert(QStringLiteral("status"), QStringLiteral("closed"));
    s->insert(QStringLiteral("closed_at"), tillNow());
    putTillAmount(*s, QStringLiteral("closing_balance"), counted);
    putTillAmount(*s, QStringLiteral("closing_petty_cash"),
        body.value(QLatin1String("closing_petty_cash")).toDouble());
    s->insert(QStringLiteral("closing_note"), body.value(QLatin1String("closing_note")));
    s->insert(QStringLiteral("discrepancy"), difference);
    // The sign goes in the words the terminal puts before it.
    s->insert(QStringLiteral("discrepancy_fmt"), tillMoney(std::abs(difference)));
    s->insert(QStringLiteral("discrepancy_reason"), body.value(QLatin1String("discrepancy_reason")));
    return tillAnswer(*s, QStringLiteral("Till closed"));
}
}

void DemoTill::seed(FakeBackOffice& backOffice)
{
    backOffice.on("GET", QStringLiteral("/pos/till/current"), &tillCurrent);
    backOffice.on("POST", QStringLiteral("/pos/till/open"), &tillOpen);
    backOffice.on("POST", QStringLiteral("/pos/till/petty-cash"), &tillPettyCash);
    backOffice.on("POST", QStringLiteral("/pos/till/close"), &tillClose);
}

std::optional<QJsonObject> DemoTill::session() { return tillState().session; }

void DemoTill::takeCash(double amount, int orderId)
{
    if (amount == 0)
        return;
    // Noted before the check for an open till, so cashTakenFor() knows the amount even when no
    // session counts it. An orderId of 0 leaves the cash tied to no order.
    if (orderId)
        tillState().cashByOrder[orderId] += amount;
    auto& s = tillState().session;
    if (!tillIsOpen(s))
        return;
    putTillAmount(*s, QStringLiteral("cash_sales"),
        s->value(QLatin1String("cash_sales")).toDouble() + amount);
    recomputeTill(*s);
}

double DemoTill::cashTakenFor(int orderId)
{
    // value() gives 0 for an unknown order without adding an entry.
    return MoneyRounding::round(tillState().cashByOrder.value(orderId));
}

// The amount is passed as a positive figure: it raises cash_refunds, which recomputeTill()
// subtracts. The order's entry in cashByOrder stays as it was.
void DemoTill::payOut(double amount)
{
    auto& s = tillState().session;
    if (!tillIsOpen(s) || amount == 0)
        return;
    putTillAmount(*s, QStringLiteral("cash_refunds"),
        s->value(QLatin1String("cash_refunds")).toDouble() + amount);
    recomputeTill(*s);
}

// Drops the cash by order too and starts session ids at 1 again.
void DemoTill::reset() { tillState() = DemoTillState(); }
