/*
 * Turns loosely typed payment values into the texts and rows that a bill prints. Inputs are
 * checked for their variant type, and a wrong shape gives none, an empty list or a fixed default
 * instead of an error. A split or platform text can be handed to fields as its optional line,
 * where it takes the place of the label worked out from the method. Amounts go through money, so
 * they are rounded and formatted alike.
 */
#include "BillPaymentLine.h"

#include "MoneyRounding.h"
#include "OrderStates.h"
#include "ReceiptUtils.h"
#include "VariantRead.h"

#include <cmath>

QString BillPaymentLine::money(const QVariant& value)
{
    return QString::number(MoneyRounding::round(ReceiptUtils::number(value)), 'f', 2);
}

QString BillPaymentLine::statusText(const QVariant& status)
{
    if (!VariantRead::present(status))
        return QStringLiteral("Pending");
    const QString text = status.toString().trimmed().toLower();
    // A part payment is not a full one.
    if (text.contains(QLatin1String("partial")))
        return QStringLiteral("Partially Paid");
    // The partial test has to come first, because "partially paid" contains "paid" as well;
    // "unpaid" also contains it and is excluded here.
    if (text.contains(QLatin1String("paid")) && !text.contains(QLatin1String("unpaid")))
        return QStringLiteral("Paid");
    if (text.contains(QLatin1String("unpaid")))
        return QStringLiteral("Unpaid");
    if (text.contains(QLatin1String("pending")))
        return QStringLiteral("Pending");
    bool isInt = false;
    // Codes are tried after the words. The value is already text here, so a code sent as an
    // integer or as a string of digits reads the same. An unknown code or word ends as Pending.
    const int code = text.toInt(&isInt);
    if (isInt && code == PaymentStatus::Paid)
        return QStringLiteral("Paid");
    if (isInt && code == PaymentStatus::Unpaid)
        return QStringLiteral("Unpaid");
    if (isInt && code == PaymentStatus::Partial)
        return QStringLiteral("Partially Paid");
    return QStringLiteral("Pending");
}

