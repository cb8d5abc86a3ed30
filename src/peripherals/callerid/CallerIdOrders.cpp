// What the dialogs' buttons do: an order for the caller (holding the one in
// progress first), the add-customer form, and the missed-calls list.
#include "CallerIdService.h"

#include "AppSnackbar.h"
#include "AppStateController.h"
#include "CartController.h"
#include "Clock.h"
#include "CustomerRegister.h"
#include "FeedSettings.h"
#include "PaymentController.h"
#include "ServiceRegistry.h"
#include "StoreInfoManager.h"

#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>

#include <QCoro/QCoroSignal>

// Holding needs a registered payment controller and a store outside QSR mode. The hold button
// setting can also rule it out; without a settings peer it counts as shown.
bool CallerIdService::canHoldCurrentOrder() const
{
    if (!ServiceRegistry::instance().isRegistered<PaymentController>())
        return false;
    if (StoreInfoManager::isQsrMode())
        return false;
    return !m_peers.settings || m_peers.settings->showHoldButton();
}

// Without a customer this only asks for the add-customer form. Otherwise it clears the way step by
// step: wait for the selling decision, ask about an order in progress, ensure a table, hold the
// order, check that the cart is empty, and only then select the customer and open the menu. An
// early return at any step leaves the selected customer untouched. Arguments are taken by value,
// because the coroutine can outlive the caller's variables.
QCoro::Task<> CallerIdService::startOrFor(std::optional<Customer> customer, QString phone)
{
    if (!customer) {
        addCustomerFor(phone);
        co_return;
    }
    QPointer<CallerIdService> self(this);
    if (m_peers.untilSellingDecided) {
        auto deciding = m_peers.untilSellingDecided();
        co_await std::move(deciding);
        if (!self)
            co_return;
    }
    ServiceRegistry& registry = ServiceRegistry::instance();
    // Guarded pointers, as the cart may be destroyed during any of the waits below.
    QPointer<CartController> cart = registry.find<CartController>();
    if (cart && cart->lineCount() > 0) {
        if (!canHoldCurrentOrder()) {
            AppSnackbar::instance().showTitled(QStringLiteral("warning"), QStringLiteral("Order in progress"),
                QStringLiteral("Finish or clear the current order first, then pick %1 as the customer.")
                    .arg(customer->name),
                AppSnackbar::displayMs * 2);
            co_return;
        }
        const int lines = cart->lineCount();
        const QString question = QStringLiteral("The current order has %1 item%2.\n\nPut it on hold and start a "
                                                "new order for %3? You can open the held order again from Orders.")
                                     .arg(lines)
                                     .arg(lines == 1 ? QString() : QStringLiteral("s"))
                                     .arg(customer->name);
        // One question at a time: a second "Start order" while it is open
        // would share its popup, and one answer would go to both.
        if (m_holdQuestionOpen) {
            qInfo().noquote() << QStringLiteral("[CallerId] an \"Order in progress\" question is already open");
            co_return;
        }
        // Set before the signal goes out, so a second start made from its handler already sees the
        // question as open.
        m_holdQuestionOpen = true;
        emit holdQuestionRequested(question);
        // Suspends until answerHold emits the answer. The wait begins only after
        // holdQuestionRequested has returned, so the dialog must answer later, not from within
        // that signal's handler.
        const bool yes = co_await qCoro(this, &CallerIdService::holdAnswered);
        if (!self)
            co_return;
        // Cleared for yes and no alike, or no later order could ask again.
        m_holdQuestionOpen = false;
        if (!yes)
            co_return;
        if (m_peers.ensureTableSelected) {
            auto ensuring = m_peers.ensureTableSelected();
            const bool tableReady = co_await std::move(ensuring);
            if (!self || !tableReady)
                co_return;
        }
        // A failed hold is only logged here. Exceptions and outcomes other than Placed all meet at
        // the cart check below.
        try {
            if (QPointer<PaymentController> payment = registry.find<PaymentController>()) {
                auto holding = payment->handlePayLater();
                const PaymentController::Outcome outcome = co_await std::move(holding);
                // A hold placed online empties the cart a moment later.
                if (self && outcome == PaymentController::Outcome::Placed && cart && cart->lineCount() > 0)
                    co_await Clock::instance().sleep(PaymentController::HoldClearDelayMs);
            }
        } catch (const std::exception& e) {
            qWarning().noquote() << QStringLiteral("[CallerId] could not hold the current order: ")
                    + QString::fromUtf8(e.what());
        }
        if (!self)
            co_return;
        // The cart decides whether the hold worked, not the reported outcome: lines still in it
        // mean the old order is open, and the new customer must not be selected over it.
        if (cart && cart->lineCount() > 0) {
            AppSnackbar::instance().showTitled(QStringLiteral("error"), QStringLiteral("Order not held"),
                QStringLiteral("The current order could not be put on hold, so it is still open. Hold or finish "
                               "it, then start the new order."),
                AppSnackbar::displayMs * 2);
            co_return;
        }
    }
    if (auto* customers = registry.find<CustomerRegister>())
        customers->setSelectedCustomer(*customer);
    // An unknown route reads as empty and so opens the menu; a user already there is not sent
    // again.
    const QString route = m_peers.currentRoute ? m_peers.currentRoute() : QString();
    if (route != QLatin1String("/menu") && m_peers.openRoute)
        m_peers.openRoute(QStringLiteral("/menu"));
}

