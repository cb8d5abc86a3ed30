/*
 * Loads and saves the roll format through the shared preferences. Loading reads each key through a
 * small reader that remembers the first complaint, then accepts the format only as a whole: one
 * bad key or a failed isValid gives the default. Saving writes field by field and stops at the
 * first failure.
 */
#include "RollFormatStore.h"

#include "Preferences.h"

#include <QDebug>

#include <cmath>

namespace {

// Reads the stored keys one by one; the first that holds the wrong kind
// leaves its complaint in error.
struct RollFormatReader {
    const Preferences& prefs;
    QString error;

    double length(const QString& key, double fallback)
    {
        const QJsonValue value = prefs.value(key);
        // An absent or null key is no error; it takes the fallback without a complaint.
        if (value.isUndefined() || value.isNull())
            return fallback;
        if (!value.isDouble()) {
            // Only the first complaint is kept, so a later bad key does not overwrite it.
            if (error.isEmpty())
                error = QStringLiteral("\"%1\" is not a number").arg(key);
            return fallback;
        }
        return value.toDouble();
    }

    int count(const QString& key, int fallback)
    {
        // When length has already complained it returns the fallback, which is whole, so the
        // checks below add no second complaint.
        const double n = length(key, fallback);
        // A value such as 2.5 is refused rather than cut to 2, NaN fails the first test, and the
        // size bound keeps the cast to int in range.
        if (n != std::trunc(n) || std::abs(n) > 1e6) {
            if (error.isEmpty())
                error = QStringLiteral("\"%1\" is not a whole number").arg(key);
            return fallback;
        }
        return int(n);
    }
};

} // namespace

namespace labelprint {

QCoro::Task<RollFormat> RollFormatStore::load()
{
    const RollFormat fallback = RollFormat::defaultFormat();
    RollFormatReader read { Preferences::instance(), {} };
    const RollFormat stored { .labelWidthMm = read.length(widthKey, fallback.labelWidthMm),
        .labelHeightMm = read.length(heightKey, fallback.labelHeightMm),
        .columns = read.count(columnsKey, fallback.columns),
        .gapMm = read.length(gapKey, fallback.gapMm),
        .rowGapMm = read.length(rowGapKey, fallback.rowGapMm),
        .shiftXMm = read.length(shiftKey, fallback.shiftXMm) };
    if (!read.error.isEmpty()) {
        qWarning().noquote() << QStringLiteral(
                                    "RollFormatStore: could not read saved roll format: ")
                + read.error;
        co_return fallback;
    }
    // Values of the right kind can still be out of range: 7 columns read without error but give
    // the default here.
    co_return stored.isValid() ? stored : fallback;
}

QCoro::Task<bool> RollFormatStore::save(RollFormat format)
{
    Preferences& prefs = Preferences::instance();
    // The table holds every value as a double, columns included; the loop turns that one back into
    // an integer by its key.
    const std::pair<QString, double> fields[] = {
        { widthKey, format.labelWidthMm },
        { heightKey, format.labelHeightMm },
        { columnsKey, format.columns },
        { gapKey, format.gapMm },
        { rowGapKey, format.rowGapMm },
        { shiftKey, format.shiftXMm },
    };
    for (const auto& [key, value] : fields) {
        const bool written
            = key == columnsKey ? prefs.setInt(key, qint64(value)) : prefs.setDouble(key, value);
        if (!written) {
            qWarning().noquote() << QStringLiteral("RollFormatStore: could not save roll format: ")
                    + prefs.lastError();
            co_return false;
        }
    }
    co_return true;
}

} // namespace labelprint
