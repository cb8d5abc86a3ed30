// Reports and their PDF and Excel downloads. Every report range goes as
// local calendar dates but the sales report's, which goes as UTC instants.

#include "ApiService.h"
#include "ApiServiceTag.h"

#include "OrderCalls.h"
#include "ReplyWatch.h"
#include "RequestDates.h"
#include "StoreInfoManager.h"

#include <QDebug>

using namespace OrderCalls;

namespace {
using ApiServiceTag::kTag;
constexpr qint64 kShiftTimeoutMs = 30000;
constexpr qint64 kStockTimeoutMs = 60000;
const QString kPdf = QStringLiteral("application/pdf");
const QString kExcel
    = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");

using RequestDates::calendarDate;
using RequestDates::utcInstant;

void addIf(QueryItems& query, bool present, const QString& key, const QString& value)
{
    if (present)
        query.append({ key, value });
}

void addDate(QueryItems& query, const QString& key, const std::optional<QDateTime>& date)
{
    addIf(query, date.has_value(), key, date ? calendarDate(*date) : QString());
}

void addPositive(QueryItems& query, const QString& key, qint64 value)
{
    addIf(query, value > 0, key, QString::number(value));
}

QString queryText(const QueryItems& query)
{
    QStringList parts;
    for (const auto& [key, value] : query)
        parts << key + QLatin1Char('=') + value;
    return parts.join(QLatin1Char('&'));
}

ApiRequest reportRequest(QString path, QueryItems query, HeaderForm headers, qint64 timeoutMs = 0)
{
    ApiRequest r = request("GET", path, std::nullopt, timeoutMs);
    r.query = std::move(query);
    r.headers = headers;
    r.tag = std::move(path);
    return r;
}

// Status first: the body is read only under 200, then "status" decides.
ApiResponse statusFirst(const HttpAnswer& answer, const QString& refusedText, bool readFlag)
{
    if (answer.failed())
        return ApiService::failureResponse(*answer.error, false);
    ApiResponse response;
    if (answer.status != 200) {
        response.message = ApiService::_tryParseErrorMessage(answer.body).value_or(refusedText);
        return response;
    }
    const Decoded d = decode(answer);
    if (!d.object)
        return ApiService::failureResponse(d.error, false);
    response.success
        = !readFlag || d.object->value(QLatin1String("status")) == QJsonValue(true);
    if (readFlag)
        response.message = answerMessage(*d.object).value_or(QString());
    const QJsonValue data = d.object->value(QLatin1String("data"));
    if (!data.isUndefined())
        response.data = data;
    return response;
}

// Body first: success needs 200 and the flag true; a flag of another kind
// makes the answer unreadable.
ApiResponse bodyFirst(const HttpAnswer& answer, const QString& flag)
{
    const Decoded d = decode(answer);
    if (!d.object)
        return ApiService::failureResponse(d.error, false);
    const QJsonValue value = d.object->value(flag);
    if (!value.isBool() && !JsonKinds::isNull(value))
        return ApiService::failureResponse(
            RequestError::format(QStringLiteral("\"%1\" is not a flag").arg(flag)), false);
    ApiResponse response;
    response.success = answer.status == 200 && value.toBool();
    response.message = answerMessage(*d.object)
                           .value_or(response.success ? QStringLiteral("Success")
                                                      : QStringLiteral("Failed to fetch report"));
    const QJsonValue data = d.object->value(QLatin1String("data"));
    if (!data.isUndefined())
        response.data = data;
    return response;
}

struct Download {
    QString kind; // "PDF" or "Excel"
    bool statusInMessage = false; // the sales summary files
};

ApiResponse downloaded(const HttpAnswer& answer, const Download& file)
{
    if (answer.failed() && answer.error->kind == RequestError::Kind::TooLarge) {
        ApiResponse response;
        response.message = QStringLiteral("%1 file is too large (over %2 MB)")
                               .arg(file.kind)
                               .arg(ApiService::kExportMaxBytes / (1024 * 1024));
        return response;
    }
    if (answer.failed())
        return ApiService::failureResponse(*answer.error, false);
    ApiResponse response;
    if (answer.status != 200) {
        response.message = QStringLiteral("Failed to download %1 file").arg(file.kind);
        if (file.statusInMessage)
            response.message += QStringLiteral(" (Status: %1)").arg(answer.status);
        return response;
    }
    // An empty file is no export, whatever the status said.
    if (answer.body.isEmpty()) {
        response.message = QStringLiteral("%1 file is empty").arg(file.kind);
        return response;
    }
    response.success = true;
    response.message = QStringLiteral("%1 file downloaded successfully").arg(file.kind);
    response.fileBytes = answer.body;
    return response;
}

QueryItems itemsReportQuery(
    const QDateTime& from, const std::optional<QString>& itemName, const QDateTime& to)
{
    QueryItems query { { QStringLiteral("paginate"), QStringLiteral("0") },
        { QStringLiteral("branch_id"), QString::number(StoreInfoManager::branchId()) },
        { QStringLiteral("from_date"), calendarDate(from) },
        { QStringLiteral("to_date"), calendarDate(to) } };
    addIf(query, itemName && !itemName->isEmpty(), QStringLiteral("name"), itemName.value_or(QString()));
    return query;
}

QueryItems salesSummaryQuery(
    const std::optional<QDateTime>& from, const std::optional<QDateTime>& to)
{
    QueryItems query;
    addDate(query, QStringLiteral("from_date"), from);
    addDate(query, QStringLiteral("to_date"), to);
    addPositive(query, QStringLiteral("branch_id"), StoreInfoManager::branchId());
    return query;
}

void logExchange(const QString& name, const ApiRequest& r, const HttpAnswer& answer, bool withBody)
{
    qInfo().noquote() << kTag + name + QStringLiteral(": ") + r.path + QStringLiteral(" query ")
            + queryText(r.query);
    if (answer.failed())
        return;
    qInfo().noquote() << kTag + name + QStringLiteral(" status %1").arg(answer.status);
    if (withBody)
        qInfo().noquote() << kTag + name + QStringLiteral(" body: ") + bodyText(answer);
}

void logDownload(const QString& name, const HttpAnswer& answer)
{
    if (answer.failed())
        return;
    qInfo().noquote() << kTag + name + QStringLiteral(" %1 bytes").arg(answer.body.size());
    if (answer.status != 200)
        qInfo().noquote() << kTag + name + QStringLiteral(" failed: ") + bodyText(answer);
}

ApiRequest download(
    QString path, QueryItems query, HeaderForm headers, const QString& accept, TransferCancel* cancel)
{
    ApiRequest r = reportRequest(std::move(path), std::move(query), headers);
    r.cancel = cancel;
    r.headerChanges.set(QStringLiteral("Accept"), accept);
    // A large report is still arriving when a total limit would cut it off:
    // it is given up only when it stops arriving.
    r.idleTimeoutMs = ApiService::kTransferSilenceMs;
    r.maxBytes = ApiService::kExportMaxBytes;
    return r;
}
}