std::optional<QString> BillPaymentLine::splitPaymentText(const QVariant& paymentLines)
{
    if (paymentLines.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    const QVariantList lines = paymentLines.toList();
    // A single payment gives none, which lets fields fall back to the plain method label.
    if (lines.size() <= 1)
        return std::nullopt;
    QStringList parts;
    for (const QVariant& entry : lines) {
        // One entry that is not a map voids the whole text, so a split is not printed with a part
        // missing.
        if (entry.typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        const QVariantMap line = entry.toMap();
        const QString method = line.value(QStringLiteral("method")).toString().toLower();
        // The method may be a code or a word, and an unknown one still prints its amount: upi 20
        // and wallet 5 give "UPI 20.00, Other 5.00".
        QString label = QStringLiteral("Other");
        if (method == PaymentMethodCode::Cash || method == QLatin1String("cash"))
            label = QStringLiteral("Cash");
        else if (method == PaymentMethodCode::Card || method == QLatin1String("card"))
            label = QStringLiteral("Card");
        else if (method == PaymentMethodCode::Online || method == QLatin1String("online") || method == QLatin1String("upi"))
            label = QStringLiteral("UPI");
        parts << label + QLatin1Char(' ') + money(line.value(QStringLiteral("amount")));
    }
    return parts.join(QStringLiteral(", "));
}

std::optional<QString> BillPaymentLine::aggregatorPaymentText(const QVariant& extras)
{
    const QVariantMap map = extras.toMap();
    const QVariant payments = map.value(QStringLiteral("payments"));
    if (extras.typeId() != QMetaType::QVariantMap || payments.typeId() != QMetaType::QVariantList
        || payments.toList().isEmpty())
        return std::nullopt;
    QStringList parts;
    for (const QVariant& entry : payments.toList()) {
        // Unlike in a split, an entry of the wrong type is skipped and the rest still prints. Zero
        // amounts stay in this text, while aggregatorRows drops them.
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap payment = entry.toMap();
        parts << payment.value(QStringLiteral("name")).toString() + QLatin1Char(' ')
                + money(payment.value(QStringLiteral("amount")));
    }
    // Added even when no payment entry was usable, so the text can consist of the due part alone.
    // A payment of 80 with 20 due ends in "80.00, Due 20.00".
    if (ReceiptUtils::number(map.value(QStringLiteral("amount_due"))) > 0)
        parts << QStringLiteral("Due ") + money(map.value(QStringLiteral("amount_due")));
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(", "));
}

std::optional<QString> BillPaymentLine::methodLabel(const QVariant& method)
{
    if (!VariantRead::present(method))
        return std::nullopt;
    const QString text = method.toString().trimmed().toLower();
    if (text.isEmpty())
        return std::nullopt;
    // Tested before plain cash, because "cash on delivery" contains that word too.
    if (text.contains(QLatin1String("cash on delivery")) || text == QLatin1String("cod"))
        return QStringLiteral("Cash on Delivery");
    if (text.contains(QLatin1String("cash")))
        return QStringLiteral("Cash");
    if (text.contains(QLatin1String("card")))
        return QStringLiteral("Card");
    if (text == QLatin1String("upi"))
        return QStringLiteral("UPI");
    if (text == QLatin1String("online"))
        return QStringLiteral("Online");
    // The exact words were handled above, so this catches longer texts: "upi" alone gives UPI, but
    // "upi transfer" gives Online.
    if (text.contains(QLatin1String("banking")) || text.contains(QLatin1String("online"))
        || text.contains(QLatin1String("upi")))
        return QStringLiteral("Online");
    // A real number counts as a code only when it is whole: 2.0 is read as 2, while 2.5 gives
    // none.
    if (VariantRead::isInteger(method) || (VariantRead::isReal(method) && method.toDouble() == std::floor(method.toDouble()))) {
        switch (method.toInt()) {
        case wire(PaymentMethodCode::Cash): return QStringLiteral("Cash");
        case wire(PaymentMethodCode::Card): return QStringLiteral("Card");
        case wire(PaymentMethodCode::Online): return QStringLiteral("Online");
        case wire(PaymentMethodCode::CashOnDelivery): return QStringLiteral("Cash on Delivery");
        default: break;
        }
    }
    return std::nullopt;
}

QVariantMap BillPaymentLine::_line(const QString& status, const QString& line)
{
    // The four keys are written even when blank. The text travels in payment_status and
    // payment_status_only, while payment_method stays an empty string and pos_payment_method a
    // null value.
    return { { QStringLiteral("payment_status"), status }, { QStringLiteral("payment_method"), QString() },
        { QStringLiteral("payment_status_only"), line }, { QStringLiteral("pos_payment_method"), QVariant() } };
}

QVariantMap BillPaymentLine::fields(bool paid, const QVariant& method, const std::optional<QString>& line)
{
    // An unpaid bill prints Due whatever method or line was passed.
    if (!paid)
        return _line(QStringLiteral("Due"), QStringLiteral("Payment: Due"));
    // A line that is given but empty does not fall back to the method, so the fields come out
    // blank. Without a line, a card payment gives the status "Card" and the line "Payment Method:
    // Card".
    const QString label = line ? *line : methodLabel(method).value_or(QString());
    if (!label.isEmpty())
        return _line(label, QStringLiteral("Payment Method: ") + label);
    return _line(QString(), QString());
}

QVariantList BillPaymentLine::aggregatorRows(const QVariant& extras)
{
    const QVariantMap map = extras.toMap();
    const QVariant payments = map.value(QStringLiteral("payments"));
    if (extras.typeId() != QMetaType::QVariantMap || payments.typeId() != QMetaType::QVariantList)
        return {};
    QVariantList rows;
    for (const QVariant& entry : payments.toList()) {
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap payment = entry.toMap();
        // Zero and negative amounts get no row.
        if (ReceiptUtils::number(payment.value(QStringLiteral("amount"))) <= 0)
            continue;
        const QString name = payment.value(QStringLiteral("name")).toString().trimmed();
        rows.append(QVariantMap { { QStringLiteral("title"), name.isEmpty() ? QStringLiteral("Payment") : name },
            { QStringLiteral("amount"), money(payment.value(QStringLiteral("amount"))) } });
    }
    // The due row needs at least one payment row before it; an amount due on its own gives an
    // empty list.
    if (!rows.isEmpty() && ReceiptUtils::number(map.value(QStringLiteral("amount_due"))) > 0)
        rows.append(QVariantMap { { QStringLiteral("title"), QStringLiteral("Payment due") },
            { QStringLiteral("amount"), money(map.value(QStringLiteral("amount_due"))) } });
    return rows;
}
