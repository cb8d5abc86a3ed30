#pragma once

#include <QLockFile>
#include <QString>

#include <functional>
#include <memory>

// One terminal per PC: a QLockFile "brelvopos.instance.lock" in the support
// folder, taken without waiting and held by the terminal that took it until
// it ends (the file removed then). A lock file left by a terminal that died
// is taken over (its process is gone, or the file is unreadable after a
// power loss).
class SingleInstanceLock {
public:
    enum class Outcome { Acquired, HeldByOther, Failed };
    struct Result {
        Outcome outcome = Outcome::Failed;
        QString error;
        std::unique_ptr<QLockFile> held; // Acquired: let go with it
    };

    // Tries the lock once: NoError, or why it was not taken.
    using LockCall = std::function<QLockFile::LockError(QLockFile&)>;

    static QString fileName() { return QStringLiteral("brelvopos.instance.lock"); }
    static QString defaultPath();
    static Result acquire(const QString& path);
    // Replaces the try of the lock (tests); an empty call puts it back.
    static void setLockCall(LockCall call);
};
