/*
 * Turns a reported call into a dialog, a waiting call or a missed-call entry. onCall drops
 * repeats, searches the customer register and applies the dialog limit, then present shows the
 * call or keeps it for offerHeldCall. A call without a known customer also gets a background
 * look-up, which fills in the same CallerIdCall object while it is shown or waits. Dialogs close
 * through callDialogClosed, where a sequence number tells an old dialog from the current one. The
 * missed-calls list is kept by AppStateController, so each change here reads it, edits it and
 * writes it back whole.
 */
#include "CallerIdService.h"

#include "ApiService.h"
#include "AppSnackbar.h"
#include "AppStateController.h"
#include "Clock.h"
#include "CustomerRegister.h"
#include "MqttService.h"
#include "ServiceRegistry.h"
#include "VariantRead.h"

#include <QDebug>
#include <QUdpSocket>

namespace {
// Thrown and caught inside lookupInBackground: an answer with a wrongly typed field ends as a log
// line.
struct BadLookupAnswer : std::runtime_error {
    using std::runtime_error::runtime_error;
};
}

CallerIdService::CallerIdService(MqttService* mqtt, CallerIdPeers peers, QObject* parent)
    : QObject(parent)
    , m_mqtt(mqtt)
    , m_peers(std::move(peers))
    , m_dialogTimer(new ClockTimer(this))
{
    m_dialogTimer->setSingleShot(true);
    m_dialogTimer->setInterval(dialogMs);
    connect(m_dialogTimer, &ClockTimer::timeout, this, [this] {
        if (m_dialogOpen)
            closeCallDialog();
    });
    // The list lives in the application state, so its change signal is passed on as
    // missedCallsChanged. This needs the state to be registered before the service is constructed.
    if (auto* state = ServiceRegistry::instance().find<AppStateController>())
        connect(state, &AppStateController::changed, this, &CallerIdService::missedCallsChanged);
}

CallerIdService::~CallerIdService() = default;

QCoro::Task<> CallerIdService::initialize()
{
    // The service may be destroyed while the box start is awaited, so it is checked before the
    // next member call.
    QPointer<CallerIdService> self(this);
    auto box = startBoxIfEnabled();
    co_await std::move(box);
    if (!self)
        co_return;
    auto server = subscribeToServerCalls();
    co_await std::move(server);
}

