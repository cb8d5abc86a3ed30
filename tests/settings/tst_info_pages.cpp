/*
 * Checks the device and branch information pages by saving a store configuration, opening a page
 * over its real controller and reading the rows back by label. Records start from
 * infoPagesRecord() and are trimmed or changed for each case; BranchInfoManager's cache is laid
 * over them where a test needs it. A controller put in the ServiceRegistry loads by itself once
 * the event loop runs, so tests wait for its values, while one made as a local loads only when
 * called. Registry, managers and theme are process-wide, and cleanup() resets them after each
 * test.
 */
#include "BranchInfoController.h"
#include "BranchInfoManager.h"
#include "DeviceInfoController.h"
#include "QmlScreenHarness.h"
#include "ScreenGrabs.h"
#include "ServiceRegistry.h"
#include "SignedOutTerminal.h"
#include "StoreInfoManager.h"
#include "TC.h"
#include "ThemeController.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QQuickItem>
#include <QtTest>

#include <memory>
#include <stdexcept>

namespace {
const QUrl kDeviceScreen("qrc:/Brelvo/Settings/qml/DeviceInformationScreen.qml");
const QUrl kBranchInformationScreen("qrc:/Brelvo/Settings/qml/BranchInformationScreen.qml");

// A store configuration as the device's activation leaves it.
QJsonObject infoPagesRecord()
{
    // Licenses and taxes each carry a tax number with a different text, so a test can tell which
    // one the page took: "GSTIN-27AAB" or "VAT-0001".
    return QJsonObject { { "branchId", 1 }, { "tenantId", 1 }, { "tenantName", "Brelvo Demo Kitchen" },
        { "branchName", "Harbour St" }, { "branchEmail", "harbour@demo.brelvo.app" },
        { "branchPhone", "5550100" }, { "branchAddress", "12 Harbour Street" }, { "city", "Portsmouth" },
        { "state", "NH" }, { "zipCode", "03801" },
        { "device", QJsonObject { { "id", 12 }, { "type", "pos" } } },
        { "licenses", QJsonObject { { "food_license_number", "FL-1001" },
                          { "tax_registration_number", "GSTIN-27AAB" } } },
        { "taxes", QJsonObject { { "tax_reg_number", "VAT-0001" } } } };
}

// Works on a copy, so one full record can serve many data rows. A removed key is a different case
// from an empty text, and the tests cover both.
QJsonObject infoPagesWithout(QJsonObject record, const QStringList& keys)
{
    for (const QString& key : keys)
        record.remove(key);
    return record;
}

// QVERIFY returns without a value, so it needs a void function such as this.
void saveInfoPagesShot(QmlScreenHarness& harness, const QString& name)
{
    QVERIFY(saveScreenGrab(harness, QStringLiteral("settings"), name));
}

// A section's rows (repeater delegates: children in the visual tree only).
QList<QQuickItem*> infoPagesRows(QQuickItem* under)
{
    // Searches depth first. An item named "infoRow:..." is taken and not searched further; any
    // other item is searched in turn. Rows are taken whether visible or not, and the starting item
    // must not be null.
    QList<QQuickItem*> rows;
    for (QQuickItem* item : under->childItems()) {
        if (item->objectName().startsWith(QLatin1String("infoRow:")))
            rows << item;
        else
            rows << infoPagesRows(item);
    }
    return rows;
}

// The labels of a section's rows, top first.
QStringList infoPagesLabels(QQuickItem* section)
{
    QList<QQuickItem*> rows = infoPagesRows(section);
    // Child order need not be the order on screen, so rows are sorted by height. Mapping to the
    // section makes rows with different parents comparable. The positions are right only after
    // layout, which is why callers settle the harness first.
    std::sort(rows.begin(), rows.end(), [section](QQuickItem* a, QQuickItem* b) {
        return a->mapToItem(section, QPointF()).y() < b->mapToItem(section, QPointF()).y();
    });
    QStringList labels;
    for (QQuickItem* row : rows)
        labels << row->property("label").toString();
    return labels;
}

QString infoPagesValue(QmlScreenHarness& harness, const QString& label)
{
    // The value item is found by its label, for example "infoValue:City". The "<no row>" text
    // keeps a missing row apart from a row with an empty value, which some tests expect.
    QQuickItem* value = harness.findInWindow(QStringLiteral("infoValue:") + label);
    return value ? value->property("text").toString() : QStringLiteral("<no row>");
}

// Whether only the rows other than the section's last one carry a divider.
bool infoPagesDividersBetweenRows(QQuickItem* section)
{
    // A section without rows gives true: the loop does not run, so constLast() is not called on
    // the empty list.
    const QStringList labels = infoPagesLabels(section);
    for (QQuickItem* item : infoPagesRows(section)) {
        // The last row is known by its label, so the labels within a section must differ.
        const bool last = item->property("label").toString() == labels.constLast();
        // Equal flags are the mismatch: a last row with a divider, or an earlier row without one.
        if (item->property("showDivider").toBool() == last)
            return false;
    }
    return true;
}

// QTRY_COMPARE calls this repeatedly with a pointer that may have become null in between; "<gone>"
// then fails the comparison with a readable text where a plain call would crash.
template <class Controller> QString infoPagesLoadedValue(Controller* c, const QString& key)
{
    return c ? c->getValueAsString(key) : QStringLiteral("<gone>");
}
}

