/*
 * Records payments for a table's current order, whole or split, and prints its bill. A split is
 * first divided through the pickSplit peer and then joins the path of a plain payment, where the
 * recorder sends or queues it and the outcome picks the notice. Two sets of order ids, one for
 * recording and one for printing, keep a second tap from starting the same work twice. Services
 * are looked up at the point of use, and members are touched after a suspension only once a
 * QPointer shows this object still exists.
 */
#include "TablePayments.h"

#include "ApiService.h"
#include "CartController.h"
#include "ClientOrderKey.h"
#include "DatabaseService.h"
#include "FloorNotices.h"
#include "LocalOrderService.h"
#include "MoneyAct.h"
#include "MoneyActRecorder.h"
#include "MoneyRounding.h"
#include "PrinterProvider.h"
#include "QueuedPayments.h"
#include "ReceiptFields.h"
#include "ServiceRegistry.h"
#include "VariantRead.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPointer>
#include <QtDebug>

#include <exception>
#include <stdexcept>

namespace {

const char* const kPaymentsTag = "[TablesView]";

QString billErrorText(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

// Network words of a print failure, and the missing order's "unavailable".
bool billNeedsInternet(const QString& text)
{
    const QString lower = text.toLower();
    for (const char* marker :
        { "socketexception", "connection", "host lookup", "network", "timeout", "timed out",
            "unavailable" }) {
        if (lower.contains(QLatin1String(marker)))
            return true;
    }
    return false;
}

// Its text must keep the word "unavailable": billNeedsInternet() matches on it, and without it
// printTableBill() would show the general print failure instead.
class BillDataMissing : public std::runtime_error {
public:
    BillDataMissing()
        : std::runtime_error(
              "Order details unavailable \u2014 connect to the internet to print this bill.")
    {
    }
};

} // namespace

TablePayments::TablePayments(Peers peers, QObject* parent)
    : QObject(parent)
    , m_peers(std::move(peers))
    , m_queuedChoice(new QueuedChoice([] { return ServiceRegistry::instance().find<DatabaseService>(); }, {}, this))
{
}

QString TablePayments::amountText(double amount)
{
    if (VariantRead::exactInteger(amount))
        return QString::number(amount, 'f', 1);
    return QString::number(amount, 'g', QLocale::FloatingPointShortest);
}

// The method of the largest line names the whole payment. The comparison is strict, so on a tie
// the earlier line wins: cash 50 and card 50 give "CASH", cash 40 and card 60 give "CARD". An
// empty list or another method gives "UPI".
QString TablePayments::splitMethodText(const QList<SplitPaymentLine>& lines)
{
    if (lines.isEmpty())
        return QStringLiteral("UPI");
    qsizetype best = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].amount > lines[best].amount)
            best = i;
    }
    if (lines[best].method == QLatin1String("cash"))
        return QStringLiteral("CASH");
    if (lines[best].method == QLatin1String("card"))
        return QStringLiteral("CARD");
    return QStringLiteral("UPI");
}

// Numbers the lines from 1, so "T" gives "T_1" and "T_2". With an empty transaction number just
// the suffixes "_1" and "_2" remain.
QJsonArray TablePayments::splitEntries(
    const QList<SplitPaymentLine>& lines, const QString& transactionNo)
{
    QJsonArray entries;
    for (qsizetype i = 0; i < lines.size(); ++i)
        entries.append(lines[i].toJson(transactionNo + QLatin1Char('_') + QString::number(i + 1)));
    return entries;
}

// The arguments are taken by value because the coroutine outlives the call that started it. Errors
// thrown below end here as a notice, so callers need no handler.
QCoro::Task<> TablePayments::markTablePaid(
    TableModel table, QString method, QJsonArray payments, QString transactionNo)
{
    if (!table.currentOrder || m_recording.contains(table.currentOrder->id))
        co_return;
    const qint64 orderId = table.currentOrder->id;
    QPointer<TablePayments> self(this);
    // Marked before the first suspension, so a second call for the same order returns at the check
    // above. The mark is removed after success and failure alike, or the order could not be paid
    // again.
    m_recording.insert(orderId);
    try {
        co_await recordPayment(std::move(table), std::move(method), std::move(payments),
            std::move(transactionNo));
    } catch (const std::exception& e) {
        FloorNotices::paymentError(QStringLiteral("Failed to record payment: ") + billErrorText(e));
    }
    if (self)
        m_recording.remove(orderId);
}

