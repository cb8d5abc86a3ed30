/*
 * Gives one part of a split payment its numeric method code and its display name.
 */
#include "SplitPaymentLine.h"

#include "MoneyRounding.h"

QJsonObject SplitPaymentLine::toJson(const std::optional<QString>& transactionNo) const
{
    // The match is exact and case-sensitive: "cash" gives 1, while "Cash" falls through to 3, as
    // any unknown method does.
    const int code = method == QLatin1String("cash") ? 1 : method == QLatin1String("card") ? 2 : 3;
    QJsonObject json { { QStringLiteral("method"), code },
        { QStringLiteral("amount"), MoneyRounding::round(amount) } };
    if (transactionNo)
        json.insert(QStringLiteral("transaction_no"), *transactionNo);
    return json;
}

QString SplitPaymentLine::label() const
{
    if (method == QLatin1String("cash"))
        return QStringLiteral("Cash");
    if (method == QLatin1String("card"))
        return QStringLiteral("Card");
    return QStringLiteral("Online");
}
