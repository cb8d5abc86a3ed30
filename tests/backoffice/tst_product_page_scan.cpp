/*
 * Checks the quick scan of a product page against QJsonDocument on the same bytes. Where
 * ProductPageScan::scan() gives a result, its ids and last page must equal Qt's; where it gives
 * none, the page is left for a full decode. The later tests drive ProductPull, which takes a page
 * as raw bytes through addBody() or as decoded rows through addPage(), and require that any tested
 * mix of the two ends in the same products or the same error. Small helpers turn ids and products
 * into strings so that both sides can be compared.
 */
#include "OrderCalls.h"
#include "PagedPull.h"
#include "ProductPageScan.h"
#include "ProductPull.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace pagescan {
// What Qt's decode gives of a page, as the scan should have it.
ProductPageScan decodedLikeAScan(const QByteArray& body)
{
    // Bytes Qt cannot parse give an empty object here and so a page without rows. A caller has to
    // check the parse error itself, or a failed decode would look like an empty page.
    const QJsonObject answer = QJsonDocument::fromJson(body).object();
    ProductPageScan page;
    // Keeps two cases apart: a row that is not a map becomes an empty optional, while a map
    // without an id becomes an optional holding an undefined value.
    for (const QJsonValue row : answer.value(QLatin1String("data")).toArray())
        page.ids.append(row.isObject()
                ? std::optional<QJsonValue>(row.toObject().value(QLatin1String("id")))
                : std::nullopt);
    page.lastPage = PagedPull::lastPage(answer);
    return page;
}

QString shown(const std::optional<QJsonValue>& id)
{
    if (!id)
        return QStringLiteral("<not a map>");
    // Has to be caught before the value goes into an array, where Qt would turn undefined into
    // null and a missing id would look like "id":null.
    if (id->isUndefined())
        return QStringLiteral("<none>");
    // A QJsonDocument holds only a list or a map at the top, so the id is wrapped in a list. The
    // JSON form keeps the type visible: the number 5 gives [5] and the text gives ["5"].
    return QString::fromUtf8(QJsonDocument(QJsonArray { *id }).toJson(QJsonDocument::Compact));
}

QStringList shownIds(const ProductPageScan& page)
{
    QStringList ids;
    for (const auto& id : page.ids)
        ids << shown(id);
    return ids;
}

// Lists inside each other, so nested(3) is [[[]]].
QByteArray nested(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

// A page's rows read as the pull reads them: names in order, or the error.
QString pulled(ProductPull& pull)
{
    // Errors in single rows surface here, when the products are asked for, and not when the page
    // is added.
    const auto products = pull.products();
    if (!products)
        return QStringLiteral("error: ") + products.message;
    QStringList names;
    // The text keeps the order of the list, so one comparison covers which rows were kept, which
    // duplicate won and how they are sorted.
    for (const Product& p : *products)
        names << p.id + QLatin1Char('=') + p.name;
    return names.join(QLatin1Char(','));
}
} // namespace pagescan
using namespace pagescan;

