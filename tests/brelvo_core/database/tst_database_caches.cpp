#include "Clock.h"
#include "DatabaseTestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

namespace {

QVariantMap m(std::initializer_list<std::pair<QString, QVariant>> pairs)
{
    QVariantMap out;
    for (const auto& [k, v] : pairs)
        out.insert(k, v);
    return out;
}

QStringList names(const QVariantList& list)
{
    QStringList out;
    for (const QVariant& v : list)
        out.append(v.toMap().value(QStringLiteral("name")).toString());
    return out;
}

// Every map at every depth is a QVariantMap.
bool textKeyedThroughout(const QVariant& v)
{
    if (v.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = v.toMap();
        for (const QVariant& child : map)
            if (!textKeyedThroughout(child))
                return false;
        return true;
    }
    if (v.typeId() == QMetaType::QVariantList) {
        for (const QVariant& child : v.toList())
            if (!textKeyedThroughout(child))
                return false;
        return true;
    }
    return v.typeId() != QMetaType::QVariantHash && v.typeId() != QMetaType::QJsonObject
        && v.typeId() != QMetaType::QJsonValue && v.typeId() != QMetaType::QCborMap;
}

struct QueueOps {
    std::function<BoxResult<QString>(DatabaseService&, const QVariantMap&)> save;
    std::function<BoxResult<QVariantList>(DatabaseService&)> read;
    std::function<BoxStatus(DatabaseService&, const QString&)> remove;
};

} // namespace

Q_DECLARE_METATYPE(QueueOps)

class TestDatabaseCaches : public QObject {
    Q_OBJECT
private slots:
    void rosterSkipsEntriesWithoutIdAndSortsByName()
    {
        DbFixture f;
        QVERIFY(f.open());
        QTest::ignoreMessage(QtInfoMsg, "DatabaseService: Cached 4 customers");
        QVERIFY(f.db.saveCustomers({ m({ { "id", 1 }, { "name", QStringLiteral("adam") } }),
            m({ { "name", QStringLiteral("No Id") } }),
            m({ { "id", QStringLiteral("c-9") }, { "name", QStringLiteral("Zed") } }),
            m({ { "id", 4 } }) }));
        const auto customers = f.db.getCachedCustomers();
        QVERIFY(customers);
        // Nameless first, then upper case before lower case.
        QCOMPARE(names(*customers),
            (QStringList { QString(), QStringLiteral("Zed"), QStringLiteral("adam") }));
        QCOMPARE(f.box(QStringLiteral("customers"))->keys(),
            (QList<BoxKey> { 1, 4, QStringLiteral("c-9") }));

        // A save replaces the whole roster.
        QVERIFY(f.db.saveCustomers({ m({ { "id", 2 }, { "name", QStringLiteral("Bea") } }) }));
        QCOMPARE(names(*f.db.getCachedCustomers()), QStringList { QStringLiteral("Bea") });
    }

    // A roster with an id that cannot be a key leaves the previous roster whole.
    void failedRosterSaveKeepsThePreviousOne()
    {
        DbFixture f;
        QVERIFY(f.open());
        QVERIFY(f.db.saveEmployees({ m({ { "id", 1 }, { "name", QStringLiteral("Asha") } }) }));
        QVERIFY(!f.db.saveEmployees({ m({ { "id", 2 }, { "name", QStringLiteral("Ben") } }),
            m({ { "id", QVariantList { 1 } }, { "name", QStringLiteral("Bad") } }) }));
        QCOMPARE(names(*f.db.getCachedEmployees()), QStringList { QStringLiteral("Asha") });
    }

    void addressesPerCustomer()
    {
        DbFixture f;
        QVERIFY(f.open());
        QTest::ignoreMessage(QtInfoMsg, "DatabaseService: Cached 2 addresses for customer 7");
        QVERIFY(f.db.saveCustomerAddresses(
            7, { m({ { "line", QStringLiteral("a") } }), m({ { "line", QStringLiteral("b") } }) }));
        QVERIFY(f.db.saveCustomerAddresses(8, { m({ { "line", QStringLiteral("c") } }) }));
        QVERIFY(f.db.saveCustomerAddresses(7, { m({ { "line", QStringLiteral("d") } }) }));
        QCOMPARE(f.db.getCachedCustomerAddresses(7)->size(), 1);
        QCOMPARE(f.db.getCachedCustomerAddresses(7)
                     ->first()
                     .toMap()
                     .value(QStringLiteral("line"))
                     .toString(),
            QStringLiteral("d"));
        QCOMPARE(f.db.getCachedCustomerAddresses(8)->size(), 1);
        QVERIFY(f.db.getCachedCustomerAddresses(9)->isEmpty());
    }

