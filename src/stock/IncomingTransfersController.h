#pragma once

#include "ChallanFiles.h"
#include "IncomingTransfer.h"
#include "LoadSerial.h"
#include "StockIssuesController.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class ApiService;

// The transfers other businesses sent to this branch: the list by status,
// page after page, the receipt, the rejection and the delivery challan.
// Made by the first stock receiving screen that needs it, gone with its route.
class IncomingTransfersController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the stock receiving routes")
    // One card per transfer: id, badge, tone, reference, shop, date,
    // itemsText, canReceive, hasDc, challanName.
    Q_PROPERTY(QVariantList transferCards READ transferCards NOTIFY transfersChanged)
    Q_PROPERTY(int transferCount READ transferCount NOTIFY transfersChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString selectedStatus READ selectedStatus NOTIFY selectedStatusChanged)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY pagesChanged)
    Q_PROPERTY(int lastPage READ lastPage NOTIFY pagesChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY pagesChanged)
    Q_PROPERTY(bool isSubmitting READ isSubmitting NOTIFY isSubmittingChanged)
    Q_PROPERTY(double downloadingDcId READ downloadingDcIdValue NOTIFY downloadingDcIdChanged)
public:
    static constexpr int kNoticeMs = StockIssuesController::kNoticeMs;
    static QString defaultStatus() { return QStringLiteral("pending"); }
    using UncaughtErrors = StockIssuesController::UncaughtErrors;

    explicit IncomingTransfersController(ApiService* api = nullptr,
        ChallanFiles::PdfOpener opener = ChallanFiles::systemViewer(), QObject* parent = nullptr);

    void onInit();

    // As StockIssuesController::fetchIssues; the answer's data is a page
    // object or the rows themselves.
    QCoro::Task<> fetchTransfers(bool reset = false);
    // A page answer's rows and last page (none when "data" is neither a page
    // nor a list); throws JsonKindError on rows or a page count of another kind.
    struct TransferPage {
        QList<IncomingTransfer> rows;
        std::optional<int> lastPage;
    };
    static TransferPage readTransferPage(const QVariantMap& answer);
    QCoro::Task<bool> receiveTransfer(qint64 id, QVariantMap payload);
    QCoro::Task<bool> rejectTransfer(qint64 id, QString reason);
    QCoro::Task<> downloadDc(qint64 id, QString name);

    Q_INVOKABLE void setStatus(const QString& status);
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void viewDc(double id, const QString& name);

    void setUncaughtErrors(UncaughtErrors handler) { m_uncaught = std::move(handler); }

    const QList<IncomingTransfer>& transfers() const { return m_transfers; }
    QVariantList transferCards() const;
    int transferCount() const { return int(m_transfers.size()); }
    bool isLoading() const { return m_isLoading; }
    QString selectedStatus() const { return m_selectedStatus; }
    int currentPage() const { return m_pages.page(); }
    int lastPage() const { return m_lastPage; }
    bool hasMore() const { return m_hasMore; }
    bool isSubmitting() const { return m_isSubmitting; }
    qint64 downloadingDcId() const { return m_downloadingDcId; }
    double downloadingDcIdValue() const { return double(m_downloadingDcId); }

signals:
    void transfersChanged();
    void isLoadingChanged();
    void selectedStatusChanged();
    void pagesChanged();
    void isSubmittingChanged();
    void downloadingDcIdChanged();

private:
    QCoro::Task<> fetchDetached(std::optional<PageLoads::Load> load);
    QCoro::Task<> fetchPage(std::optional<PageLoads::Load> load);
    QCoro::Task<bool> submit(QCoro::Task<QVariantMap> request, QString successTitle,
        QString successText, bool tinted, QString failureText);
    void setLoading(bool value);
    void setSubmitting(bool value);
    void setDownloading(qint64 id);

    QPointer<ApiService> m_api;
    ChallanFiles::PdfOpener m_opener;
    UncaughtErrors m_uncaught;
    QList<IncomingTransfer> m_transfers;
    bool m_isLoading = false;
    QString m_selectedStatus = defaultStatus();
    PageLoads m_pages;
    int m_lastPage = 1;
    bool m_hasMore = false;
    bool m_isSubmitting = false;
    qint64 m_downloadingDcId = 0;
};