// Resumes the startOrFor that waits on this signal.
void CallerIdService::answerHold(bool yes)
{
    emit holdAnswered(yes);
}

void CallerIdService::addCustomerFor(const QString& phone)
{
    emit addCustomerRequested(digitsOf(phone), phone);
}

// A map without an id gives 0, which leaves the phone number as the second way to find the
// customer.
void CallerIdService::customerAdded(const QVariantMap& customer, const QString& phone)
{
    pickAddedCustomer(customer.value(QStringLiteral("id")).toLongLong(), phone);
}

// The register is fetched again first, so that it can hold the customer just added. The id is
// tried before the phone number.
QCoro::Task<> CallerIdService::pickAddedCustomer(qint64 id, QString phone)
{
    QPointer<CallerIdService> self(this);
    QPointer<CustomerRegister> customers = ServiceRegistry::instance().find<CustomerRegister>();
    if (!customers)
        co_return;
    co_await customers->fetchCustomers();
    if (!self || !customers)
        co_return;
    std::optional<Customer> found = customers->getCustomerById(id);
    if (!found)
        found = findLocalCustomer(digitsOf(phone));
    // Nothing happens when neither finds a customer: startOrFor without one would open the
    // add-customer form again.
    if (found)
    {
        auto starting = startOrFor(found, phone);
        co_await std::move(starting);
    }
}

void CallerIdService::customerFormSaved()
{
    if (auto* customers = ServiceRegistry::instance().find<CustomerRegister>())
        customers->fetchCustomers(); // not waited for
}

void CallerIdService::showMissedCalls()
{
    if (ServiceRegistry::instance().isRegistered<AppStateController>())
        emit missedCallsRequested();
}

// Rows keep the order of missedCalls, so a row's position is the index the methods below expect.
// Whether a caller is known is looked up afresh each time.
QVariantList CallerIdService::missedCallRows() const
{
    QVariantList rows;
    for (const MissedCall& call : missedCalls())
        rows << QVariantMap { { QStringLiteral("phone"), call.phone }, { QStringLiteral("title"), call.title() },
            { QStringLiteral("subtitle"), call.subtitle() },
            { QStringLiteral("known"), findLocalCustomer(call.phone).has_value() } };
    return rows;
}

void CallerIdService::clearMissedCalls()
{
    setMissedCalls({});
}

// Edits a copy and stores the whole list back through setMissedCalls. An index outside the list is
// ignored, as it may come from rows drawn before the list shrank.
void CallerIdService::removeMissedCall(int index)
{
    QList<MissedCall> calls = missedCalls();
    if (index < 0 || index >= calls.size())
        return;
    calls.removeAt(index);
    setMissedCalls(calls);
}

void CallerIdService::copyMissedNumber(int index)
{
    const QList<MissedCall> calls = missedCalls();
    if (index < 0 || index >= calls.size())
        return;
    const QString number = QStringLiteral("+") + calls.at(index).phone;
    if (auto* clipboard = QGuiApplication::clipboard())
        clipboard->setText(number);
    AppSnackbar::instance().showTitled(QStringLiteral("success"), QStringLiteral("Copied"), number, 2000);
}

// Not waited for. A number without a local customer leads to the add-customer form, and the entry
// stays in the missed list either way.
void CallerIdService::startOrderForMissed(int index)
{
    const QList<MissedCall> calls = missedCalls();
    if (index < 0 || index >= calls.size())
        return;
    const QString phone = calls.at(index).phone;
    startOrFor(findLocalCustomer(phone), phone);
}
