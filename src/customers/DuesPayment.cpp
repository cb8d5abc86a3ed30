/*
 * Turns a press on due orders into one act of the money ledger and puts its ending into words.
 * record names the act with actOf, fills a request whose send callback calls the back office, and
 * awaits MoneyActRecorder with it. The MoneyActEnd it gives back can go to tellNotTaken when the
 * payment was not taken, and notice shows the text in the snackbar.
 */
#include "DuesPayment.h"

#include "ApiService.h"
#include "AppSnackbar.h"
#include "DatabaseService.h"
#include "MoneyAct.h"
#include "ServiceRegistry.h"

#include <QStringList>

#include <algorithm>

namespace {
constexpr qint64 kNoticeMs = 3000;
const QString kNotRecorded = QStringLiteral("Failed to update payment status");
}

QString DuesPayment::actOf(qint64 customerId, QList<qint64> orderIds, const QString& amount)
{
    // The list is a copy, so the caller's order stays as it was. Once sorted, the same orders
    // picked in another sequence give the same name: customer 7 with orders 12 and 3 for 150.00 is
    // dues|7|3,12|150.00 either way.
    std::sort(orderIds.begin(), orderIds.end());
    QStringList ids;
    for (const qint64 id : orderIds)
        ids << QString::number(id);
    return QStringLiteral("dues|%1|%2|%3").arg(customerId).arg(ids.join(QLatin1Char(',')), amount);
}

QCoro::Task<MoneyActEnd> DuesPayment::record(Press press, QPointer<ApiService> api)
{
    MoneyActRequest request;
    request.kind = QStringLiteral("dues");
    request.act = actOf(press.customerId, press.orderIds, press.amount);
    request.orderIds = press.orderIds;
    request.amount = press.amount;
    request.method = press.method;
    request.makeKey = std::move(press.makeKey);
    // This press's method under the act's number: a repeat of a payment the
    // back office took is told by the number, a new one is what was chosen.
    request.send = [api, orderIds = press.orderIds, method = press.method,
                       status = press.paymentStatus](MoneyActEntry act) -> QCoro::Task<QVariantMap> {
        // The client is held weakly and may be gone when the recorder sends; the press then gets a
        // failed answer instead of a call on a dead object.
        if (!api)
            co_return QVariantMap { { QStringLiteral("success"), false },
                { QStringLiteral("message"), QStringLiteral("The back-office client is not available") } };
        co_return co_await api->updatePaymentStatus(act.amount, orderIds, method, status, act.key);
    };
    const MoneyActRecorder recorder([] { return ServiceRegistry::instance().find<DatabaseService>(); });
    co_return co_await recorder.record(std::move(request));
}

void DuesPayment::notice(const QString& kind, const QString& title, const QString& message)
{
    AppSnackbar::instance().showNotice(
        title, message, AppSnackbar::backgroundFor(kind), kNoticeMs, true, AppSnackbar::glyphFor(kind));
}

void DuesPayment::tellNotTaken(const MoneyActEnd& end)
{
    if (end.outcome == MoneyOutcome::Unconfirmed) {
        notice(QStringLiteral("warning"), QStringLiteral("Not confirmed"),
            MoneyAct::kMayHaveBeenRecorded);
        return;
    }
    // Unreached, the client's words are not the cashier's; a refusal is the
    // back office's own.
    const bool refused = end.outcome == MoneyOutcome::Refused && !end.message.isEmpty();
    // What is left after the unconfirmed case shows the fixed text, unless a refusal brought a
    // message of its own.
    notice(QStringLiteral("error"), QStringLiteral("Error"),
        refused ? end.message : kNotRecorded);
}

void DuesPayment::tellNotSent()
{
    notice(QStringLiteral("error"), QStringLiteral("Error"), kNotRecorded);
}
