/*
 * Saves, loads and clears a device's relay pairing, choosing a storage place for each part. A
 * write tries the secure store first; a refused token goes to process memory, while a refused id,
 * name or outlet list goes to preferences under a prefixed key. Reads follow the same order, so a
 * non-empty secure value wins over its substitute. Clearing therefore has to visit every place a
 * write may have used.
 */
#include "OutletRelayStore.h"

#include "Preferences.h"
#include "SecureStore.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

#include <optional>

namespace {
// Returned by reference so that saving, loading and clearing share one slot, which lasts as long
// as the process.
std::optional<QString>& relayMemoryToken()
{
    static std::optional<QString> token;
    return token;
}

// The outlet list, for example, falls back to "outlet_relay_fallback_outlet_relay_outlets".
// Writing, reading and clearing must all build the key here, or a fallback value would be missed.
QString relayFallbackKey(const QString& key)
{
    return QLatin1String(OutletRelayStore::kFallbackPrefix) + key;
}
}

void OutletRelayStore::savePairing(
    qint64 deviceId, const QString& deviceName, const QList<PairedOutlet>& outlets, const QString& token)
{
    const SecureStoreResult written = SecureStore::instance().write(QLatin1String(kTokenKey), token);
    if (written.ok) {
        // Drops a token left by an earlier refused write; loadToken would otherwise return it once
        // a secure read failed or came back empty.
        relayMemoryToken().reset();
    } else {
        qDebug().noquote() << QStringLiteral(
                                  "OutletRelayStore: secure token write failed, keeping it in memory for this session: ")
                + written.error;
        relayMemoryToken() = token;
    }
    _writeNonSecret(QLatin1String(kDeviceIdKey), QString::number(deviceId));
    _writeNonSecret(QLatin1String(kDeviceNameKey), deviceName);
    QJsonArray list;
    for (const PairedOutlet& outlet : outlets)
        list.append(outlet.toJson());
    _writeNonSecret(QLatin1String(kOutletsKey), QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
}

// An empty result means no token is held. A missing entry passes silently, while a failed read is
// logged before the memory copy is tried.
QString OutletRelayStore::loadToken()
{
    const SecureStoreResult read = SecureStore::instance().read(QLatin1String(kTokenKey));
    if (read.ok && read.found && !read.value.isEmpty())
        return read.value;
    if (!read.ok)
        qDebug().noquote() << QStringLiteral("OutletRelayStore: secure token read failed: ") + read.error;
    return relayMemoryToken().value_or(QString());
}

QList<PairedOutlet> OutletRelayStore::loadOutlets()
{
    return readOutlets(_readNonSecret(QLatin1String(kOutletsKey)));
}

// An empty text is the normal unpaired case and is not logged. Entries that are not objects are
// skipped and the rest kept, so a list of one object and the number 5 gives one outlet.
QList<PairedOutlet> OutletRelayStore::readOutlets(const QString& text)
{
    QList<PairedOutlet> out;
    if (text.isEmpty())
        return out;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (!doc.isArray()) {
        // Valid JSON can still land here, for example an object at the top level; the parser then
        // reports no error, hence the "not a list" text.
        qDebug().noquote() << QStringLiteral("OutletRelayStore: could not read outlets: ")
                + (error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("not a list"));
        return out;
    }
    for (const QJsonValue& entry : doc.array()) {
        if (entry.isObject())
            out << PairedOutlet::fromJson(entry.toObject().toVariantMap());
    }
    return out;
}

QString OutletRelayStore::loadDeviceName()
{
    return _readNonSecret(QLatin1String(kDeviceNameKey));
}

// Leaves the sound setting alone. A failed secure delete is logged and the loop goes on, so one
// bad key does not keep the others from being removed.
void OutletRelayStore::clearPairing()
{
    relayMemoryToken().reset();
    for (const char* key : { kTokenKey, kDeviceIdKey, kDeviceNameKey, kOutletsKey }) {
        Preferences::instance().remove(relayFallbackKey(QLatin1String(key)));
        const SecureStoreResult removed = SecureStore::instance().remove(QLatin1String(key));
        if (!removed.ok)
            qDebug().noquote() << QStringLiteral("OutletRelayStore: secure delete of ") + QLatin1String(key)
                    + QStringLiteral(" failed (ignored): ") + removed.error;
    }
}

bool OutletRelayStore::loadSoundEnabled()
{
    return Preferences::instance().getBool(QLatin1String(kSoundKey), true);
}

void OutletRelayStore::saveSoundEnabled(bool value)
{
    Preferences::instance().setValue(QLatin1String(kSoundKey), value);
}

void OutletRelayStore::forgetMemoryTokenForTests()
{
    relayMemoryToken().reset();
}

void OutletRelayStore::_writeNonSecret(const QString& key, const QString& value)
{
    const SecureStoreResult written = SecureStore::instance().write(key, value);
    if (written.ok)
        return;
    qDebug().noquote() << QStringLiteral("OutletRelayStore: secure write of ") + key
            + QStringLiteral(" failed, using preferences: ") + written.error;
    Preferences::instance().setString(relayFallbackKey(key), value);
}

// An empty secure value counts as missing, so the preferences copy is consulted then as well as
// after a failed read.
QString OutletRelayStore::_readNonSecret(const QString& key)
{
    const SecureStoreResult read = SecureStore::instance().read(key);
    if (read.ok && read.found && !read.value.isEmpty())
        return read.value;
    if (!read.ok)
        qDebug().noquote() << QStringLiteral("OutletRelayStore: secure read of ") + key + QStringLiteral(" failed: ")
                + read.error;
    return Preferences::instance().getString(relayFallbackKey(key));
}
