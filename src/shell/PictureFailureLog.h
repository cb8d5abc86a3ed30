#pragma once

#include <QSet>
#include <QString>

#include <optional>

// One log line per (host, error kind) for menu pictures that fail to load,
// however many pictures of that server fail the same way.
class PictureFailureLog {
public:
    // The text to log, or nothing when this failure was already reported.
    static std::optional<QString> messageFor(
        const QString& address, const QString& errorKind, const QString& errorText);
    static void reset(); // tests

private:
    static QSet<QString>& seen();
};
