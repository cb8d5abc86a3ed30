/*
 * Checks how an offline order's reply is built and how its token is chosen, counted and stored.
 * Each token test opens an OrdersFixture with its own stopped clock and a counter box, then drives
 * the static LocalOrderResponseService. A payload goes in, and a reply or an error naming the bad
 * field comes out. The service keeps counters, the tokens already handed out and the token mode in
 * memory. Tests that stand for a restart therefore call resetState() and then loadCounters(), in
 * that order, to prove that a value came from the box.
 */
#include "OrdersTestSupport.h"

namespace {

// A valid variant that holds null, as a JSON null would arrive. It differs from QVariant(), which
// the data tables below use for a key left out of the payload, so both cases can be tested.
const QVariant Null = QVariant::fromValue(nullptr);
using Service = LocalOrderResponseService;

// Builds a whole reply and returns just its token. No options are passed, so a successful call
// uses up one token of the day, and the order of calls within a test matters. The result is not
// checked for an error, so pass a payload that can succeed.
QString token(
    const QVariantMap& payload = { { QStringLiteral("items"), QVariantList {} } }, int terminal = 1)
{
    return Service::generateOrderResponse(QStringLiteral("POS-D1-260315-01"), payload, terminal)
        ->value(QStringLiteral("token"))
        .toString();
}

QVariantMap branchPayload(int branch)
{
    return { { QStringLiteral("items"), QVariantList {} },
        { QStringLiteral("branch_id"), branch } };
}

// Reads the record from the box and not from the service's memory, so a check on it proves that
// the counter was written.
QVariantMap storedCounter(OrdersFixture& f, const QString& key)
{
    return (*f.db.openBox(Service::CountersBox))->get(key).toMap();
}

// Writes past the service, which may hold its own counters in memory. The tests call
// loadCounters() after it so that the planted record counts.
void storeCounter(OrdersFixture& f, const QString& key, int counter, const QString& day)
{
    (*f.db.openBox(Service::CountersBox))
        ->put(key,
            QVariantMap {
                { QStringLiteral("counter"), counter }, { QStringLiteral("lastResetDate"), day } });
}

// The order of this list is part of the check: responseKeysInOrder compares it with keys() as a
// list, so moving a key here or in the reply fails the test. Keys for deliveries and the closing
// "message" and "success" are added by the rows.
const QStringList baseKeys { "id", "order_serial_no", "order_type", "table_number", "table_id",
    "customer_name", "customer_phone", "customer_id", "items", "subtotal", "tax", "total_tax",
    "discount", "total_offer_discount", "total_amount", "payment_method", "payment_status",
    "status", "is_offline", "created_at", "updated_at", "branch_id", "user_id", "notes",
    "kot_number", "kot_numbers", "item_kot_mapping", "kitchen_status", "kot_fired", "token",
    "token_number" };

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot of the same name without the ending, which then runs once per row with a new fixture.
class TestOfflineOrderResponse : public QObject {
    Q_OBJECT
private slots:
    // Terminal n hands out (n-1)*500+1 .. n*500 a day; counters come back from the box.
    void sequenceTokens_data()
    {
        QTest::addColumn<int>("terminal");
        QTest::addColumn<int>("issuedBefore");
        QTest::addColumn<QString>("expected");
        QTest::newRow("terminal 1, first") << 1 << 0 << "1";
        QTest::newRow("terminal 1, 500th") << 1 << 499 << "500";
        // The 501st number of the day is 500 % 500 = 0 places into the block, so terminal 1 hands
        // out 1 again.
        QTest::newRow("terminal 1, 501st wraps") << 1 << 500 << "1";
        QTest::newRow("terminal 2, 500th") << 2 << 499 << "1000";
        QTest::newRow("terminal 3, first") << 3 << 0 << "1001";
        // Two full rounds of 500 are used up: 1000 % 500 = 0, and the block of terminal 3 starts
        // at 2 * 500 + 1 = 1001.
        QTest::newRow("terminal 3, 1001st") << 3 << 1000 << "1001";
    }
    void sequenceTokens()
    {
        QFETCH(int, terminal);
        QFETCH(int, issuedBefore);
        QFETCH(QString, expected);
        OrdersFixture f;
        QVERIFY(f.open(DbFixture::Boxes::OnFirstUse));
        // The payload below names branch 1, so the key is 1 * 1000 + terminal, for example 1003
        // for terminal 3.
        const QString key = QString::number(1000 + terminal);
        // With nothing issued the box stays empty, so those rows also cover the first token
        // creating its own record.
        if (issuedBefore > 0)
            storeCounter(f, key, issuedBefore, QStringLiteral("20260315"));
        Service::loadCounters();
        QCOMPARE(token(branchPayload(1), terminal), expected);
        const QVariantMap counter = storedCounter(f, key);
        // The stored counter runs on past 500 and just the token wraps: after the 501st order it
        // holds 501 while the token is 1.
        QCOMPARE(counter.value(QStringLiteral("counter")).toInt(), issuedBefore + 1);
        QCOMPARE(
            counter.value(QStringLiteral("lastResetDate")).toString(), QStringLiteral("20260315"));
    }

