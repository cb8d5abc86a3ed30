/*
 * Runs ApiService against a fake back office and checks what it makes of product, tax group and
 * offer answers. The rig is started before and stopped after each test row; in between, a test
 * registers answers by method and path, runs a fetch to its end, and looks at both the result and
 * the requests the fake recorded. Product answers are mostly built per page number, so a test can
 * tell where paging ends. The offer mapping rows skip the server and call the mapping function
 * directly.
 */
#include "ApiService.h"
#include "BackOfficeTestKit.h"
#include "Offer.h"
#include "Product.h"

namespace {
// Ids run from "from" up to from + count - 1, so rows(200, 100) gives 200 to 299 and the next
// hundred can follow without sharing an id.
QJsonArray rows(int from, int count)
{
    QJsonArray list;
    for (int i = from; i < from + count; ++i)
        list.append(QJsonObject { { "id", i }, { "name", QStringLiteral("item %1").arg(i) } });
    return list;
}

// Undefined leaves "meta" out altogether. A null passed as lastPage would still produce a "meta"
// map, which is a different answer.
QJsonObject page(const QJsonArray& data, const QJsonValue& lastPage = QJsonValue::Undefined)
{
    QJsonObject answer { { "data", data } };
    if (!lastPage.isUndefined())
        answer.insert("meta", QJsonObject { { "last_page", lastPage } });
    return answer;
}

// Keys in extra replace the basic ones, since insert overwrites: offer({ { "amount", 10 } })
// carries 10, not 50.
QJsonObject offer(const QJsonObject& extra)
{
    QJsonObject o { { "id", 1 }, { "name", "Lunch" }, { "offer_type", "flat" }, { "amount", 50 } };
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Needs rawCompleteJson to be set. Text that does not parse gives an empty map, so a later
// value(key) is Undefined and matches neither null nor a real value.
QJsonObject completeOf(const Offer& o)
{
    return QJsonDocument::fromJson(o.rawCompleteJson->toUtf8()).object();
}
}

// The product, tax group and offer pulls against a fake back office.
class TestCatalogueOffers : public QObject {
    Q_OBJECT
    BackOfficeRig rig;
    ApiService api;

    FakeBackOffice& fake() { return *rig.fake; }
    // The function is copied into the handler because requests arrive after this call has
    // returned. A missing or unreadable "page" would reach pageFor as 0.
    void servePages(std::function<QJsonObject(int)> pageFor)
    {
        fake().on("GET", "/frontend/item", [pageFor](const RecordedRequest& r) {
            return FakeResponse::json(pageFor(r.query.queryItemValue("page").toInt()));
        });
    }

private slots:
    // Qt Test calls this before each data row too, and does not run the row when the check here
    // fails.
    void init() { QVERIFY(rig.start(QStringLiteral("k"))); }
    void cleanup() { rig.stop(); }

    // ------------------------------------------------------------ products

    void pullStopsWhereItShould_data()
    {
        // "shape" selects the server's behaviour in the test below; the other two columns are the
        // number of requests sent and of products kept.
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("products");
        // A full page would normally leave open whether more follows; the last page number settles
        // it, so no second request goes out.
        QTest::newRow("100 rows, last page 1") << "last1" << 1 << 100;
        // With nothing to name the last page, page 2 has to be asked for, and its empty list ends
        // the pull.
        QTest::newRow("100 rows, no meta") << "nometa" << 2 << 100;
        // A server that ignores the page number would answer forever. The second page brings no
        // new id, so the pull ends there with the first 100 products.
        QTest::newRow("page repeats the one before") << "repeat" << 2 << 100;
        // The "3" is text and must still count as a number: three pages of 100 rows make 300.
        QTest::newRow("last page as text") << "last3" << 3 << 300;
    }
    void pullStopsWhereItShould()
    {
        QFETCH(QString, shape);
        servePages([shape](int n) {
            if (shape == "last1")
                return page(rows(1, 100), 1);
            if (shape == "nometa")
                return page(n == 1 ? rows(1, 100) : QJsonArray());
            if (shape == "repeat")
                return page(rows(1, 100));
            // Page 1 holds ids 100 to 199, page 2 holds 200 to 299 and page 3 holds 300 to 399, so
            // nothing is lost as a duplicate.
            return page(rows(n * 100, 100), "3");
        });
        const auto products = run(api.fetchProducts());
        QVERIFY2(products, qPrintable(products.message));
        // QTEST compares with the column of that name in the current data row.
        QTEST(int(fake().requests().size()), "requests");
        QTEST(int(products->size()), "products");
    }

