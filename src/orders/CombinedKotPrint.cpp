/*
 * Fetches the ticked orders one after another, gathers their standardized lines into one kitchen
 * ticket and prints it once. An order that cannot be fetched is logged and left out, and without
 * any lines nothing is printed. Printing, tracking and the user name come through the Peers
 * callbacks; those from registryPeers() look their service up at each call, so a missing one shows
 * only when it is used. After a successful print record() stores a print record for each order
 * that was fetched. The work is a coroutine, so this object may be deleted while it waits.
 */
#include "CombinedKotPrint.h"

#include "AppSnackbar.h"
#include "AuthController.h"
#include "Clock.h"
#include "OrderDataStandardizer.h"
#include "OrderRowLook.h"
#include "OrdersController.h"
#include "PrintModes.h"
#include "PrintTrackingService.h"
#include "PrinterManager.h"
#include "ServiceRegistry.h"
#include "StoreInfoManager.h"

#include <QColor>
#include <QJsonArray>
#include <QLocale>

namespace {
QString groupKotLabel(const QJsonObject& order, qint64 id)
{
    // A serial may come as text or as a number. QJsonValue::toString() gives an empty text for a
    // number, so that case goes through QVariant; a null or missing serial falls back to the order
    // id.
    const QJsonValue serial = order.value(QStringLiteral("order_serial_no"));
    if (serial.isNull() || serial.isUndefined())
        return QString::number(id);
    return serial.isString() ? serial.toString() : serial.toVariant().toString();
}

void groupKotNotice(const QString& kind, const QString& title, const QString& message)
{
    AppSnackbar::instance().showTitled(kind, title, message, AppSnackbar::displayMs);
}
} // namespace

CombinedKotPrint::Peers CombinedKotPrint::registryPeers()
{
    Peers p;
    p.printKot = [](QVariantMap map) -> QCoro::Task<PrintJobResult> {
        auto* manager = ServiceRegistry::instance().find<PrinterManager>();
        // The exception is kept in the task and comes out at the co_await in printSelected(),
        // whose catch turns it into the error notice.
        if (!manager)
            throw PrinterStateError();
        auto printing = manager->printKOT(std::move(map), std::nullopt, 1, true);
        PrintJobResult result = co_await std::move(printing);
        co_return result;
    };
    p.tracking = [] { return ServiceRegistry::instance().find<PrintTrackingService>(); };
    p.trackingEnabled = [] { return PrintTrackingHelper::isPrintTrackingEnabled(); };
    p.userName = [] {
        auto* auth = ServiceRegistry::instance().find<AuthController>();
        return auth ? auth->userName() : QString();
    };
    return p;
}

CombinedKotPrint::CombinedKotPrint(OrdersController* orders, Peers peers, QObject* parent)
    : QObject(parent)
    , m_orders(orders)
    , m_peers(std::move(peers))
{
}

void CombinedKotPrint::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