    void countersPerBranchAndTerminalAndDay()
    {
        OrdersFixture f;
        QVERIFY(f.open(DbFixture::Boxes::OnFirstUse));
        QCOMPARE(token(branchPayload(1)), QStringLiteral("1"));
        QCOMPARE(token(branchPayload(1)), QStringLiteral("2"));
        // Branch 2 counts in its own record, 2001, so two branches can hand out the same token on
        // one day.
        QCOMPARE(token(branchPayload(2)), QStringLiteral("1"));
        QCOMPARE(token({ { QStringLiteral("items"), QVariantList {} } }),
            QStringLiteral("3")); // no branch: branch 1
        // A decimal branch is cut, not rounded: 1.9 becomes 1 and continues the count of branch 1.
        QCOMPARE(token({ { QStringLiteral("items"), QVariantList {} },
                     { QStringLiteral("branch_id"), 1.9 } }),
            QStringLiteral("4"));
        // Four tokens went to this key: two with branch 1 given, one with no branch and one with
        // 1.9.
        QCOMPARE(
            storedCounter(f, QStringLiteral("1001")).value(QStringLiteral("counter")).toInt(), 4);
        QCOMPARE(
            storedCounter(f, QStringLiteral("2001")).value(QStringLiteral("counter")).toInt(), 1);

        // The same day after a restart: the counter continues.
        QVERIFY(f.restart());
        // Without this the next token could be 5 from the counters still in memory, and the test
        // would say nothing about the box.
        Service::resetState();
        Service::loadCounters();
        QCOMPARE(token(branchPayload(1)), QStringLiteral("5"));

        // The first token after midnight starts again at 1.
        f.clock.setNow(QDateTime(QDate(2026, 3, 16), QTime(0, 0, 5)));
        // Nothing is reloaded after the clock moves, so the day has to be compared when the token
        // is made and not just when counters are loaded.
        QCOMPARE(token(branchPayload(1)), QStringLiteral("1"));
        QCOMPARE(storedCounter(f, QStringLiteral("1001"))
                     .value(QStringLiteral("lastResetDate"))
                     .toString(),
            QStringLiteral("20260316"));
        // Branch 2 had reached 1 the day before and would give 2 if the new day had reset just the
        // counter of branch 1.
        QCOMPARE(token(branchPayload(2)), QStringLiteral("1"));
    }

    void countersOfAnotherDayAreNotLoaded()
    {
        OrdersFixture f;
        QVERIFY(f.open(DbFixture::Boxes::OnFirstUse));
        // Yesterday's 57 must be dropped, so terminal 1 starts at 1. Today's 8 must be kept, so
        // terminal 2 goes on with its ninth number, 500 + 9 = 509. The "junk" entry is no map, and
        // loading has to get past it without losing the good record.
        storeCounter(f, QStringLiteral("1001"), 57, QStringLiteral("20260314"));
        storeCounter(f, QStringLiteral("1002"), 8, QStringLiteral("20260315"));
        (*f.db.openBox(Service::CountersBox))->put(QStringLiteral("junk"), 3);
        Service::loadCounters();
        QCOMPARE(token(branchPayload(1), 1), QStringLiteral("1"));
        QCOMPARE(token(branchPayload(1), 2), QStringLiteral("509"));
    }

