#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class QNetworkAccessManager;

// Where and as whom the log is sent; the shell fills it from the installation
// and store configuration.
struct LogUploadTarget {
    QString baseUrl; // back-office base address ("…/api")
    qint64 tenantId = 0;
    qint64 branchId = 0;
    QString deviceId;
    QList<QPair<QByteArray, QByteArray>> headers; // standard back-office headers, in order
};

// Sends the active log file, as it stands when the upload starts, to the back
// office: at most one upload at a time and one a minute, only when reachable
// and configured. Never throws.
class LogUploaderService {
public:
    static constexpr qint64 minSpacingMs = 60000;
    static constexpr qint64 timeoutMs = 10000;

    using TargetProvider = std::function<LogUploadTarget()>;
    using ReachabilityProbe = std::function<bool()>;

    // Until a provider is set every upload returns at once.
    static void setTargetProvider(TargetProvider provider);
    // Replaces the platform's network test (tests).
    static void setReachabilityProbe(ReachabilityProbe probe);
    // Network access for the uploads (tests); null uses a process-wide one.
    static void setNetworkAccessManager(QNetworkAccessManager* manager);

    static void uploadInBackground();
    // The upload itself; waited for by the start-up's fatal-error path.
    static QCoro::Task<void> upload();

    static bool isUploading();
    static void reset();

    static QString uploadPath() { return QStringLiteral("/device-logs/upload"); }
};
