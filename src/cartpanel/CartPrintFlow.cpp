/*
 * Fetches the current order through injected callbacks, turns it into a KOT map or a bill, and
 * shows a notice when printing fails. getOrderData feeds the three print coroutines; printKOT and
 * printBoth build their map with KotPrintMap and send it through runKots, which turns exceptions
 * and timeouts into a KotRun. The coroutines share only m_services and can outlive the object, so
 * they hold a QPointer to it and check it after a wait before touching members again. The KOT goes
 * before the bill in printBoth, and a failed KOT does not stop the bill.
 */
#include "CartPrintFlow.h"

#include "AppSnackbar.h"
#include "BoundedWait.h"
#include "CartItem.h"
#include "VariantRead.h"

#include <QDebug>

#include <exception>

namespace {
constexpr qint64 kErrorNoticeMs = 3000;

// An absent key, an invalid variant and a null all count as missing; an empty string does not, so
// it is kept by enrichForTracking.
bool missing(const QVariantMap& map, const QString& key)
{
    const auto it = map.constFind(key);
    return it == map.constEnd() || !it->isValid() || it->isNull();
}

// Catches what the print manager throws (not initialised) into the run.
QCoro::Task<CartPrintFlow::KotRun> guardedKots(
    std::function<QCoro::Task<QList<PrintJobResult>>(QVariantMap, bool)> call, QVariantMap map,
    bool fullKot)
{
    // The callable and the map are taken by value, so they live in this coroutine's own frame and
    // the run needs nothing from the CartPrintFlow that started it.
    CartPrintFlow::KotRun run;
    if (!call) {
        run.error = CartPrintFlow::exceptionText(QStringLiteral("PrinterManager not registered"));
        co_return run;
    }
    // The call and the await are both inside the try, because the callable may throw before it
    // returns a task as well as while the task runs.
    try {
        QCoro::Task<QList<PrintJobResult>> task = call(std::move(map), fullKot);
        run.results = co_await std::move(task);
    } catch (const std::exception& e) {
        run.error = CartPrintFlow::exceptionText(QString::fromUtf8(e.what()));
    }
    co_return run;
}
}

CartPrintFlow::CartPrintFlow(OrderPrintServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
}

QString CartPrintFlow::exceptionText(const QString& message)
{
    return QStringLiteral("Exception: ") + message;
}

QString CartPrintFlow::failedKitchens(const QList<PrintJobResult>& results)
{
    QStringList messages;
    // Successful results are skipped, so an empty string means that no kitchen failed; callers
    // test for exactly that.
    for (const PrintJobResult& r : results) {
        if (r.success)
            continue;
        // The kitchen is named unless its message already does.
        const QString message = r.getUserMessage();
        const QString kitchen = r.kitchenName.value_or(QString());
        // With kitchen "Grill", the message "offline" becomes "Grill: offline", while "Grill is
        // offline" stays as it is. Two failures read "Grill: offline; Bar: no paper".
        messages << (kitchen.isEmpty() || message.contains(kitchen)
                ? message
                : kitchen + QStringLiteral(": ") + message);
    }
    return messages.join(QStringLiteral("; "));
}

void CartPrintFlow::showError(const QString& title, const QString& message) const
{
    // An injected handler takes the notice over completely; the snackbar is used only when none
    // was given.
    if (m_services.showError)
        m_services.showError(title, message);
    else
        AppSnackbar::instance().showSolid(QStringLiteral("error"), title, message, kErrorNoticeMs);
}

// Works on its own copy of the order, and a value already there wins over the context. The device
// id is inserted as text.
QVariantMap CartPrintFlow::enrichForTracking(QVariantMap order, const KotMapContext& context)
{
    if (missing(order, QStringLiteral("device_id")))
        order.insert(QStringLiteral("device_id"), QString::number(context.deviceId));
    if (missing(order, QStringLiteral("branch_id")))
        order.insert(QStringLiteral("branch_id"), context.branchId);
    if (missing(order, QStringLiteral("user_name")))
        order.insert(QStringLiteral("user_name"), context.userName);
    // Without a user the key is still inserted, holding a null, so readers find "user_id" in the
    // map either way.
    if (missing(order, QStringLiteral("user_id")))
        order.insert(QStringLiteral("user_id"),
            context.userId ? QVariant(*context.userId) : QVariant::fromValue(nullptr));
    return order;
}

