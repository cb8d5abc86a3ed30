#include "SecureStore.h"

#include "AppPaths.h"
#include "Crypto.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <memory>

namespace {
SecureStore* g_installedStore = nullptr;
const QByteArray kMagic = QByteArrayLiteral("BSS1");
}

SecureStore& SecureStore::instance()
{
    if (g_installedStore)
        return *g_installedStore;
    // Re-created when the support folder changes (tests move HOME).
    static std::unique_ptr<FileSecureStore> store;
    static QString dir;
    const QString current = AppPaths::supportDir();
    if (!store || dir != current) {
        store = std::make_unique<FileSecureStore>(current);
        dir = current;
    }
    return *store;
}

void SecureStore::setInstance(SecureStore* store)
{
    g_installedStore = store;
}

FileSecureStore::FileSecureStore(const QString& directory)
    : m_dir(directory)
{
}

QString FileSecureStore::dataPath() const
{
    return QDir(m_dir).filePath(QStringLiteral("secure_store.bin"));
}

QString FileSecureStore::keyPath() const
{
    return QDir(m_dir).filePath(QStringLiteral("secure_store.key"));
}

bool FileSecureStore::loadKey(bool create, QString* error)
{
    if (!m_key.isEmpty())
        return true;
    QFile file(keyPath());
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read key file: ") + file.errorString();
            return false;
        }
        const QByteArray key = QByteArray::fromBase64(file.readAll().trimmed());
        if (key.size() != 32) {
            *error = QStringLiteral("key file is damaged");
            return false;
        }
        m_key = key;
        return true;
    }
    if (QFile::exists(dataPath())) {
        // Never replace a lost key: the data would be unreadable for good.
        *error = QStringLiteral("key file is missing");
        return false;
    }
    if (!create) {
        *error = QString();
        return false;
    }
    QDir().mkpath(m_dir);
    const QByteArray key = Crypto::randomBytes(32);
    QSaveFile out(keyPath());
    if (!out.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot create key file: ") + out.errorString();
        return false;
    }
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(key.toBase64());
    if (!out.commit()) {
        *error = QStringLiteral("cannot create key file: ") + out.errorString();
        return false;
    }
    QFile::setPermissions(keyPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    m_key = key;
    return true;
}

bool FileSecureStore::loadData(QString* error)
{
    if (m_loaded)
        return true;
    QFile file(dataPath());
    if (!file.exists()) {
        m_data.clear();
        m_loaded = true;
        return true;
    }
    if (!loadKey(false, error))
        return false;
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read secure store: ") + file.errorString();
        return false;
    }
    const QByteArray raw = file.readAll();
    if (!raw.startsWith(kMagic)) {
        *error = QStringLiteral("secure store is damaged");
        return false;
    }
    const auto plain = Crypto::open(m_key, raw.mid(kMagic.size()));
    if (!plain) {
        *error = QStringLiteral("secure store cannot be decrypted");
        return false;
    }
    const QJsonObject obj = QJsonDocument::fromJson(*plain).object();
    m_data.clear();
    for (auto it = obj.begin(); it != obj.end(); ++it)
        m_data.insert(it.key(), it.value().toString());
    m_loaded = true;
    return true;
}

bool FileSecureStore::saveData(const QHash<QString, QString>& data, QString* error)
{
    if (!loadKey(true, error))
        return false;
    QJsonObject obj;
    for (auto it = data.begin(); it != data.end(); ++it)
        obj.insert(it.key(), it.value());
    const QByteArray sealed
        = Crypto::seal(m_key, QJsonDocument(obj).toJson(QJsonDocument::Compact));
    QSaveFile out(dataPath());
    if (sealed.isEmpty() || !out.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write secure store: ") + out.errorString();
        return false;
    }
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(kMagic + sealed);
    if (!out.commit()) {
        *error = QStringLiteral("cannot write secure store: ") + out.errorString();
        return false;
    }
    m_data = data;
    return true;
}

SecureStoreResult FileSecureStore::read(const QString& key)
{
    QString error;
    if (!loadData(&error))
        return SecureStoreResult::failure(error);
    SecureStoreResult r;
    r.ok = true;
    r.found = m_data.contains(key);
    r.value = m_data.value(key);
    return r;
}

SecureStoreResult FileSecureStore::write(const QString& key, const QString& value)
{
    QString error;
    if (!loadData(&error))
        return SecureStoreResult::failure(error);
    const auto it = m_data.constFind(key);
    if (it != m_data.cend() && *it == value)
        return { true, true, value, {} };
    QHash<QString, QString> next = m_data;
    next.insert(key, value);
    if (!saveData(next, &error))
        return SecureStoreResult::failure(error);
    return { true, true, value, {} };
}

SecureStoreResult FileSecureStore::remove(const QString& key)
{
    QString error;
    if (!loadData(&error))
        return SecureStoreResult::failure(error);
    if (!m_data.contains(key))
        return { true, false, {}, {} };
    QHash<QString, QString> next = m_data;
    next.remove(key);
    if (!saveData(next, &error))
        return SecureStoreResult::failure(error);
    return { true, false, {}, {} };
}