void CallerIdService::onClose()
{
    // Clearing the pointer makes a second call skip the socket.
    if (m_socket) {
        m_socket->close();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    m_dialogTimer->stop();
}

bool CallerIdService::sameNumber(const QString& a, const QString& b)
{
    if (a.size() < 7 || b.size() < 7)
        return false;
    // For 441234567890 and 01234567890, k is min(10, 11) = 10 and both end in 1234567890, so they
    // match despite different prefixes. A 7-digit number is compared on its 7 digits alone.
    const qsizetype k = qMin<qsizetype>(10, qMin(a.size(), b.size()));
    return a.right(k) == b.right(k);
}

std::optional<Customer> CallerIdService::findLocalCustomer(const QString& digits) const
{
    auto* customers = ServiceRegistry::instance().find<CustomerRegister>();
    if (!customers)
        return std::nullopt;
    // The first match in register order wins. Empty or short digits match nobody, because
    // sameNumber refuses fewer than 7.
    for (const Customer& customer : customers->customers())
        if (sameNumber(digitsOf(customer.phone.value_or(QString())), digits))
            return customer;
    return std::nullopt;
}

void CallerIdService::onCall(const QString& phone, const CallOptions& options)
{
    const QString digits = digitsOf(phone);
    const QDateTime now = Clock::instance().now();
    // A dropped repeat leaves the stored time alone, so the window runs from the last accepted
    // report: with reports at 0, 15 and 25 seconds, the second is dropped and the third accepted.
    // Test calls skip the check but are still recorded.
    if (!options.isTest) {
        const auto last = m_recentCalls.constFind(digits);
        if (last != m_recentCalls.constEnd() && last.value().secsTo(now) < repeatWindowSecs)
            return; // the same call reported again
    }
    m_recentCalls.insert(digits, now);
    // Entries leave after 300 seconds, well past the 20-second window, so pruning cannot let a
    // repeat through.
    for (auto it = m_recentCalls.begin(); it != m_recentCalls.end();)
        it = it.value().secsTo(now) >= rememberSecs ? m_recentCalls.erase(it) : std::next(it);

    const std::optional<Customer> customer = findLocalCustomer(digits);
    if (!options.isTest) {
        // Over the limit the call goes straight to the missed list, with no CallerIdCall made and
        // no look-up. Only the Refused verdict is logged.
        if (const RateLimit::Verdict v = m_dialogRate.take(); v != RateLimit::Verdict::Allowed) {
            if (v == RateLimit::Verdict::Refused)
                qWarning().noquote() << QStringLiteral("[CallerId] more than %1 calls a second: the rest go to missed calls")
                                            .arg(dialogsPerSecond);
            addMissed(digits, customer ? std::optional<QString>(customer->name) : options.serverName);
            return;
        }
    }
    // The call is filled in completely before present, because callShown may be emitted from
    // there.
    auto* call = new CallerIdCall(phone, options.lineLabel, options.isTest, this);
    call->setCustomer(customer);
    call->setName(customer ? std::optional<QString>(customer->name) : options.serverName);
    call->setOrderCount(options.orderCount);
    call->setLastOrder(options.lastOrder);
    present(call);
    if (!customer && !options.isTest)
        lookupInBackground(call, digits);
}

// The arguments are taken by value because the coroutine outlives the onCall that started it. The
// call is a guarded pointer, checked again after each wait, since its dialog may close meanwhile.
QCoro::Task<> CallerIdService::lookupInBackground(QPointer<CallerIdCall> call, QString digits)
{
    QPointer<ApiService> api = ServiceRegistry::instance().find<ApiService>();
    if (!api || !call)
        co_return;
    if (const RateLimit::Verdict v = m_lookupRate.take(); v != RateLimit::Verdict::Allowed) {
        if (v == RateLimit::Verdict::Refused)
            qWarning().noquote() << QStringLiteral("[CallerId] more than %1 look-ups a second: the rest are skipped")
                                        .arg(lookupsPerSecond);
        co_return;
    }
    call->setLookingUp(true);
    try {
        const std::optional<QVariantMap> answer = co_await api->lookupCaller(call->phone());
        if (!call)
            co_return;
        if (answer) {
            // A missing or null field gives no value, so the call keeps what the report brought,
            // such as the server's name. Another type than text throws.
            const auto text = [&](const char* key) -> std::optional<QString> {
                const QVariant value = answer->value(QLatin1String(key));
                if (!value.isValid() || value.isNull())
                    return std::nullopt;
                if (value.typeId() != QMetaType::QString)
                    throw BadLookupAnswer(std::string("\"") + key + "\" is not a text");
                return value.toString();
            };
            if (const auto name = text("name"))
                call->setName(name);
            const QVariant count = answer->value(QStringLiteral("order_count"));
            if (count.isValid() && !count.isNull()) {
                bool isNumber = false;
                // QVariant would turn the text "12" into a number, so texts are kept out of the
                // conversion and isNumber stays false for them.
                const double value = count.typeId() == QMetaType::QString ? 0 : count.toDouble(&isNumber);
                if (!isNumber)
                    throw BadLookupAnswer("\"order_count\" is not a number");
                call->setOrderCount(VariantRead::clampedInt(value));
            }
            if (const auto last = text("last_order"))
                call->setLastOrder(last);
            if (QPointer<CustomerRegister> customers = ServiceRegistry::instance().find<CustomerRegister>()) {
                // The register is loaded again so that a customer it did not hold when the call
                // came in can now be matched.
                co_await customers->fetchCustomers();
                if (call && customers)
                    call->setCustomer(findLocalCustomer(digits));
            }
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("[CallerId] background lookup failed: ") + QString::fromUtf8(e.what());
    }
    if (call)
        call->setLookingUp(false);
}

void CallerIdService::showCallDialog(CallerIdCall* call)
{
    // The old call is remembered before it is overwritten and released only after dialogChanged,
    // when readers can already move to the new one.
    CallerIdCall* replaced = m_currentCall;
    m_dialogOpen = true;
    m_currentCall = call;
    ++m_dialogSeq;
    m_dialogTimer->start();
    emit dialogChanged();
    emit callShown(call);
    // A lookup still running for it follows it through a guarded pointer.
    if (replaced)
        replaced->deleteLater();
}

void CallerIdService::present(CallerIdCall* call)
{
    if (!m_peers.canTakeCall || m_peers.canTakeCall()) {
        showCallDialog(call);
        return;
    }
    // Only the newest call waits: one still waiting was missed.
    if (m_heldCall)
        missHeldCall();
    m_heldCall = call;
    m_heldSince = Clock::instance().now();
    qInfo().noquote() << QStringLiteral("[CallerId] a call waits until the cashier can take it");
}

void CallerIdService::offerHeldCall()
{
    if (!m_heldCall || (m_peers.canTakeCall && !m_peers.canTakeCall()))
        return;
    // A call waits as long as a dialog would stay open: after 44 seconds it is still shown, from
    // 45 on it is missed.
    if (m_heldSince.msecsTo(Clock::instance().now()) >= dialogMs) {
        missHeldCall();
        return;
    }
    CallerIdCall* call = m_heldCall;
    m_heldCall = nullptr;
    showCallDialog(call);
}

// Needs a waiting call; both callers check for one. A test call is discarded without an entry.
void CallerIdService::missHeldCall()
{
    CallerIdCall* call = m_heldCall;
    m_heldCall = nullptr;
    if (!call->isTest())
        addMissed(digitsOf(call->phone()), call->name());
    call->deleteLater();
}

void CallerIdService::closeCallDialog()
{
    if (m_dialogOpen)
        callDialogClosed(m_dialogSeq);
}

void CallerIdService::callDialogClosed(int seq)
{
    if (seq != m_dialogSeq || !m_dialogOpen)
        return;
    // The state is cleared before the signal, so a handler that reports the same close again
    // returns at the check above.
    m_dialogOpen = false;
    m_dialogTimer->stop();
    CallerIdCall* call = m_currentCall;
    m_currentCall = nullptr;
    emit dialogChanged();
    if (call)
        call->deleteLater();
}

void CallerIdService::startOrderFromDialog()
{
    if (!m_dialogOpen || !m_currentCall)
        return;
    // Both values are copied first, because closing the dialog clears m_currentCall.
    const std::optional<Customer> customer = m_currentCall->customer();
    const QString phone = m_currentCall->phone();
    closeCallDialog();
    startOrFor(customer, phone);
}

void CallerIdService::onCallResult(const QVariantMap& data)
{
    const QString digits = digitsOf(data.value(QStringLiteral("phone")).toString());
    if (digits.isEmpty())
        return;
    const bool onScreen
        = m_dialogOpen && m_currentCall && sameNumber(digitsOf(m_currentCall->phone()), digits);
    // The name is taken before closing clears the current call. The dialog's name comes first,
    // then the waiting call's, then the register's.
    std::optional<QString> name;
    if (onScreen)
        name = m_currentCall->name();
    if (onScreen)
        closeCallDialog();
    // A call still waiting for the cashier ended: missed, or taken elsewhere.
    if (m_heldCall && sameNumber(digitsOf(m_heldCall->phone()), digits)) {
        if (!name)
            name = m_heldCall->name();
        // Released directly and not through missHeldCall, which would list the call whatever its
        // status and count a missed one twice.
        m_heldCall->deleteLater();
        m_heldCall = nullptr;
    }
    if (data.value(QStringLiteral("status")).toString() != QLatin1String("missed"))
        return;
    if (!name)
        if (const auto customer = findLocalCustomer(digits))
            name = customer->name;
    addMissed(digits, name);
}

QList<MissedCall> CallerIdService::missedCalls() const
{
    auto* state = ServiceRegistry::instance().find<AppStateController>();
    return state ? MissedCall::fromList(state->missedCalls()) : QList<MissedCall>();
}

void CallerIdService::setMissedCalls(const QList<MissedCall>& calls)
{
    if (auto* state = ServiceRegistry::instance().find<AppStateController>())
        state->setMissedCalls(MissedCall::toList(calls));
}

void CallerIdService::addMissed(const QString& digits, const std::optional<QString>& name)
{
    if (!ServiceRegistry::instance().isRegistered<AppStateController>())
        return;
    QList<MissedCall> calls = missedCalls();
    MissedCall entry { digits, name, Clock::instance().now(), 1 };
    // A caller already listed moves to the top with a new time: a count of 2 becomes 3, and the
    // old name stays if this call has none.
    for (qsizetype i = 0; i < calls.size(); ++i) {
        if (!sameNumber(calls.at(i).phone, digits))
            continue;
        const MissedCall old = calls.takeAt(i);
        entry.name = name ? name : old.name;
        entry.count = old.count + 1;
        break;
    }
    calls.prepend(entry);
    // With 20 entries a new caller makes 21, and the oldest, at the end, drops out.
    while (calls.size() > MissedCall::maxEntries)
        calls.removeLast();
    setMissedCalls(calls);
    // The notice's button may be pressed after the service is gone, hence the guarded pointer.
    QPointer<CallerIdService> self(this);
    AppSnackbar::instance().showColoured(QStringLiteral("Missed call"),
        (name ? *name : QStringLiteral("+") + digits) + QStringLiteral(" called and nobody answered."),
        AppSnackbar::lightBackgroundFor(QStringLiteral("error")),
        AppSnackbar::darkForegroundFor(QStringLiteral("error")), missedNoticeMs, false, QStringLiteral("View"),
        [self] {
            if (self)
                self->showMissedCalls();
        });
}
