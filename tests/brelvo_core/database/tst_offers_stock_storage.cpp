#include "DatabaseTestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <limits>

namespace {

QVariantMap offerRow(qint64 id, const QString& name, const QVariant& rawComplete)
{
    return { { "id", id }, { "name", name }, { "offer_type", "percentage" },
        { "is_active", 1 }, { "stackable", 0 }, { "raw_complete_json", rawComplete } };
}

QStringList namesOf(const QVariantList& rows)
{
    QStringList out;
    for (const QVariant& r : rows)
        out.append(r.toMap().value("name").toString());
    return out;
}

} // namespace

// Offers, special groups, tax groups and item stocks in the local database.
class TestOffersStockStorage : public QObject {
    Q_OBJECT
private slots:
    void offersOverwriteByIdOrAreReplacedWhole()
    {
        DbFixture f;
        QVERIFY(f.open());
        QVERIFY(f.db.saveOffers({ offerRow(2, "Old two", QVariant()), offerRow(3, "Three", {}) }));
        QVERIFY(f.db.saveOffers({ offerRow(1, "One", {}), offerRow(2, "Two", {}) }));
        QCOMPARE(namesOf(*f.db.getOffers()), QStringList({ "One", "Three", "Two" }));

        // A pull that no longer lists offer 3 withdraws it.
        QVERIFY(f.db.replaceOffers({ offerRow(1, "One", {}) }));
        QCOMPARE(namesOf(*f.db.getOffers()), QStringList({ "One" }));
    }

    void completeJsonSkipsNullEmptyAndUnreadableRows()
    {
        DbFixture f;
        QVERIFY(f.open());
        LogCapture log;
        QVERIFY(f.db.saveOffers({ offerRow(5, "B", R"({"id":5,"type":"percentage"})"),
            offerRow(4, "A", QVariant::fromValue(nullptr)), offerRow(6, "C", QString()),
            offerRow(7, "D", "not json"), offerRow(8, "E", "[1]") }));
        const QVariantList complete = *f.db.getOffersCompleteJson();
        QCOMPARE(complete.size(), 1);
        QCOMPARE(complete.first().toMap().value("id").toInt(), 5);
        QCOMPARE(f.db.getOffers()->size(), 5);
        QCOMPARE(log.texts(QtWarningMsg)
                     .filter("DatabaseService: Failed to parse raw_complete_json for offer key=")
                     .size(),
            2);
    }

    void specialGroupsSnapshotIsKeptPerBranch()
    {
        DbFixture f;
        QVERIFY(f.open());
        const QVariantMap answer { { "branch_id", "3" },
            { "placement", QVariantMap { { "position", "sideways" } } },
            { "data",
                QVariantList { QVariantMap { { "id", "g1" }, { "name", "Lunch" },
                                   { "schedule", QVariantMap { { "days_of_week", QVariantList { 1, "x", 2 } } } } },
                    QVariantMap { { "name", "no id" } } } } };
        const auto snapshot = SpecialGroupsSnapshot::tryFromJson(answer);
        QVERIFY(snapshot);
        QCOMPARE(snapshot->position, QStringLiteral("top"));
        QCOMPARE(snapshot->data.size(), 1);
        QVERIFY(f.db.saveSpecialGroupsSnapshot(*snapshot));

        QVERIFY(!f.db.getSpecialGroupsSnapshot(7));
        const auto stored = f.db.getSpecialGroupsSnapshot(3);
        QVERIFY(stored);
        QCOMPARE(stored->data.first().name, QStringLiteral("Lunch"));
        QCOMPARE(stored->data.first().schedule->daysOfWeek, QList<int>({ 1, 2 }));
        QCOMPARE(stored->toJson(), snapshot->toJson());

        QVERIFY(f.db.clearSpecialGroups());
        QVERIFY(!f.db.getSpecialGroupsSnapshot(3));
    }

