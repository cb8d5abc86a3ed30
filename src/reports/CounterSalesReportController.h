#pragma once

#include "DateRange.h"
#include "ReportPrinter.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class ApiService;
struct ApiResponse;
class PrinterManager;

// What this counter sold over a range, for all employees or one: fetched
// per device, the employees of the answer offered as a filter, printed in
// fixed-width columns. Scoped to its route: each visit starts with today.
class CounterSalesReportController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Registered by the counter sales report route")
    Q_PROPERTY(bool hasReport READ hasReport NOTIFY reportChanged)
    Q_PROPERTY(QVariantMap report READ reportMap NOTIFY reportChanged)
    Q_PROPERTY(QVariantMap view READ view NOTIFY reportChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isPrinting READ isPrinting NOTIFY isPrintingChanged)
    Q_PROPERTY(bool hasDateRange READ hasDateRange NOTIFY dateRangeChanged)
    Q_PROPERTY(QDateTime rangeStart READ rangeStart NOTIFY dateRangeChanged)
    Q_PROPERTY(QDateTime rangeEnd READ rangeEnd NOTIFY dateRangeChanged)
    Q_PROPERTY(QString rangeText READ rangeText NOTIFY dateRangeChanged)
    Q_PROPERTY(QVariantList employees READ employees NOTIFY employeesChanged)
    // "All" (id -1), then the employees.
    Q_PROPERTY(QVariantList chips READ chips NOTIFY employeesChanged)
    // -1: all employees.
    Q_PROPERTY(qint64 selectedEmployeeId READ selectedEmployeeIdOrAll NOTIFY selectedEmployeeIdChanged)

public:
    CounterSalesReportController(ApiService* api, PrinterManager* printers, QObject* parent = nullptr);

    // Called by the registry: today's report for all employees.
    void onInit();

    QCoro::Task<> fetchReport();
    QCoro::Task<> printReport();

    Q_INVOKABLE void refresh() { fetchReport(); }
    Q_INVOKABLE void print() { printReport(); }
    // The picker's range, then a fetch.
    Q_INVOKABLE void selectDateRange(const QDateTime& start, const QDateTime& end);
    // A chip: -1 for "All"; fetches also when it was selected already.
    Q_INVOKABLE void selectEmployee(qint64 id);

    const std::optional<QJsonObject>& report() const { return m_report; }
    bool hasReport() const { return m_report.has_value(); }
    QVariantMap reportMap() const { return m_report ? m_report->toVariantMap() : QVariantMap(); }
    QVariantMap view() const { return m_view; }
    bool isLoading() const { return m_isLoading; }
    bool isPrinting() const { return m_isPrinting; }
    const std::optional<DateRange>& dateRange() const { return m_range; }
    void setDateRange(std::optional<DateRange> range);
    bool hasDateRange() const { return m_range.has_value(); }
    QDateTime rangeStart() const { return m_range ? m_range->start : QDateTime(); }
    QDateTime rangeEnd() const { return m_range ? m_range->end : QDateTime(); }
    // "05 Mar 2026 - 05 Mar 2026", or "Today" without a range.
    QString rangeText() const;
    QVariantList employees() const { return m_employees; }
    QVariantList chips() const;
    std::optional<qint64> selectedEmployeeId() const { return m_selected; }
    qint64 selectedEmployeeIdOrAll() const { return m_selected.value_or(-1); }
    void setSelectedEmployeeId(std::optional<qint64> id);

    // The printout of the loaded report at a width, as printed now.
    QVariantList buildTemplate(const QJsonObject& report, int width) const;

    // Tests render through their own renderer.
    void setPrinter(ReportPrinter printer) { m_printer = std::move(printer); }

signals:
    void reportChanged();
    void isLoadingChanged();
    void isPrintingChanged();
    void dateRangeChanged();
    void employeesChanged();
    void selectedEmployeeIdChanged();

protected:
    // One back-office fetch of the report.
    virtual QCoro::Task<ApiResponse> requestReport(
        std::optional<qint64> employee, std::optional<DateRange> range);

private:
    void setReport(std::optional<QJsonObject> report);
    void setLoading(bool loading);
    void setPrinting(bool printing);
    static void showError(const QString& message);

    QPointer<ApiService> m_api;
    ReportPrinter m_printer;
    std::optional<QJsonObject> m_report;
    QVariantMap m_view;
    std::optional<DateRange> m_range;
    QVariantList m_employees;
    std::optional<qint64> m_selected;
    // Fetches are numbered: only the latest one's answer is taken, and the
    // loading flag stays until it ends.
    quint64 m_fetchSerial = 0;
    bool m_isLoading = false;
    bool m_isPrinting = false;
};
