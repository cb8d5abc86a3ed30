#pragma once

#include "ContactController.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>

class CartController;
class PaymentController;

// Where the payment screen sends the cashier, and what it reads of the store.
struct PaymentScreenPeers {
    std::function<void(const QString&)> replaceRoute; // "/cart", "/menu"
    std::function<void()> openOrderSuccess;
    std::function<bool()> isFnB;
};

// The full-page checkout: the cart read-only, the customer's mobile
// number (the process's one contact field), the amounts the cart charges (its own taxes and collected total)
// and the payment choice. The order success screen opens only when the
// payment placed the order.
class PaymentScreenController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route")
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY cartChanged)
    Q_PROPERTY(QVariantList lines READ lines NOTIFY cartChanged)
    Q_PROPERTY(QString itemCountText READ itemCountText NOTIFY cartChanged)
    Q_PROPERTY(QString subtotalText READ subtotalText NOTIFY cartChanged)
    Q_PROPERTY(QVariantList taxRows READ taxRows NOTIFY cartChanged)
    Q_PROPERTY(QString totalText READ totalText NOTIFY cartChanged)
    Q_PROPERTY(bool showOrderType READ showOrderType CONSTANT)
    Q_PROPERTY(ContactController* contact READ contact CONSTANT)
    Q_PROPERTY(QString selectedType READ selectedType WRITE select NOTIFY selectionChanged)
    Q_PROPERTY(bool canOrder READ canOrder NOTIFY selectionChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY selectionChanged)
    // The question a press here may ask (a payment of the order queued).
    Q_PROPERTY(QObject* queuedChoice READ queuedChoice CONSTANT)
public:
    PaymentScreenController(CartController* cart, PaymentController* payment,
        ContactController* contact, PaymentScreenPeers peers, QObject* parent = nullptr);
    // A press still asking when the screen goes is answered "cancel".
    ~PaymentScreenController() override;

    // Empty when the number is ten digits 0 to 9 and nothing else.
    static QString phoneError(const QString& phone);

    bool isEmpty() const;
    QVariantList lines() const;
    QString itemCountText() const;
    QString subtotalText() const;
    QVariantList taxRows() const;
    QString totalText() const;
    bool showOrderType() const { return m_peers.isFnB && m_peers.isFnB(); }
    ContactController* contact() const { return m_contact; }
    QString selectedType() const { return m_selectedType; } // "none", "cash", "online", "card"
    void select(const QString& type);
    bool canOrder() const { return m_selectedType != QLatin1String("none") && !m_busy; }
    bool busy() const { return m_busy; }
    QObject* queuedChoice() const;

    Q_INVOKABLE void orderNow();
    Q_INVOKABLE void backToCart() { route(QStringLiteral("/cart")); }
    Q_INVOKABLE void browseMenu() { route(QStringLiteral("/menu")); }

    QCoro::Task<> placeOrder();

signals:
    void cartChanged();
    void selectionChanged();

private:
    void route(const QString& name) const
    {
        if (m_peers.replaceRoute)
            m_peers.replaceRoute(name);
    }
    static void showError(const QString& message);

    QPointer<CartController> m_cart;
    QPointer<PaymentController> m_payment;
    QPointer<ContactController> m_contact;
    PaymentScreenPeers m_peers;
    QString m_selectedType = QStringLiteral("none");
    bool m_busy = false;
};