    void existingTokenConsumesNone()
    {
        OrdersFixture f;
        QVERIFY(f.open(DbFixture::Boxes::OnFirstUse));
        QCOMPARE(token(), QStringLiteral("1"));
        Service::Options options;
        // A token given by the caller is used as it is, for both "token" and "token_number", and
        // the counters are left alone.
        options.existingToken = QStringLiteral("42");
        // A branch id that is no number is only a fault when a token must be made.
        const QVariantMap payload { { QStringLiteral("items"), QVariantList {} },
            { QStringLiteral("branch_id"), QStringLiteral("x") } };
        const auto response
            = Service::generateOrderResponse(QStringLiteral("N"), payload, 1, options);
        QVERIFY(response);
        QCOMPARE(response->value(QStringLiteral("token")).toString(), QStringLiteral("42"));
        QCOMPARE(response->value(QStringLiteral("token_number")).toString(), QStringLiteral("42"));
        // The counter still stands at 1, and the plain call after it gets 2, so the order with its
        // own token left no gap.
        QCOMPARE(
            storedCounter(f, QStringLiteral("1001")).value(QStringLiteral("counter")).toInt(), 1);
        QCOMPARE(token(), QStringLiteral("2"));

        // The same payload without a given token needs a counter key, and "x" gives none. The
        // refusal must also leave the count alone, which the 3 below shows.
        const auto refused = Service::generateOrderResponse(QStringLiteral("N"), payload, 1);
        QVERIFY(!refused);
        QVERIFY(refused.error.contains(QStringLiteral("branch_id")));
        QCOMPARE(token(), QStringLiteral("3"));
    }

    // The token's counter key is branch * 1000 + terminal; the branch comes from the payload.
    void branchOfTheToken_data()
    {
        QTest::addColumn<QVariant>("branch");
        QTest::addColumn<QString>("counterKey"); // empty: refused
        QTest::newRow("3") << QVariant(3) << "3002";
        // The fraction is dropped before the key is made: 3 * 1000 + 2 = 3002, where rounding
        // would have given 4002.
        QTest::newRow("3.9 truncated") << QVariant(3.9) << "3002";
        QTest::newRow("absent: 1") << QVariant() << "1002";
        QTest::newRow("null: 1") << Null << "1002";
        // The branch is read more strictly than the amounts: text is refused even when it spells a
        // number, and so is a boolean, which could otherwise pass for branch 1.
        QTest::newRow("text") << QVariant(QStringLiteral("3")) << QString();
        QTest::newRow("boolean") << QVariant(true) << QString();
        QTest::newRow("1e300") << QVariant(1e300) << QString();
        // 2^62 fits in a qint64, but 2^62 * 1000 does not, so the key could not be computed
        // without overflow.
        QTest::newRow("huge integer") << QVariant(qint64(1) << 62) << QString();
    }
    void branchOfTheToken()
    {
        QFETCH(QVariant, branch);
        QFETCH(QString, counterKey);
        OrdersFixture f;
        QVERIFY(f.open(DbFixture::Boxes::OnFirstUse));
        QVariantMap payload { { QStringLiteral("items"), QVariantList {} } };
        if (branch.isValid())
            payload.insert(QStringLiteral("branch_id"), branch);
        const auto r = Service::generateOrderResponse(QStringLiteral("N"), payload, 2);
        QCOMPARE(r.ok(), !counterKey.isEmpty());
        // A refusal names the field and leaves the box empty, so a bad branch creates no counter
        // record under some other key.
        if (counterKey.isEmpty()) {
            QVERIFY(r.error.contains(QStringLiteral("branch_id")));
            QVERIFY((*f.db.openBox(Service::CountersBox))->isEmpty());
            return;
        }
        QCOMPARE(r->value(QStringLiteral("token")).toString(), QStringLiteral("501"));
        // Comparing the full key list shows that exactly one record was written, under the
        // expected key and no other.
        QCOMPARE(
            (*f.db.openBox(Service::CountersBox))->keys(), QList<BoxKey> { BoxKey(counterKey) });
        QCOMPARE(storedCounter(f, counterKey).value(QStringLiteral("counter")).toInt(), 1);
    }

