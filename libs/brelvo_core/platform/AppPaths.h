#pragma once
#include <QString>

// Where the terminal keeps its files: the application-support folder
// (QStandardPaths::AppDataLocation) and the folders inside it.
namespace AppPaths {
// Organisation and application names that decide the support folder.
void setApplicationIdentity();
// The application-support folder, created on first use.
QString supportDir();
// A sub-folder of the support folder, created on first use.
QString subDir(const QString& name);
// Tests point the support folder elsewhere; an empty path restores the default.
void setSupportDirOverride(const QString& path);
}
