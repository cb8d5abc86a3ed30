/*
 * Starts the early loads for the main screens in two independent steps. The dining sections come
 * first, through the two fetch functions given to the constructor, and then the feature flags. A
 * standard exception in the first step is logged and does not keep the second from running.
 */
#include "HomeController.h"

#include "AppStateController.h"
#include "ServiceRegistry.h"

#include <QDebug>

#include <exception>

HomeController::HomeController(DiningFetch registeredFetch, DiningFetch createdFetch, QObject* parent)
    : QObject(parent)
    , m_registeredFetch(std::move(registeredFetch))
    , m_createdFetch(std::move(createdFetch))
{
}

void HomeController::start()
{
    AppStateController* state = nullptr;
    try {
        state = ensureAppState();
        startDiningSections(state);
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("⚠️ HomeController: Error initializing dining sections: ")
                + QString::fromLocal8Bit(e.what());
    }
    // Looked up again instead of reusing the local pointer, which stays null if the first step
    // failed early; startFeatureFlags() accepts null.
    startFeatureFlags(ServiceRegistry::instance().find<AppStateController>());
}

AppStateController* HomeController::ensureAppState()
{
    auto& registry = ServiceRegistry::instance();
    if (auto* state = registry.find<AppStateController>())
        return state;
    qWarning().noquote() << QStringLiteral("⚠️ AppStateController not registered! Registering now...");
    // Registered as permanent, and the registry's own pointer is returned for use.
    return registry.put<AppStateController>(new AppStateController, { .permanent = true });
}

void HomeController::startDiningSections(AppStateController* state)
{
    qInfo().noquote() << QStringLiteral("🏢 HomeController: Current hasDiningTables = ")
            + (state->hasDiningTables() ? QStringLiteral("true") : QStringLiteral("false"));
    // Each function is tested before the call, because calling an empty std::function throws. The
    // second is tried only when the first is absent or returns false.
    if (m_registeredFetch && m_registeredFetch()) {
        qInfo().noquote() << QStringLiteral("🏢 HomeController: Initiated dining sections fetch");
        return;
    }
    if (m_createdFetch && m_createdFetch())
        qInfo().noquote() << QStringLiteral("🏢 HomeController: Created and initiated dining sections controller");
}

void HomeController::startFeatureFlags(AppStateController* state)
{
    if (!state)
        return;
    // Started one after the other; each runs on by itself.
    try {
        // An exception thrown directly by one call skips those after it and is dropped without a
        // log line.
        state->loadFeatureFlags();
        state->checkProductionPlans();
        state->checkTodayAppointments();
    } catch (...) {
    }
}
