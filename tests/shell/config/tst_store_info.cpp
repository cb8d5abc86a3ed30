#include "Clock.h"
#include "StoreInfo.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

QJsonObject parse(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

class TestStoreInfo : public QObject {
    Q_OBJECT
private slots:
    void orderTypes_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("expected"); // "key=0/1,..." in key order

        QTest::newRow("list enables all")
            << R"({"orderTypes": ["delivery"]})" << true << "delivery=1,dine_in=1,takeaway=1";
        QTest::newRow("empty list enables all")
            << R"({"orderTypes": []})" << true << "delivery=1,dine_in=1,takeaway=1";
        QTest::newRow("map of 1/0/true")
            << R"({"orderTypes": {"dine_in": 1, "delivery": 0, "takeaway": true}})" << true
            << "delivery=0,dine_in=1,takeaway=1";
        QTest::newRow("map: 2 and false are off")
            << R"({"orderTypes": {"dine_in": 2, "delivery": false}})" << true
            << "delivery=0,dine_in=0";
        QTest::newRow("map: 1 as text is on")
            << R"({"orderTypes": {"dine_in": "1", "delivery": "yes"}})" << true
            << "delivery=0,dine_in=1";
        QTest::newRow("absent") << R"({})" << false << "";
        QTest::newRow("null") << R"({"orderTypes": null})" << false << "";
        QTest::newRow("text") << R"({"orderTypes": "delivery"})" << false << "";
    }
    void orderTypes()
    {
        QFETCH(QString, json);
        QFETCH(bool, present);
        QFETCH(QString, expected);
        const StoreInfo info = StoreInfo::fromJson(parse(json.toUtf8().constData()));
        QCOMPARE(info.orderTypes.has_value(), present);
        if (!present)
            return;
        QStringList got;
        for (auto it = info.orderTypes->begin(); it != info.orderTypes->end(); ++it)
            got << it.key() + QLatin1Char('=') + (it.value() ? QLatin1Char('1') : QLatin1Char('0'));
        QCOMPARE(got.join(QLatin1Char(',')), expected);
    }

    void deviceKeys_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("branchId");
        QTest::addColumn<QString>("posMode");
        QTest::addColumn<int>("terminalIndex"); // -1: none

        QTest::newRow("snake wins over camel")
            << R"({"branch_id": 7, "branchId": 9})" << 7 << "standard" << -1;
        QTest::newRow("camel alone")
            << R"({"branchId": 9, "posMode": "qsr", "terminalIndex": 2})" << 9 << "qsr" << 2;
        QTest::newRow("pos_mode qsr")
            << R"({"pos_mode": "qsr", "posMode": "standard"})" << 0 << "qsr" << -1;
        QTest::newRow("no mode is standard") << R"({"id": 3})" << 0 << "standard" << -1;
        QTest::newRow("numbers as text")
            << R"({"branch_id": "12", "terminal_index": " 4 "})" << 12 << "standard" << 4;
        QTest::newRow("unusable number is 0")
            << R"({"branch_id": "abc", "terminal_index": "x"})" << 0 << "standard" << -1;
        QTest::newRow("null snake falls to camel")
            << R"({"branch_id": null, "branchId": 5})" << 5 << "standard" << -1;
    }
    void deviceKeys()
    {
        QFETCH(QString, json);
        QFETCH(int, branchId);
        QFETCH(QString, posMode);
        QFETCH(int, terminalIndex);
        const DeviceInfo device = DeviceInfo::fromJson(parse(json.toUtf8().constData()));
        QCOMPARE(device.branchId, branchId);
        QCOMPARE(device.posMode, posMode);
        QCOMPARE(device.terminalIndex.value_or(-1), terminalIndex);
    }

    void deviceDatesNeverFail()
    {
        ManualClock clock(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
        Clock::setInstance(&clock);
        const DeviceInfo device = DeviceInfo::fromJson(parse(
            R"({"updatedAt": "2023-01-02T03:04:05.678", "created_at": "yesterday", "id": "15", "type": 5})"));
        Clock::setInstance(nullptr);
        QCOMPARE(device.updatedAt, QDateTime(QDate(2023, 1, 2), QTime(3, 4, 5, 678)));
        QCOMPARE(device.createdAt, clock.now());
        QCOMPARE(device.id, 15);
        QCOMPARE(device.type, QStringLiteral("5"));

        // Writer: camel case except the two dates.
        const QJsonObject out = device.toJson();
        QCOMPARE(out.value("updated_at").toString(), QStringLiteral("2023-01-02T03:04:05.678"));
        QVERIFY(out.contains("created_at"));
        QVERIFY(out.contains("branchId"));
        QVERIFY(out.value("terminalIndex").isNull());
        QCOMPARE(DeviceInfo::fromJson(out).updatedAt, device.updatedAt);
    }

    // A back-office number sent as text must not make the record unreadable.
    void lenientTopLevel()
    {
        const StoreInfo info = StoreInfo::fromJson(parse(R"({
            "branchId": "42", "tenantId": 7.0, "branchName": "Main", "branchPhone": 5550101,
            "zipCode": 560001, "outletType": "Cafe", "device": "not a map",
            "kioskSettings": {"payment_modes": ["cash", 3, {"x": 1}], "kot_print": 1}
        })"));
        QCOMPARE(info.branchId, 42);
        QCOMPARE(info.tenantId, 7);
        QCOMPARE(info.branchPhone, QStringLiteral("5550101"));
        QCOMPARE(info.zipCode, QStringLiteral("560001"));
        QCOMPARE(info.outletType, QStringLiteral("Cafe"));
        QVERIFY(!info.device);
        QVERIFY(info.kioskSettings);
        QCOMPARE(info.kioskSettings->paymentModes, QStringList({ "cash", "3" }));
        QVERIFY(info.kioskSettings->kotPrint);
        QVERIFY(!info.kioskSettings->kotPrintWithQr);
    }

    void nestedShapes()
    {
        const StoreInfo info = StoreInfo::fromJson(parse(R"({
            "taxes": [{"tax_reg_number": "T1"}],
            "licenses": {"food_license_number": "F1"},
            "payment_gateways": [{"slug": "razorpay"}, "junk", {"slug": "other"}],
            "posSettings": {"till_management_enabled": true},
            "menuFilterSettings": []
        })"));
        QVERIFY(!info.taxes); // an array is no tax record
        QVERIFY(info.licenses);
        QCOMPARE(info.licenses->foodLicenseNumber, QStringLiteral("F1"));
        QCOMPARE(info.licenses->alcoholLicenseNumber, QString());
        QCOMPARE(info.paymentGateways->size(), 2);
        QVERIFY(info.posSettings);
        QVERIFY(!info.menuFilterSettings);

        const TaxInfo taxes = TaxInfo::fromJson(
            parse(R"({"applied_taxes": [{"tax_name": "GST", "rate": "5", "amount": 2.5}, {}]})"));
        QCOMPARE(taxes.taxRegNumber, QString());
        QCOMPARE(taxes.appliedTaxes.size(), 2);
        QCOMPARE(taxes.appliedTaxes[0].rate, 5.0);
        QCOMPARE(taxes.appliedTaxes[0].amount, 2.5);
        QCOMPARE(taxes.appliedTaxes[1].taxName, QString());
        QCOMPARE(taxes.appliedTaxes[1].rate, 0.0);
        QCOMPARE(TaxInfo::fromJson({}).appliedTaxes.size(), 0);
    }

    void roundTrip()
    {
        StoreInfo info;
        info.branchId = 3;
        info.branchName = QStringLiteral("Harbour");
        info.tenantId = 9;
        info.subdomain = QStringLiteral("harbour");
        DeviceInfo device;
        device.id = 11;
        device.type = QStringLiteral("pos");
        device.terminalIndex = 2;
        device.posMode = QStringLiteral("qsr");
        device.createdAt = device.updatedAt = QDateTime(QDate(2024, 1, 1), QTime(9, 0));
        info.device = device;
        info.kioskSettings = KioskSettings { { QStringLiteral("cash") }, true, false };
        info.razorpaySettings = RazorpaySettings { QStringLiteral("k"), QStringLiteral("rk"),
            QStringLiteral("live"), QStringLiteral("active") };
        info.taxes
            = TaxInfo { QStringLiteral("T"), { AppliedTax { QStringLiteral("VAT"), 12.5, 0 } } };
        info.orderTypes = QMap<QString, bool> { { QStringLiteral("delivery"), false },
            { QStringLiteral("dine_in"), true } };
        info.outletType = QStringLiteral("restaurant");

        const QJsonObject json = info.toJson();
        QVERIFY(json.value("licenses").isNull()); // absent nested records are written as null
        QVERIFY(json.value("payment_gateways").isNull());
        QVERIFY(json.value("posSettings").isNull());
        const StoreInfo back = StoreInfo::fromJson(json);
        QCOMPARE(back.toJson(), json);
        QCOMPARE(back.device->terminalIndex, std::optional<int>(2));
        QCOMPARE(back.razorpaySettings->razorpayMode, QStringLiteral("live"));
        QCOMPARE(back.taxes->appliedTaxes[0].rate, 12.5);
        QCOMPARE(back.orderTypes->value(QStringLiteral("delivery"), true), false);
    }

    void branchBlock_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        QTest::newRow("integer") << R"({"id": 12, "name": "A"})" << 12 << "A";
        QTest::newRow("text id") << R"({"id": "12", "status": "5"})" << 12 << "";
        QTest::newRow("bad text id") << R"({"id": "abc"})" << 0 << "";
        QTest::newRow("absent") << R"({})" << 0 << "";
    }
    void branchBlock()
    {
        QFETCH(QString, json);
        QFETCH(int, id);
        QFETCH(QString, name);
        const BranchInfo branch = BranchInfo::fromJson(parse(json.toUtf8().constData()));
        QCOMPARE(branch.id, id);
        QCOMPARE(branch.name, name);
    }

    void branchSubRecords()
    {
        const QrMenuSettings qr = QrMenuSettings::fromJson(
            parse(R"({"payment_modes": ["upi", 1], "allow_open_order": true})"));
        QCOMPARE(qr.paymentModes, QStringList({ "upi", "1" }));
        QVERIFY(qr.allowOpenOrder);
        QVERIFY(!QrMenuSettings::fromJson({}).allowOpenOrder);
        const BranchKioskSettings kiosk
            = BranchKioskSettings::fromJson(parse(R"({"kot_print_with_qr": true})"));
        QVERIFY(!kiosk.kotPrint);
        QVERIFY(kiosk.kotPrintWithQr);
        QVERIFY(kiosk.paymentModes.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestStoreInfo)
#include "tst_store_info.moc"
