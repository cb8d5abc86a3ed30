#include "BranchInfoManager.h"
#include "CartButtonService.h"
#include "DatabaseService.h"
#include "PrintedToken.h"
#include "TestEnv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

QJsonObject parse(const QString& json)
{
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

// "hold,kot,..." of the buttons that show.
QString shown(const CartButtonConfig& c)
{
    QStringList on;
    if (c.hold)
        on << QStringLiteral("hold");
    if (c.kot)
        on << QStringLiteral("kot");
    if (c.checkout)
        on << QStringLiteral("checkout");
    if (c.complete)
        on << QStringLiteral("complete");
    if (c.rePrint)
        on << QStringLiteral("rePrint");
    if (c.eBill)
        on << QStringLiteral("eBill");
    if (c.autoFire)
        on << QStringLiteral("autoFire");
    return on.join(QLatin1Char(','));
}

} // namespace

class TestBranch : public QObject {
    Q_OBJECT
private slots:
    void init() { BranchInfoManager::reset(); }
    void cleanup() { BranchInfoManager::reset(); }

    void cartButtons_data()
    {
        QTest::addColumn<bool>("delivered");
        QTest::addColumn<bool>("paid");
        QTest::addColumn<int>("status"); // 0: no order
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("buttons");

        // Rule 1: delivered wins over everything.
        QTest::newRow("delivered dine-in accepted paid") << true << true << 4 << "DINE_IN"
                                                         << "rePrint,eBill";
        QTest::newRow("delivered takeaway") << true << false << 0 << "takeaway"
                                            << "rePrint,eBill";
        // Rules 2 and 3: accepted orders, before the paid rule.
        QTest::newRow("accepted paid dine-in") << false << true << 4 << "dine-in"
                                               << "kot,checkout";
        QTest::newRow("accepted DINEIN") << false << false << 4 << "DINEIN"
                                         << "kot,checkout";
        QTest::newRow("accepted delivery") << false << false << 4 << "delivery"
                                           << "checkout";
        QTest::newRow("accepted no type") << false << false << 4 << ""
                                          << "checkout";
        // Rule 4: paid.
        QTest::newRow("paid takeaway") << false << true << 7 << "takeaway"
                                       << "complete";
        QTest::newRow("paid without status") << false << true << 0 << "counter"
                                             << "complete";
        // Rules 5 to 8: by service type.
        QTest::newRow("dine_in lower case") << false << false << 0 << "dine_in"
                                            << "hold,kot,checkout";
        QTest::newRow("pending dine-in") << false << false << 1 << "Dine-In"
                                         << "hold,kot,checkout";
        QTest::newRow("takeaway") << false << false << 0 << "TAKEAWAY"
                                  << "hold,checkout,autoFire";
        QTest::newRow("take-away") << false << false << 0 << "take-away"
                                   << "hold,checkout,autoFire";
        QTest::newRow("take_away") << false << false << 0 << "take_away"
                                   << "hold,checkout,autoFire";
        QTest::newRow("pickup") << false << false << 0 << "pickup"
                                << "hold,checkout,autoFire";
        QTest::newRow("delivery") << false << false << 0 << "Delivery"
                                  << "hold,checkout,autoFire";
        QTest::newRow("Counter") << false << false << 0 << "Counter"
                                 << "checkout,autoFire";
        QTest::newRow("qsr") << false << false << 0 << "qsr"
                             << "checkout,autoFire";
        QTest::newRow("quick service forms") << false << false << 0 << "Quick_Service"
                                             << "checkout,autoFire";
        QTest::newRow("quickservice") << false << false << 0 << "QUICKSERVICE"
                                      << "checkout,autoFire";
        QTest::newRow("quick-service") << false << false << 0 << "quick-service"
                                       << "checkout,autoFire";
        QTest::newRow("empty type") << false << false << 0 << ""
                                    << "hold,kot,checkout";
        QTest::newRow("unknown type") << false << false << 0 << "drive thru"
                                      << "hold,kot,checkout";
    }
    void cartButtons()
    {
        QFETCH(bool, delivered);
        QFETCH(bool, paid);
        QFETCH(int, status);
        QFETCH(QString, service);
        QFETCH(QString, buttons);
        const std::optional<int> code = status > 0 ? std::optional<int>(status) : std::nullopt;
        QCOMPARE(
            shown(CartButtonService::getButtonConfig(delivered, paid, code, service)), buttons);
    }

    void cartButtonsText()
    {
        const CartButtonConfig c
            = CartButtonService::getButtonConfig(false, false, std::nullopt, QStringLiteral("qsr"));
        QCOMPARE(c.toString(),
            QStringLiteral("CartButtonConfig(hold: false, KOT: false, checkout: true, complete: "
                           "false, rePrint: false, eBill: false, autoFire: true)"));
    }

