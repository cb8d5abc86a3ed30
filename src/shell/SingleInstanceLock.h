#pragma once

#include <QString>

#include <functional>

// One terminal per PC: an exclusive, non-blocking lock on
// "brelvopos.instance.lock" in the support folder, held for the life of the
// process (the handle is never closed and is not passed to child processes).
class SingleInstanceLock {
public:
    enum class Outcome { Acquired, HeldByOther, Failed };
    struct Result {
        Outcome outcome = Outcome::Failed;
        QString error;
    };

    // Locks the open lock file: 0, or the errno of the failure.
    using LockCall = std::function<int(int fd)>;

    static QString fileName() { return QStringLiteral("brelvopos.instance.lock"); }
    static QString defaultPath();
    static Result acquire(const QString& path);
    // Replaces the non-blocking flock (tests); an empty call puts it back.
    static void setLockCall(LockCall call);
};
