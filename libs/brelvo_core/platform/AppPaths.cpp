#include "AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString& overridePath()
{
    static QString path;
    return path;
}
}

void AppPaths::setApplicationIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Brelvo"));
    QCoreApplication::setApplicationName(QStringLiteral("brelvopos"));
}

QString AppPaths::supportDir()
{
    QString dir = overridePath();
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Called on every secure read; create the folder once per location.
    static QString ensured;
    if (dir != ensured || !QFileInfo::exists(dir)) {
        QDir().mkpath(dir);
        ensured = dir;
    }
    return dir;
}

QString AppPaths::subDir(const QString& name)
{
    const QString dir = QDir(supportDir()).filePath(name);
    QDir().mkpath(dir);
    return dir;
}

void AppPaths::setSupportDirOverride(const QString& path)
{
    overridePath() = path;
}