// Needs a table with a current order, which it reads unchecked; markTablePaid() has tested that.
// An empty method means that a payment already queued is to be sent again.
QCoro::Task<> TablePayments::recordPayment(
    TableModel table, QString method, QJsonArray payments, QString transactionNo)
{
    const CurrentOrder order = *table.currentOrder;
    QPointer<TablePayments> self(this);
    // The exception reaches the user as the notice shown by markTablePaid().
    if (!ServiceRegistry::instance().find<ApiService>())
        throw std::runtime_error("no back-office client");
    // With no method given, markTablePaidSplit() has already asked about the queued payment, so
    // the question is not put twice.
    if (!method.isEmpty()) {
        const QString name = payments.isEmpty() ? method.toLower() : QStringLiteral("split payment");
        auto asking = m_queuedChoice->ask(order.id, amountText(order.total), method, !payments.isEmpty(), name);
        const QString choice = co_await std::move(asking);
        // Cancelling ends quietly: no notice, no reload, nothing recorded.
        if (!self || choice == QLatin1String("cancel"))
            co_return;
    }
    const MoneyActRecorder recorder([] { return ServiceRegistry::instance().find<DatabaseService>(); });
    // A payment of the order for its total waiting in the queue (kept by the
    // cashier) is this act: sent again as it was queued, never queued a
    // second time.
    MoneyActRequest request = MoneyActRecorder::payment(order.id, amountText(order.total), method, payments,
        [] { return ServiceRegistry::instance().find<ApiService>(); });
    const QString prefix = payments.isEmpty() ? method : QStringLiteral("SPLIT");
    // Captures copies, because the request is moved into the recorder and the key is made from
    // there. A number given by the caller wins; otherwise a new one starts with the method or, for
    // a split, with "SPLIT_".
    request.makeKey = [transactionNo, prefix] {
        return transactionNo.isEmpty() ? newTransactionNumber(prefix + QLatin1Char('_')) : transactionNo;
    };
    // The sync engine closes the order when the queued payment lands.
    request.queue = recorder.paymentQueue();
    const MoneyActEnd end = co_await recorder.record(std::move(request));
    const QString recorded = QStringLiteral("Payment recorded for ") + table.name;
    if (end.outcome == MoneyOutcome::Done) {
        // The payment is already recorded here, so a failed order update is only logged and the
        // success notice still appears.
        if (auto* client = ServiceRegistry::instance().find<ApiService>()) {
            const QVariantMap closed = co_await client->updateOrderStatus(order.id, 13);
            if (!closed.value(QStringLiteral("success")).toBool())
                qInfo().noquote() << kPaymentsTag << "order" << order.id << "not closed:"
                                  << closed.value(QStringLiteral("message")).toString();
        }
        FloorNotices::paymentSuccess(recorded);
    } else if (end.outcome == MoneyOutcome::Unconfirmed) {
        FloorNotices::paymentUnconfirmed(table.name);
    } else if (end.outcome == MoneyOutcome::Queued) {
        auto* db = ServiceRegistry::instance().find<DatabaseService>();
        // The order is not closed on the server yet, so the table is freed in the local cache.
        // That is skipped when the payment was in the queue before; a cache failure is logged and
        // does not hide the notice.
        if (!end.wasQueued && db) {
            const BoxResult<bool> freed = db->setDiningTableOccupiedLocally(table.id, false);
            if (!freed.error.isEmpty())
                qWarning().noquote() << kPaymentsTag << "table" << table.id
                                     << "not freed in the cache:" << freed.error;
        }
        FloorNotices::paymentQueued(table.name);
    } else {
        // A failure returns before the reload, as nothing was recorded that the floor would have
        // to show.
        FloorNotices::paymentError(end.message.isEmpty() ? QStringLiteral("Failed to record payment") : end.message);
        co_return;
    }
    if (self && m_peers.reload)
        co_await m_peers.reload();
}

