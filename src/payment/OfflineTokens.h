#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <memory>

class LocalOrderStore;

// Token numbers of locally saved orders: read back from the order, or
// generated once and stored on it; and the memory of the last 300 tokens by
// order number that receipts read.
class OfflineTokens : public QObject {
    Q_OBJECT
public:
    static constexpr int MemorySize = 300;

    explicit OfflineTokens(LocalOrderStore* store, QObject* parent = nullptr);

    // The order's token; empty when none could be had. Concurrent calls for
    // one order share one assignment. Never fails.
    QCoro::Task<QString> ensure(QString localOrderNumber);

    void remember(const QString& orderNumber, const QString& token);
    // Drops the token kept for an order number (the number now names another order).
    void forget(const QString& orderNumber);
    // From an order answer: its "token" becomes the last token, remembered
    // under its "order_serial_no".
    void syncFromOrderData(const QJsonObject& orderData);

    QString lastGenerated() const { return m_lastGenerated; }
    void clearLastGenerated() { m_lastGenerated.clear(); }
    // The token of the order number (trimmed), else the last generated one.
    QString tokenFor(const QString& orderNumber) const;
    QString remembered(const QString& orderNumber) const { return m_tokens.value(orderNumber); }
    QStringList rememberedOrder() const { return m_order; }
    int generations() const { return m_generations; }

private:
    struct Assignment;
    QCoro::Task<QString> ensureOnce(QString localOrderNumber);

    LocalOrderStore* m_store;
    QHash<QString, std::shared_ptr<Assignment>> m_running;
    QHash<QString, QString> m_tokens;
    QStringList m_order; // order numbers, oldest first
    QString m_lastGenerated;
    int m_generations = 0;
};
