#include "CallerIdWiring.h"

#include "AppSnackbar.h"
#include "AttentionSources.h"
#include "CallerIdHost.h"
#include "CallerIdService.h"
#include "CompletionWaiter.h"
#include "FeedSettings.h"
#include "PosSettingsWiring.h"
#include "FloorSheets.h"
#include "LoginController.h"
#include "MqttService.h"
#include "Preferences.h"
#include "ServiceRegistry.h"

#include <QDebug>
#include <QPointer>
#include <QStringList>
#include <QVariant>

namespace {
// The app bar's missed-calls icon opens the service's dialog.
class CallerIdMissedCalls : public MissedCallsDialog {
public:
    explicit CallerIdMissedCalls(CallerIdService* service)
        : m_service(service)
    {
    }
    void showMissedCalls() override
    {
        if (m_service)
            m_service->showMissedCalls();
    }

private:
    QPointer<CallerIdService> m_service;
};

// The navigator sits above this library: reached by its registered name.
QObject* navigator()
{
    return ServiceRegistry::instance().lookup(QStringLiteral("appNavigator"));
}

// A login ends by itself (its PIN request and its wait for the branch
// settings are bounded); this only guards the wait.
constexpr qint64 kLoginChoiceLimitMs = 30000;

// Until the login on screen has chosen its first screen.
QCoro::Task<> untilLoginChose()
{
    const QPointer<LoginController> login = ServiceRegistry::instance().find<LoginController>();
    if (!login || !login->choosingFirstScreen())
        co_return;
    qInfo().noquote() << QStringLiteral("[CallerId] \"Start order\" waits for the login's first screen");
    CompletionWaiter waiter(kLoginChoiceLimitMs);
    QObject::connect(login, &LoginController::choosingFirstScreenChanged, &waiter, [&waiter, login] {
        if (!login || !login->choosingFirstScreen())
            waiter.complete();
    });
    QObject::connect(login, &QObject::destroyed, &waiter, [&waiter] { waiter.complete(); });
    co_await waiter.wait();
}

// Not before a login, over the login screen (also while it chooses the
// first screen) or over "Open Till": the cashier could not start an order.
bool cashierCanTakeCall()
{
    QObject* nav = navigator();
    const QString route = nav ? nav->property("currentRoute").toString() : QString();
    static const QStringList notYet { QString(), QStringLiteral("/"), QStringLiteral("/splash"),
        QStringLiteral("/login"), QStringLiteral("/till-opening") };
    return !notYet.contains(route);
}

void openOrTell(const QString& route)
{
    QObject* nav = navigator();
    if (!nav)
        return;
    bool opened = false;
    QMetaObject::invokeMethod(nav, "push", Q_RETURN_ARG(bool, opened), Q_ARG(QString, route), Q_ARG(QVariant, QVariant()));
    // Only "Open Till" holds selling back: the cashier is told why.
    if (!opened && nav->property("currentRoute").toString() == QLatin1String("/till-opening"))
        AppSnackbar::instance().showTitled(QStringLiteral("warning"), QStringLiteral("Open Till first"),
            QStringLiteral("The till must be opened before an order can start."), AppSnackbar::displayMs * 2);
}
}

namespace CallerIdWiring {

bool registered()
{
    return ServiceRegistry::instance().isRegistered<CallerIdService>();
}

QCoro::Task<> start()
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    if (registry.isRegistered<CallerIdService>())
        co_return;
    CallerIdPeers peers;
    peers.ensureTableSelected = [] { return TablePicker::ensureTableSelected(); };
    peers.currentRoute = [] {
        QObject* nav = navigator();
        return nav ? nav->property("currentRoute").toString() : QString();
    };
    peers.openRoute = &openOrTell;
    peers.untilSellingDecided = &untilLoginChose;
    peers.canTakeCall = &cashierCanTakeCall;
    peers.settings = PosSettingsWiring::feedSettings();
    auto* service = registry.put(
        new CallerIdService(registry.find<MqttService>(MqttService::registryTag()), std::move(peers)),
        { {}, true, {} });
    if (!registry.isRegistered<MissedCallsDialog>())
        registry.put<MissedCallsDialog>(new CallerIdMissedCalls(service), { {}, true, {} });
    CallerIdHost::instance().setService(service);
    // A call that waited is offered at each change of screen.
    if (QObject* nav = navigator())
        QObject::connect(nav, SIGNAL(historyChanged()), service, SLOT(offerHeldCall()));
    QPointer<CallerIdService> guard(service);
    auto starting = service->initialize();
    co_await std::move(starting);
}

QCoro::Task<> stop()
{
    if (QPointer<CallerIdService> service = ServiceRegistry::instance().find<CallerIdService>()) {
        auto stopping = service->stopBox();
        co_await std::move(stopping);
    }
}
}
