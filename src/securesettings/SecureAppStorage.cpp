#include "SecureAppStorage.h"

#include "Preferences.h"
#include "SecureStore.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include <memory>

namespace {
const QString kTag = QStringLiteral("[SecureAppStorage] ");

std::unique_ptr<SecureAppStorage>& shared()
{
    static std::unique_ptr<SecureAppStorage> instance;
    return instance;
}

QString keysOf(const QJsonObject& map)
{
    return map.keys().join(QStringLiteral(", "));
}

QString compactJson(const QJsonObject& map)
{
    return QString::fromUtf8(QJsonDocument(map).toJson(QJsonDocument::Compact));
}

// Decodes any JSON value (objects, arrays and scalars alike).
std::optional<QJsonValue> decodeAny(const QString& text, QString* error)
{
    QJsonParseError parseError {};
    const QJsonDocument doc
        = QJsonDocument::fromJson(QByteArray("[") + text.toUtf8() + QByteArray("]"), &parseError);
    if (parseError.error != QJsonParseError::NoError || doc.array().size() != 1) {
        if (error)
            *error = parseError.error != QJsonParseError::NoError
                ? parseError.errorString()
                : QStringLiteral("not a single JSON value");
        return std::nullopt;
    }
    return doc.array().first();
}

QStringList words(const QString& key)
{
    static const QRegularExpression wordRe(QStringLiteral("[A-Z]+(?![a-z])|[A-Z]?[a-z]+|[0-9]+"));
    QStringList out;
    for (auto it = wordRe.globalMatch(key); it.hasNext();)
        out << it.next().captured().toLower();
    return out;
}
}

SecureAppStorage& SecureAppStorage::instance()
{
    if (!shared())
        shared().reset(new SecureAppStorage);
    return *shared();
}

void SecureAppStorage::resetForTests()
{
    shared().reset();
}

// ------------------------------------------------------------------ stripping

bool SecureAppStorage::isSecretName(const QString& key, const QJsonValue& value)
{
    static const QRegularExpression pattern(
        QStringLiteral("(secret|password|passwd|api[-_ ]?key|private[-_ ]?key|access[-_ "
                       "]?token|auth[-_ ]?token"
                       "|razorpay|stripe|cashfree|paypal|payu|paytm|phonepe)"),
        QRegularExpression::CaseInsensitiveOption);
    if (pattern.match(key).hasMatch())
        return true;
    // Tokens, PINs and OTPs by word ("token", "refresh_token", "pin",
    // "otp_code"); switches that merely mention them ("show_token": true,
    // "open_item_require_pin") are settings, not secrets.
    if (value.isBool())
        return false;
    const QStringList w = words(key);
    if (w.isEmpty())
        return false;
    static const QSet<QString> flagWords { QStringLiteral("show"), QStringLiteral("hide"),
        QStringLiteral("print"), QStringLiteral("require"), QStringLiteral("requires"),
        QStringLiteral("required"), QStringLiteral("enable"), QStringLiteral("enabled"),
        QStringLiteral("disable"), QStringLiteral("disabled"), QStringLiteral("is"),
        QStringLiteral("has"), QStringLiteral("use"), QStringLiteral("allow") };
    for (const QString& word : w)
        if (flagWords.contains(word))
            return false;
    static const QSet<QString> secretWords { QStringLiteral("token"), QStringLiteral("tokens"),
        QStringLiteral("pin"), QStringLiteral("otp") };
    if (secretWords.contains(w.last()))
        return true;
    for (qsizetype i = 0; i + 1 < w.size(); ++i) {
        if ((w[i] == QLatin1String("pin") && w[i + 1] == QLatin1String("hash"))
            || (w[i] == QLatin1String("otp") && w[i + 1] == QLatin1String("code")))
            return true;
    }
    return false;
}

QJsonValue SecureAppStorage::_stripSecrets(const QJsonValue& value)
{
    if (value.isObject()) {
        const QJsonObject in = value.toObject();
        QJsonObject out;
        for (auto it = in.begin(); it != in.end(); ++it) {
            if (it.key() == QLatin1String("payment_gateways") || isSecretName(it.key(), it.value()))
                continue;
            out.insert(it.key(), _stripSecrets(it.value()));
        }
        return out;
    }
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue& element : value.toArray())
            out.append(_stripSecrets(element));
        return out;
    }
    return value;
}

QJsonObject SecureAppStorage::storeInfoForPrefs(const QJsonObject& map)
{
    return _stripSecrets(map).toObject();
}

// ------------------------------------------------------- settings and store info