QCoro::Task<std::optional<QVariantMap>> CartPrintFlow::getOrderData(QString logPrefix)
{
    if (logPrefix.isEmpty())
        logPrefix = QStringLiteral("Error fetching order data for print: ");
    QPointer<CartPrintFlow> self(this);
    std::optional<QJsonObject> data;
    // Without a resolver the data stays empty and takes the same logged exit as a resolver that
    // found nothing.
    if (m_services.resolveOrderData) {
        try {
            QCoro::Task<std::optional<QJsonObject>> task = m_services.resolveOrderData();
            data = co_await std::move(task);
        } catch (const std::exception& e) {
            // This path runs before the check of self, so it may use only the coroutine's own
            // parameters and static functions, not members.
            qWarning().noquote() << logPrefix + exceptionText(QString::fromUtf8(e.what()));
            co_return std::nullopt;
        }
        // The object may have been destroyed during the await; reading m_services below would then
        // be invalid.
        if (!self)
            co_return std::nullopt;
    }
    if (!data) {
        qWarning().noquote() << logPrefix + exceptionText(QStringLiteral("No order data available"));
        co_return std::nullopt;
    }
    // The context is read after the await, so it describes the terminal at the time the order
    // arrived, not when the fetch began.
    const KotMapContext context = m_services.context ? m_services.context() : KotMapContext();
    co_return enrichForTracking(printableOrder(*data), context);
}

QVariantMap CartPrintFlow::printableOrder(const QJsonObject& data)
{
    QVariantMap order = data.toVariantMap();
    // JSON numbers arrive as doubles; print tracking takes a whole order id
    // (one beyond the qint64 range stays as it came).
    const QVariant id = order.value(QStringLiteral("id"));
    if (id.typeId() == QMetaType::Double)
        if (const std::optional<qint64> whole = VariantRead::exactInteger(id.toDouble()))
            order.insert(QStringLiteral("id"), *whole);
    return order;
}

// Failures come back as text in KotRun::error rather than as exceptions. A limit of zero or less,
// the default, waits for as long as the print call takes.
QCoro::Task<CartPrintFlow::KotRun> CartPrintFlow::runKots(
    QVariantMap map, bool fullKot, qint64 limitMs, QString timeoutMessage)
{
    QCoro::Task<KotRun> run = guardedKots(m_services.printKotsByKitchen, std::move(map), fullKot);
    if (limitMs <= 0) {
        KotRun done = co_await std::move(run);
        co_return done;
    }
    std::optional<KotRun> bounded = co_await boundedWait(std::move(run), limitMs, this);
    // An empty optional means the limit ran out. The run returned then has no results, only an
    // error such as "TimeoutException: Print timed out".
    if (!bounded) {
        KotRun expired;
        expired.error = QStringLiteral("TimeoutException: ") + timeoutMessage;
        co_return expired;
    }
    co_return *bounded;
}

QCoro::Task<> CartPrintFlow::printReceipt()
{
    QPointer<CartPrintFlow> self(this);
    std::optional<QVariantMap> order = co_await getOrderData();
    if (!self)
        co_return;
    // getOrderData has already logged the precise cause; the user gets this general text instead.
    if (!order) {
        showError(QStringLiteral("Error"),
            QStringLiteral("Failed to print bill: ") + exceptionText(QStringLiteral("Failed to fetch order details")));
        co_return;
    }
    if (!m_services.printBill) {
        showError(QStringLiteral("Error"),
            QStringLiteral("Failed to print bill: ") + exceptionText(QStringLiteral("No printer configured")));
        co_return;
    }
    QCoro::Task<BillPrintOutcome> billTask = m_services.printBill(*order);
    const BillPrintOutcome outcome = co_await std::move(billTask);
    if (!self)
        co_return;
    // A failed bill is an error notice, a missing bill printer only a warning, and any other
    // outcome ends without a notice.
    if (outcome.kind == BillPrintOutcome::Kind::failed)
        showError(QStringLiteral("Error"), QStringLiteral("Failed to print bill: ") + outcome.error);
    else if (outcome.kind == BillPrintOutcome::Kind::noBillPrinter)
        AppSnackbar::instance().warning(QStringLiteral("No bill printer is configured"));
}

// The common last step of both printKOT routes: prints the finished map under the 30000 ms limit
// and turns the run into at most one notice.
QCoro::Task<> CartPrintFlow::kotFromMap(QVariantMap map)
{
    QPointer<CartPrintFlow> self(this);
    const KotRun run = co_await runKots(std::move(map), true, kotLimitMs, QStringLiteral("Print timed out"));
    if (!self)
        co_return;
    const QString prefix = QStringLiteral("Failed to print KOT: ");
    // The error has to be tested before the empty list: a run that threw or timed out has no
    // results either and would otherwise be reported as "No items to print".
    if (run.error) {
        showError(QStringLiteral("Error"), prefix + *run.error);
        co_return;
    }
    if (run.results.isEmpty()) {
        showError(QStringLiteral("Error"), prefix + exceptionText(QStringLiteral("No items to print")));
        co_return;
    }
    // Every kitchen that did not print is named, also when others printed.
    const QString failed = failedKitchens(run.results);
    if (!failed.isEmpty())
        showError(QStringLiteral("Error"), prefix + exceptionText(failed));
}

