#pragma once

#include "MoneyActRecorder.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

class ApiService;

// One payment of a customer's due orders, as both dues screens record it:
// through the money ledger, so a press after an answer that never came, or
// after a restart, sends the same number. Never queued: these screens need
// the connection.
namespace DuesPayment {
struct Press {
    qint64 customerId = 0;
    QList<qint64> orderIds;
    QString amount;
    QString method;
    QString paymentStatus; // as the screen has always sent it
    std::function<QString()> makeKey; // the "DUES-…" number of a new act
};

QCoro::Task<MoneyActEnd> record(Press press, QPointer<ApiService> api);
// The act's name: the customer with its orders and the amount. A press by
// another method while it is open is the same act (its number), so money
// the back office may have taken is never paid twice.
QString actOf(qint64 customerId, QList<qint64> orderIds, const QString& amount);
// The dues screens' notice of a kind ("success", "warning", "error").
void notice(const QString& kind, const QString& title, const QString& message);
// Tells the cashier how an act that was not taken ended: perhaps taken, or
// the back office's own words.
void tellNotTaken(const MoneyActEnd& end);
// A press that sent nothing.
void tellNotSent();
} // namespace DuesPayment
