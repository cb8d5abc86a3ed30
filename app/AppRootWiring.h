#pragma once

class AppNavigator;
class AppRootController;
class QQuickWindow;
struct StartupHooks;

// Puts the application root in place: the navigator (registered, exposed to
// QML as "appNavigator") following the staff session, the live feeds after a
// login, the root's lifecycle and close handling, then the splash screen.
namespace AppRootWiring {
AppNavigator* registerNavigator();
AppRootController* install(QQuickWindow* window, StartupHooks& hooks);
// The splash screen as the root's home.
void showSplash(AppNavigator* navigator);
// The live feeds' start after a login, over the registered staff session.
void startFeedsAfterLogin();
}
