#include "DemoModeService.h"

#include "EnvironmentConfig.h"
#include "Preferences.h"

bool DemoModeService::isDemoBuild()
{
    return EnvironmentConfig::isDemoBuild();
}

void DemoModeService::saveSelectedOutletType(const QString& type)
{
    Preferences::instance().setString(selectedOutletTypeKey(), type);
}

QString DemoModeService::resetForDemo(const std::function<QString()>& cleanup)
{
    if (cleanup) {
        const QString error = cleanup();
        if (!error.isEmpty())
            return error;
    }
    Preferences& prefs = Preferences::instance();
    for (const QString& key : { QStringLiteral("auth_token"), QStringLiteral("user_data"),
             QStringLiteral("branch_id"), QStringLiteral("user_mobile"), selectedOutletTypeKey() })
        prefs.remove(key);
    return {};
}
