#include "OutletRelayWiring.h"

#include "AlertSound.h"
#include "AttentionSources.h"
#include "FeedSettings.h"
#include "OutletRelayController.h"
#include "Preferences.h"
#include "ServiceRegistry.h"

#include <QDebug>

namespace {
// The bell counts the relayed orders that need attention.
class OutletRelayAttention : public RelayAttention {
public:
    explicit OutletRelayAttention(OutletRelayController* relay)
        : m_relay(relay)
    {
        connect(relay, &OutletRelayController::ordersChanged, this, &RelayAttention::changed);
    }
    int pendingCount() const override { return m_relay->pendingCount(); }

private:
    OutletRelayController* m_relay;
};
}

OutletRelayController* outletRelayController(std::shared_ptr<AlertSound> sound, std::shared_ptr<FeedSettings> settings)
{
    auto& registry = ServiceRegistry::instance();
    if (registry.isRegistered<OutletRelayController>())
        return registry.find<OutletRelayController>();
    if (!sound)
        sound = std::make_shared<QtAlertSound>();
    if (!settings)
        settings = std::make_shared<PreferenceFeedSettings>(Preferences::instance());
    auto* relay = registry.put(new OutletRelayController(std::move(sound), std::move(settings)), { {}, true, {} });
    if (!registry.isRegistered<RelayAttention>())
        registry.put<RelayAttention>(new OutletRelayAttention(relay), { {}, true, {} });
    return relay;
}

void startOutletRelay(std::shared_ptr<AlertSound> sound, std::shared_ptr<FeedSettings> settings)
{
    OutletRelayController* relay = outletRelayController(std::move(sound), std::move(settings));
    auto starting = relay->start();
}
