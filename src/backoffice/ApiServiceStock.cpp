// Incoming stock transfers, stock issues with their delivery challans, and
// production plans.

#include "ApiService.h"

#include "OrderCalls.h"

#include <QDebug>

using namespace OrderCalls;

namespace {
// Which part of a 200 answer goes back to the caller. DataElseWhole and Inner differ when "data"
// is null: the first falls back to the whole object, the second passes the empty value on.
enum class Data {
    DataElseWhole, // the answer's "data", else the whole answer
    Whole,
    Inner, // the answer's "data"
    None,
};

// How one call wants its answer read. failureText is used only when a readable answer has another
// status than 200 and no usable text under messageKey.
struct StockCall {
    Data data;
    QString failureText;
    QString messageKey = QStringLiteral("message");
};

// Every answer is read before its status: one that is not a JSON object
// gives the reader's error.
QVariantMap stockResult(const HttpAnswer& answer, const StockCall& call)
{
    // Example: a 502 with an HTML page gives the reader's error here and never reaches
    // failureText.
    const Decoded d = decode(answer);
    if (!d.object)
        return resultMap(false, d.error.text);
    const QJsonObject& object = *d.object;
    // Only 200 is a success for the stock calls; a 201 takes this path too.
    if (answer.status != 200) {
        const auto message = JsonKinds::textForm(object.value(call.messageKey));
        return resultMap(false, message.value_or(call.failureText));
    }
    const QJsonValue inner = object.value(QLatin1String("data"));
    // For {"data":null,"total":0}, DataElseWhole and Whole both return the full object, Inner
    // returns an empty "data", and None returns success alone.
    switch (call.data) {
    case Data::DataElseWhole:
        return resultMap(true, std::nullopt, JsonKinds::isNull(inner) ? QJsonValue(object) : inner);
    case Data::Whole:
        return resultMap(true, std::nullopt, QJsonValue(object));
    case Data::Inner:
        // The map is built by hand so that the "data" key is there even when the answer has no
        // such value.
        return QVariantMap { { QStringLiteral("success"), true },
            { QStringLiteral("data"), inner.toVariant() } };
    // Leaves the switch for the shared return below, which carries no data.
    case Data::None:
        break;
    }
    return resultMap(true, std::nullopt);
}

// The path doubles as the log tag. It is passed to request() as it is and moved into the tag only
// afterwards; moving it earlier would leave the request without a path. Query items are added
// later by the callers, so the tag does not show them.
ApiRequest stockRequest(QByteArray method, QString path, HeaderForm headers,
    std::optional<QJsonObject> body = std::nullopt)
{
    ApiRequest r = request(std::move(method), path, std::move(body));
    r.headers = headers;
    r.tag = std::move(path);
    return r;
}

// Puts the slash before the id itself, so base must not end in one, while a suffix must bring its
// own: "/pos/stock-issues" with "/receive" gives "/pos/stock-issues/<id>/receive".
QString idPath(const char* base, qint64 id, const char* suffix = "")
{
    return QLatin1String(base) + QLatin1Char('/') + ApiService::segment(id) + QLatin1String(suffix);
}

// The page size is fixed at 20 and the page number is sent unchecked. Page 2 with the filter
// "pending" gives page=2, per_page=20, status=pending; an empty filter leaves status out.
QueryItems pageQuery(int page, const QString& statusFilter)
{
    QueryItems query { { QStringLiteral("page"), QString::number(page) },
        { QStringLiteral("per_page"), QStringLiteral("20") } };
    if (!statusFilter.isEmpty())
        query.append({ QStringLiteral("status"), statusFilter });
    return query;
}

// The request and the call description are held by value in the coroutine, but the service only by
// reference, so it must outlive the returned task.
QCoro::Task<QVariantMap> stockCall(const ApiService& api, ApiRequest r, StockCall call)
{
    const HttpAnswer answer = co_await api.send(std::move(r));
    co_return stockResult(answer, call);
}

// A challan's bytes as received under 200; none otherwise.
QCoro::Task<std::optional<QByteArray>> challan(const ApiService& api, QString path)
{
    ApiRequest r = stockRequest("GET", path, HeaderForm::Standard);
    const HttpAnswer answer = co_await api.send(std::move(r));
    // The error and the status are both dropped, so a 404 and a lost connection look the same to
    // the caller. An empty body under 200 still counts as a result: an empty byte array, not an
    // absent one.
    if (answer.failed() || answer.status != 200)
        co_return std::nullopt;
    co_return answer.body;
}
}

