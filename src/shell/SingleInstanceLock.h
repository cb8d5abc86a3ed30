#pragma once

#include <QString>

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

    static QString fileName() { return QStringLiteral("brelvopos.instance.lock"); }
    static QString defaultPath();
    static Result acquire(const QString& path);
};
