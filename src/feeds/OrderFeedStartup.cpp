/*
 * Brings up the live feeds after a login, in steps that each need the one before: a user with a
 * branch, a connection, then the handlers on it. feedSteps() does the work, and the public
 * function catches what escapes it. The service registry is the shared state: it tells whether a
 * start already happened and hands over a connection made earlier. Other code runs during each
 * co_await, so the connection and the order handler are held as QPointer and tested again
 * afterwards.
 */
#include "OrderFeedStartup.h"

#include "AppStateController.h"
#include "DeviceController.h"
#include "EnvironmentConfig.h"
#include "MqttService.h"
#include "OrderMqttHandler.h"
#include "ServiceRegistry.h"
#include "TableMqttHandler.h"

#include <QPointer>
#include <QDebug>

namespace {
void print(const QString& line)
{
    qInfo().noquote() << line;
}

// The caller does not await this task, so a failed load is reported by the catch in here.
QCoro::Task<> startFeatureFlags(AppStateController* state)
{
    try {
        auto task = state->loadFeatureFlags();
        co_await std::move(task);
    } catch (const std::exception& e) {
        print(QStringLiteral("[CallerId] could not start from MQTT init: ")
            + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> feedSteps(OrderFeedServices services)
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    if (registry.isRegistered<OrderMqttHandler>()) {
        print(QStringLiteral("ℹ️ OrderMqttHandler already initialized"));
        co_return;
    }
    const std::optional<FeedUser> user
        = services.currentUser ? services.currentUser() : std::nullopt;
    if (!user) {
        print(QStringLiteral("❌ AuthController not registered - cannot start the MQTT connection"));
        co_return;
    }
    // Ends the start before anything is registered, so a later login can run it from the top.
    if (!user->exists || user->branchId <= 0) {
        print(QStringLiteral("⚠️ No branch id available (user: %1, name: %2, branch id: %3) - "
                             "MQTT topics not subscribed")
                  .arg(user->exists ? QStringLiteral("yes") : QStringLiteral("no"), user->name)
                  .arg(user->branchId));
        co_return;
    }

    // Stays null when a connection was already registered. Only one made here is connected below;
    // an existing one keeps its own connect attempts.
    MqttService* created = nullptr;
    if (!registry.isRegistered<MqttService>(MqttService::registryTag())) {
        print(QStringLiteral("⚠️ No MQTT service from the login screen (automatic login, a "
                             "restored login or a failed connection) - creating one"));
        // Registered before it connects, like the login screen's.
        created = registry.put<MqttService>(new MqttService(registry.find<DeviceController>()),
            { MqttService::registryTag(), true, {} });
    }
    // A sign-out while the feeds start deletes the connection.
    QPointer<MqttService> mqtt = registry.find<MqttService>(MqttService::registryTag());
    // Registered before anything waits on the broker, so the bell and the
    // app bar, built meanwhile, find it and follow its orders.
    auto* made = new OrderMqttHandler(mqtt, services.orderHooks, services.settings, services.sound);
    QPointer<OrderMqttHandler> orders
        = registry.put<OrderMqttHandler>(made, { {}, true, QStringLiteral("orderMqttHandler") });
    if (orders != made) {
        print(QStringLiteral("ℹ️ OrderMqttHandler already initialized"));
        co_return;
    }
    // Waits at most 30 s. A failed attempt is repeated in the background, so the order handler is
    // set up with or without a connection.
    if (created) {
        auto task2 = created->initializeMqtt();
        co_await std::move(task2);
    }
    if (mqtt && !mqtt->isReady())
        print(QStringLiteral("⚠️ MQTT not connected - order notifications will not work (broker "
                             "%1:%2)")
                  .arg(EnvironmentConfig::mqttBrokerHost())
                  .arg(EnvironmentConfig::mqttPort()));

    if (mqtt && orders) {
        auto task3 = orders->initialize();
        co_await std::move(task3);
    }
    // Either pointer can have become null during the waits. A handler left without a connection is
    // taken out of the registry, because its entry would make the next start stop at the first
    // check.
    if (!mqtt || !orders) {
        if (orders)
            registry.remove<OrderMqttHandler>({}, true);
        co_return;
    }

    // Caught here so that a relay that fails to start does not hold back the flags and the table
    // handler.
    try {
        if (services.startOutletRelay)
            services.startOutletRelay();
    } catch (const std::exception& e) {
        print(QStringLiteral("Cloud Kitchen orders did not start: ") + QString::fromUtf8(e.what()));
    }

    print(QStringLiteral("✅ OrderMqttHandler initialized for branch %1").arg(user->branchId));

    try {
        if (auto* state = registry.find<AppStateController>())
            startFeatureFlags(state);
        else
            print(QStringLiteral("[CallerId] AppStateController not registered yet - the home "
                                 "screen will ask for the add-on flags"));
    } catch (const std::exception& e) {
        print(QStringLiteral("[CallerId] could not start from MQTT init: ")
            + QString::fromUtf8(e.what()));
    }

    if (mqtt && !registry.isRegistered<TableMqttHandler>()) {
        auto* tables = new TableMqttHandler(mqtt, services.refreshTables);
        auto task4 = tables->initialize();
        co_await std::move(task4);
        registry.put<TableMqttHandler>(tables, { {}, true, {} });
    }
}
}

QCoro::Task<> initializeOrderMqttHandler(OrderFeedServices services)
{
    try {
        // The services move into the coroutine's own frame, so they stay alive across the waits
        // after the caller's copy is gone.
        auto task5 = feedSteps(std::move(services));
        co_await std::move(task5);
    } catch (const std::exception& e) {
        print(QStringLiteral("Failed to initialize Order MQTT Handler: ")
            + QString::fromUtf8(e.what()));
    }
}
