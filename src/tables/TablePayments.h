#pragma once

#include "MoneyAct.h"
#include "OfflineOrder.h"
#include "QueuedChoice.h"
#include "SplitPaymentLine.h"
#include "TableModel.h"

#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// A table's payment and bill from its card on the floor: the payment is
// recorded on the back office's order, which is then closed, or queued
// when the back office could not be reached; the bill prints from the
// back office's order or, offline, from the order stored on this terminal.
// One press per order at a time; while a payment of the order waits in the
// queue a press by its method sends that payment again, a press by another
// asks first (keep it, or withdraw it and pay by the new one), and once it is
// taken online its queued copy goes.
class TablePayments : public QObject {
    Q_OBJECT
public:
    struct Peers {
        // The split dialog for an amount; none when cancelled.
        std::function<QCoro::Task<std::optional<QList<SplitPaymentLine>>>(double amount)> pickSplit;
        // Reloads the floor.
        std::function<QCoro::Task<>()> reload;
    };

    explicit TablePayments(Peers peers, QObject* parent = nullptr);

    bool isRecording(qint64 orderId) const { return m_recording.contains(orderId); }
    bool isPrinting(qint64 orderId) const { return m_printing.contains(orderId); }
    // The question of a press by another method while a payment is queued.
    QueuedChoice* queuedChoice() const { return m_queuedChoice; }

    // method: "CASH", "CARD", "ONLINE" or a split's; empty sends the
    // payment that waits as it is. Never throws.
    QCoro::Task<> markTablePaid(TableModel table, QString method, QJsonArray payments = {},
        QString transactionNo = {});
    QCoro::Task<> markTablePaidSplit(TableModel table);
    QCoro::Task<> printTableBill(TableModel table);

    // The split's method text: its largest line's, the first among equals,
    // "UPI" unless cash or card.
    static QString splitMethodText(const QList<SplitPaymentLine>& lines);
    static QJsonArray splitEntries(const QList<SplitPaymentLine>& lines, const QString& transactionNo);
    // A number as the back office reads a total: 450 is "450.0".
    static QString amountText(double amount);
    // The bill's print map from an order kept on this terminal.
    static QVariantMap receiptDataFromOfflineOrder(const OfflineOrder& order);

private:
    QCoro::Task<> recordPayment(TableModel table, QString method, QJsonArray payments,
        QString transactionNo);
    QCoro::Task<std::optional<QVariantMap>> billData(const CurrentOrder& order);

    Peers m_peers;
    QueuedChoice* m_queuedChoice = nullptr;
    QSet<qint64> m_recording;
    QSet<qint64> m_printing;
};
