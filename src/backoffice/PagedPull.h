#pragma once

// Helpers the paged catalogue and item pulls share (internal to the client).

#include "ApiService.h"
#include "JsonRead.h"
#include "StoreInfoManager.h"

namespace PagedPull {

constexpr int kPageSize = 100;
constexpr int kMaxPages = 200;

// "branch_id" and "device_id" of the store, each only when above 0.
inline void addBranchAndDevice(QueryItems& query)
{
    if (const int branch = StoreInfoManager::branchId(); branch > 0)
        query.append({ QStringLiteral("branch_id"), QString::number(branch) });
    if (const int device = StoreInfoManager::deviceId(); device > 0)
        query.append({ QStringLiteral("device_id"), QString::number(device) });
}

// The page asks for the page number and page size after the fixed parameters.
inline QueryItems pageQuery(QueryItems query, int page)
{
    query.append({ QStringLiteral("paginate"), QStringLiteral("1") });
    query.append({ QStringLiteral("per_page"), QString::number(kPageSize) });
    query.append({ QStringLiteral("page"), QString::number(page) });
    return query;
}

// The answer's "meta"."last_page"; undefined when "meta" is no map.
inline QJsonValue lastPage(const QJsonObject& answer)
{
    const QJsonValue meta = answer.value(QLatin1String("meta"));
    if (!meta.isObject())
        return QJsonValue(QJsonValue::Undefined);
    return meta.toObject().value(QLatin1String("last_page"));
}

// Whether a last page (a number or its text) says this page is the last.
inline bool lastPageReached(const QJsonValue& last, int page)
{
    const auto number = JsonRead::integer(last);
    return number && page >= *number;
}

inline bool lastPageReached(const QJsonObject& answer, int page)
{
    return lastPageReached(lastPage(answer), page);
}

// The rows of a 200 answer's "data" list; a missing or null "data" is empty.
template <class T>
std::optional<QJsonArray> dataRows(const QJsonObject& answer, ApiOutcome<T>& failure)
{
    const QJsonValue data = answer.value(QLatin1String("data"));
    if (data.isUndefined() || data.isNull())
        return QJsonArray();
    if (!data.isArray()) {
        failure = ApiOutcome<T>::failure(QStringLiteral("\"data\" is not a list"), 200);
        return std::nullopt;
    }
    return data.toArray();
}

} // namespace PagedPull