    // Numbers beyond the 64-bit range, as numbers or texts, are held at its ends.
    void snapshotNumbersBeyondTheRange_data()
    {
        QTest::addColumn<QVariant>("branchId");
        QTest::addColumn<QVariant>("sortOrder");
        QTest::addColumn<qint64>("expectedBranch");
        QTest::addColumn<qint64>("expectedSort");
        constexpr qint64 top = std::numeric_limits<qint64>::max();
        constexpr qint64 bottom = std::numeric_limits<qint64>::min();
        QTest::newRow("numbers") << QVariant(1e300) << QVariant(-1e300) << top << bottom;
        QTest::newRow("texts") << QVariant("1e300") << QVariant("1e300") << top << top;
        QTest::newRow("within") << QVariant(3.9) << QVariant("-2.5") << qint64(3) << qint64(-2);
    }
    void snapshotNumbersBeyondTheRange()
    {
        QFETCH(QVariant, branchId);
        QFETCH(QVariant, sortOrder);
        QFETCH(qint64, expectedBranch);
        QFETCH(qint64, expectedSort);
        const auto snapshot = SpecialGroupsSnapshot::tryFromJson({ { "branch_id", branchId },
            { "data", QVariantList { QVariantMap { { "id", "g1" }, { "sort_order", sortOrder } } } } });
        QVERIFY(snapshot);
        QCOMPARE(snapshot->branchId, expectedBranch);
        QCOMPARE(snapshot->data.first().sortOrder, expectedSort);
    }

    void unreadableSnapshotTextGivesNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("logged");
        QTest::newRow("not json") << "{oops" << true;
        QTest::newRow("array") << "[1,2]" << false;
    }
    void unreadableSnapshotTextGivesNothing()
    {
        QFETCH(QString, text);
        QFETCH(bool, logged);
        DbFixture f;
        QVERIFY(f.open());
        QVERIFY(f.box("special_groups")->put(QStringLiteral("snapshot"), text));
        LogCapture log;
        QVERIFY(!f.db.getSpecialGroupsSnapshot(3));
        QCOMPARE(log.contains("DatabaseService: Could not read special groups ("), logged);
    }

    void taxGroupsWithoutIdAreNotStoredAndReadByName()
    {
        DbFixture f;
        QVERIFY(f.open());
        QVERIFY(f.db.saveTaxGroups({ QVariantMap { { "id", 4 }, { "name", "VAT" } },
            QVariantMap { { "id", QVariant::fromValue(nullptr) }, { "name", "Lost" } },
            QVariantMap { { "id", 2 }, { "name", "GST" } } }));
        QCOMPARE(namesOf(*f.db.getCachedTaxGroups()), QStringList({ "GST", "VAT" }));
        QVERIFY(f.db.saveTaxGroups({ QVariantMap { { "id", "A" }, { "name", "Zero" } } }));
        QCOMPARE(namesOf(*f.db.getCachedTaxGroups()), QStringList({ "Zero" }));
    }

    void stocksAreReplacedAndTheLaterObjectOfAnItemWins()
    {
        DbFixture f;
        QVERIFY(f.open());
        QSignalSpy changed(&StockVersion::instance(), &StockVersion::changed);
        const int before = DatabaseService::stockVersion();
        QVERIFY(f.db.saveItemStocks({ QVariantMap { { "item_id", 9 }, { "available_stock", 1 } },
            QVariantMap { { "item_id", QVariant::fromValue(nullptr) } },
            QVariantMap { { "item_id", "9" }, { "available_stock", 4 }, { "unit", "kg" } } }));
        QCOMPARE(DatabaseService::stockVersion(), before + 1);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(f.box("item_stocks")->size(), 1);
        QCOMPARE(f.db.getItemStockSync(9)->value("available_stock").toInt(), 4);
        QVERIFY(!f.db.getItemStockSync(10));
    }

    // A replace of the stocks written on the box store's writer thread
    // changes the figures (and the stock version) once settled; a sale's
    // deduction meanwhile is made to the replacing figure.
    void aSaleDuringAStockReplaceDeductsFromTheNewFigure()
    {
        DbFixture f;
        QVERIFY(f.open());
        QVERIFY(f.db.saveItemStocks({ QVariantMap { { "item_id", 5 }, { "available_stock", 10 } } }));
        const int version = DatabaseService::stockVersion();
        GatheredWrites writes;
        QVERIFY(f.db.saveItemStocks(
            { QVariantMap { { "item_id", 5 }, { "available_stock", 3 } } }, &writes));
        std::optional<BoxStatus> written;
        f.db.writeInBackground(std::move(writes), [&written](BoxStatus st) { written = st; });
        QCOMPARE(f.db.getItemStockSync(5)->value("available_stock").toInt(), 10);
        QCOMPARE(DatabaseService::stockVersion(), version);
        f.db.deductItemStockLocal(5, 1);
        QCOMPARE(f.db.getItemStockSync(5)->value("available_stock").toDouble(), 2.0);
        QTRY_VERIFY(written);
        QVERIFY2(*written, qPrintable(written->error));
        QCOMPARE(DatabaseService::stockVersion(), version + 2);
        QVERIFY(f.restart());
        QCOMPARE(f.db.getItemStockSync(5)->value("available_stock").toDouble(), 2.0);
    }

    void deductAndGiveBack_data()
    {
        QTest::addColumn<QVariant>("stock");
        QTest::addColumn<double>("deduct");
        QTest::addColumn<double>("giveBack");
        QTest::addColumn<double>("afterDeduct");
        QTest::addColumn<double>("afterGiveBack");
        QTest::newRow("quarter") << QVariant(1) << 0.25 << 0.0 << 0.75 << 0.75;
        // Clamped at zero going down, not going back up: 2 - 3 + 3 is 3.
        QTest::newRow("below zero") << QVariant(2) << 3.0 << 3.0 << 0.0 << 3.0;
        QTest::newRow("missing figure") << QVariant() << 1.0 << 2.5 << 0.0 << 2.5;
    }
    void deductAndGiveBack()
    {
        QFETCH(QVariant, stock);
        QFETCH(double, deduct);
        QFETCH(double, giveBack);
        QFETCH(double, afterDeduct);
        QFETCH(double, afterGiveBack);
        DbFixture f;
        QVERIFY(f.open());
        QVariantMap object { { "item_id", 5 } };
        if (stock.isValid())
            object.insert("available_stock", stock);
        QVERIFY(f.db.saveItemStocks({ object }));
        const int version = DatabaseService::stockVersion();
        f.db.deductItemStockLocal(5, deduct);
        QCOMPARE(f.db.getItemStockSync(5)->value("available_stock").toDouble(), afterDeduct);
        f.db.revertItemStockLocal(5, giveBack);
        const QVariant stored = f.db.getItemStockSync(5)->value("available_stock");
        QCOMPARE(stored.typeId(), int(QMetaType::Double));
        QCOMPARE(stored.toDouble(), afterGiveBack);
        QCOMPARE(DatabaseService::stockVersion(), version + 2);
        // Written through: the next start reads the same figure.
        QVERIFY(f.restart());
        QCOMPARE(f.db.getItemStockSync(5)->value("available_stock").toDouble(), afterGiveBack);
    }

    void stockOperationsDoNothingWithoutAStockObjectOrAnOpenDatabase()
    {
        DbFixture f;
        QVERIFY(f.open());
        QVERIFY(f.db.saveItemStocks({ QVariantMap { { "item_id", 1 }, { "available_stock", 2 } } }));
        const int version = DatabaseService::stockVersion();
        f.db.deductItemStockLocal(99, 1);
        QCOMPARE(DatabaseService::stockVersion(), version);
        f.db.closeDatabase();
        QVERIFY(!f.db.getItemStockSync(1));
        f.db.deductItemStockLocal(1, 1);
        QCOMPARE(DatabaseService::stockVersion(), version);
        QVERIFY(!DatabaseService::isOpened()); // the stock calls never open it
    }
};

QTEST_GUILESS_MAIN(TestOffersStockStorage)
#include "tst_offers_stock_storage.moc"
