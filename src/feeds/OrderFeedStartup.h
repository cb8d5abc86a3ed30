#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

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
};

// Starts the live feeds after a login, once per process: the shared MQTT
// connection, the order handler, the outlet relay, the feature flags and
// the table handler. Never throws.
QCoro::Task<> initializeOrderMqttHandler(OrderFeedServices services);
