#pragma once

#include "OrderPrintServices.h"

#include <QObject>

struct CartItem;

// The cart panel's background printing after a payment: the bill, the KOTs
// per kitchen, or the KOTs and the bill 800 ms later. No routine fails to
// its caller; each ends in a notice.
class CartPrintFlow : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kotLimitMs = 30000;
    static constexpr qint64 billAfterKotMs = 800;

    explicit CartPrintFlow(OrderPrintServices services, QObject* parent = nullptr);

    QCoro::Task<> printReceipt();
    // Without lines: every item of the order data; with lines: those lines.
    QCoro::Task<> printKOT(QList<CartItem> localItems = {});
    QCoro::Task<> printBoth();
    // The order data enriched for tracking, or nothing (logged).
    QCoro::Task<std::optional<QVariantMap>> getOrderData(QString logPrefix = {});

    // The order data as the print flow takes it, a whole order id as an integer.
    static QVariantMap printableOrder(const QJsonObject& data);
    // Adds "device_id", "branch_id", "user_name" and "user_id" where missing or null.
    static QVariantMap enrichForTracking(QVariantMap order, const KotMapContext& context);
    // "Exception: " + message, the form of an error the terminal raised.
    static QString exceptionText(const QString& message);
    // The user messages of the failed kitchens, joined.
    static QString failedKitchens(const QList<PrintJobResult>& results);

    const OrderPrintServices& services() const { return m_services; }
    void showError(const QString& title, const QString& message) const;

    // One KOT run: its results, or the error's text when the call failed or
    // (with a limit) "TimeoutException: " and timeoutMessage.
    struct KotRun {
        QList<PrintJobResult> results;
        std::optional<QString> error;
    };
    QCoro::Task<KotRun> runKots(
        QVariantMap map, bool fullKot, qint64 limitMs = 0, QString timeoutMessage = {});

private:
    QCoro::Task<> kotFromMap(QVariantMap map);

    OrderPrintServices m_services;
};
