/*
 * Holds one relayed order's detail and runs the calls that load, accept, reject and print it. Each
 * relay call follows one path: a flag goes up, the answer is awaited, the flag comes down, then
 * either the detail is replaced and announced or an error text is set. Accept and reject also pass
 * the returned status to the registered relay's list, and accept starts printing there. The object
 * can be destroyed while a call is waiting, so the coroutines test a QPointer to it before
 * touching members again.
 */
#include "CloudKitchenOrderDetailController.h"

#include "OutletRelayApi.h"
#include "OutletRelayController.h"
#include "PrinterProvider.h"
#include "RelayOrderPrinter.h"
#include "ServiceRegistry.h"

#include <QDebug>

namespace {
// Asks isRegistered() before find(), so an app without a relay yields null here. Accepting and
// syncing look the relay up afresh through this, while api() keeps to the one found at
// construction.
OutletRelayController* detailRelay()
{
    auto& registry = ServiceRegistry::instance();
    return registry.isRegistered<OutletRelayController>() ? registry.find<OutletRelayController>() : nullptr;
}

PrinterProvider* detailPrinterProvider()
{
    auto& registry = ServiceRegistry::instance();
    return registry.isRegistered<PrinterProvider>() ? registry.find<PrinterProvider>() : nullptr;
}
}

CloudKitchenOrderDetailController::CloudKitchenOrderDetailController(qint64 orderId, QObject* parent)
    : QObject(parent)
    , m_orderId(orderId)
    , m_relay(detailRelay())
{
    if (!m_relay)
        m_ownApi = std::make_unique<OutletRelayApi>();
}

// Defaulted here and not in the header, where OutletRelayApi is only declared: the unique_ptr
// needs the complete type to delete it.
CloudKitchenOrderDetailController::~CloudKitchenOrderDetailController() = default;

void CloudKitchenOrderDetailController::onInit()
{
    // The task is dropped on purpose: a QCoro task starts at once and runs on without its handle,
    // reporting through the signals.
    auto loading = load();
}

const OutletRelayApi& CloudKitchenOrderDetailController::api() const
{
    if (m_relay)
        return m_relay->api;
    // Reached with no client of its own when the relay existed at construction but has been
    // destroyed since, which clears the QPointer. The const_cast lets this const getter create the
    // fallback on first need.
    if (!m_ownApi)
        const_cast<CloudKitchenOrderDetailController*>(this)->m_ownApi = std::make_unique<OutletRelayApi>();
    return *m_ownApi;
}

// Emits only when the text changes, so the same failure twice in a row signals once. load() clears
// the text first, which makes a repeated load failure signal again: "X", then empty, then "X".
void CloudKitchenOrderDetailController::setError(const QString& text)
{
    if (m_error == text)
        return;
    m_error = text;
    emit errorChanged();
}

void CloudKitchenOrderDetailController::setLoading(bool value)
{
    if (m_loading == value)
        return;
    m_loading = value;
    emit loadingChanged();
}

void CloudKitchenOrderDetailController::setActing(bool value)
{
    if (m_acting == value)
        return;
    m_acting = value;
    emit actingChanged();
}

QCoro::Task<> CloudKitchenOrderDetailController::load()
{
    QPointer<CloudKitchenOrderDetailController> self(this);
    setLoading(true);
    setError({});
    // A copy, kept in the coroutine's frame, so the client outlives this object if the page closes
    // during the wait. accept() and reject() do the same.
    const OutletRelayApi client = api();
    auto fetching = client.fetchOrderDetail(m_orderId);
    const auto result = co_await std::move(fetching);
    if (!self)
        co_return;
    setLoading(false);
    // Success without data counts as a failure too, since there would be nothing to show.
    if (result.success && result.data) {
        m_detail = result.data;
        emit detailChanged();
        co_return;
    }
    // A failed reload keeps the order shown.
    setError(result.message.isEmpty() ? QStringLiteral("Failed to load order") : result.message);
}