    // Every draw 0: the first digit 1, the others 0; so each new try collides
    // with the tokens already handed out today.
    void randomTokensGrowWhenTakenThenFallBack()
    {
        OrdersFixture f;
        QVERIFY(f.open(DbFixture::Boxes::OnFirstUse));
        int draws = 0;
        // The lambda counts into a local by reference, so it may be called only while this test's
        // frame is alive.
        OrderRandom::setSource([&](quint32) {
            ++draws;
            return 0u;
        });
        Service::configureTokenMode(QStringLiteral("random"));
        QCOMPARE(token(), QStringLiteral("1000"));
        // One draw per digit: a four-digit token takes four.
        QCOMPARE(draws, 4);
        draws = 0;
        QCOMPARE(token(), QStringLiteral("10000")); // the 13th try has 5 digits
        // Tries 1 to 12 each draw "1000" again, which is taken, at four draws apiece. Try 13 draws
        // five digits and is free: 48 + 5 = 53 draws.
        QCOMPARE(draws, 12 * 4 + 5);
        QCOMPARE(token(), QStringLiteral("100000")); // the 23rd try has 6 digits
        // Random tokens leave the sequence counter untouched. Its record appears only once the
        // fallback below has to count.
        QVERIFY(!(*f.db.openBox(Service::CountersBox))->contains(QStringLiteral("1001")));
        // 40 tries taken: the sequence rule.
        QCOMPARE(token({ { QStringLiteral("items"), QVariantList {} } }, 2), QStringLiteral("501"));
        // Terminal 2 ran into tokens handed out by terminal 1, so the set of taken tokens is
        // shared between terminals. The fallback then counts under terminal 2's own key and starts
        // at 501.
        QCOMPARE(
            storedCounter(f, QStringLiteral("1002")).value(QStringLiteral("counter")).toInt(), 1);
        // A new day starts with an empty set.
        f.clock.setNow(QDateTime(QDate(2026, 3, 16), QTime(8, 0)));
        QCOMPARE(token(), QStringLiteral("1000"));
    }

    void randomTokensAreDistinctWithinTheDay()
    {
        OrdersFixture f;
        QVERIFY(f.open(DbFixture::Boxes::OnFirstUse));
        Service::configureTokenMode(QStringLiteral("random"));
        QSet<QString> seen;
        // There are 9000 four-digit tokens, and 300 even draws hold about 300 * 299 / 2 / 9000 = 5
        // equal pairs. Without the check for taken tokens this loop would therefore fail nearly
        // every time.
        for (int i = 0; i < 300; ++i) {
            const QString t = token();
            // Four digits are the rule and up to six appear when shorter tries are taken. The
            // first digit is not 0, so the token keeps its length when read as a number.
            QVERIFY(t.size() >= 4 && t.size() <= 6);
            QVERIFY(t.at(0) != QLatin1Char('0'));
            QVERIFY2(!seen.contains(t), qPrintable(t));
            seen.insert(t);
        }
    }

    void tokenModeSurvivesRestart()
    {
        OrdersFixture f;
        QVERIFY(f.open(DbFixture::Boxes::OnFirstUse));
        Service::configureTokenMode(QStringLiteral("random"));
        // The mode lies in the same box as the counters, under its own key, so loadCounters() also
        // meets this record among the counters.
        QCOMPARE((*f.db.openBox(Service::CountersBox))->get(QStringLiteral("token_mode")).toMap(),
            (QVariantMap { { QStringLiteral("mode"), QStringLiteral("random") } }));
        QVERIFY(f.restart());
        Service::resetState();
        // resetState() falls back to the default mode. The stored choice returns only with
        // loadCounters(), so a start that skips that call would hand out sequence tokens.
        QCOMPARE(Service::tokenMode(), QStringLiteral("sequence"));
        Service::loadCounters();
        QCOMPARE(Service::tokenMode(), QStringLiteral("random"));
        // A word other than a known mode selects the sequence, and the box receives "sequence" and
        // not the word that was passed.
        Service::configureTokenMode(QStringLiteral("anything"));
        QCOMPARE(Service::tokenMode(), QStringLiteral("sequence"));
        QCOMPARE((*f.db.openBox(Service::CountersBox))->get(QStringLiteral("token_mode")).toMap(),
            (QVariantMap { { QStringLiteral("mode"), QStringLiteral("sequence") } }));
    }

