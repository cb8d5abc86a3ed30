#pragma once

#include <QJsonArray>
#include <QObject>

#include <QCoro/QCoroTask>

// The terminal's one cart: its lines, kept in the preferences store under
// "cart_data" so a login finds the cart it left.
class CartController : public QObject {
    Q_OBJECT
    Q_PROPERTY(int lineCount READ lineCount NOTIFY cartChanged)
public:
    explicit CartController(QObject* parent = nullptr);

    QJsonArray lines() const { return m_lines; }
    int lineCount() const { return int(m_lines.size()); }
    void addLine(const QJsonObject& line);

    // Empties the cart and its stored copy.
    Q_INVOKABLE void clearCart();
    // Brings the stored cart back.
    QCoro::Task<> loadCartAfterLogin();
    // Persists the cart in the preferences store.
    Q_INVOKABLE void saveCartToStorage();

    static QString storageKey() { return QStringLiteral("cart_data"); }

signals:
    void cartChanged();

private:
    QJsonArray m_lines;
};
