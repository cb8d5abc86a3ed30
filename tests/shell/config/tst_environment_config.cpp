#include "ApiHttpOverrides.h"
#include "DotEnv.h"
#include "EnvironmentConfig.h"
#include "SecureStore.h"
#include "TestEnv.h"

#include <QNetworkAccessManager>
#include <QtTest>

// The environment file reader and the installation values derived from it.
class TestEnvironmentConfig : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        DotEnv::unload();
        EnvironmentConfig::setCurrentEnvironment(Environment::development);
        qunsetenv("BRELVO_ENV_FILE");
    }

    void parsesLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("present");
        QTest::newRow("plain") << "A=1"
                               << "A"
                               << "1" << true;
        QTest::newRow("spaces around") << "  A =  hello world  "
                                       << "A"
                                       << "hello world" << true;
        QTest::newRow("export prefix") << "export A=x"
                                       << "A"
                                       << "x" << true;
        QTest::newRow("comment line") << "# A=1"
                                      << "A"
                                      << "" << false;
        QTest::newRow("inline comment") << "A=value # note"
                                        << "A"
                                        << "value" << true;
        QTest::newRow("hash inside value") << "A=abc#def"
                                           << "A"
                                           << "abc#def" << true;
        QTest::newRow("double quotes keep hash") << "A=\"x # y\" # c"
                                                 << "A"
                                                 << "x # y" << true;
        QTest::newRow("double quote escapes") << "A=\"a\\nb\\\"c\\\\\""
                                              << "A"
                                              << "a\nb\"c\\" << true;
        QTest::newRow("single quotes literal") << "A='a\\nb'"
                                               << "A"
                                               << "a\\nb" << true;
        QTest::newRow("equals in value") << "URL=https://h/api?x=1"
                                         << "URL"
                                         << "https://h/api?x=1" << true;
        QTest::newRow("empty value") << "A="
                                     << "A"
                                     << "" << true;
        QTest::newRow("empty quoted") << "A=\"\""
                                      << "A"
                                      << "" << true;
        QTest::newRow("unterminated quote kept") << "A=\"abc"
                                                 << "A"
                                                 << "\"abc" << true;
        QTest::newRow("crlf") << "A=1\r\nB=2\r\n"
                              << "A"
                              << "1" << true;
        QTest::newRow("later line wins") << "A=1\nA=2"
                                         << "A"
                                         << "2" << true;
        QTest::newRow("no equals skipped") << "JUSTTEXT\nB=2"
                                           << "JUSTTEXT"
                                           << "" << false;
        QTest::newRow("bad key skipped") << "1A=2"
                                         << "1A"
                                         << "" << false;
    }
    void parsesLines()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, present);
        const auto values = DotEnv::parse(text);
        QCOMPARE(values.contains(key), present);
        QCOMPARE(values.value(key), value);
    }

    void gettersFailUntilLoaded()
    {
        QVERIFY(!DotEnv::isLoaded());
        QVERIFY_THROWS_EXCEPTION(EnvironmentNotLoaded, EnvironmentConfig::apiBaseUrl());
        QVERIFY_THROWS_EXCEPTION(EnvironmentNotLoaded, EnvironmentConfig::mqttPort());
        QVERIFY_THROWS_EXCEPTION(EnvironmentNotLoaded, EnvironmentConfig::apiKey());
        // These never fail.
        QVERIFY(!EnvironmentConfig::isDemoBuild());
        QVERIFY(!EnvironmentConfig::supportEmail().isEmpty());
        QVERIFY(!EnvironmentConfig::supportPhone().isEmpty());
    }

    void defaultsForMissingKeys()
    {
        DotEnv::loadFromText(QString());
        QCOMPARE(EnvironmentConfig::environmentName(), QStringLiteral("DEVELOPMENT"));
        QCOMPARE(EnvironmentConfig::isDebugMode(), false);
        QCOMPARE(EnvironmentConfig::deviceType(), QStringLiteral("pos"));
        QCOMPARE(EnvironmentConfig::branchId(), QStringLiteral("1"));
        QCOMPARE(EnvironmentConfig::mqttPort(), 1883);
        QVERIFY(EnvironmentConfig::apiBaseUrl().startsWith(QLatin1String("https://")));
        QVERIFY(EnvironmentConfig::apiBaseUrl().endsWith(QLatin1String("/api")));
        const QString staging = EnvironmentConfig::apiBaseUrl();
        EnvironmentConfig::setCurrentEnvironment(Environment::production);
        QVERIFY(EnvironmentConfig::apiBaseUrl() != staging);
        QVERIFY(EnvironmentConfig::apiBaseUrl().endsWith(QLatin1String("/api")));
    }

    void readsValues()
    {
        DotEnv::loadFromText(
            QStringLiteral("ENVIRONMENT=qa\nDEBUG_MODE=TRUE\nDEVICE_TYPE=kiosk\nBRANCH_ID=7\n"
                           "ADMIN_CONSOLE_DOMAIN=admin.example.test\nDEMO_MODE=True\n"));
        QCOMPARE(EnvironmentConfig::environmentName(), QStringLiteral("QA"));
        QVERIFY(EnvironmentConfig::isDebugMode());
        QCOMPARE(EnvironmentConfig::deviceType(), QStringLiteral("kiosk"));
        QCOMPARE(EnvironmentConfig::branchId(), QStringLiteral("7"));
        QCOMPARE(EnvironmentConfig::adminConsoleDomain(), QStringLiteral("admin.example.test"));
        QVERIFY(EnvironmentConfig::isDemoBuild());
    }

    void emptyApiBaseUrlIsKept()
    {
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=\n"));
        QCOMPARE(EnvironmentConfig::apiBaseUrl(), QString());
    }

    void mqttPort_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("port");
        QTest::newRow("number") << "MQTT_PORT=8883" << 8883;
        QTest::newRow("text") << "MQTT_PORT=abc" << 1883;
        QTest::newRow("empty") << "MQTT_PORT=" << 1883;
        QTest::newRow("out of range") << "MQTT_PORT=70000" << 1883;
        QTest::newRow("missing") << "" << 1883;
    }
    void mqttPort()
    {
        QFETCH(QString, line);
        QFETCH(int, port);
        DotEnv::loadFromText(line);
        QCOMPARE(EnvironmentConfig::mqttPort(), port);
    }

    void topicPrefix_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("uk host") << "https://api.kavrin.co.uk/api"
                                 << "kavrin-uk";
        QTest::newRow("other host") << "https://api.kavrin.com/api"
                                    << "kavrin";
        QTest::newRow("co.uk only in path") << "https://api.kavrin.com/x.co.uk/api"
                                            << "kavrin";
        QTest::newRow("co.uk inside host") << "https://a.co.uk.example.com/api"
                                           << "kavrin";
        QTest::newRow("not an address") << "http://[::1"
                                        << "kavrin";
        QTest::newRow("empty") << ""
                               << "kavrin";
    }
    void topicPrefix()
    {
        QFETCH(QString, base);
        QFETCH(QString, prefix);
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=") + base);
        QCOMPARE(EnvironmentConfig::mqttTopicPrefix(), prefix);
    }

    void appcastFollowsEnvironment()
    {
        DotEnv::loadFromText(QString());
        EnvironmentConfig::setCurrentEnvironment(Environment::production);
        QVERIFY(EnvironmentConfig::updateAppcastUrl().endsWith(
            QLatin1String("/releases/daruvuv-eva/windows/appcast_windows.xml")));
        EnvironmentConfig::setCurrentEnvironment(Environment::qa);
        QVERIFY(EnvironmentConfig::updateAppcastUrl().endsWith(
            QLatin1String("/windows/qa/appcast_windows.xml")));
        EnvironmentConfig::setCurrentEnvironment(Environment::development);
        QVERIFY(EnvironmentConfig::updateAppcastUrl().endsWith(
            QLatin1String("/windows/dev/appcast_windows.xml")));
        QCOMPARE(environmentText(Environment::qa), QStringLiteral("Environment.qa"));

        DotEnv::loadFromText(QStringLiteral("UPDATE_FEED_BASE=http://127.0.0.1:8080/updates/\n"));
        EnvironmentConfig::setCurrentEnvironment(Environment::qa);
        QCOMPARE(EnvironmentConfig::updateAppcastUrl(),
            QStringLiteral("http://127.0.0.1:8080/updates/qa/appcast_windows.xml"));
        EnvironmentConfig::setCurrentEnvironment(Environment::development);
    }

    void flavourTable_data()
    {
        QTest::addColumn<QString>("flavor");
        QTest::addColumn<QString>("file");
        QTest::newRow("production") << "production"
                                    << ".env.prod";
        QTest::newRow("qa") << "qa"
                            << ".env.qa";
        QTest::newRow("development") << "development"
                                     << ".env.dev";
        QTest::newRow("demo") << "demo"
                              << ".env.demo";
        QTest::newRow("demo_protected") << "demo_protected"
                                        << ".env.demo_protected";
        QTest::newRow("other") << "staging"
                               << ".env.qa";
    }
    void flavourTable()
    {
        QFETCH(QString, flavor);
        QFETCH(QString, file);
        QCOMPARE(EnvironmentConfig::environmentFileForFlavor(flavor), file);
    }

    void loadsTheConfiguredFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pos.env"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("API_BASE_URL=http://127.0.0.1:9/api\nMQTT_PORT=1884\n");
        file.close();
        qputenv("BRELVO_ENV_FILE", path.toUtf8());
        QCOMPARE(EnvironmentConfig::environmentFilePath(), path);
        QTest::ignoreMessage(QtInfoMsg, "Loaded env: pos.env");
        QVERIFY(loadEnvironmentFile());
        QCOMPARE(EnvironmentConfig::apiBaseUrl(), QStringLiteral("http://127.0.0.1:9/api"));
        QCOMPARE(EnvironmentConfig::mqttPort(), 1884);

        // A missing file leaves the reader unloaded, so the next read fails.
        qputenv("BRELVO_ENV_FILE", dir.filePath(QStringLiteral("missing.env")).toUtf8());
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to load missing\\.env: ")));
        QVERIFY(!loadEnvironmentFile());
        QVERIFY_THROWS_EXCEPTION(EnvironmentNotLoaded, EnvironmentConfig::apiBaseUrl());
    }

    void withoutOverrideTheFileSitsBesideTheProgram()
    {
        qunsetenv("BRELVO_ENV_FILE");
        const QString path = EnvironmentConfig::environmentFilePath();
        QCOMPARE(QFileInfo(path).absolutePath(), QCoreApplication::applicationDirPath());
        QVERIFY(
            path.endsWith(QLatin1String("/.env")) || path.endsWith(QLatin1String("/.env.prod")));
    }

    // Installation secrets come from the environment file or the secure
    // store; nothing is built in.
    void secretsComeFromFileOrSecureStore()
    {
        TestEnv env;
        DotEnv::loadFromText(QString());
        QCOMPARE(EnvironmentConfig::apiKey(), QString());
        QCOMPARE(EnvironmentConfig::mqttUsername(), QString());
        QCOMPARE(EnvironmentConfig::mqttPassword(), QString());
        QCOMPARE(EnvironmentConfig::mapsApiKey(), QString());

        QVERIFY(SecureStore::instance()
                    .write(QStringLiteral("api_key"), QStringLiteral("k-secure"))
                    .ok);
        QVERIFY(SecureStore::instance()
                    .write(QStringLiteral("mqtt_password"), QStringLiteral("p-secure"))
                    .ok);
        QCOMPARE(EnvironmentConfig::apiKey(), QStringLiteral("k-secure"));
        QCOMPARE(EnvironmentConfig::mqttPassword(), QStringLiteral("p-secure"));

        DotEnv::loadFromText(
            QStringLiteral("API_KEY=k-file\nMQTT_USERNAME=u-file\nMAPS_API_KEY=m-file\n"));
        QCOMPARE(EnvironmentConfig::apiKey(), QStringLiteral("k-file"));
        QCOMPARE(EnvironmentConfig::mqttUsername(), QStringLiteral("u-file"));
        QCOMPARE(EnvironmentConfig::mapsApiKey(), QStringLiteral("m-file"));
        QCOMPARE(EnvironmentConfig::mqttPassword(), QStringLiteral("p-secure"));
    }

    // The shared back-office client must be gone while the application still
    // stands: its network thread crashed delivering through a dead one.
    void sharedClientGoesBeforeTheApplication()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("BRELVO_API_CLIENT_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }
};

namespace {
// Exits 0 only when the shared client was deleted before the application.
int apiClientTeardownChild(int argc, char** argv)
{
    bool beforeTheApplication = false;
    {
        QCoreApplication app(argc, argv);
        QObject::connect(ApiHttpOverrides::client(), &QObject::destroyed,
            [&beforeTheApplication] { beforeTheApplication = QCoreApplication::instance() != nullptr; });
    }
    return beforeTheApplication ? 0 : 1;
}
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("BRELVO_API_CLIENT_CHILD"))
        return apiClientTeardownChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestEnvironmentConfig test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_environment_config.moc"
