/*
 * Backs the sales report screen: it holds the chosen filters, asks the back office for the order
 * list and the summary, and turns the answers into properties that QML reads. The setters store a
 * filter and signal it without loading; applyFilters then starts both loads, which run side by
 * side as coroutines. A load takes a serial number before it waits, and an answer with an outdated
 * number is dropped. Both exports share one coroutine, steered by a set of member pointers. The
 * controller can be destroyed during a wait, so loads, exports and printing check a QPointer to it
 * before touching members again.
 */
#include "ReportsController.h"

#include "ApiService.h"
#include "AppConfig.h"
#include "Clock.h"
#include "FileDownloader.h"
#include "ReplyWatch.h"
#include "ReportNotices.h"
#include "RequestDates.h"
#include "SalesSummaryPrintout.h"
#include "SalesSummaryView.h"

#include <QDebug>
#include <QJsonArray>

#include <stdexcept>

namespace {
// Gives each pair as a map with the keys "id" and "name", in the order passed. Names are read as
// Latin-1, so a label with other characters would come out garbled.
QVariantList salesOptions(const QList<QPair<int, const char*>>& entries)
{
    QVariantList out;
    for (const auto& [id, name] : entries)
        out << QVariantMap { { QStringLiteral("id"), id }, { QStringLiteral("name"), QLatin1String(name) } };
    return out;
}

// Reads a filter value coming from QML. Null, undefined and text that is no integer all give no
// filter, while "10" and 10 both give 10; 0 stays a real value.
std::optional<int> salesStatusOf(const QVariant& id)
{
    if (!id.isValid() || id.isNull())
        return std::nullopt;
    bool ok = false;
    const int value = id.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}
}

// What differs between the PDF and the Excel export, as pointers to members, so that download can
// run either one. Busy flag and cancel handle are separate per kind, which lets the two exports
// run at the same time.
struct ReportsController::ExportKind {
    bool ReportsController::*busy;
    void (ReportsController::*changed)();
    QPointer<TransferCancel> ReportsController::*cancel;
    QCoro::Task<ApiResponse> (ApiService::*call)(
        std::optional<QDateTime>, std::optional<QDateTime>, TransferCancel*) const;
    const char* extension;
    const char* name; // "PDF" or "Excel"
    const char* logLine;
};