    void rowsAreDedupedAndSorted()
    {
        // Branch 0 stands for no branch: the query expected below has a device_id but no
        // branch_id.
        configureStore(0, 7);
        servePages([](int) {
            // Five rows shrink to three. The text "5" is the same id as the number 5, and the two
            // rows without an id share one, so the later row of each pair goes.
            return page(QJsonArray { QJsonObject { { "id", 5 }, { "name", "banana" } },
                QJsonObject { { "id", "5" }, { "name", "second copy" } },
                QJsonObject { { "name", "Zucchini" } }, QJsonObject { { "name", "no id again" } },
                QJsonObject { { "id", 6 }, { "name", "Apple" } } });
        });
        const auto products = run(api.fetchProducts());
        QVERIFY(products);
        QStringList names;
        for (const Product& p : *products)
            names << p.name;
        // Capitals sort before small letters because the comparison is by character code: "Z" is
        // 0x5A and "b" is 0x62. Sorting without regard to case would put banana second.
        QCOMPARE(names, (QStringList { "Apple", "Zucchini", "banana" }));
        // Compared as one string, so the order of the parameters counts as well as their values.
        QCOMPARE(fake().requests().first().query.toString(),
            QStringLiteral(
                "include_placeholder=1&all_menus=1&device_id=7&paginate=1&per_page=100&page=1"));
    }

    // Rows are kept once by the text of their "id": 5, 5.0 and "5" are one
    // row, "05" and "+5" are others.
    void idsReadAsTheirText_data()
    {
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("number and its digits")
            << QByteArray(R"([{"id":5,"name":"a"},{"id":"5","name":"b"},{"id":5.0,"name":"c"}])")
            << QStringList { "a" };
        // No trimming and no number parsing happens on text ids: leading zeros, signs and spaces
        // each make a row of their own.
        QTest::newRow("digits written otherwise") << QByteArray(
            R"([{"id":5,"name":"a"},{"id":"05","name":"b"},{"id":"+5","name":"c"},{"id":" 5","name":"d"},{"id":"5 ","name":"e"}])")
                                                  << QStringList { "a", "b", "c", "d", "e" };
        // The number -0 reads as "0", so the text "0" after it is a copy, while the texts "-0" and
        // "00" differ from it and stay.
        QTest::newRow("negative and zero") << QByteArray(
            R"([{"id":-7,"name":"a"},{"id":"-7","name":"b"},{"id":-0,"name":"c"},{"id":"0","name":"d"},{"id":"-0","name":"e"},{"id":"00","name":"f"}])")
                                           << QStringList { "a", "c", "e", "f" };
        // The number 1.50 loses its trailing zero and reads as "1.5", a copy of the first row. The
        // text "1.50" keeps its zero and is a row of its own.
        QTest::newRow("fractions as their text") << QByteArray(
            R"([{"id":1.5,"name":"a"},{"id":"1.5","name":"b"},{"id":1.50,"name":"c"},{"id":"1.50","name":"d"}])")
                                                 << QStringList { "a", "d" };
        // Up to 8999999999999999 a number reads as its plain digits. 9000000000000000 reads as
        // "9e+15", so the text with sixteen digits is another id and the text "9e+15" is the copy
        // that goes.
        QTest::newRow("edge of the whole-number text") << QByteArray(
            R"([{"id":8999999999999999,"name":"a"},{"id":"8999999999999999","name":"b"},{"id":9000000000000000,"name":"c"},{"id":"9000000000000000","name":"d"},{"id":"9e+15","name":"e"},{"id":"12345678901234567","name":"f"}])")
                                                       << QStringList { "a", "c", "d", "f" };
        // A null id, a missing id and the text "null" are one id. A map, a list and empty text all
        // read as empty text, so "f" stands for "g" and "h" as well.
        QTest::newRow("booleans, null and maps") << QByteArray(
            R"([{"id":true,"name":"a"},{"id":"true","name":"b"},{"id":null,"name":"c"},{"name":"d"},{"id":"null","name":"e"},{"id":{},"name":"f"},{"id":"","name":"g"},{"id":[],"name":"h"}])")
                                                 << QStringList { "a", "c", "f" };
    }
    void idsReadAsTheirText()
    {
        QFETCH(QByteArray, rows);
        // The body is put together as bytes so that spellings such as 5.0, 1.50 and -0 reach the
        // parser as written; building it from QJsonObject would rewrite them.
        fake().on("GET", "/frontend/item", raw(200, R"({"data":)" + rows + "}"));
        const auto products = run(api.fetchProducts());
        QVERIFY2(products, qPrintable(products.message));
        QStringList names;
        for (const Product& p : *products)
            names << p.name;
        // The names are letters in arrival order, so sorting does not move them, and the list
        // shows that the first copy of an id is the one kept.
        QTEST(names, "kept");
    }