    void unreadableCounterBoxNeverFails()
    {
        OrdersFixture f;
        QVERIFY(f.open(DbFixture::Boxes::OnFirstUse));
        QCOMPARE(token(), QStringLiteral("1"));
        // The token before this put a real record into the box. The healthy bytes are kept so that
        // the box can be put back at the end.
        const QByteArray healthy = corruptBox(Service::CountersBox);
        Service::resetState();
        // This has to stand before the call that logs. Qt Test also fails the test if the message
        // does not come, so the line checks that the problem is reported.
        QTest::ignoreMessage(QtInfoMsg,
            QRegularExpression(
                QStringLiteral("^LocalOrderResponseService: Could not load token counters: ")));
        Service::loadCounters();
        // The stored 1 can't be read, so counting starts again at 1 and goes on in memory. An
        // order still gets its token while the box is unusable.
        QCOMPARE(token(), QStringLiteral("1")); // counted in memory; the write is lost
        QCOMPARE(token(), QStringLiteral("2"));
        Service::configureTokenMode(QStringLiteral("random")); // kept in memory
        QCOMPARE(Service::tokenMode(), QStringLiteral("random"));
        QVERIFY(restoreBox(Service::CountersBox, healthy));
    }

    void worksOnTheProcessStoreWithoutWiring()
    {
        OrdersFixture f;
        QVERIFY(f.open(DbFixture::Boxes::OnFirstUse));
        // With no database set, the counter still ends up in the box that f.db opens, so the
        // service falls back to the store shared by the process.
        Service::setDatabase(nullptr);
        QCOMPARE(token(), QStringLiteral("1"));
        QCOMPARE(
            storedCounter(f, QStringLiteral("1001")).value(QStringLiteral("counter")).toInt(), 1);
    }

    void mockIds_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<qint64>("id");
        // The empty, one-letter and last rows fit h = h * 31 + code unit, starting from 0, with
        // the id -(h + 1). Empty gives -1 and "A", code 65, gives -66. The added 1 keeps the id
        // below zero even for h = 0.
        QTest::newRow("empty") << QString() << qint64(-1);
        QTest::newRow("one letter") << "A" << qint64(-66);
        QTest::newRow("sequence number") << "POS-D1-260315-01" << qint64(-11416022374653);
        QTest::newRow("long, wraps at 2^45") << "POS-TEMP-20260315-XK7" << qint64(-32260423399745);
        // The emoji lies outside the basic plane and enters as two surrogate units, 0xD83D and
        // 0xDE00. Hashing by whole characters or by UTF-8 bytes would give another id.
        QTest::newRow("UTF-16 code units")
            << QStringLiteral("Café-\U0001F600") << qint64(-62342730864);
    }
    void mockIds()
    {
        QFETCH(QString, number);
        QFETCH(qint64, id);
        QCOMPARE(Service::generateMockId(number), id);
        // The second call must give the same id, so the id depends on the number alone and not on
        // a counter or the time.
        QCOMPARE(Service::generateMockId(number), id);
    }

