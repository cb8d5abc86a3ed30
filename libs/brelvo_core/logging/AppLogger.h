#pragma once

#include <QString>

// The terminal's diagnostic log: one file a day in the "logs" folder of the
// support folder, continued in "_2", "_3", ... files at 1 MiB, at most 15
// files kept. Every entry also goes to the console. Never throws: logging must
// not break the work being logged.
class AppLogger {
public:
    static constexpr qint64 maxFileBytes = 1048576;
    static constexpr int maxFiles = 15;
    static constexpr int maxStackLines = 20;

    // Creates the folder and writes the first entry; on failure the logger
    // stays console-only.
    static void initialize(const QString& version);
    static void log(const QString& message, const QString& level = QStringLiteral("INFO"));
    static void logError(
        const QString& error, const QString& stackTrace = {}, const QString& context = {});

    // The file the next entry goes to; empty before a successful initialize.
    static QString logFilePath();
    static QString logFolder();

    // "[<local ISO time>] [LEVEL] message" (error entries as logError writes them).
    static QString formatEntry(const QString& level, const QString& message);
    static QString formatError(
        const QString& error, const QString& stackTrace, const QString& context);

    // Sends qCritical messages of every component to the file as ERROR
    // entries, so lower services report failures without knowing the logger.
    static void captureCriticalMessages();

    // Back to the state before initialize (tests).
    static void reset();

private:
    static void write(const QString& entry);
    static void applyFileCap(const QString& folder);
};
