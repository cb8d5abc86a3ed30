#include "OutletRelayWiring.h"

#include "AlertSound.h"
#include "AttentionSources.h"
#include "FeedSettings.h"
#include "IncomingRelaySource.h"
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

// The relayed orders as the incoming-orders panel lists them.
class OutletRelayIncoming : public IncomingRelaySource {
public:
    explicit OutletRelayIncoming(OutletRelayController* relay)
        : m_relay(relay)
    {
        connect(relay, &OutletRelayController::ordersChanged, this, &IncomingRelaySource::changed);
    }
    QVariantList pendingOrders() const override
    {
        QVariantList orders;
        for (const RelayOrder& order : m_relay->pendingOrders()) {
            QStringList detail;
            for (const QString& part : { order.sourceText, RelayOrderLabels::orderTypeLabel(order) })
                if (!part.isEmpty())
                    detail << part;
            orders << QVariantMap {
                { "id", order.id },
                { "heading", order.branchName.isEmpty() ? QStringLiteral("Brand %1").arg(order.branchId) : order.branchName },
                { "serial", order.orderSerialNo },
                { "detail", detail.join(QStringLiteral("  ·  ")) },
                { "scheduled", order.scheduledLabel().value_or(QString()) },
                { "itemsText", order.itemsCount ? QString::number(*order.itemsCount) + (*order.itemsCount == 1 ? QStringLiteral(" item") : QStringLiteral(" items")) : QString() },
                { "total", order.totalDisplay() },
            };
        }
        return orders;
    }
    int pendingCount() const override { return m_relay->pendingCount(); }
    void stopAlert() override { m_relay->stopAlert(); }
    void resumeAlert() override { m_relay->resumeAlert(); }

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
    if (!registry.isRegistered<IncomingRelaySource>())
        registry.put<IncomingRelaySource>(new OutletRelayIncoming(relay), { {}, true, {} });
    return relay;
}

void startOutletRelay(std::shared_ptr<AlertSound> sound, std::shared_ptr<FeedSettings> settings)
{
    OutletRelayController* relay = outletRelayController(std::move(sound), std::move(settings));
    auto starting = relay->start();
}