    // Names sort by their UTF-16 units, a shorter name before a longer one
    // it begins, equal names in the order they came; the first four units
    // alone do not decide.
    void namesSortAsText()
    {
        // "Paneer Masala" and "Paneer Tikka" agree up to their eighth unit, so a sort key made of
        // the first units alone would leave them tied. The emoji is a surrogate pair whose first
        // unit, 0xD83D, comes after every other name here.
        QStringList sent { "paneer", "Paneer Tikka", "Dal", QString::fromUtf8("\xc3\x89pinard"),
            "Pane", "A", QString::fromUtf8("\xf0\x9f\x98\x80"), "", QStringLiteral("A") + QChar(0),
            "Paneer", "Pan", "Dal", "Paneer Masala" };
        QJsonArray rows;
        // The description carries the place in the list, because names alone could not tell the
        // two "Dal" rows (2 and 11) apart.
        for (int i = 0; i < sent.size(); ++i)
            rows.append(QJsonObject {
                { "id", i }, { "name", sent.at(i) }, { "description", QString::number(i) } });
        servePages([rows](int) { return page(rows, 1); });
        const auto products = run(api.fetchProducts());
        QVERIFY(products);
        QStringList order;
        for (const Product& p : *products)
            order << p.description;
        // "", "A", "A\0", "Dal" (1st), "Dal" (2nd), "Pan", "Pane", "Paneer",
        // "Paneer Masala", "Paneer Tikka", "paneer", "\u00c9pinard", the emoji.
        QCOMPARE(order,
            (QStringList { "7", "5", "8", "2", "11", "10", "4", "9", "12", "1", "0", "3", "6" }));
    }

    // The first unreadable row in the order they came fails the pull, though
    // the rows are read in name order and in slices on several threads.
    void earliestUnreadableRowFails_data()
    {
        // The three kinds of bad row give three different messages, so the message shows which row
        // was reported.
        QTest::addColumn<int>("rowCount");
        // By the row's place modulo 3: "addons" a map, "kitchen_id" a
        // fraction, not a map.
        QTest::addColumn<QList<int>>("badRows");
        QTest::addColumn<QString>("error");
        const QString addons = R"(item "addons" has the wrong kind of value)";
        const QString kitchen = R"(item "kitchen_id" has the wrong kind of value)";
        const QString notAMap = "a product row is not a map";
        // Row 1 has the fraction and row 2 is a bare number. Row 1 came first, so its message
        // wins.
        QTest::newRow("two bad rows, the later sorting first")
            << 3 << QList<int> { 1, 2 } << kitchen;
        // The bad rows are listed out of order on purpose: 2 comes before 3 in the answer, and 2
        // modulo 3 makes it the one that is not a map.
        QTest::newRow("not a map first") << 4 << QList<int> { 3, 2 } << notAMap;
        // Row 12 is the earliest, and 12 modulo 3 is 0, hence the "addons" message. Rows 301 and
        // 593 would give the other two messages.
        QTest::newRow("slices apart") << 600 << QList<int> { 593, 12, 301 } << addons;
        QTest::newRow("slices apart, the earliest not a map")
            << 600 << QList<int> { 520, 8 } << notAMap;
    }
    void earliestUnreadableRowFails()
    {
        QFETCH(int, rowCount);
        QFETCH(QList<int>, badRows);
        QJsonArray rows;
        // Names count down and are padded to four digits, so that text order equals number order:
        // with 600 rows, row 0 is "0600" and row 599 is "0001".
        for (int i = 0; i < rowCount; ++i) {
            // Later rows sort first.
            const QString name = QStringLiteral("%1").arg(rowCount - i, 4, 10, QLatin1Char('0'));
            rows.append(QJsonObject { { "id", i }, { "name", name } });
        }
        // Bad rows replace good ones in place, so the row count and the position of the other rows
        // stay as they were.
        for (const int bad : badRows) {
            if (bad % 3 == 0)
                rows[bad] = QJsonObject { { "id", bad }, { "addons", QJsonObject {} } };
            else if (bad % 3 == 1)
                rows[bad] = QJsonObject { { "id", bad }, { "kitchen_id", 2.5 } };
            else
                rows[bad] = bad;
        }
        servePages([rows](int) { return page(rows, 1); });
        const auto products = run(api.fetchProducts());
        QVERIFY(!products);
        QTEST(products.message, "error");
        // The server did answer properly, so the failure keeps its 200; the message alone tells
        // what was wrong.
        QCOMPARE(products.httpStatus, 200);
    }

