#include "BranchModel.h"

#include <QJsonDocument>
#include <QtTest>

// The branch record: the branch-by-id answer read strictly, its JSON form.
class TestBranchModel : public QObject {
    Q_OBJECT

private slots:
    void readsTheRecord()
    {
        const auto b = BranchModel::fromJson(QJsonDocument::fromJson(R"({
            "id": 3, "name": "Harbour", "phone": "0207", "latitude": "51.5", "zip_code": "LS1",
            "order_types": {"delivery": 1, "takeaway": 0, "dine_in": true, "kiosk": "1"},
            "tenant": {"id": 7, "order_types": {"delivery": false}}, "outlet_type": "cafe",
            "pos_settings": {"till_management_enabled": true}, "taxes": [{"rate": 5}]})")
                                                 .object());
        QVERIFY(b);
        QCOMPARE(b->id, 3);
        QCOMPARE(b->status, 0);
        QCOMPARE(b->email, QString());
        QCOMPARE(b->latitude, QStringLiteral("51.5"));
        QCOMPARE(b->longitude, QString());
        QCOMPARE(b->zipCode, QStringLiteral("LS1"));
        QCOMPARE(b->outletType, QStringLiteral("cafe"));
        QCOMPARE(b->distance, 0.0);
        QCOMPARE(BranchModel::orderTypesJson(*b->orderTypes),
            (QJsonObject { { "delivery", true }, { "takeaway", false }, { "dine_in", true },
                { "kiosk", false } }));
        QCOMPARE(b->tenant->id, 7);
        QCOMPARE(b->posSettings->value("till_management_enabled"), QJsonValue(true));
        QVERIFY(b->taxes->isArray());
        QVERIFY(!b->licenses);
        QVERIFY(!b->menuFilterSettings);
    }

    // Settings maps of another kind are dropped; the read goes on.
    void settingsOfAnotherKindAreNone()
    {
        const auto b = BranchModel::fromJson(QJsonDocument::fromJson(R"({
            "id": 3, "pos_settings": [1, 2], "menu_filter_settings": "all",
            "order_types": ["delivery"]})")
                                                 .object());
        QVERIFY(b);
        QVERIFY(!b->posSettings);
        QVERIFY(!b->menuFilterSettings);
        QVERIFY(!b->orderTypes);
    }

    void wrongKindsFail_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("id as text") << QByteArray(R"({"id": "12"})");
        QTest::newRow("id not whole") << QByteArray(R"({"id": 3.5})");
        QTest::newRow("latitude as a number") << QByteArray(R"({"id": 1, "latitude": 51.5})");
        QTest::newRow("longitude as a number") << QByteArray(R"({"id": 1, "longitude": -1})");
        QTest::newRow("name not text") << QByteArray(R"({"name": 5})");
        QTest::newRow("zip code not text") << QByteArray(R"({"zip_code": 3801})");
        QTest::newRow("status as text") << QByteArray(R"({"status": "5"})");
        QTest::newRow("outlet type not text") << QByteArray(R"({"outlet_type": true})");
        QTest::newRow("tenant not an object") << QByteArray(R"({"tenant": "demo"})");
        QTest::newRow("tenant order type not boolean")
            << QByteArray(R"({"tenant": {"order_types": {"takeaway": "yes"}}})");
    }
    void wrongKindsFail()
    {
        QFETCH(QByteArray, json);
        QString why;
        QVERIFY(!BranchModel::fromJson(QJsonDocument::fromJson(json).object(), &why));
        QVERIFY(!why.isEmpty());
    }

    void distanceValues_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<double>("km");
        QTest::newRow("text with unit") << QJsonValue("2.5 km") << 2.5;
        QTest::newRow("grouped text") << QJsonValue("1,250.75") << 1250.75;
        QTest::newRow("negative text loses its sign") << QJsonValue("-3") << 3.0;
        QTest::newRow("integer") << QJsonValue(4) << 4.0;
        QTest::newRow("double") << QJsonValue(0.35) << 0.35;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << 0.0;
        QTest::newRow("null") << QJsonValue() << 0.0;
        QTest::newRow("text without a number") << QJsonValue("near") << 0.0;
        QTest::newRow("two points") << QJsonValue("1.2.3") << 0.0;
        QTest::newRow("boolean") << QJsonValue(true) << 0.0;
        QTest::newRow("list") << QJsonValue(QJsonArray { 2 }) << 0.0;
    }
    void distanceValues()
    {
        QFETCH(QJsonValue, value);
        QFETCH(double, km);
        QCOMPARE(BranchModel::_parseDistanceValue(value), km);
        // The record reads its distance the same way, never failing on it.
        QJsonObject json { { "id", 1 } };
        if (!value.isUndefined())
            json.insert("distance", value);
        const auto b = BranchModel::fromJson(json);
        QVERIFY(b);
        QCOMPARE(b->distance, km);
    }

    void toJsonHasThirteenKeys()
    {
        const auto b = BranchModel::fromJson(QJsonDocument::fromJson(R"({
            "id": 12, "name": "Quay", "latitude": "50.79", "longitude": "-1.09", "status": 5,
            "distance": "2.5 km", "tenant": {"id": 4, "name": "Kavrin", "subdomain": "kv"},
            "outlet_type": "cafe", "order_types": {"delivery": true}, "pos_settings": {},
            "menu_filter_settings": {}, "licenses": {}, "taxes": []})")
                                                 .object());
        QVERIFY(b);
        const QJsonObject json = b->toJson();
        QCOMPARE(json.keys(),
            (QStringList { "address", "city", "distance", "email", "id", "latitude", "longitude",
                "name", "phone", "state", "status", "tenant", "zip_code" }));
        QCOMPARE(json.value("id"), QJsonValue(12));
        QCOMPARE(json.value("distance"), QJsonValue(2.5));
        QCOMPARE(json.value("latitude"), QJsonValue("50.79"));
        QCOMPARE(json.value("tenant").toObject().value("name"), QJsonValue("Kavrin"));
        // Without a tenant the key is there, as null; the record reads back.
        const QJsonObject bare = BranchModel().toJson();
        QCOMPARE(bare.size(), 13);
        QVERIFY(bare.value("tenant").isNull());
        const auto again = BranchModel::fromJson(json);
        QVERIFY(again);
        QCOMPARE(again->toJson(), json);
    }

    void tenantRoundTrip()
    {
        const auto t = TenantModel::fromJson(
            QJsonObject { { "id", 4 }, { "name", "Kavrin" }, { "subdomain", "kv" } });
        QVERIFY(t);
        QCOMPARE(t->toJson(),
            (QJsonObject { { "id", 4 }, { "name", "Kavrin" }, { "subdomain", "kv" },
                { "order_types", QJsonValue() } }));
    }
};

QTEST_GUILESS_MAIN(TestBranchModel)
#include "tst_branch_model.moc"
