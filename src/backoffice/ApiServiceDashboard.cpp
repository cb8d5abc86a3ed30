// The dashboard's figures for a date range and the delivery-platform store
// switch.

#include "ApiService.h"
#include "ApiServiceTag.h"

#include "OrderCalls.h"
#include "RequestDates.h"
#include "StoreInfoManager.h"

#include <QDebug>

using namespace OrderCalls;

namespace {
using ApiServiceTag::kTag;

// The range goes only with both ends, appended as it is.
QString withRange(QString path, const ApiService::DateRange& range)
{
    // The path must not hold a query yet, because the range opens one with "?". Whoever adds
    // another parameter afterwards has to check for that, as fetchActiveAggregatorOrders does.
    if (range.first && range.second)
        path += QStringLiteral("?first_date=") + RequestDates::utcInstant(*range.first)
            + QStringLiteral("&last_date=") + RequestDates::utcInstant(*range.second);
    return path;
}

// Per-call options for stats(). The default {} makes a call silent and gives it the fixed text
// "Success".
struct Stats {
    QString name; // console name; empty: no console lines
    bool answerMessage = false; // the answer's "message" before "Success"
};

// Shared GET behind the dashboard figures. The path and options are taken by value, so they live
// in the coroutine's own frame while it waits; api is only a reference and must outlive the
// request.
QCoro::Task<ApiResponse> stats(const ApiService& api, QString path, Stats call)
{
    // The tag is the path up to the "?", so it stays the same for different dates:
    // "/admin/dashboard/total-sales?first_date=..." is tagged "/admin/dashboard/total-sales".
    ApiRequest r = request("GET", path);
    r.headers = HeaderForm::Report;
    r.tag = path.section(QLatin1Char('?'), 0, 0);
    if (!call.name.isEmpty())
        qInfo().noquote() << kTag + call.name + QStringLiteral(" started");
    const HttpAnswer answer = co_await api.send(std::move(r));
    if (!call.name.isEmpty() && !answer.failed())
        qInfo().noquote() << kTag + call.name + QStringLiteral(" status %1").arg(answer.status);
    const Decoded d = decode(answer);
    const QJsonValue message = d.object ? d.object->value(QLatin1String("message")) : QJsonValue();
    ApiResponse response;
    // The shape of the body is tested before the status. Without an object, or with a number or
    // list as "message", the caller gets the network error text and neither data nor body.
    if (!d.object || !(message.isString() || JsonKinds::isNull(message))) {
        if (!call.name.isEmpty())
            qWarning().noquote() << QStringLiteral("Fetch %1 error: ").arg(call.name)
                    + (d.object ? QStringLiteral("\"message\" is not a text") : d.error.text);
        response.message = QStringLiteral("Network error occurred");
        co_return response;
    }
    // Success rests on the status alone. An answer such as 404 with a readable body still passes
    // its data and body on, with success false, so callers must test success and not the message.
    response.success = answer.status == 200;
    response.message = call.answerMessage && message.isString() ? message.toString()
                                                                : QStringLiteral("Success");
    // A missing "data" key reads as Undefined and leaves response.data untouched, while an
    // explicit null is copied.
    const QJsonValue data = d.object->value(QLatin1String("data"));
    if (!data.isUndefined())
        response.data = data;
    // Counts written as decimals ("3.0") are told apart from the text.
    response.body = answer.body;
    co_return response;
}
}

// Writes console lines under its name and hands on the answer's own message when that is a text.
QCoro::Task<ApiResponse> ApiService::fetchEnhancedStats(DateRange range) const
{
    auto task = stats(*this, withRange(QStringLiteral("/admin/dashboard/enhanced-stats"), range),
        { QStringLiteral("enhanced stats"), true });
    co_return co_await std::move(task);
}

// With empty options a failure leaves no console line here; it shows only in the returned
// response.
QCoro::Task<ApiResponse> ApiService::fetchSalesSummary(DateRange range) const
{
    auto task = stats(*this, withRange(QStringLiteral("/admin/dashboard/sales-summary"), range), {});
    co_return co_await std::move(task);
}

QCoro::Task<ApiResponse> ApiService::fetchOrderStats(DateRange range) const
{
    auto task = stats(*this, withRange(QStringLiteral("/admin/dashboard/order-stats"), range), {});
    co_return co_await std::move(task);
}

// The name turns the console lines on, but answerMessage stays false, so a readable answer is
// reported as "Success" whatever its message says.
QCoro::Task<ApiResponse> ApiService::fetchTotalMenuItems(DateRange range) const
{
    auto task = stats(*this, withRange(QStringLiteral("/admin/dashboard/total-menu-items"), range),
        { QStringLiteral("total menu items") });
    co_return co_await std::move(task);
}

QCoro::Task<ApiResponse> ApiService::fetchTotalSales(DateRange range) const
{
    auto task = stats(*this, withRange(QStringLiteral("/admin/dashboard/total-sales"), range),
        { QStringLiteral("total sales") });
    co_return co_await std::move(task);
}

// Unlike the other figures, this one is also narrowed to the current branch when one is set.
QCoro::Task<ApiResponse> ApiService::fetchActiveAggregatorOrders(DateRange range) const
{
    QString path = withRange(QStringLiteral("/admin/dashboard/active-aggregator-orders"), range);
    const int branchId = StoreInfoManager::branchId();
    // The separator depends on whether withRange added a query: with both dates branch 3 gives
    // "&branch_id=3", without them "?branch_id=3". A branch id of 0 or less is left out.
    if (branchId > 0)
        path += (path.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?'))
            + QStringLiteral("branch_id=%1").arg(branchId);
    auto task = stats(*this, path, { QStringLiteral("aggregator orders"), true });
    co_return co_await std::move(task);
}

// The branch comes from the caller, not from StoreInfoManager, so a store other than the current
// one can be switched.
QCoro::Task<ApiResponse> ApiService::updateUrbanPiperStoreStatus(qint64 branchId, bool isOpen) const
{
    ApiRequest r = request("POST", QStringLiteral("/admin/urbanpiper/update-store-status"),
        QJsonObject { { QStringLiteral("branch_id"), branchId }, { QStringLiteral("is_open"), isOpen } });
    r.bodyKeyOrder = { QStringLiteral("branch_id"), QStringLiteral("is_open") };
    r.headers = HeaderForm::Report;
    r.headerChanges.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    r.tag = QStringLiteral("updateUrbanPiperStoreStatus");
    const HttpAnswer answer = co_await send(std::move(r));
    const Decoded d = decode(answer);
    const QJsonValue message = d.object ? d.object->value(QLatin1String("message")) : QJsonValue();
    ApiResponse response;
    if (!d.object || !(message.isString() || JsonKinds::isNull(message))) {
        qWarning().noquote() << QStringLiteral("Update store status error: ")
                + (d.object ? QStringLiteral("\"message\" is not a text") : d.error.text);
        response.message = QStringLiteral("Network error occurred");
        co_return response;
    }
    // Both signs are needed: status 200 and a "success" that is the JSON value true. A 1 or the
    // text "true" does not count.
    response.success
        = answer.status == 200 && d.object->value(QLatin1String("success")) == QJsonValue(true);
    // This must follow the line that sets success, since the fallback text is chosen by it when
    // the answer has no message of its own.
    response.message = message.isString() ? message.toString()
        : response.success                ? QStringLiteral("Store status updated")
                                          : QStringLiteral("Failed to update store status");
    // The whole answer object is stored here, not just its "data" member as in stats().
    response.data = *d.object;
    co_return response;
}
