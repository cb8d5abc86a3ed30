/*
 * Prints the bill or the kitchen tickets of the selected order again. Both paths copy the order
 * first, build a print map from it, hand that map to a printing peer and turn failures into
 * notices. The bill path gathers the logo and first printer's name through billMap, while the
 * ticket path asks copyNumber for the count, then prints under a time limit with busy set. The
 * coroutines may outlive this object, so they hold a QPointer to it and test that after a wait
 * before using members again.
 */
#include "OrderReprints.h"

#include "ApiService.h"
#include "AppSnackbar.h"
#include "AsyncWaits.h"
#include "AuthController.h"
#include "BillReprintMap.h"
#include "KotReprintMap.h"
#include "OrderNumbers.h"
#include "OrderPrintHistory.h"
#include "OrdersController.h"
#include "PrintTrackingService.h"
#include "PrinterManager.h"
#include "PrinterProvider.h"
#include "PrinterService.h"
#include "ReceiptLogoResolver.h"
#include "ServiceRegistry.h"

#include <QColor>

#include <algorithm>

namespace {
const QColor kReprintOrange(0xFF, 0x98, 0x00);

void reprintError(const QString& message, qint64 ms)
{
    AppSnackbar::instance().showTitled(QStringLiteral("error"), QStringLiteral("Error"), message, ms);
}

// The kitchens' results, or why the call failed: the time limit must not
// leave an exception in a task nobody waits for any more.
struct ReprintKotRun {
    QList<PrintJobResult> results;
    std::optional<QString> error;
};

// The function and the map are taken by value, so they live in this coroutine's frame and stay
// valid if the deadline passes and OrderReprints is destroyed while printing continues. Exceptions
// derived from std::exception become the error field.
QCoro::Task<ReprintKotRun> reprintGuardedKots(
    std::function<QCoro::Task<QList<PrintJobResult>>(QVariantMap, int)> print, QVariantMap map, int copy)
{
    try {
        auto printing = print(std::move(map), copy);
        QList<PrintJobResult> results = co_await std::move(printing);
        co_return ReprintKotRun { results, std::nullopt };
    } catch (const std::exception& e) {
        co_return ReprintKotRun { {}, QString::fromUtf8(e.what()) };
    }
}
} // namespace

OrderReprints::Peers OrderReprints::registryPeers()
{
    Peers p;
    p.printers = [] { return ServiceRegistry::instance().find<PrinterProvider>(); };
    p.api = [] { return ServiceRegistry::instance().find<ApiService>(); };
    p.tracking = [] { return ServiceRegistry::instance().find<PrintTrackingService>(); };
    p.auth = [] { return ServiceRegistry::instance().find<AuthController>(); };
    // The lambda captures nothing, so the running coroutine depends on no captured state. Throwing
    // for a missing manager surfaces at the co_await in reprintGuardedKots and ends up as its
    // error.
    p.printKotsByKitchen = [](QVariantMap map, int copy) -> QCoro::Task<QList<PrintJobResult>> {
        auto* manager = ServiceRegistry::instance().find<PrinterManager>();
        if (!manager)
            throw PrinterStateError();
        auto printing = manager->printKOTsByKitchen(std::move(map), copy);
        QList<PrintJobResult> results = co_await std::move(printing);
        co_return results;
    };
    return p;
}

OrderReprints::OrderReprints(OrdersController* orders, Peers peers, QObject* parent)
    : QObject(parent)
    , m_orders(orders)
    , m_peers(std::move(peers))
{
}