// Has two routes. Without lines the order data is the source of the items, so a failed fetch ends
// the print; with lines the items are already known and the order only fills in the heading
// fields.
QCoro::Task<> CartPrintFlow::printKOT(QList<CartItem> localItems)
{
    QPointer<CartPrintFlow> self(this);
    if (localItems.isEmpty()) {
        std::optional<QVariantMap> order = co_await getOrderData();
        if (!self)
            co_return;
        if (!order) {
            showError(QStringLiteral("Error"),
                QStringLiteral("Failed to print KOT: ") + exceptionText(QStringLiteral("Failed to fetch order details")));
            co_return;
        }
        const KotMapContext context = m_services.context ? m_services.context() : KotMapContext();
        // Nothing touches the object after this await, so no further check of self is needed here.
        co_await kotFromMap(KotPrintMap::fromOrderData(*order, context));
        co_return;
    }
    QVariantList items;
    for (const CartItem& line : localItems)
        items << KotPrintMap::itemToOrderItemMap(line);
    // An empty order is passed on rather than reported: fromCartLines then falls back to the
    // context for the fields it can, and the ticket is still printed.
    std::optional<QVariantMap> order = co_await getOrderData();
    if (!self)
        co_return;
    const KotMapContext context = m_services.context ? m_services.context() : KotMapContext();
    co_await kotFromMap(KotPrintMap::fromCartLines(items, order, context));
}

// One fetched order serves both prints, so ticket and bill show the same data even if the order
// changes in between.
QCoro::Task<> CartPrintFlow::printBoth()
{
    QPointer<CartPrintFlow> self(this);
    std::optional<QVariantMap> order = co_await getOrderData();
    if (!self)
        co_return;
    if (!order) {
        showError(QStringLiteral("Error"),
            QStringLiteral("Failed to print: ") + exceptionText(QStringLiteral("Failed to fetch order details")));
        co_return;
    }
    const KotMapContext context = m_services.context ? m_services.context() : KotMapContext();
    const QVariantMap map = KotPrintMap::fromOrderData(*order, context);
    // The item count is taken from the built map, not from the order, so a list that KotPrintMap
    // could not standardize shows up in the log as items=0.
    qInfo().noquote() << QStringLiteral("[PRINTFLOW] bill+kot: order=%1 type=%2 table=%3 items=%4")
                             .arg(order->value(QStringLiteral("order_serial_no")).toString(),
                                 order->value(QStringLiteral("order_type")).toString(),
                                 order->value(QStringLiteral("table_name")).toString())
                             .arg(map.value(QStringLiteral("order_items")).toList().size());

    // No limit is passed, so the bill below waits until the kitchen run has ended, whatever its
    // result.
    const KotRun run = co_await runKots(map, true);
    if (!self)
        co_return;
    if (run.error) {
        qWarning().noquote() << "[PRINTFLOW] kot threw: " + *run.error;
        showError(QStringLiteral("Kitchen ticket"), QStringLiteral("Failed to print: ") + *run.error);
    } else {
        // Three results with two successes are logged as "2 printed, 1 failed". An empty list is
        // logged as zeros and raises no notice.
        const auto printed = std::count_if(run.results.begin(), run.results.end(),
            [](const PrintJobResult& r) { return r.success; });
        qInfo().noquote() << QStringLiteral("[PRINTFLOW] kot: %1 printed, %2 failed")
                                 .arg(printed)
                                 .arg(run.results.size() - printed);
        const QString failed = failedKitchens(run.results);
        if (!failed.isEmpty())
            showError(QStringLiteral("Kitchen ticket"), QStringLiteral("Not printed: ") + failed);
    }

    // The pause follows a failed kitchen run as well as a good one. The object may vanish during
    // it, hence the new check before m_services is read.
    co_await asyncwait::sleepFor(this, billAfterKotMs);
    if (!self)
        co_return;
    if (!m_services.printBill) {
        showError(QStringLiteral("Bill"),
            QStringLiteral("Failed to print: ") + exceptionText(QStringLiteral("No printer configured")));
        co_return;
    }
    QCoro::Task<BillPrintOutcome> billTask = m_services.printBill(*order);
    const BillPrintOutcome bill = co_await std::move(billTask);
    if (!self)
        co_return;
    if (bill.kind == BillPrintOutcome::Kind::failed) {
        qWarning().noquote() << "[PRINTFLOW] bill threw: " + bill.error;
        showError(QStringLiteral("Bill"), QStringLiteral("Failed to print: ") + bill.error);
    } else {
        qInfo().noquote() << "[PRINTFLOW] bill: sent to the printer";
        if (bill.kind == BillPrintOutcome::Kind::noBillPrinter)
            AppSnackbar::instance().warning(QStringLiteral("No bill printer is configured"));
    }
}
