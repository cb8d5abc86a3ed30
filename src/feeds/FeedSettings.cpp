#include "FeedSettings.h"

#include "Preferences.h"

PreferenceFeedSettings::PreferenceFeedSettings(Preferences& preferences)
    : m_preferences(preferences)
{
}

bool PreferenceFeedSettings::autoPrintKot() const
{
    return m_preferences.getBool(QStringLiteral("auto_print_kot_mqtt"), false);
}

bool PreferenceFeedSettings::aggregatorSound() const
{
    return m_preferences.getBool(QStringLiteral("aggregator_notification_sound"), true);
}

bool PreferenceFeedSettings::showHoldButton() const
{
    return m_preferences.getBool(QStringLiteral("show_hold_button"), true);
}