    void diningSectionsByBranch()
    {
        DbFixture f;
        QVERIFY(f.open());
        QVERIFY(f.db.saveDiningSections(
            { m({ { "id", 1 }, { "branch_id", 1 }, { "name", QStringLiteral("Hall") } }),
                m({ { "id", 2 }, { "branch_id", QStringLiteral("1") } }),
                m({ { "id", 3 }, { "branch_id", 2 } }) }));
        QCOMPARE(f.box(QStringLiteral("dining_sections"))->keys(),
            (QList<BoxKey> { QStringLiteral("section_1"), QStringLiteral("section_2"),
                QStringLiteral("section_3") }));
        const auto sections = f.db.getDiningSections(1);
        QCOMPARE(sections->size(), 1);
        QCOMPARE(sections->first().toMap().value(QStringLiteral("name")).toString(),
            QStringLiteral("Hall"));
        QVERIFY(f.db.saveDiningSections({ m({ { "id", 3 }, { "branch_id", 2 } }) }));
        QCOMPARE(f.box(QStringLiteral("dining_sections"))->size(), 1);
    }

    void diningTablesPerSection()
    {
        DbFixture f;
        QVERIFY(f.open());
        QVERIFY(f.db.saveDiningTables(3, { m({ { "id", 2 } }), m({ { "id", 10 } }) }));
        QVERIFY(f.db.saveDiningTables(30, { m({ { "id", 5 } }) }));
        QVERIFY(f.db.saveDiningTables(1, { m({ { "id", 1 } }) }));
        // Key order: table 10 before table 2.
        QList<qint64> ids;
        for (const QVariant& t : *f.db.getDiningTables(3))
            ids.append(t.toMap().value(QStringLiteral("id")).toLongLong());
        QCOMPARE(ids, (QList<qint64> { 10, 2 }));

        QVERIFY(f.db.saveDiningTables(3, { m({ { "id", 4 } }) }));
        QCOMPARE(f.db.getDiningTables(3)->size(), 1);
        QCOMPARE(f.db.getDiningTables(30)->size(), 1);

        QVERIFY(f.box(QStringLiteral("dining_tables"))
                    ->put(QStringLiteral("table_x_5"), m({ { "id", 5 } })));
        QVERIFY(f.db.pruneDiningTablesForMissingSections({ 1, 2 }));
        QCOMPARE(f.box(QStringLiteral("dining_tables"))->keys(),
            (QList<BoxKey> { QStringLiteral("table_1_1"), QStringLiteral("table_x_5") }));
    }

    void tableOccupiedLocally()
    {
        DbFixture f;
        ManualClock clock(QDateTime(QDate(2026, 3, 1), QTime(12, 30)));
        Clock::setInstance(&clock);
        QVERIFY(f.open());
        QVERIFY(f.db.saveDiningTables(
            1, { m({ { "id", QStringLiteral("7") }, { "name", QStringLiteral("T7") } }) }));

        QTest::ignoreMessage(QtInfoMsg,
            "DatabaseService: Marked table 7 occupied=true locally (order=POS-1-260301-01)");
        const auto marked
            = f.db.setDiningTableOccupiedLocally(7, true, QStringLiteral("POS-1-260301-01"), 250.5);
        QVERIFY(marked && *marked);
        QVariantMap table = f.db.getDiningTables(1)->first().toMap();
        QCOMPARE(table.value(QStringLiteral("is_occupied")).toBool(), true);
        QCOMPARE(table.value(QStringLiteral("occupied_since")).toString(),
            QStringLiteral("2026-03-01T12:30:00.000"));
        const QVariantMap order = table.value(QStringLiteral("current_order")).toMap();
        QCOMPARE(order.value(QStringLiteral("id")).toInt(), 0);
        QCOMPARE(
            order.value(QStringLiteral("order_no")).toString(), QStringLiteral("POS-1-260301-01"));
        QCOMPARE(order.value(QStringLiteral("total")).toDouble(), 250.5);
        QVERIFY(order.value(QStringLiteral("creator_name")).isNull());
        QCOMPARE(order.value(QStringLiteral("bill_printed")).toBool(), false);
        QCOMPARE(table.value(QStringLiteral("name")).toString(), QStringLiteral("T7"));

        QVERIFY(*f.db.setDiningTableOccupiedLocally(7, false));
        table = f.db.getDiningTables(1)->first().toMap();
        QCOMPARE(table.value(QStringLiteral("is_occupied")).toBool(), false);
        QVERIFY(table.value(QStringLiteral("occupied_since")).isNull());
        QVERIFY(table.value(QStringLiteral("current_order")).isNull());

        QTest::ignoreMessage(QtInfoMsg,
            "DatabaseService: setDiningTableOccupiedLocally — table 99 not found in cache "
            "(section not synced yet?)");
        const auto missing = f.db.setDiningTableOccupiedLocally(99, true);
        Clock::setInstance(nullptr);
        QVERIFY(missing);
        QVERIFY(!*missing);
    }

