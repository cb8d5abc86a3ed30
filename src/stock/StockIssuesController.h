#pragma once

#include "ChallanFiles.h"
#include "LoadSerial.h"
#include "StockIssue.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class ApiService;

// The stock issues sent to this outlet: the list by status, page after
// page, one issue's detail, its receipt and its delivery challan. Made by
// the first stock receiving screen that needs it and gone with its route.
class StockIssuesController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the stock receiving routes")
    // One card per issue for the list: id, badge, tone, hasDiscrepancy,
    // reference, route, date, canReceive, dcNumber (empty when none).
    Q_PROPERTY(QVariantList issueCards READ issueCards NOTIFY issuesChanged)
    Q_PROPERTY(int issueCount READ issueCount NOTIFY issuesChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString selectedStatus READ selectedStatus NOTIFY selectedStatusChanged)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY pagesChanged)
    Q_PROPERTY(int lastPage READ lastPage NOTIFY pagesChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY pagesChanged)
    Q_PROPERTY(bool isLoadingDetail READ isLoadingDetail NOTIFY isLoadingDetailChanged)
    Q_PROPERTY(bool isReceiving READ isReceiving NOTIFY isReceivingChanged)
    Q_PROPERTY(double downloadingDcId READ downloadingDcIdValue NOTIFY downloadingDcIdChanged)
public:
    static constexpr int kNoticeMs = 3000;
    static QString defaultStatus() { return QStringLiteral("issued"); }
    // What a failure that escapes a list load started without waiting
    // reaches; by default the event loop's handler of uncaught errors.
    using UncaughtErrors = std::function<void(const QString& error)>;

    // api: null takes the registered client.
    explicit StockIssuesController(ApiService* api = nullptr,
        ChallanFiles::PdfOpener opener = ChallanFiles::systemViewer(), QObject* parent = nullptr);

    // Registration loads page 1 of the default filter.
    void onInit();

    // The page currentPage of the list for the selected status; with reset
    // from page 1, replacing the list. Throws when the rows cannot be read.
    // An answer to an older list request than the latest is dropped.
    QCoro::Task<> fetchIssues(bool reset = false);
    // A page answer's rows and last page; throws JsonKindError when "data"
    // is no page or its rows or page count are of another kind.
    struct IssuePage {
        QList<StockIssue> rows;
        int lastPage = 1;
    };
    static IssuePage readIssuePage(const QVariantMap& answer);
    QCoro::Task<> loadDetail(qint64 id);
    QCoro::Task<bool> receiveIssue(qint64 id, QVariantMap payload);
    QCoro::Task<> downloadDc(qint64 id, QString dcNumber);

    // The screens' actions, started without waiting.
    Q_INVOKABLE void setStatus(const QString& status);
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void viewDc(double id, const QString& dcNumber);

    static QString _friendlyErrorMessage(const QString& message);
    void setUncaughtErrors(UncaughtErrors handler) { m_uncaught = std::move(handler); }

    const QList<StockIssue>& issues() const { return m_issues; }
    const std::optional<StockIssue>& selectedIssue() const { return m_selectedIssue; }
    QVariantList issueCards() const;
    int issueCount() const { return int(m_issues.size()); }
    bool isLoading() const { return m_isLoading; }
    QString selectedStatus() const { return m_selectedStatus; }
    int currentPage() const { return m_pages.page(); }
    int lastPage() const { return m_lastPage; }
    bool hasMore() const { return m_hasMore; }
    bool isLoadingDetail() const { return m_isLoadingDetail; }
    bool isReceiving() const { return m_isReceiving; }
    qint64 downloadingDcId() const { return m_downloadingDcId; }
    double downloadingDcIdValue() const { return double(m_downloadingDcId); }

signals:
    void issuesChanged();
    void isLoadingChanged();
    void selectedStatusChanged();
    void pagesChanged();
    void isLoadingDetailChanged();
    void isReceivingChanged();
    void downloadingDcIdChanged();

private:
    QCoro::Task<> fetchDetached(std::optional<PageLoads::Load> load);
    QCoro::Task<> fetchPage(std::optional<PageLoads::Load> load);
    void setLoading(bool value);
    void setDownloading(qint64 id);
    static void error(const QString& message);

    QPointer<ApiService> m_api;
    ChallanFiles::PdfOpener m_opener;
    UncaughtErrors m_uncaught;
    QList<StockIssue> m_issues;
    bool m_isLoading = false;
    QString m_selectedStatus = defaultStatus();
    PageLoads m_pages;
    int m_lastPage = 1;
    bool m_hasMore = false;
    std::optional<StockIssue> m_selectedIssue;
    bool m_isLoadingDetail = false;
    bool m_isReceiving = false;
    qint64 m_downloadingDcId = 0;
};

// Where the list's unreadable answers go when nobody waits on the load.
namespace StockReceivingErrors {
// Rethrown on the event loop, where the terminal's guard logs them.
void throwOnEventLoop(const QString& error);
// The text of the exception being handled.
QString currentText();
}
