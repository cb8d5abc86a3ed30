#pragma once

#include "IncomingRelaySource.h"

class OutletRelayController;

// The relayed orders as the incoming-orders panel lists them, with the
// relay's own card.
class RelayIncomingSource : public IncomingRelaySource {
public:
    explicit RelayIncomingSource(OutletRelayController* relay);
    QVariantList pendingOrders() const override;
    int pendingCount() const override;
    void stopAlert() override;
    void resumeAlert() override;
    QUrl card() const override;

private:
    OutletRelayController* m_relay;
};
