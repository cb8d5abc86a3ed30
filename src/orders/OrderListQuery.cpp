/*
 * Turns the listing screen's filters into the path of the orders request. path() writes the fixed
 * parameters first, then adds source, status, order type and search text where they narrow the
 * list. The two code lookups translate filter texts into numbers and ignore case.
 */
#include "OrderListQuery.h"

#include "ApiService.h"

namespace OrderListQuery {
namespace {
QString dateText(const QDate& date)
{
    // Zero-padding keeps month and day at two digits: 5 March 2025 gives 2025-03-05.
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}
} // namespace

std::optional<int> statusCode(const QString& text)
{
    // "cancel" and "canceled" both map to 16, so either spelling filters alike.
    static const QHash<QString, int> codes { { QStringLiteral("pending"), 1 },
        { QStringLiteral("accept"), 4 }, { QStringLiteral("processing"), 7 },
        { QStringLiteral("delivered"), 13 }, { QStringLiteral("cancel"), 16 },
        { QStringLiteral("canceled"), 16 }, { QStringLiteral("rejected"), 19 },
        { QStringLiteral("prepared"), 25 }, { QStringLiteral("ready"), 31 },
        { QStringLiteral("draft"), 34 } };
    const auto found = codes.constFind(text.toLower());
    return found == codes.constEnd() ? std::nullopt : std::optional<int>(*found);
}

std::optional<int> orderTypeCode(const QString& text)
{
    const QString t = text.toLower();
    if (t == QLatin1String("delivery"))
        return 5;
    if (t == QLatin1String("takeaway"))
        return 10;
    if (t == QLatin1String("dine in") || t == QLatin1String("dinein") || t == QLatin1String("dining"))
        return 20;
    return std::nullopt;
}

QString path(const Filters& f)
{
    QueryItems items { { QStringLiteral("paginate"), QStringLiteral("1") },
        { QStringLiteral("page"), QString::number(f.page) },
        { QStringLiteral("per_page"), QString::number(f.perPage) },
        { QStringLiteral("from_date"), dateText(f.startDate.date()) },
        { QStringLiteral("to_date"), dateText(f.endDate.date()) },
        { QStringLiteral("exclude_preorders"), QStringLiteral("1") } };
    if (f.source != OrderSource::all)
        items.append({ QStringLiteral("source"), QString::number(OrderSources::info(f.source).code) });
    if (f.status != QLatin1String("All")) {
        // A text without a code adds no parameter, so the request goes out without a status
        // filter.
        if (const auto code = statusCode(f.status))
            items.append({ QStringLiteral("status"), QString::number(*code) });
    }
    if (f.orderType != QLatin1String("All")) {
        if (const auto code = orderTypeCode(f.orderType))
            items.append({ QStringLiteral("order_type"), QString::number(*code) });
    }
    if (!f.searchQuery.isEmpty())
        items.append({ QStringLiteral("order_serial_no"), f.searchQuery.trimmed() });
    return QStringLiteral("/pos/orders?") + ApiService::encodeQuery(items);
}

// Called on 10 June at 14:00, this gives 9 June 23:59:59 to 10 June 23:59:59. path() sends the
// dates alone, so the request spans both days.
QPair<QDateTime, QDateTime> defaultRange(const QDateTime& now)
{
    const QDateTime end(now.date(), QTime(23, 59, 59));
    return { end.addSecs(-86400), end };
}

} // namespace OrderListQuery
