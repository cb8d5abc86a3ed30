/*
 * Loads and saves the label stock by its id, with gap stock as the answer for a value that cannot
 * be used.
 */
#include "LabelMediaStore.h"

#include "Preferences.h"

#include <QDebug>

namespace labelprint {

QCoro::Task<LabelMedia> LabelMediaStore::load()
{
    const QJsonValue stored = Preferences::instance().value(key);
    if (stored.isUndefined() || stored.isNull())
        co_return LabelMedia::fromId(std::nullopt);
    // Wrong types are logged here; text that matches no id falls back silently in fromId.
    if (!stored.isString()) {
        qWarning().noquote() << QStringLiteral("LabelMediaStore: could not read media type: ")
                + QStringLiteral("the saved value is not text");
        co_return LabelMedia(LabelMedia::gap);
    }
    co_return LabelMedia::fromId(stored.toString());
}

QCoro::Task<bool> LabelMediaStore::save(LabelMedia media)
{
    co_return Preferences::instance().setString(key, media.id());
}

} // namespace labelprint
