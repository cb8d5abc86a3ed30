/*
 * Turns the detail controller's state into what the order page shows, and its results into
 * snackbar messages. Signals from the controller rebuild the page map or refresh the state, while
 * user actions run as coroutines that call the controller, wait, and then notify. The controller
 * is held by QPointer and is not owned, so it may vanish before or during an action. Shipping
 * labels and bookings use the controller's relay client directly, and a booking that was made
 * triggers a reload.
 */
#include "CloudKitchenOrderPage.h"

#include "AppSnackbar.h"
#include "CloudKitchenOrderDetailController.h"
#include "OutletRelayApi.h"
#include "RelayBookingController.h"
#include "RelayOrderPage.h"

#include <algorithm>

namespace {
constexpr qint64 kPageNoticeMs = 3000;
}

CloudKitchenOrderPage::CloudKitchenOrderPage(
    CloudKitchenOrderDetailController* controller, UrlOpener opener, QObject* parent)
    : QObject(parent)
    , m_controller(controller)
    , m_opener(std::move(opener))
{
    // Without a controller the page stays usable but empty: state() gives "failed" and
    // failureText() "Order not found".
    if (!m_controller)
        return;
    connect(m_controller, &CloudKitchenOrderDetailController::detailChanged, this, &CloudKitchenOrderPage::rebuild);
    connect(m_controller, &CloudKitchenOrderDetailController::loadingChanged, this, &CloudKitchenOrderPage::stateChanged);
    connect(m_controller, &CloudKitchenOrderDetailController::errorChanged, this, &CloudKitchenOrderPage::stateChanged);
    // Picks up a detail that was loaded before the connections above existed, whose signal has
    // already gone by.
    rebuild();
}

// A held detail wins over loading, so a reload or a failed reload keeps the order on screen. With
// no detail, loading gives "loading" and anything else "failed", including the time before a first
// load starts.
QString CloudKitchenOrderPage::state() const
{
    if (m_controller && m_controller->hasDetail())
        return QStringLiteral("shown");
    return m_controller && m_controller->isLoading() ? QStringLiteral("loading") : QStringLiteral("failed");
}

QString CloudKitchenOrderPage::failureText() const
{
    const QString error = m_controller ? m_controller->error() : QString();
    return error.isEmpty() ? QStringLiteral("Order not found") : error;
}

// Runs on each detail change. It emits stateChanged because the page map, the state and the
// failure text share that one signal.
void CloudKitchenOrderPage::rebuild()
{
    m_page = m_controller && m_controller->detail() ? RelayOrderPage::build(*m_controller->detail()) : QVariantMap();
    emit stateChanged();
}

void CloudKitchenOrderPage::setLabelBusy(bool value)
{
    if (m_labelBusy == value)
        return;
    m_labelBusy = value;
    emit labelBusyChanged();
}

void CloudKitchenOrderPage::notify(const QString& kind, const QString& title, const QString& message)
{
    AppSnackbar::instance().showTitled(kind, title, message, kPageNoticeMs);
}

void CloudKitchenOrderPage::retry()
{
    if (m_controller)
        auto loading = m_controller->load();
}

// Needs no guard for a closed page: after the wait it touches only locals and the static notify().
// An empty result is passed over here, as the controller has already set its error text if there
// was one.
QCoro::Task<> CloudKitchenOrderPage::printBillNow()
{
    if (!m_controller)
        co_return;
    auto printing = m_controller->printBill();
    const auto result = co_await std::move(printing);
    if (result && !result->success)
        notify(QStringLiteral("error"), QStringLiteral("Print failed"), result->message);
}

QCoro::Task<> CloudKitchenOrderPage::printKotNow()
{
    if (!m_controller)
        co_return;
    auto printing = m_controller->printKot();
    const QList<PrintJobResult> results = co_await std::move(printing);
    // An empty list ends here as well: either no order was loaded or the controller has set its
    // own error.
    if (results.isEmpty() || std::all_of(results.cbegin(), results.cend(), [](const PrintJobResult& r) { return r.success; }))
        co_return;
    // Once one KOT fails, the successful ones are listed too, so the message shows which kitchens
    // still need theirs. A failed job without a kitchen name and a good one for "Grill" give
    // "General: " plus the failure message, then "Grill: OK".
    QStringList lines;
    for (const PrintJobResult& r : results) {
        const QString kitchen = r.kitchenName && !r.kitchenName->isEmpty() ? *r.kitchenName : QStringLiteral("General");
        lines << kitchen + QStringLiteral(": ") + (r.success ? QStringLiteral("OK") : r.message);
    }
    notify(QStringLiteral("error"), QStringLiteral("Some KOTs failed"), lines.join(u'\n'));
}

