#pragma once

#include <QString>

#include "OrderMqttHandler.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class AlertSound;
class FeedSettings;

// The logged-in staff member as the feeds see it.
struct FeedUser {
    bool exists = false;
    QString name;
    qint64 branchId = 0;
};

// What the feed start-up needs from subsystems above it; the composition
// root fills them.
struct OrderFeedServices {
    // None: no staff session controller is registered.
    std::function<std::optional<FeedUser>()> currentUser;
    // Registers the outlet relay when missing and starts it without waiting;
    // empty while the relay is not built.
    std::function<void()> startOutletRelay;
    // The order handler's reloads, printing and store.
    OrderFeedHooks orderHooks;
    std::shared_ptr<FeedSettings> settings;
    std::shared_ptr<AlertSound> sound;
    // The tables of every dining section reloaded, without waiting.
    std::function<void()> refreshTables;
};

// Starts the live feeds after a login, once per process: the shared MQTT
// connection, the order handler, the outlet relay, the feature flags and
// the table handler. Never throws.
QCoro::Task<> initializeOrderMqttHandler(OrderFeedServices services);
