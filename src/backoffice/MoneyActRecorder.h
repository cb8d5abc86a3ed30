#pragma once

#include "ApiResponse.h"
#include "MoneyAct.h"
#include "MoneyLedger.h"

#include <QCborMap>
#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>

class ApiService;
class DatabaseService;

// One money act as a screen starts it: what it is, how it is sent under its
// key, and how it waits for the sync engine when no answer came.
struct MoneyActRequest {
    QString kind = QStringLiteral("payment"); // "payment", "refund", "balance", "return"
    // What the cashier asked, when it is more than the order, amount, method
    // and lines (a refund, a return's body); its retry names the same.
    QString act;
    qint64 orderId = 0;
    // The orders of an act that pays several at once; empty: the one order.
    QList<qint64> orderIds;
    QString amount;
    QString method;
    // A split's division; sent with each line numbered under the key
    // ("<key>_1", "<key>_2", …), whatever numbers it came with.
    QJsonArray lines;
    // The key of a new act; an open act of the same name keeps its own.
    std::function<QString()> makeKey;
    // The call, under the act as begun (its key, method and lines), with a
    // result map in the client's form.
    std::function<QCoro::Task<QVariantMap>(MoneyActEntry act)> send;
    // Keeps an act that got no answer for the sync engine; false when it was
    // not kept. Empty: such an act is never queued.
    std::function<bool(const MoneyActEntry& act)> queue;
    // Takes a copy kept by `queue` out of a queue other than the payment
    // queue, once the act was taken online.
    std::function<void(const QString& key)> unqueue;
    // What an act the back office took leaves behind before the ledger ends
    // it, so a restart between the two still finds the act open.
    std::function<void()> beforeTaken;
    // A payment of the order for the amount that waits in the payment queue
    // is this act: its key, method and lines, never a second payment.
    bool adoptQueued = false;
};

// How the act ended, as its screen tells it.
struct MoneyActEnd {
    MoneyActEntry act; // as sent: its key, method and lines
    MoneyOutcome outcome = MoneyOutcome::Refused;
    QString message; // the answer's words
    QVariantMap result; // the call's whole result
    bool wasQueued = false; // it already waited in the queue before this try
};

// The one flow of every money act, below the screens that start one: the
// act begins in the ledger (on disk before it is sent; an open act keeps its
// key), is sent, and the ledger is moved on by the outcome; an act that got
// no answer is queued when it may be, and one taken online leaves no queued
// copy to be replayed. What a screen does around it (a notice, closing a
// dine-in order, a reload) stays with the screen.
class MoneyActRecorder {
public:
    // The store is looked up at each use; none keeps nothing on disk (the
    // act is still sent under a key).
    explicit MoneyActRecorder(std::function<DatabaseService*()> store);

    QCoro::Task<MoneyActEnd> record(MoneyActRequest request) const;

    // A payment of the order as every screen sends it: the payment update of
    // the act through the client looked up at its send (a failure when there
    // is none), a waiting payment of the order and amount being the act. The
    // screen adds the key of a new act and, where it may, the queue step.
    static MoneyActRequest payment(qint64 orderId, const QString& amount, const QString& method,
        const QJsonArray& lines, std::function<ApiService*()> api);
    // The queue step of a payment: its update in the payment queue's form,
    // kept through keep (or straight into the store's payment queue when
    // keep is empty).
    std::function<bool(const MoneyActEntry&)> paymentQueue(std::function<bool(const QCborMap&)> keep = {}) const;

    // The result map of a call answered in the client's record form.
    static QVariantMap resultOf(const ApiResponse& response);
    static QCoro::Task<QVariantMap> resultOf(QCoro::Task<ApiResponse> call);
    // The act's name in the ledger: its own, else the kind with the order,
    // amount, method and lines.
    static QString nameOf(const MoneyActRequest& request);
    // The lines numbered under the key.
    static QJsonArray numbered(const QJsonArray& lines, const QString& key);

private:
    DatabaseService* store() const { return m_store ? m_store() : nullptr; }

    std::function<DatabaseService*()> m_store;
};