QJsonObject SecureAppStorage::read(Slot& slot)
{
    const QString what = QString::fromLatin1(slot.what);
    QString failure;
    if (!m_bound) {
        failure = QStringLiteral("secure storage not initialised");
    } else {
        const SecureStoreResult stored
            = SecureStore::instance().read(QString::fromLatin1(slot.secureKey));
        if (!stored.ok) {
            failure = stored.error;
        } else if (!stored.found || stored.value.isEmpty()) {
            return slot.memoryCopy.value_or(QJsonObject());
        } else {
            QJsonParseError parseError {};
            const QJsonDocument doc = QJsonDocument::fromJson(stored.value.toUtf8(), &parseError);
            if (parseError.error == QJsonParseError::NoError && doc.isObject()) {
                const QJsonObject map = doc.object();
                qInfo().noquote() << kTag + QStringLiteral("Loaded ") + what
                        + QStringLiteral(" (keys: ") + keysOf(map) + QLatin1Char(')');
                return map;
            }
            failure = parseError.error != QJsonParseError::NoError
                ? parseError.errorString()
                : QStringLiteral("stored value is not a JSON object");
        }
    }
    qWarning().noquote() << kTag + QStringLiteral("❌ Error reading ") + what + QStringLiteral(": ")
            + failure;
    if (slot.memoryCopy)
        return *slot.memoryCopy;
    return _readFallbackPrefs(QString::fromLatin1(slot.fallbackKey));
}

std::optional<QString> SecureAppStorage::save(Slot& slot, const QJsonObject& map)
{
    const QString what = QString::fromLatin1(slot.what);
    const QString json = compactJson(map);
    QString failure = QStringLiteral("secure storage not initialised");
    if (m_bound) {
        const SecureStoreResult written
            = SecureStore::instance().write(QString::fromLatin1(slot.secureKey), json);
        if (written.ok) {
            slot.memoryCopy.reset();
            qInfo().noquote() << kTag + QStringLiteral("Saved ") + what + QStringLiteral(" (keys: ")
                    + keysOf(map) + QLatin1Char(')');
            return std::nullopt;
        }
        failure = written.error;
    }
    qWarning().noquote() << kTag + QStringLiteral("⚠️ Secure write of ") + what
            + QStringLiteral(" failed, keeping a copy for this session: ") + failure;
    slot.memoryCopy = map;
    _writeFallbackPrefs(QString::fromLatin1(slot.fallbackKey), map);
    return failure;
}

QJsonObject SecureAppStorage::getAppSettings()
{
    return read(m_appSettings);
}

void SecureAppStorage::saveAppSettings(const QJsonObject& settings)
{
    save(m_appSettings, settings);
}

void SecureAppStorage::clearAppSettings()
{
    m_appSettings.memoryCopy.reset();
    _removeFallbackPrefs();
    if (!m_bound)
        return;
    const SecureStoreResult removed
        = SecureStore::instance().remove(QString::fromLatin1(kAppSettingsKey));
    if (!removed.ok)
        qWarning().noquote() << kTag + QStringLiteral("App settings delete failed (ignored): ")
                + removed.error;
}

QJsonObject SecureAppStorage::getStoreInfo()
{
    return read(m_storeInfo);
}

std::optional<QString> SecureAppStorage::saveStoreInfo(const QJsonObject& storeInfo)
{
    return save(m_storeInfo, storeInfo);
}

// ----------------------------------------------------------------------- token

std::optional<QString> SecureAppStorage::getAuthToken()
{
    initialize();
    const SecureStoreResult stored
        = SecureStore::instance().read(QString::fromLatin1(kAuthTokenKey));
    if (stored.ok && stored.found && !stored.value.isEmpty())
        return stored.value;
    if (!stored.ok)
        qWarning().noquote() << kTag + QStringLiteral("❌ Secure token read failed: ")
                + stored.error;
    if (m_tokenCopy && !m_tokenCopy->isEmpty())
        return m_tokenCopy;
    return std::nullopt;
}

void SecureAppStorage::saveAuthToken(const QString& token)
{
    initialize();
    const SecureStoreResult written
        = SecureStore::instance().write(QString::fromLatin1(kAuthTokenKey), token);
    if (written.ok) {
        m_tokenCopy.reset();
        return;
    }
    qWarning().noquote() << kTag
            + QStringLiteral(
                "⚠️ Secure token write failed, token kept in memory for this session: ")
            + written.error;
    m_tokenCopy = token;
}

void SecureAppStorage::clearAuthToken()
{
    initialize();
    m_tokenCopy.reset();
    const SecureStoreResult removed
        = SecureStore::instance().remove(QString::fromLatin1(kAuthTokenKey));
    if (!removed.ok)
        qWarning().noquote() << kTag + QStringLiteral("⚠️ Secure token delete failed: ")
                + removed.error;
}

// ------------------------------------------------------------ preference copies

QJsonObject SecureAppStorage::_readFallbackPrefs(const QString& key)
{
    const QJsonValue stored = Preferences::instance().value(key);
    if (stored.isObject())
        return stored.toObject();
    const QString text = stored.toString();
    if (text.isEmpty())
        return {};
    QJsonParseError parseError {};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        qWarning().noquote() << kTag + QStringLiteral("❌ Unreadable fallback ") + key;
        return {};
    }
    return doc.object();
}

