#include "BranchInfoManager.h"
#include "DatabaseService.h"
#include "DemoModeService.h"
#include "DeviceController.h"
#include "Preferences.h"
#include "SecureAppStorage.h"
#include "SecureStore.h"
#include "StoreInfoManager.h"
#include "TestEnv.h"

#include <QJsonDocument>
#include <QtTest>

#include <memory>

namespace {

QJsonObject deviceControllerParse(const QString& json)
{
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

// The back office's configuration answer for one terminal.
QJsonObject answer()
{
    QJsonObject json = deviceControllerParse(R"({
        "branch": {
            "id": 5, "name": "Dock", "email": "dock@example.com", "phone": "555", "address": "1 Pier",
            "city": "Kochi", "state": "KL", "zip_code": "682001", "tenant_id": 9,
            "tenant": {"name": "Acme", "subdomain": "acme", "order_types": {"delivery": true}},
            "taxes": {"tax_reg_number": "T1", "applied_taxes": [{"tax_name": "GST", "rate": 5, "amount": 0}]},
            "order_types": {"delivery": false, "takeaway": true, "dine_in": true},
            "kiosk_settings": {"payment_modes": ["cash"], "kot_print": true}
        },
        "device": {"type": "pos", "branch_id": 5, "updated_at": "2024-01-01T10:00:00.000Z",
                   "created_at": "2024-01-01T09:00:00Z", "id": 33},
        "payment_gateways": [
            {"slug": "stripe", "options": {"key": "sk_other"}},
            {"slug": "razorpay", "options": {"key": "rzp_key_1", "razorpay_key": "rzp_secret_1",
                                             "razorpay_mode": "live", "razorpay_status": "active"}}
        ]
    })");
    // Licences arrive as JSON text inside the branch.
    QJsonObject branch = json.value("branch").toObject();
    branch.insert("licenses",
        QString::fromUtf8(QJsonDocument(
            QJsonObject { { "food_license_number", "F1" }, { "alcohol_license_number", "A1" } })
                              .toJson(QJsonDocument::Compact)));
    json.insert("branch", branch);
    return json;
}

// Sets a value at "a.b" in the answer (a null value removes the key).
QJsonObject edited(const QString& path, const QJsonValue& value)
{
    QJsonObject root = answer();
    const QStringList parts = path.split(QLatin1Char('.'));
    std::function<void(QJsonObject&, int)> apply = [&](QJsonObject& node, int i) {
        if (i == parts.size() - 1) {
            if (value.isUndefined())
                node.remove(parts[i]);
            else
                node.insert(parts[i], value);
            return;
        }
        QJsonObject child = node.value(parts[i]).toObject();
        apply(child, i + 1);
        node.insert(parts[i], child);
    };
    apply(root, 0);
    return root;
}

} // namespace

