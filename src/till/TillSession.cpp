#include "TillSession.h"

#include "JsonKinds.h"

#include <QJsonArray>

namespace {
std::optional<double> nullableNumber(const QJsonObject& json, const QString& key)
{
    const QJsonValue v = json.value(key);
    if (JsonKinds::isNull(v))
        return std::nullopt;
    return TillSession::toDouble(v);
}

// A default QJsonValue is JSON null, so an unset optional is written as null and is read back as
// unset.
QJsonValue orNull(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(); }
QJsonValue orNull(const std::optional<double>& v) { return v ? QJsonValue(*v) : QJsonValue(); }
}

double TillSession::toDouble(const QJsonValue& value)
{
    if (JsonKinds::isNull(value))
        return 0;
    // Amounts may come as numbers or as text: 12.5 is returned here, "12.50" goes through
    // decimalFromText() to the same 12.5, and "abc" ends as 0.
    if (value.isDouble())
        return value.toDouble();
    return JsonKinds::decimalFromText(value).value_or(0);
}

TillSession TillSession::fromJson(const QJsonObject& json)
{
    using namespace JsonKinds;
    TillSession s;
    const std::optional<qint64> id = integer(json, QStringLiteral("id"));
    // The id has no fallback, unlike the status or the figures: a session without one is refused
    // before any other key is read.
    if (!id)
        fail(QStringLiteral("id"), QStringLiteral("an integer"), json.value(QStringLiteral("id")));
    s.id = *id;
    // The fallback matches the word isOpen() compares with, so a session that comes without a
    // status counts as open.
    s.status = text(json, QStringLiteral("status"), QStringLiteral("open"));
    s.openedAt = text(json, QStringLiteral("opened_at"));
    s.closedAt = text(json, QStringLiteral("closed_at"));
    // An amount and its "_fmt" text are read independently and neither is derived from the other,
    // so an amount may be set while its text is empty.
    s.openingBalance = toDouble(json.value(QStringLiteral("opening_balance")));
    s.openingBalanceFmt = text(json, QStringLiteral("opening_balance_fmt"), QString());
    s.openingPettyCash = toDouble(json.value(QStringLiteral("opening_petty_cash")));
    s.openingPettyCashFmt = text(json, QStringLiteral("opening_petty_cash_fmt"), QString());
    s.openingNote = text(json, QStringLiteral("opening_note"));
    s.cashSales = toDouble(json.value(QStringLiteral("cash_sales")));
    s.cashSalesFmt = text(json, QStringLiteral("cash_sales_fmt"), QString());
    s.cashRefunds = toDouble(json.value(QStringLiteral("cash_refunds")));
    s.pettyCashIn = toDouble(json.value(QStringLiteral("petty_cash_in")));
    s.pettyCashOut = toDouble(json.value(QStringLiteral("petty_cash_out")));
    s.expectedClosing = toDouble(json.value(QStringLiteral("expected_closing")));
    s.expectedClosingFmt = text(json, QStringLiteral("expected_closing_fmt"), QString());
    // These stay optional because 0 is a real result: a discrepancy of 0 says the count matched,
    // while none says there is no such figure.
    s.closingBalance = nullableNumber(json, QStringLiteral("closing_balance"));
    s.closingBalanceFmt = text(json, QStringLiteral("closing_balance_fmt"));
    s.closingPettyCash = nullableNumber(json, QStringLiteral("closing_petty_cash"));
    s.closingNote = text(json, QStringLiteral("closing_note"));
    s.discrepancy = nullableNumber(json, QStringLiteral("discrepancy"));
    s.discrepancyFmt = text(json, QStringLiteral("discrepancy_fmt"));
    s.discrepancyReason = text(json, QStringLiteral("discrepancy_reason"));
    // Entries are kept as plain maps, so keys this code does not know pass through to toJson() as
    // well.
    for (const QJsonObject& entry : objects(json, QStringLiteral("petty_cash_entries")))
        s.pettyCashEntries.append(entry.toVariantMap());
    return s;
}

QJsonObject TillSession::toJson() const
{
    QJsonArray entries;
    for (const QVariantMap& entry : pettyCashEntries)
        entries.append(QJsonObject::fromVariantMap(entry));
    // Every key is written even when its value is unset, so a reader of the map meets null and not
    // a missing key.
    return QJsonObject {
        { QStringLiteral("id"), id },
        { QStringLiteral("status"), status },
        { QStringLiteral("opened_at"), orNull(openedAt) },
        { QStringLiteral("closed_at"), orNull(closedAt) },
        { QStringLiteral("opening_balance"), openingBalance },
        { QStringLiteral("opening_balance_fmt"), openingBalanceFmt },
        { QStringLiteral("opening_petty_cash"), openingPettyCash },
        { QStringLiteral("opening_petty_cash_fmt"), openingPettyCashFmt },
        { QStringLiteral("opening_note"), orNull(openingNote) },
        { QStringLiteral("cash_sales"), cashSales },
        { QStringLiteral("cash_sales_fmt"), cashSalesFmt },
        { QStringLiteral("cash_refunds"), cashRefunds },
        { QStringLiteral("petty_cash_in"), pettyCashIn },
        { QStringLiteral("petty_cash_out"), pettyCashOut },
        { QStringLiteral("expected_closing"), expectedClosing },
        { QStringLiteral("expected_closing_fmt"), expectedClosingFmt },
        { QStringLiteral("closing_balance"), orNull(closingBalance) },
        { QStringLiteral("closing_balance_fmt"), orNull(closingBalanceFmt) },
        { QStringLiteral("closing_petty_cash"), orNull(closingPettyCash) },
        { QStringLiteral("closing_note"), orNull(closingNote) },
        { QStringLiteral("discrepancy"), orNull(discrepancy) },
        { QStringLiteral("discrepancy_fmt"), orNull(discrepancyFmt) },
        { QStringLiteral("discrepancy_reason"), orNull(discrepancyReason) },
        { QStringLiteral("petty_cash_entries"), entries },
    };
}
