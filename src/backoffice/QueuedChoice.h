#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>

class DatabaseService;

// The question a screen asks when a payment of the order waits in the queue
// and the cashier presses another method: keep the queued payment (it is
// sent again as it was queued), or withdraw it and pay by the new method.
// The screen owns the popup that shows it and answers through answer().
class QueuedChoice : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString withdrawLabel READ withdrawLabel NOTIFY changed)

public:
    // withdraw takes the waiting act out (true when it went); empty: the
    // ledger withdraws it, or the queue drops it when the ledger has none.
    explicit QueuedChoice(std::function<DatabaseService*()> store,
        std::function<bool(const QString& key)> withdraw = {}, QObject* parent = nullptr);

    bool isOpen() const { return !m_text.isEmpty(); }
    QString text() const { return m_text; }
    QString withdrawLabel() const { return m_withdrawLabel; }

    // Asks when a payment of the order for the amount waits under another
    // method (a split when split, else method). Empty: nothing to ask;
    // "keep"; "withdraw" (withdrawn by then); "cancel": nothing is sent.
    // name is the new method as the cashier reads it ("card", "split payment").
    QCoro::Task<QString> ask(qint64 orderId, QString amountText, QString method, bool split, QString name);
    // "keep", "withdraw", anything else cancels.
    Q_INVOKABLE void answer(const QString& choice);

    // Whether the payment the last ask() kept is a plain cash one (its cash
    // was taken when it was queued).
    bool keptCash() const { return m_keptCash; }

    // The waiting act under the key withdrawn from the ledger, else dropped
    // from the queue, and the cashier told so; true when something went.
    static bool withdrawQueued(DatabaseService* store, const QString& key);

signals:
    void changed();
    void answered(const QString& choice);

private:
    std::function<DatabaseService*()> m_store;
    std::function<bool(const QString&)> m_withdraw;
    QString m_text;
    QString m_withdrawLabel;
    bool m_keptCash = false;
};