// The device and branch information pages offscreen over their real
// controllers and the store configuration accessor; grabs go to
// build/screens/settings.
class TestInfoPages : public QObject {
    Q_OBJECT
    std::unique_ptr<SignedOutTerminal> terminal;
    // Set only by pagesInTheDark(). TC receives the raw pointer, so cleanup() detaches it before
    // freeing the theme.
    std::unique_ptr<ThemeController> theme;

    // The page over a controller the registry holds, as the route gives it.
    template <class Controller>
    QQuickItem* openPage(QmlScreenHarness& harness, const QUrl& url, Controller* controller)
    {
        // The template keeps the controller's own type, so the QVariant carries a pointer to that
        // class.
        return harness.load(url, { { "controller", QVariant::fromValue(controller) } }, { 1024, 768 });
    }

private slots:
    // Set once for the whole run; deviceSections() expects exactly this text as the App Version.
    void initTestCase() { QCoreApplication::setApplicationVersion(QStringLiteral("3.4.1")); }

    void init()
    {
        terminal = std::make_unique<SignedOutTerminal>();
        // The start-up log line shows "3.4.1+27"; the page the version alone.
        qApp->setProperty("buildNumber", QStringLiteral("27"));
    }

    void cleanup()
    {
        // The registry goes first, ahead of the managers its controllers read from. The theme is
        // detached from TC before it is freed.
        ServiceRegistry::instance().reset();
        TC::instance().setAppRootActive(false);
        TC::instance().setThemeController(nullptr);
        theme.reset();
        StoreInfoManager::reset();
        BranchInfoManager::reset();
        terminal.reset();
    }