    void responseKeysInOrder_data()
    {
        QTest::addColumn<QString>("orderType");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("takeaway") << "takeaway"
                                  << (baseKeys + QStringList { "message", "success" });
        QTest::newRow("delivery") << "delivery"
                                  << (baseKeys
                                         + QStringList { "delivery_address", "delivery_phone",
                                             "delivery_charges", "message", "success" });
    }
    void responseKeysInOrder()
    {
        QFETCH(QString, orderType);
        QFETCH(QStringList, keys);
        OrdersFixture f;
        QVERIFY(f.open(DbFixture::Boxes::OnFirstUse));
        const auto r = Service::generateOrderResponse(QStringLiteral("POS-D1-260315-01"),
            { { QStringLiteral("items"), QVariantList {} },
                { QStringLiteral("order_type"), orderType } });
        QVERIFY(r);
        QCOMPARE(r->keys(), keys);
        // The payload holds no charge, so the reply carries 0 in place of null.
        if (orderType == QLatin1String("delivery"))
            QCOMPARE(r->value(QStringLiteral("delivery_charges")), QVariant(0));
    }

    void responseCarriesThePayload()
    {
        OrdersFixture f;
        QVERIFY(f.open(DbFixture::Boxes::OnFirstUse));
        const QVariantMap payload {
            { QStringLiteral("order_type"), QStringLiteral("dine_in") },
            { QStringLiteral("table_number"), 12 },
            { QStringLiteral("customer_name"), QStringLiteral("Asha") },
            { QStringLiteral("items"), QStringLiteral("[{\"item_id\":5,\"quantity\":2}]") },
            { QStringLiteral("subtotal"), QStringLiteral("100.50") },
            { QStringLiteral("tax"), 9 },
            { QStringLiteral("total_tax"), Null },
            { QStringLiteral("total_amount"), 109.5 },
            { QStringLiteral("pos_payment_method"), 2 },
            { QStringLiteral("branch_id"), 3 },
            { QStringLiteral("user_id"), 8 },
            { QStringLiteral("notes"), QStringLiteral("no onions") },
        };
        Service::Options options;
        options.kotNumber = QStringLiteral("KOT-003-20260315-001");
        options.kotNumbers = QStringList { QStringLiteral("KOT-003-20260315-001") };
        options.itemKotMapping
            = QMap<qint64, QString> { { 5, QStringLiteral("KOT-003-20260315-001") } };
        const auto r = Service::generateOrderResponse(
            QStringLiteral("POS-D1-260315-01"), payload, 2, options);
        QVERIFY(r);
        QCOMPARE(r->value(QStringLiteral("id")).toLongLong(), -11416022374653);
        QCOMPARE(r->value(QStringLiteral("order_serial_no")).toString(),
            QStringLiteral("POS-D1-260315-01"));
        // Compared as variants, so the number 12 has to become the text "12"; an integer 12 would
        // not be equal. The same holds for payment_method below.
        QCOMPARE(r->value(QStringLiteral("table_number")), QVariant(QStringLiteral("12")));
        QVERIFY(r->value(QStringLiteral("table_id")).isNull());
        QCOMPARE(r->value(QStringLiteral("customer_name")).toString(), QStringLiteral("Asha"));
        QVERIFY(r->value(QStringLiteral("customer_phone")).isNull());
        QCOMPARE(r->value(QStringLiteral("items"))
                     .toList()
                     .first()
                     .toMap()
                     .value(QStringLiteral("item_id"))
                     .toInt(),
            5);
        QCOMPARE(r->value(QStringLiteral("subtotal")).toDouble(), 100.5);
        QCOMPARE(r->value(QStringLiteral("tax")).toDouble(), 9.0);
        QCOMPARE(r->value(QStringLiteral("total_tax")).toDouble(), 9.0);
        QCOMPARE(r->value(QStringLiteral("total_amount")).toDouble(), 109.5);
        QCOMPARE(r->value(QStringLiteral("payment_method")), QVariant(QStringLiteral("2")));
        QCOMPARE(r->value(QStringLiteral("status")).toString(), QStringLiteral("pending"));
        QCOMPARE(r->value(QStringLiteral("is_offline")), QVariant(true));
        // The fixture's clock, written as local time with milliseconds and no zone.
        QCOMPARE(r->value(QStringLiteral("created_at")).toString(),
            QStringLiteral("2026-03-15T10:00:00.000"));
        QCOMPARE(r->value(QStringLiteral("updated_at")), r->value(QStringLiteral("created_at")));
        QCOMPARE(r->value(QStringLiteral("branch_id")).toInt(), 3);
        QCOMPARE(r->value(QStringLiteral("notes")).toString(), QStringLiteral("no onions"));
        QCOMPARE(r->value(QStringLiteral("kot_number")).toString(),
            QStringLiteral("KOT-003-20260315-001"));
        QCOMPARE(r->value(QStringLiteral("kot_numbers")).toStringList(), *options.kotNumbers);
        // The integer item ids become text keys, since the reply must also be able to turn into a
        // JSON object.
        QCOMPARE(r->value(QStringLiteral("item_kot_mapping")).toMap(),
            (QVariantMap { { QStringLiteral("5"), QStringLiteral("KOT-003-20260315-001") } }));
        // The options name a KOT, and that alone turns the kitchen fields to fired; the payload
        // says nothing about them.
        QCOMPARE(r->value(QStringLiteral("kitchen_status")).toString(), QStringLiteral("fired"));
        QCOMPARE(r->value(QStringLiteral("kot_fired")), QVariant(true));
        QCOMPARE(r->value(QStringLiteral("token")).toString(),
            QStringLiteral("501")); // branch 3, terminal 2
        QCOMPARE(
            storedCounter(f, QStringLiteral("3002")).value(QStringLiteral("counter")).toInt(), 1);
        QCOMPARE(r->value(QStringLiteral("message")).toString(),
            QStringLiteral("Order saved offline. Will sync when internet is available."));
        QCOMPARE(r->value(QStringLiteral("success")), QVariant(true));
        QCOMPARE(r->toJson().value(QStringLiteral("token")).toString(), QStringLiteral("501"));
    }

