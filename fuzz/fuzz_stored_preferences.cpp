// The device's preferences file as an opening reads it back (written by an
// older version or edited by hand), every key through each typed getter,
// then the stored cart as a login restores it.
#include "CartController.h"
#include "FuzzSupport.h"
#include "Preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <exception>

namespace {
// A fixed wall clock: the age is computed, runs stay alike.
constexpr qint64 kNowMs = 1772652600000;

QString filePath()
{
    static const QString path = QDir::tempPath()
        + QStringLiteral("/brelvo-fuzz-preferences-%1.json")
              .arg(QCoreApplication::applicationPid());
    return path;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        QFile file(filePath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(Fuzz::bytes(data, size));
    }
    Preferences preferences(filePath());
    if (!preferences.load())
        return 0;
    for (const QString& key : preferences.keys()) {
        (void)preferences.getInt(key, -1);
        (void)preferences.getDouble(key, -1);
        (void)preferences.getBool(key);
        (void)preferences.getString(key);
        (void)preferences.getObject(key);
    }
    (void)CartController::storedCartAgeMs(
        kNowMs, preferences.getInt(QStringLiteral("cart_timestamp")));
    try {
        (void)CartController::readStoredCart(preferences.getString(QStringLiteral("cart_data")));
    } catch (const std::exception&) {
        // the stored cart is left as it was
    }
    return 0;
}
