#include "SingleInstanceLock.h"

#include "AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QtDebug>

#include <memory>

namespace {
QLockFile::LockError tryNow(QLockFile& file)
{
    return file.tryLock(0) ? QLockFile::NoError : file.error();
}

SingleInstanceLock::LockCall& lockCall()
{
    static SingleInstanceLock::LockCall call = tryNow;
    return call;
}

QString reason(QLockFile::LockError error, const QString& path)
{
    switch (error) {
    case QLockFile::NoError:
        break;
    case QLockFile::LockFailedError:
        return QStringLiteral("held by another process");
    case QLockFile::PermissionError:
        return QStringLiteral("permission denied");
    case QLockFile::UnknownError:
        if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
            return QStringLiteral("No such file or directory");
        break;
    }
    return QStringLiteral("unknown error");
}
}

void SingleInstanceLock::setLockCall(LockCall call)
{
    lockCall() = call ? std::move(call) : LockCall(tryNow);
}

QString SingleInstanceLock::defaultPath()
{
    return QDir(AppPaths::supportDir()).filePath(fileName());
}

SingleInstanceLock::Result SingleInstanceLock::acquire(const QString& path)
{
    Result result;
    auto file = std::make_unique<QLockFile>(path);
    // Never stale by age: a terminal runs for weeks. One whose process is
    // gone is still taken over by QLockFile itself.
    file->setStaleLockTime(0);
    QLockFile::LockError error
        = QFileInfo(path).isDir() ? QLockFile::UnknownError : lockCall()(*file);
    qint64 pid = 0;
    QString host, app;
    if (error == QLockFile::LockFailedError && !file->getLockInfo(&pid, &host, &app)) {
        // A file no terminal could have written whole (cut short by a power
        // loss) names no holder: it is not another terminal.
        if (file->removeStaleLockFile())
            error = lockCall()(*file);
    }
    if (error == QLockFile::NoError) {
        result.outcome = Outcome::Acquired;
        result.held = std::move(file);
        return result;
    }
    result.outcome = error == QLockFile::LockFailedError ? Outcome::HeldByOther : Outcome::Failed;
    result.error = QFileInfo(path).isDir()
        ? QStringLiteral("cannot open %1: a folder is in the way").arg(path)
        : QStringLiteral("cannot lock %1: %2").arg(path, reason(error, path));
    qWarning().noquote()
        << "\u26A0\uFE0F Single-instance lock unavailable (another instance running?):"
        << result.error;
    return result;
}
