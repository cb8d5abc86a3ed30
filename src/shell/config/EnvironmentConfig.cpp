#include "EnvironmentConfig.h"

#include "DotEnv.h"
#include "SecureStore.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {
// Installation values of this build (hosts only; no credentials here).
constexpr auto kProductionApiHost = "api.brelvopos.com";
constexpr auto kStagingApiHost = "staging-api.brelvopos.com";
constexpr auto kProductionAdminDomain = "admin.brelvopos.com";
constexpr auto kStagingAdminDomain = "staging-admin.brelvopos.com";
constexpr auto kUpdateServer = "https://updates.brelvopos.com";
constexpr auto kMqttBrokerHost = "mqtt.brelvopos.com";
constexpr auto kSupportEmail = "support@brelvopos.com";
constexpr auto kSupportPhone = "+91 80 0000 0000";
constexpr auto kSupportPhoneUk = "+44 20 0000 0000";

Environment g_environment = Environment::development;

bool isProduction()
{
    return g_environment == Environment::production;
}

QString secret(const char* envKey, const char* secureKey)
{
    const QString fromFile = DotEnv::get(QString::fromLatin1(envKey));
    if (!fromFile.isEmpty())
        return fromFile;
    const SecureStoreResult stored = SecureStore::instance().read(QString::fromLatin1(secureKey));
    return stored.ok && stored.found ? stored.value : QString();
}

bool apiHostIsUk()
{
    const QUrl url(EnvironmentConfig::apiBaseUrl(), QUrl::StrictMode);
    return url.isValid() && url.host().endsWith(QLatin1String(".co.uk"), Qt::CaseInsensitive);
}
}

QString environmentText(Environment environment)
{
    switch (environment) {
    case Environment::production:
        return QStringLiteral("Environment.production");
    case Environment::qa:
        return QStringLiteral("Environment.qa");
    case Environment::development:
        break;
    }
    return QStringLiteral("Environment.development");
}

Environment EnvironmentConfig::currentEnvironment()
{
    return g_environment;
}

void EnvironmentConfig::setCurrentEnvironment(Environment environment)
{
    g_environment = environment;
}

QString EnvironmentConfig::apiBaseUrl()
{
    const QString host = QString::fromLatin1(isProduction() ? kProductionApiHost : kStagingApiHost);
    return DotEnv::get(
        QStringLiteral("API_BASE_URL"), QStringLiteral("https://") + host + QStringLiteral("/api"));
}

QString EnvironmentConfig::adminConsoleDomain()
{
    return DotEnv::get(QStringLiteral("ADMIN_CONSOLE_DOMAIN"),
        QString::fromLatin1(isProduction() ? kProductionAdminDomain : kStagingAdminDomain));
}

QString EnvironmentConfig::environmentName()
{
    return DotEnv::get(QStringLiteral("ENVIRONMENT"), QStringLiteral("development")).toUpper();
}

bool EnvironmentConfig::isDebugMode()
{
    return DotEnv::get(QStringLiteral("DEBUG_MODE"), QStringLiteral("false")).toLower()
        == QLatin1String("true");
}

QString EnvironmentConfig::deviceType()
{
    return DotEnv::get(QStringLiteral("DEVICE_TYPE"), QStringLiteral("pos"));
}

QString EnvironmentConfig::branchId()
{
    return DotEnv::get(QStringLiteral("BRANCH_ID"), QStringLiteral("1"));
}

QString EnvironmentConfig::mqttBrokerHost()
{
    return DotEnv::get(QStringLiteral("MQTT_BROKER_HOST"), QString::fromLatin1(kMqttBrokerHost));
}

int EnvironmentConfig::mqttPort()
{
    bool ok = false;
    const int port
        = DotEnv::get(QStringLiteral("MQTT_PORT"), QStringLiteral("1883")).trimmed().toInt(&ok, 10);
    return ok && port > 0 && port <= 65535 ? port : 1883;
}

QString EnvironmentConfig::mqttTopicPrefix()
{
    return apiHostIsUk() ? QStringLiteral("kavrin-uk") : QStringLiteral("kavrin");
}

bool EnvironmentConfig::mqttTls()
{
    return DotEnv::get(QStringLiteral("MQTT_TLS")).trimmed().toLower() == QLatin1String("true");
}

QString EnvironmentConfig::mqttCaFile()
{
    return DotEnv::get(QStringLiteral("MQTT_CA_FILE")).trimmed();
}

