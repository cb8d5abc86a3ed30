/*
 * Loads and saves the label printer's language and resolution as two separate preference entries.
 * Unusable values read as defaults, and only a language of the wrong type is logged.
 */
#include "LabelLanguageStore.h"

#include "Preferences.h"

#include <QDebug>

namespace labelprint {

QCoro::Task<LabelLanguage> LabelLanguageStore::loadLanguage()
{
    const QJsonValue stored = Preferences::instance().value(languageKey);
    if (stored.isUndefined() || stored.isNull())
        co_return LabelLanguage::fromId(std::nullopt);
    if (!stored.isString()) {
        qWarning().noquote() << QStringLiteral("LabelLanguageStore: could not read language: ")
                + QStringLiteral("the saved value is not text");
        co_return LabelLanguage(LabelLanguage::escPos);
    }
    co_return LabelLanguage::fromId(stored.toString());
}

QCoro::Task<bool> LabelLanguageStore::saveLanguage(LabelLanguage language)
{
    // The id is stored, not the enum number, so reordering the enum leaves saved settings valid.
    co_return Preferences::instance().setString(languageKey, language.id());
}

QCoro::Task<int> LabelLanguageStore::loadDpi()
{
    const QJsonValue stored = Preferences::instance().value(dpiKey);
    // 300 saved as text fails the type check and 300.5 converts to 0, so both end up as 203.
    const int dpi = stored.isDouble() ? stored.toInt(0) : 0;
    co_return dpi == 300 ? 300 : 203;
}

QCoro::Task<bool> LabelLanguageStore::saveDpi(int dpi)
{
    co_return Preferences::instance().setInt(dpiKey, dpi);
}

} // namespace labelprint
