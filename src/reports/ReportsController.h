#pragma once

#include "DateRange.h"
#include "ReportPrinter.h"
#include "SalesSummaryReport.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class ApiService;
struct ApiResponse;
class PrinterManager;
class TransferCancel;

// The sales summary report of a range: loads the summary and the order
// list, saves the back office's PDF and Excel files into Downloads and
// prints the summary on the receipt printer. Scoped to its route: each
// visit starts with today's range and no report.
class ReportsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Registered by the sales report route")
    Q_PROPERTY(bool hasReport READ hasReport NOTIFY salesSummaryReportChanged)
    Q_PROPERTY(QVariantMap report READ reportView NOTIFY salesSummaryReportChanged)
    Q_PROPERTY(bool isSummaryLoading READ isSummaryLoading NOTIFY isSummaryLoadingChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(int salesReportCount READ salesReportCount NOTIFY salesReportsChanged)
    Q_PROPERTY(bool hasDateRange READ hasDateRange NOTIFY selectedDateRangeChanged)
    Q_PROPERTY(QDateTime rangeStart READ rangeStart NOTIFY selectedDateRangeChanged)
    Q_PROPERTY(QDateTime rangeEnd READ rangeEnd NOTIFY selectedDateRangeChanged)
    Q_PROPERTY(QString rangeSubtitle READ rangeSubtitle NOTIFY selectedDateRangeChanged)
    Q_PROPERTY(QString dateBoxText READ dateBoxText NOTIFY selectedDateRangeChanged)
    Q_PROPERTY(QVariant selectedOrderStatus READ selectedOrderStatusValue WRITE setSelectedOrderStatus
            NOTIFY selectedOrderStatusChanged)
    Q_PROPERTY(QVariant selectedPaymentStatus READ selectedPaymentStatusValue WRITE
            setSelectedPaymentStatus NOTIFY selectedPaymentStatusChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY searchQueryChanged)
    Q_PROPERTY(QVariantList orderStatusOptions READ orderStatusOptions CONSTANT)
    Q_PROPERTY(QVariantList paymentStatusOptions READ paymentStatusOptions CONSTANT)
    Q_PROPERTY(bool isExportingPdf READ isExportingPdf NOTIFY isExportingPdfChanged)
    Q_PROPERTY(bool isExportingExcel READ isExportingExcel NOTIFY isExportingExcelChanged)
    Q_PROPERTY(bool isPrinting READ isPrinting NOTIFY isPrintingChanged)
    Q_PROPERTY(QString currencySymbol READ currencySymbol CONSTANT)

public:
    ReportsController(ApiService* api, PrinterManager* printers, QObject* parent = nullptr);

    // Called by the registry: the order list of today's range.
    void onInit();

    QCoro::Task<> fetchSalesSummaryReport();
    QCoro::Task<> fetchData();
    QCoro::Task<> downloadSalesSummaryPdf();
    QCoro::Task<> downloadSalesSummaryExcel();
    QCoro::Task<> printSalesReport();

    Q_INVOKABLE void refreshSummary() { fetchSalesSummaryReport(); }
    // Both loads, not awaited.
    Q_INVOKABLE void applyFilters();
    // No range, no statuses, no search; then both loads without dates.
    Q_INVOKABLE void clearFilters();
    // The picker's range: stored, then both loads.
    Q_INVOKABLE void selectDateRange(const QDateTime& start, const QDateTime& end);
    Q_INVOKABLE void exportPdf() { downloadSalesSummaryPdf(); }
    Q_INVOKABLE void exportExcel() { downloadSalesSummaryExcel(); }
    // The person's Cancel: ends the running exports; nothing is saved.
    Q_INVOKABLE void cancelExports();
    Q_INVOKABLE void print() { printSalesReport(); }

    const std::optional<SalesSummaryReport>& salesSummaryReport() const { return m_report; }
    bool hasReport() const { return m_report.has_value(); }
    QVariantMap reportView() const { return m_view; }
    const QList<SalesReport>& salesReports() const { return m_salesReports; }
    int salesReportCount() const { return int(m_salesReports.size()); }
    bool isSummaryLoading() const { return m_isSummaryLoading; }
    bool isLoading() const { return m_isLoading; }
    bool isExportingPdf() const { return m_isExportingPdf; }
    bool isExportingExcel() const { return m_isExportingExcel; }
    bool isPrinting() const { return m_isPrinting; }

    const std::optional<DateRange>& selectedDateRange() const { return m_range; }
    void setSelectedDateRange(std::optional<DateRange> range);
    bool hasDateRange() const { return m_range.has_value(); }
    QDateTime rangeStart() const { return m_range ? m_range->start : QDateTime(); }
    QDateTime rangeEnd() const { return m_range ? m_range->end : QDateTime(); }
    QString rangeSubtitle() const;
    QString dateBoxText() const;

    std::optional<int> selectedOrderStatus() const { return m_orderStatus; }
    std::optional<int> selectedPaymentStatus() const { return m_paymentStatus; }
    QVariant selectedOrderStatusValue() const;
    QVariant selectedPaymentStatusValue() const;
    // null or undefined: all.
    void setSelectedOrderStatus(const QVariant& id);
    void setSelectedPaymentStatus(const QVariant& id);
    QString searchQuery() const { return m_searchQuery; }
    void setSearchQuery(const QString& text);

    static QVariantList orderStatusOptions();
    static QVariantList paymentStatusOptions();
    static QString currencySymbol();

    // The export name before the time of saving: "sales_summary", or with
    // the range "sales_summary_2025-01-01_to_2025-01-31".
    QString salesSummaryFilePrefix() const;
    // A message about the connection is only logged, never shown.
    static bool isNetworkError(const QString& message);

    // Tests render through their own renderer.
    void setPrinter(ReportPrinter printer) { m_printer = std::move(printer); }

signals:
    void salesSummaryReportChanged();
    void salesReportsChanged();
    void isSummaryLoadingChanged();
    void isLoadingChanged();
    void selectedDateRangeChanged();
    void selectedOrderStatusChanged();
    void selectedPaymentStatusChanged();
    void searchQueryChanged();
    void isExportingPdfChanged();
    void isExportingExcelChanged();
    void isPrintingChanged();

protected:
    // One back-office call each.
    virtual QCoro::Task<ApiResponse> requestSummary(std::optional<DateRange> range);
    virtual QCoro::Task<ApiResponse> requestList(std::optional<DateRange> range,
        std::optional<QString> paymentStatus, std::optional<QString> orderStatus, QString search);

private:
    struct ExportKind;
    QCoro::Task<> download(const ExportKind& kind);
    void setSummaryLoading(bool loading);
    void setListLoading(bool loading);
    void setPrinting(bool printing);
    static void showError(const QString& message);
    static void showSuccess(const QString& message);

    QPointer<ApiService> m_api;
    ReportPrinter m_printer;
    std::optional<SalesSummaryReport> m_report;
    QVariantMap m_view;
    QList<SalesReport> m_salesReports;
    std::optional<DateRange> m_range;
    std::optional<int> m_orderStatus;
    std::optional<int> m_paymentStatus;
    QString m_searchQuery;
    // Loads are numbered: only the latest one's answer is taken, and the
    // busy flag stays until it ends.
    quint64 m_summarySerial = 0;
    quint64 m_listSerial = 0;
    bool m_isSummaryLoading = false;
    bool m_isLoading = false;
    bool m_isExportingPdf = false;
    bool m_isExportingExcel = false;
    QPointer<TransferCancel> m_pdfCancel;
    QPointer<TransferCancel> m_excelCancel;
    bool m_isPrinting = false;
};
