#pragma once

#include "OrderSource.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The orders listing request and the filter texts' codes, shared by the
// server load and the offline filters.
namespace OrderListQuery {

// "pending" 1 … "draft" 34, by the lower-cased text; nothing for others.
std::optional<int> statusCode(const QString& text);
// 5 delivery, 10 takeaway, 20 dine in; nothing for others.
std::optional<int> orderTypeCode(const QString& text);

struct Filters {
    int page = 1;
    int perPage = 25;
    QDateTime startDate;
    QDateTime endDate;
    OrderSource source = OrderSource::all;
    QString status = QStringLiteral("All");
    QString orderType = QStringLiteral("All");
    QString searchQuery;
};
// "/pos/orders?paginate=1&page=…" with the parameters in their fixed order.
QString path(const Filters& filters);

// Today at 23:59:59 and the same time a day earlier.
QPair<QDateTime, QDateTime> defaultRange(const QDateTime& now);

} // namespace OrderListQuery
