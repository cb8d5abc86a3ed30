#pragma once

#include "ApiService.h"
#include "Order.h"
#include "OrderDetails.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class PreOrderCache;

// What the pre-orders reach above their own library, wired by the
// composition root.
struct PreOrderServices {
    // The print map of a locally saved order (its local number); nothing
    // when there is none or no payment controller is registered.
    std::function<QCoro::Task<std::optional<QJsonObject>>(QString serial)> localOrderDataForPrint;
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
public:
    static constexpr qint64 kCollectTimeoutMs = 10000;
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

private:
    // How the back office took a change.
    enum class Answered { Taken, Conflict, Refused, Offline, Failed };
    struct ChangeAnswer {
        Answered how = Answered::Failed;
        QJsonObject body; // decoded, when the body was read
        QString error; // the failure's text
        QString expectedUpdatedAt; // as sent; empty when unknown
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
        bool readBody, qint64 timeoutMs = ApiService::kNoTimeLimit);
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

    PreOrderServices m_services;
    QList<Order> m_preOrders;
    QList<Order> m_upcoming;
    bool m_isLoading = false;
    bool m_isSaving = false;
    QString m_errorMessage;
    QString m_collectProgressText;
    bool m_collectProgressShown = false;
};
