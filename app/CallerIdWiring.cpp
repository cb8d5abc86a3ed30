#include "CallerIdWiring.h"

#include "AttentionSources.h"
#include "CallerIdHost.h"
#include "CallerIdService.h"
#include "CustomersWiring.h"
#include "FeedSettings.h"
#include "PosSettingsWiring.h"
#include "FloorSheets.h"
#include "MqttService.h"
#include "Preferences.h"
#include "ServiceRegistry.h"

#include <QPointer>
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
    peers.openRoute = [](const QString& route) {
        if (QObject* nav = navigator())
            QMetaObject::invokeMethod(nav, "push", Q_ARG(QString, route), Q_ARG(QVariant, QVariant()));
    };
    peers.settings = PosSettingsWiring::feedSettings();
    peers.customerForms = CustomersWiring::customerForms();
    auto* service = registry.put(
        new CallerIdService(registry.find<MqttService>(MqttService::registryTag()), std::move(peers)),
        { {}, true, {} });
    if (!registry.isRegistered<MissedCallsDialog>())
        registry.put<MissedCallsDialog>(new CallerIdMissedCalls(service), { {}, true, {} });
    CallerIdHost::instance().setService(service);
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