QString CombinedKotPrint::formatOrderDateTime(const QString& text)
{
    const std::optional<QDateTime> at = OrderRowLook::parseDateTime(text);
    if (!at)
        return text;
    // A fixed locale, so the month names do not follow the language of the machine.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // Midnight and noon both show as 12: hour 0 gives 12 AM, hour 12 gives 12 PM and hour 13 gives
    // 1 PM.
    const int hour = at->time().hour() % 12 == 0 ? 12 : at->time().hour() % 12;
    return QStringLiteral("%1-%2-%3 %4:%5 %6")
        .arg(at->date().day(), 2, 10, QLatin1Char('0'))
        .arg(english.monthName(at->date().month(), QLocale::ShortFormat))
        .arg(at->date().year())
        .arg(hour)
        .arg(at->time().minute(), 2, 10, QLatin1Char('0'))
        .arg(at->time().hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

void CombinedKotPrint::start()
{
    // QCoro tasks start at once and run on after their Task object is gone, so the result can be
    // dropped here.
    printSelected();
}

QCoro::Task<> CombinedKotPrint::printSelected()
{
    // A second start while orders are being fetched does nothing.
    if (!m_orders || m_loading)
        co_return;
    const QList<qint64> ids = m_orders->selectionInOrder();
    if (ids.isEmpty())
        co_return;
    // After a co_await, members may be touched only once this pointer is found still set.
    QPointer<CombinedKotPrint> self(this);
    setLoading(true);
    QStringList labels;
    QMap<qint64, QString> loaded;
    QVariantList items;
    for (const qint64 id : ids) {
        auto loading = m_api.getOrderDetails(id);
        const ApiOutcome<QJsonObject> answer = co_await std::move(loading);
        if (!self)
            co_return;
        if (!answer) {
            qWarning().noquote() << QStringLiteral("Failed to fetch order %1 for combined KOT: %2").arg(id).arg(answer.message);
            continue;
        }
        const QString label = groupKotLabel(*answer, id);
        // An order counts as loaded before its lines are read, so one without lines still has its
        // number on the ticket and gets a print record.
        loaded.insert(id, label);
        labels << QStringLiteral("#") + label;
        const QJsonValue lines = answer->value(QStringLiteral("order_items"));
        for (const QJsonValue& line : lines.toArray()) {
            QString error;
            const std::optional<QVariantMap> item = OrderDataStandardizer::standardizeItem(line.toVariant(), &error);
            if (!item) {
                // The lines before it stay on the ticket.
                qWarning().noquote() << QStringLiteral("Failed to fetch order %1 for combined KOT: %2").arg(id).arg(error);
                break;
            }
            items << *item;
        }
    }
    setLoading(false);
    if (items.isEmpty()) {
        groupKotNotice(QStringLiteral("info"), QStringLiteral("No Items"), QStringLiteral("Could not load items for the selected orders."));
        co_return;
    }
    // With orders 12 and 15 the serial reads "#12+#15" and the note "2 orders combined". The order
    // time is the moment of printing, not the time of one of the orders.
    const QVariantMap ticket { { QStringLiteral("branch_name"), StoreInfoManager::branchName() },
        { QStringLiteral("tenant_name"), StoreInfoManager::tenantName() },
        { QStringLiteral("order_serial_no"), labels.join(QLatin1Char('+')) }, { QStringLiteral("order_number"), QString() },
        { QStringLiteral("order_items"), items }, { QStringLiteral("kot_number"), QStringLiteral("1") },
        { QStringLiteral("kot_label"), QStringLiteral("GROUP KOT") }, { QStringLiteral("kitchen_name"), QString() },
        { QStringLiteral("order_time"),
            formatOrderDateTime(Clock::instance().now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))) },
        { QStringLiteral("order_note"), QStringLiteral("%1 orders combined").arg(ids.size()) },
        { QStringLiteral("token_number"), QString() }, { QStringLiteral("order_type"), QString() },
        { QStringLiteral("table_name"), QString() }, { QStringLiteral("customer_name"), QString() } };
    PrintJobResult result;
    try {
        // A missing callback takes the same way out as a print that throws: the catch shows the
        // text of the exception.
        if (!m_peers.printKot)
            throw PrinterStateError();
        auto printing = m_peers.printKot(ticket);
        result = co_await std::move(printing);
    } catch (const std::exception& e) {
        if (self)
            groupKotNotice(QStringLiteral("error"), QStringLiteral("Error"),
                QStringLiteral("Failed to print KOT: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    if (!self)
        co_return;
    // A success that names no printer is treated as a failure too, so record() gets a result with
    // its printer.
    if (!result.success || !result.printer) {
        AppSnackbar::instance().showTinted(QStringLiteral("error"), QStringLiteral("Print Failed"),
            QStringLiteral("Could not print KOT — check printer configuration"), QColor(0xFF, 0xEB, 0xEE),
            AppSnackbar::displayMs);
        co_return;
    }
    if (m_peers.trackingEnabled && m_peers.trackingEnabled())
        record(ids, loaded, int(ids.size()), result);
}

void CombinedKotPrint::record(
    const QList<qint64>& ids, const QMap<qint64, QString>& labels, int batch, const PrintJobResult& printed)
{
    PrintTrackingService* tracking = m_peers.tracking ? m_peers.tracking() : nullptr;
    // The ticket is already printed at this point, so a missing service or a record that cannot be
    // stored is only logged.
    if (!tracking) {
        qWarning().noquote() << QStringLiteral("⚠️ Print tracking service unavailable: not registered");
        return;
    }
    const QString user = m_peers.userName ? m_peers.userName() : QString();
    for (const qint64 id : ids) {
        // No label means that the fetch of this order failed, so it was not on the ticket.
        if (!labels.contains(id))
            continue;
        PrintRecordRequest r;
        r.branchId = StoreInfoManager::branchId();
        r.deviceId = QString::number(StoreInfoManager::deviceId());
        r.isReprint = false;
        r.orderNumber = labels.value(id);
        r.printStatus = QStringLiteral("success");
        r.printType = QStringLiteral("kot");
        r.printedBy = user.isEmpty() ? QStringLiteral("POS User") : user;
        r.printerName = printed.printer ? printed.printer->deviceName : QStringLiteral("Unknown");
        r.printerPurpose = QStringLiteral("kot");
        r.serverOrderId = id;
        r.kotNumber = QStringLiteral("1");
        r.metadata = QVariantMap { { QStringLiteral("combined_kot"), true }, { QStringLiteral("orders_in_batch"), batch } };
        const auto stored = tracking->recordPrint(r);
        if (!stored)
            qWarning().noquote() << QStringLiteral("⚠️ Failed to record KOT print for order %1: %2").arg(r.orderNumber, stored.error);
    }
}
