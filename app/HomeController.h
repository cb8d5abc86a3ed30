#pragma once

#include <QObject>

#include <functional>

class AppStateController;

// Fetches what the main screens show before the cashier opens them: the
// dining sections and the feature flags. It has no operations; its work
// runs once, when the composition root registers it.
class HomeController : public QObject {
    Q_OBJECT
public:
    // Starts a fetch of the dining sections; false when no source exists.
    using DiningFetch = std::function<bool()>;

    explicit HomeController(DiningFetch registeredFetch, DiningFetch createdFetch, QObject* parent = nullptr);

    // Both steps; neither waits for what it starts, neither throws.
    void start();

private:
    AppStateController* ensureAppState();
    void startDiningSections(AppStateController* state);
    static void startFeatureFlags(AppStateController* state);

    DiningFetch m_registeredFetch;
    DiningFetch m_createdFetch;
};
