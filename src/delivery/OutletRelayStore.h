#pragma once

#include "PairedOutlet.h"

#include <QList>
#include <QString>

// The relay pairing on this device: the token in the secure store only
// (in memory for the session when the store refuses it), the rest in the
// secure store with a preferences fallback, and the ring setting in the
// preferences. The stores are synchronous, so every call completes at once.
// Console lines name keys, never values.
class OutletRelayStore {
public:
    OutletRelayStore() = delete;

    static constexpr auto kTokenKey = "outlet_relay_device_token";
    static constexpr auto kDeviceIdKey = "outlet_relay_device_id";
    static constexpr auto kDeviceNameKey = "outlet_relay_device_name";
    static constexpr auto kOutletsKey = "outlet_relay_outlets";
    static constexpr auto kSoundKey = "outlet_relay_sound_enabled";
    static constexpr auto kFallbackPrefix = "outlet_relay_fallback_";

    static void savePairing(qint64 deviceId, const QString& deviceName, const QList<PairedOutlet>& outlets,
        const QString& token);
    static QString loadToken();
    static QList<PairedOutlet> loadOutlets();
    // The stored outlets' text read back; none from an unreadable text.
    static QList<PairedOutlet> readOutlets(const QString& text);
    static QString loadDeviceName();
    static void clearPairing();
    static bool loadSoundEnabled();
    static void saveSoundEnabled(bool value);
    // Forgets the session's in-memory token (a new process); tests only.
    static void forgetMemoryTokenForTests();

private:
    static void _writeNonSecret(const QString& key, const QString& value);
    static QString _readNonSecret(const QString& key);
};