QString EnvironmentConfig::updateFeedBase()
{
    QString base = DotEnv::get(QStringLiteral("UPDATE_FEED_BASE"),
        QString::fromLatin1(kUpdateServer) + QStringLiteral("/releases/daruvuv-eva/windows"));
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

QString EnvironmentConfig::updateAppcastUrl()
{
    QString feed;
    switch (g_environment) {
    case Environment::production:
        feed = QStringLiteral("/appcast_windows.xml");
        break;
    case Environment::qa:
        feed = QStringLiteral("/qa/appcast_windows.xml");
        break;
    case Environment::development:
        feed = QStringLiteral("/dev/appcast_windows.xml");
        break;
    }
    return updateFeedBase() + feed;
}

QString EnvironmentConfig::updatePublicKey()
{
    return DotEnv::get(QStringLiteral("UPDATE_PUBLIC_KEY")).trimmed();
}

QString EnvironmentConfig::updatePublisher()
{
    return DotEnv::get(QStringLiteral("UPDATE_PUBLISHER")).trimmed();
}

bool EnvironmentConfig::isDemoBuild()
{
    if (!DotEnv::isLoaded())
        return false;
    return DotEnv::get(QStringLiteral("DEMO_MODE")).toLower() == QLatin1String("true");
}

QString EnvironmentConfig::supportEmail()
{
    return QString::fromLatin1(kSupportEmail);
}

QString EnvironmentConfig::supportPhone()
{
    try {
        return QString::fromLatin1(apiHostIsUk() ? kSupportPhoneUk : kSupportPhone);
    } catch (const EnvironmentNotLoaded&) {
        return QString::fromLatin1(kSupportPhone);
    }
}

QString EnvironmentConfig::apiKey()
{
    return secret("API_KEY", "api_key");
}

QString EnvironmentConfig::mqttUsername()
{
    return secret("MQTT_USERNAME", "mqtt_username");
}

QString EnvironmentConfig::mqttPassword()
{
    return secret("MQTT_PASSWORD", "mqtt_password");
}

QString EnvironmentConfig::mapsApiKey()
{
    return secret("MAPS_API_KEY", "maps_api_key");
}

QString EnvironmentConfig::mapsApiHost()
{
    return DotEnv::get(QStringLiteral("MAPS_API_HOST"), QStringLiteral("https://maps.googleapis.com"));
}

QString EnvironmentConfig::mapsWebHost()
{
    return DotEnv::get(QStringLiteral("MAPS_WEB_HOST"), QStringLiteral("https://www.google.com"));
}

QString EnvironmentConfig::positionNmeaFile()
{
    return DotEnv::get(QStringLiteral("POSITION_NMEA_FILE"));
}

QString EnvironmentConfig::resolvedFlavor()
{
    return QStringLiteral("production");
}

QString EnvironmentConfig::environmentFileForFlavor(const QString& flavor)
{
    if (flavor == QLatin1String("production"))
        return QStringLiteral(".env.prod");
    if (flavor == QLatin1String("qa"))
        return QStringLiteral(".env.qa");
    if (flavor == QLatin1String("development"))
        return QStringLiteral(".env.dev");
    if (flavor == QLatin1String("demo"))
        return QStringLiteral(".env.demo");
    if (flavor == QLatin1String("demo_protected"))
        return QStringLiteral(".env.demo_protected");
    return QStringLiteral(".env.qa");
}

QString EnvironmentConfig::environmentFilePath()
{
    const QString fromEnv = qEnvironmentVariable("BRELVO_ENV_FILE");
    if (!fromEnv.isEmpty())
        return fromEnv;
    const QDir dir(QCoreApplication::applicationDirPath());
    const QString flavorFile = dir.filePath(environmentFileForFlavor(resolvedFlavor()));
    if (QFileInfo::exists(flavorFile))
        return flavorFile;
    return dir.filePath(QStringLiteral(".env"));
}

bool loadEnvironmentFile()
{
    const QString path = EnvironmentConfig::environmentFilePath();
    const QString name = QFileInfo(path).fileName();
    QString error;
    if (!DotEnv::load(path, &error)) {
        qWarning().noquote() << QStringLiteral("Failed to load ") + name + QStringLiteral(": ")
                + error;
        return false;
    }
    qInfo().noquote() << QStringLiteral("Loaded env: ") + name;
    return true;
}