    void failedPageGivesNoProducts()
    {
        // Pages 1 to 3 are full and name no last page, so the pull goes on to page 4. Its failure
        // discards the 300 rows already read instead of returning part of the catalogue.
        fake().on("GET", "/frontend/item", [](const RecordedRequest& r) {
            const int n = r.query.queryItemValue("page").toInt();
            return n == 4 ? raw(500, "{}") : FakeResponse::json(page(rows(n * 100, 100)));
        });
        const auto products = run(api.fetchProducts());
        QVERIFY(!products);
        QCOMPARE(products.message, QStringLiteral("Failed to load products (page 4, HTTP 500)"));
        QCOMPARE(products.httpStatus, 500);
    }

    void taxGroupsMustBeAList()
    {
        // A map in place of the list must fail the pull, not pass as an empty set of tax groups.
        fake().on(
            "GET", "/admin/setting/tax-group", FakeResponse::json({ { "data", QJsonObject {} } }));
        const auto groups = run(api.fetchTaxGroups());
        QVERIFY(!groups);
        QCOMPARE(groups.message, QStringLiteral("Unexpected tax groups response from server"));
        // Registering the same method and path again replaces the earlier answer, so the second
        // pull sees a proper list. A group with nothing but an id is enough to be read.
        fake().on("GET", "/admin/setting/tax-group",
            FakeResponse::json({ { "data", QJsonArray { QJsonObject { { "id", 2 } } } } }));
        QCOMPARE(run(api.fetchTaxGroups())->size(), 1);
    }

    // ------------------------------------------------------------ offers