QCoro::Task<> CloudKitchenOrderPage::printBillAndKotNow()
{
    QPointer<CloudKitchenOrderPage> self(this);
    // A local copy of the pointer, because m_controller cannot be read after a wait if the page
    // itself has been destroyed.
    QPointer<CloudKitchenOrderDetailController> controller = m_controller;
    if (!controller)
        co_return;
    // The error text is read at the end as part of this run's outcome, so a leftover from an
    // earlier action must go first.
    controller->setError({});
    auto kots = controller->printKot();
    const QList<PrintJobResult> kotResults = co_await std::move(kots);
    // Only the controller is tested here: closing the page while the KOTs print does not stop the
    // bill from following.
    if (!controller)
        co_return;
    auto bill = controller->printBill();
    const auto billResult = co_await std::move(bill);
    if (!self || !controller)
        co_return;
    QStringList problems;
    if (std::any_of(kotResults.cbegin(), kotResults.cend(), [](const PrintJobResult& r) { return !r.success; }))
        problems << QStringLiteral("KOT did not print");
    if (billResult && !billResult->success)
        problems << QStringLiteral("Bill did not print");
    // Catches failures that produced no job result. With no printer registered, the KOT list is
    // empty, the bill result is nullopt and both calls set the same text, so the message is the
    // single line "Printer not initialized".
    if (!controller->error().isEmpty())
        problems << controller->error();
    if (!problems.isEmpty())
        notify(QStringLiteral("error"), QStringLiteral("Print problem"), problems.join(u'\n'));
}

QCoro::Task<> CloudKitchenOrderPage::acceptNow()
{
    QPointer<CloudKitchenOrderPage> self(this);
    QPointer<CloudKitchenOrderDetailController> controller = m_controller;
    // accept() and reject() raise the acting flag before their first wait, so a second press, or a
    // press on the other button, is dropped while one decision is under way.
    if (!controller || controller->isActing())
        co_return;
    auto accepting = controller->accept();
    const bool accepted = co_await std::move(accepting);
    if (!self || !controller)
        co_return;
    if (accepted)
        notify(QStringLiteral("success"), QStringLiteral("Order accepted"), QStringLiteral("Order has been accepted"));
    else
        notify(QStringLiteral("error"), QStringLiteral("Accept failed"), controller->error());
}

QCoro::Task<> CloudKitchenOrderPage::rejectNow(QString reason)
{
    QPointer<CloudKitchenOrderPage> self(this);
    QPointer<CloudKitchenOrderDetailController> controller = m_controller;
    // The trimmed text is both checked and sent: "  sold out " goes out as "sold out", and a
    // reason of blanks alone sends nothing.
    const QString trimmed = reason.trimmed();
    if (!controller || controller->isActing() || trimmed.isEmpty())
        co_return;
    auto rejecting = controller->reject(trimmed);
    const bool rejected = co_await std::move(rejecting);
    if (!self || !controller)
        co_return;
    if (rejected)
        notify(QStringLiteral("warning"), QStringLiteral("Order rejected"), QStringLiteral("Reason: ") + trimmed);
    else
        notify(QStringLiteral("error"), QStringLiteral("Reject failed"), controller->error());
}

// Requires a valid address with an http or https scheme, in either letter case, and a host. A file
// address, a bare path or a scheme with no host is refused.
bool CloudKitchenOrderPage::openableLabel(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

QCoro::Task<> CloudKitchenOrderPage::printShippingLabelNow()
{
    if (!m_controller || m_labelBusy || !m_controller->detail())
        co_return;
    QPointer<CloudKitchenOrderPage> self(this);
    // The client and the order id are taken before the wait, so the request does not depend on the
    // controller staying alive.
    const OutletRelayApi client = m_controller->api();
    const qint64 id = m_controller->detail()->id();
    setLabelBusy(true);
    auto fetching = client.getShippingLabel(id);
    const auto result = co_await std::move(fetching);
    // A page closed meanwhile opens nothing.
    if (!self)
        co_return;
    setLabelBusy(false);
    if (!result.success || !result.data) {
        notify(QStringLiteral("error"), QStringLiteral("Label failed"),
            result.message.isEmpty() ? QStringLiteral("Could not generate shipping label") : result.message);
        co_return;
    }
    // Strict parsing leaves a malformed address invalid, where the default mode would try to
    // repair it; openableLabel() then refuses it.
    const QUrl url(*result.data, QUrl::StrictMode);
    // The order of the tests matters: the address is checked before it reaches the opener, and the
    // opener is checked because calling an empty std::function throws. If one of the three fails,
    // the message below is shown.
    if (openableLabel(url) && m_opener && m_opener(url))
        co_return;
    notify(QStringLiteral("error"), QStringLiteral("Label failed"), QStringLiteral("Could not open the label"));
}

// Returns null until an order is loaded. The new object is a child of this page, so it goes with
// the page even if bookingClosed() is not called for it.
RelayBookingController* CloudKitchenOrderPage::newBooking()
{
    if (!m_controller || !m_controller->detail())
        return nullptr;
    const RelayOrderDetail& detail = *m_controller->detail();
    return new RelayBookingController(m_controller->api(), detail.id(), RelayOrderPage::bookingLabel(detail), this);
}

void CloudKitchenOrderPage::bookingClosed(RelayBookingController* booking)
{
    if (!booking)
        return;
    // Read before close(), so the decision to reload rests on the state the dialog ended with.
    // deleteLater() then leaves the object alive until control is back in the event loop, as QML
    // may still be using it during this call.
    const bool booked = booking->booked();
    booking->close();
    booking->deleteLater();
    if (booked)
        retry();
}
