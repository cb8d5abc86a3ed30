#pragma once

#include "OrderActionPeers.h"
#include "OrderDetails.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class OrdersController;

// A free replacement for a line of an open order: the line menu's gate, the
// reason dialog, the picker over the stored products, the request that adds
// the complimentary line, and its kitchen ticket.
class OrderCompFlow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the order page's route")
    Q_PROPERTY(QVariantList compLines READ compLines NOTIFY linesChanged)
    Q_PROPERTY(QStringList reasons READ reasons CONSTANT)
    Q_PROPERTY(bool reasonOpen READ reasonOpen NOTIFY dialogChanged)
    Q_PROPERTY(QString lineName READ lineName NOTIFY dialogChanged)
    Q_PROPERTY(QString reason READ reason NOTIFY dialogChanged)
    Q_PROPERTY(bool pickerOpen READ pickerOpen NOTIFY dialogChanged)
    Q_PROPERTY(QString caption READ caption NOTIFY dialogChanged)
    Q_PROPERTY(QString search READ search NOTIFY pickerChanged)
    Q_PROPERTY(QVariantList products READ products NOTIFY pickerChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY pickerChanged)
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY pickerChanged)
public:
    struct Product {
        qint64 id = 0;
        QString name;
        double basePrice = 0;
    };

    OrderCompFlow(OrdersController* orders, std::shared_ptr<const OrderActionPeers> peers, QObject* parent = nullptr);

    QVariantList compLines() const { return m_compLines; }
    QStringList reasons() const;
    bool reasonOpen() const { return m_reasonOpen; }
    QString lineName() const;
    QString reason() const { return m_reason; }
    bool pickerOpen() const { return m_pickerOpen; }
    QString caption() const;
    QString search() const { return m_search; }
    QVariantList products() const;
    QString emptyText() const;
    bool canConfirm() const { return m_selected.has_value(); }
    int productReads() const { return m_productReads; }

    // The line menu's "Add Comp Replacement" on the order's line.
    Q_INVOKABLE void openComp(int lineIndex);
    Q_INVOKABLE void chooseReason(const QString& reason);
    Q_INVOKABLE void cancelReason();
    // "Next": the picker, once a reason is chosen.
    Q_INVOKABLE void next();
    Q_INVOKABLE void filterProducts(const QString& search);
    Q_INVOKABLE void selectProduct(qint64 id);
    Q_INVOKABLE void cancelPicker();
    // "Confirm": the request, once a product is selected.
    Q_INVOKABLE void confirm();

    QCoro::Task<> submitCompItem(OrderDetails order, orderdetails::OrderItem line, Product product, QString reason);

signals:
    void linesChanged();
    void dialogChanged();
    void pickerChanged();
    // The request, the reload and the notice are done (tests wait on it).
    void submitted();
    // The replacement's ticket has been printed, or failed.
    void ticketEnded();

private:
    void rebuildLines();
    void loadProducts();
    static QCoro::Task<> printCompKot(QPointer<OrderCompFlow> self, std::shared_ptr<const OrderActionPeers> peers,
        OrderDetails answered,
        orderdetails::OrderItem line, QString productName, QString reason);

    QPointer<OrdersController> m_orders;
    std::shared_ptr<const OrderActionPeers> m_peers;
    QVariantList m_compLines;
    std::optional<OrderDetails> m_order; // the order the flow runs on
    std::optional<orderdetails::OrderItem> m_line;
    bool m_reasonOpen = false;
    QString m_reason;
    bool m_pickerOpen = false;
    QString m_search;
    QList<Product> m_all;
    QList<Product> m_shown;
    std::optional<Product> m_selected;
    int m_productReads = 0;
};
