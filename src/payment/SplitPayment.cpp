#include "SplitPayment.h"

#include "MoneyRounding.h"

#include <QJsonObject>
#include <QStringList>

QString SplitLine::label() const
{
    if (method == QLatin1String("cash"))
        return QStringLiteral("Cash");
    if (method == QLatin1String("card"))
        return QStringLiteral("Card");
    return QStringLiteral("Online");
}

int SplitLine::methodCode() const
{
    if (method == QLatin1String("cash"))
        return 1;
    if (method == QLatin1String("card"))
        return 2;
    return 3;
}

const SplitLine& SplitPayment::dominant(const QList<SplitLine>& lines)
{
    qsizetype best = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].amount > lines[best].amount)
            best = i;
    }
    return lines[best];
}

QString SplitPayment::note(const QList<SplitLine>& lines)
{
    QStringList parts;
    for (const SplitLine& line : lines)
        parts << line.label() + QLatin1Char(' ') + QString::number(line.amount, 'f', 2);
    return QStringLiteral("Split: ") + parts.join(QStringLiteral(" + "));
}

QJsonArray SplitPayment::paymentsJson(const QList<SplitLine>& lines, const QString& transactionNo)
{
    QJsonArray payments;
    if (lines.size() < 2)
        return payments;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        payments.append(QJsonObject {
            { QStringLiteral("method"), lines[i].methodCode() },
            { QStringLiteral("amount"), MoneyRounding::round(lines[i].amount) },
            { QStringLiteral("transaction_no"),
                transactionNo + QLatin1Char('_') + QString::number(i + 1) },
        });
    }
    return payments;
}

bool SplitPayment::hasCash(const QList<SplitLine>& lines)
{
    for (const SplitLine& line : lines) {
        if (line.method == QLatin1String("cash"))
            return true;
    }
    return false;
}
