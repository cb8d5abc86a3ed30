#pragma once

class Preferences;
class SettingsController;

// The idle banner's settings, registered at start-up for the whole run,
// and the view the home screen's banner reads them through.
namespace BannerSettingsWiring {
void registerController(Preferences& preferences);
// The registered controller; registered (and loaded) when missing.
SettingsController* controller();
}