// Returns true only when the relay accepted and sent the order back. On a refusal the error is set
// before returning false, so the caller can read error() straight away.
QCoro::Task<bool> CloudKitchenOrderDetailController::accept()
{
    QPointer<CloudKitchenOrderDetailController> self(this);
    setActing(true);
    const OutletRelayApi client = api();
    auto accepting = client.acceptOrder(m_orderId);
    const auto result = co_await std::move(accepting);
    if (!self)
        co_return false;
    setActing(false);
    if (!result.success || !result.data) {
        setError(result.message.isEmpty() ? QStringLiteral("Failed to accept order") : result.message);
        co_return false;
    }
    m_detail = result.data;
    emit detailChanged();
    syncFeed(*result.data);
    // Printing is started but not awaited: true means accepted, not printed. With no relay
    // registered the acceptance still stands, but nothing is printed from here.
    if (OutletRelayController* relay = detailRelay())
        auto printing = relay->printAcceptedOrder(m_orderId, result.data);
    co_return true;
}

// Takes the reason by value so that it lives in the coroutine's frame. An empty reason is not
// stopped here; the page trims and checks it first.
QCoro::Task<bool> CloudKitchenOrderDetailController::reject(QString reason)
{
    QPointer<CloudKitchenOrderDetailController> self(this);
    setActing(true);
    const OutletRelayApi client = api();
    auto rejecting = client.rejectOrder(m_orderId, reason);
    const auto result = co_await std::move(rejecting);
    if (!self)
        co_return false;
    setActing(false);
    if (!result.success || !result.data) {
        setError(result.message.isEmpty() ? QStringLiteral("Failed to reject order") : result.message);
        co_return false;
    }
    m_detail = result.data;
    emit detailChanged();
    syncFeed(*result.data);
    co_return true;
}

void CloudKitchenOrderDetailController::syncFeed(const RelayOrderDetail& detail)
{
    // The relay list takes the status the relay returned, whatever it is.
    if (OutletRelayController* relay = detailRelay())
        relay->_updateStatus(detail.id(), detail.status());
}

// Gives nullopt when no order is loaded, when no printer is registered or when the printer reports
// an error. The last two also set the error text; the first stays silent.
QCoro::Task<std::optional<PrintJobResult>> CloudKitchenOrderDetailController::printBill()
{
    if (!m_detail)
        co_return std::nullopt;
    PrinterProvider* provider = detailPrinterProvider();
    if (!provider) {
        setError(QStringLiteral("Printer not initialized"));
        co_return std::nullopt;
    }
    QPointer<CloudKitchenOrderDetailController> self(this);
    // Printing works on a copy because a reload finishing meanwhile replaces m_detail.
    const RelayOrderDetail detail = *m_detail;
    const RelayOrderPrinter printer(*provider);
    auto printing = printer.printBill(detail);
    const auto outcome = co_await std::move(printing);
    if (outcome.error) {
        qDebug().noquote() << QStringLiteral("[CloudKitchenOrderDetailController] printBill error: ") + *outcome.error;
        // The guard covers only the member access; the outcome is a local and can be returned even
        // when this object is gone.
        if (self)
            setError(QStringLiteral("Print failed: ") + *outcome.error);
        co_return std::nullopt;
    }
    co_return outcome.results;
}

// Works like printBill(), but an empty list stands for "nothing to report on", so callers must
// read error() to tell a missing order from a printer failure.
QCoro::Task<QList<PrintJobResult>> CloudKitchenOrderDetailController::printKot()
{
    if (!m_detail)
        co_return {};
    PrinterProvider* provider = detailPrinterProvider();
    if (!provider) {
        setError(QStringLiteral("Printer not initialized"));
        co_return {};
    }
    QPointer<CloudKitchenOrderDetailController> self(this);
    const RelayOrderDetail detail = *m_detail;
    const RelayOrderPrinter printer(*provider);
    auto printing = printer.printKot(detail);
    const auto outcome = co_await std::move(printing);
    if (outcome.error) {
        qDebug().noquote() << QStringLiteral("[CloudKitchenOrderDetailController] printKot error: ") + *outcome.error;
        if (self)
            setError(QStringLiteral("Print failed: ") + *outcome.error);
        co_return {};
    }
    co_return outcome.results;
}
