#pragma once

#include "ApiService.h"
#include "AsyncWaits.h"
#include "OrderDetails.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>

class AuthController;
class OrdersController;

// Cancelling a whole order from a list row or the order page. Staff holding
// "cancel-order" give a reason and the terminal asks the back office to
// cancel; everybody else (and nobody logged in) goes through the manager's
// approval, after which the back office cancels the order itself.
class OrderCancellation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the orders screen and the order page")
    Q_PROPERTY(bool reasonOpen READ reasonOpen NOTIFY reasonChanged)
    Q_PROPERTY(QString reasonError READ reasonError NOTIFY reasonChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
public:
    static constexpr int kMinReason = 5;
    static constexpr qint64 kNoticeMs = 3000;

    OrderCancellation(OrdersController* orders, AuthController* auth, QObject* parent = nullptr);

    bool reasonOpen() const { return m_reasonOpen; }
    QString reasonError() const { return m_reasonError; }
    bool loading() const { return m_loading; }

    // The list road: the full order is loaded first, under the overlay.
    QCoro::Task<> cancelFromListing(qint64 orderId);
    // The page road: the order it shows.
    QCoro::Task<> cancelFromDetails(OrderDetails order);
    Q_INVOKABLE void cancelListed(const QVariant& orderId);
    Q_INVOKABLE void cancelShown();

    // The reason dialog's "Confirm Cancel" and "Back".
    Q_INVOKABLE void confirmReason(const QString& text);
    Q_INVOKABLE void backReason();

    // "Please enter a reason" for fewer than 5 characters after trimming.
    static QString validateReason(const QString& text);

signals:
    void reasonChanged();
    void loadingChanged();

private:
    bool mayCancel() const;
    // The trimmed reason, or nothing when the user backed out.
    QCoro::Task<std::optional<QString>> askReason();
    // Direct or approved; reload runs once the order is cancelled.
    QCoro::Task<> cancel(OrderDetails order, std::function<void()> reload);
    void setLoading(bool loading);

    QPointer<OrdersController> m_orders;
    QPointer<AuthController> m_auth;
    ApiService m_api;
    // Set by the dialog's buttons; not a signal, so the waiting road may end
    // (and its frame go) while the button's call is still on the stack.
    std::shared_ptr<Settle<bool>> m_answer;
    bool m_reasonOpen = false;
    QString m_reasonError;
    QString m_reason;
    bool m_loading = false;
};
