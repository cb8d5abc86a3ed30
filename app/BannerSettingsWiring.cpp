/*
 * Registers the banner settings controller together with an adapter that answers the home screen's
 * reads from it. The adapter holds no settings of its own: each getter looks the controller up
 * again and falls back to a default when none is registered. Those same lookups hook the
 * controller's change signal up to the adapter's own.
 */
#include "BannerSettingsWiring.h"

#include "BannerFileDialog.h"
#include "BannerSettings.h"
#include "Preferences.h"
#include "ServiceRegistry.h"
#include "SettingsController.h"

#include <QPointer>

namespace {
// The home screen's view of whichever banner settings controller is
// registered, so a change on the page shows on the idle screen at once.
class RegisteredBannerSettings : public BannerSettings {
public:
    QString bannerType() const override
    {
        SettingsController* c = current();
        return c ? c->bannerType() : SettingsController::kSlideshow;
    }
    int slideDuration() const override
    {
        SettingsController* c = current();
        return c ? c->slideDuration() : 5;
    }
    QStringList bannerImages() const override
    {
        SettingsController* c = current();
        return c ? c->bannerImages() : QStringList();
    }
    QString bannerVideo() const override
    {
        SettingsController* c = current();
        return c ? c->bannerVideo() : QString();
    }

private:
    SettingsController* current() const
    {
        SettingsController* c = registry().find<SettingsController>();
        // Connects once per controller; without this check every getter call would add a
        // connection and one change would emit changed() many times. The QPointer turns null when
        // its controller is destroyed, so a successor is connected at the next read.
        if (c && c != m_watched) {
            m_watched = c;
            QObject::connect(c, &SettingsController::bannerChanged, this, &BannerSettings::changed);
        }
        return c;
    }
    mutable QPointer<SettingsController> m_watched;
};
}

namespace BannerSettingsWiring {

void registerController(Preferences& preferences)
{
    if (!registry().find<SettingsController>())
        registry().put(new SettingsController(preferences, std::make_shared<BannerFileDialog>()));
    registry().put<BannerSettings>(new RegisteredBannerSettings, { .permanent = true });
}

SettingsController* controller()
{
    if (!registry().find<SettingsController>())
        registerController(Preferences::instance());
    return registry().find<SettingsController>();
}
}
