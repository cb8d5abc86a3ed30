/*
 * Drives SecureAppStorage against a secure store that can be told to fail, and checks both what a
 * read returns and what text is left in the secure store and in Preferences. init() installs a
 * fresh fake store and drops the singleton; a test then plants data or flips failWrites, failReads
 * or failRemoves and looks straight into store->data. restart() drops the in-memory state while
 * both stores keep their contents, which is how the tests tell a persisted value from a memory
 * copy. A read is expected to ask the secure store first and, if that fails, to use the memory
 * copy, then the stripped copy in Preferences.
 */
#include "LogCapture.h"
#include "Preferences.h"
#include "QueueKeyValueStore.h"
#include "SecureAppStorage.h"
#include "SecureStore.h"
#include "SignedOutTerminal.h"
#include "TestEnv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <memory>
#include <optional>

namespace {
// QJsonObject keeps its keys sorted, so equal objects give the same compact text. The migration
// tests rely on this when they compare stored strings directly.
QString json(const QJsonObject& o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Text that does not parse gives a null document and so an empty object. A test that must tell a
// removed entry from an empty one asks contains() instead.
QJsonObject prefsObject(const QString& key)
{
    return QJsonDocument::fromJson(Preferences::instance().getString(key).toUtf8()).object();
}
}

// The secure settings store, its fallbacks and the clean-up of old copies.
class TestSecureAppStorage : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    // SecureStore is given this object as a plain pointer, so the fixture keeps ownership and has
    // to clear the pointer before the fake goes.
    std::unique_ptr<FlakySecureStore> store;

    // A new process over the same folders and secure store, past its start-up.
    SecureAppStorage& restart()
    {
        // The fake store and its failure switches are left alone, so a test that set failReads
        // still has failing reads after the restart. Callers use the returned reference, not one
        // taken before the reset.
        SecureAppStorage::resetForTests();
        Preferences::resetShared();
        // This runs the start-up work again. Tests that write restart().initialize() make a second
        // call in the same process, which does nothing more.
        SecureAppStorage::instance().initialize();
        return SecureAppStorage::instance();
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        store = std::make_unique<FlakySecureStore>();
        SecureStore::setInstance(store.get());
        SecureAppStorage::resetForTests();
    }
    void cleanup()
    {
        // Undoes init() in reverse. The storage singleton goes while the fake is still installed,
        // and SecureStore's pointer is cleared before the object behind it is destroyed.
        SecureAppStorage::resetForTests();
        SecureStore::setInstance(nullptr);
        store.reset();
        env.reset();
    }

