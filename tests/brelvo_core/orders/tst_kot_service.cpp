#include "KotService.h"
#include "OrdersTestSupport.h"

namespace {

QVariantMap line(const QVariant& id, const QVariant& kitchen, const QVariant& kitchenName = {})
{
    QVariantMap m { { QStringLiteral("item_id"), id } };
    if (kitchen.isValid())
        m.insert(QStringLiteral("kitchen_id"), kitchen);
    if (kitchenName.isValid())
        m.insert(QStringLiteral("kitchen_name"), kitchenName);
    return m;
}

QString kot(int branch, int counter, const QString& day = QStringLiteral("20260315"))
{
    return QStringLiteral("KOT-%1-%2-%3")
        .arg(branch, 3, 10, QLatin1Char('0'))
        .arg(day)
        .arg(counter, 3, 10, QLatin1Char('0'));
}

} // namespace

class TestKotService : public QObject {
    Q_OBJECT
private slots:
    void numberFormat_data()
    {
        QTest::addColumn<qint64>("branch");
        QTest::addColumn<qint64>("counter");
        QTest::addColumn<QString>("expected");
        QTest::newRow("branch 7, fifth") << qint64(7) << qint64(5) << "KOT-007-20260315-005";
        QTest::newRow("branch 1234 uncut") << qint64(1234) << qint64(1) << "KOT-1234-20260315-001";
        QTest::newRow("999") << qint64(1) << qint64(999) << "KOT-001-20260315-999";
        QTest::newRow("1000 in full") << qint64(1) << qint64(1000) << "KOT-001-20260315-1000";
    }
    void numberFormat()
    {
        QFETCH(qint64, branch);
        QFETCH(qint64, counter);
        QFETCH(QString, expected);
        QCOMPARE(KotService::formatKotNumber(branch, QDate(2026, 3, 15), counter), expected);
    }

    void oneDailyCounterPerBranch()
    {
        OrdersFixture f;
        QVERIFY(f.open());
        KotService service(&f.db);
        QCOMPARE(service.init(), &service);
        QCOMPARE(*service.generateKotNumber(7), kot(7, 1));
        QCOMPARE(*service.generateKotNumber(7), kot(7, 2));
        QCOMPARE(*service.generateKotNumber(2), kot(2, 1));
        const QVariantMap stored = (*f.db.openBox(KotService::CountersBox))->get(7).toMap();
        QCOMPARE(stored.value(QStringLiteral("counter")).toInt(), 2);
        QCOMPARE(
            stored.value(QStringLiteral("lastResetDate")).toString(), QStringLiteral("20260315"));
        QCOMPARE(stored.value(QStringLiteral("updatedAt")).toString(),
            QStringLiteral("2026-03-15T10:00:00.000"));

        // Midnight while running: the sequence starts again.
        f.clock.setNow(QDateTime(QDate(2026, 3, 16), QTime(0, 0, 1)));
        QCOMPARE(*service.generateKotNumber(7), kot(7, 1, QStringLiteral("20260316")));
    }

    void restartContinuesTheDay_data()
    {
        QTest::addColumn<int>("storedCounter");
        QTest::addColumn<QString>("storedDay");
        QTest::addColumn<QString>("expected");
        QTest::newRow("12 today") << 12 << "20260315" << kot(7, 13);
        QTest::newRow("999 today") << 999 << "20260315" << kot(7, 1000);
        QTest::newRow("57 yesterday") << 57 << "20260314" << kot(7, 1);
    }
    void restartContinuesTheDay()
    {
        QFETCH(int, storedCounter);
        QFETCH(QString, storedDay);
        QFETCH(QString, expected);
        OrdersFixture f;
        QVERIFY(f.open());
        (*f.db.openBox(KotService::CountersBox))
            ->put(7,
                QVariantMap { { QStringLiteral("counter"), storedCounter },
                    { QStringLiteral("lastResetDate"), storedDay } });
        (*f.db.openBox(KotService::CountersBox))->put(QStringLiteral("note"), QVariantMap {});
        QVERIFY(f.restart());
        KotService service(&f.db);
        service.init();
        QCOMPARE(*service.generateKotNumber(7), expected);
    }

    // A number is on disk before it is handed out: a failing counter box
    // hands out nothing, and after a restart no number handed out repeats.
    void failedCounterWriteHandsOutNothing()
    {
        OrdersFixture f;
        QVERIFY(f.open());
        QSet<QString> handedOut;
        {
            KotService service(&f.db);
            service.init();
            for (int i = 0; i < 3; ++i)
                handedOut.insert(*service.generateKotNumber(1));

            const QByteArray healthy = corruptBox(KotService::CountersBox);
            QVERIFY(!healthy.isEmpty());

            LogCapture log;
            const BoxResult<QString> refused = service.generateKotNumber(1);
            QVERIFY(!refused);
            QVERIFY(log.contains(QStringLiteral("Error saving KOT counter to cache: ")));
            QVariantList items { line(5, 3) };
            QVERIFY(!service.assignKotNumbersToItems(1, QStringLiteral("POS-D1-260315-01"), items));
            QVERIFY(!items.first().toMap().contains(QStringLiteral("kot_no")));

            QVERIFY(restoreBox(KotService::CountersBox, healthy));
        }
        QVERIFY(f.restart());
        KotService service(&f.db);
        service.init();
        const QString next = *service.generateKotNumber(1);
        QVERIFY2(!handedOut.contains(next), qPrintable(next));
        QCOMPARE(next, kot(1, 4));
    }

