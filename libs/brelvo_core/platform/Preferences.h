#pragma once

#include <QList>
#include <QMap>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

// A small key-value store kept in one JSON file. Every change is written at
// once and atomically (write to a temporary file, sync, rename), so a crash
// leaves either the old or the new file, never a torn one.
class Preferences : public QObject {
    Q_OBJECT
public:
    explicit Preferences(const QString& filePath, QObject* parent = nullptr);
    // Waits for the writes still being made in the background.
    ~Preferences() override;

    // The device settings ("preferences.json") and the second small store
    // for queues and label rows ("key_value_store.json") of the support folder.
    static Preferences& instance();
    static Preferences& keyValueStore();
    // Drops the shared instances so the next use reopens them (tests).
    static void resetShared();

    static QString preferencesFileName() { return QStringLiteral("preferences.json"); }
    static QString keyValueFileName() { return QStringLiteral("key_value_store.json"); }

    QString filePath() const { return m_path; }
    // Reads the file; false with a message when it is not valid JSON (the
    // store is then empty in memory and the file is left untouched).
    bool load(QString* error = nullptr);

    bool contains(const QString& key) const { return m_data.contains(key); }
    QStringList keys() const { return m_data.keys(); }
    // Undefined for a missing key.
    QJsonValue value(const QString& key) const;

    QString getString(const QString& key, const QString& fallback = {}) const;
    qint64 getInt(const QString& key, qint64 fallback = 0) const;
    double getDouble(const QString& key, double fallback = 0) const;
    bool getBool(const QString& key, bool fallback = false) const;
    QJsonObject getObject(const QString& key) const;

    // Each setter returns false when the file could not be written; the
    // value is kept in memory either way.
    bool setValue(const QString& key, const QJsonValue& value);
    bool setString(const QString& key, const QString& value) { return setValue(key, value); }
    bool setInt(const QString& key, qint64 value) { return setValue(key, double(value)); }
    bool setDouble(const QString& key, double value) { return setValue(key, value); }
    bool setBool(const QString& key, bool value) { return setValue(key, value); }
    bool setObject(const QString& key, const QJsonObject& value) { return setValue(key, value); }
    // Several keys in one write of the file, so they reach it together.
    bool setValues(const QJsonObject& values);
    // Sets and removes keys in one write of the file (none when nothing changes).
    bool update(const QJsonObject& values, const QStringList& removals);
    // The same from a list of values: a large text is not copied into a map
    // on its way in.
    using Values = QList<std::pair<QString, QJsonValue>>;
    bool update(const Values& values, const QStringList& removals);
    // The same set, the file written on the preferences' writer thread
    // (below the GUI thread's priority) so the caller never waits for the
    // disk; `done` follows on this thread with whether the file took it.
    // Any later write of the file lands after it.
    void setValueInBackground(
        const QString& key, const QJsonValue& value, std::function<void(bool)> done = {});
    // Who runs the background writes (tests hold them); null: the writer thread.
    using JobRunner = std::function<void(std::function<void()>)>;
    void setWriteRunner(JobRunner runner) { m_runner = std::move(runner); }
    // Returns once every background write asked for so far is made.
    void waitForWrites() const;
    bool remove(const QString& key);
    bool clear();

    QString lastError() const { return m_lastError; }
    // Files written so far (tests and benchmarks count them).
    int writeCount() const { return m_writes; }

signals:
    void changed(const QString& key);

private:
    // Stores the value unless the file would hold the same text; true when
    // it changed.
    bool put(const QString& key, const QJsonValue& value);
    bool save();
    QByteArray fileText();
    struct Writes;
    QString m_path;
    std::shared_ptr<Writes> m_writesState;
    JobRunner m_runner;
    // Each value with its member text as the file holds it ("key":value), so
    // a write escapes only the values that changed. The keys in UTF-16
    // order, as Qt's JSON maps keep them.
    struct Entry {
        QJsonValue value;
        QByteArray member; // empty until the next write
    };
    QMap<QString, Entry> m_data;
    QString m_lastError;
    int m_writes = 0;
};