QCoro::Task<ApiResponse> ApiService::fetchEndShiftReport(
    std::optional<QDateTime> fromDate, std::optional<QDateTime> toDate) const
{
    QueryItems query;
    addPositive(query, QStringLiteral("device_id"), StoreInfoManager::deviceId());
    addPositive(query, QStringLiteral("branch_id"), StoreInfoManager::branchId());
    addDate(query, QStringLiteral("from_date"), fromDate);
    addDate(query, QStringLiteral("to_date"), toDate);
    ApiRequest r = reportRequest(QStringLiteral("/pos/end-shift-report"), std::move(query),
        HeaderForm::Authorised, kShiftTimeoutMs);
    const HttpAnswer answer = co_await send(std::move(r));
    co_return statusFirst(
        answer, QStringLiteral("Failed to fetch shift report (%1)").arg(answer.status), true);
}

QCoro::Task<ApiResponse> ApiService::fetchItemsReport(
    QDateTime fromDate, std::optional<QString> itemName, QDateTime toDate) const
{
    ApiRequest r = reportRequest(QStringLiteral("/admin/items-report"),
        itemsReportQuery(fromDate, itemName, toDate), HeaderForm::Authorised);
    const ApiRequest sent = r;
    const HttpAnswer answer = co_await send(std::move(r));
    logExchange(QStringLiteral("Items report"), sent, answer, true);
    ApiResponse response = bodyFirst(answer, QStringLiteral("status"));
    if (response.success)
        response.body = answer.body;
    co_return response;
}

