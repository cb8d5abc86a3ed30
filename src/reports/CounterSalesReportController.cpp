/*
 * Loads the counter sales report, keeps it together with its screen form, and prints it. Choosing
 * a range or an employee stores the choice through a setter and then runs fetchReport, which
 * checks the device id, awaits requestReport and stores the answer through setReport. Both
 * coroutines can resume after the controller is gone, so they hold a QPointer to it; a fetch also
 * compares its serial number to see whether a newer one has started. Printing hands ReportPrinter
 * a callback that builds the lines for a width.
 */
#include "CounterSalesReportController.h"

#include "ApiService.h"
#include "AppConfig.h"
#include "AppSnackbar.h"
#include "Clock.h"
#include "CounterSalesPrintout.h"
#include "CounterSalesView.h"
#include "ReportLines.h"
#include "ReportNotices.h"
#include "StoreInfoManager.h"

#include <QDebug>

#include <stdexcept>

namespace {
constexpr qint64 kCounterNoticeMs = 3000;
}

CounterSalesReportController::CounterSalesReportController(
    ApiService* api, PrinterManager* printers, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_printer(printers)
    , m_range(DateRange::todayRange())
{
}

void CounterSalesReportController::onInit()
{
    fetchReport();
}

void CounterSalesReportController::showError(const QString& message)
{
    AppSnackbar::instance().showSolid(
        QStringLiteral("error"), QStringLiteral("Error"), message, kCounterNoticeMs);
}

QString CounterSalesReportController::rangeText() const
{
    return m_range ? m_range->spanText() : QStringLiteral("Today");
}

// The "All" entry is built here and is not part of m_employees. Its id -1 is the value
// selectedEmployeeIdOrAll() gives without a selection, so the two can be compared directly.
QVariantList CounterSalesReportController::chips() const
{
    QVariantList chips { QVariantMap { { QStringLiteral("id"), qint64(-1) }, { QStringLiteral("name"), QStringLiteral("All") } } };
    chips += m_employees;
    return chips;
}

// Emits even when the range is unchanged, and does not fetch; selectDateRange does both steps.
void CounterSalesReportController::setDateRange(std::optional<DateRange> range)
{
    m_range = std::move(range);
    emit dateRangeChanged();
}

void CounterSalesReportController::setSelectedEmployeeId(std::optional<qint64> id)
{
    if (id == m_selected)
        return;
    m_selected = id;
    emit selectedEmployeeIdChanged();
}

// The picker's times are converted to local time because DateRange holds local date-times.
void CounterSalesReportController::selectDateRange(const QDateTime& start, const QDateTime& end)
{
    setDateRange(DateRange { start.toLocalTime(), end.toLocalTime() });
    fetchReport();
}

// Any negative id clears the selection, not just the -1 of the "All" chip.
void CounterSalesReportController::selectEmployee(qint64 id)
{
    setSelectedEmployeeId(id < 0 ? std::nullopt : std::optional<qint64>(id));
    fetchReport();
}

// The report and its view are both replaced before the signal, so whoever reads them on
// reportChanged gets a matching pair. Without a report the view is an empty map.
void CounterSalesReportController::setReport(std::optional<QJsonObject> report)
{
    m_report = std::move(report);
    m_view = m_report ? CounterSalesView::of(*m_report, AppConfig::currencySymbol()) : QVariantMap();
    emit reportChanged();
}

void CounterSalesReportController::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void CounterSalesReportController::setPrinting(bool printing)
{
    if (m_isPrinting == printing)
        return;
    m_isPrinting = printing;
    emit isPrintingChanged();
}

// Both arguments are taken by value, so a selection changed during the wait does not alter a
// request under way. Without an ApiService the answer is a failure with a message, which
// fetchReport handles like any other failed answer.
QCoro::Task<ApiResponse> CounterSalesReportController::requestReport(
    std::optional<qint64> employee, std::optional<DateRange> range)
{
    if (!m_api)
        co_return ApiResponse { false, QStringLiteral("No back-office client"), {} };
    // Chosen before the wait: GCC 12 builds both arms of a conditional inside a
    // co_await expression (here copying the dates of an empty range) and
    // destroys what they made twice.
    std::optional<QDateTime> from;
    std::optional<QDateTime> to;
    if (range) {
        from = range->start;
        to = range->end;
    }
    auto asking = m_api->fetchCounterSalesReport(employee, std::move(from), std::move(to));
    co_return co_await std::move(asking);
}

QCoro::Task<> CounterSalesReportController::fetchReport()
{
    // The report is asked per device, and the configuration in memory may
    // predate the device's registration.
    if (StoreInfoManager::deviceId() < 1)
        StoreInfoManager::refreshStoreInfo();
    // Checked again because the refresh may not have produced an id. Leaving here happens before a
    // serial number is drawn, so a fetch already running stays valid and the loaded report is
    // kept.
    if (StoreInfoManager::deviceId() < 1) {
        showError(QStringLiteral("This terminal has no device identifier. Set up the device first."));
        co_return;
    }
    qInfo().noquote() << QStringLiteral("[CounterSalesReport] fetchReport — deviceId=%1 branchId=%2")
                             .arg(StoreInfoManager::deviceId())
                             .arg(StoreInfoManager::branchId());
    QPointer<CounterSalesReportController> self(this);
    // If a second chip is tapped while fetch 1 waits, m_fetchSerial becomes 2. Answer 1 then finds
    // 1 != 2 and returns without touching the report or the loading flag, which fetch 2 clears.
    const quint64 serial = ++m_fetchSerial;
    setLoading(true);
    auto asking = requestReport(m_selected, m_range);
    const ApiResponse answer = co_await std::move(asking);
    // self must be tested first: m_fetchSerial is a member and cannot be read once the controller
    // is destroyed.
    if (!self || serial != m_fetchSerial)
        co_return;
    try {
        const bool hasData = answer.data && !answer.data->isNull() && !answer.data->isUndefined();
        if (answer.success && hasData) {
            if (!answer.data->isObject())
                throw std::runtime_error("the report data is not an object");
            const QJsonObject report = answer.data->toObject();
            // Read before setReport because it throws on malformed days. This way a report that
            // cannot be used is never announced with reportChanged.
            const QVariantList employees = CounterSalesView::employees(report);
            setReport(report);
            m_employees = employees;
            emit employeesChanged();
        } else {
            // A failed fetch drops the earlier report, so old figures do not stand under a new
            // selection. The employees are left as they were, which keeps the filter chips.
            setReport(std::nullopt);
            qWarning().noquote() << QStringLiteral("[CounterSalesReport] API error: ") + answer.message;
            showError(answer.message.isEmpty() ? QStringLiteral("Failed to load report") : answer.message);
        }
    } catch (const std::exception& error) {
        setReport(std::nullopt);
        qWarning().noquote() << QStringLiteral("[CounterSalesReport] fetchReport exception: ")
                + QString::fromUtf8(error.what());
        showError(QStringLiteral("Unable to load report. Check your internet connection and try again."));
    }
    setLoading(false);
}

// Looks the selected id up in the employees of the last good answer; if it is not among them, the
// printout has no employee line.
QVariantList CounterSalesReportController::buildTemplate(const QJsonObject& report, int width) const
{
    // Named only when the selection is one of the listed employees.
    std::optional<QString> employeeName;
    if (m_selected && *m_selected > 0) {
        for (const QVariant& entry : m_employees) {
            const QVariantMap e = entry.toMap();
            if (e.value(QStringLiteral("id")).toLongLong() == *m_selected) {
                employeeName = e.value(QStringLiteral("name")).toString();
                break;
            }
        }
    }
    return CounterSalesPrintout::lines(
        report, width, ReportLines::storeHeading(), employeeName, Clock::instance().now());
}

QCoro::Task<> CounterSalesReportController::printReport()
{
    if (!m_report) {
        showError(QStringLiteral("No report data to print. Please load the report first."));
        co_return;
    }
    QPointer<CounterSalesReportController> self(this);
    setPrinting(true);
    // A copy, because a fetch that ends during the wait may replace or clear m_report.
    const QJsonObject report = *m_report;
    // Made before the wait: GCC 12 destroys a temporary of a co_await
    // expression twice.
    auto printing = m_printer.print([this, report](int width) { return buildTemplate(report, width); });
    const ReportPrintOutcome outcome = co_await std::move(printing);
    const QString error = outcome.errorText({
        QStringLiteral("No printer configured. Please set up a printer in Printer Settings."),
        QStringLiteral("Failed to print report: "),
        QStringLiteral("Error printing counter sales report: "),
    });
    if (!error.isEmpty())
        showError(error);
    else
        ReportNotices::showSuccess(QStringLiteral("Counter report printed successfully"));
    // The notices above use no member, so they appear even if the controller is gone; only the
    // flag needs the object.
    if (self)
        setPrinting(false);
}
