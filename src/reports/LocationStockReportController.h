#pragma once

#include "DateRange.h"
#include "ReportPrinter.h"

#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class ApiService;
struct ApiResponse;
class PrinterManager;

// The production items at this counter's stock location over a range:
// fetched as the back office lists them, out-of-stock rows marked, printed
// in fixed-width columns. Scoped to its route.
class LocationStockReportController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Registered by the location stock report route")
    Q_PROPERTY(QVariantList rows READ rows NOTIFY stockRowsChanged)
    Q_PROPERTY(int rowCount READ rowCount NOTIFY stockRowsChanged)
    Q_PROPERTY(int outOfStockCount READ outOfStockCount NOTIFY stockRowsChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isPrinting READ isPrinting NOTIFY isPrintingChanged)
    Q_PROPERTY(QDateTime rangeStart READ rangeStart NOTIFY selectedDateRangeChanged)
    Q_PROPERTY(QDateTime rangeEnd READ rangeEnd NOTIFY selectedDateRangeChanged)
    Q_PROPERTY(QString rangeText READ rangeText NOTIFY selectedDateRangeChanged)

public:
    LocationStockReportController(ApiService* api, PrinterManager* printers, QObject* parent = nullptr);

    QCoro::Task<> fetchReport();
    QCoro::Task<> printReport();

    Q_INVOKABLE void refresh() { fetchReport(); }
    Q_INVOKABLE void print() { printReport(); }
    // The picker's range, then a fetch.
    Q_INVOKABLE void selectDateRange(const QDateTime& start, const QDateTime& end);

    const QJsonArray& stockRows() const { return m_rows; }
    QVariantList rows() const { return m_view; }
    int rowCount() const { return int(m_rows.size()); }
    int outOfStockCount() const { return m_outOfStock; }
    bool isLoading() const { return m_isLoading; }
    bool isPrinting() const { return m_isPrinting; }
    const DateRange& selectedDateRange() const { return m_range; }
    void setSelectedDateRange(const DateRange& range);
    QDateTime rangeStart() const { return m_range.start; }
    QDateTime rangeEnd() const { return m_range.end; }
    // "01 Jan 2025 — 03 Jan 2025", one date when both read the same.
    QString rangeText() const;

    // Tests render through their own renderer.
    void setPrinter(ReportPrinter printer) { m_printer = std::move(printer); }

signals:
    void stockRowsChanged();
    void isLoadingChanged();
    void isPrintingChanged();
    void selectedDateRangeChanged();

protected:
    virtual QCoro::Task<ApiResponse> requestReport(DateRange range);

private:
    void setRows(const QJsonArray& rows);
    void setLoading(bool loading);
    void setPrinting(bool printing);
    static void showError(const QString& message);

    QPointer<ApiService> m_api;
    ReportPrinter m_printer;
    QJsonArray m_rows;
    QVariantList m_view;
    int m_outOfStock = 0;
    DateRange m_range;
    // Fetches are numbered: only the latest one's answer is taken, and the
    // loading flag stays until it ends.
    quint64 m_fetchSerial = 0;
    bool m_isLoading = false;
    bool m_isPrinting = false;
};