class TestDeviceController : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<FileSecureStore> m_secure;

    QJsonObject securedRecord()
    {
        const auto stored = SecureStore::instance().read(QStringLiteral("secure_store_info"));
        return stored.found ? deviceControllerParse(stored.value) : QJsonObject();
    }

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        m_secure = std::make_unique<FileSecureStore>(m_env->supportDir());
        SecureStore::setInstance(m_secure.get());
        SecureAppStorage::resetForTests();
        StoreInfoManager::reset();
        BranchInfoManager::reset();
        StoreInfoManager::initialize();
    }
    void cleanup()
    {
        StoreInfoManager::reset();
        BranchInfoManager::reset();
        SecureAppStorage::resetForTests();
        SecureStore::setInstance(nullptr);
        m_secure.reset();
        m_env.reset();
    }

    void saveBuildsTheRecordEverywhere()
    {
        DatabaseService db;
        QVERIFY(db.initialize().ok());
        BranchInfoManager::setDatabase(&db);
        DeviceController device(Preferences::instance());

        const auto result = device.saveStoreInfo(answer());
        QVERIFY2(result.ok, qPrintable(result.error));

        // Secure copy: the whole record, gateway credentials included.
        const QJsonObject secured = securedRecord();
        QCOMPARE(secured.value("branchId").toInt(), 5);
        QCOMPARE(secured.value("tenantName").toString(), QStringLiteral("Acme"));
        QCOMPARE(secured.value("outletType").toString(), QString());
        QCOMPARE(secured.value("razorpay_settings").toObject().value("razorpay_key").toString(),
            QStringLiteral("rzp_secret_1"));
        QCOMPARE(secured.value("payment_gateways").toArray().size(), 2);
        const QJsonObject deviceJson = secured.value("device").toObject();
        QCOMPARE(deviceJson.value("id").toInt(), 33);
        QCOMPARE(deviceJson.value("posMode").toString(), QStringLiteral("standard"));
        QVERIFY(deviceJson.value("terminalIndex").isNull());
        QVERIFY(secured.value("posSettings").isNull());

        // Clear-text copy: no gateway credentials anywhere.
        const QString prefsText = Preferences::instance().getString(DeviceController::prefsKey());
        QVERIFY(!prefsText.isEmpty());
        QVERIFY(!prefsText.contains(QStringLiteral("rzp_")));
        QVERIFY(!prefsText.contains(QStringLiteral("payment_gateways")));

        // The accessor and the preferences reader see the new record.
        QCOMPARE(StoreInfoManager::branchId(), 5);
        QCOMPARE(StoreInfoManager::deviceId(), 33);
        QCOMPARE(StoreInfoManager::foodLicenseNumber(), QStringLiteral("F1"));
        QVERIFY(StoreInfoManager::kotPrint());
        const auto fromPrefs = device.getStoreInfo();
        QVERIFY(fromPrefs);
        QCOMPARE(fromPrefs->orderTypes->value(QStringLiteral("delivery"), true), false);
        QCOMPARE(fromPrefs->device->createdAt, QDateTime(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC));

        // The branch document carries the contact details for bills.
        const auto doc = BranchInfoManager::storedSettings(5);
        QVERIFY(doc.ok() && doc->has_value());
        const QJsonObject stored = **doc;
        QCOMPARE(stored.value("_branch_contact").toObject().value("zip_code").toString(),
            QStringLiteral("682001"));
        QCOMPARE(stored.value("_licenses").toObject().value("alcohol_license_number").toString(),
            QStringLiteral("A1"));
        QCOMPARE(stored.value("_taxes").toObject().value("tax_reg_number").toString(),
            QStringLiteral("T1"));
        QCOMPARE(BranchInfoManager::branchPhone(), QStringLiteral("555"));
        db.closeDatabase();
    }

    void orderTypeSources_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("expected"); // enabled keys

        QTest::newRow("branch level")
            << "branch.order_types"
            << QJsonValue(QJsonObject { { "delivery", false }, { "takeaway", true } })
            << "takeaway";
        QTest::newRow("tenant level without branch")
            << "branch.order_types" << QJsonValue(QJsonValue::Undefined) << "delivery";
        QTest::newRow("non-boolean value: default")
            << "branch.order_types" << QJsonValue(QJsonObject { { "delivery", "yes" } })
            << "delivery,dine_in,takeaway";
        QTest::newRow("not a map: default")
            << "branch.order_types" << QJsonValue(QJsonArray { "delivery" })
            << "delivery,dine_in,takeaway";
    }
    void orderTypeSources()
    {
        QFETCH(QString, path);
        QFETCH(QJsonValue, value);
        QFETCH(QString, expected);
        DeviceController device(Preferences::instance());
        QVERIFY(device.saveStoreInfo(edited(path, value)).ok);
        QStringList enabled;
        const auto info = device.getStoreInfo();
        for (auto it = info->orderTypes->begin(); it != info->orderTypes->end(); ++it) {
            if (it.value())
                enabled << it.key();
        }
        QCOMPARE(enabled.join(QLatin1Char(',')), expected);
    }

    void orderTypesDefaultWithoutSources()
    {
        DeviceController device(Preferences::instance());
        QJsonObject bare = edited("branch.order_types", QJsonValue(QJsonValue::Undefined));
        QJsonObject branch = bare.value("branch").toObject();
        branch.insert("tenant", QJsonObject { { "name", "Acme" } });
        bare.insert("branch", branch);
        QVERIFY(device.saveStoreInfo(bare).ok);
        QCOMPARE(device.getStoreInfo()->orderTypes->keys(),
            QStringList({ "delivery", "dine_in", "takeaway" }));
    }

    // A required field missing or unusable fails before anything is written.
    void requiredFields_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("named");
        const QJsonValue removed(QJsonValue::Undefined);
        QTest::newRow("no branch") << "branch" << removed << "branch";
        QTest::newRow("no branch id") << "branch.id" << removed << "\"id\"";
        QTest::newRow("null phone") << "branch.phone" << QJsonValue() << "\"phone\"";
        QTest::newRow("tenant id not a number")
            << "branch.tenant_id" << QJsonValue("nine") << "\"tenant_id\"";
        QTest::newRow("no kiosk settings")
            << "branch.kiosk_settings" << removed << "\"kiosk_settings\"";
        QTest::newRow("no tenant name") << "branch.tenant.name" << removed << "\"name\"";
        QTest::newRow("no device id") << "device.id" << removed << "\"id\"";
        QTest::newRow("device date unreadable")
            << "device.updated_at" << QJsonValue("yesterday") << "\"updated_at\"";
        QTest::newRow("device type a map")
            << "device.type" << QJsonValue(QJsonObject {}) << "\"type\"";
    }
    void requiredFields()
    {
        QFETCH(QString, path);
        QFETCH(QJsonValue, value);
        QFETCH(QString, named);
        DeviceController device(Preferences::instance());
        const auto result = device.saveStoreInfo(edited(path, value));
        QVERIFY(!result.ok);
        QVERIFY2(result.error.contains(named), qPrintable(result.error));
        QVERIFY(securedRecord().isEmpty());
        QVERIFY(!Preferences::instance().contains(DeviceController::prefsKey()));
        QCOMPARE(StoreInfoManager::branchId(), 0);
    }

    void numbersAsTextAndDemoSubdomain()
    {
        QJsonObject input = edited("branch.id", "5");
        input = [&] {
            QJsonObject a = input;
            QJsonObject branch = a.value("branch").toObject();
            QJsonObject tenant = branch.value("tenant").toObject();
            tenant.remove("subdomain");
            branch.insert("tenant", tenant);
            branch.insert("tenant_id", "9");
            branch.insert("phone", 5550101);
            a.insert("branch", branch);
            QJsonObject dev = a.value("device").toObject();
            dev.insert("id", "33");
            a.insert("device", dev);
            return a;
        }();
        DeviceController device(Preferences::instance());
        const auto result = device.saveStoreInfo(input);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(StoreInfoManager::branchId(), 5);
        QCOMPARE(StoreInfoManager::tenantId(), 9);
        QCOMPARE(StoreInfoManager::deviceId(), 33);
        QCOMPARE(StoreInfoManager::branchPhone(), QStringLiteral("5550101"));
        QCOMPARE(StoreInfoManager::subdomain(), DeviceController::demoSubdomain());
    }

    void readingThePreferencesCopy_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<int>("branchId"); // -1: none
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << -1;
        QTest::newRow("json text") << QJsonValue(R"({"branchId": "4"})") << 4;
        QTest::newRow("broken json") << QJsonValue(R"({"branchId": )") << -1;
        QTest::newRow("json list") << QJsonValue("[1, 2]") << -1;
        QTest::newRow("stored as object") << QJsonValue(QJsonObject { { "branchId", 6 } }) << 6;
    }
    void readingThePreferencesCopy()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(int, branchId);
        if (!stored.isUndefined())
            Preferences::instance().setValue(DeviceController::prefsKey(), stored);
        DeviceController device(Preferences::instance());
        const auto info = device.getStoreInfo();
        QCOMPARE(info.has_value(), branchId >= 0);
        if (info)
            QCOMPARE(info->branchId, branchId);
    }

    void demoReset()
    {
        Preferences& prefs = Preferences::instance();
        for (const char* key :
            { "auth_token", "user_data", "branch_id", "user_mobile", "theme_mode" })
            prefs.setString(QLatin1String(key), QStringLiteral("x"));
        DemoModeService::saveSelectedOutletType(QStringLiteral("salon"));
        QCOMPARE(
            prefs.getString(QStringLiteral("demo_selected_outlet_type")), QStringLiteral("salon"));

        // A failing cleanup leaves the login in place and reports why.
        QCOMPARE(DemoModeService::resetForDemo([] { return QStringLiteral("box not open"); }),
            QStringLiteral("box not open"));
        QVERIFY(prefs.contains(QStringLiteral("auth_token")));

        bool cleaned = false;
        QCOMPARE(DemoModeService::resetForDemo([&] {
            cleaned = true;
            return QString();
        }),
            QString());
        QVERIFY(cleaned);
        QCOMPARE(prefs.keys(), QStringList({ "theme_mode" }));
        QCOMPARE(DemoModeService::resetForDemo(), QString());
    }
};

QTEST_GUILESS_MAIN(TestDeviceController)
#include "tst_device_controller.moc"
