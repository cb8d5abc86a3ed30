/*
 * Keeps the layout and hold settings in memory, follows the preferences store and turns a layout
 * name into the bars to show. Each name passes through normalised, so the rest of the code handles
 * four values only. The changed signal tells readers to ask again.
 */
#include "CategoryLayoutSettings.h"

#include "PosSettingsKeys.h"
#include "Preferences.h"

#include <QDebug>

CategoryLayoutSettings::CategoryLayoutSettings(Preferences& preferences, QObject* parent)
    : QObject(parent)
    , m_preferences(&preferences)
{
    load();
    connect(&preferences, &Preferences::changed, this, [this](const QString& key) {
        // Other preference keys are ignored, so unrelated saves cause no reload.
        if (key == PosSettingsKeys::kLayout || key == PosSettingsKeys::kHold)
            load();
    });
}

void CategoryLayoutSettings::load()
{
    const QString layout = normalised(m_preferences->getString(PosSettingsKeys::kLayout));
    const bool hold = m_preferences->getBool(PosSettingsKeys::kHold, true);
    // Before the first load m_layout is empty, which normalised cannot return, so that load does
    // not stop here.
    if (layout == m_layout && hold == m_showHold)
        return;
    m_layout = layout;
    m_showHold = hold;
    emit changed();
}

QString CategoryLayoutSettings::normalised(const QString& value)
{
    // The match is exact and case-sensitive: "Auto" becomes "vertical".
    if (value == QLatin1String("horizontal") || value == QLatin1String("both")
        || value == QLatin1String("auto"))
        return value;
    return QStringLiteral("vertical");
}

void CategoryLayoutSettings::setCategoryLayout(const QString& value)
{
    // The value is stored before the write, so a reload caused by that write finds it unchanged
    // and sends no second signal.
    m_layout = normalised(value);
    emit changed();
    if (m_preferences && !m_preferences->setString(PosSettingsKeys::kLayout, m_layout))
        qWarning().noquote() << QStringLiteral("Error saving pos_category_layout setting: ")
                + m_preferences->lastError();
}

CategoryLayoutSettings::Bars CategoryLayoutSettings::resolveCategoryLayout(
    const QString& layout, int count, double width)
{
    const QString value = normalised(layout);
    // At width 999 the strip stands alone; at 1000 the side list shows, joined by the strip from
    // 13 categories on.
    if (value == QLatin1String("auto"))
        return width < kAutoSideWidth ? Bars { true, false } : Bars { count > kAutoStripAbove, true };
    return { value == QLatin1String("horizontal") || value == QLatin1String("both"),
        value == QLatin1String("vertical") || value == QLatin1String("both") };
}