// Without a current order, a pickSplit peer or an amount to collect it does nothing, and it also
// stops while a payment of this order is being recorded.
QCoro::Task<> TablePayments::markTablePaidSplit(TableModel table)
{
    if (!table.currentOrder || m_recording.contains(table.currentOrder->id) || !m_peers.pickSplit)
        co_return;
    const double collected = CartController::roundToCollected(table.currentOrder->total);
    // Written as a negation so that NaN is turned away along with zero and negative amounts.
    if (!(collected > 0))
        co_return;
    QPointer<TablePayments> self(this);
    // The order's payment waits in the queue: kept, it is sent again with no
    // second division; withdrawn, the split is picked.
    if (QueuedPayments::find(ServiceRegistry::instance().find<DatabaseService>(), table.currentOrder->id,
            amountText(table.currentOrder->total))) {
        auto asking = m_queuedChoice->ask(table.currentOrder->id, amountText(table.currentOrder->total), QString(),
            true, QStringLiteral("split payment"));
        const QString choice = co_await std::move(asking);
        if (!self || choice == QLatin1String("cancel"))
            co_return;
        if (choice != QLatin1String("withdraw")) {
            // The method and payments are left empty on purpose: recordPayment() then skips its
            // question and looks up the queued payment by order id and amount.
            co_await markTablePaid(std::move(table), QString());
            co_return;
        }
    }
    const std::optional<QList<SplitPaymentLine>> lines = co_await m_peers.pickSplit(collected);
    // No value or an empty list means that nothing was divided, so nothing is recorded.
    if (!self || !lines || lines->isEmpty())
        co_return;
    // The act is its division; the lines' own numbers come from its key.
    co_await markTablePaid(std::move(table), splitMethodText(*lines), splitEntries(*lines, QString()));
}

// Tries the server first when the order has an id there, then the offline store by order number,
// then by server id. An empty result means that no source held the order; the caller turns that
// into an error.
QCoro::Task<std::optional<QVariantMap>> TablePayments::billData(const CurrentOrder& order)
{
    const bool onServer = order.id >= 1;
    std::optional<QVariantMap> data;
    if (onServer) {
        if (auto* api = ServiceRegistry::instance().find<ApiService>()) {
            const ApiOutcome<QJsonObject> fetched = co_await api->getOrderDetails(order.id);
            if (fetched)
                data = fetched->toVariantMap();
            else
                qInfo().noquote() << kPaymentsTag << "bill of order" << order.id
                                  << "not fetched:" << fetched.message;
        }
    }
    auto* local = ServiceRegistry::instance().find<LocalOrderService>();
    // Reached for orders the server does not hold and also when the fetch failed, which lets a
    // bill print offline if the order was stored on this device.
    if (!data && local) {
        std::optional<OfflineOrder> stored;
        if (!order.orderNo.isEmpty())
            stored = local->getOfflineOrder(order.orderNo).value;
        if (!stored && onServer)
            stored = local->getOfflineOrderByServerId(order.id).value;
        if (stored)
            data = receiptDataFromOfflineOrder(*stored);
    }
    co_return data;
}

// Failures on the way, from missing data to a missing printer, are thrown and become one notice in
// the handler below.
QCoro::Task<> TablePayments::printTableBill(TableModel table)
{
    if (!table.currentOrder)
        co_return;
    const CurrentOrder order = *table.currentOrder;
    // With neither an id nor an order number there is nothing to look the order up by.
    if (order.id < 1 && order.orderNo.isEmpty())
        co_return;
    if (m_printing.contains(order.id))
        co_return;
    QPointer<TablePayments> self(this);
    m_printing.insert(order.id);
    try {
        const std::optional<QVariantMap> data = co_await billData(order);
        if (!data)
            throw BillDataMissing();
        auto* provider = ServiceRegistry::instance().find<PrinterProvider>();
        if (!provider)
            throw std::runtime_error("No printer configured");
        co_await provider->printOrderReceipt(ReceiptFields::enrichForTracking(*data), false);
    } catch (const std::exception& e) {
        const QString text = billErrorText(e);
        // Network failures are replaced by one plain sentence; other errors keep their own text,
        // so a printer fault stays readable.
        FloorNotices::paymentError(billNeedsInternet(text)
                ? QStringLiteral("Printing this bill requires an internet connection.")
                : QStringLiteral("Failed to print bill: ") + text);
    }
    if (self)
        m_printing.remove(order.id);
}

