/*
 * Drives StoreInfoManager through its public static calls, with the secure store, the branch cache
 * and the local database standing behind it. A test usually plants a JSON record in the fake
 * secure store, has the manager load it, and compares what the getters answer. The managers keep
 * their state in the process, not in objects, so the fixture resets them around each test. Tests
 * with a "_data" partner run once for each row of that table. Loading a record and refreshing
 * branch settings from the database are separate steps, and several tests depend on which of them
 * has run.
 */
#include "BranchInfoManager.h"
#include "DatabaseService.h"
#include "LogCapture.h"
#include "Preferences.h"
#include "SecureAppStorage.h"
#include "SecureStore.h"
#include "SignedOutTerminal.h"
#include "StoreInfoManager.h"
#include "TestEnv.h"

#include <QJsonDocument>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Stops the whole run on malformed text, so a typing slip in a test record cannot pass as an empty
// record. Valid JSON whose top level is not an object, such as a list, still comes back as an
// empty object.
QJsonObject storeInfoManagerParse(const QString& json)
{
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(json.toUtf8(), &error).object();
    if (error.error != QJsonParseError::NoError)
        qFatal("bad test JSON: %s", qPrintable(json));
    return object;
}

// The console lines the action writes.
QStringList consoleOf(const std::function<void()>& action)
{
    // The capture has to exist before the action runs, and its texts are read while it is still
    // alive. Lines written before or after the action are therefore not part of the result.
    LogCapture log;
    action();
    return log.texts();
}

} // namespace

// The methods under "private slots" are found and run by Qt Test, with init() and cleanup() around
// each test and each data row. The helpers above them stay out of that section so that they are
// not taken for tests.
class TestStoreInfoManager : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    // Registered by address in init(). It is a member so that the pointer stays valid for the
    // whole test, and tests reach into its data, failWrites and failReads directly.
    FlakySecureStore m_secure;

    // Puts the record into the secure store and loads it as start-up does.
    void load(const QString& json)
    {
        // Goes straight into the fake's map and not through saveStoreInfo(), so the reading path
        // is tested without relying on the writing path. A second call in the same test replaces
        // the earlier record under the same key.
        m_secure.data.insert(QStringLiteral("secure_store_info"), json);
        StoreInfoManager::initialize();
    }
    // Wraps the settings in a record for branch 1. The text is pasted in without quotes, so it
    // must be a complete JSON value, normally an object.
    void loadPos(const QString& posJson)
    {
        load(QString::fromUtf8(R"({"branchId": 1, "posSettings": %1})").arg(posJson));
    }

