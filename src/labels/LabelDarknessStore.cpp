/*
 * Keeps the print darkness as a number in the preferences store. Saving pulls a number into range,
 * while loading drops one that is out of range and returns none.
 */
#include "LabelDarknessStore.h"

#include "Preferences.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace labelprint {

QCoro::Task<std::optional<int>> LabelDarknessStore::load()
{
    const QJsonValue stored = Preferences::instance().value(key);
    if (stored.isUndefined() || stored.isNull())
        co_return std::nullopt;
    const double value = stored.toDouble(std::nan(""));
    // Both checks come before the conversion to int, which then cannot overflow: 7 passes, 7.5 is
    // logged and dropped, 16 is dropped silently.
    if (!stored.isDouble() || value != std::trunc(value)) {
        qWarning().noquote() << QStringLiteral(
                                    "LabelDarknessStore: could not read print darkness: ")
                + QStringLiteral("the saved value is not a whole number");
        co_return std::nullopt;
    }
    if (value < 0 || value > maximum)
        co_return std::nullopt;
    co_return int(value);
}

QCoro::Task<bool> LabelDarknessStore::save(std::optional<int> darkness)
{
    Preferences& prefs = Preferences::instance();
    if (!darkness)
        co_return prefs.remove(key);
    co_return prefs.setInt(key, std::clamp(*darkness, 0, maximum));
}

} // namespace labelprint
