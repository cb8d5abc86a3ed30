#pragma once

#include <QString>

class QObject;

#include <functional>
#include <optional>

// Start-up's gate in front of the log upload: starts one only when the
// terminal is online and the log file changed since the last upload started
// here. The fingerprint is taken when the upload starts, not when it succeeds.
class LogUploadGate {
public:
    // nullopt when no connectivity service is registered (the upload is then tried)
    using OnlineProbe = std::function<std::optional<bool>()>;
    using Starter = std::function<void()>;
    // The log's state to compare between runs; empty when there is no log.
    // By default fingerprint() of the active log file.
    using FingerprintSource = std::function<QString()>;

    explicit LogUploadGate(
        OnlineProbe online = {}, Starter start = {}, FingerprintSource source = {});

    static constexpr qint64 firstUploadMs = 90000;
    static constexpr qint64 uploadEveryMs = 600000;

    // Returns true when an upload was started. Never fails.
    bool run();
    // The gate once 90 s from now and every 600 s from now on, for as long as
    // owner lives.
    void schedule(QObject* owner);

    // "path|size|mtimeMs"; empty when the file does not exist.
    static QString fingerprint(const QString& path);
    QString lastFingerprint() const { return m_last; }

private:
    OnlineProbe m_online;
    Starter m_start;
    FingerprintSource m_source;
    QString m_last;
};
