#pragma once

#include <QString>

#include <functional>

// Demo-outlet builds: the build flag, the chosen demo outlet type and the
// reset of the login data for a fresh demo start.
class DemoModeService {
public:
    static QString selectedOutletTypeKey() { return QStringLiteral("demo_selected_outlet_type"); }

    // The environment file's DEMO_MODE is "true" (any case); false when no
    // environment file is loaded.
    static bool isDemoBuild();
    static void saveSelectedOutletType(const QString& type);
    // Runs the caller's cleanup first (its error text, empty when it went
    // well); when it fails the error comes back and the login data stays.
    // Then removes "auth_token", "user_data", "branch_id", "user_mobile" and
    // "demo_selected_outlet_type" from the preferences.
    static QString resetForDemo(const std::function<QString()>& cleanup = {});
};