    void secretNames_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("secret");
        const QJsonValue text(QStringLiteral("v"));
        // The spellings cover upper case, hyphens, underscores and camel case, and secret words at
        // the start, middle or end of a name: "pin" counts alone, in "settings_pin" and in
        // "pin_hash".
        for (const char* key :
            { "apiKey", "API_KEY", "api-key", "x-api-key", "X-Api-Key", "razorpayKeyId",
                "mqttPassword", "stripe_publishable", "accessToken", "access-token", "auth_token",
                "client_secret", "private_key", "token", "refresh_token", "refreshToken", "pin",
                "PIN", "settings_pin", "otp", "otp_code", "pin_hash", "paytm_merchant" })
            QTest::newRow(key) << QString::fromLatin1(key) << text << true;
        // Near misses that a plain substring search would get wrong: "shipping" and
        // "spinner_style" contain "pin", "keyboard" contains "key" and "tokenizer" contains
        // "token". "token_mode" and "token_number" have "token" as a whole word and are still
        // settings.
        for (const char* key : { "branchId", "tenantId", "token_mode", "token_number",
                 "otpDigitLimit", "otpExpireTime", "pincode", "shipping", "Payment_Gateways",
                 "keyboard", "spinner_style", "tokenizer" })
            QTest::newRow(key) << QString::fromLatin1(key) << text << false;
        // Switches that only mention a token or a PIN are settings.
        QTest::newRow("show_token switch") << "show_token" << QJsonValue(true) << false;
        // The value takes part in the decision as well as the name. This name ends in "pin" like
        // "settings_pin", but with false or 1 as its value it is a setting.
        QTest::newRow("require pin switch")
            << "open_item_require_pin" << QJsonValue(false) << false;
        QTest::newRow("require pin as number") << "open_item_require_pin" << QJsonValue(1) << false;
        // A number alone does not make a name harmless: 1234 under plain "pin" is still a secret.
        QTest::newRow("pin as number") << "pin" << QJsonValue(1234) << true;
    }
    void secretNames()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, secret);
        QCOMPARE(SecureAppStorage::isSecretName(key, value), secret);
    }

    void strippingReachesEveryDepth()
    {
        // Secret entries are dropped whole, not blanked, whether their value is text or an object.
        // Here "razorpay" and "payment_gateways" vanish with everything inside them, while
        // "Payment_Gateways" stays because of its capitals.
        const QJsonObject in {
            { "branchId", 3 },
            { "payment_gateways", QJsonObject { { "name", "razorpay" } } },
            { "Payment_Gateways", "kept" },
            { "razorpay", QJsonObject { { "key", "rzp" } } },
            { "device", QJsonObject { { "id", 9 }, { "auth_token", "t" }, { "apiKey", "k" } } },
            { "printers",
                QJsonArray { QJsonObject { { "name", "P" }, { "mqttPassword", "p" } }, 5, "x" } },
            { "posSettings", QJsonObject { { "show_token", true }, { "token", "abc" } } },
            { "integrations",
                QJsonArray { QJsonArray { QJsonObject { { "id", 1 }, { "refresh_token", "r" },
                    { "pin", "1234" }, { "otp", "9911" }, { "x-api-key", "xk" },
                    { "maps-api-key", "mk" }, { "API_KEY", "K" }, { "razorpayKeyId", "rzp" },
                    { "accessToken", "a" } } } } },
        };
        const QJsonObject out = SecureAppStorage::storeInfoForPrefs(in);
        // Containers survive even when they lose members. "printers" keeps its order and its plain
        // elements 5 and "x", and the object two arrays deep under "integrations" shrinks from ten
        // members to just "id".
        const QJsonObject expected {
            { "branchId", 3 },
            { "Payment_Gateways", "kept" },
            { "device", QJsonObject { { "id", 9 } } },
            { "printers", QJsonArray { QJsonObject { { "name", "P" } }, 5, "x" } },
            { "posSettings", QJsonObject { { "show_token", true } } },
            { "integrations", QJsonArray { QJsonArray { QJsonObject { { "id", 1 } } } } },
        };
        QCOMPARE(out, expected);
    }

    void emptyStoreGivesEmptyMapEvenWithFallback()
    {
        // The fallback is planted while the secure store works. A missing entry there is an
        // answer, not a failure, so the old "companyName" must not come back.
        Preferences::instance().setString(
            SecureAppStorage::kAppSettingsFallbackKey, json({ { "companyName", "Old" } }));
        auto& s = SecureAppStorage::instance();
        s.initialize();
        QVERIFY(s.getAppSettings().isEmpty());
        QVERIFY(s.getStoreInfo().isEmpty());
    }

    void saveAndReadBack()
    {
        auto& s = SecureAppStorage::instance();
        s.initialize();
        s.saveAppSettings({ { "companyName", "Kav" }, { "device_id", "7" } });
        s.saveStoreInfo({ { "tenantId", 2 } });
        QCOMPARE(s.getAppSettings().value("companyName").toString(), QStringLiteral("Kav"));
        // With the memory copies gone, the values read from here on can only have come from the
        // secure store.
        auto& next = restart();
        QCOMPARE(next.getStoreInfo().value("tenantId").toInt(), 2);
        QCOMPARE(next.getAppSettings().value("device_id").toString(), QStringLiteral("7"));
        // A save that succeeds leaves no copy in Preferences; that key is for failed saves.
        QVERIFY(!Preferences::instance().contains(SecureAppStorage::kStoreInfoFallbackKey));

        next.clearAppSettings();
        QVERIFY(next.getAppSettings().isEmpty());
        // Clearing removes the entry itself instead of storing an empty object.
        QVERIFY(!store->data.contains(SecureAppStorage::kAppSettingsKey));
    }

    // A failing secure store: memory copy for the session, a secret-stripped
    // copy in the preferences store for the next start.
    void failedSaveFallsBack()
    {
        auto& s = SecureAppStorage::instance();
        s.initialize();
        // saveStoreInfo() returns an optional error text, so an empty optional means success. This
        // first save also gives the secure store the older value, tenantId 1, that is read back
        // after the failed write.
        QVERIFY(!s.saveStoreInfo({ { "tenantId", 1 } }));
        store->failWrites = true;
        const QJsonObject fresh { { "tenantId", 2 }, { "razorpay_key", "rzp_live" },
            { "payment_gateways", QJsonArray { 1 } } };
        QCOMPARE(s.saveStoreInfo(fresh), std::optional<QString>(QStringLiteral("keyring locked")));
        // The secure store still answers: its older value wins over the copy.
        QCOMPARE(s.getStoreInfo().value("tenantId").toInt(), 1);
        // It stops answering: the memory copy, secrets and all.
        store->failReads = true;
        // Compares the whole object, so "razorpay_key" and "payment_gateways" must still be
        // present in the memory copy, although the copy in Preferences has lost both.
        QCOMPARE(s.getStoreInfo(), fresh);
        const QJsonObject fallback = prefsObject(SecureAppStorage::kStoreInfoFallbackKey);
        QCOMPARE(fallback, QJsonObject({ { "tenantId", 2 } }));
        // Next start: no memory copy, so the stripped fallback.
        QCOMPARE(restart().getStoreInfo(), QJsonObject({ { "tenantId", 2 } }));
    }

    void failedReadWithoutAnythingGivesEmptyMap()
    {
        // Nothing was saved and no fallback exists, so all three sources come up empty. The read
        // must give an empty map and not an error.
        store->failReads = true;
        auto& s = SecureAppStorage::instance();
        s.initialize();
        QVERIFY(s.getAppSettings().isEmpty());
        // Now a fallback exists but does not parse. It counts the same as having none.
        Preferences::instance().setString(
            SecureAppStorage::kAppSettingsFallbackKey, QStringLiteral("not json"));
        QVERIFY(s.getAppSettings().isEmpty());
    }

    void storedTextThatIsNotAnObjectFallsBack()
    {
        auto& s = SecureAppStorage::instance();
        s.initialize();
        // Valid JSON, but an array where an object is expected, so the read treats it as a
        // failure. Planting it directly, without a save, means there is no memory copy to step in
        // before the fallback.
        store->data.insert(SecureAppStorage::kAppSettingsKey, QStringLiteral("[1,2]"));
        Preferences::instance().setString(
            SecureAppStorage::kAppSettingsFallbackKey, json({ { "companyName", "Fallback" } }));
        QCOMPARE(s.getAppSettings().value("companyName").toString(), QStringLiteral("Fallback"));
    }

    void beforeInitializeActsAsFailure()
    {
        // The secure store is healthy here; it is the absent initialize() that makes the save take
        // the failure path. The full object stays in memory, the stripped one goes to Preferences,
        // and the secure store is not touched.
        auto& s = SecureAppStorage::instance();
        s.saveAppSettings({ { "companyName", "Early" }, { "apiKey", "k" } });
        QVERIFY(!store->data.contains(SecureAppStorage::kAppSettingsKey));
        QCOMPARE(s.getAppSettings().value("apiKey").toString(), QStringLiteral("k"));
        QCOMPARE(prefsObject(SecureAppStorage::kAppSettingsFallbackKey),
            QJsonObject({ { "companyName", "Early" } }));
        // Clearing works without initialize() too, and has to drop both the memory copy and the
        // fallback, or the next read would bring the settings back.
        s.clearAppSettings();
        QVERIFY(s.getAppSettings().isEmpty());
        QVERIFY(!Preferences::instance().contains(SecureAppStorage::kAppSettingsFallbackKey));
    }

    void clearAppSettingsSurvivesFailedDelete()
    {
        auto& s = SecureAppStorage::instance();
        s.initialize();
        s.saveAppSettings({ { "companyName", "Kav" } });
        store->failRemoves = true;
        // Has to be registered before the call that logs. It is also a check: QTest fails the test
        // if the expected warning does not arrive.
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral("App settings delete failed \\(ignored\\)")));
        s.clearAppSettings();
        // The entry is still there, which shows that the delete really failed and that the failure
        // ended in a warning.
        QVERIFY(store->data.contains(SecureAppStorage::kAppSettingsKey));
    }

    void tokenOperations()
    {
        // No initialize() on purpose: the first token call has to do it.
        auto& s = SecureAppStorage::instance();
        QVERIFY(!s.getAuthToken());
        QVERIFY(s.isInitialized()); // the token operations initialise first
        s.saveAuthToken(QStringLiteral("t1"));
        QCOMPARE(store->data.value(SecureAppStorage::kAuthTokenKey), QStringLiteral("t1"));
        QCOMPARE(*s.getAuthToken(), QStringLiteral("t1"));

        // A failed write keeps the token for this process only, unless the
        // secure store still yields one.
        store->failWrites = true;
        // The write of "t2" fails, so the secure store still holds "t1" and the next read returns
        // that. Once the entry is removed the store has nothing to offer, and "t2" comes from
        // memory.
        s.saveAuthToken(QStringLiteral("t2"));
        QCOMPARE(*s.getAuthToken(), QStringLiteral("t1"));
        store->data.remove(SecureAppStorage::kAuthTokenKey);
        QCOMPARE(*s.getAuthToken(), QStringLiteral("t2"));
        // Unlike settings, a token gets no copy in Preferences after a failed write, so the
        // restart below loses it.
        QVERIFY(!Preferences::instance().contains(QStringLiteral("auth_token")));
        QVERIFY(!restart().getAuthToken());

        store->failWrites = false;
        // The instance is fetched again because restart() has replaced the one behind s.
        auto& again = SecureAppStorage::instance();
        again.saveAuthToken(QStringLiteral("t3"));
        again.clearAuthToken();
        QVERIFY(!again.getAuthToken());
    }

    void migrationRunsOnce()
    {
        // The plain copy has to be in place before initialize(), since that is when migration
        // looks for it.
        Preferences::instance().setString(
            QStringLiteral("store_info"), json({ { "tenantId", 5 } }));
        SecureAppStorage::instance().initialize();
        QCOMPARE(store->data.value(SecureAppStorage::kMigrationKey), QStringLiteral("true"));
        QCOMPARE(store->data.value(SecureAppStorage::kStoreInfoKey), json({ { "tenantId", 5 } }));

        // A changed plain copy would show up as 6 if migration ran again. The marker stored by the
        // first start stops it, so the secure value stays 5.
        Preferences::instance().setString(
            QStringLiteral("store_info"), json({ { "tenantId", 6 } }));
        restart().initialize();
        QCOMPARE(store->data.value(SecureAppStorage::kStoreInfoKey), json({ { "tenantId", 5 } }));
    }

    void migrationRetriedWhenNotMarked()
    {
        Preferences::instance().setString(
            QStringLiteral("store_info"), json({ { "tenantId", 5 } }));
        // With writes failing, neither the data nor the marker gets stored. The missing marker is
        // what makes the next start try again, and the plain "store_info" must still be there for
        // it to read.
        store->failWrites = true;
        SecureAppStorage::instance().initialize();
        QVERIFY(!store->data.contains(SecureAppStorage::kMigrationKey));
        store->failWrites = false;
        restart().initialize();
        QCOMPARE(store->data.value(SecureAppStorage::kStoreInfoKey), json({ { "tenantId", 5 } }));
        QCOMPARE(store->data.value(SecureAppStorage::kMigrationKey), QStringLiteral("true"));
    }

    void scrubOfStoreInfo_data()
    {
        QTest::addColumn<QJsonValue>("before");
        QTest::addColumn<QJsonValue>("after"); // undefined: removed
        // Stripping leaves the emptied "device" object in place instead of removing it.
        QTest::newRow("secrets removed")
            << QJsonValue(
                   json({ { "tenantId", 1 }, { "device", QJsonObject { { "token", "t" } } } }))
            << QJsonValue(json({ { "tenantId", 1 }, { "device", QJsonObject {} } }));
        QTest::newRow("clean kept")
            << QJsonValue(json({ { "tenantId", 1 } })) << QJsonValue(json({ { "tenantId", 1 } }));
        // Text that cannot be parsed is removed, not kept.
        QTest::newRow("invalid removed")
            << QJsonValue("{oops") << QJsonValue(QJsonValue::Undefined);
        // Valid JSON text whose top level is not an object is left exactly as it was, as is the
        // plain string in the next row.
        QTest::newRow("array kept")
            << QJsonValue("[{\"apiKey\":1}]") << QJsonValue("[{\"apiKey\":1}]");
        QTest::newRow("string kept") << QJsonValue("\"text\"") << QJsonValue("\"text\"");
        // The entry may also be a JSON object instead of text holding one. It is stripped in the
        // same way and keeps its type.
        QTest::newRow("stored as object")
            << QJsonValue(QJsonObject { { "a", 1 }, { "secret", "s" } })
            << QJsonValue(QJsonObject { { "a", 1 } });
    }
    void scrubOfStoreInfo()
    {
        QFETCH(QJsonValue, before);
        QFETCH(QJsonValue, after);
        // Marking migration as done beforehand leaves the scrub as the part that acts on
        // "store_info".
        store->data.insert(SecureAppStorage::kMigrationKey, QStringLiteral("true"));
        Preferences::instance().setValue(QStringLiteral("store_info"), before);
        SecureAppStorage::instance().initialize();
        const QJsonValue now = Preferences::instance().value(QStringLiteral("store_info"));
        if (after.isUndefined()) {
            QVERIFY(!Preferences::instance().contains(QStringLiteral("store_info")));
        } else if (after.isString() && after.toString().startsWith(QLatin1Char('{'))) {
            // Object text is compared after parsing, so spacing does not matter. The other rows
            // are compared as they are, type included.
            QCOMPARE(QJsonDocument::fromJson(now.toString().toUtf8()).object(),
                QJsonDocument::fromJson(after.toString().toUtf8()).object());
        } else {
            QCOMPARE(now, after);
        }
    }

    void legacyTokenMovesIntoAnEmptySlot_data()
    {
        QTest::addColumn<QString>("legacy");
        QTest::addColumn<QString>("secureBefore");
        QTest::addColumn<QString>("secureAfter");
        QTest::newRow("moved") << "old-token"
                               << ""
                               << "old-token";
        QTest::newRow("secure wins") << "old-token"
                                     << "new-token"
                                     << "new-token";
        QTest::newRow("empty legacy") << ""
                                      << ""
                                      << "";
    }
    void legacyTokenMovesIntoAnEmptySlot()
    {
        QFETCH(QString, legacy);
        QFETCH(QString, secureBefore);
        QFETCH(QString, secureAfter);
        // An empty secureBefore stands for a slot with no entry, so nothing is inserted.
        if (!secureBefore.isEmpty())
            store->data.insert(SecureAppStorage::kAuthTokenKey, secureBefore);
        Preferences::instance().setString(QStringLiteral("auth_token"), legacy);
        SecureAppStorage::instance().initialize();
        // The plain copy goes in every row, whether it was moved or lost to a token already in the
        // secure store.
        QVERIFY(!Preferences::instance().contains(QStringLiteral("auth_token")));
        QCOMPARE(store->data.value(SecureAppStorage::kAuthTokenKey), secureAfter);
        // Every start scrubs again.
        Preferences::instance().setString(QStringLiteral("auth_token"), QStringLiteral("again"));
        // The first start has already run by now, so this shows that removing the plain token is
        // not tied to migration running once.
        restart().initialize();
        QVERIFY(!Preferences::instance().contains(QStringLiteral("auth_token")));
    }

    void initializeRunsOncePerProcess()
    {
        auto& s = SecureAppStorage::instance();
        s.initialize();
        // Planted between two calls in one process. The second call returns without scrubbing, so
        // the entry is still there.
        Preferences::instance().setString(QStringLiteral("auth_token"), QStringLiteral("late"));
        s.initialize();
        QVERIFY(Preferences::instance().contains(QStringLiteral("auth_token")));
    }

    void logLinesNameKeysOnly()
    {
        // Held in an optional so that capturing can end before the checks below; the lines are
        // copied out first.
        std::optional<LogCapture> log(std::in_place);
        auto& s = SecureAppStorage::instance();
        s.initialize();
        s.saveAppSettings({ { "companyName", "SecretCo" } });
        s.saveAuthToken(QStringLiteral("tok-SECRET"));
        // The failing paths matter as much as the good ones, since error messages are where a
        // value could slip into the log.
        store->failWrites = true;
        s.saveAuthToken(QStringLiteral("tok-SECRET2"));
        s.saveStoreInfo({ { "razorpay_key", "rzp-SECRET" } });
        store->failReads = true;
        s.getStoreInfo();
        s.getAuthToken();
        const QStringList lines = log->texts();
        log.reset();
        // Without this check the loop would pass on an empty log and prove nothing.
        QVERIFY(!lines.isEmpty());
        // The match is case-sensitive because key names may be logged: "client_secret" in lower
        // case is fine, while the values carry "SECRET" in capitals. "SecretCo" does not match
        // that and is looked for separately.
        for (const QString& line : std::as_const(lines))
            QVERIFY2(!line.contains(QLatin1String("SECRET"), Qt::CaseSensitive)
                    && !line.contains(QLatin1String("SecretCo")),
                qPrintable(line));
    }

    void queueKeyValueStore()
    {
        // A key that was never written reads as no value, which the queue can tell apart from a
        // stored empty list "[]".
        QueueKeyValueStore queue(Preferences::keyValueStore());
        QVERIFY(!queue.read(QStringLiteral("pending_marketing_consents")));
        QVERIFY(queue.write(QStringLiteral("pending_marketing_consents"), QStringLiteral("[]")));
        QCOMPARE(*queue.read(QStringLiteral("pending_marketing_consents")), QStringLiteral("[]"));
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSecureAppStorage)
#include "tst_secure_app_storage.moc"
