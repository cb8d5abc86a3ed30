/*
 * Fetches the items report for the chosen range and search, and saves its exports as files. A
 * fetch goes from the filters through requestReport to ItemsReportData, then fills the screen
 * texts and the list model before reportChanged is sent. Both exports share download and differ
 * only in their ExportKind. The coroutines may resume after the controller is destroyed, so they
 * test a QPointer to it before touching members again.
 */
#include "ItemReportController.h"

#include "ApiService.h"
#include "FileDownloader.h"
#include "ItemsReportView.h"
#include "ReplyWatch.h"
#include "ReportNotices.h"
#include "RequestDates.h"

#include <QDebug>

#include <stdexcept>

// What sets one export apart from the other. The client method takes start, search, end and the
// cancel token in that order, so a new format needs an ApiService method of this exact signature.
struct ItemReportController::ExportKind {
    QCoro::Task<ApiResponse> (ApiService::*call)(
        QDateTime, std::optional<QString>, QDateTime, TransferCancel*) const;
    const char* extension;
    const char* name; // "PDF" or "Excel"
};

ItemReportController::ItemReportController(ApiService* api, QObject* parent)
    : QObject(parent)
    , m_api(api)
{
}

void ItemReportController::onInit()
{
    // The range is set first because the fetch reads it as it starts.
    setDateRange(DateRange::currentMonth());
    fetchItemsReportEnhanced();
}

void ItemReportController::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
}

// Stores the range without fetching, and signals even when it is unchanged. With no range the
// getters give empty values, while fetches and exports fall back to the current month.
void ItemReportController::setDateRange(std::optional<DateRange> range)
{
    m_range = std::move(range);
    emit dateRangeChanged();
}

void ItemReportController::clearFilters()
{
    setSearchText(QString());
    setDateRange(DateRange::currentMonth());
    fetchItemsReportEnhanced();
}

void ItemReportController::selectDateRange(const QDateTime& start, const QDateTime& end)
{
    setDateRange(DateRange { start.toLocalTime(), end.toLocalTime() });
    fetchItemsReportEnhanced();
}

std::optional<QString> ItemReportController::searchSent() const
{
    // Sent as typed, blanks and all.
    return m_searchText.isEmpty() ? std::nullopt : std::optional<QString>(m_searchText);
}

void ItemReportController::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void ItemReportController::setExporting(bool exporting)
{
    if (m_isExporting == exporting)
        return;
    m_isExporting = exporting;
    emit isExportingChanged();
}

QCoro::Task<ApiResponse> ItemReportController::requestReport(DateRange range, std::optional<QString> search)
{
    if (!m_api)
        co_return ApiResponse { false, QStringLiteral("No back-office client"), {} };
    // Made before the wait: GCC 12 destroys a temporary of a co_await
    // expression twice.
    auto call = m_api->fetchItemsReport(range.start, search, range.end);
    co_return co_await std::move(call);
}

QCoro::Task<> ItemReportController::fetchItemsReportEnhanced()
{
    QPointer<ItemReportController> self(this);
    // With fetches 1 and 2 running, m_fetchSerial is 2, so answer 1 returns early and leaves the
    // loading flag set; answer 2 is taken and clears it.
    const quint64 serial = ++m_fetchSerial;
    setLoading(true);
    const DateRange range = m_range.value_or(DateRange::currentMonth());
    auto request = requestReport(range, searchSent());
    const ApiResponse answer = co_await std::move(request);
    // A later fetch has started: its answer is the one to take.
    if (!self || serial != m_fetchSerial)
        co_return;
    try {
        // A successful answer without data is reported as an error too.
        const bool hasData = answer.data && !answer.data->isNull() && !answer.data->isUndefined();
        if (answer.success && hasData) {
            if (!answer.data->isObject())
                throw std::runtime_error("the report data is not an object");
            // Parsed into a local because fromJson can throw: a failed parse leaves the previous
            // report, view and rows as they were.
            ItemsReportData report = ItemsReportData::fromJson(answer.data->toObject(), answer.body.value_or(QByteArray()));
            m_view = ItemsReportView::of(report);
            m_items.setItems(report.items);
            m_report = std::move(report);
            emit reportChanged();
        } else {
            ReportNotices::showError(answer.message, ReportNotices::Place::Top);
        }
    } catch (const std::exception& error) {
        qWarning().noquote() << QStringLiteral("Error fetching items report: ") + QString::fromUtf8(error.what());
        ReportNotices::showError(QStringLiteral("Failed to fetch items report"), ReportNotices::Place::Top);
    }
    setLoading(false);
}

QString ItemReportController::filePrefix() const
{
    const DateRange range = m_range.value_or(DateRange::currentMonth());
    return QStringLiteral("items_report_") + RequestDates::calendarDate(range.start) + QStringLiteral("_to_")
        + RequestDates::calendarDate(range.end);
}

QCoro::Task<> ItemReportController::download(const ExportKind& kind)
{
    QPointer<ItemReportController> self(this);
    setExporting(true);
    const DateRange range = m_range.value_or(DateRange::currentMonth());
    ApiResponse answer { false, QStringLiteral("No back-office client"), {} };
    auto* cancel = new TransferCancel(this);
    m_exportCancel = cancel;
    if (m_api) {
        auto call = (m_api->*kind.call)(range.start, searchSent(), range.end, cancel);
        answer = co_await std::move(call);
    }
    // The token is a child of the controller and is deleted with it, so self must be tested before
    // cancel is read again.
    if (!self)
        co_return;
    const bool cancelled = cancel->cancelled();
    cancel->deleteLater();
    const QString name = QLatin1String(kind.name);
    // A cancel counts only if the answer failed; when the file has already arrived it is still
    // saved.
    if (!answer.success && cancelled) {
        ReportNotices::showCancelled(name + QStringLiteral(" export cancelled"), ReportNotices::Place::Top);
    } else if (!answer.success || !answer.fileBytes) {
        ReportNotices::showExportError(answer.message, ReportNotices::Place::Top);
    } else {
        const FileDownloadResult saved
            = FileDownloader::download(*answer.fileBytes, QLatin1String(kind.extension), filePrefix());
        if (saved.ok) {
            ReportNotices::showSuccess(QStringLiteral("Items Report %1 exported successfully").arg(name), ReportNotices::Place::Top);
        } else {
            qWarning().noquote() << QStringLiteral("Download error: ") + saved.message;
            ReportNotices::showExportError(QStringLiteral("Failed to download %1 report: ").arg(name) + saved.message, ReportNotices::Place::Top);
        }
    }
    setExporting(false);
}

void ItemReportController::cancelExport()
{
    // The pointer turns null once the token is deleted, so Cancel without an export does nothing.
    if (m_exportCancel)
        m_exportCancel->cancel();
}

QCoro::Task<> ItemReportController::downloadItemsReportPdf()
{
    // Static, because download holds a reference to it across its wait.
    static const ExportKind pdf { &ApiService::exportItemsReportToPdf, "pdf", "PDF" };
    auto running = download(pdf);
    co_await std::move(running);
}

QCoro::Task<> ItemReportController::downloadItemsReportExcel()
{
    static const ExportKind excel { &ApiService::exportItemsReportToExcel, "xlsx", "Excel" };
    auto running = download(excel);
    co_await std::move(running);
}