// Maps a stored order to the keys a receipt uses. The stored payload is the main source, with the
// order's own columns preferred for the serial number and discount and used as the fallback for
// the total. A payload that does not parse acts as an empty object, so the result still has its
// keys, with few values.
QVariantMap TablePayments::receiptDataFromOfflineOrder(const OfflineOrder& order)
{
    const QJsonObject payload = QJsonDocument::fromJson(order.orderPayload.toUtf8()).object();
    const auto value = [&payload](const char* key) {
        return payload.value(QLatin1String(key)).toVariant();
    };
    QJsonValue itemsValue = payload.value(QStringLiteral("items"));
    // The items may be a JSON array or a string holding one; a string is parsed a second time.
    // Text that does not parse leaves an empty list, and entries that are not objects are dropped
    // below.
    if (itemsValue.isString())
        itemsValue = QJsonDocument::fromJson(itemsValue.toString().toUtf8()).array();
    QVariantList items;
    for (const QJsonValue& item : itemsValue.toArray()) {
        if (item.isObject())
            items.append(item.toObject().toVariantMap());
    }
    QVariantMap data;
    // The server's serial number is printed once it is known, the local number until then.
    data.insert(QStringLiteral("order_serial_no"),
        order.serverOrderSerialNo.value_or(order.localOrderNumber));
    data.insert(QStringLiteral("token"), order.tokenNumber.value_or(QString()));
    data.insert(QStringLiteral("token_number"), order.tokenNumber.value_or(QString()));
    data.insert(QStringLiteral("table_name"),
        payload.value(QStringLiteral("table_name")).toVariant().toString());
    data.insert(QStringLiteral("items"), items);
    data.insert(QStringLiteral("order_items"), items);
    data.insert(QStringLiteral("subtotal"), value("subtotal"));
    const QJsonValue total = payload.value(QStringLiteral("total"));
    // A total in the payload is passed on as written; just the fallback is rounded and formatted,
    // so 120.5 becomes "120.50".
    data.insert(QStringLiteral("total"),
        total.isUndefined() || total.isNull() ? QString::number(MoneyRounding::round(order.totalAmount), 'f', 2)
                                              : total.toVariant().toString());
    data.insert(QStringLiteral("tax"), value("total_tax"));
    data.insert(QStringLiteral("delivery_charge_currency_price"), value("delivery_charge"));
    data.insert(QStringLiteral("packaging_charge_currency_price"), value("packing_charges"));
    // QJsonValue::toBool() is true for a JSON true only. With a 1 or "true" here, the three
    // service charge keys are left out.
    if (payload.value(QStringLiteral("service_charge_apply")).toBool()) {
        data.insert(QStringLiteral("service_charge_currency_price"), value("service_charge_amount"));
        data.insert(QStringLiteral("service_charge_tax_currency_price"), value("service_charge_tax"));
        data.insert(QStringLiteral("service_charge_label"), value("service_charge_label"));
    }
    // A discount stored with the order wins over the payload's; if neither has a value, 0 is
    // inserted so the receipt never gets a null.
    QVariant discount = order.discountValue ? QVariant(*order.discountValue) : value("discount");
    if (!discount.isValid() || discount.isNull())
        discount = 0;
    data.insert(QStringLiteral("discount"), discount);
    // Keys missing from the payload are still inserted, with an invalid variant as their value, so
    // testing for the key alone does not show that a value exists.
    for (const char* key : { "payment_status", "order_type", "order_date", "order_time",
             "payment_method", "pos_payment_method", "customer_note", "cooking_instruction" })
        data.insert(QLatin1String(key), value(key));
    // The customer note is given again under "order_note", there always as text, with null or
    // missing turned into an empty string.
    const QJsonValue note = payload.value(QStringLiteral("customer_note"));
    data.insert(QStringLiteral("order_note"), note.isNull() || note.isUndefined() ? QString() : note.toVariant().toString());
    data.insert(QStringLiteral("source"), 15);
    data.insert(QStringLiteral("source_text"), QStringLiteral("POS"));
    return data;
}