    // Documents come back with text keys at every depth.
    void cachedDocuments()
    {
        DbFixture f;
        QVERIFY(f.open());
        QVariantHash nested;
        nested.insert(QStringLiteral("inner"), QVariantHash { { QStringLiteral("x"), 1 } });
        const QVariantMap details = m({ { "id", 42 }, { "customer", nested },
            { "items",
                QVariantList { QJsonObject { { QStringLiteral("qty"), 2 } }.toVariantMap(),
                    QVariant::fromValue(QJsonObject { { QStringLiteral("a"), 1 } }) } } });
        QVERIFY(f.db.saveCachedOrderDetails(42, details));
        QCOMPARE(f.box(QStringLiteral("cached_order_details"))->keys(),
            QList<BoxKey> { QStringLiteral("42") });
        const auto read = f.db.getCachedOrderDetails(42);
        QVERIFY(read && read->has_value());
        QVERIFY(textKeyedThroughout(**read));
        QCOMPARE((**read)
                     .value(QStringLiteral("customer"))
                     .toMap()
                     .value(QStringLiteral("inner"))
                     .toMap()
                     .value(QStringLiteral("x"))
                     .toInt(),
            1);
        QVERIFY(!f.db.getCachedOrderDetails(43)->has_value());

        QVERIFY(f.db.saveCachedOrders({ details, QStringLiteral("not an order") }));
        const auto orders = f.db.getCachedOrders();
        QCOMPARE(orders->size(), 1);
        QVERIFY(textKeyedThroughout(*orders));
        QVERIFY(f.box(QStringLiteral("cached_orders"))
                    ->get(QStringLiteral("snapshot"))
                    .toMap()
                    .contains(QStringLiteral("cached_at")));

        QVERIFY(
            f.db.saveBranchSettings(3, m({ { "pos", m({ { "seat_service_enabled", true } }) } })));
        QVERIFY(f.db.getBranchSettings(3)->has_value());
        QVERIFY(!f.db.getBranchSettings(4)->has_value());
        QCOMPARE(f.box(QStringLiteral("branch_settings"))->keys(),
            QList<BoxKey> { QStringLiteral("3") });
    }

    void aggregatorOrders()
    {
        DbFixture f;
        QVERIFY(f.open());
        QVERIFY(f.db.saveAggregatorOrder(m({ { "event", QStringLiteral("new") } })));
        QVERIFY(f.db.saveAggregatorOrder(
            m({ { "order", m({ { "name", QStringLiteral("no id") } }) } })));
        QVERIFY(f.box(QStringLiteral("aggregator_orders"))->isEmpty());

        QTest::ignoreMessage(QtInfoMsg, "DatabaseService: Saved aggregator order 901");
        QVERIFY(f.db.saveAggregatorOrder(
            m({ { "order", m({ { "id", 901 } }) }, { "source", QStringLiteral("zomato") } })));
        QVERIFY(f.db.saveAggregatorOrder(m({ { "order", m({ { "id", 902 } }) } })));
        QCOMPARE(f.db.getAggregatorOrders()->size(), 2);
        QCOMPARE(
            f.db.getAggregatorOrders()->first().toMap().value(QStringLiteral("source")).toString(),
            QStringLiteral("zomato"));
        QTest::ignoreMessage(QtInfoMsg, "DatabaseService: Deleted aggregator order 901");
        QVERIFY(f.db.deleteAggregatorOrder(QStringLiteral("901")));
        QCOMPARE(f.box(QStringLiteral("aggregator_orders"))->keys(),
            QList<BoxKey> { QStringLiteral("902") });
    }