void OrderReprints::setBusy(bool busy)
{
    // The signal goes out only on a real change, so bindings are not re-evaluated for nothing.
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void OrderReprints::startBill()
{
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle, and printBill reports its own failures.
    printBill();
}

void OrderReprints::startKot()
{
    printKot();
}

std::optional<QString> OrderReprints::firstBillPrintedBy(PrintTrackingService* tracking, const OrderDetails& order)
{
    QList<PrintRecord> records = OrderPrintHistory::getPrintHistory(tracking, order.orderSerialNo.value_or(QString()),
        OrderNumbers::displayNumberFor(order.orderSerialNo, order.displayOrderNumber, order.localOrderNumber));
    // Only successful receipts with a non-blank name can answer the question. With a failed print
    // at 10:00 and good ones at 10:05 and 10:20, the name from 10:05 is returned.
    records.removeIf([](const PrintRecord& r) {
        return !r.isReceipt() || !r.isSuccess() || r.printedBy.value_or(QString()).trimmed().isEmpty();
    });
    if (records.isEmpty())
        return std::nullopt;
    // The history arrives newest first, so it is sorted again in ascending order to bring the
    // earliest print to the front.
    std::stable_sort(records.begin(), records.end(),
        [](const PrintRecord& a, const PrintRecord& b) { return a.printedAt < b.printedAt; });
    return records.first().printedBy;
}

// The branding logo, waited for as long as the request takes.
QCoro::Task<std::optional<QString>> OrderReprints::brandingLogo()
{
    ApiService* api = m_peers.api ? m_peers.api() : nullptr;
    if (!api)
        co_return std::nullopt;
    auto fetching = ReceiptLogoResolver::fetchBrandingSettings(api);
    const ApiResponse answer = co_await std::move(fetching);
    if (!answer.success || !answer.data)
        co_return std::nullopt;
    // A missing or non-object level yields an empty object, so a reply of another shape ends at
    // the isString test below and gives no logo.
    const QJsonValue logo
        = answer.data->toObject().value(QStringLiteral("brand_assets")).toObject().value(QStringLiteral("primary_logo"));
    if (!logo.isString())
        co_return std::nullopt;
    qDebug().noquote() << QStringLiteral("Logo URL: ") + logo.toString();
    co_return logo.toString();
}

QCoro::Task<QVariantMap> OrderReprints::billMap(OrderDetails order)
{
    // The order is a by-value parameter and survives the wait, but m_peers belongs to this object.
    // If the object is gone, the map is built without the first printer's name.
    QPointer<OrderReprints> self(this);
    BillReprintMap::Extras extras;
    auto fetching = brandingLogo();
    extras.brandingLogo = co_await std::move(fetching);
    if (self)
        extras.firstBillPrinter = firstBillPrintedBy(m_peers.tracking ? m_peers.tracking() : nullptr, order);
    co_return BillReprintMap::build(order, extras);
}

QCoro::Task<> OrderReprints::printBill()
{
    QPointer<OrderReprints> self(this);
    if (!m_orders || !m_orders->selectedOrder()) {
        reprintError(QStringLiteral("No order details available to print"), 2000);
        co_return;
    }
    // Copied because the selection may change while the logo is being fetched; the bill stays that
    // of the order shown at the press.
    const OrderDetails order = *m_orders->selectedOrder();
    try {
        auto building = billMap(order);
        const QVariantMap map = co_await std::move(building);
        if (!self)
            co_return;
        PrinterProvider* printers = m_peers.printers ? m_peers.printers() : nullptr;
        // Thrown rather than reported here so that a missing printer provider takes the same log
        // and notice path as a failed print.
        if (!printers)
            throw PrintServiceError(QStringLiteral("No printer configured"));
        auto printing = printers->printOrderReceipt(map, false);
        co_await std::move(printing);
    } catch (const std::exception& e) {
        const QString error = QString::fromUtf8(e.what());
        qDebug().noquote() << QStringLiteral("❌ Error printing order receipt: ") + error;
        // The log line needs no object, but the notice is shown only while this one still exists.
        if (self)
            reprintError(QStringLiteral("Failed to print receipt: ") + error, 3000);
    }
}

QCoro::Task<int> OrderReprints::copyNumber(QString kotNumber, QString serial)
{
    if (kotNumber.isEmpty() || serial.isEmpty()) {
        qInfo().noquote() << QStringLiteral("⚠️ Order serial number or KOT number missing, defaulting to Copy 1");
        co_return 1;
    }
    ApiService* api = m_peers.api ? m_peers.api() : nullptr;
    if (!api) {
        qInfo().noquote() << QStringLiteral("⚠️ Could not get print count, defaulting to Copy 1: no back-office client");
        co_return 1;
    }
    auto counting = api->getKotPrintCount(kotNumber, serial);
    const int count = co_await std::move(counting);
    // The count covers earlier prints, so this one is the next: a count of 2 makes copy 3. Without
    // an order serial, KOT number or API client the copy is 1.
    const int copy = count + 1;
    qInfo().noquote() << QStringLiteral("📊 KOT Reprint - Copy Number: %1").arg(copy);
    co_return copy;
}

QCoro::Task<> OrderReprints::printKot()
{
    QPointer<OrderReprints> self(this);
    if (!m_orders || !m_orders->selectedOrder()) {
        reprintError(QStringLiteral("No order details available to print"), 2000);
        co_return;
    }
    PrinterProvider* printers = m_peers.printers ? m_peers.printers() : nullptr;
    // Checked before busy is set, so a refused press never has to reset it.
    if (!printers || printers->connectedPrinters().isEmpty()) {
        reprintError(QStringLiteral("No printer connected. Please connect a printer first."), 2000);
        co_return;
    }
    const OrderDetails order = *m_orders->selectedOrder();
    setBusy(true);
    QList<PrintJobResult> results;
    std::optional<QString> failure;
    try {
        const QString kotNumber = KotReprintMap::kotNumber(order);
        auto counting = copyNumber(kotNumber, order.orderSerialNo.value_or(QString()));
        const int copy = co_await std::move(counting);
        if (!self)
            co_return;
        AuthController* auth = m_peers.auth ? m_peers.auth() : nullptr;
        KotReprintMap::Context context;
        context.userName = auth ? auth->userName() : QString();
        // The id is set only when a user is present; otherwise the context keeps its default,
        // while the name falls back to empty.
        if (auth && auth->user())
            context.userId = auth->user()->id;
        context.copyNumber = copy;
        const QVariantMap map = KotReprintMap::build(order, context);
        qInfo().noquote() << QStringLiteral("🔍 Printing KOT for order reprint with kitchen routing...");
        if (!m_peers.printKotsByKitchen)
            throw PrinterStateError();
        // The print manager's work is not stopped at the limit; it may still
        // print afterwards.
        auto printing = reprintGuardedKots(m_peers.printKotsByKitchen, map, copy);
        // The limit covers printing alone, not the copy count request before it. An empty optional
        // means time ran out; otherwise the run holds either an error or the results.
        auto bounded = AsyncWaits::withDeadline(std::move(printing), kotLimitMs);
        std::optional<ReprintKotRun> done = co_await std::move(bounded);
        if (!self)
            co_return;
        if (!done)
            failure = QStringLiteral("Print operation timed out after 30 seconds");
        else if (done->error)
            failure = done->error;
        else
            results = done->results;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // Needed again after the catch, because an exception can arrive from a wait during which the
    // object was destroyed. The catch itself touches only locals.
    if (!self)
        co_return;
    setBusy(false);
    if (failure) {
        qWarning().noquote() << QStringLiteral("Error printing KOT: ") + *failure;
        reprintError(QStringLiteral("Failed to print KOT: ") + *failure, 3000);
        co_return;
    }
    const auto printed = std::count_if(results.cbegin(), results.cend(), [](const PrintJobResult& r) { return r.success; });
    const auto failed = results.size() - printed;
    // Requiring a failure keeps an empty result list out of this branch, since first() needs an
    // element. As nothing was printed, the first result is itself a failure and its message can
    // stand for the rest.
    if (printed == 0 && failed > 0) {
        const PrintJobResult& first = results.first();
        AppSnackbar::instance().showNotice(first.getUserMessage(),
            first.suggestedAction().value_or(QStringLiteral("Please check printer configuration")), kReprintOrange, 3000,
            true, AppSnackbar::glyphFor(QStringLiteral("warning")));
        co_return;
    }
    qInfo().noquote() << QStringLiteral("✅ KOT printed successfully: %1 kitchen(s) printed, %2 failed").arg(printed).arg(failed);
    // A partial print is a warning: three results with two successes give "KOT printed to 2
    // kitchen(s), 1 failed". When none failed, only the log records it.
    if (failed > 0)
        AppSnackbar::instance().showTitled(QStringLiteral("warning"), QStringLiteral("Print problem"),
            QStringLiteral("KOT printed to %1 kitchen(s), %2 failed").arg(printed).arg(failed), 3000);
}
