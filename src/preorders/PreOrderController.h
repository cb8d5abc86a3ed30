#pragma once

#include "ApiService.h"
#include "MoneyAct.h"
#include "Order.h"
#include "OrderDetails.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantMap>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class LocalOrderService;
class LocalOrderStore;
class OfflineSaveQueue;
class PreOrderCache;

// What the pre-orders reach above their own library, wired by the
// composition root.
struct PreOrderServices {
    // The print map of a locally saved order (its local number); nothing
    // when there is none or no payment controller is registered.
    std::function<QCoro::Task<std::optional<QJsonObject>>(QString serial)> localOrderDataForPrint;
    // The bill data of the cart on screen; nothing when there is none.
    std::function<std::optional<QJsonObject>()> cartReceiptSnapshot;
    // The local order store the pre-order saves go through (tests hold
    // saves in it); the plain store over the service when not set.
    std::function<LocalOrderStore*(LocalOrderService*)> openLocalStore;
};

// What one create did: saved (a new pre-order, or the one a retry of the
// same cart had already stored), refused or failed with its text.
struct PreOrderCreated {
    bool saved = false;
    QString error; // the failure's text; empty when saved or refused
    QString refusal; // the refusal's notice
    QString localOrderNumber;
    QJsonObject receipt;
};

// The terminal's one pre-order controller: the outlet's pre-orders from the
// back office or, offline, from the cache and this terminal's own store,
// with the changes still queued shown on them; confirmation, status and
// time changes under the back office's conflict control, and the
// collection of balances with the final bill.
class PreOrderController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Registered by the application")
    Q_PROPERTY(QVariantList preOrders READ preOrderList NOTIFY preOrdersChanged)
    Q_PROPERTY(QVariantList upcomingPreOrders READ upcomingList NOTIFY upcomingPreOrdersChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY isSavingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(QString collectProgressText READ collectProgressText NOTIFY collectProgressTextChanged)
    Q_PROPERTY(bool collectProgressShown READ collectProgressShown NOTIFY collectProgressShownChanged)
    Q_PROPERTY(QDateTime scheduledAt READ scheduledAt NOTIFY formChanged)
    Q_PROPERTY(double advanceAmount READ advanceAmount WRITE setAdvanceAmount NOTIFY formChanged)
    Q_PROPERTY(int advancePaymentMethod READ advancePaymentMethod WRITE setAdvancePaymentMethod NOTIFY formChanged)
    Q_PROPERTY(QString advanceTransactionNo READ advanceTransactionNo WRITE setAdvanceTransactionNo NOTIFY formChanged)
    Q_PROPERTY(QString notes READ notes WRITE setNotes NOTIFY formChanged)
    Q_PROPERTY(QVariantMap lastPreOrderReceipt READ lastPreOrderReceiptMap NOTIFY lastPreOrderChanged)
    Q_PROPERTY(QString lastPreOrderNumber READ lastPreOrderNumber NOTIFY lastPreOrderChanged)
public:
    static constexpr qint64 kCollectTimeoutMs = 10000;
    // The list reads wait this long, then the cached list stands in.
    static constexpr qint64 kListTimeoutMs = 15000;
    // A confirmation unanswered this long is not known to be confirmed.
    static constexpr qint64 kConfirmTimeoutMs = 15000;
    // A status change or a reschedule unanswered this long is taken as
    // unsent: it is queued for the sync engine, and "saving" ends.
    static constexpr qint64 kChangeTimeoutMs = 15000;
    static constexpr qint64 kProgressCloseMs = 150;
    static constexpr qint64 kNoticeMs = 3000;
    static constexpr qint64 kLongNoticeMs = 6000;

    explicit PreOrderController(PreOrderServices services = {}, QObject* parent = nullptr);
    ~PreOrderController() override;

    // Registry hook: both lists start loading.
    void onInit();

    // ---- the lists ----
    QCoro::Task<> fetchPreOrders();
    QCoro::Task<> fetchUpcoming();
    // The cached pre-orders and the local ones not yet on the back office,
    // each with its queued changes; highest id first. Never throws.
    QList<Order> loadOfflinePreOrders();
    QCoro::Task<bool> confirmPreOrder(qint64 orderId);

    // ---- creation ----
    // The cart's pre-order key: kept with the cart until it is cleared, so
    // a retry after a failure or a crash finds the pre-order a late save
    // stored instead of making a second one.
    static inline const QString CartKeyPreference = QStringLiteral("cart_pre_order_key");
    static constexpr qint64 kSaveLimitMs = 30000;

    // Stores the form over a copy of the base payload as a local "pre_order"
    // order, takes the bill snapshot and starts the sync engine.
    QCoro::Task<PreOrderCreated> createPreOrder(QJsonObject basePayload);
    // Only a time after now is taken; true when it was.
    Q_INVOKABLE bool setScheduledAt(const QDateTime& at);
    Q_INVOKABLE void resetForm();
    // The cart went: its key goes with it.
    void forgetCartKey();
    // The bottom "Error" notice of a refused create.
    static void showCreateRefusal(const QString& message);

    QDateTime scheduledAt() const { return m_scheduledAt; }
    double advanceAmount() const { return m_advanceAmount; }
    int advancePaymentMethod() const { return m_advancePaymentMethod; }
    QString advanceTransactionNo() const { return m_advanceTransactionNo; }
    QString notes() const { return m_notes; }
    void setAdvanceAmount(double amount);
    void setAdvancePaymentMethod(int method);
    void setAdvanceTransactionNo(const QString& reference);
    void setNotes(const QString& notes);
    QJsonObject lastPreOrderReceipt() const { return m_lastPreOrderReceipt; }
    QVariantMap lastPreOrderReceiptMap() const { return m_lastPreOrderReceipt.toVariantMap(); }
    QString lastPreOrderNumber() const { return m_lastPreOrderNumber; }

    // ---- changes under conflict control ----
    QCoro::Task<bool> changeStatus(qint64 orderId, int status);
    QCoro::Task<std::optional<OrderDetails>> reschedulePreOrder(QDateTime newTime, qint64 orderId);
    // The order's "updated_at" as last listed, else as cached; empty when unknown.
    QString lastKnownUpdatedAt(qint64 orderId) const;

    // ---- balances ----
    QCoro::Task<std::optional<OrderDetails>> collectBalance(
        qint64 orderId, int paymentMethod, QString reference, double amount);
    QCoro::Task<bool> collectBalanceLocal(
        QString localOrderNumber, int paymentMethod, QString reference, double amount);

    // The order with the queued changes of its id, or without one of its
    // local number, laid over it.
    static QJsonObject applyPendingUpdates(const QJsonObject& order, std::optional<qint64> orderId,
        const QString& localOrderNumber = QString());

    // ---- state ----
    const QList<Order>& preOrders() const { return m_preOrders; }
    const QList<Order>& upcomingPreOrders() const { return m_upcoming; }
    QVariantList preOrderList() const { return rowList(m_preOrders); }
    QVariantList upcomingList() const { return rowList(m_upcoming); }
    bool isLoading() const { return m_isLoading; }
    bool isSaving() const { return m_isSaving; }
    QString errorMessage() const { return m_errorMessage; }
    QString collectProgressText() const { return m_collectProgressText; }
    bool collectProgressShown() const { return m_collectProgressShown; }

signals:
    void preOrdersChanged();
    void upcomingPreOrdersChanged();
    void isLoadingChanged();
    void isSavingChanged();
    void errorMessageChanged();
    void collectProgressTextChanged();
    void collectProgressShownChanged();
    void formChanged();
    void lastPreOrderChanged();
    // Local writes done: a create's "after-save" and "after-update", an
    // offline collection's "after-queue".
    void storeStep(const QString& step);

private:
    // How the back office took a change.
    enum class Answered { Taken, Conflict, Refused, Offline, Failed };
    struct ChangeAnswer {
        Answered how = Answered::Failed;
        QJsonObject body; // decoded, when the body was read
        QString error; // the failure's text
        QString expectedUpdatedAt; // as sent; empty when unknown
        int status = 0; // the answer's HTTP status; 0 when none came
    };

    static QVariantList rowList(const QList<Order>& rows);
    void setPreOrders(QList<Order> rows);
    void setLoading(bool loading);
    void setSaving(bool saving);
    void setErrorMessage(const QString& message);
    void setCollectProgressText(const QString& text);

    void cachePreOrders(const QList<QJsonObject>& orders);
    void resolveSyncedLocalPreOrders();
    std::optional<QJsonObject> updateCachedOrderFields(qint64 orderId, const QJsonObject& fields);

    // POSTs a change of the order and sorts the answer; readBody: the body
    // must be a JSON object even under 200.
    QCoro::Task<ChangeAnswer> postChange(qint64 orderId, QString action, QJsonObject body,
        bool readBody, qint64 timeoutMs);
    // Queues a change the back office could not be reached for, lays the
    // cached fields over the cached document and lists the offline rows;
    // the merged document when the order is cached. Throws on a store failure.
    std::optional<QJsonObject> queueOffline(qint64 orderId, const QString& action,
        const QJsonObject& body, const QString& expectedUpdatedAt, const QJsonObject& cachedFields);
    // The list reloaded first, then the cashier told.
    QCoro::Task<> showConflict(QJsonObject body);
    void startFetch();

    QCoro::Task<> printFinalBill(QJsonObject order, int paymentMethod);
    void showCollectProgress();
    QCoro::Task<> hideCollectProgress();

    // The pre-order form over the base payload, under the cart's key.
    QJsonObject preOrderPayload(const QJsonObject& base, const QString& key) const;
    // Pre-order saves one after another, each within 30 s; the queue over
    // the registered local order service, made again when that changes.
    OfflineSaveQueue* saveQueue(LocalOrderService* service);
    QCoro::Task<PreOrderCreated> storePreOrder(QJsonObject basePayload);

    PreOrderServices m_services;
    QDateTime m_scheduledAt;
    double m_advanceAmount = 0;
    int m_advancePaymentMethod = 0;
    QString m_advanceTransactionNo;
    QString m_notes;
    QJsonObject m_lastPreOrderReceipt;
    QString m_lastPreOrderNumber;
    QPointer<LocalOrderService> m_saveService;
    std::unique_ptr<LocalOrderStore> m_saveStore;
    OfflineSaveQueue* m_saveQueue = nullptr;
    QList<Order> m_preOrders;
    QList<Order> m_upcoming;
    bool m_isLoading = false;
    bool m_isSaving = false;
    QString m_errorMessage;
    QString m_collectProgressText;
    bool m_collectProgressShown = false;
};
