#include "LogUploadGate.h"

#include "AppLogger.h"
#include "Clock.h"
#include "LogUploaderService.h"

#include <QFileInfo>

LogUploadGate::LogUploadGate(OnlineProbe online, Starter start, FingerprintSource source)
    : m_online(std::move(online))
    , m_start(start ? std::move(start) : Starter(&LogUploaderService::uploadInBackground))
    , m_source(source ? std::move(source)
                      : FingerprintSource([] { return fingerprint(AppLogger::logFilePath()); }))
{
}

QString LogUploadGate::fingerprint(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return {};
    return QStringLiteral("%1|%2|%3")
        .arg(path)
        .arg(info.size())
        .arg(info.lastModified().toMSecsSinceEpoch());
}

bool LogUploadGate::run()
{
    try {
        if (m_online) {
            const std::optional<bool> online = m_online();
            if (online.has_value() && !*online)
                return false;
        }
        const QString print = m_source();
        if (print.isEmpty() || print == m_last)
            return false;
        m_last = print;
        m_start();
        return true;
    } catch (...) {
        return false;
    }
}

void LogUploadGate::schedule(QObject* owner)
{
    auto* first = new ClockTimer(owner);
    first->setSingleShot(true);
    QObject::connect(first, &ClockTimer::timeout, owner, [this] { run(); });
    first->start(firstUploadMs);
    auto* periodic = new ClockTimer(owner);
    QObject::connect(periodic, &ClockTimer::timeout, owner, [this] { run(); });
    periodic->start(uploadEveryMs);
}