QCoro::Task<ApiResponse> ApiService::fetchLocationStockReport(
    std::optional<QDateTime> fromDate, std::optional<QDateTime> toDate) const
{
    QueryItems query;
    addPositive(query, QStringLiteral("branch_id"), StoreInfoManager::branchId());
    addPositive(query, QStringLiteral("device_id"), StoreInfoManager::deviceId());
    query.append({ QStringLiteral("item_type"), QStringLiteral("production_item") });
    query.append({ QStringLiteral("print"), QStringLiteral("1") });
    addDate(query, QStringLiteral("date_from"), fromDate);
    addDate(query, QStringLiteral("date_to"), toDate);
    ApiRequest r = reportRequest(QStringLiteral("/admin/reports/location-stock"), std::move(query),
        HeaderForm::Authorised, kStockTimeoutMs);
    const HttpAnswer answer = co_await send(std::move(r));
    co_return statusFirst(
        answer, QStringLiteral("Failed to fetch stock report (%1)").arg(answer.status), false);
}

QCoro::Task<ApiResponse> ApiService::fetchSalesSummaryReport(
    std::optional<QDateTime> fromDate, std::optional<QDateTime> toDate) const
{
    ApiRequest r = reportRequest(QStringLiteral("/admin/sales-summary-report"),
        salesSummaryQuery(fromDate, toDate), HeaderForm::Report);
    const ApiRequest sent = r;
    const HttpAnswer answer = co_await send(std::move(r));
    logExchange(QStringLiteral("Sales summary report"), sent, answer, true);
    ApiResponse response = bodyFirst(answer, QStringLiteral("success"));
    if (response.success)
        response.body = answer.body;
    co_return response;
}

QCoro::Task<ApiResponse> ApiService::fetchCounterSalesReport(std::optional<qint64> employeeId,
    std::optional<QDateTime> fromDate, std::optional<QDateTime> toDate) const
{
    QueryItems query;
    addPositive(query, QStringLiteral("branch_id"), StoreInfoManager::branchId());
    addPositive(query, QStringLiteral("device_id"), StoreInfoManager::deviceId());
    addPositive(query, QStringLiteral("employee_id"), employeeId.value_or(0));
    addDate(query, QStringLiteral("from_date"), fromDate);
    addDate(query, QStringLiteral("to_date"), toDate);
    ApiRequest r = reportRequest(QStringLiteral("/admin/counter-sales-report/detail"),
        std::move(query), HeaderForm::Authorised, kShiftTimeoutMs);
    QString url;
    try {
        url = requestUrl(r.path, r.query).toString();
    } catch (const std::exception&) {
    }
    const HttpAnswer answer = co_await send(std::move(r));
    if (!answer.failed()) {
        qInfo().noquote() << QStringLiteral("[CounterSalesReport] status=%1 url=").arg(answer.status)
                + url;
        qInfo().noquote() << QStringLiteral("[CounterSalesReport] body=") + bodyText(answer);
    }
    co_return statusFirst(answer,
        QStringLiteral("Failed to fetch counter sales report (Status: %1)").arg(answer.status), true);
}

