/*
 * Fetches the end-of-shift report, keeps the last answer beside the display map derived from it,
 * and prints it, alone or as the first step of a clock-out. An answer travels from requestReport()
 * through fetchReport() into setReport(), while printReport() takes a copy of the stored report
 * and lets the printer ask buildTemplate() for the lines. The long steps are coroutines that may
 * resume after the controller is gone, so they hold a QPointer to it and test that before touching
 * members again.
 */
#include "EndShiftReportController.h"

#include "ApiService.h"
#include "AppConfig.h"
#include "AppSnackbar.h"
#include "Clock.h"
#include "EndShiftReportPrintout.h"
#include "EndShiftReportView.h"
#include "ReportLines.h"

#include <QDebug>

#include <stdexcept>

namespace {
constexpr qint64 kErrorMs = 4000;
constexpr qint64 kPrintedMs = 3000;
}

EndShiftReportController::EndShiftReportController(
    ApiService* api, PrinterManager* printers, ClockOut completeClockOut, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_printer(printers)
    , m_completeClockOut(std::move(completeClockOut))
{
}

void EndShiftReportController::showError(const QString& message)
{
    AppSnackbar::instance().showSolid(
        QStringLiteral("error"), QStringLiteral("Error"), message, kErrorMs);
}

void EndShiftReportController::setReport(std::optional<QJsonObject> report)
{
    m_report = std::move(report);
    // The view is rebuilt together with the report, so one signal serves both properties. No
    // report gives an empty map.
    m_view = m_report ? EndShiftReportView::of(*m_report, AppConfig::currencySymbol()) : QVariantMap();
    emit reportChanged();
}

void EndShiftReportController::setLoading(bool loading)
{
    // The signal goes out only on a real change, so bindings are not woken for nothing.
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void EndShiftReportController::setPrinting(bool printing)
{
    if (m_isPrinting == printing)
        return;
    m_isPrinting = printing;
    emit isPrintingChanged();
}

QCoro::Task<ApiResponse> EndShiftReportController::requestReport()
{
    // m_api is a QPointer and turns null if the client is destroyed. Answering with a failed
    // response sends this case down the same error path as a refused fetch.
    if (!m_api)
        co_return ApiResponse { false, QStringLiteral("No back-office client"), {} };
    co_return co_await m_api->fetchEndShiftReport(std::nullopt, std::nullopt);
}

QCoro::Task<> EndShiftReportController::fetchReport()
{
    QPointer<EndShiftReportController> self(this);
    // Overlapping fetches: only the newest one's answer counts.
    const quint64 serial = ++m_fetchSerial;
    setLoading(true);
    const ApiResponse answer = co_await requestReport();
    // The object test must come first, since m_fetchSerial is a member. An outdated fetch leaves
    // the loading flag alone: if fetches 1 and 2 overlap, 1 finds the serial at 2 and quits, and 2
    // clears the flag.
    if (!self || serial != m_fetchSerial)
        co_return;
    try {
        // A JSON null counts as no data, so even a successful answer then ends in the error
        // branch.
        const bool hasData = answer.data && !answer.data->isNull();
        if (answer.success && hasData) {
            if (!answer.data->isObject())
                throw std::runtime_error("the report data is not an object");
            setReport(answer.data->toObject());
        } else {
            // A failed fetch also drops the report shown before it.
            setReport(std::nullopt);
            showError(answer.message.isEmpty() ? QStringLiteral("Failed to load shift report")
                                               : answer.message);
        }
    } catch (const std::exception& error) {
        setReport(std::nullopt);
        qWarning().noquote() << QStringLiteral("[EndShiftReport] fetchReport error: ")
                + QString::fromUtf8(error.what());
        showError(QStringLiteral(
            "Unable to load shift report. Check your internet connection and try again."));
    }
    setLoading(false);
}

QVariantList EndShiftReportController::buildTemplate(const QJsonObject& report, int width) const
{
    return EndShiftReportPrintout::lines(
        report, width, ReportLines::storeHeading(), Clock::instance().now());
}

QCoro::Task<> EndShiftReportController::printReport()
{
    if (!m_report) {
        showError(QStringLiteral("No report data. Load the report first."));
        co_return;
    }
    QPointer<EndShiftReportController> self(this);
    setPrinting(true);
    // The report as it is now, whatever a fetch does meanwhile.
    const QJsonObject report = *m_report;
    // Made before the wait: GCC 12 destroys a temporary of a co_await
    // expression twice.
    auto printing = m_printer.print([this, report](int width) { return buildTemplate(report, width); });
    const ReportPrintOutcome outcome = co_await std::move(printing);
    const QString error = outcome.errorText({
        QStringLiteral("No printer configured."),
        QStringLiteral("Failed to print: "),
        {},
    });
    // An empty text means the print went through. The snackbar needs no member, so the outcome is
    // shown even if the controller is gone by now.
    if (!error.isEmpty())
        showError(error);
    else
        AppSnackbar::instance().showSolid(QStringLiteral("success"), QStringLiteral("Printed"),
            QStringLiteral("End-of-shift report sent to printer"), kPrintedMs);
    if (self)
        setPrinting(false);
}

QCoro::Task<> EndShiftReportController::printAndClockOut()
{
    if (m_isClockingOut)
        co_return;
    QPointer<EndShiftReportController> self(this);
    // Busy from the tap until the login route closes the screen: one
    // clock-out only.
    m_isClockingOut = true;
    emit isClockingOutChanged();
    // A missing report or a failed print only shows an error and returns normally, so the
    // clock-out still goes ahead.
    co_await printReport();
    if (!self)
        co_return;
    if (m_completeClockOut)
        m_completeClockOut();
}
