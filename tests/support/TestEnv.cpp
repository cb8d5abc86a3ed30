#include "TestEnv.h"

#include "AppPaths.h"
#include "Preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcessEnvironment>

TestEnv::TestEnv()
{
    m_oldHome = qgetenv("HOME");
    m_oldData = qgetenv("XDG_DATA_HOME");
    m_oldConfig = qgetenv("XDG_CONFIG_HOME");
    m_oldCache = qgetenv("XDG_CACHE_HOME");
    QDir(root()).mkpath(QStringLiteral("data"));
    QDir(root()).mkpath(QStringLiteral("config"));
    QDir(root()).mkpath(QStringLiteral("cache"));
    qputenv("HOME", root().toUtf8());
    qputenv("XDG_DATA_HOME", (root() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (root() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (root() + QStringLiteral("/cache")).toUtf8());
    AppPaths::setApplicationIdentity();
    AppPaths::setSupportDirOverride({});
    Preferences::resetShared();
}

TestEnv::~TestEnv()
{
    Preferences::resetShared();
    qputenv("HOME", m_oldHome);
    qputenv("XDG_DATA_HOME", m_oldData);
    qputenv("XDG_CONFIG_HOME", m_oldConfig);
    qputenv("XDG_CACHE_HOME", m_oldCache);
}

QString TestEnv::supportDir() const
{
    return AppPaths::supportDir();
}

QStringList TestEnv::processEnvironment() const
{
    return QProcessEnvironment::systemEnvironment().toStringList();
}

QString TestEnv::builtProgram(const QString& name)
{
    const QString binaryDir = qEnvironmentVariable("BRELVO_BINARY_DIR");
    for (const QString& dir : { binaryDir + QStringLiteral("/bin"),
             binaryDir + QStringLiteral("/app"), binaryDir + QStringLiteral("/tests/support"),
             QCoreApplication::applicationDirPath() }) {
        const QString path = QDir(dir).filePath(name);
        if (QFile::exists(path))
            return path;
    }
    return {};
}