// The product page scan against Qt's own decode of the same bytes.
class TestProductPageScan : public QObject {
    Q_OBJECT

private slots:
    // A page the scan reads gives the rows, ids and last page Qt gives.
    void scansAsQtDecodes_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("plain page") << QByteArray(
            R"({"data":[{"id":1,"name":"Dal"},{"id":2,"name":"Roti"}],"meta":{"last_page":3}})")
                                    << QStringList { "[1]", "[2]" };
        // Text ids keep their exact spelling, so "05" does not become "5", while -0 prints as 0.
        // The last id has fifteen digits, the longest here that the scan still takes.
        QTest::newRow("ids of every plain kind") << QByteArray(
            R"({"data":[{"id":-7},{"id":-0},{"id":"5"},{"id":"05"},{"id":"A-1"},{"id":true},{"id":false},{"id":null},{"name":"none"},{"id":999999999999999}]})")
                                                 << QStringList { "[-7]", "[0]", R"(["5"])",
                                                        R"(["05"])", R"(["A-1"])", "[true]",
                                                        "[false]", "[null]", "<none>",
                                                        "[999999999999999]" };
        // Rows that are not maps keep their place: six rows give six entries, with the id 3 at the
        // fifth.
        QTest::newRow("rows that are not maps")
            << QByteArray(R"({"data":[7,"x",[],null,{"id":3},true]})")
            << QStringList { "<not a map>", "<not a map>", "<not a map>", "<not a map>", "[3]",
                   "<not a map>" };
        QTest::newRow("escapes and UTF-8 in values and nested keys") << QByteArray(
            "{\"data\":[{\"id\":1,\"name\":\"Caf\\u00e9 \\\"Q\\\" \\/ \\\\ \\b\\f\\n\\r\\t\","
            "\"thumb\":\"https:\\/\\/x\\/"
            "1.png\",\"description\":\"\xe0\xa4\xa6\xe0\xa4\xbe\xe0\xa4\xb2 \xf0\x9f\x8d\x9b "
            "\xc3\xa9\","
            "\"variations\":{\"Si\\u007ae\":[{\"id\":11,\"price\":9.5e-2}]}}]}")
                                                                     << QStringList { "[1]" };
        // The value of "f" has fifteen digits in all, fourteen before the point and one after.
        // Sixteen are left to Qt in the other table.
        QTest::newRow("numbers written every way") << QByteArray(
            R"({"data":[{"id":1,"a":0,"b":-0.5,"c":1.25E+10,"d":3e-7,"e":100.50,"f":-12345678901234.5,"g":[0,1e0,2E2]}]})")
                                                   << QStringList { "[1]" };
        // The last page is the text "2" here, so the scan must keep the type as well as the value
        // to match Qt.
        QTest::newRow("white space everywhere")
            << QByteArray(" \r\n\t{ \"data\" : [ { \"id\" : 4 , \"x\" : [ ] , \"y\" : { } } ] ,"
                          " \"meta\" : { \"last_page\" : \"2\" } } \n")
            << QStringList { "[4]" };
        QTest::newRow("empty list")
            << QByteArray(R"({"meta":{"last_page":1},"data":[]})") << QStringList {};
        // Only exact keys at the right level count. "datas", "Data", "ids", "Id", "id " with a
        // space and the id 9 in a nested map must all be passed over, which leaves 5.
        QTest::newRow("keys near id and data, and id in nested maps") << QByteArray(
            R"({"datas":1,"Data":[],"data":[{"ids":1,"Id":2,"id ":3,"x":{"id":9},"id":5}],"metas":{"last_page":9}})")
                                                                      << QStringList { "[5]" };
        QTest::newRow("meta not a map")
            << QByteArray(R"({"data":[{"id":1}],"meta":"last"})") << QStringList { "[1]" };
        QTest::newRow("last page null")
            << QByteArray(R"({"data":[{"id":1}],"meta":{"last_page":null}})")
            << QStringList { "[1]" };
        // The top map, the list and the row add three levels, so this is 193 deep. The same shape
        // with 300 lists is refused by the scan below.
        QTest::newRow("nesting Qt still reads")
            << QByteArray("{\"data\":[{\"id\":1,\"deep\":" + nested(190) + "}]}")
            << QStringList { "[1]" };
    }
    void scansAsQtDecodes()
    {
        QFETCH(QByteArray, body);
        const auto scan = ProductPageScan::scan(body);
        QVERIFY(scan);
        // Makes sure Qt really read the body. Otherwise the scan would be compared with the empty
        // page that a failed parse leaves.
        QJsonParseError error {};
        QJsonDocument::fromJson(body, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const ProductPageScan qt = decodedLikeAScan(body);
        // The ids are held against the table first and against Qt afterwards, so a mistake common
        // to both readers would still show.
        QTEST(shownIds(*scan), "ids");
        QCOMPARE(shownIds(*scan), shownIds(qt));
        QCOMPARE(scan->lastPage, qt.lastPage);
        // Asked separately, so that a missing last page must be missing on both sides whatever the
        // comparison above makes of undefined values.
        QCOMPARE(scan->lastPage.isUndefined(), qt.lastPage.isUndefined());
    }

    // Anything unusual, and anything Qt refuses, is left to Qt's decode.
    void leavesTheRestToQt_data()
    {
        QTest::addColumn<QByteArray>("body");
        // Qt refuses these.
        QTest::newRow("cut short") << QByteArray(R"({"data":[{"id":1})");
        QTest::newRow("trailing comma") << QByteArray(R"({"data":[{"id":1},]})");
        QTest::newRow("text after the map") << QByteArray(R"({"data":[]} x)");
        QTest::newRow("two maps") << QByteArray(R"({"data":[]}{"data":[]})");
        QTest::newRow("leading zero") << QByteArray(R"({"data":[{"id":01}]})");
        QTest::newRow("fraction without digits") << QByteArray(R"({"data":[{"p":1.}]})");
        QTest::newRow("minus alone") << QByteArray(R"({"data":[{"p":-}]})");
        QTest::newRow("number too large") << QByteArray(R"({"data":[{"p":1e999}]})");
        QTest::newRow("bad escape") << QByteArray(R"({"data":[{"p":"\x"}]})");
        QTest::newRow("short unicode escape") << QByteArray(R"({"data":[{"p":"\u00e"}]})");
        // C0 80 is a two-byte spelling of U+0000, which UTF-8 allows only as a single byte.
        QTest::newRow("overlong UTF-8") << QByteArray("{\"data\":[{\"p\":\"\xc0\x80\"}]}");
        // ED A0 80 would be U+D800, half of a surrogate pair, which has no valid UTF-8 form.
        QTest::newRow("UTF-8 surrogate") << QByteArray("{\"data\":[{\"p\":\"\xed\xa0\x80\"}]}");
        // F4 90 80 80 would be U+110000, one past the last code point.
        QTest::newRow("past U+10FFFF") << QByteArray("{\"data\":[{\"p\":\"\xf4\x90\x80\x80\"}]}");
        // The first two bytes of a three-byte character, cut off by the closing quote.
        QTest::newRow("cut UTF-8") << QByteArray("{\"data\":[{\"p\":\"\xe0\xa4\"}]}");
        QTest::newRow("misspelt word") << QByteArray(R"({"data":[{"p":nul}]})");
        QTest::newRow("a list, not a map") << QByteArray(R"([{"data":[]}])");
        QTest::newRow("empty body") << QByteArray();
        // Qt reads these; the pull handles them as it always has.
        QTest::newRow("no data") << QByteArray(R"({"meta":{"last_page":1}})");
        QTest::newRow("data null") << QByteArray(R"({"data":null})");
        QTest::newRow("data a map") << QByteArray(R"({"data":{}})");
        // With a key given twice a reader has to choose which one counts. The scan does not
        // choose; it gives no result, here and in the next three rows.
        QTest::newRow("data twice") << QByteArray(R"({"data":[],"data":[{"id":1}]})");
        QTest::newRow("meta twice") << QByteArray(R"({"data":[],"meta":{},"meta":{}})");
        QTest::newRow("last page twice")
            << QByteArray(R"({"data":[],"meta":{"last_page":1,"last_page":2}})");
        QTest::newRow("id twice") << QByteArray(R"({"data":[{"id":1,"id":2}]})");
        // 5.0 equals 5 as a number but is spelt differently. The scan takes only plain whole
        // numbers as ids, so this and 5e0 go to Qt.
        QTest::newRow("id a fraction") << QByteArray(R"({"data":[{"id":5.0}]})");
        QTest::newRow("id with an exponent") << QByteArray(R"({"data":[{"id":5e0}]})");
        // This is 2^53 + 1, which a double cannot hold exactly, so its digits and its decoded
        // value would differ.
        QTest::newRow("id of sixteen digits")
            << QByteArray(R"({"data":[{"id":9007199254740993}]})");
        QTest::newRow("id a map") << QByteArray(R"({"data":[{"id":{}}]})");
        QTest::newRow("id text with an escape") << QByteArray(R"({"data":[{"id":"\u0035"}]})");
        QTest::newRow("escaped key") << QByteArray(R"({"data":[{"\u0069d":1}]})");
        QTest::newRow("escaped key at the top") << QByteArray(R"({"d\u0061ta":[]})");
        QTest::newRow("last page a fraction")
            << QByteArray(R"({"data":[],"meta":{"last_page":2.5}})");
        // This is not a raw string literal, so \t puts a real tab character into the JSON text,
        // which JSON forbids inside a string.
        QTest::newRow("control character") << QByteArray("{\"data\":[{\"p\":\"a\tb\"}]}");
        QTest::newRow("DEL") << QByteArray("{\"data\":[{\"p\":\"a\x7f\"}]}");
        // A surrogate pair for one character. The pull test below uses the same escape to force a
        // page through Qt's decode.
        QTest::newRow("surrogate escape") << QByteArray(R"({"data":[{"p":"\ud83d\ude00"}]})");
        QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf{\"data\":[]}");
        QTest::newRow("sixteen digits") << QByteArray(R"({"data":[{"p":1234567890.123456}]})");
        QTest::newRow("long exponent") << QByteArray(R"({"data":[{"p":1e0001}]})");
        QTest::newRow("deep nesting") << QByteArray("{\"data\":[{\"deep\":" + nested(300) + "}]}");
    }
    void leavesTheRestToQt()
    {
        QFETCH(QByteArray, body);
        // Giving up means no result at all, never a partly filled page.
        QVERIFY(!ProductPageScan::scan(body));
    }

    // Pages scanned and pages decoded by Qt make one pull: rows kept once
    // across both, one sorted list, and the earliest unreadable row's error
    // whichever kind of page held it.
    void scannedAndDecodedPagesMakeOnePull_data()
    {
        // The scanned column says for each page whether addBody() should take it; false means the
        // test must fall back to addPage().
        QTest::addColumn<QList<QByteArray>>("pages");
        QTest::addColumn<QList<bool>>("scanned");
        QTest::addColumn<QString>("result");
        const QByteArray plain1 = R"({"data":[{"id":1,"name":"Dal"},{"id":"2","name":"Roti"}]})";
        // Both the id 2.0 and the surrogate pair keep the scan off this page. Its "1" and 2.0
        // repeat the ids 1 and "2" of the first page in another type, so only Aloo is new.
        const QByteArray decoded2
            = R"({"data":[{"id":"1","name":"again"},{"id":2.0,"name":"again"},{"id":3,"name":"Aloo","x":"\ud83d\ude00"}]})";
        // The number 5 among the rows does not stop the scan; the page is accepted and the error
        // appears only when the products are read.
        const QByteArray plain3
            = R"({"data":[{"id":3,"name":"again"},{"id":4,"name":"Bhindi"},5]})";
        // A fraction is refused by the scan only as an id, so this page is scanned and its wrong
        // kitchen_id is found later.
        const QByteArray badKitchen = R"({"data":[{"id":8,"kitchen_id":2.5}]})";
        const QByteArray badAddons = R"({"data":[{"id":9,"addons":{},"x":"\ud83d\ude00"}]})";
        // The first row seen for an id wins, so no "again" remains. The result is in order of
        // name: Aloo, Bhindi, Dal, Roti.
        QTest::newRow("dedupe across both kinds") << QList<QByteArray> {
            plain1, decoded2, R"({"data":[{"id":3,"name":"again"},{"id":4,"name":"Bhindi"}]})"
        } << QList<bool> { true, false, true } << "3=Aloo,4=Bhindi,1=Dal,2=Roti";
        QTest::newRow("a row not a map fails")
            << QList<QByteArray> { plain1, plain3 } << QList<bool> { true, true }
            << "error: a product row is not a map";
        QTest::newRow("the earlier page's error, a scanned page")
            << QList<QByteArray> { badKitchen, badAddons } << QList<bool> { true, false }
            << R"(error: item "kitchen_id" has the wrong kind of value)";
        // The bad pages are in the opposite order to the row before, so the error must follow page
        // order and not favour scanned pages.
        QTest::newRow("the earlier page's error, a decoded page")
            << QList<QByteArray> { plain1, badAddons, badKitchen }
            << QList<bool> { true, false, true }
            << R"(error: item "addons" has the wrong kind of value)";
    }
    void scannedAndDecodedPagesMakeOnePull()
    {
        QFETCH(QList<QByteArray>, pages);
        QFETCH(QList<bool>, scanned);
        ProductPull pull;
        // The same pages all through Qt's decode, as a check of the check.
        ProductPull decodedOnly;
        for (qsizetype i = 0; i < pages.size(); ++i) {
            const QJsonObject answer = QJsonDocument::fromJson(pages.at(i)).object();
            const QJsonArray rows = answer.value(QLatin1String("data")).toArray();
            // Tries the raw bytes first. The rows are added through addPage() only when this is
            // refused, so each page enters the pull once.
            const auto added = pull.addBody(pages.at(i));
            QCOMPARE(bool(added), scanned.at(i));
            const int fresh = added ? added->fresh : pull.addPage(rows);
            // The count of fresh rows has to agree after each page, which shows a difference in
            // duplicate handling at the page that causes it.
            QCOMPARE(fresh, decodedOnly.addPage(rows));
            // rows counts everything on the page, duplicates included, unlike fresh.
            if (added)
                QCOMPARE(added->rows, rows.size());
        }
        const QString result = pulled(pull);
        QTEST(result, "result");
        QCOMPARE(pulled(decodedOnly), result);
    }

    // A pull dropped with pages still being read frees them on its own.
    void droppedPullWithPagesInFlight()
    {
        // Builds one page of a hundred rows with ids 0 to 99; the comma goes before each row
        // except the first.
        QByteArray body = R"({"data":[)";
        for (int i = 0; i < 100; ++i)
            body += (i ? "," : "") + QByteArray(R"({"id":)") + QByteArray::number(i) + "}";
        body += "]}";
        // The products are never asked for, so each pull is destroyed right after taking a page.
        // Twenty rounds give more chances to meet a read that is still running; the test passes if
        // none of them crashes or hangs.
        for (int round = 0; round < 20; ++round) {
            ProductPull pull;
            QVERIFY(pull.addBody(body));
        }
    }
};

QTEST_GUILESS_MAIN(TestProductPageScan)
#include "tst_product_page_scan.moc"