    void groupingByKitchen()
    {
        const QList<KitchenGroup> groups
            = KotService::groupItemsByKitchen({ line(1, 3, QStringLiteral("Grill")), line(2, 5),
                line(3, 3, QStringLiteral("Other name")), line(4, {}),
                line(5, QVariant::fromValue(nullptr), QStringLiteral("Bar")) });
        QCOMPARE(groups.size(), 3);
        QCOMPARE(groups[0].kitchenId, std::optional<qint64>(3));
        QCOMPARE(groups[0].kitchenName, QStringLiteral("Grill"));
        QCOMPARE(groups[0].items.size(), 2);
        QCOMPARE(groups[0].items[1].toMap().value(QStringLiteral("item_id")).toInt(), 3);
        QCOMPARE(groups[1].kitchenId, std::optional<qint64>(5));
        QCOMPARE(groups[1].kitchenName, QStringLiteral("General Kitchen"));
        // Lines without a kitchen share one group, named by its first line.
        QVERIFY(!groups[2].kitchenId);
        QCOMPARE(groups[2].kitchenName, QStringLiteral("General Kitchen"));
        QCOMPARE(groups[2].items.size(), 2);
    }

    void assignmentNumbersGroupsAndMarksLines()
    {
        OrdersFixture f;
        QVERIFY(f.open());
        KotService service(&f.db);
        service.init();
        QVariantList items { line(11, 3),
            QVariantMap { { QStringLiteral("id"), 12 }, { QStringLiteral("kitchen_id"), 5 } },
            QVariantMap {
                { QStringLiteral("product_id"), 13 }, { QStringLiteral("kitchen_id"), 3 } } };
        const auto result
            = service.assignKotNumbersToItems(7, QStringLiteral("POS-D1-260315-01"), items);
        QVERIFY(result);
        QCOMPARE(result->kotNumbers, (QStringList { kot(7, 1), kot(7, 2) }));
        QCOMPARE(result->itemKotMapping,
            (QMap<qint64, QString> { { 11, kot(7, 1) }, { 12, kot(7, 2) }, { 13, kot(7, 1) } }));
        QCOMPARE(items[0].toMap().value(QStringLiteral("kot_no")).toString(), kot(7, 1));
        QCOMPARE(items[1].toMap().value(QStringLiteral("kot_no")).toString(), kot(7, 2));
        QCOMPARE(items[2].toMap().value(QStringLiteral("kot_no")).toString(), kot(7, 1));

        const QVariantMap first = result->kitchenGroups.first().toMap();
        QCOMPARE(first.value(QStringLiteral("kitchen_id")).toInt(), 3);
        QCOMPARE(first.value(QStringLiteral("kot_number")).toString(), kot(7, 1));
        QCOMPARE(first.value(QStringLiteral("items")).toList().size(), 2);
        QCOMPARE(first.value(QStringLiteral("items"))
                     .toList()
                     .first()
                     .toMap()
                     .value(QStringLiteral("kot_no"))
                     .toString(),
            kot(7, 1));
        const QVariantMap asMap = result->toMap();
        QCOMPARE(asMap.value(QStringLiteral("item_kot_mapping"))
                     .toMap()
                     .value(QStringLiteral("12"))
                     .toString(),
            kot(7, 2));

        const QVariantMap record = (*f.db.openBox(KotService::NumbersBox))->get(kot(7, 2)).toMap();
        QCOMPARE(record.value(QStringLiteral("branchId")).toInt(), 7);
        QCOMPARE(record.value(QStringLiteral("kitchenId")).toInt(), 5);
        QCOMPARE(record.value(QStringLiteral("kotNumber")).toString(), kot(7, 2));
        QCOMPARE(record.value(QStringLiteral("localOrderNumber")).toString(),
            QStringLiteral("POS-D1-260315-01"));
        QVERIFY(record.value(QStringLiteral("serverOrderId")).isNull());
        QCOMPARE(record.value(QStringLiteral("createdAt")).toString(),
            QStringLiteral("2026-03-15T10:00:00.000"));
        QCOMPARE(record.value(QStringLiteral("isSynced")).toInt(), 0);
    }

    void lineWithoutIntegerIdFailsTheAssignment()
    {
        OrdersFixture f;
        QVERIFY(f.open());
        KotService service(&f.db);
        service.init();
        QVariantList items { line(1, 3), line(QStringLiteral("x"), 5) };
        const auto result = service.assignKotNumbersToItems(1, QStringLiteral("N"), items);
        QVERIFY(!result);
        QVERIFY(result.error.contains(QStringLiteral("type error")));
        // The first group was numbered and stored; the counters moved for both.
        QCOMPARE(items[0].toMap().value(QStringLiteral("kot_no")).toString(), kot(1, 1));
        QVERIFY((*f.db.openBox(KotService::NumbersBox))->contains(kot(1, 1)));
        QCOMPARE(*service.generateKotNumber(1), kot(1, 3));
    }

    void recordText()
    {
        KotNumber record;
        record.kotNumber = kot(7, 5);
        record.branchId = 7;
        record.kitchenId = 3;
        QCOMPARE(record.toString(),
            QStringLiteral(
                "KotNumber(id: null, kotNumber: KOT-007-20260315-005, branchId: 7, kitchenId: 3, "
                "isSynced: false)"));
    }
};

QTEST_GUILESS_MAIN(TestKotService)
#include "tst_kot_service.moc"