    void queues_data()
    {
        QTest::addColumn<QueueOps>("ops");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("customers") << QueueOps { &DatabaseService::savePendingCustomer,
            &DatabaseService::getPendingCustomers, &DatabaseService::deletePendingCustomer }
                                   << QStringLiteral("cust_");
        QTest::newRow("payment updates") << QueueOps { &DatabaseService::savePendingPaymentUpdate,
            &DatabaseService::getPendingPaymentUpdates,
            &DatabaseService::deletePendingPaymentUpdate }
                                         << QStringLiteral("ppu_");
        QTest::newRow("served-by updates")
            << QueueOps { &DatabaseService::savePendingServedByUpdate,
                   &DatabaseService::getPendingServedByUpdates,
                   &DatabaseService::deletePendingServedByUpdate }
            << QStringLiteral("psb_");
    }
    // Entries come back in queueing order with "_key" first; keys never
    // collide, even within one millisecond; each entry knows its tenant.
    void queues()
    {
        QFETCH(QueueOps, ops);
        QFETCH(QString, prefix);
        DbFixture f;
        ManualClock clock(QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
        Clock::setInstance(&clock);
        DatabaseService::setTenantProvider([] { return qint64(42); });
        QVERIFY(f.open());
        const qint64 t0 = clock.epochMs();
        QStringList keys;
        for (int i = 0; i < 3; ++i)
            keys.append(*ops.save(
                f.db, m({ { "name", QStringLiteral("n%1").arg(i) }, { "order_id", i } })));
        clock.advance(1000);
        keys.append(*ops.save(f.db, m({ { "name", QStringLiteral("n3") }, { "order_id", 3 } })));
        Clock::setInstance(nullptr);

        QCOMPARE(keys.first(), prefix + QString::number(t0));
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), 4);
        QCOMPARE(keys.last(), prefix + QString::number(t0 + 1000));

