#pragma once

#include <QHash>
#include <QString>

#include <stdexcept>

// Thrown by reads of the environment file before it was loaded (or after a
// failed load), so a start-up that could not read it ends instead of running
// with made-up addresses.
class EnvironmentNotLoaded : public std::runtime_error {
public:
    EnvironmentNotLoaded();
};

// The reader of the installation's environment file: KEY=VALUE lines, "#"
// comments, optional "export " prefix, single quotes taken literally and
// double quotes with \n, \t, \", \\ escapes. A later line wins over an
// earlier one with the same key. Process-wide, read on the GUI thread.
class DotEnv {
public:
    // Replaces the loaded values with the file's; on failure the reader is
    // left unloaded and error says why.
    static bool load(const QString& path, QString* error = nullptr);
    // Loads from text instead of a file (tests, embedded defaults).
    static void loadFromText(const QString& text);
    static QHash<QString, QString> parse(const QString& text);
    static void unload();

    static bool isLoaded();
    // The key's value, or fallback when the key is missing. An empty value
    // is a value. Throws EnvironmentNotLoaded when nothing is loaded.
    static QString get(const QString& key, const QString& fallback = {});
    static bool contains(const QString& key);
};