void SecureAppStorage::_writeFallbackPrefs(const QString& key, const QJsonObject& map)
{
    if (!Preferences::instance().setString(key, compactJson(storeInfoForPrefs(map))))
        qWarning().noquote() << kTag + QStringLiteral("❌ Fallback write of ") + key
                + QStringLiteral(" failed: ") + Preferences::instance().lastError();
}

void SecureAppStorage::_removeFallbackPrefs()
{
    Preferences::instance().remove(QString::fromLatin1(kAppSettingsFallbackKey));
}

// ---------------------------------------------------------------- start-up

void SecureAppStorage::initialize()
{
    if (m_initialized)
        return;
    qInfo().noquote() << kTag + QStringLiteral("Initializing secure storage...");
    m_bound = true;
    _migrateFromPreferences();
    _scrubSecretsFromPreferences();
    m_initialized = true;
    qInfo().noquote() << kTag + QStringLiteral("Initialization complete");
}

void SecureAppStorage::_migrateFromPreferences()
{
    SecureStore& store = SecureStore::instance();
    const SecureStoreResult done = store.read(QString::fromLatin1(kMigrationKey));
    if (!done.ok) {
        qWarning().noquote() << kTag + QStringLiteral("❌ Migration error: ") + done.error;
        return;
    }
    if (done.found && done.value == QLatin1String("true")) {
        qInfo().noquote() << kTag + QStringLiteral("Migration already completed");
        return;
    }
    const QJsonValue legacy = Preferences::instance().value(QStringLiteral("store_info"));
    const QString text = legacy.isObject() ? compactJson(legacy.toObject()) : legacy.toString();
    if (!text.isEmpty()) {
        qInfo().noquote() << kTag
                + QStringLiteral("Migrating store_info (%1 characters)").arg(text.size());
        const SecureStoreResult written = store.write(QString::fromLatin1(kStoreInfoKey), text);
        if (!written.ok) {
            qWarning().noquote() << kTag + QStringLiteral("❌ Migration error: ") + written.error;
            return;
        }
    } else {
        qInfo().noquote() << kTag + QStringLiteral("Nothing to migrate");
    }
    const SecureStoreResult marked
        = store.write(QString::fromLatin1(kMigrationKey), QStringLiteral("true"));
    if (!marked.ok) {
        qWarning().noquote() << kTag + QStringLiteral("❌ Migration error: ") + marked.error;
        return;
    }
    qInfo().noquote() << kTag + QStringLiteral("Migration completed");
}

void SecureAppStorage::_scrubSecretsFromPreferences()
{
    Preferences& prefs = Preferences::instance();
    const auto fail = [&](const QString& why) {
        qWarning().noquote() << kTag
                + QStringLiteral("⚠️ Preferences scrub failed (not fatal): ") + why;
    };

    const QJsonValue storeInfo = prefs.value(QStringLiteral("store_info"));
    std::optional<QJsonValue> decoded;
    if (storeInfo.isObject()) {
        decoded = storeInfo;
    } else if (storeInfo.isString() && !storeInfo.toString().isEmpty()) {
        decoded = decodeAny(storeInfo.toString(), nullptr);
        if (!decoded && !prefs.remove(QStringLiteral("store_info")))
            return fail(prefs.lastError());
    }
    if (decoded && decoded->isObject()) {
        const QJsonObject original = decoded->toObject();
        const QJsonObject stripped = storeInfoForPrefs(original);
        if (stripped != original) {
            const bool written = storeInfo.isObject()
                ? prefs.setObject(QStringLiteral("store_info"), stripped)
                : prefs.setString(QStringLiteral("store_info"), compactJson(stripped));
            if (!written)
                return fail(prefs.lastError());
            qInfo().noquote() << kTag + QStringLiteral("Removed secret-named keys from store_info");
        }
    }

    if (prefs.contains(QStringLiteral("auth_token"))) {
        const QJsonValue legacyValue = prefs.value(QStringLiteral("auth_token"));
        const QString legacy = legacyValue.isString() ? legacyValue.toString() : QString();
        const SecureStoreResult current
            = SecureStore::instance().read(QString::fromLatin1(kAuthTokenKey));
        if (!current.ok)
            return fail(current.error);
        if ((!current.found || current.value.isEmpty()) && !legacy.isEmpty()) {
            const SecureStoreResult written
                = SecureStore::instance().write(QString::fromLatin1(kAuthTokenKey), legacy);
            if (!written.ok)
                return fail(written.error);
        }
        if (!prefs.remove(QStringLiteral("auth_token")))
            return fail(prefs.lastError());
        qInfo().noquote() << kTag + QStringLiteral("Legacy auth_token moved to secure storage");
    }
}