    void offerMapping_data()
    {
        QTest::addColumn<QJsonObject>("server");
        QTest::addColumn<QString>("key"); // of the complete map, or "offer:<field>"
        QTest::addColumn<QJsonValue>("expected");
        // Four kinds of line: a purchase, a text id without a type, which counts as a purchase, an
        // id that is no number, which is dropped, and a reward. That leaves 3 and 12.
        const QJsonArray lines { QJsonObject { { "item_id", 3 }, { "item_type", "purchase" } },
            QJsonObject { { "item_id", "12" } }, QJsonObject { { "item_id", "abc" } },
            QJsonObject { { "item_id", 9 }, { "item_type", "reward" } } };
        // With rewards alone there is no purchase line to prefer, so the ids of all lines are
        // taken in the order sent: 9, 8.
        const QJsonArray rewards { QJsonObject { { "item_id", 9 }, { "item_type", "reward" } },
            QJsonObject { { "item_id", 8 }, { "item_type", "reward" } } };
        // The capital in "Percentage" does not stop it from being recognised, and the 10 moves
        // from "amount" to the percentage field.
        QTest::newRow("percentage: percentage")
            << offer({ { "offer_type", "Percentage" }, { "amount", 10 } }) << "discount_percentage"
            << QJsonValue(10);
        // The key must be present and null. A missing key would read as Undefined and fail the
        // comparison.
        QTest::newRow("percentage: no amount")
            << offer({ { "offer_type", "Percentage" }, { "amount", 10 } }) << "discount_amount"
            << QJsonValue(QJsonValue::Null);
        QTest::newRow("percentage: type kept")
            << offer({ { "offer_type", "Percentage" } }) << "type" << QJsonValue("Percentage");
        // Without is_active the two results differ: the complete map says "inactive", while the
        // offer's own isActive in the row after next is true. Changing one must not silently
        // change the other.
        QTest::newRow("no is_active: inactive") << offer({}) << "status" << QJsonValue("inactive");
        QTest::newRow("is_active 1: active")
            << offer({ { "is_active", 1 } }) << "status" << QJsonValue("active");
        QTest::newRow("no is_active: offer active")
            << offer({}) << "offer:isActive" << QJsonValue(true);
        QTest::newRow("purchase lines only")
            << offer({ { "offer_items", lines } }) << "offer:products"
            << QJsonValue(QJsonArray { 3, 12 });
        QTest::newRow("no purchase line: all")
            << offer({ { "offer_items", rewards } }) << "offer:products"
            << QJsonValue(QJsonArray { 9, 8 });
        // The flag overrides the lines: no list at all, which is distinct from an empty list.
        QTest::newRow("all items: no list")
            << offer({ { "offer_items", lines }, { "apply_to_all_items", true } })
            << "offer:products" << QJsonValue(QJsonValue::Null);
        QTest::newRow("category as text") << offer({ { "category_id", "7" } }) << "offer:categories"
                                          << QJsonValue(QJsonArray { 7 });
        // The map always has its three keys, null when the server sent nothing, although the
        // offer's own conditions fall back to a buy quantity of 1.
        QTest::newRow("no quantities")
            << offer({}) << "type_details"
            << QJsonValue(QJsonObject { { "buy_quantity", QJsonValue::Null },
                   { "get_quantity", QJsonValue::Null }, { "discount_type", QJsonValue::Null } });
        QTest::newRow("image fallback")
            << offer({ { "image", "i.png" } }) << "image_url" << QJsonValue("i.png");
    }
    void offerMapping()
    {
        QFETCH(QJsonObject, server);
        QFETCH(QString, key);
        QFETCH(QJsonValue, expected);
        QString error;
        const auto mapped = ApiService::_offerFromServerJson(server, &error);
        QVERIFY2(mapped, qPrintable(error));
        // Keeps an unset list (null) apart from an empty one ([]), which a plain comparison of
        // contents would blur.
        const auto list = [](const std::optional<QList<qint64>>& ids) {
            if (!ids)
                return QJsonValue(QJsonValue::Null);
            QJsonArray a;
            for (qint64 id : *ids)
                a.append(id);
            return QJsonValue(a);
        };
        // The "offer:" keys look at fields of the mapped offer; other keys are looked up in its
        // complete JSON.
        if (key == "offer:isActive")
            QCOMPARE(QJsonValue(mapped->isActive), expected);
        else if (key == "offer:products")
            QCOMPARE(list(mapped->applicableProducts), expected);
        else if (key == "offer:categories")
            QCOMPARE(list(mapped->applicableCategories), expected);
        else
            QCOMPARE(completeOf(*mapped).value(key), expected);
        // No row sends a quantity, so the default of 1 must hold whatever else the offer contains.
        QCOMPARE(mapped->conditions->value("buy_quantity"), QJsonValue(1));
    }

    void unreadableOfferIsSkipped()
    {
        configureStore(3, 7);
        // Offer 4 has text where its lines should be. The other nine have a null there, which must
        // read as no lines and not as an error.
        QJsonArray offers;
        for (int i = 1; i <= 10; ++i)
            offers.append(
                offer({ { "id", i }, { "offer_items", i == 4 ? QJsonValue("x") : QJsonValue() } }));
        fake().on("GET", "/cart/offers/active", FakeResponse::json({ { "data", offers } }));
        // Has to exist before the pull, since the skipped offer is reported while the answer is
        // being read.
        LogCapture console;
        const auto pulled = run(api.fetchOffers());
        QVERIFY(pulled);
        QCOMPARE(pulled->size(), 9);
        QVERIFY(console.all().contains("fetchOffers: skipping unreadable offer (id=4"));
        QCOMPARE(fake().requests().first().query.toString(), QStringLiteral("branch_id=3"));
    }

    void failedOfferPull()
    {
        fake().on("GET", "/cart/offers/active", raw(500, "{}"));
        const auto pulled = run(api.fetchOffers());
        QVERIFY(!pulled);
        QCOMPARE(pulled.message, QStringLiteral("Failed to load offers: HTTP 500"));
        // No store is configured in this test, so the request must go out without a branch_id.
        QVERIFY(fake().requests().first().query.isEmpty());
    }
};

// Runs the tests with an event loop but no GUI. The moc include below is needed because a class
// with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestCatalogueOffers)
#include "tst_catalogue_offers.moc"