QCoro::Task<ApiResponse> ApiService::fetchSalesReport(std::optional<QDateTime> fromDate,
    std::optional<QString> orderNumber, std::optional<QString> paymentMethod,
    std::optional<QString> paymentStatus, std::optional<QString> orderStatus,
    std::optional<QDateTime> toDate) const
{
    QueryItems query { { QStringLiteral("paginate"), QStringLiteral("0") },
        { QStringLiteral("order_column"), QStringLiteral("id") } };
    addIf(query, paymentStatus.has_value(), QStringLiteral("payment_status"),
        paymentStatus.value_or(QString()));
    addIf(query, orderStatus.has_value(), QStringLiteral("status"), orderStatus.value_or(QString()));
    addIf(query, fromDate.has_value(), QStringLiteral("from_date"),
        fromDate ? utcInstant(*fromDate) : QString());
    addIf(query, toDate.has_value(), QStringLiteral("to_date"), toDate ? utcInstant(*toDate) : QString());
    addIf(query, orderNumber && !orderNumber->isEmpty(), QStringLiteral("order_serial_no"),
        orderNumber.value_or(QString()));
    addIf(query, paymentMethod.has_value(), QStringLiteral("payment_method"),
        paymentMethod.value_or(QString()));
    ApiRequest r
        = reportRequest(QStringLiteral("/admin/sales-report"), std::move(query), HeaderForm::Report);
    const HttpAnswer answer = co_await send(std::move(r));
    const Decoded d = decode(answer);
    ApiResponse response;
    if (!d.object) {
        response.message = QStringLiteral("Network error occurred");
        co_return response;
    }
    response.success = answer.status == 200;
    response.message = QStringLiteral("Success");
    response.data = *d.object;
    co_return response;
}

QCoro::Task<ApiResponse> ApiService::exportItemsReportToPdf(QDateTime fromDate,
    std::optional<QString> itemName, QDateTime toDate, TransferCancel* cancel) const
{
    ApiRequest r = download(QStringLiteral("/admin/items-report/pdf"),
        itemsReportQuery(fromDate, itemName, toDate), HeaderForm::Authorised, kPdf, cancel);
    const HttpAnswer answer = co_await send(std::move(r));
    co_return downloaded(answer, { QStringLiteral("PDF") });
}

QCoro::Task<ApiResponse> ApiService::exportItemsReportToExcel(QDateTime fromDate,
    std::optional<QString> itemName, QDateTime toDate, TransferCancel* cancel) const
{
    ApiRequest r = download(QStringLiteral("/admin/items-report/export"),
        itemsReportQuery(fromDate, itemName, toDate), HeaderForm::Authorised, kExcel, cancel);
    const HttpAnswer answer = co_await send(std::move(r));
    co_return downloaded(answer, { QStringLiteral("Excel") });
}

QCoro::Task<ApiResponse> ApiService::exportSalesSummaryReportToPdf(std::optional<QDateTime> fromDate,
    std::optional<QDateTime> toDate, TransferCancel* cancel) const
{
    ApiRequest r = download(QStringLiteral("/admin/sales-summary-report/pdf"),
        salesSummaryQuery(fromDate, toDate), HeaderForm::Report, kPdf, cancel);
    const ApiRequest sent = r;
    const HttpAnswer answer = co_await send(std::move(r));
    logExchange(QStringLiteral("Sales summary PDF"), sent, answer, false);
    logDownload(QStringLiteral("Sales summary PDF"), answer);
    co_return downloaded(answer, { QStringLiteral("PDF"), true });
}

QCoro::Task<ApiResponse> ApiService::exportSalesSummaryReportToExcel(std::optional<QDateTime> fromDate,
    std::optional<QDateTime> toDate, TransferCancel* cancel) const
{
    ApiRequest r = download(QStringLiteral("/admin/sales-summary-report/export"),
        salesSummaryQuery(fromDate, toDate), HeaderForm::Report, kExcel, cancel);
    const ApiRequest sent = r;
    const HttpAnswer answer = co_await send(std::move(r));
    logExchange(QStringLiteral("Sales summary Excel"), sent, answer, false);
    logDownload(QStringLiteral("Sales summary Excel"), answer);
    co_return downloaded(answer, { QStringLiteral("Excel"), true });
}