    void withoutKotTheOrderNumberStandsIn()
    {
        OrdersFixture f;
        QVERIFY(f.open(DbFixture::Boxes::OnFirstUse));
        const auto r = Service::generateOrderResponse(
            QStringLiteral("POS-D1-260315-04"), { { QStringLiteral("items"), QVariantList {} } });
        // With no KOT in the options the order's own number fills kot_number, but the order does
        // not count as fired, and the list and mapping stay null.
        QCOMPARE(
            r->value(QStringLiteral("kot_number")).toString(), QStringLiteral("POS-D1-260315-04"));
        QCOMPARE(r->value(QStringLiteral("kitchen_status")).toString(), QStringLiteral("pending"));
        QCOMPARE(r->value(QStringLiteral("kot_fired")), QVariant(false));
        QVERIFY(r->value(QStringLiteral("kot_numbers")).isNull());
        QVERIFY(r->value(QStringLiteral("item_kot_mapping")).isNull());
        QCOMPARE(r->value(QStringLiteral("payment_method")).toString(), QStringLiteral("unknown"));
        QVERIFY(r->value(QStringLiteral("order_type")).isNull());
    }

    void figuresAreReadLeniently_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("integer") << QVariant(7) << QVariant(7);
        QTest::newRow("decimal") << QVariant(12.5) << QVariant(12.5);
        QTest::newRow("decimal text") << QVariant(QStringLiteral("12.5")) << QVariant(12.5);
        // Text keeps its kind: "12" becomes an integer and "12.5" a double.
        QTest::newRow("integer text") << QVariant(QStringLiteral("12")) << QVariant(qlonglong(12));
        QTest::newRow("no number") << QVariant(QStringLiteral("abc")) << QVariant(0);
        QTest::newRow("null") << Null << QVariant(0);
        QTest::newRow("absent") << QVariant() << QVariant(0);
        // True reads as 0 and not as 1, and a list is not searched for a number.
        QTest::newRow("boolean") << QVariant(true) << QVariant(0);
        QTest::newRow("list") << QVariant(QVariantList { 1 }) << QVariant(0);
    }
    void figuresAreReadLeniently()
    {
        QFETCH(QVariant, value);
        QFETCH(QVariant, expected);
        OrdersFixture f;
        QVERIFY(f.open(DbFixture::Boxes::OnFirstUse));
        QVariantMap payload { { QStringLiteral("items"), QVariantList {} } };
        // "tax" is left out and the total goes in as "total". The reply must fill tax from
        // total_tax and total_amount from total.
        for (const char* key :
            { "subtotal", "discount", "total_offer_discount", "total", "total_tax" }) {
            if (value.isValid())
                payload.insert(QLatin1String(key), value);
        }
        const auto r = Service::generateOrderResponse(QStringLiteral("N"), payload);
        for (const char* key : { "subtotal", "discount", "total_offer_discount", "total_amount",
                 "tax", "total_tax" }) {
            QCOMPARE(r->value(QLatin1String(key)).toDouble(), expected.toDouble());
            // 12 and 12.0 are equal as doubles, so the type is checked apart: a double exactly
            // where one is expected, and an integer figure must not turn into a decimal.
            QCOMPARE(r->value(QLatin1String(key)).typeId() == QMetaType::Double,
                expected.typeId() == QMetaType::Double);
        }
    }

    // The payment status comes from the payload, not always "paid".
    void paymentStatusFromThePayload_data()
    {
        QTest::addColumn<QVariant>("status");
        QTest::addColumn<QString>("expected");
        // The codes are 5 paid, 10 unpaid, 15 refunded and 20 partial, and each may come as a
        // number or as text. Words are matched without regard to case, and an absent status counts
        // as paid.
        QTest::newRow("5") << QVariant(5) << "paid";
        QTest::newRow("\"5\"") << QVariant(QStringLiteral("5")) << "paid";
        QTest::newRow("10") << QVariant(10) << "unpaid";
        QTest::newRow("\"10\"") << QVariant(QStringLiteral("10")) << "unpaid";
        QTest::newRow("20") << QVariant(20) << "partial";
        QTest::newRow("15") << QVariant(15) << "refunded";
        QTest::newRow("word unpaid") << QVariant(QStringLiteral("Unpaid")) << "unpaid";
        QTest::newRow("word partial") << QVariant(QStringLiteral("partial")) << "partial";
        QTest::newRow("absent") << QVariant() << "paid";
    }
    void paymentStatusFromThePayload()
    {
        QFETCH(QVariant, status);
        QFETCH(QString, expected);
        OrdersFixture f;
        QVERIFY(f.open(DbFixture::Boxes::OnFirstUse));
        QVariantMap payload { { QStringLiteral("items"), QVariantList {} } };
        if (status.isValid())
            payload.insert(QStringLiteral("payment_status"), status);
        QCOMPARE(Service::generateOrderResponse(QStringLiteral("N"), payload)
                     ->value(QStringLiteral("payment_status"))
                     .toString(),
            expected);
    }

    void unusableItemsAreRefused_data()
    {
        QTest::addColumn<QVariant>("items");
        QTest::newRow("absent") << QVariant();
        QTest::newRow("a map") << QVariant(QVariantMap {});
        // Valid JSON, but an object and not a list. The next row is cut off and does not parse at
        // all.
        QTest::newRow("text not a list") << QVariant(QStringLiteral("{\"a\":1}"));
        QTest::newRow("text not JSON") << QVariant(QStringLiteral("[1,"));
    }
    void unusableItemsAreRefused()
    {
        QFETCH(QVariant, items);
        OrdersFixture f;
        QVERIFY(f.open(DbFixture::Boxes::OnFirstUse));
        QVariantMap payload;
        if (items.isValid())
            payload.insert(QStringLiteral("items"), items);
        const auto r = Service::generateOrderResponse(QStringLiteral("N"), payload);
        QVERIFY(!r);
        QVERIFY(r.error.contains(QStringLiteral("items")));
        // The next good order gets 1, so a refused payload leaves no gap in the day's numbers.
        QCOMPARE(token(), QStringLiteral("1")); // no token was consumed
    }
};

// Runs the tests without a GUI. The .moc include must follow because the Q_OBJECT class is defined
// in this source file.
QTEST_GUILESS_MAIN(TestOfflineOrderResponse)
#include "tst_offline_order_response.moc"
