#pragma once

#include "Order.h"
#include "OrdersCourierDesk.h"
#include "OrdersPreOrderTab.h"

#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class AuthController;
class OrdersController;
class PreOrderController;

// The orders screen's Pre-Orders tab: the registered pre-order controller's
// list as table rows with a search over their numbers, and the confirm,
// status and balance dialogs, each acting only through that controller.
class PreOrdersTab : public OrdersPreOrderTab {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the orders route")
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY rowsChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY rowsChanged)
    Q_PROPERTY(bool listEmpty READ listEmpty NOTIFY rowsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY flagsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY flagsChanged)
    Q_PROPERTY(QString dialog READ dialog NOTIFY dialogChanged)
    Q_PROPERTY(QVariantList statusOptions READ statusOptions NOTIFY dialogChanged)
    Q_PROPERTY(QString balanceNumber READ balanceNumber NOTIFY dialogChanged)
    Q_PROPERTY(QString balanceDueText READ balanceDueText NOTIFY dialogChanged)
    Q_PROPERTY(QString balanceAmount READ balanceAmount NOTIFY dialogChanged)
    Q_PROPERTY(QString balanceError READ balanceError NOTIFY dialogChanged)
    Q_PROPERTY(QString currencySymbol READ currencySymbol CONSTANT)
    Q_PROPERTY(QVariantList paymentMethods READ paymentMethods CONSTANT)
public:
    static constexpr qint64 kNoticeMs = 3000;
    static constexpr qint64 kUpdatedNoticeMs = 2000;

    struct Peers {
        std::function<void(const QString& route)> push; // the order details page
        std::function<OrdersController*()> orders;
        std::function<AuthController*()> auth;
    };

    PreOrdersTab(PreOrderController* controller, Peers peers, QObject* parent = nullptr);

    QUrl content() const override;
    void refresh() override;
    void setShown(bool shown) override;
    // The delivery desk's courier control of delivery pre-orders.
    void setCourierDesk(OrdersCourierDesk* desk);

    QVariantList rows() const { return m_rows; }
    QString countText() const;
    QString search() const { return m_search; }
    void setSearch(const QString& text);
    bool listEmpty() const;
    bool loading() const;
    bool busy() const;
    QString dialog() const { return m_dialog; }
    QVariantList statusOptions() const { return m_statusOptions; }
    QString balanceNumber() const { return m_balanceNumber; }
    QString balanceDueText() const { return m_balanceDueText; }
    QString balanceAmount() const { return m_balanceAmount; }
    QString balanceError() const { return m_balanceError; }
    static QVariantList paymentMethods();

    // The shown rows: every pre-order, or those whose numbers match.
    QList<Order> filteredPreOrders() const;

    // Row actions, by the row's key.
    Q_INVOKABLE void openDetails(const QString& key);
    Q_INVOKABLE void confirm(const QString& key);
    Q_INVOKABLE void openStatusDialog(const QString& key);
    Q_INVOKABLE void chooseStatus(int status);
    Q_INVOKABLE void openBalanceDialog(const QString& key);
    // "Collect": a rejected amount keeps the dialog open with its error.
    Q_INVOKABLE void collect(const QString& amountText, int paymentMethod, const QString& transactionNo);
    Q_INVOKABLE void closeDialog();
    // The courier control of a delivery pre-order: books or asks to cancel;
    // a changed booking reloads the pre-orders.
    Q_INVOKABLE void pressCourier(const QString& key);

    QCoro::Task<bool> confirmRow(QString key);
    QCoro::Task<bool> changeRowStatus(int status);
    QCoro::Task<bool> collectRow(QString amountText, int paymentMethod, QString transactionNo);

    static QString money(double amount);
    static QString currencySymbol();
    static QString rowKey(const Order& order);

signals:
    void rowsChanged();
    void flagsChanged();
    void dialogChanged();

private:
    void rebuildRows();
    std::optional<Order> rowByKey(const QString& key) const;
    bool mayCancel() const;

    void priceShownOrders();

    QPointer<PreOrderController> m_controller;
    QPointer<OrdersCourierDesk> m_courier;
    bool m_shown = false;
    Peers m_peers;
    QString m_search;
    QVariantList m_rows;
    QString m_dialog; // "", "status", "balance"
    std::optional<Order> m_dialogOrder;
    QVariantList m_statusOptions;
    QString m_balanceNumber;
    QString m_balanceDueText;
    QString m_balanceAmount;
    QString m_balanceError;
};
