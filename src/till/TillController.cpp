/*
 * Carries the till operations to the back office and keeps the one session that comes of them. The
 * operations share a shape: raise the busy flag through LoadingScope, await the API call, check
 * that the controller still exists, then read the answer with sessionIn() and store the outcome
 * with setSession(). addPettyCash() stops short of that: it reports success and leaves the held
 * session and its figures as they were. An answer that cannot be read is logged and turned into a
 * failed result, so callers need no catch for it.
 */
#include "TillController.h"

#include "ApiService.h"
#include "JsonKinds.h"
#include "ServiceRegistry.h"
#include "StoreInfoManager.h"

#include <QDebug>

namespace {
// The session in a successful answer's "data"; none when there is no data.
// Throws when the data is there but no readable session.
std::optional<TillSession> sessionIn(const ApiResponse& response)
{
    // No data and a JSON null both mean "no session", which is an ordinary answer and not an
    // error.
    if (!response.data || JsonKinds::isNull(*response.data))
        return std::nullopt;
    // toObject() on a list or plain value would give an empty object, so the wrong kind is
    // reported here as what it is.
    if (!response.data->isObject())
        JsonKinds::fail(QStringLiteral("data"), QStringLiteral("a map"), *response.data);
    return TillSession::fromJson(response.data->toObject());
}

void logError(const char* operation, const std::exception& e)
{
    qWarning().noquote() << QStringLiteral("[TillController] %1 error: %2")
                                .arg(QLatin1String(operation), QString::fromUtf8(e.what()));
}

// Lowers the busy flag however the operation ends.
struct LoadingScope {
    QPointer<TillController> owner;
    std::function<void(bool)> set;
    LoadingScope(TillController* c, std::function<void(bool)> setter)
        : owner(c)
        , set(std::move(setter))
    {
        set(true);
    }
    ~LoadingScope()
    {
        // The setter captures a bare controller pointer, so it may run only while the controller
        // exists. As a local of the coroutine the scope ends before the awaiting caller resumes,
        // which therefore finds the flag already lowered.
        if (owner)
            set(false);
    }
};
}

TillController::TillController(ApiService* api, QObject* parent)
    : QObject(parent)
    , m_api(api)
{
}

// Until this has run, a controller made without a client finds no session and reports failure for
// the other operations.
void TillController::onInit()
{
    if (!m_api)
        m_api = ServiceRegistry::instance().find<ApiService>();
}

QVariantMap TillController::currentSessionMap() const
{
    return m_session ? m_session->toJson().toVariantMap() : QVariantMap();
}

void TillController::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit isLoadingChanged();
}

void TillController::setSession(std::optional<TillSession> session)
{
    // None replacing none is silent. Any other call signals, even for a session with the same
    // figures, because records are not compared.
    if (!m_session && !session)
        return;
    m_session = std::move(session);
    emit currentSessionChanged();
}

QCoro::Task<> TillController::checkCurrentSession()
{
    QPointer<TillController> self(this);
    LoadingScope loading(this, [this](bool on) { setLoading(on); });
    if (!m_api) {
        setSession(std::nullopt);
        co_return;
    }
    const ApiResponse response = co_await m_api->getTillCurrent();
    // The controller can be destroyed during the wait; from here on members may be touched only
    // when self still points to it.
    if (!self)
        co_return;
    try {
        setSession(response.success ? sessionIn(response) : std::nullopt);
    } catch (const std::exception& e) {
        logError("checkCurrentSession", e);
        setSession(std::nullopt);
    }
}

QCoro::Task<bool> TillController::openTill(
    double openingBalance, double openingPettyCash, std::optional<QString> note)
{
    QPointer<TillController> self(this);
    LoadingScope loading(this, [this](bool on) { setLoading(on); });
    if (!m_api)
        co_return false;
    // Only a positive id is sent: 7 goes out as 7, while 0 or less goes out as no device.
    const int device = StoreInfoManager::deviceId();
    const std::optional<qint64> deviceId
        = device > 0 ? std::optional<qint64>(device) : std::nullopt;
    const ApiResponse response
        = co_await m_api->openTill(openingBalance, openingPettyCash, note, deviceId);
    if (!self)
        co_return false;
    try {
        std::optional<TillSession> session
            = response.success ? sessionIn(response) : std::nullopt;
        // A success that carries no session counts as a failure, and whatever session was held
        // before stays.
        if (!session)
            co_return false;
        setSession(std::move(session));
        co_return true;
    } catch (const std::exception& e) {
        logError("openTill", e);
        co_return false;
    }
}

// Raises the busy flag too, so the petty cash sheet's buttons are off
// while the entry is sent: one tap records once.
QCoro::Task<bool> TillController::addPettyCash(
    QString type, double amount, QString reason, std::optional<QString> note)
{
    QPointer<TillController> self(this);
    LoadingScope loading(this, [this](bool on) { setLoading(on); });
    if (!m_api)
        co_return false;
    const ApiResponse response = co_await m_api->addTillPettyCash(type, amount, reason, note);
    co_return self && response.success;
}

QCoro::Task<std::optional<TillSession>> TillController::closeTill(double closingBalance,
    double closingPettyCash, std::optional<QString> note,
    std::optional<QString> discrepancyReason)
{
    QPointer<TillController> self(this);
    LoadingScope loading(this, [this](bool on) { setLoading(on); });
    if (!m_api)
        co_return std::nullopt;
    const ApiResponse response
        = co_await m_api->closeTill(closingBalance, closingPettyCash, note, discrepancyReason);
    if (!self)
        co_return std::nullopt;
    try {
        std::optional<TillSession> closed
            = response.success ? sessionIn(response) : std::nullopt;
        // sessionIn() throws before this line is reached, so an unreadable answer leaves the held
        // session in place. The closed record goes to the caller alone; the controller does not
        // keep it.
        if (closed)
            setSession(std::nullopt);
        co_return closed;
    } catch (const std::exception& e) {
        logError("closeTill", e);
        co_return std::nullopt;
    }
}
