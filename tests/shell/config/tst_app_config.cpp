#include "AppConfig.h"
#include "DotEnv.h"
#include "SecureAppStorage.h"
#include "SecureStore.h"
#include "SessionToken.h"
#include "Settings.h"
#include "SignedOutTerminal.h"
#include "StoreInfoManager.h"

#include <QJsonDocument>
#include <QtTest>

#include <memory>

using HeaderList = QList<QPair<QString, QString>>;
Q_DECLARE_METATYPE(HeaderList)

// Request headers and the company settings cache.
class TestAppConfig : public QObject {
    Q_OBJECT
    std::unique_ptr<SignedOutTerminal> terminal;

    static QJsonObject stored()
    {
        const auto r = SecureStore::instance().read(QStringLiteral("secure_app_settings"));
        return QJsonDocument::fromJson(r.value.toUtf8()).object();
    }

private slots:
    void init()
    {
        terminal = std::make_unique<SignedOutTerminal>();
        AppConfig::resetCompanySettings();
        DotEnv::loadFromText(QStringLiteral("API_KEY=key-123\n"));
    }
    void cleanup()
    {
        AppConfig::setTokenModeHandler({});
        AppConfig::setOrderNumberModeHandler({});
        terminal.reset();
    }

    void headers_data()
    {
        QTest::addColumn<QJsonObject>("storeInfo");
        QTest::addColumn<QString>("token");
        QTest::addColumn<HeaderList>("expected");
        const QPair<QString, QString> ct { QStringLiteral("Content-Type"),
            QStringLiteral("application/json") };
        const QPair<QString, QString> accept { QStringLiteral("Accept"),
            QStringLiteral("application/json") };
        const QPair<QString, QString> key { QStringLiteral("x-api-key"),
            QStringLiteral("key-123") };
        const auto tenant = [](const char* v) {
            return QPair<QString, QString> { QStringLiteral("X-Tenant"), QString::fromLatin1(v) };
        };
        const auto branch = [](const char* v) {
            return QPair<QString, QString> { QStringLiteral("X-Branch-Id"),
                QString::fromLatin1(v) };
        };
        const QPair<QString, QString> auth { QStringLiteral("Authorization"),
            QStringLiteral("Bearer tok") };

        QTest::newRow("nothing configured")
            << QJsonObject() << QString() << HeaderList { ct, accept, key, tenant("0") };
        QTest::newRow("tenant and branch, logged out")
            << QJsonObject { { "tenantId", 7 }, { "branchId", 3 } } << QString()
            << HeaderList { ct, accept, key, tenant("7"), branch("3") };
        QTest::newRow("logged in")
            << QJsonObject { { "tenantId", 7 }, { "branchId", 3 } } << QStringLiteral("tok")
            << HeaderList { ct, accept, key, tenant("7"), auth, branch("3") };
        QTest::newRow("branch 0") << QJsonObject { { "tenantId", 7 }, { "branchId", 0 } }
                                  << QStringLiteral("tok")
                                  << HeaderList { ct, accept, key, tenant("7"), auth };
        // Numbers that arrive as text are read by their value.
        QTest::newRow("ids as text")
            << QJsonObject { { "tenantId", "12" }, { "branchId", "4" } } << QString()
            << HeaderList { ct, accept, key, tenant("12"), branch("4") };
        QTest::newRow("unreadable branch")
            << QJsonObject { { "tenantId", 5 }, { "branchId", "main" } } << QString()
            << HeaderList { ct, accept, key, tenant("5") };
    }
    void headers()
    {
        QFETCH(QJsonObject, storeInfo);
        QFETCH(QString, token);
        QFETCH(HeaderList, expected);
        if (!storeInfo.isEmpty())
            StoreInfoManager::saveStoreInfo(storeInfo);
        setSessionBearerToken(token);
        QCOMPARE(AppConfig::API_HEADERS().items(), expected);
        // A fresh copy each time.
        RequestHeaders first = AppConfig::API_HEADERS();
        first.set(QStringLiteral("Accept"), QStringLiteral("text/plain"));
        QCOMPARE(AppConfig::API_HEADERS().value(QStringLiteral("Accept")),
            QStringLiteral("application/json"));
    }

    void withBranchHeader()
    {
        RequestHeaders h;
        h.set(QStringLiteral("A"), QStringLiteral("1"));
        QCOMPARE(AppConfig::withBranchHeader(h, 0), h);
        QCOMPARE(AppConfig::withBranchHeader(h, -1), h);
        const RequestHeaders withBranch = AppConfig::withBranchHeader(h, 9);
        QCOMPARE(withBranch.names(),
            (QStringList { QStringLiteral("A"), QStringLiteral("X-Branch-Id") }));
        QCOMPARE(withBranch.value(QStringLiteral("X-Branch-Id")), QStringLiteral("9"));
        QCOMPARE(h.size(), 1);
    }

