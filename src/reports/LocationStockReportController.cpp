/*
 * Loads the location stock of a date range and prints it. A fetch stores the rows through setRows,
 * which also derives what the screen shows; printing works from those stored rows and does not ask
 * the back office again. Fetches are numbered so that a late answer cannot replace a newer one. A
 * failed fetch shows an error and keeps the earlier rows, which can still be printed.
 */
#include "LocationStockReportController.h"

#include "ApiService.h"
#include "AppSnackbar.h"
#include "Clock.h"
#include "LocationStockPrintout.h"
#include "LocationStockRows.h"
#include "ReportLines.h"

#include <QLocale>

#include <stdexcept>

namespace {
constexpr qint64 kStockErrorMs = 4000;
constexpr qint64 kStockPrintedMs = 3000;
}

LocationStockReportController::LocationStockReportController(
    ApiService* api, PrinterManager* printers, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_printer(printers)
{
    // One reading of the clock serves both ends, so the first range is a single day even around
    // midnight. Nothing is fetched here.
    const QDateTime now = Clock::instance().now();
    m_range = DateRange { now, now };
}

void LocationStockReportController::showError(const QString& message)
{
    AppSnackbar::instance().showSolid(
        QStringLiteral("error"), QStringLiteral("Error"), message, kStockErrorMs);
}

QString LocationStockReportController::rangeText() const
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QString pattern = QStringLiteral("dd MMM yyyy");
    const QDate today = Clock::instance().now().date();
    // An invalid start or end is shown as today, and two equal dates are shown once.
    const QString from = english.toString(m_range.start.isValid() ? m_range.start.date() : today, pattern);
    const QString to = english.toString(m_range.end.isValid() ? m_range.end.date() : today, pattern);
    return from == to ? from : from + QStringLiteral(" — ") + to;
}

// Only stores and signals; a caller who wants the rows of the new range must fetch as well, as
// selectDateRange does.
void LocationStockReportController::setSelectedDateRange(const DateRange& range)
{
    m_range = range;
    emit selectedDateRangeChanged();
}

void LocationStockReportController::selectDateRange(const QDateTime& start, const QDateTime& end)
{
    setSelectedDateRange(DateRange { start.toLocalTime(), end.toLocalTime() });
    fetchReport();
}

// The view and the out-of-stock count are derived from the rows, so all three change together,
// before the signal lets the screen read them.
void LocationStockReportController::setRows(const QJsonArray& rows)
{
    m_rows = rows;
    m_view = LocationStockRows::view(rows);
    m_outOfStock = LocationStockRows::outCount(rows);
    emit stockRowsChanged();
}

void LocationStockReportController::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void LocationStockReportController::setPrinting(bool printing)
{
    if (m_isPrinting == printing)
        return;
    m_isPrinting = printing;
    emit isPrintingChanged();
}

QCoro::Task<ApiResponse> LocationStockReportController::requestReport(DateRange range)
{
    // A missing client becomes a failed answer, so fetchReport shows it like any other failure.
    if (!m_api)
        co_return ApiResponse { false, QStringLiteral("No back-office client"), {} };
    co_return co_await m_api->fetchLocationStockReport(range.start, range.end);
}

QCoro::Task<> LocationStockReportController::fetchReport()
{
    QPointer<LocationStockReportController> self(this);
    const quint64 serial = ++m_fetchSerial;
    setLoading(true);
    auto asking = requestReport(m_range);
    const ApiResponse answer = co_await std::move(asking);
    // An outdated answer leaves the loading flag alone, since the newer fetch is still running and
    // will clear it.
    if (!self || serial != m_fetchSerial)
        co_return;
    const bool hasData = answer.data && !answer.data->isNull() && !answer.data->isUndefined();
    if (answer.success && hasData) {
        // An empty list is a valid report: it clears the rows, and printing is then refused.
        if (answer.data->isArray())
            setRows(answer.data->toArray());
        else
            showError(QStringLiteral("Error loading report: the report data is not a list"));
    } else {
        showError(answer.message.isEmpty() ? QStringLiteral("Failed to load report") : answer.message);
    }
    setLoading(false);
}

QCoro::Task<> LocationStockReportController::printReport()
{
    // Checked before the printing flag is set, so a refused print never makes the screen show one
    // running.
    if (m_rows.isEmpty()) {
        showError(QStringLiteral("No data to print. Load the report first."));
        co_return;
    }
    QPointer<LocationStockReportController> self(this);
    setPrinting(true);
    // Copied so that the callback does not depend on the controller or on a fetch that replaces
    // m_rows meanwhile. The width is known only when the callback is run, so the lines are built
    // there.
    const QJsonArray rows = m_rows;
    const DateRange range = m_range;
    auto printing = m_printer.print([rows, range](int width) {
        return LocationStockPrintout::lines(
            rows, width, range, ReportLines::storeName(), Clock::instance().now());
    });
    const ReportPrintOutcome outcome = co_await std::move(printing);
    const QString error = outcome.errorText({
        QStringLiteral("No printer configured. Set up a printer in Printer Settings."),
        QStringLiteral("Failed to print: "),
        {},
    });
    if (!error.isEmpty())
        showError(error);
    else
        AppSnackbar::instance().showSolid(QStringLiteral("success"), QStringLiteral("Printed"),
            QStringLiteral("Stock report sent to printer"), kStockPrintedMs);
    // The controller may have been destroyed during the wait, and the flag is its member.
    if (self)
        setPrinting(false);
}