    // The two flags say which sections must show, and branchRows lists the branch labels from the
    // top. Where the branch flag is false the list is not compared.
    void deviceSections_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("deviceId");
        QTest::addColumn<QString>("deviceType");
        QTest::addColumn<bool>("organization");
        QTest::addColumn<bool>("branch");
        QTest::addColumn<QStringList>("branchRows");
        const QStringList all { "Email", "Phone", "Address", "City", "State", "ZIP Code" };
        const QJsonObject full = infoPagesRecord();
        QTest::newRow("everything") << full << "12" << "POS" << true << true << all;
        // Without a device the section still shows, with "0" as the id and an empty type.
        QTest::newRow("no device") << infoPagesWithout(full, { "device" }) << "0" << "" << true << true << all;
        QJsonObject noId = full;
        // insert() replaces the whole device object, so only the id is missing. The type is shown
        // in capitals, "kiosk" as "KIOSK".
        noId.insert("device", QJsonObject { { "type", "kiosk" } });
        QTest::newRow("device without id") << noId << "0" << "KIOSK" << true << true << all;
        QJsonObject noTenant = full;
        // Emptied, not removed: the organization section hides although the record still has a
        // branch name.
        noTenant.insert("tenantName", "");
        QTest::newRow("empty tenant") << noTenant << "12" << "POS" << false << true << all;
        // The branch section depends on the branch name: it hides here although all six contacts
        // are still in the record. The organization section stays.
        QTest::newRow("no branch name") << infoPagesWithout(full, { "branchName" }) << "12" << "POS" << true
                                        << false << QStringList {};
        // The opposite case: with a name but no contacts the section shows, without any rows.
        QTest::newRow("branch without contacts")
            << infoPagesWithout(full, { "branchEmail", "branchPhone", "branchAddress", "city", "state", "zipCode" })
            << "12" << "POS" << true << true << QStringList {};
        QTest::newRow("some contacts")
            << infoPagesWithout(full, { "branchPhone", "state" }) << "12" << "POS" << true << true
            << QStringList { "Email", "Address", "City", "ZIP Code" };
    }
    // The three sections from the store configuration: which show, and
    // which of the branch's rows.
    void deviceSections()
    {
        QFETCH(QJsonObject, record);
        QFETCH(QString, deviceId);
        QFETCH(QString, deviceType);
        QFETCH(bool, organization);
        QFETCH(bool, branch);
        QFETCH(QStringList, branchRows);
        // Saved before the controller is registered, so that the record is there when its load
        // runs.
        StoreInfoManager::saveStoreInfo(record);
        auto* controller = ServiceRegistry::instance().put(new DeviceInfoController);
        QmlScreenHarness harness;
        QVERIFY(openPage(harness, kDeviceScreen, controller));
        // The load may come after the page has opened. Once the map is filled, settle() lets the
        // page lay out the new rows before their positions are compared.
        QTRY_VERIFY(!controller->deviceInfo().isEmpty());
        harness.settle();

        QCOMPARE(infoPagesValue(harness, "App Version"), QStringLiteral("3.4.1"));
        QCOMPARE(infoPagesValue(harness, "Device ID"), deviceId);
        QCOMPARE(infoPagesValue(harness, "Device Type"), deviceType);
        QVERIFY(shownOnScreen(harness.find("deviceSection")));
        QCOMPARE(shownOnScreen(harness.find("organizationSection")), organization);
        QCOMPARE(shownOnScreen(harness.find("branchSection")), branch);
        if (organization) {
            QCOMPARE(infoPagesValue(harness, "Tenant"), QStringLiteral("Brelvo Demo Kitchen"));
            // In the "no branch name" case this expects an empty value, not a missing row:
            // toString() on an absent key gives "", while a missing row would read "<no row>".
            QCOMPARE(infoPagesValue(harness, "Branch"), record.value("branchName").toString());
        }
        if (branch)
            QCOMPARE(infoPagesLabels(harness.find("branchSection")), branchRows);
        for (const char* name : { "deviceSection", "organizationSection", "branchSection" }) {
            QQuickItem* section = harness.find(QLatin1String(name));
            if (shownOnScreen(section) && !infoPagesLabels(section).isEmpty())
                QVERIFY2(infoPagesDividersBetweenRows(section), name);
        }
        // The tags of the data rows choose the grabs here, so renaming a row above without
        // changing this ends its grab without a failure.
        if (QByteArray(QTest::currentDataTag()) == "everything")
            saveInfoPagesShot(harness, QStringLiteral("device_information"));
        if (QByteArray(QTest::currentDataTag()) == "empty tenant")
            saveInfoPagesShot(harness, QStringLiteral("device_information_no_tenant"));
        if (QByteArray(QTest::currentDataTag()) == "branch without contacts")
            saveInfoPagesShot(harness, QStringLiteral("device_information_no_contacts"));
    }

    // Before the load: the three labels with empty values, nothing else.
    void deviceBeforeItsLoad()
    {
        // The configuration is complete, so empty values can come only from the load not having
        // run.
        StoreInfoManager::saveStoreInfo(infoPagesRecord());
        DeviceInfoController controller; // not registered: it never loads
        QmlScreenHarness harness;
        QVERIFY(openPage(harness, kDeviceScreen, &controller));
        harness.settle();
        QCOMPARE(infoPagesLabels(harness.find("deviceSection")),
            (QStringList { "App Version", "Device ID", "Device Type" }));
        // The Device ID is empty as well: the "0" for a missing id appears only after a load.
        for (const char* label : { "App Version", "Device ID", "Device Type" })
            QCOMPARE(infoPagesValue(harness, QLatin1String(label)), QString());
        QVERIFY(!shownOnScreen(harness.find("organizationSection")));
        QVERIFY(!shownOnScreen(harness.find("branchSection")));
    }

    // The six console lines, each its prefix and the value shown; the branch
    // cache wins over the store configuration, the branch contact's address
    // stands in for a missing one.
    void deviceConsoleLines()
    {
        // Address and phone are taken out of the record, so the values expected below must come
        // from the other two sources.
        QJsonObject record = infoPagesWithout(infoPagesRecord(), { "branchAddress", "branchPhone" });
        // The accessor reads the address from the branch POS settings.
        record.insert("posSettings",
            QJsonObject { { "_branch_contact", QJsonObject { { "address", "4 Quay Lane" } } } });
        StoreInfoManager::saveStoreInfo(record);
        // The city stands in both places, "Portsmouth" in the record and "Dover" in the cache, and
        // the cache wins. The cache has no state, so "NH" still comes from the record: the choice
        // is made for each field.
        QVERIFY(BranchInfoManager::updateBranchInfo(1,
            { { "_branch_contact", QJsonObject { { "phone", "5550199" }, { "city", "Dover" } } } }));
        DeviceInfoController controller;
        // Qt Test fails a test whose expected message does not arrive, so these lines are real
        // checks. They do not check the order of the messages.
        QTest::ignoreMessage(QtInfoMsg, "[DeviceInfoController] Branch Email: harbour@demo.brelvo.app");
        QTest::ignoreMessage(QtInfoMsg, "[DeviceInfoController] Branch Phone: 5550199");
        QTest::ignoreMessage(QtInfoMsg, "[DeviceInfoController] Branch Address: 4 Quay Lane");
        QTest::ignoreMessage(QtInfoMsg, "[DeviceInfoController] City: Dover");
        QTest::ignoreMessage(QtInfoMsg, "[DeviceInfoController] State: NH");
        QTest::ignoreMessage(QtInfoMsg, "[DeviceInfoController] ZipCode: 03801");
        QSignalSpy changed(&controller, &DeviceInfoController::deviceInfoChanged);
        controller.loadDeviceInfo();
        QCOMPARE(changed.count(), 1); // one assignment, one rebuild
        // As many as the page can have rows: three for the device, two for the organization and
        // six for the branch.
        QCOMPARE(controller.deviceInfo().keys().size(), 11);
        // The id stays a number in the map; getValueAsString() turns it into text for the page.
        QCOMPARE(controller.deviceInfo().value("deviceId").typeId(), QMetaType::Int);
    }

    // A version that cannot be read ends the load: the map keeps what it had.
    void deviceVersionUnreadable()
    {
        StoreInfoManager::saveStoreInfo(infoPagesRecord());
        bool fail = false;
        // The version reader is passed in so that it can fail on demand. It captures the flag by
        // reference, so the flag is declared first and outlives the controller.
        DeviceInfoController controller([&fail]() -> QString {
            if (fail)
                throw std::runtime_error("no version resource");
            return QStringLiteral("3.4.1");
        });
        fail = true;
        // The exception reaches the caller. As no load has succeeded yet, the map is still empty
        // afterwards.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, controller.loadDeviceInfo());
        QVERIFY(controller.deviceInfo().isEmpty());
        fail = false;
        controller.loadDeviceInfo();
        // With the device gone, a completed load would give the id "0". The "12" found after the
        // failure shows that the map was not touched, not even in part.
        StoreInfoManager::saveStoreInfo(infoPagesWithout(infoPagesRecord(), { "device" }));
        fail = true;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, controller.loadDeviceInfo());
        QCOMPARE(controller.getValueAsString("deviceId"), QStringLiteral("12"));
    }

    // The values are listed in page order: seven for the restaurant section, then the two license
    // numbers.
    void branchRows_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QJsonObject>("branchCache");
        QTest::addColumn<QStringList>("values");
        const QJsonObject full = infoPagesRecord();
        QTest::newRow("everything") << full << QJsonObject {}
                                    << QStringList { "Harbour St", "harbour@demo.brelvo.app", "5550100",
                                           "12 Harbour Street", "Portsmouth", "NH", "03801", "FL-1001",
                                           "GSTIN-27AAB" };
        const QStringList notSet(9, QStringLiteral("Not Set"));
        // branchRows() does not save an empty record, so this case runs without any store
        // configuration, while the next one has a record that holds only the id.
        QTest::newRow("nothing configured") << QJsonObject {} << QJsonObject {} << notSet;
        QTest::newRow("only the branch id") << QJsonObject { { "branchId", 1 } } << QJsonObject {} << notSet;
        QJsonObject empties;
        // Texts that are present but empty must look the same on the page as absent ones.
        for (const char* key : { "branchName", "branchEmail", "branchPhone", "branchAddress", "city", "state", "zipCode" })
            empties.insert(QLatin1String(key), "");
        empties.insert("licenses", QJsonObject { { "food_license_number", "" } });
        QTest::newRow("empty texts") << empties << QJsonObject {} << notSet;
        QJsonObject zeroText = full;
        // The text "0" is a real value and is shown, unlike a numeric zero, which displayText()
        // treats as not set.
        zeroText.insert("branchPhone", "0");
        zeroText.insert("zipCode", "0");
        QStringList zeroShown = QStringList { "Harbour St", "harbour@demo.brelvo.app", "0", "12 Harbour Street",
            "Portsmouth", "NH", "0", "FL-1001", "GSTIN-27AAB" };
        QTest::newRow("text zero") << zeroText << QJsonObject {} << zeroShown;
        QJsonObject taxesOnly = full;
        // This replaces the whole licenses object and so drops its tax number. The page then takes
        // "VAT-0001" from the taxes.
        taxesOnly.insert("licenses", QJsonObject { { "food_license_number", "FL-1001" } });
        QStringList fromTaxes = QStringList { "Harbour St", "harbour@demo.brelvo.app", "5550100",
            "12 Harbour Street", "Portsmouth", "NH", "03801", "FL-1001", "VAT-0001" };
        QTest::newRow("tax number from the taxes") << taxesOnly << QJsonObject {} << fromTaxes;
        // Starts from the record whose licenses already lack the tax number, so removing the taxes
        // leaves no source for it. Only the last of the nine values changes.
        QJsonObject noTax = infoPagesWithout(taxesOnly, { "taxes" });
        QStringList noTaxShown = fromTaxes;
        noTaxShown.last() = QStringLiteral("Not Set");
        QTest::newRow("no tax number anywhere") << noTax << QJsonObject {} << noTaxShown;
        // The contact's address in the POS settings is used because branchAddress is gone; "4 Quay
        // Lane" then takes the place of "12 Harbour Street".
        QJsonObject contactAddress = infoPagesWithout(full, { "branchAddress" });
        contactAddress.insert("posSettings",
            QJsonObject { { "_branch_contact", QJsonObject { { "address", "4 Quay Lane" } } } });
        QStringList contactShown = QStringList { "Harbour St", "harbour@demo.brelvo.app", "5550100",
            "4 Quay Lane", "Portsmouth", "NH", "03801", "FL-1001", "GSTIN-27AAB" };
        QTest::newRow("address from the branch contact") << contactAddress << QJsonObject {} << contactShown;
        // The cache holds the name, the phone and both numbers, so the other five values still
        // come from the record. Its tax number sits under _taxes and yet beats the one in the
        // record's licenses: "VAT-CACHE" is shown, not "GSTIN-27AAB".
        const QJsonObject cache { { "_branch_contact",
                                      QJsonObject { { "name", "Harbour Street Kitchen" }, { "phone", "5550111" } } },
            { "_licenses", QJsonObject { { "food_license_number", "FL-CACHE" } } },
            { "_taxes", QJsonObject { { "tax_reg_number", "VAT-CACHE" } } } };
        QTest::newRow("branch cache first")
            << full << cache
            << QStringList { "Harbour Street Kitchen", "harbour@demo.brelvo.app", "5550111",
                   "12 Harbour Street", "Portsmouth", "NH", "03801", "FL-CACHE", "VAT-CACHE" };
    }
    // Both sections with every row, from the store configuration and the
    // branch cache as the accessor resolves them.
    void branchRows()
    {
        QFETCH(QJsonObject, record);
        QFETCH(QJsonObject, branchCache);
        QFETCH(QStringList, values);
        if (!record.isEmpty())
            StoreInfoManager::saveStoreInfo(record);
        // Filed under branch 1, the same id as the branchId in the record.
        if (!branchCache.isEmpty())
            QVERIFY(BranchInfoManager::updateBranchInfo(1, branchCache));
        auto* controller = ServiceRegistry::instance().put(new BranchInfoController);
        QmlScreenHarness harness;
        QVERIFY(openPage(harness, kBranchInformationScreen, controller));
        // The page shows "Not Set" before a load too, so its texts cannot tell whether the load is
        // done; the filled map can. It is filled even when nothing is configured.
        QTRY_VERIFY(!controller->storeInfo().isEmpty());
        harness.settle();

        // Unlike the device page, this one keeps all its rows whatever is missing, so the same
        // labels are expected for every data row.
        QCOMPARE(infoPagesLabels(harness.find("restaurantSection")),
            (QStringList { "Branch Name", "Branch Email", "Branch Phone", "Street Address", "City", "State",
                "ZIP Code" }));
        QCOMPARE(infoPagesLabels(harness.find("licensesSection")),
            (QStringList { "Food License Number", "Tax Registration (GSTIN)" }));
        QStringList shown;
        // The labels must stay in the order of the values column, since the two lists are compared
        // by position.
        for (const char* label : { "Branch Name", "Branch Email", "Branch Phone", "Street Address", "City",
                 "State", "ZIP Code", "Food License Number", "Tax Registration (GSTIN)" })
            shown << infoPagesValue(harness, QLatin1String(label));
        QCOMPARE(shown, values);
        QVERIFY(infoPagesDividersBetweenRows(harness.find("restaurantSection")));
        QVERIFY(infoPagesDividersBetweenRows(harness.find("licensesSection")));
        if (QByteArray(QTest::currentDataTag()) == "everything")
            saveInfoPagesShot(harness, QStringLiteral("branch_information"));
        if (QByteArray(QTest::currentDataTag()) == "nothing configured")
            saveInfoPagesShot(harness, QStringLiteral("branch_information_not_set"));
    }

    void branchDisplayText_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("absent") << QVariant() << "Not Set";
        // A variant holding nullptr is valid but null, while the one in the row above is not valid
        // at all. Both must read as not set.
        QTest::newRow("null") << QVariant::fromValue(nullptr) << "Not Set";
        QTest::newRow("empty text") << QVariant(QString()) << "Not Set";
        QTest::newRow("integer zero") << QVariant(0) << "Not Set";
        // A QVariant keeps qint64 as a type of its own, so the zero check has to hold for it as
        // well as for int.
        QTest::newRow("long zero") << QVariant(qint64(0)) << "Not Set";
        QTest::newRow("text zero") << QVariant(QStringLiteral("0")) << "0";
        QTest::newRow("integer") << QVariant(42) << "42";
        QTest::newRow("text") << QVariant(QStringLiteral("FL-1001")) << "FL-1001";
    }
    void branchDisplayText()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, shown);
        QCOMPARE(BranchInfoController::displayText(value), shown);
    }

    // The console line of a load, the map's keys in the page's order.
    void branchConsoleLine()
    {
        StoreInfoManager::saveStoreInfo(infoPagesRecord());
        BranchInfoController controller;
        // The message is compared as a whole, so a changed order of keys or another separator
        // fails the test too.
        QTest::ignoreMessage(QtInfoMsg,
            "📋 Branch Info Loaded: {branchName: Harbour St, branchEmail: harbour@demo.brelvo.app, "
            "branchPhone: 5550100, branchAddress: 12 Harbour Street, city: Portsmouth, state: NH, "
            "zipCode: 03801, foodLicenseNumber: FL-1001, taxRegNumber: GSTIN-27AAB}");
        QSignalSpy changed(&controller, &BranchInfoController::storeInfoChanged);
        controller.loadStoreInfo();
        QCOMPARE(changed.count(), 1);
    }

    // A failing load is logged; the page keeps what it showed ("Not Set" on
    // the first load), and a later failure keeps the values of the last load.
    void branchLoadFailure()
    {
        StoreInfoManager::saveStoreInfo(infoPagesRecord());
        bool fail = true;
        // The function passed in runs on each load: it throws while the flag is set and otherwise
        // refreshes StoreInfoManager as a normal load would.
        auto* controller = ServiceRegistry::instance().put(new BranchInfoController([&fail] {
            if (fail)
                throw std::runtime_error("keyring locked");
            StoreInfoManager::refreshStoreInfo();
        }));
        // Announced before the page opens, because the registered controller loads by itself while
        // the harness runs the event loop.
        QTest::ignoreMessage(QtWarningMsg, "❌ Error loading branch info: keyring locked");
        QmlScreenHarness harness;
        QVERIFY(openPage(harness, kBranchInformationScreen, controller));
        harness.settle();
        QVERIFY(controller->storeInfo().isEmpty());
        QCOMPARE(infoPagesValue(harness, "Branch Name"), QStringLiteral("Not Set"));
        QCOMPARE(infoPagesValue(harness, "Tax Registration (GSTIN)"), QStringLiteral("Not Set"));

        fail = false;
        // A load called by hand is finished when the call returns, and the open page follows it,
        // so the next line can compare without waiting.
        controller->loadStoreInfo();
        QCOMPARE(infoPagesValue(harness, "Branch Name"), QStringLiteral("Harbour St"));
        // The name is now gone from the configuration, so a load that went through would show "Not
        // Set". Still reading "Harbour St" proves that the old values were kept.
        StoreInfoManager::saveStoreInfo(infoPagesWithout(infoPagesRecord(), { "branchName" }));
        fail = true;
        // Needed again, since each ignoreMessage() covers a single message.
        QTest::ignoreMessage(QtWarningMsg, "❌ Error loading branch info: keyring locked");
        controller->loadStoreInfo();
        QCOMPARE(infoPagesValue(harness, "Branch Name"), QStringLiteral("Harbour St"));
    }

    // Both controllers belong to the route that registered them: shown again
    // during the visit they keep their first load; the next visit loads afresh.
    void controllersLoadOncePerVisit()
    {
        ServiceRegistry& registry = ServiceRegistry::instance();
        StoreInfoManager::saveStoreInfo(infoPagesRecord());
        // What is put while a scope is set belongs to it; going back to 0 ends that. The numbers
        // 41 and 42 only need to differ, one for each visit.
        registry.setScope(41);
        // A QPointer becomes null when its object is deleted, which is how the end of the visit is
        // checked below.
        QPointer<DeviceInfoController> device = registry.put(new DeviceInfoController);
        QPointer<BranchInfoController> branch = registry.put(new BranchInfoController);
        registry.setScope(0);
        QTRY_COMPARE(infoPagesLoadedValue(device.data(), "deviceId"), QStringLiteral("12"));
        QTRY_COMPARE(infoPagesLoadedValue(branch.data(), "branchName"), QStringLiteral("Harbour St"));

        QJsonObject changed = infoPagesRecord();
        changed.insert("device", QJsonObject { { "id", 13 }, { "type", "pos" } });
        changed.insert("branchName", "Quay Side");
        StoreInfoManager::saveStoreInfo(changed);
        registry.setScope(41);
        // A second put() in the same scope gives back the controller already there, not the new
        // one passed in.
        QCOMPARE(registry.put(new DeviceInfoController), device.data());
        QCOMPARE(registry.put(new BranchInfoController), branch.data());
        registry.setScope(0);
        // Gives a second load, had one been queued, the chance to run; without this the old values
        // would prove nothing.
        QCoreApplication::processEvents();
        QCOMPARE(device->getValueAsString("deviceId"), QStringLiteral("12"));
        QCOMPARE(branch->getValueAsString("branchName"), QStringLiteral("Harbour St"));

        // Ending the scope deletes both controllers at once: the pointers are null without another
        // turn of the event loop.
        registry.removeScope(41);
        QVERIFY(!device);
        QVERIFY(!branch);
        registry.setScope(42);
        // Fresh controllers for the new visit, so they read the record changed above: id 13 and
        // "Quay Side".
        device = registry.put(new DeviceInfoController);
        branch = registry.put(new BranchInfoController);
        registry.setScope(0);
        QTRY_COMPARE(infoPagesLoadedValue(device.data(), "deviceId"), QStringLiteral("13"));
        QTRY_COMPARE(infoPagesLoadedValue(branch.data(), "branchName"), QStringLiteral("Quay Side"));
    }

    // Both pages in the dark theme, for the grabs.
    void pagesInTheDark()
    {
        // The theme is in place before either page is built, and cleanup() takes it away so that
        // later tests are not drawn dark.
        theme = std::make_unique<ThemeController>(ThemeController::Dark);
        TC::instance().setThemeController(theme.get());
        TC::instance().setAppRootActive(true);
        StoreInfoManager::saveStoreInfo(infoPagesRecord());
        auto* device = ServiceRegistry::instance().put(new DeviceInfoController);
        auto* branch = ServiceRegistry::instance().put(new BranchInfoController);
        {
            QmlScreenHarness harness;
            QVERIFY(openPage(harness, kDeviceScreen, device));
            // Waits for a loaded value, because a grab taken earlier would show the rows still
            // empty.
            QTRY_COMPARE(infoPagesValue(harness, "Device Type"), QStringLiteral("POS"));
            saveInfoPagesShot(harness, QStringLiteral("device_information_dark"));
        }
        QmlScreenHarness harness;
        QVERIFY(openPage(harness, kBranchInformationScreen, branch));
        // Before its load this page reads "Not Set", so waiting for the real name keeps that state
        // out of the grab.
        QTRY_COMPARE(infoPagesValue(harness, "Branch Name"), QStringLiteral("Harbour St"));
        saveInfoPagesShot(harness, QStringLiteral("branch_information_dark"));
    }
};

// The main() made here creates the application object before any test function runs; init() needs
// it for qApp.
QTEST_MAIN(TestInfoPages)
#include "tst_info_pages.moc"