    void settingsFromJson()
    {
        const auto defaults = Settings::fromJson({});
        QVERIFY(defaults);
        QCOMPARE(defaults->phoneVerification, 5);
        QCOMPARE(defaults->otpDigitLimit, QStringLiteral("4"));
        QCOMPARE(defaults->otpExpireTime, QStringLiteral("15"));
        QCOMPARE(defaults->deliveryMode, QStringLiteral("shiprocket"));
        QCOMPARE(defaults->roundingMethod, QStringLiteral("none"));
        QVERIFY(!defaults->deliveryScreenEnabled);
        QVERIFY(!defaults->courierProvider);

        const auto s = Settings::fromJson(
            QJsonObject { { "company_name", "Kav" }, { "site_default_currency_symbol", "£" },
                { "site_phone_verification", "10" }, { "otp_digit_limit", 6 },
                { "delivery_screen_enabled", false }, { "courier_booking", "true" },
                { "courier_provider", "orkestro" }, { "order_setup_token_mode", "random" },
                { "order_setup_order_number_mode", "RANDOM" } });
        QVERIFY(s);
        QCOMPARE(s->companyName, QStringLiteral("Kav"));
        QCOMPARE(s->phoneVerification, 10);
        QCOMPARE(s->otpDigitLimit, QStringLiteral("6"));
        QCOMPARE(s->deliveryScreenEnabled, std::optional<bool>(false));
        QVERIFY(!s->courierBooking); // only the boolean true
        QCOMPARE(s->courierProvider, std::optional<QString>(QStringLiteral("orkestro")));
        QCOMPARE(s->tokenMode, QStringLiteral("random"));
        QCOMPARE(s->orderNumberMode, QStringLiteral("sequence"));

        QVERIFY(Settings::fromJson(QJsonObject { { "site_phone_verification", "on" } })
                    ->phoneVerification
            == 5);
        QString error;
        QVERIFY(!Settings::fromJson(QJsonObject { { "company_name", QJsonObject {} } }, &error));
        QVERIFY(error.contains(QLatin1String("company_name")));
    }

    void initializeAppliesAndSaves()
    {
        QString tokenMode, numberMode;
        AppConfig::setTokenModeHandler([&](const QString& m) { tokenMode = m; });
        AppConfig::setOrderNumberModeHandler([&](const QString& m) { numberMode = m; });
        Settings s = *Settings::fromJson(QJsonObject { { "company_name", "Kav" },
            { "site_default_currency_symbol", "£" }, { "order_setup_delivery_mode", "shiprocket" },
            { "order_setup_token_mode", "random" }, { "order_setup_order_number_mode", "random" },
            { "site_rounding_method", "nearest" } });
        AppConfig::initializeSettings(s);
        QCOMPARE(AppConfig::companyName(), QStringLiteral("Kav"));
        QCOMPARE(AppConfig::currencySymbol(), QStringLiteral("£"));
        QVERIFY(AppConfig::deliveryScreenEnabled()); // no flag, delivery mode shiprocket
        QVERIFY(AppConfig::randomOrderNumbers());
        QCOMPARE(tokenMode, QStringLiteral("random"));
        QCOMPARE(numberMode, QStringLiteral("random"));

        const QJsonObject saved = stored();
        QCOMPARE(saved.keys().size(), 14);
        QCOMPARE(saved.value("currencySymbol").toString(), QStringLiteral("£"));
        QCOMPARE(saved.value("phoneVerification").toInt(), 5);
        QCOMPARE(saved.value("orderNumberMode").toString(), QStringLiteral("random"));
        QCOMPARE(saved.value("roundingMethod").toString(), QStringLiteral("nearest"));
        QVERIFY(saved.value("courierProvider").isNull());

        // An empty symbol keeps the current one; another mode turns the screen off.
        s.currencySymbol.clear();
        s.deliveryMode = QStringLiteral("own");
        AppConfig::initializeSettings(s);
        QCOMPARE(AppConfig::currencySymbol(), QStringLiteral("£"));
        QVERIFY(!AppConfig::deliveryScreenEnabled());
    }

    void loadRestoresCache()
    {
        SecureAppStorage::instance().saveAppSettings(QJsonObject { { "companyName", "Cached" },
            { "phoneVerification", 10 }, { "deliveryMode", "own" }, { "courierBooking", true },
            { "orderNumberMode", "random" } });
        QString numberMode = QStringLiteral("unset");
        AppConfig::setOrderNumberModeHandler([&](const QString& m) { numberMode = m; });
        AppConfig::loadSettings();
        QCOMPARE(AppConfig::companyName(), QStringLiteral("Cached"));
        QCOMPARE(AppConfig::phoneVerification(), 10);
        QCOMPARE(AppConfig::currencySymbol(), QStringLiteral("₹"));
        // Missing OTP values restore as 6 digits and 5 minutes (the parse gives 4 and 15).
        QCOMPARE(AppConfig::otpDigitLimit(), QStringLiteral("6"));
        QCOMPARE(AppConfig::otpExpireTime(), QStringLiteral("5"));
        QVERIFY(!AppConfig::deliveryScreenEnabled());
        QVERIFY(AppConfig::courierBooking());
        QVERIFY(AppConfig::randomOrderNumbers());
        QCOMPARE(numberMode, QStringLiteral("random"));
    }

    void loadWithNothingStoredKeepsValues()
    {
        AppConfig::initializeSettings(
            *Settings::fromJson(QJsonObject { { "company_name", "Live" } }));
        SecureAppStorage::instance().clearAppSettings();
        AppConfig::loadSettings();
        QCOMPARE(AppConfig::companyName(), QStringLiteral("Live"));
    }

    void brokenCacheKeepsEarlierValues()
    {
        AppConfig::initializeSettings(
            *Settings::fromJson(QJsonObject { { "company_name", "Live" } }));
        SecureAppStorage::instance().saveAppSettings(
            QJsonObject { { "companyName", "New" }, { "deliveryMode", QJsonArray {} } });
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral("^\\[AppConfig\\] ❌ Error loading settings: ")));
        AppConfig::loadSettings();
        QCOMPARE(AppConfig::companyName(), QStringLiteral("New")); // set before the failure
        QCOMPARE(AppConfig::deliveryMode(), QStringLiteral("shiprocket"));
    }
};

QTEST_GUILESS_MAIN(TestAppConfig)
#include "tst_app_config.moc"
