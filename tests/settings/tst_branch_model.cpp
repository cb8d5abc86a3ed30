#include "BranchModel.h"

#include <QJsonDocument>
#include <QtTest>

// Reading the branch record of the branch-by-id answer.
class TestBranchModel : public QObject {
    Q_OBJECT

private slots:
    void readsTheRecord()
    {
        const auto b = BranchModel::fromJson(QJsonDocument::fromJson(R"({
            "id": 3, "name": "Harbour", "phone": "0207", "latitude": 51.5, "zip_code": "LS1",
            "order_types": {"delivery": 1, "takeaway": true, "dine_in": "1"},
            "tenant": {"id": 7, "order_types": {"delivery": false}},
            "pos_settings": {"till_management_enabled": true}, "taxes": [{"rate": 5}]})")
                                                 .object());
        QVERIFY(b);
        QCOMPARE(b->id, 3);
        QCOMPARE(b->status, 0);
        QCOMPARE(b->email, QString());
        QCOMPARE(b->latitude, QStringLiteral("51.5"));
        QCOMPARE(b->zipCode, QStringLiteral("LS1"));
        QCOMPARE(BranchModel::orderTypesJson(*b->orderTypes),
            (QJsonObject { { "delivery", true }, { "takeaway", true }, { "dine_in", false } }));
        QCOMPARE(b->tenant->id, 7);
        QVERIFY(b->taxes->isArray());
        QVERIFY(!b->licenses);
    }

    void wrongKindsFail_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("name not text") << QByteArray(R"({"name": 5})");
        QTest::newRow("id not integer") << QByteArray(R"({"id": "3"})");
        QTest::newRow("order types not object") << QByteArray(R"({"order_types": [1]})");
        QTest::newRow("pos settings not object") << QByteArray(R"({"pos_settings": "x"})");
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