        QVERIFY(f.restart());
        const auto entries = ops.read(f.db);
        QVERIFY(entries);
        QCOMPARE(entries->size(), 4);
        for (int i = 0; i < 4; ++i) {
            const QVariantMap e = entries->at(i).toMap();
            QCOMPARE(e.firstKey(), QStringLiteral("_key"));
            QCOMPARE(e.value(QStringLiteral("_key")).toString(), keys[i]);
            QCOMPARE(e.value(QStringLiteral("order_id")).toInt(), i);
            QCOMPARE(e.value(DatabaseService::kTenantField).toLongLong(), 42);
        }
        QVERIFY(ops.remove(f.db, keys[1]));
        const auto rest = ops.read(f.db);
        QCOMPARE(rest->size(), 3);
        QCOMPARE(rest->at(1).toMap().value(QStringLiteral("_key")).toString(), keys[2]);
    }

    void queueLogLines()
    {
        DbFixture f;
        ManualClock clock(QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
        Clock::setInstance(&clock);
        QVERIFY(f.open());
        const QString ms = QString::number(clock.epochMs());
        QTest::ignoreMessage(QtInfoMsg,
            qPrintable(
                QStringLiteral("DatabaseService: Queued pending customer cust_%1 (Asha)").arg(ms)));
        QTest::ignoreMessage(QtInfoMsg,
            qPrintable(
                QStringLiteral("DatabaseService: Queued pending payment update ppu_%1").arg(ms)));
        QTest::ignoreMessage(QtInfoMsg,
            qPrintable(
                QStringLiteral("DatabaseService: Queued pending served-by update psb_%1").arg(ms)));
        QTest::ignoreMessage(QtInfoMsg,
            qPrintable(
                QStringLiteral("DatabaseService: Removed pending payment update ppu_%1").arg(ms)));
        QVERIFY(f.db.savePendingCustomer(
            m({ { "name", QStringLiteral("Asha") }, { "phone", QStringLiteral("98") } })));
        QVERIFY(
            f.db.savePendingPaymentUpdate(m({ { "payment_status", QStringLiteral("success") } })));
        QVERIFY(f.db.savePendingServedByUpdate(m({ { "order_id", 1 } })));
        QVERIFY(f.db.deletePendingPaymentUpdate(QStringLiteral("ppu_") + ms));
        // A name is printed as typed, never taken as a format.
        QTest::ignoreMessage(QtInfoMsg,
            qPrintable(QStringLiteral("DatabaseService: Queued pending customer cust_") + ms
                + QStringLiteral("_001 (%0 %1 off)")));
        QVERIFY(f.db.savePendingCustomer(m({ { "name", QStringLiteral("%0 %1 off") } })));
        Clock::setInstance(nullptr);
    }

    void syncMetadata()
    {
        DbFixture f;
        ManualClock clock(QDateTime(QDate(2026, 3, 1), QTime(9, 15, 2, 7)));
        Clock::setInstance(&clock);
        QVERIFY(f.open());
        QVERIFY(f.db.updateLastSyncTime(QStringLiteral("products")));
        Clock::setInstance(nullptr);
        QVERIFY(f.db.setSyncMetadata(
            QStringLiteral("last_full_sync"), QStringLiteral("2026-03-01T09:00:00.000")));
        Box* box = f.box(QStringLiteral("sync_metadata"));
        QCOMPARE(box->get(QStringLiteral("products_last_sync")).toString(),
            QStringLiteral("2026-03-01T09:15:02.007"));
        QCOMPARE(box->size(), 2);
    }

    void printRecords()
    {
        DbFixture f;
        DatabaseService::setTenantProvider([] { return qint64(7); });
        QVERIFY(f.open());
        auto rec = [](const QString& id, const QString& order, const QString& status,
                       const QString& created, const QString& printed) {
            return m({ { "local_id", id }, { "order_number", order }, { "sync_status", status },
                { "created_at", created }, { "printed_at", printed },
                { "print_type", QStringLiteral("kot") } });
        };
        QVERIFY(f.db.savePrintRecord(
            rec("c", "A", "pending", "2026-03-01T10:00:00.000", "2026-03-01T10:00:00.000")));
        QVERIFY(f.db.savePrintRecord(
            rec("a", "A", "failed", "2026-03-01T09:00:00.000", "2026-03-01T11:00:00.000")));
        QVERIFY(f.db.savePrintRecord(
            rec("b", "B", "synced", "2026-03-01T08:00:00.000", "2026-03-01T08:00:00.000")));
        QVERIFY(f.db.savePrintRecord(
            rec("d", "A", "syncing", "2026-03-01T07:00:00.000", "2026-03-01T07:00:00.000")));
        QVERIFY(!f.db.savePrintRecord(m({ { "order_number", QStringLiteral("A") } })));

        auto ids = [](const QList<QVariantMap>& list) {
            QStringList out;
            for (const QVariantMap& r : list)
                out.append(r.value(QStringLiteral("local_id")).toString());
            return out;
        };
        QCOMPARE(ids(*f.db.getPendingPrintRecords()),
            (QStringList { QStringLiteral("a"), QStringLiteral("c") }));
        QCOMPARE(ids(*f.db.getPrintRecordsByOrder(QStringLiteral("A"))),
            (QStringList { QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("d") }));
        QCOMPARE(f.db.getPendingPrintRecords()
                     ->first()
                     .value(DatabaseService::kTenantField)
                     .toLongLong(),
            7);

        const QDateTime when(QDate(2026, 3, 1), QTime(12, 0));
        PrintRecordUpdate u;
        u.syncAttempts = 2;
        u.syncedAt = when;
        u.serverPrintRecordId = 555;
        QVERIFY(f.db.updatePrintRecord(QStringLiteral("a"), QStringLiteral("synced"), u));
        QVERIFY(f.db.updatePrintRecord(QStringLiteral("missing"), QStringLiteral("synced")));
        QVERIFY(!f.box(QStringLiteral("print_records"))->contains(QStringLiteral("missing")));
        const QVariantMap a
            = f.box(QStringLiteral("print_records"))->get(QStringLiteral("a")).toMap();
        QCOMPARE(a.value(QStringLiteral("sync_status")).toString(), QStringLiteral("synced"));
        QCOMPARE(a.value(QStringLiteral("sync_attempts")).toInt(), 2);
        QCOMPARE(a.value(QStringLiteral("synced_at")).toString(),
            QStringLiteral("2026-03-01T12:00:00.000"));
        QCOMPARE(a.value(QStringLiteral("server_print_record_id")).toLongLong(), 555);
        QCOMPARE(a.value(QStringLiteral("created_at")).toString(),
            QStringLiteral("2026-03-01T09:00:00.000"));
        QVERIFY(!a.contains(QStringLiteral("sync_error")));
        QCOMPARE(ids(*f.db.getPendingPrintRecords()), QStringList { QStringLiteral("c") });
    }

    void deepConversion()
    {
        const QVariant converted = DatabaseService::deepConvertValue(
            QVariant::fromValue(QJsonDocument::fromJson(R"({"a":{"b":[{"c":1},2]}})").object()));
        QVERIFY(textKeyedThroughout(converted));
        QCOMPARE(converted.toMap()["a"].toMap()["b"].toList()[0].toMap()["c"].toInt(), 1);
        QCOMPARE(
            DatabaseService::deepConvertValue(QStringLiteral("x")), QVariant(QStringLiteral("x")));
    }
};

QTEST_GUILESS_MAIN(TestDatabaseCaches)
#include "tst_database_caches.moc"
