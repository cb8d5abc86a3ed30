#include "SingleInstanceLock.h"

#include "AppPaths.h"

#include <QDir>
#include <QtDebug>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
int flockNow(int fd)
{
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
}

SingleInstanceLock::LockCall& lockCall()
{
    static SingleInstanceLock::LockCall call = flockNow;
    return call;
}
}

void SingleInstanceLock::setLockCall(LockCall call)
{
    lockCall() = call ? std::move(call) : LockCall(flockNow);
}

QString SingleInstanceLock::defaultPath()
{
    return QDir(AppPaths::supportDir()).filePath(fileName());
}

SingleInstanceLock::Result SingleInstanceLock::acquire(const QString& path)
{
    Result result;
    const int fd
        = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        result.error = QStringLiteral("cannot open %1: %2")
                           .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    } else if (const int err = lockCall()(fd); err != 0) {
        result.outcome = err == EWOULDBLOCK ? Outcome::HeldByOther : Outcome::Failed;
        result.error = QStringLiteral("cannot lock %1: %2")
                           .arg(path, QString::fromLocal8Bit(std::strerror(err)));
        ::close(fd);
    } else {
        result.outcome = Outcome::Acquired; // fd stays open until the process ends
        return result;
    }
    qWarning().noquote()
        << "\u26A0\uFE0F Single-instance lock unavailable (another instance running?):"
        << result.error;
    return result;
}
