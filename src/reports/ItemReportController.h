#pragma once

#include "DateRange.h"
#include "ItemReportItemsModel.h"
#include "ItemsReportData.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class ApiService;
struct ApiResponse;
class TransferCancel;

// The items report of a range and an optional name search: loads it, and
// saves the back office's PDF and Excel files into Downloads. Scoped to its
// route: each visit starts with the current month, no search and no report.
class ItemReportController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Registered by the item report route")
    Q_PROPERTY(bool hasReport READ hasReport NOTIFY reportChanged)
    Q_PROPERTY(QVariantMap report READ reportView NOTIFY reportChanged)
    Q_PROPERTY(ItemReportItemsModel* items READ itemsModel CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isExporting READ isExporting NOTIFY isExportingChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool hasDateRange READ hasDateRange NOTIFY dateRangeChanged)
    Q_PROPERTY(QDateTime rangeStart READ rangeStart NOTIFY dateRangeChanged)
    Q_PROPERTY(QDateTime rangeEnd READ rangeEnd NOTIFY dateRangeChanged)
    Q_PROPERTY(QString rangeSubtitle READ rangeSubtitle NOTIFY dateRangeChanged)
    Q_PROPERTY(QString dateBoxText READ dateBoxText NOTIFY dateRangeChanged)

public:
    explicit ItemReportController(ApiService* api, QObject* parent = nullptr);

    // Called by the registry: the current month, then its report.
    void onInit();

    QCoro::Task<> fetchItemsReportEnhanced();
    QCoro::Task<> downloadItemsReportPdf();
    QCoro::Task<> downloadItemsReportExcel();

    // A fetch, not awaited.
    Q_INVOKABLE void refresh() { fetchItemsReportEnhanced(); }
    Q_INVOKABLE void applyFilters() { fetchItemsReportEnhanced(); }
    // No search, the current month, then a fetch.
    Q_INVOKABLE void clearFilters();
    // The picker's range: stored, then a fetch.
    Q_INVOKABLE void selectDateRange(const QDateTime& start, const QDateTime& end);
    Q_INVOKABLE void exportPdf() { downloadItemsReportPdf(); }
    Q_INVOKABLE void exportExcel() { downloadItemsReportExcel(); }
    // The person's Cancel: ends the running export; nothing is saved.
    Q_INVOKABLE void cancelExport();

    const std::optional<ItemsReportData>& itemsReport() const { return m_report; }
    bool hasReport() const { return m_report.has_value(); }
    QVariantMap reportView() const { return m_view; }
    ItemReportItemsModel* itemsModel() { return &m_items; }
    bool isLoading() const { return m_isLoading; }
    bool isExporting() const { return m_isExporting; }

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    const std::optional<DateRange>& dateRange() const { return m_range; }
    void setDateRange(std::optional<DateRange> range);
    bool hasDateRange() const { return m_range.has_value(); }
    QDateTime rangeStart() const { return m_range ? m_range->start : QDateTime(); }
    QDateTime rangeEnd() const { return m_range ? m_range->end : QDateTime(); }
    QString rangeSubtitle() const { return m_range ? m_range->spanText() : QString(); }
    QString dateBoxText() const { return m_range ? m_range->calendarText() : QString(); }

    // The export name before the time of saving:
    // "items_report_2026-12-01_to_2026-12-31"; the search is never in it.
    QString filePrefix() const;

signals:
    void reportChanged();
    void isLoadingChanged();
    void isExportingChanged();
    void searchTextChanged();
    void dateRangeChanged();

protected:
    // The back-office call of a fetch; search: nothing when empty.
    virtual QCoro::Task<ApiResponse> requestReport(DateRange range, std::optional<QString> search);

private:
    struct ExportKind;
    QCoro::Task<> download(const ExportKind& kind);
    std::optional<QString> searchSent() const;
    void setLoading(bool loading);
    void setExporting(bool exporting);

    QPointer<ApiService> m_api;
    std::optional<ItemsReportData> m_report;
    QVariantMap m_view;
    ItemReportItemsModel m_items;
    std::optional<DateRange> m_range;
    QString m_searchText;
    // Fetches are numbered: only the latest one's answer is taken, and the
    // loading flag stays until it ends.
    quint64 m_fetchSerial = 0;
    bool m_isLoading = false;
    bool m_isExporting = false;
    QPointer<TransferCancel> m_exportCancel;
};
