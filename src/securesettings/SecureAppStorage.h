#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// The one store of the bearer token, the company settings and the store
// configuration. They live in the secure store; when it fails, the process
// keeps going on in-memory copies and on secret-stripped copies in the
// preferences store. Console lines name keys only, never values.
//
// Everything runs on the GUI thread and completes at once (the stores are
// synchronous), so a second initialize() can never overlap the first.
class SecureAppStorage {
public:
    static SecureAppStorage& instance();
    // Forgets the process state (flag and memory copies); tests only.
    static void resetForTests();

    // First call binds the secure store, runs the one-time migration and the
    // scrub of the preferences store; later calls return at once.
    void initialize();
    bool isInitialized() const { return m_initialized; }

    // Company settings ("secure_app_settings"); never absent, maybe empty.
    QJsonObject getAppSettings();
    void saveAppSettings(const QJsonObject& settings);
    void clearAppSettings();

    // Store configuration ("secure_store_info"); never absent, maybe empty.
    QJsonObject getStoreInfo();
    // The error when the secure write failed (the session copy and the
    // fallback then stand in); nothing when saved.
    std::optional<QString> saveStoreInfo(const QJsonObject& storeInfo);

    // Bearer token ("secure_auth_token"); each initialises first.
    std::optional<QString> getAuthToken();
    void saveAuthToken(const QString& token);
    void clearAuthToken();

    // A copy fit for the clear-text preferences store: "payment_gateways"
    // and every secret-named key removed at any depth.
    static QJsonObject storeInfoForPrefs(const QJsonObject& map);
    static QJsonValue _stripSecrets(const QJsonValue& value);
    // Whether a key with this value must stay out of clear-text copies.
    static bool isSecretName(const QString& key, const QJsonValue& value = QJsonValue());

    static constexpr auto kAppSettingsKey = "secure_app_settings";
    static constexpr auto kStoreInfoKey = "secure_store_info";
    static constexpr auto kAuthTokenKey = "secure_auth_token";
    static constexpr auto kMigrationKey = "migration_completed";
    static constexpr auto kAppSettingsFallbackKey = "secure_app_settings_fallback";
    static constexpr auto kStoreInfoFallbackKey = "secure_store_info_fallback";

private:
    SecureAppStorage() = default;

    struct Slot {
        const char* secureKey;
        const char* fallbackKey;
        const char* what;
        std::optional<QJsonObject> memoryCopy;
    };
    QJsonObject read(Slot& slot);
    std::optional<QString> save(Slot& slot, const QJsonObject& map);

    QJsonObject _readFallbackPrefs(const QString& key);
    void _writeFallbackPrefs(const QString& key, const QJsonObject& map);
    void _removeFallbackPrefs();
    void _migrateFromPreferences();
    void _scrubSecretsFromPreferences();

    bool m_initialized = false;
    bool m_bound = false;
    std::optional<QString> m_tokenCopy;
    Slot m_appSettings { kAppSettingsKey, kAppSettingsFallbackKey, "app settings", {} };
    Slot m_storeInfo { kStoreInfoKey, kStoreInfoFallbackKey, "store info", {} };
};