QCoro::Task<QVariantMap> ApiService::getIncomingTransfers(int page, QString statusFilter) const
{
    ApiRequest r = stockRequest("GET", QStringLiteral("/pos/incoming-transfers"), HeaderForm::Standard);
    r.query = pageQuery(page, statusFilter);
    const HttpAnswer answer = co_await send(std::move(r));
    co_return _incomingTransfersResponse(answer);
}

// Works on an answer already received and sends nothing. An unreadable answer comes back as an
// unsuccessful map, like a refused one.
QVariantMap ApiService::_incomingTransfersResponse(const HttpAnswer& answer)
{
    return stockResult(answer, { Data::DataElseWhole, QStringLiteral("Failed to load transfers") });
}

QCoro::Task<QVariantMap> ApiService::getIncomingTransferDetail(qint64 transferId) const
{
    // The request and the StockCall are temporaries of this statement. The coroutine takes them by
    // value, so they are still valid when the task is awaited below.
    auto task = stockCall(*this,
        stockRequest("GET", idPath("/pos/incoming-transfers", transferId), HeaderForm::Standard),
        { Data::DataElseWhole, QStringLiteral("Failed to load transfer") });
    co_return co_await std::move(task);
}

// The receipt is sent as the caller built it, with no check of its keys. The whole answer is
// returned, so fields beside "data" reach the caller.
QCoro::Task<QVariantMap> ApiService::receiveIncomingTransfer(
    qint64 transferId, QVariantMap receipt) const
{
    auto task = stockCall(*this,
        stockRequest("POST", idPath("/pos/incoming-transfers", transferId, "/receive"),
            HeaderForm::Standard, QJsonObject::fromVariantMap(receipt)),
        { Data::Whole, QStringLiteral("Failed to receive transfer") });
    co_return co_await std::move(task);
}

// The reason is sent even when it is empty. On success the map carries no data.
QCoro::Task<QVariantMap> ApiService::rejectIncomingTransfer(qint64 transferId, QString reason) const
{
    auto task = stockCall(*this,
        stockRequest("POST", idPath("/pos/incoming-transfers", transferId, "/reject"),
            HeaderForm::Standard, QJsonObject { { QStringLiteral("reason"), reason } }),
        { Data::None, QStringLiteral("Failed to reject transfer") });
    co_return co_await std::move(task);
}

QCoro::Task<QVariantMap> ApiService::getStockIssues(
    qint64 deviceId, int page, QString statusFilter) const
{
    ApiRequest r = stockRequest("GET", QStringLiteral("/pos/stock-issues"), HeaderForm::Standard);
    // This assignment replaces the whole query list, so device_id has to be appended after it. A
    // device id of 0 or less means stock issues are not filtered by device.
    r.query = pageQuery(page, statusFilter);
    if (deviceId > 0)
        r.query.append({ QStringLiteral("device_id"), QString::number(deviceId) });
    const HttpAnswer answer = co_await send(std::move(r));
    co_return _stockIssuesResponse(answer);
}

QVariantMap ApiService::_stockIssuesResponse(const HttpAnswer& answer)
{
    return stockResult(
        answer, { Data::DataElseWhole, QStringLiteral("Failed to load stock issues") });
}

QCoro::Task<QVariantMap> ApiService::getStockIssueDetail(qint64 issueId) const
{
    auto task = stockCall(*this,
        stockRequest("GET", idPath("/pos/stock-issues", issueId), HeaderForm::Standard),
        { Data::DataElseWhole, QStringLiteral("Failed to load stock issue") });
    co_return co_await std::move(task);
}

// Follows the same pattern as receiveIncomingTransfer: the receipt goes out unchecked and the
// whole answer comes back.
QCoro::Task<QVariantMap> ApiService::receiveStockIssue(qint64 issueId, QVariantMap receipt) const
{
    auto task = stockCall(*this,
        stockRequest("POST", idPath("/pos/stock-issues", issueId, "/receive"), HeaderForm::Standard,
            QJsonObject::fromVariantMap(receipt)),
        { Data::Whole, QStringLiteral("Failed to receive stock") });
    co_return co_await std::move(task);
}

// Gives the challan's bytes, or nothing for any failure; challan() does not report which one it
// was.
QCoro::Task<std::optional<QByteArray>> ApiService::downloadIncomingTransferDc(qint64 transferId) const
{
    auto task = challan(*this, idPath("/pos/incoming-transfers", transferId, "/dc"));
    co_return co_await std::move(task);
}

