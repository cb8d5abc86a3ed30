#pragma once

#include <QHash>
#include <QString>

// Outcome of one secure-store operation. Failures are reported, never thrown,
// so callers can fall back to their in-memory copies.
struct SecureStoreResult {
    bool ok = false;
    bool found = false; // read: the key exists
    QString value; // read: the stored text
    QString error;

    static SecureStoreResult failure(const QString& message)
    {
        return { false, false, {}, message };
    }
};

// The credential store for secrets (token, company settings, store
// configuration, box keys). The interface leaves room for an OS keyring.
class SecureStore {
public:
    virtual ~SecureStore() = default;
    virtual SecureStoreResult read(const QString& key) = 0;
    virtual SecureStoreResult write(const QString& key, const QString& value) = 0;
    virtual SecureStoreResult remove(const QString& key) = 0;

    // The process store: the file store in the support folder unless a test
    // installed another (not owned).
    static SecureStore& instance();
    static void setInstance(SecureStore* store);
};

// AES-256-GCM encrypted JSON file with the key in a 0600 file beside it.
// Without its key file the data file cannot be read.
class FileSecureStore : public SecureStore {
public:
    explicit FileSecureStore(const QString& directory);

    SecureStoreResult read(const QString& key) override;
    SecureStoreResult write(const QString& key, const QString& value) override;
    SecureStoreResult remove(const QString& key) override;

    QString dataPath() const;
    QString keyPath() const;

private:
    bool loadKey(bool create, QString* error);
    bool loadData(QString* error);
    bool saveData(const QHash<QString, QString>& data, QString* error);

    QString m_dir;
    QByteArray m_key;
    QHash<QString, QString> m_data;
    bool m_loaded = false;
};