    void printedToken_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QJsonValue>("stored");
        QTest::newRow("trimmed") << " 42 " << QJsonValue("42");
        QTest::newRow("blanks add nothing") << "   " << QJsonValue("7");
        QTest::newRow("empty adds nothing") << "" << QJsonValue("7");
        QTest::newRow("null adds nothing") << QString() << QJsonValue("7");
    }
    void printedToken()
    {
        QFETCH(QString, token);
        QFETCH(QJsonValue, stored);
        QJsonObject payload { { "order_no", "POS-1" }, { "token", "7" } };
        QJsonObject& same = withPrintedToken(payload, token);
        QCOMPARE(&same, &payload);
        QCOMPARE(payload.value("token"), stored);
        QCOMPARE(payload.value("order_no").toString(), QStringLiteral("POS-1"));
    }

    void getters()
    {
        QCOMPARE(BranchInfoManager::branchName(), QString());
        QCOMPARE(BranchInfoManager::licenses(), QJsonObject());
        BranchInfoManager::updateBranchInfo(3, parse(R"({
            "_branch_contact": {"name": "Dock", "email": "d@x", "phone": 5550101, "city": "Kochi",
                                "state": "KL", "zip_code": "682001"},
            "_licenses": [{"food_license_number": "F1", "business_license_number": "B1",
                           "alcohol_license_number": "A1", "tax_registration_number": "   "}],
            "_taxes": {"tax_reg_number": "T1"}
        })"));
        QCOMPARE(BranchInfoManager::lastBranchId(), std::optional<int>(3));
        QCOMPARE(BranchInfoManager::branchName(), QStringLiteral("Dock"));
        QCOMPARE(BranchInfoManager::branchEmail(), QStringLiteral("d@x"));
        QCOMPARE(BranchInfoManager::branchPhone(), QStringLiteral("5550101"));
        QCOMPARE(BranchInfoManager::city(), QStringLiteral("Kochi"));
        QCOMPARE(BranchInfoManager::state(), QStringLiteral("KL"));
        QCOMPARE(BranchInfoManager::zipCode(), QStringLiteral("682001"));
        // A list of one map reads as that map.
        QCOMPARE(BranchInfoManager::foodLicenseNumber(), QStringLiteral("F1"));
        QCOMPARE(BranchInfoManager::businessLicenseNumber(), QStringLiteral("B1"));
        QCOMPARE(BranchInfoManager::alcoholLicenseNumber(), QStringLiteral("A1"));
        // Blanks are not empty text: they win over the taxes' number.
        QCOMPARE(BranchInfoManager::taxRegistrationNumber(), QStringLiteral("   "));
        QCOMPARE(BranchInfoManager::taxes(), QJsonObject({ { "tax_reg_number", "T1" } }));

        BranchInfoManager::updateBranchInfo(
            3, parse(R"({"_licenses": {"tax_registration_number": ""}})"));
        QCOMPARE(BranchInfoManager::taxRegistrationNumber(), QStringLiteral("T1"));
        QCOMPARE(BranchInfoManager::foodLicenseNumber(), QString()); // the whole entry was replaced
        QCOMPARE(BranchInfoManager::branchName(), QStringLiteral("Dock")); // other entries stay

        // Mistyped values read as empty, never fail.
        BranchInfoManager::updateBranchInfo(
            3, parse(R"({"_branch_contact": ["Dock"], "_taxes": "T9",
                                                         "_licenses": [1]})"));
        QCOMPARE(BranchInfoManager::branchName(), QString());
        QCOMPARE(BranchInfoManager::taxRegistrationNumber(), QString());
        QCOMPARE(BranchInfoManager::licenses(), QJsonObject());
    }

    void withoutDatabaseOnlyTheCacheChanges()
    {
        QVERIFY(BranchInfoManager::refresh(8).ok());
        QCOMPARE(BranchInfoManager::lastBranchId(), std::optional<int>(8));
        QVERIFY(BranchInfoManager::cache().isEmpty());
        QVERIFY(
            BranchInfoManager::updateBranchInfo(8, parse(R"({"_taxes": {"tax_reg_number": "T"}})"))
                .ok());
        QCOMPARE(BranchInfoManager::taxRegistrationNumber(), QStringLiteral("T"));
        const auto stored = BranchInfoManager::storedSettings(8);
        QVERIFY(stored.ok());
        QVERIFY(!stored->has_value());
    }

    void storedDocumentSurvivesRestart()
    {
        TestEnv env;
        {
            DatabaseService db;
            QVERIFY(db.initialize().ok());
            BranchInfoManager::setDatabase(&db);
            // Settings pulled earlier (a POS settings document) are kept by a merge.
            QVERIFY(db.saveBranchSettings(5, QVariantMap { { "open_item_max_price", 80 } }).ok());
            QVERIFY(BranchInfoManager::refresh(5).ok());
            QCOMPARE(BranchInfoManager::cache().value("open_item_max_price").toInt(), 80);
            QVERIFY(BranchInfoManager::updateBranchInfo(
                5, parse(R"({"_branch_contact": {"name": "Harbour", "address": "1 Pier"}})"))
                        .ok());
            db.closeDatabase();
        }
        BranchInfoManager::reset();
        DatabaseService db;
        QVERIFY(db.initialize().ok());
        BranchInfoManager::setDatabase(&db);
        QVERIFY(
            BranchInfoManager::refresh(6).ok()); // nothing stored for 6: cache unchanged (empty)
        QCOMPARE(BranchInfoManager::branchName(), QString());
        QVERIFY(BranchInfoManager::refresh(5).ok());
        QCOMPARE(BranchInfoManager::branchName(), QStringLiteral("Harbour"));
        QCOMPARE(BranchInfoManager::cache().value("open_item_max_price").toInt(), 80);
        QVERIFY(BranchInfoManager::refresh(6).ok()); // a branch without a document keeps the cache
        QCOMPARE(BranchInfoManager::branchName(), QStringLiteral("Harbour"));
        QCOMPARE(BranchInfoManager::lastBranchId(), std::optional<int>(6));

        // A closed database is reopened by the next operation.
        db.closeDatabase();
        QVERIFY(BranchInfoManager::refresh(5).ok());
        QCOMPARE(BranchInfoManager::branchName(), QStringLiteral("Harbour"));
        db.closeDatabase();
    }
};

QTEST_GUILESS_MAIN(TestBranch)
#include "tst_branch.moc"