ReportsController::ReportsController(ApiService* api, PrinterManager* printers, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_printer(printers)
    , m_range(DateRange::todayRange())
{
}

// Starts the list load alone; the summary is loaded by refreshSummary or applyFilters. The
// returned task is dropped, and the load goes on by itself.
void ReportsController::onInit()
{
    fetchData();
}

// The ids are not positions in the list: fetchData sends the chosen one to the back office as
// text, so they have to stay as the service knows them.
QVariantList ReportsController::orderStatusOptions()
{
    return salesOptions({ { 1, "Pending" }, { 4, "Accept" }, { 7, "Processing" }, { 10, "Out For Delivery" },
        { 13, "Delivered" }, { 16, "Cancelled" }, { 19, "Rejected" }, { 22, "Returned" }, { 34, "Draft/Hold" } });
}

QVariantList ReportsController::paymentStatusOptions()
{
    return salesOptions({ { 5, "Paid" }, { 10, "Unpaid" } });
}

QString ReportsController::currencySymbol()
{
    return AppConfig::currencySymbol();
}

bool ReportsController::isNetworkError(const QString& message)
{
    return ReportNotices::isNetworkError(message);
}

void ReportsController::showError(const QString& message)
{
    ReportNotices::showError(message);
}

void ReportsController::showSuccess(const QString& message)
{
    ReportNotices::showSuccess(message);
}

// Signals even when the range is unchanged, unlike the status and search setters. It does not load
// anything; callers follow it with applyFilters.
void ReportsController::setSelectedDateRange(std::optional<DateRange> range)
{
    m_range = std::move(range);
    emit selectedDateRangeChanged();
}

QString ReportsController::rangeSubtitle() const
{
    return m_range ? m_range->spanText() : QString();
}

QString ReportsController::dateBoxText() const
{
    return m_range ? m_range->calendarText() : QStringLiteral("Select Date Range");
}

// No filter becomes an invalid QVariant, which QML sees as undefined. Passing that back to
// setSelectedOrderStatus gives no filter again, so the property survives a round trip.
QVariant ReportsController::selectedOrderStatusValue() const
{
    return m_orderStatus ? QVariant(*m_orderStatus) : QVariant();
}

QVariant ReportsController::selectedPaymentStatusValue() const
{
    return m_paymentStatus ? QVariant(*m_paymentStatus) : QVariant();
}

void ReportsController::setSelectedOrderStatus(const QVariant& id)
{
    // Compared after conversion, so "10" from a text field and a stored 10 count as equal and no
    // signal is sent.
    const std::optional<int> status = salesStatusOf(id);
    if (status == m_orderStatus)
        return;
    m_orderStatus = status;
    emit selectedOrderStatusChanged();
}

void ReportsController::setSelectedPaymentStatus(const QVariant& id)
{
    const std::optional<int> status = salesStatusOf(id);
    if (status == m_paymentStatus)
        return;
    m_paymentStatus = status;
    emit selectedPaymentStatusChanged();
}

void ReportsController::setSearchQuery(const QString& text)
{
    if (text == m_searchQuery)
        return;
    m_searchQuery = text;
    emit searchQueryChanged();
}

void ReportsController::applyFilters()
{
    // Both tasks run up to their first wait before control returns, so they use the filters as
    // they are at this moment. The statuses and the search text affect the list alone; the summary
    // depends on the range.
    fetchData();
    fetchSalesSummaryReport();
}

void ReportsController::clearFilters()
{
    // All four filters are reset before the single applyFilters call, so one pair of requests goes
    // out instead of one per filter.
    setSelectedDateRange(std::nullopt);
    setSelectedPaymentStatus({});
    setSelectedOrderStatus({});
    setSearchQuery(QString());
    applyFilters();
}

void ReportsController::selectDateRange(const QDateTime& start, const QDateTime& end)
{
    setSelectedDateRange(DateRange { start.toLocalTime(), end.toLocalTime() });
    applyFilters();
}

// Signals on a real change only: a second load started during the first one leaves the flag true
// and QML hears nothing.
void ReportsController::setSummaryLoading(bool loading)
{
    if (m_isSummaryLoading == loading)
        return;
    m_isSummaryLoading = loading;
    emit isSummaryLoadingChanged();
}

void ReportsController::setListLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void ReportsController::setPrinting(bool printing)
{
    if (m_isPrinting == printing)
        return;
    m_isPrinting = printing;
    emit isPrintingChanged();
}

// The range is taken by value because the coroutine outlives the caller's statement; a reference
// could dangle during the wait. Without a service the answer is an ordinary failure, which the
// caller handles like one from the back office.
QCoro::Task<ApiResponse> ReportsController::requestSummary(std::optional<DateRange> range)
{
    if (!m_api)
        co_return ApiResponse { false, QStringLiteral("No back-office client"), {} };
    const std::optional<QDateTime> from = range ? std::optional(range->start) : std::nullopt;
    const std::optional<QDateTime> to = range ? std::optional(range->end) : std::nullopt;
    // Made before the wait: GCC 12 destroys a temporary of a co_await
    // expression twice.
    auto call = m_api->fetchSalesSummaryReport(from, to);
    co_return co_await std::move(call);
}

QCoro::Task<ApiResponse> ReportsController::requestList(std::optional<DateRange> range,
    std::optional<QString> paymentStatus, std::optional<QString> orderStatus, QString search)
{
    if (!m_api)
        co_return ApiResponse { false, QStringLiteral("No back-office client"), {} };
    const std::optional<QDateTime> from = range ? std::optional(range->start) : std::nullopt;
    const std::optional<QDateTime> to = range ? std::optional(range->end) : std::nullopt;
    // An empty search box must mean no condition rather than a search for empty text.
    const std::optional<QString> number = search.isEmpty() ? std::nullopt : std::optional(search);
    // The start date comes first and the end date last, and the third argument stays unset. The
    // payment status goes before the order status; both have the same type, so swapping them would
    // still compile.
    auto call = m_api->fetchSalesReport(from, number, std::nullopt, paymentStatus, orderStatus, to);
    co_return co_await std::move(call);
}

QCoro::Task<> ReportsController::fetchSalesSummaryReport()
{
    QPointer<ReportsController> self(this);
    // With two loads running, the first holds 1 and the second 2. When answer 1 arrives the member
    // is already 2, so it is dropped and the busy flag is left for load 2 to clear.
    const quint64 serial = ++m_summarySerial;
    setSummaryLoading(true);
    auto request = requestSummary(m_range);
    const ApiResponse answer = co_await std::move(request);
    // A later load has started: its answer is the one to show.
    if (!self || serial != m_summarySerial)
        co_return;
    // Callers such as refreshSummary drop the task, so a parsing error has to be handled here.
    // Catching it also lets the code reach the line that clears the busy flag.
    try {
        const bool hasData = answer.data && !answer.data->isNull() && !answer.data->isUndefined();
        if (answer.success && hasData) {
            if (!answer.data->isObject())
                throw std::runtime_error("the report data is not an object");
            // The raw body goes along because QJsonObject does not keep the order in which keys
            // were written. If reading throws, the assignment does not happen and the earlier
            // report stays.
            m_report = SalesSummaryReport::fromJson(answer.data->toObject(), answer.body.value_or(QByteArray()));
            // Set before the signal: hasReport and report share it, and QML reads both as soon as
            // it is sent.
            m_view = SalesSummaryView::of(*m_report, currencySymbol());
            emit salesSummaryReportChanged();
        } else {
            showError(answer.message);
        }
    } catch (const std::exception& error) {
        qWarning().noquote() << QStringLiteral("Error fetching sales summary: ") + QString::fromUtf8(error.what());
        showError(QStringLiteral("Failed to fetch sales summary report"));
    }
    setSummaryLoading(false);
}

QCoro::Task<> ReportsController::fetchData()
{
    QPointer<ReportsController> self(this);
    const quint64 serial = ++m_listSerial;
    setListLoading(true);
    // Status ids travel as text: 10 becomes "10", and no choice stays unset.
    auto status = [](const std::optional<int>& id) {
        return id ? std::optional(QString::number(*id)) : std::nullopt;
    };
    auto request = requestList(m_range, status(m_paymentStatus), status(m_orderStatus), m_searchQuery);
    const ApiResponse answer = co_await std::move(request);
    if (!self || serial != m_listSerial)
        co_return;
    if (answer.success && answer.data && !answer.data->isNull()) {
        try {
            // If the answer is not an object, toObject gives an empty one, the lookup yields
            // undefined, and the array check below rejects it.
            const QJsonValue rows = answer.data->toObject().value(QLatin1String("data"));
            if (!rows.isArray())
                throw std::runtime_error("the order rows are not a list");
            // Rows are gathered in a local list and moved over at the end, so one bad row leaves
            // the list on screen as it was.
            QList<SalesReport> list;
            for (const QJsonValue& row : rows.toArray()) {
                if (!row.isObject())
                    throw std::runtime_error("an order row is not a map");
                list << SalesReport::fromJson(row.toObject());
            }
            m_salesReports = std::move(list);
            emit salesReportsChanged();
        } catch (const std::exception& error) {
            qWarning().noquote() << QStringLiteral("Error fetching sales reports: ") + QString::fromUtf8(error.what());
            showError(QStringLiteral("Failed to fetch sales reports"));
        }
    }
    setListLoading(false);
}

QString ReportsController::salesSummaryFilePrefix() const
{
    if (!m_range)
        return QStringLiteral("sales_summary");
    return QStringLiteral("sales_summary_") + RequestDates::calendarDate(m_range->start) + QStringLiteral("_to_")
        + RequestDates::calendarDate(m_range->end);
}

// Runs one export from request to saved file. The kind is held by reference across the wait, so it
// must outlive the coroutine.
QCoro::Task<> ReportsController::download(const ExportKind& kind)
{
    if (this->*kind.busy)
        co_return;
    QPointer<ReportsController> self(this);
    this->*kind.busy = true;
    emit(this->*kind.changed)();
    // Taken before the wait, so the file name carries the range that was requested even if the
    // selection changes meanwhile.
    const QString prefix = salesSummaryFilePrefix();
    ApiResponse answer { false, QStringLiteral("No back-office client"), {} };
    // A child of the controller, so it is destroyed along with it. For that reason self is checked
    // after the wait before cancel is used.
    auto* cancel = new TransferCancel(this);
    this->*kind.cancel = cancel;
    if (m_api) {
        const std::optional<QDateTime> from = m_range ? std::optional(m_range->start) : std::nullopt;
        const std::optional<QDateTime> to = m_range ? std::optional(m_range->end) : std::nullopt;
        auto call = (m_api->*kind.call)(from, to, cancel);
        answer = co_await std::move(call);
    }
    if (!self)
        co_return;
    const bool cancelled = cancel->cancelled();
    cancel->deleteLater();
    const QString name = QLatin1String(kind.name);
    // A cancel counts only if the answer failed. A transfer that had already succeeded is still
    // saved below.
    if (!answer.success && cancelled) {
        ReportNotices::showCancelled(name + QStringLiteral(" export cancelled"));
    } else if (!answer.success || !answer.fileBytes) {
        ReportNotices::showExportError(answer.message);
    } else {
        const FileDownloadResult saved
            = FileDownloader::download(*answer.fileBytes, QLatin1String(kind.extension), prefix);
        if (saved.ok) {
            showSuccess(name + QStringLiteral(" exported: ") + saved.message);
        } else {
            qWarning().noquote() << QLatin1String(kind.logLine) + saved.message;
            ReportNotices::showExportError(QStringLiteral("Failed to download %1 report: ").arg(name) + saved.message);
        }
    }
    this->*kind.busy = false;
    emit(this->*kind.changed)();
}

void ReportsController::cancelExports()
{
    // A handle is null when that export has not run or its handle has been deleted, so cancelling
    // with nothing running does nothing.
    for (const QPointer<TransferCancel>& cancel : { m_pdfCancel, m_excelCancel })
        if (cancel)
            cancel->cancel();
}

QCoro::Task<> ReportsController::downloadSalesSummaryPdf()
{
    // Static because download keeps a reference to it while it waits.
    static const ExportKind pdf { &ReportsController::m_isExportingPdf, &ReportsController::isExportingPdfChanged,
        &ReportsController::m_pdfCancel, &ApiService::exportSalesSummaryReportToPdf, "pdf", "PDF",
        "❌ Download error: " };
    auto running = download(pdf);
    co_await std::move(running);
}

QCoro::Task<> ReportsController::downloadSalesSummaryExcel()
{
    static const ExportKind excel { &ReportsController::m_isExportingExcel,
        &ReportsController::isExportingExcelChanged, &ReportsController::m_excelCancel,
        &ApiService::exportSalesSummaryReportToExcel, "xlsx",
        "Excel", "Download error: " };
    auto running = download(excel);
    co_await std::move(running);
}

QCoro::Task<> ReportsController::printSalesReport()
{
    if (!m_report) {
        showError(QStringLiteral("No report data to print. Please load the report first."));
        co_return;
    }
    QPointer<ReportsController> self(this);
    setPrinting(true);
    // The report and range as they are now, whatever a load does meanwhile.
    const SalesSummaryReport report = *m_report;
    const SalesSummaryPrintout::Heading heading
        = SalesSummaryPrintout::storeHeading(m_range, Clock::instance().now());
    // The lambda owns copies of the report and heading, so building the lines does not depend on
    // the controller's members. Its int argument is ignored: the same lines are given whatever its
    // value.
    auto printing = m_printer.print([report, heading](int) { return SalesSummaryPrintout::lines(report, heading); });
    const ReportPrintOutcome outcome = co_await std::move(printing);
    // An empty text means that printing succeeded. The notices are static and need no controller,
    // so they appear even if it is gone; the flag below does need it.
    const QString error = outcome.errorText({
        QStringLiteral("No printer configured. Please set up a printer in Printer Settings."),
        QStringLiteral("Failed to print report: "),
        QStringLiteral("Error printing sales report: "),
    });
    if (!error.isEmpty())
        showError(error);
    else
        showSuccess(QStringLiteral("Sales report printed successfully"));
    if (self)
        setPrinting(false);
}
