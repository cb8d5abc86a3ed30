#pragma once

#include <memory>

class AlertSound;
class FeedSettings;
class OutletRelayController;

// The one relay controller, registered permanently on first use together
// with what the app bar's bell reads of it.
OutletRelayController* outletRelayController(
    std::shared_ptr<AlertSound> sound = {}, std::shared_ptr<FeedSettings> settings = {});

// The feed start-up's hook: finds or creates the controller and starts it
// without waiting.
void startOutletRelay(std::shared_ptr<AlertSound> sound, std::shared_ptr<FeedSettings> settings);
