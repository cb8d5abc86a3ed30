/*
 * Each getter asks the preferences anew and keeps no copy of the answer; the object holds just a
 * reference, so the Preferences passed in must outlive it.
 */
#include "FeedSettings.h"

#include "PosSettingsKeys.h"
#include "Preferences.h"

PreferenceFeedSettings::PreferenceFeedSettings(Preferences& preferences)
    : m_preferences(preferences)
{
}

bool PreferenceFeedSettings::autoPrintKot() const
{
    return m_preferences.getBool(PosSettingsKeys::kAutoPrint, false);
}

bool PreferenceFeedSettings::aggregatorSound() const
{
    return m_preferences.getBool(PosSettingsKeys::kSound, true);
}

bool PreferenceFeedSettings::showHoldButton() const
{
    return m_preferences.getBool(PosSettingsKeys::kHold, true);
}