QCoro::Task<std::optional<QByteArray>> ApiService::downloadStockIssueDc(qint64 issueId) const
{
    auto task = challan(*this, idPath("/pos/stock-issues", issueId, "/dc"));
    co_return co_await std::move(task);
}

// ---------------------------------------------------------------- production plans

QCoro::Task<QVariantMap> ApiService::getProductionPlans(
    qint64 branchId, std::optional<QString> status) const
{
    // There is no page parameter, so at most the 50 plans asked for can be expected, latest
    // planned date first. The branch id is sent whatever its value.
    ApiRequest r = stockRequest("GET", QStringLiteral("/production-plans"), HeaderForm::Authorised);
    r.query.append({ QStringLiteral("branch_id"), QString::number(branchId) });
    // Only an absent status drops the filter; an empty string is sent as an empty status, unlike
    // in pageQuery().
    if (status)
        r.query.append({ QStringLiteral("status"), *status });
    r.query.append({ QStringLiteral("per_page"), QStringLiteral("50") });
    r.query.append({ QStringLiteral("sort_by"), QStringLiteral("planned_date") });
    r.query.append({ QStringLiteral("sort_order"), QStringLiteral("desc") });
    auto task = stockCall(*this, std::move(r), { Data::Whole, QStringLiteral("Failed to load plans") });
    co_return co_await std::move(task);
}

// A 200 without "data" is still a success, with an empty value under "data" that callers must
// allow for.
QCoro::Task<QVariantMap> ApiService::getProductionPlanDetail(qint64 planId) const
{
    auto task = stockCall(*this,
        stockRequest("GET", idPath("/production-plans", planId), HeaderForm::Authorised),
        { Data::Inner, QStringLiteral("Failed to load plan") });
    co_return co_await std::move(task);
}

QCoro::Task<QVariantMap> ApiService::updateProductionPlanStatus(qint64 planId, QString status) const
{
    ApiRequest r = stockRequest("PATCH", idPath("/production-plans", planId, "/status"),
        HeaderForm::Standard, QJsonObject { { QStringLiteral("status"), status } });
    // Logged before the request is moved into send(); afterwards r.path could no longer be relied
    // on.
    qInfo().noquote() << QStringLiteral("[ProdPlan] PATCH ") + r.path + QStringLiteral(" status=")
            + status;
    const HttpAnswer answer = co_await send(std::move(r));
    // These branches only log. The same answer then goes to stockResult(), which turns either
    // outcome into the returned map.
    if (answer.failed())
        qWarning().noquote() << QStringLiteral("[ProdPlan] failed: ") + answer.error->text;
    else
        qInfo().noquote() << QStringLiteral("[ProdPlan] %1 ").arg(answer.status) + bodyText(answer);
    co_return stockResult(answer, { Data::None, QStringLiteral("Failed to update status") });
}

// This call takes its refusal text from "error" instead of "message": a 422 with {"error":"No
// stock"} gives "No stock", and one without that key gives the failure text.
QCoro::Task<QVariantMap> ApiService::executeAllProductionPlanItems(qint64 planId, qint64 branchId) const
{
    auto task = stockCall(*this,
        stockRequest("POST", idPath("/production-plans", planId, "/execute-all"),
            HeaderForm::Standard, QJsonObject { { QStringLiteral("branch_id"), branchId } }),
        { Data::Inner, QStringLiteral("Failed to execute plan items"), QStringLiteral("error") });
    co_return co_await std::move(task);
}

QCoro::Task<QVariantMap> ApiService::recordProductionKotPrint(qint64 planId) const
{
    ApiRequest r = stockRequest(
        "POST", idPath("/production-plans", planId, "/record-kot-print"), HeaderForm::Authorised);
    const HttpAnswer answer = co_await send(std::move(r));
    co_return _productionKotPrintResponse(answer);
}

// Each failure is reduced to success = false, with no message to show. On success the print count
// is passed on as received, and is an empty value if the answer lacks it.
QVariantMap ApiService::_productionKotPrintResponse(const HttpAnswer& answer)
{
    const Decoded d = decode(answer);
    if (!d.object || answer.status != 200)
        return QVariantMap { { QStringLiteral("success"), false } };
    return QVariantMap { { QStringLiteral("success"), true },
        { QStringLiteral("kot_print_count"),
            d.object->value(QLatin1String("kot_print_count")).toVariant() } };
}
