#pragma once

#include "ApiService.h"
#include "Order.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class OrdersController;

// One status change started from a row's menu: the dispatch, reason and
// confirmation dialogs it needs (the screen draws the one named by
// `dialog`), the request, and the notice telling how it went.
class OrderStatusRoad : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the orders screen")
    Q_PROPERTY(QString dialog READ dialog NOTIFY dialogChanged)
    Q_PROPERTY(QString targetLabel READ targetLabel NOTIFY dialogChanged)
    Q_PROPERTY(QString reasonError READ reasonError NOTIFY errorsChanged)
    Q_PROPERTY(QString partnerError READ partnerError NOTIFY errorsChanged)
    Q_PROPERTY(QVariantMap confirmInfo READ confirmInfo NOTIFY dialogChanged)
    Q_PROPERTY(QString confirmOrderId READ confirmOrderId NOTIFY dialogChanged)
    Q_PROPERTY(QString confirmCurrentStatus READ confirmCurrentStatus NOTIFY dialogChanged)
    Q_PROPERTY(QString confirmTotalAmount READ confirmTotalAmount NOTIFY dialogChanged)
public:
    static constexpr int kReasonMin = 10;
    static constexpr int kReasonMax = 700;

    explicit OrderStatusRoad(OrdersController* orders, QObject* parent = nullptr);

    // Starts the change of the listed order with that id.
    Q_INVOKABLE void changeStatus(const QVariant& orderId, int newStatus);
    void start(const Order& row, int newStatus);

    // Reason dialog: Submit, an edit (clears the error), the counter text.
    Q_INVOKABLE void submitReason(const QString& text);
    Q_INVOKABLE void editReason();
    Q_INVOKABLE QString reasonCounter(const QString& text) const;
    // Confirmation dialog: Confirm.
    Q_INVOKABLE void confirmChange();
    // Shipment dialog: Dispatch (or the done key of the URL field).
    Q_INVOKABLE void submitDispatch(const QString& partner, const QString& trackingNumber, const QString& trackingUrl);
    // Cancel of any of the three: nothing is sent.
    Q_INVOKABLE void cancelDialog();

    // The error of a trimmed reason; empty when it passes.
    static QString validateReason(const QString& trimmed);

    QString dialog() const { return m_dialog; }
    QString targetLabel() const { return m_targetLabel; }
    QString reasonError() const { return m_reasonError; }
    QString partnerError() const { return m_partnerError; }
    QVariantMap confirmInfo() const { return m_confirmInfo; }
    QString confirmOrderId() const { return m_confirmInfo.value(QStringLiteral("orderId")).toString(); }
    QString confirmCurrentStatus() const { return m_confirmInfo.value(QStringLiteral("currentStatus")).toString(); }
    QString confirmTotalAmount() const { return m_confirmInfo.value(QStringLiteral("totalAmount")).toString(); }

signals:
    void dialogChanged();
    void errorsChanged();

private:
    struct Pending {
        Order row;
        int newStatus = 0;
        QString reason;
    };
    void openDialog(const QString& name);
    void setErrors(const QString& reason, const QString& partner);
    QCoro::Task<> send(Pending change);
    QCoro::Task<> dispatch(qint64 orderId, QString partner, QString number, QString url);

    QPointer<OrdersController> m_orders;
    ApiService m_api;
    std::optional<Pending> m_pending;
    QString m_dialog;
    QString m_targetLabel;
    QString m_reasonError;
    QString m_partnerError;
    QVariantMap m_confirmInfo;
};
