/*
 * Makes the single relay controller on the first call and registers the objects through which the
 * bell, the incoming-order source and the orders screen see it. The two adapters here keep no
 * copies: they forward reads to the relay and turn its signals into their own changed signal.
 * Later calls return the registered controller and leave their arguments unused.
 */
#include "OutletRelayWiring.h"

#include "AlertSound.h"
#include "AppNavigator.h"
#include "AttentionSources.h"
#include "CloudKitchenOrders.h"
#include "FeedSettings.h"
#include "PosSettingsWiring.h"
#include "RelayIncomingSource.h"
#include "OrdersRelayTab.h"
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
    // Not owned and not checked for null: the relay is registered permanently, and before this
    // adapter is made.
    OutletRelayController* m_relay;
};

// The orders screen's cloud-kitchen tab over the relay.
class OutletRelayOrdersTab : public OrdersRelayTab {
public:
    explicit OutletRelayOrdersTab(OutletRelayController* relay)
        : m_relay(relay)
    {
        connect(relay, &OutletRelayController::ordersChanged, this, &OrdersRelayTab::changed);
        // paired() can change while the orders stay the same, so pairing has to raise changed as
        // well.
        connect(relay, &OutletRelayController::pairingChanged, this, &OrdersRelayTab::changed);
    }
    bool paired() const override { return m_relay->isPaired(); }
    int pendingCount() const override { return m_relay->pendingCount(); }
    QUrl content() const override { return QUrl(QStringLiteral("qrc:/Brelvo/Delivery/qml/CloudKitchenOrdersTab.qml")); }
    // Starts the reconcile without waiting for its end; the local only takes the returned value.
    void reconcile() override { auto reconciling = m_relay->reconcile(); }

private:
    OutletRelayController* m_relay;
};
}

OutletRelayController* outletRelayController(std::shared_ptr<AlertSound> sound, std::shared_ptr<FeedSettings> settings)
{
    auto& registry = ServiceRegistry::instance();
    if (registry.isRegistered<OutletRelayController>())
        return registry.find<OutletRelayController>();
    // Reached only by the call that makes the relay, so the defaults replace what that one caller
    // left out.
    if (!sound)
        sound = std::make_shared<QtAlertSound>();
    if (!settings)
        settings = PosSettingsWiring::feedSettings();
    // Comes before the adapters, which take this pointer in their constructors.
    auto* relay = registry.put(new OutletRelayController(std::move(sound), std::move(settings)), { {}, true, {} });
    // An interface that already has an entry keeps it, here and in the two checks below.
    if (!registry.isRegistered<RelayAttention>())
        registry.put<RelayAttention>(new OutletRelayAttention(relay), { {}, true, {} });
    if (!registry.isRegistered<IncomingRelaySource>())
        registry.put<IncomingRelaySource>(new RelayIncomingSource(relay), { {}, true, {} });
    if (!registry.isRegistered<OrdersRelayTab>())
        registry.put<OrdersRelayTab>(new OutletRelayOrdersTab(relay), { {}, true, {} });
    CloudKitchenOrders::setPageOpener([](qint64 orderId) {
        if (auto* navigator = ServiceRegistry::instance().find<AppNavigator>())
            navigator->push(QStringLiteral("/cloud-kitchen-order"), QVariantMap { { QStringLiteral("orderId"), orderId } });
    });
    return relay;
}

void startOutletRelay(std::shared_ptr<AlertSound> sound, std::shared_ptr<FeedSettings> settings)
{
    OutletRelayController* relay = outletRelayController(std::move(sound), std::move(settings));
    auto starting = relay->start();
}
