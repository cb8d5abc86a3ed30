/*
 * Reads at most `limit` rows of a good answer and turns an exception into false plus a message.
 * Rows read before the failure stay in `rows`, so use the list only on true.
 */
#include "CustomerDetailRows.h"

#include <QJsonObject>

#include <exception>

bool readCustomerDetailRows(ApiOutcome<OrderListResponse>& answer, int limit, QList<Order>& rows)
{
    if (!answer.ok())
        return false;
    try {
        for (const QJsonObject& row : answer->rows.mid(0, limit))
            rows.append(Order::fromJson(row));
    } catch (const std::exception& e) {
        answer.message = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}