private slots:
    // The environment comes first and the fake store is registered before the managers are reset,
    // so nothing from an earlier test is in place when the body starts.
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        // Assigns over the existing object, which clears the stored data and the failure switches
        // while the address stays the same.
        m_secure = FlakySecureStore();
        SecureStore::setInstance(&m_secure);
        SecureAppStorage::resetForTests();
        StoreInfoManager::reset();
        BranchInfoManager::reset();
    }
    // The managers drop their state first and the environment goes last, so the resets still run
    // inside it. Unregistering the store keeps its pointer from reaching into the next test.
    void cleanup()
    {
        StoreInfoManager::reset();
        BranchInfoManager::reset();
        SecureAppStorage::resetForTests();
        SecureStore::setInstance(nullptr);
        m_env.reset();
    }

    // Fixes what each getter answers when the store holds nothing. These values are what a
    // terminal runs on before it has a record, so changing a default in the manager has to show up
    // here.
    void defaultsWithoutRecord()
    {
        StoreInfoManager::initialize();
        QCOMPARE(StoreInfoManager::branchId(), 0);
        QCOMPARE(StoreInfoManager::tenantId(), 0);
        QCOMPARE(StoreInfoManager::deviceId(), 0);
        QCOMPARE(StoreInfoManager::outletType(), QString());
        // A missing outlet type counts as food. That choice also decides the two filter defaults
        // below: veg_non_veg is on and brand is off.
        QVERIFY(StoreInfoManager::isFnB());
        QVERIFY(!StoreInfoManager::isRetail());
        QVERIFY(StoreInfoManager::isFilterEnabled(QStringLiteral("veg_non_veg")));
        QVERIFY(!StoreInfoManager::isFilterEnabled(QStringLiteral("brand")));
        QCOMPARE(StoreInfoManager::seatLabel(), QStringLiteral("Table"));
        // No index is an empty optional, which callers can tell apart from a stored number.
        QVERIFY(!StoreInfoManager::terminalIndex());
        QVERIFY(!StoreInfoManager::isQsrMode());
        QVERIFY(!StoreInfoManager::kotPrint());
        // Unlike the plain kotPrint switch, the QR variant is on until something turns it off.
        QVERIFY(StoreInfoManager::kotPrintWithQr());
        QCOMPARE(StoreInfoManager::printTrackingSettings(), QJsonObject({ { "enabled", true } }));
        QCOMPARE(StoreInfoManager::logoUrl(), QString());
        QCOMPARE(StoreInfoManager::totalTaxRate(), 0.0);
        QVERIFY(StoreInfoManager::posSettings().isEmpty());
        // Open items are on by default but tightly limited: a price of at most 50 and one per
        // order.
        QVERIFY(StoreInfoManager::openItemEnabled());
        QCOMPARE(StoreInfoManager::openItemMaxPrice(), 50.0);
        QCOMPARE(StoreInfoManager::openItemMaxPerOrder(), 1);
        QCOMPARE(StoreInfoManager::packagingChargeValue(), 0.0);
        QCOMPARE(StoreInfoManager::packagingChargeType(), QStringLiteral("none"));
        QCOMPARE(StoreInfoManager::packagingChargeApplicableTo(),
            QStringList({ "delivery", "takeaway" }));
        QCOMPARE(StoreInfoManager::halfHalfPriceRule(), QStringLiteral("highest"));
        QVERIFY(!StoreInfoManager::seatServiceEnabled());
        QVERIFY(!StoreInfoManager::seatRangeFor(QStringLiteral("Hall")));
    }

    // Each row gives a stored type and what should follow from it. The retail flag, the seat words
    // and the reservations flag are separate columns because they do not follow from one another.
    void outletTypes_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("retail");
        QTest::addColumn<QString>("seat");
        QTest::addColumn<QString>("seats");
        QTest::addColumn<bool>("hidesReservations");
        QTest::addColumn<QString>("predicate"); // the one is*() that is true, or ""

        // The stored text has a capital letter while the expected predicate is lower case, so this
        // row fails if the type is compared as stored. It is also the row where the seat word is
        // not "Table".
        QTest::newRow("Salon upper case") << "Salon" << true << "Chair"
                                          << "Chairs" << false << "salon";
        QTest::newRow("restaurant") << "restaurant" << false << "Table"
                                    << "Tables" << false << "restaurant";
        QTest::newRow("bar restaurant") << "bar_restaurant" << false << "Table"
                                        << "Tables" << false << "bar_restaurant";
        // A food outlet that hides reservations, whereas the grocery row below is retail and keeps
        // them. The menu rule therefore cannot be derived from isRetail().
        QTest::newRow("sweet shop") << "sweet_shop" << false << "Table"
                                    << "Tables" << true << "sweet_shop";
        QTest::newRow("dry fruit shop") << "dry_fruit_shop" << true << "Table"
                                        << "Tables" << true << "dry_fruit_shop";
        QTest::newRow("electronics") << "ELECTRONICS_STORE" << true << "Table"
                                     << "Tables" << true << "electronics_store";
        QTest::newRow("apparel") << "apparel" << true << "Table"
                                 << "Tables" << true << "apparel";
        // Retail without a predicate of its own: the empty last column means that each predicate
        // in the map must answer false.
        QTest::newRow("grocery") << "grocery_store" << true << "Table"
                                 << "Tables" << false << "";
        QTest::newRow("unknown counts as food") << "bakery" << false << "Table"
                                                << "Tables" << false << "";
    }
    void outletTypes()
    {
        QFETCH(QString, stored);
        QFETCH(bool, retail);
        QFETCH(QString, seat);
        QFETCH(QString, seats);
        QFETCH(bool, hidesReservations);
        QFETCH(QString, predicate);
        // The type is pasted between quotes, so a row must not contain a quote or a backslash that
        // would break the JSON.
        load(QString::fromUtf8(R"({"outletType": "%1"})").arg(stored));
        QCOMPARE(StoreInfoManager::outletType(), stored.toLower());
        QCOMPARE(StoreInfoManager::isRetail(), retail);
        QCOMPARE(StoreInfoManager::isFnB(), !retail);
        QCOMPARE(StoreInfoManager::seatLabel(), seat);
        QCOMPARE(StoreInfoManager::seatLabelPlural(), seats);
        QCOMPARE(StoreInfoManager::hidesReservationsMenu(), hidesReservations);
        // Collects the answers under the type names so that the loop can check the true one and
        // the false ones together. For "Salon" the predicate column is "salon", so that entry must
        // be true and the other six false.
        const QMap<QString, bool> predicates { { "salon", StoreInfoManager::isSalon() },
            { "restaurant", StoreInfoManager::isRestaurant() },
            { "bar_restaurant", StoreInfoManager::isBarRestaurant() },
            { "sweet_shop", StoreInfoManager::isSweetShop() },
            { "dry_fruit_shop", StoreInfoManager::isDryFruitShop() },
            { "electronics_store", StoreInfoManager::isElectronicsStore() },
            { "apparel", StoreInfoManager::isApparel() } };
        for (auto it = predicates.begin(); it != predicates.end(); ++it)
            QCOMPARE(it.value(), it.key() == predicate);
        // Filters without settings: veg/non-veg for food outlets, the rest for retail.
        QCOMPARE(StoreInfoManager::isFilterEnabled(QStringLiteral("veg_non_veg")), !retail);
        // One key stands for the retail filters here; the brand filter is covered by
        // menuFilters().
        QCOMPARE(StoreInfoManager::isFilterEnabled(QStringLiteral("size")), retail);
    }

    // Identity values that arrive as text are read by their value.
    void identityReadLeniently()
    {
        // Mixes the wrong types on purpose: a number as text, a number with blanks around it, and
        // a name stored as a number. " 3 " must become 3, and 12 must become the text "12".
        load(R"({"branchId": "7", "tenantId": " 3 ", "tenantName": 12,
                 "device": {"id": "21", "type": "pos", "terminalIndex": "2", "posMode": "qsr"}})");
        QCOMPARE(StoreInfoManager::branchId(), 7);
        QCOMPARE(StoreInfoManager::tenantId(), 3);
        QCOMPARE(StoreInfoManager::tenantName(), QStringLiteral("12"));
        QCOMPARE(StoreInfoManager::deviceId(), 21);
        QCOMPARE(StoreInfoManager::deviceType(), QStringLiteral("pos"));
        QCOMPARE(StoreInfoManager::terminalIndex(), std::optional<int>(2));
        QVERIFY(StoreInfoManager::isQsrMode());
        // Text that is not a number gives 0, the same answer as a missing branch. The new record
        // replaces the old one completely, so the QSR mode checked below can only come from
        // pos_mode.
        load(R"({"branchId": "seven", "device": {"pos_mode": "qsr"}})");
        QCOMPARE(StoreInfoManager::branchId(), 0);
        QVERIFY(StoreInfoManager::isQsrMode()); // the back office's key when posMode is absent
    }

    // Follows one record through loading, saving, an outside change and damage, to show when the
    // manager answers from memory and when it reads the store again.
    void storageLifecycle()
    {
        load(R"({"branchId": 4})");
        QCOMPARE(StoreInfoManager::branchId(), 4);

        StoreInfoManager::saveStoreInfo(storeInfoManagerParse(R"({"branchId": 5, "extra": "kept"})"));
        QCOMPARE(StoreInfoManager::branchId(), 5);
        // Reads the fake's map and not the manager, which proves that the save reached the store
        // and that a key the getters do not use survived it.
        QCOMPARE(storeInfoManagerParse(m_secure.data.value("secure_store_info")).value("extra").toString(),
            QStringLiteral("kept"));

        // Another writer changed the store: only a refresh picks it up.
        m_secure.data.insert("secure_store_info", R"({"branchId": 8})");
        // Still 5 although the store already says 8: getters answer from the loaded copy and do
        // not read the store on each call.
        QCOMPARE(StoreInfoManager::branchId(), 5);
        StoreInfoManager::refreshStoreInfo();
        QCOMPARE(StoreInfoManager::branchId(), 8);

        // Unreadable stored text reads as no record.
        m_secure.data.insert("secure_store_info", "not json");
        StoreInfoManager::refreshStoreInfo();
        // The earlier 8 must be gone too. A refresh that meets unreadable text falls back to the
        // defaults and does not keep the previous record.
        QCOMPARE(StoreInfoManager::branchId(), 0);
    }

    // The two rows mirror each other: the line expected in one is the line forbidden in the other.
    void savingTheRecord_data()
    {
        QTest::addColumn<bool>("writeFails");
        QTest::addColumn<int>("branchAfter");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<QString>("notLogged");
        const QString saved = QStringLiteral("Store info saved successfully to secure storage");
        // The part after the colon is the fake store's own error text, so the line also shows that
        // the cause of the failure is passed on to the log.
        const QString failed = QStringLiteral("Error saving store info: keyring locked");
        QTest::newRow("saved") << false << 6 << saved << failed;
        QTest::newRow("secure write fails") << true << 4 << failed << saved;
    }
    // The terminal runs on the record the secure store holds: a failed write
    // keeps the old one and never claims success.
    void savingTheRecord()
    {
        QFETCH(bool, writeFails);
        QFETCH(int, branchAfter);
        QFETCH(QString, logged);
        QFETCH(QString, notLogged);
        // Starts from branch 4 so that the outcome can be read from one number: 6 means the new
        // record was taken, 4 means the old one was kept.
        load(R"({"branchId": 4})");
        // Switched on only after the starting record is in place, so the save is the first step
        // that can meet the failure.
        m_secure.failWrites = writeFails;
        const QStringList lines = consoleOf([] {
            StoreInfoManager::saveStoreInfo(
                storeInfoManagerParse(R"({"branchId": 6, "razorpay_settings": {"key": "rzp_live_x"}})"));
        });
        QCOMPARE(StoreInfoManager::branchId(), branchAfter);
        // Prints the captured lines when the check fails, since a bare "false" would not show what
        // was logged instead.
        QVERIFY2(lines.contains(logged), qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY(!lines.contains(notLogged));
        // A successful save also prints the dump. After a failed one it must be absent, because it
        // would show a record that the terminal is not running on.
        QCOMPARE(lines.contains(QStringLiteral("STORE INFORMATION DUMP")), !writeFails);
        if (!writeFails)
            return;
        // The secure storage's stripped fallback holds no gateway credentials.
        const QJsonValue fallback
            = Preferences::instance().value(QStringLiteral("secure_store_info_fallback"));
        // Needed before the next check: with no fallback stored at all, the search for the key
        // would find nothing and pass without proving anything.
        QVERIFY(!fallback.isUndefined());
        // The value is wrapped in an array because QJsonDocument takes only an object or an array
        // at the top level, and this way the search works whatever type the fallback has.
        QVERIFY(!QJsonDocument(QJsonArray { fallback }).toJson().contains("rzp_live_x"));

        // Reads failing too: a refresh takes the secure storage's session copy.
        m_secure.failReads = true;
        StoreInfoManager::refreshStoreInfo();
        // Branch 6 survives although the store cannot be read. Without the session copy the
        // refresh would have no record, and the answer would drop to 0.
        QCOMPARE(StoreInfoManager::branchId(), 6);
    }

    // Uses a file-backed store in place of the fake, so the record has to pass through the disk
    // and back.
    void realSecureStoreAcrossRestart()
    {
        FileSecureStore store(m_env->supportDir());
        SecureStore::setInstance(&store);
        StoreInfoManager::initialize();
        StoreInfoManager::saveStoreInfo(storeInfoManagerParse(R"({"branchId": 12, "outletType": "salon"})"));
        // Both resets are needed to imitate a new process: one drops the manager's copy, the other
        // the storage layer's. The 0 below proves that the memory is empty before the second
        // start.
        StoreInfoManager::reset();
        SecureAppStorage::resetForTests();
        QCOMPARE(StoreInfoManager::branchId(), 0);
        // A second object over the same directory. Reusing the first could hide a record that was
        // held in the object and never written out.
        FileSecureStore reopened(m_env->supportDir());
        SecureStore::setInstance(&reopened);
        StoreInfoManager::initialize();
        QCOMPARE(StoreInfoManager::branchId(), 12);
        QVERIFY(StoreInfoManager::isSalon());
    }

    void printedDumpHidesGatewayCredentials()
    {
        // Plants a key in two different places, inside a list of gateways and in a settings
        // object. Both values contain "SECRET", so one search at the end covers both.
        load(R"({"branchId": 1, "branchName": "Dock",
                 "payment_gateways": [{"slug": "razorpay", "options": {"key": "rzp_live_SECRET1"}}],
                 "razorpay_settings": {"key": "rzp_live_SECRET2"},
                 "taxes": {"applied_taxes": [{"tax_name": "GST", "rate": 5, "amount": 1}]}})");
        const QString all = consoleOf(StoreInfoManager::printStoreInfo).join(QLatin1Char('\n'));
        // The checks for expected content come first. An empty dump would also contain no secret,
        // so the last check means something only once these have passed.
        QVERIFY(all.contains(QStringLiteral("STORE INFORMATION DUMP")));
        QVERIFY(all.contains(QStringLiteral("Dock")));
        QVERIFY(all.contains(QStringLiteral("Total Tax Rate: 5%")));
        QVERIFY(all.contains(QStringLiteral("Raw Store Info: ")));
        QVERIFY(!all.contains(QStringLiteral("SECRET")));
    }

    // Each row names a key, a value for it and whether the dump must hide that value. The names
    // vary in case and in separators, because masking has to work for camel case, dashes and
    // underscores alike.
    void printedDumpMasksSecretNamedValues_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("masked");
        const QJsonValue text(QStringLiteral("PLAIN-value"));
        for (const char* key : { "apiKey", "X-API-KEY", "razorpayKeyId", "client_secret",
                 "accessToken", "refresh_token", "mqttPassword", "PASSWORD", "pin", "settings_PIN",
                 "otp", "OTP_code" })
            QTest::newRow(key) << QString::fromLatin1(key) << text << true;
        // The inner name "maps" is harmless, so the value is hidden only if the secret name above
        // it covers the whole object.
        QTest::newRow("object under a secret name")
            << "api_keys" << QJsonValue(QJsonObject { { "maps", "PLAIN-value" } }) << true;
        // A number must be masked as well; a rule that replaced only text would print the 4821.
        QTest::newRow("number under a secret name") << "pin" << QJsonValue(4821) << true;
        // Ordinary names must pass through unmasked, which keeps the rule from being widened until
        // the dump is useless.
        for (const char* key : { "subdomain", "tenantName", "currency", "status" })
            QTest::newRow(key) << QString::fromLatin1(key) << text << false;
    }
    // Secret-named values stay off the console wherever they sit.
    void printedDumpMasksSecretNamedValues()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, masked);
        // Puts the same pair at the top level and again inside an object in a list in an object. A
        // rule that looked only at the top level would mask one of the two.
        const QJsonObject record { { "branchId", 1 }, { key, value },
            { "device",
                QJsonObject {
                    { "integrations", QJsonArray { QJsonObject { { key, value } } } } } } };
        load(QString::fromUtf8(QJsonDocument(record).toJson()));
        const QStringList lines = consoleOf(StoreInfoManager::printStoreInfo);
        const auto raw = std::find_if(lines.begin(), lines.end(), [](const QString& line) {
            return line.startsWith(QStringLiteral("Raw Store Info: "));
        });
        // Has to hold before the iterator is read, since a dump without the raw line would leave
        // it at the end of the list.
        QVERIFY(raw != lines.end());
        // The text to look for depends on the value: the digits for the number row, and "PLAIN"
        // for plain text and for the nested object.
        const QString plain = value.isDouble() ? QStringLiteral("4821") : QStringLiteral("PLAIN");
        // The pair was planted twice, so the counts are 0 or 2. For a masked row such as "pin" the
        // plain value appears 0 times and the mask 2 times; for "currency" it is the other way
        // round.
        QCOMPARE(raw->count(plain), masked ? 0 : 2);
        QCOMPARE(raw->count(QStringLiteral("\"***\"")), masked ? 2 : 0);
        // The quotes belong to the search text, so a short key is counted only as a whole name and
        // not inside a longer one.
        QCOMPARE(raw->count(QLatin1Char('"') + key + QLatin1Char('"')), 2); // the key itself stays
    }

    // Covers two questions at once: which source answers for a licence or tax number, and that
    // both list and object forms of the stored sections are read.
    void licencesAndTaxes()
    {
        load(R"({"licenses": [{"food_license_number": "X1", "tax_registration_number": ""}],
                 "taxes": [{"tax_reg_number": "TAX-9", "applied_taxes": [
                     {"tax_name": "CGST", "rate": 2.5, "amount": 1.25}, {"tax_name": "SGST", "rate": "2.5"}]}]})");
        QCOMPARE(StoreInfoManager::foodLicenseNumber(), QStringLiteral("X1"));
        QCOMPARE(StoreInfoManager::alcoholLicenseNumber(), QString());
        // The licence holds an empty registration number, which counts as missing, so the number
        // comes from the taxes section.
        QCOMPARE(StoreInfoManager::taxRegNumber(), QStringLiteral("TAX-9"));
        QCOMPARE(StoreInfoManager::appliedTaxes().size(), 2);
        // The second rate is text, so the sum is 2.5 + "2.5" = 5. That entry has no amount and
        // adds nothing, which leaves 1.25 for the total below.
        QCOMPARE(StoreInfoManager::totalTaxRate(), 5.0);
        QCOMPARE(StoreInfoManager::totalTaxAmount(), 1.25);

        // The branch cache answers first when it has a value.
        BranchInfoManager::updateBranchInfo(
            1, storeInfoManagerParse(R"({"_licenses": {"food_license_number": "B-FOOD",
                                                           "tax_registration_number": "B-TAX"}})"));
        QCOMPARE(StoreInfoManager::foodLicenseNumber(), QStringLiteral("B-FOOD"));
        QCOMPARE(StoreInfoManager::taxRegNumber(), QStringLiteral("B-TAX"));

        // Now both sections are objects and both hold a number. The licence's comes first when it
        // is not empty.
        load(
            R"({"licenses": {"tax_registration_number": "L-TAX"}, "taxes": {"tax_reg_number": "T-TAX"}})");
        // Without this the cached B-TAX would still answer, and the order within the record could
        // not be seen.
        BranchInfoManager::reset();
        QCOMPARE(StoreInfoManager::taxRegNumber(), QStringLiteral("L-TAX"));
    }

    void contactFallsBackToRecord()
    {
        // The address at the top level is empty, so the getter has to go on to the contact kept
        // inside posSettings.
        load(R"({"branchName": "Record", "city": "Pune", "branchAddress": "",
                 "posSettings": {"_branch_contact": {"address": "1 Pier Road"}}})");
        QCOMPARE(StoreInfoManager::branchName(), QStringLiteral("Record"));
        QCOMPARE(StoreInfoManager::branchAddress(), QStringLiteral("1 Pier Road"));
        // The cached contact is used field by field. Its name replaces the record's, but its empty
        // city does not, so Pune still comes from the record.
        BranchInfoManager::updateBranchInfo(
            1, storeInfoManagerParse(R"({"_branch_contact": {"name": "Cached", "city": ""}})"));
        QCOMPARE(StoreInfoManager::branchName(), QStringLiteral("Cached"));
        QCOMPARE(StoreInfoManager::city(), QStringLiteral("Pune"));
    }

    // Each row fills the place that should win and at least one that should lose, except the last,
    // where a null url must be passed over to reach the tenant.
    void logoAndBranchData_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("logo");
        QTest::newRow("top-level url first")
            << R"({"logo_url": "a", "logo": "b", "restaurant": {"logo_url": "c"}})"
            << "a";
        QTest::newRow("logo next") << R"({"logo": "b", "restaurant": {"logo_url": "c"}})"
                                   << "b";
        // Within the restaurant the plain logo key is enough; a logo_url further down, at the
        // tenant, must not overtake it.
        QTest::newRow("restaurant")
            << R"({"restaurant": {"logo": "d"}, "tenant": {"logo_url": "e"}})"
            << "d";
        QTest::newRow("tenant") << R"({"logo_url": null, "tenant": {"logo": "f"}})"
                                << "f";
    }
    void logoAndBranchData()
    {
        QFETCH(QString, json);
        QFETCH(QString, logo);
        load(json);
        QCOMPARE(StoreInfoManager::logoUrl(), logo);
    }

    // A stored object is returned as it is. A branch without that key gets the default, in which
    // tracking is on.
    void printTracking()
    {
        load(R"({"branch": {"print_tracking_settings": {"enabled": false}}})");
        QCOMPARE(StoreInfoManager::printTrackingSettings(), QJsonObject({ { "enabled", false } }));
        load(R"({"branch": {"id": 1}})");
        QCOMPARE(StoreInfoManager::printTrackingSettings(), QJsonObject({ { "enabled", true } }));
    }

    void menuFilters_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("enabled");
        // The two places disagree, so the answer shows which one was read.
        QTest::newRow("pos settings win")
            << R"({"posSettings": {"_menu_filter_settings": {"brand": true}},
                                                "menuFilterSettings": {"brand": false}})"
            << "brand" << true;
        // Food outlets have this filter on by default, so "false" can only have come from the
        // stored setting.
        QTest::newRow("record's settings") << R"({"menuFilterSettings": {"veg_non_veg": false}})"
                                           << "veg_non_veg" << false;
        QTest::newRow("only boolean true counts") << R"({"menuFilterSettings": {"brand": 1}})"
                                                  << "brand" << false;
        // Settings that exist but lack the key do not switch the filter off; the default of the
        // outlet type applies to each missing key on its own.
        QTest::newRow("missing key: retail default")
            << R"({"outletType": "grocery_store", "menuFilterSettings": {}})"
            << "brand" << true;
        // No outlet type is given, so the record counts as food, and a setting for brand leaves
        // the veg_non_veg default alone.
        QTest::newRow("missing key: food veg default")
            << R"({"menuFilterSettings": {"brand": true}})"
            << "veg_non_veg" << true;
    }
    void menuFilters()
    {
        QFETCH(QString, json);
        QFETCH(QString, key);
        QFETCH(bool, enabled);
        load(json);
        QCOMPARE(StoreInfoManager::isFilterEnabled(key), enabled);
    }

    // Each row gives the settings text and the five switches it should produce, in the order of
    // the columns.
    void posFlags_data()
    {
        QTest::addColumn<QString>("pos");
        QTest::addColumn<bool>("stockCheck");
        QTest::addColumn<bool>("till");
        QTest::addColumn<bool>("preOrder");
        QTest::addColumn<bool>("requirePin");
        QTest::addColumn<bool>("openItem");
        QTest::newRow("all true")
            << R"({"inventory_stock_check_enabled": true, "till_management_enabled": true,
                                         "pre_order_enabled": true, "open_item_require_pin": true,
                                         "open_item_enabled": true})"
            << true << true << true << true << true;
        // The number 1 and the text "true" do not count as true, so those switches stay off. Open
        // items work the other way round: they are on unless the value is boolean false, so 0
        // leaves them on.
        QTest::newRow("only boolean true switches on")
            << R"({"inventory_stock_check_enabled": 1, "till_management_enabled": "true", "open_item_enabled": 0})"
            << false << false << false << false << true;
        QTest::newRow("open items off only by false")
            << R"({"open_item_enabled": false})" << false << false << false << false << false;
    }
    void posFlags()
    {
        QFETCH(QString, pos);
        QFETCH(bool, stockCheck);
        QFETCH(bool, till);
        QFETCH(bool, preOrder);
        QFETCH(bool, requirePin);
        QFETCH(bool, openItem);
        // Settings missing from a row fall back to their defaults, which is why the last row
        // expects the first four switches to be off.
        loadPos(pos);
        QCOMPARE(StoreInfoManager::inventoryStockCheckEnabled(), stockCheck);
        QCOMPARE(StoreInfoManager::tillManagementEnabled(), till);
        QCOMPARE(StoreInfoManager::preOrderEnabled(), preOrder);
        QCOMPARE(StoreInfoManager::openItemRequirePin(), requirePin);
        QCOMPARE(StoreInfoManager::openItemEnabled(), openItem);
    }

    void posNumbersAndLists()
    {
        // Mixes forms that have to be converted: 2.9 is cut to 2 and not rounded, "7.5" is read as
        // a number, and the 5 in the list becomes the text "5".
        loadPos(
            R"({"open_item_max_price": 120.5, "open_item_max_per_order": 2.9, "packaging_charge_value": "7.5",
                    "packaging_charge_type": "fixed", "packaging_charge_applicable_to": ["dine_in", 5],
                    "half_half_price_rule": "average"})");
        QCOMPARE(StoreInfoManager::openItemMaxPrice(), 120.5);
        QCOMPARE(StoreInfoManager::openItemMaxPerOrder(), 2);
        QCOMPARE(StoreInfoManager::packagingChargeValue(), 7.5);
        QCOMPARE(StoreInfoManager::packagingChargeType(), QStringLiteral("fixed"));
        QCOMPARE(StoreInfoManager::packagingChargeApplicableTo(), QStringList({ "dine_in", "5" }));
        QCOMPARE(StoreInfoManager::halfHalfPriceRule(), QStringLiteral("average"));
        // A single text in place of a list is not taken as a list of one; the default pair is
        // used. The price rule is matched with its case, so "AVERAGE" is unknown and falls back to
        // "highest".
        loadPos(
            R"({"packaging_charge_applicable_to": "delivery", "half_half_price_rule": "AVERAGE"})");
        QCOMPARE(StoreInfoManager::packagingChargeApplicableTo(),
            QStringList({ "delivery", "takeaway" }));
        QCOMPARE(StoreInfoManager::halfHalfPriceRule(), QStringLiteral("highest"));
    }

    // The service counts as enabled only with the switch on and at least one usable screen, so the
    // rows break one condition at a time.
    void seatService_data()
    {
        QTest::addColumn<QString>("pos");
        QTest::addColumn<QStringList>("screens");
        QTest::addColumn<bool>("enabled");
        // Blank names are dropped after trimming. That leaves no screen, and the service is off
        // although its switch is true.
        QTest::newRow("blank screens")
            << R"({"seat_service_enabled": true, "seat_screens": ["  ", ""]})" << QStringList()
            << false;
        QTest::newRow("trimmed screens")
            << R"({"seat_service_enabled": true, "seat_screens": [" Hall 1 ", "", "Hall 2"]})"
            << QStringList({ "Hall 1", "Hall 2" }) << true;
        // The switch does not affect the list: the screens are still returned while the service is
        // off.
        QTest::newRow("switch off")
            << R"({"seat_service_enabled": false, "seat_screens": ["Hall"]})"
            << QStringList({ "Hall" }) << false;
        QTest::newRow("screens not a list")
            << R"({"seat_service_enabled": true, "seat_screens": "Hall"})" << QStringList()
            << false;
    }
    void seatService()
    {
        QFETCH(QString, pos);
        QFETCH(QStringList, screens);
        QFETCH(bool, enabled);
        loadPos(pos);
        QCOMPARE(StoreInfoManager::seatScreens(), screens);
        QCOMPARE(StoreInfoManager::seatServiceEnabled(), enabled);
    }

    // A range is given only for a screen that has a valid one; otherwise the optional is empty.
    void seatRanges()
    {
        // Row letters are raised to upper case, so "b" comes back as B. The second screen runs
        // from Z back to A and yields no range.
        loadPos(
            R"({"seat_screen_ranges": {"Hall": {"row_from": "b", "row_to": "F", "max_number": 20},
                                           "Bad": {"row_from": "Z", "row_to": "A"}}})");
        const auto hall = StoreInfoManager::seatRangeFor(QStringLiteral("Hall"));
        // Must pass before the fields are read, since the optional may be empty.
        QVERIFY(hall);
        QCOMPARE(hall->rowFrom, QLatin1Char('B'));
        QCOMPARE(hall->rowTo, QLatin1Char('F'));
        QCOMPARE(hall->maxNumber, std::optional<int>(20));
        QVERIFY(!StoreInfoManager::seatRangeFor(QStringLiteral("Bad")));
        QVERIFY(!StoreInfoManager::seatRangeFor(QStringLiteral("Missing")));
        // A list where an object is expected counts as no ranges at all, even when it contains the
        // screen's name.
        loadPos(R"({"seat_screen_ranges": ["Hall"]})");
        QVERIFY(!StoreInfoManager::seatRangeFor(QStringLiteral("Hall")));
    }

    // Compares the whole object, so an added, missing or changed key fails the test.
    void scaleBarcodeDefaults()
    {
        StoreInfoManager::initialize();
        const QJsonObject format = StoreInfoManager::scaleBarcodeFormat();
        // The escape stands for "#", so the prefixes are "#W" and "#P". The fields fill each
        // layout without gaps: 7 + 4 + 6 digits make the 17 of the weight form, with starts at 0,
        // 7 and 11, and 7 + 3 + 6 make the 16 of the piece form, with starts at 0, 7 and 10.
        const QJsonObject expected = storeInfoManagerParse(R"({
            "preset": "essae_er", "prefix": "\u0023W", "total_digits": 17, "plu_start": 0, "plu_length": 7,
            "weight_start": 7, "weight_length": 4, "weight_divisor": 1, "price_start": 11, "price_length": 6,
            "price_divisor": 100, "price_mode": "unit_rate", "piece_prefix": "\u0023P", "piece_total_digits": 16,
            "piece_plu_start": 0, "piece_plu_length": 7, "piece_qty_start": 7, "piece_qty_length": 3,
            "piece_price_start": 10, "piece_price_length": 6, "piece_price_divisor": 100})");
        QCOMPARE(format, expected);
    }

    // Each row sets one or two keys and names the key to look at afterwards. A value that is
    // refused gives the default from scaleBarcodeDefaults().
    void scaleBarcodeRules_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("resolved");

        // A length must be above zero, so 0 gives way to the default of 7. The next row shows that
        // a start is not held to that rule.
        QTest::newRow("zero length needs positive") << R"({"plu_length": 0})"
                                                    << "plu_length" << QJsonValue(7);
        QTest::newRow("negative start as text") << R"({"weight_start": "-1"})"
                                                << "weight_start" << QJsonValue(-1);
        QTest::newRow("fraction truncated") << R"({"price_length": 5.9})"
                                            << "price_length" << QJsonValue(5);
        QTest::newRow("text with blanks") << R"({"piece_qty_length": " 4 "})"
                                          << "piece_qty_length" << QJsonValue(4);
        QTest::newRow("not a number") << R"({"price_divisor": "ten"})"
                                      << "price_divisor" << QJsonValue(100);
        QTest::newRow("zero divisor allowed") << R"({"weight_divisor": 0})"
                                              << "weight_divisor" << QJsonValue(0);
        // A prefix of blanks only counts as missing, but one with content keeps its leading blank,
        // as the row below shows.
        QTest::newRow("blank prefix") << R"({"prefix": "  "})"
                                      << "prefix" << QJsonValue("#W");
        QTest::newRow("prefix kept untrimmed") << R"({"prefix": " 21"})"
                                               << "prefix" << QJsonValue(" 21");
        QTest::newRow("numeric prefix ignored") << R"({"piece_prefix": 22})"
                                                << "piece_prefix" << QJsonValue("#P");
        // The default price mode depends on the preset: it is "unit_rate" with the built-in one
        // and "none" once another preset is named. An explicit mode is used in either case.
        QTest::newRow("other preset: no price mode") << R"({"preset": "custom"})"
                                                     << "price_mode" << QJsonValue("none");
        QTest::newRow("price mode as given") << R"({"preset": "custom", "price_mode": "total"})"
                                             << "price_mode" << QJsonValue("total");
        QTest::newRow("preset kept raw") << R"({"preset": 3})"
                                         << "preset" << QJsonValue(3);
    }
    void scaleBarcodeRules()
    {
        QFETCH(QString, layout);
        QFETCH(QString, key);
        QFETCH(QJsonValue, resolved);
        loadPos(QString::fromUtf8(R"({"scale_barcode_format": %1})").arg(layout));
        const QJsonObject format = StoreInfoManager::scaleBarcodeFormat();
        // A layout with a single key still resolves to the full set of 21, so readers of the
        // format find each key present.
        QCOMPARE(format.size(), 21);
        QCOMPARE(format.value(key), resolved);
    }

    // The local database's branch settings win over the record's copy only
    // when they hold something.
    void branchSettingsFromDatabase()
    {
        // A local object, so it has to be unregistered from the branch cache before it is closed
        // and goes out of scope at the end of the test.
        DatabaseService db;
        QVERIFY(db.initialize().ok());
        BranchInfoManager::setDatabase(&db);
        load(R"({"branchId": 3, "posSettings": {"open_item_max_price": 10}})");

        StoreInfoManager::refreshBranchSettingsFromStore(); // nothing stored yet
        QCOMPARE(StoreInfoManager::openItemMaxPrice(), 10.0);

        // An empty map is a stored row without content. It must not displace the record's own
        // price of 10.
        QVERIFY(db.saveBranchSettings(3, QVariantMap {}).ok());
        StoreInfoManager::refreshBranchSettingsFromStore();
        QCOMPARE(StoreInfoManager::openItemMaxPrice(), 10.0);

        QVERIFY(db.saveBranchSettings(3, QVariantMap { { "open_item_max_price", 99 } }).ok());
        // A second branch with a price of its own, so that reading the wrong row would show as 44
        // and not 99.
        QVERIFY(db.saveBranchSettings(4, QVariantMap { { "open_item_max_price", 44 } }).ok());
        QCOMPARE(StoreInfoManager::openItemMaxPrice(), 10.0); // only an explicit refresh reloads
        StoreInfoManager::refreshBranchSettingsFromStore();
        QCOMPARE(StoreInfoManager::openItemMaxPrice(), 99.0);

        // Branch 0 or no database: nothing changes.
        load(R"({"branchId": 0})");
        StoreInfoManager::refreshBranchSettingsFromStore();
        QCOMPARE(StoreInfoManager::openItemMaxPrice(), 99.0);
        BranchInfoManager::setDatabase(nullptr);
        // Branch 4 does have a row with 44. The answer stays at 99 because there is no database
        // left to read it from.
        load(R"({"branchId": 4})");
        StoreInfoManager::refreshBranchSettingsFromStore();
        QCOMPARE(StoreInfoManager::openItemMaxPrice(), 99.0);
        db.closeDatabase();
    }

    // The till rule comes from the record that carries it: a branch box
    // that a login left holding only the contact document hides nothing.
    void tillRuleFromTheRecordThatCarriesIt_data()
    {
        // Both texts are optional, and an empty one means that the source is absent, which is
        // different from an empty object.
        QTest::addColumn<QString>("configured"); // the record's "posSettings", "" for none
        QTest::addColumn<QString>("box"); // the branch settings stored, "" for none
        QTest::addColumn<bool>("till");
        QTest::addColumn<bool>("stored");
        const QString contact = R"({"_branch_contact": {"name": "Harbour"}, "_taxes": [{"rate": 5}]})";
        // The stored box has no till key, so the rule must still be read from the record's
        // settings, although the box is not empty.
        QTest::newRow("box with the contact alone") << R"({"till_management_enabled": true})" << contact
                                                    << true << true;
        QTest::newRow("box with the rule") << "" << R"({"till_management_enabled": true, "_licenses": {}})"
                                           << true << true;
        // When both carry the rule, the record's settings win. That is the reverse of the price in
        // branchSettingsFromDatabase(), where the database's value wins.
        QTest::newRow("the configuration's turned off")
            << R"({"till_management_enabled": false})" << R"({"till_management_enabled": true})" << false << true;
        // The till is off because nobody mentions it, yet settings count as stored because the
        // record carries a real one. In the next row only contact and tax entries exist, and those
        // do not count.
        QTest::newRow("neither carries it") << R"({"open_item_enabled": true})" << contact << false << true;
        QTest::newRow("contact alone, nothing configured") << "" << contact << false << false;
        QTest::newRow("nothing stored") << "" << "" << false << false;
    }
    void tillRuleFromTheRecordThatCarriesIt()
    {
        QFETCH(QString, configured);
        QFETCH(QString, box);
        DatabaseService db;
        QVERIFY(db.initialize().ok());
        BranchInfoManager::setDatabase(&db);
        // Leaves the posSettings key out altogether when nothing is configured, so the manager
        // sees a record without settings.
        load(configured.isEmpty() ? QStringLiteral(R"({"branchId": 3})")
                                  : QString::fromUtf8(R"({"branchId": 3, "posSettings": %1})").arg(configured));
        // Skips the write for an empty text, so the branch has no row in the database at all.
        if (!box.isEmpty())
            QVERIFY(db.saveBranchSettings(3, storeInfoManagerParse(box).toVariantMap()).ok());
        StoreInfoManager::refreshBranchSettingsFromStore();
        // QTEST compares with the column of that name in the current row, which is why "till" and
        // "stored" are not fetched above.
        QTEST(StoreInfoManager::tillManagementEnabled(), "till");
        QTEST(StoreInfoManager::hasStoredPosSettings(), "stored");
        // The cache must let go of the database before it is closed, because the object ends with
        // this function.
        BranchInfoManager::setDatabase(nullptr);
        db.closeDatabase();
    }
};

// Runs the tests with a core application and no display. The generated file included below is
// needed because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestStoreInfoManager)
#include "tst_store_info_manager.moc"
