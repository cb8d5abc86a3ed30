#pragma once

#include "CartPrintFlow.h"

#include <QObject>
#include <QSet>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

// What the success screen reads and calls besides printing; the
// composition root wires the payment and cart controllers, print tracking,
// the local order store, the back office, customers, orders and navigation.
struct OrderSuccessPeers {
    std::function<QString()> orderSerialNo;
    std::function<double()> finalTotal;
    std::function<QList<qint64>()> orderIds;
    std::function<QSet<QString>()> unfiredItemIds;
    std::function<bool()> cartHasKotTracking;
    std::function<QCoro::Task<>()> clearCart;
    // (print type, print status) of each record; nothing without print tracking.
    std::function<std::optional<QList<QPair<QString, QString>>>(const QString& serial)> printHistory;
    // Stored kitchen status by item id; nothing without the local order store.
    std::function<std::optional<QMap<qint64, int>>(const QString& orderId)> kotItemStatuses;
    // {"success", "message"}.
    std::function<QCoro::Task<QVariantMap>(qint64 orderId)> sendBill;
    // The cart's customer ("phone", "email"); nothing for none or the walk-in.
    std::function<std::optional<QVariantMap>()> selectedCustomer;
    std::function<QCoro::Task<>()> clearPaymentState;
    std::function<void()> goToMenu;
    std::function<void()> refreshOrders;
    std::function<QString(const QString&)> displayNumber;
};

// "Order Placed Successfully!": the order number and amount of the last
// payment, printing on request (the cart panel's print rules), e-Bill and
// Close. Lives as long as the screen.
class OrderSuccessController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made with its screen")
    Q_PROPERTY(QString orderNumberText READ orderNumberText NOTIFY orderChanged)
    Q_PROPERTY(QString totalText READ totalText NOTIFY orderChanged)
    Q_PROPERTY(bool kotPrinted READ kotPrinted NOTIFY printStateChanged)
    Q_PROPERTY(bool billPrinted READ billPrinted NOTIFY printStateChanged)
    Q_PROPERTY(bool showEBill READ showEBill NOTIFY orderChanged)
public:
    static constexpr qint64 kotLimitMs = 30000;

    OrderSuccessController(OrderPrintServices print, OrderSuccessPeers peers, QObject* parent = nullptr);

    QString orderNumberText() const;
    QString totalText() const; // the rupee sign is this screen's own
    bool kotPrinted() const { return m_kotPrinted; }
    bool billPrinted() const { return m_billPrinted; }
    bool showEBill() const;
    static bool eBillAllowed(const std::optional<QVariantMap>& customer);
    // An order line's id as the kitchen statuses key it: a whole number as
    // an integer, anything else as its text.
    static QString kotItemId(const QVariantMap& item);

    // The screen opened: flags from the cart and the print history, the
    // cart cleared once more.
    Q_INVOKABLE void start();
    // The buttons. A reprint first asks through reprintQuestion.
    Q_INVOKABLE void pressBoth();
    Q_INVOKABLE void pressKot();
    Q_INVOKABLE void pressBill();
    // The answer "Print" to a reprint question ("kot" or "bill").
    Q_INVOKABLE void confirmReprint(const QString& kind);
    Q_INVOKABLE void generateEBill();
    Q_INVOKABLE void close();

    QCoro::Task<> loadPrintStatus();
    QCoro::Task<> printBoth();
    QCoro::Task<> printKOT();
    QCoro::Task<> printReceipt();
    QCoro::Task<> sendEBill();
    QCoro::Task<> closeScreen();
    CartPrintFlow* flow() { return &m_flow; }

public slots:
    void refreshOrder() { emit orderChanged(); }

signals:
    void orderChanged();
    void printStateChanged();
    void reprintQuestion(const QString& kind, const QString& title, const QString& message);

private:
    void setPrinted(std::optional<bool> kot, std::optional<bool> bill);
    void showFetching();
    QCoro::Task<std::optional<QVariantMap>> orderDataOrFail(QString prefix);

    CartPrintFlow m_flow;
    OrderSuccessPeers m_peers;
    bool m_kotPrinted = false;
    bool m_billPrinted = false;
    QSet<QString> m_unfiredItemIds;
};
