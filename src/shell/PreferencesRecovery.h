#pragma once

#include <QString>

// Runs before anything opens the preferences store: a file that is not
// valid JSON is copied to "<file>.corrupted" and deleted, so the terminal
// starts with empty preferences instead of failing on every read. A file
// whose copy fails is kept.
namespace PreferencesRecovery {
// Returns true when the file was quarantined. Never fails.
bool recoverCorruptedPreferencesFile(const QString& path);
}
