/*
 * Answers the returns screen for a demo outlet from one hard-coded bill. A lookup reads the bill
 * number from the query and gives back the order with its lines. A posted return is checked
 * against those same lines, priced, numbered and, when refunded in cash, paid out of the demo
 * till. The lines are built from constants on each call, so a recorded return does not lower what
 * the next one may take back. The one thing remembered here is the running return count.
 */
#include "DemoReturns.h"

#include "DemoTill.h"
#include "FakeBackOffice.h"
#include "MoneyRounding.h"

#include <QJsonArray>

namespace {
// Used both to match the lookup and as the order's own serial number, so the two cannot differ.
const QString kDemoReturnBill = QStringLiteral("ORD-2026-0001");

QJsonArray demoReturnLines()
{
    // The can_return flag is derived from the returnable quantity: the third line passes 0, so it
    // gets false along with its refusal text.
    const auto line = [](int orderItemId, int itemId, const char* name, int quantity, int returned,
                          int returnable, double price, const QJsonValue& refusal) {
        return QJsonObject { { QStringLiteral("order_item_id"), orderItemId }, { QStringLiteral("item_id"), itemId },
            { QStringLiteral("item_name"), QLatin1String(name) }, { QStringLiteral("quantity"), quantity },
            { QStringLiteral("already_returned"), returned }, { QStringLiteral("returnable_qty"), returnable },
            { QStringLiteral("unit_price"), price }, { QStringLiteral("can_return"), returnable > 0 },
            { QStringLiteral("not_returnable_reason"), refusal } };
    };
    return { line(9001, 501, "Linen Shirt", 2, 0, 2, 50.0, QJsonValue::Null),
        line(9002, 502, "Cotton Socks (3 pack)", 3, 1, 2, 19.99, QJsonValue::Null),
        line(9003, 503, "Gift Wrap", 1, 0, 0, 2.5, QStringLiteral("Services cannot be returned")) };
}

FakeResponse demoLookup(const RecordedRequest& request)
{
    // Trimmed and compared without case, so a number typed in lower case or with spaces around it
    // still finds the bill. An empty one is refused.
    const QString bill = DemoReturns::billNumberOf(request).trimmed();
    if (bill.compare(kDemoReturnBill, Qt::CaseInsensitive) != 0)
        return FakeResponse::json({ { QStringLiteral("status"), false },
            { QStringLiteral("message"), QStringLiteral("No order found with bill number %1").arg(bill) } });
    return FakeResponse::json({ { QStringLiteral("status"), true },
        { QStringLiteral("message"), QStringLiteral("Order found") }, { QStringLiteral("data"), DemoReturns::billData() } });
}

FakeResponse demoRecordReturn(const RecordedRequest& request)
{
    // Lives as long as the process and is not reset by seeding, so numbers go on rising when a
    // second outlet is seeded.
    static int demoReturnCount = 0;
    const QJsonObject body = request.json();
    const QJsonArray items = body.value(QLatin1String("items")).toArray();
    // A missing or textual order_id reads as 0 and is refused, as is an empty item list. The id
    // must match the one in billData.
    if (body.value(QLatin1String("order_id")).toInteger() != 7001 || items.isEmpty())
        return FakeResponse::json({ { QStringLiteral("status"), false },
            { QStringLiteral("message"), QStringLiteral("Nothing to return on this order") } });
    double amount = 0;
    const QJsonArray lines = demoReturnLines();
    for (const QJsonValue& item : items) {
        const QJsonObject wanted = item.toObject();
        for (const QJsonValue& line : lines) {
            const QJsonObject bill = line.toObject();
            if (bill.value(QLatin1String("order_item_id")) != wanted.value(QLatin1String("order_item_id")))
                continue;
            // A refusal leaves from inside the loop, before the count or the drawer is touched, so
            // it uses up no number.
            if (wanted.value(QLatin1String("quantity")).toInteger() > bill.value(QLatin1String("returnable_qty")).toInteger())
                return FakeResponse::json({ { QStringLiteral("status"), false },
                    { QStringLiteral("message"), QStringLiteral("Quantity exceeds the returnable quantity") } });
            // Two shirts and one pack of socks give 2 * 50.00 + 1 * 19.99 = 119.99.
            amount += bill.value(QLatin1String("unit_price")).toDouble()
                * double(wanted.value(QLatin1String("quantity")).toInteger());
        }
    }
    ++demoReturnCount;
    // A return refunded in cash is paid from the drawer; an exchange is store credit.
    if (body.value(QLatin1String("return_type")).toString() == QLatin1String("return")
        && body.value(QLatin1String("refund_method")).toString() == QLatin1String("cash"))
        DemoTill::payOut(MoneyRounding::round(amount));
    // The first return gets id 301 and a number padded to four digits, 0001. The refund is rounded
    // the same way as the cash payout, so both show one amount.
    return FakeResponse::json({ { QStringLiteral("status"), true },
        { QStringLiteral("message"), QStringLiteral("Return recorded") },
        { QStringLiteral("data"),
            QJsonObject { { QStringLiteral("id"), 300 + demoReturnCount },
                { QStringLiteral("return_number"), QStringLiteral("RET-2026-%1").arg(demoReturnCount, 4, 10, QLatin1Char('0')) },
                { QStringLiteral("return_type"), body.value(QLatin1String("return_type")) },
                { QStringLiteral("refund_method"), body.value(QLatin1String("refund_method")) },
                { QStringLiteral("refund_amount"), MoneyRounding::round(amount) },
                { QStringLiteral("status"), QStringLiteral("completed") },
                { QStringLiteral("notes"), body.value(QLatin1String("notes")) } } } });
}
}

namespace DemoReturns {

QString billNumberOf(const RecordedRequest& request)
{
    // Read still encoded, because after decoding a plus sign meant as a space could not be told
    // from one sent as %2B. So "A+B%2BC" becomes "A B+C".
    QByteArray encoded = request.query.queryItemValue(QStringLiteral("bill_no"), QUrl::FullyEncoded).toLatin1();
    return QUrl::fromPercentEncoding(encoded.replace('+', "%20"));
}

QJsonObject billData()
{
    // The total is the sum of the lines: 2 * 50.00 + 3 * 19.99 + 2.50 = 162.47. Change it with
    // them.
    const QJsonObject order { { QStringLiteral("id"), 7001 }, { QStringLiteral("order_serial_no"), kDemoReturnBill },
        { QStringLiteral("order_datetime"), QStringLiteral("2026-01-04 11:20:00") },
        { QStringLiteral("total"), 162.47 }, { QStringLiteral("payment_method"), 1 },
        { QStringLiteral("within_window"), true }, { QStringLiteral("window_days"), 30 } };
    return QJsonObject { { QStringLiteral("order"), order }, { QStringLiteral("items"), demoReturnLines() } };
}

void seed(FakeBackOffice& backOffice)
{
    backOffice.on("GET", QStringLiteral("/pos/returns/lookup"), &demoLookup);
    backOffice.on("POST", QStringLiteral("/pos/returns"), &demoRecordReturn);
}

}
