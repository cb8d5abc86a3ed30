/*
 * Turns the lines of a split payment into the codes, texts and JSON entries that describe it. The
 * functions are independent, keep no state and leave the lines unchanged.
 */
#include "SplitPayment.h"

#include <QJsonObject>
#include <QStringList>

int SplitPayment::methodCode(const SplitPaymentLine& line)
{
    // Reads the code back from the line's own JSON, so it cannot drift from the one in the
    // payload.
    return line.toJson().value(QStringLiteral("method")).toInt();
}

const SplitPaymentLine& SplitPayment::dominant(const QList<SplitPaymentLine>& lines)
{
    qsizetype best = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // The strict comparison keeps the earliest of equals: 200, 300, 300 picks the second line.
        // The result refers into the caller's list, which must outlive it.
        if (lines[i].amount > lines[best].amount)
            best = i;
    }
    return lines[best];
}

QString SplitPayment::methodText(const SplitPaymentLine& line)
{
    if (line.method == QLatin1String("cash"))
        return QStringLiteral("CASH");
    if (line.method == QLatin1String("card"))
        return QStringLiteral("CARD");
    return QStringLiteral("UPI");
}

QString SplitPayment::note(const QList<SplitPaymentLine>& lines)
{
    QStringList parts;
    for (const SplitPaymentLine& line : lines)
        parts << line.label() + QLatin1Char(' ') + QString::number(line.amount, 'f', 2);
    return QStringLiteral("Split: ") + parts.join(QStringLiteral(" + "));
}

QJsonArray SplitPayment::paymentsJson(
    const QList<SplitPaymentLine>& lines, const QString& transactionNo)
{
    QJsonArray payments;
    if (lines.size() < 2)
        return payments;
    // With "T9" the entries carry "T9_1" and "T9_2".
    for (qsizetype i = 0; i < lines.size(); ++i)
        payments.append(lines[i].toJson(transactionNo + QLatin1Char('_') + QString::number(i + 1)));
    return payments;
}

bool SplitPayment::hasCash(const QList<SplitPaymentLine>& lines)
{
    for (const SplitPaymentLine& line : lines) {
        if (line.method == QLatin1String("cash"))
            return true;
    }
    return false;
}
