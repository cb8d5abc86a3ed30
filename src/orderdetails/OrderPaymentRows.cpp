/*
 * Turns an order's payment fields into the badge, rows, banner and buttons of a card, and reads
 * its money texts back into numbers. card() fills the rows in a fixed order: status, method,
 * platform payments, then either the split lines or the single transaction. payableTotal and
 * splitTotal choose a text and leave the parsing to readAmount, while amountText goes the other
 * way, from number to text. No state is kept between calls.
 */
#include "OrderPaymentRows.h"

#include "JsonRead.h"
#include "OrderStates.h"

#include <QJsonArray>
#include <QLocale>

namespace OrderPaymentRows {

QString statusLabel(const std::optional<qint64>& paymentStatus)
{
    switch (paymentStatus.value_or(0)) {
    case wire(PaymentStatus::Paid): return QStringLiteral("Paid");
    case wire(PaymentStatus::Unpaid): return QStringLiteral("Unpaid");
    case wire(PaymentStatus::Refunded): return QStringLiteral("Refunded");
    default: return QStringLiteral("Pending");
    }
}

QString statusColor(const QString& label)
{
    const QString lower = label.toLower();
    if (lower == QLatin1String("paid"))
        return QStringLiteral("#43A047");
    if (lower == QLatin1String("unpaid"))
        return QStringLiteral("#E53935");
    if (lower == QLatin1String("refunded"))
        return QStringLiteral("#8E24AA");
    return QStringLiteral("#FB8C00");
}

QString methodLabel(const std::optional<qint64>& code)
{
    switch (code.value_or(0)) {
    case wire(PaymentMethodCode::Cash): return QStringLiteral("Cash");
    case wire(PaymentMethodCode::Card): return QStringLiteral("Card");
    case wire(PaymentMethodCode::Online): return QStringLiteral("Mobile Banking");
    case wire(PaymentMethodCode::Other): return QStringLiteral("Other");
    default: return QStringLiteral("N/A");
    }
}

QString currencySymbol(const OrderDetails& order, const QString& companySymbol)
{
    const QString total = order.totalCurrencyPrice.value_or(QString());
    qsizetype n = 0;
    // "₹1,250.00" gives "₹" and "Rs 250" gives "Rs " with its space. "1250" or an absent total
    // gives an empty run and so the company symbol, while a total without digit or point is taken
    // whole.
    while (n < total.size() && !total.at(n).isDigit() && total.at(n) != QLatin1Char('.'))
        ++n;
    return n == 0 ? companySymbol : total.left(n);
}

QString transactionAmount(const OrderDetails& order, const QString& companySymbol)
{
    const QString amount = order.transaction ? order.transaction->amount.value_or(QString()) : QString();
    // The symbol comes from the order's total and the figure from the transaction: "₹1,250.00" and
    // "1250" give "₹1250".
    return currencySymbol(order, companySymbol) + (amount.isEmpty() ? QStringLiteral("0.00") : amount);
}

namespace {
QVariantMap paymentRow(const QString& label, const QString& value)
{
    return { { QStringLiteral("label"), label }, { QStringLiteral("value"), value } };
}

QString orNa(const std::optional<QString>& text)
{
    // Just an absent text becomes "N/A"; one that is present but empty stays empty.
    return text ? *text : QStringLiteral("N/A");
}

// The payments a delivery platform reported, then what it says is due.
void platformRows(const OrderDetails& order, QVariantList& rows)
{
    if (!order.aggregatorExtras)
        return;
    // toArray gives an empty array when the key is missing or holds something else, so both cases
    // end below. The "Payment Due" row therefore needs at least one reported entry.
    const QJsonArray payments = order.aggregatorExtras->value(QStringLiteral("payments")).toArray();
    if (payments.isEmpty())
        return;
    for (const QJsonValue& entry : payments) {
        if (!entry.isObject())
            continue;
        const QJsonObject payment = entry.toObject();
        rows << paymentRow(JsonRead::text(payment.value(QStringLiteral("name")), QStringLiteral("Payment")),
            JsonRead::text(payment.value(QStringLiteral("amount_formatted"))));
    }
    // The number decides whether the row shows, and the formatted text is what it shows.
    if (JsonRead::toReal(order.aggregatorExtras->value(QStringLiteral("amount_due"))) > 0)
        rows << paymentRow(QStringLiteral("Payment Due"),
            JsonRead::text(order.aggregatorExtras->value(QStringLiteral("amount_due_formatted"))));
}
} // namespace

QVariantMap card(const OrderDetails& order, const QString& companySymbol)
{
    const QString label = statusLabel(order.paymentStatus);
    const bool unpaid = label == QLatin1String("Unpaid");
    // The status row has to stay first: OrderPaymentSection inserts its queued or refused row at
    // index 1, right below it. It carries a badge flag in place of a value, and the badge's text
    // and colour are in the card's own badge map.
    QVariantList rows { QVariantMap { { QStringLiteral("label"), QStringLiteral("Payment Status") },
        { QStringLiteral("badge"), true } } };
    QString banner;
    if (label == QLatin1String("Paid") && order.transaction) {
        const QString ref = order.transaction->transactionNo.value_or(QString());
        banner = QStringLiteral("Payment confirmed") + (ref.isEmpty() ? QString() : QStringLiteral(" · Ref ") + ref);
    }
    // A transaction brings its own method row further down, unless split lines take its place, so
    // this row is for orders without one.
    if (order.posPaymentMethod && !order.transaction)
        rows << paymentRow(QStringLiteral("Payment Method"),
            order.paymentStatus == PaymentStatus::Unpaid ? QStringLiteral("Due") : methodLabel(order.posPaymentMethod));
    platformRows(order, rows);
    // Two or more lines count as a split and replace the transaction rows. A single line is passed
    // over, and the transaction is shown if there is one.
    if (order.paymentLines.size() >= 2) {
        for (const QJsonObject& line : order.paymentLines)
            rows << paymentRow(methodLabel(JsonRead::integer(line.value(QStringLiteral("method")))),
                JsonRead::text(line.value(QStringLiteral("amount_formatted"))));
    } else if (order.transaction) {
        const orderdetails::OrderTransaction& t = *order.transaction;
        rows << paymentRow(QStringLiteral("Transaction ID"), orNa(t.transactionNo))
             << paymentRow(QStringLiteral("Payment Method"), orNa(t.paymentMethod))
             << paymentRow(QStringLiteral("Transaction Amount"), transactionAmount(order, companySymbol))
             << paymentRow(QStringLiteral("Transaction Date"), orNa(t.date));
    }
    QStringList buttons;
    if (unpaid)
        buttons << QStringLiteral("Pay Now");
    // The link and the watch flag both need the order's id, so an unpaid order without one offers
    // payment but neither of these.
    if (unpaid && order.id)
        buttons << QStringLiteral("Link / QR");
    buttons << QStringLiteral("Change Method");
    return { { QStringLiteral("badge"),
                 QVariantMap { { QStringLiteral("text"), label }, { QStringLiteral("color"), statusColor(label) },
                     { QStringLiteral("icon"), QStringLiteral("\u25CF") } } },
        { QStringLiteral("rows"), rows }, { QStringLiteral("banner"), banner },
        { QStringLiteral("buttons"), buttons }, { QStringLiteral("watch"), unpaid && order.id.has_value() } };
}

std::optional<double> readAmount(const QString& text)
{
    QString kept;
    // A minus sign is dropped like any other character, so the result is not negative. "1.2.3" and
    // a text without digits do not parse and give nothing.
    for (const QChar c : text)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.'))
            kept.append(c);
    bool ok = false;
    const double value = kept.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

std::optional<double> payableTotal(const OrderDetails& order)
{
    // An absent total reads as 0, whereas a present text without digits gives nothing.
    return readAmount(order.totalCurrencyPrice.value_or(QStringLiteral("0")));
}

std::optional<double> splitTotal(const OrderDetails& order)
{
    // The rounded total wins whenever it is present: "₹250.00" beside a total of "₹249.60" gives
    // 250. If it cannot be read, the plain total is not tried.
    return readAmount(order.roundedTotalCurrencyPrice.value_or(order.totalCurrencyPrice.value_or(QStringLiteral("0"))));
}

QString amountText(double amount)
{
    // Very large amounts come out with an exponent, such as "1e+20"; they are left as they are,
    // since ".0" after an exponent would not read as a number.
    QString text = QString::number(amount, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace OrderPaymentRows
