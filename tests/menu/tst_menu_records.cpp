/*
 * Checks the menu data classes with Qt Test: JSON literals go in, and the fields, prices, cache
 * objects and log lines that come out are compared with expected values. Where a test has a
 * namesake ending in _data, that function fills a table and the test then runs once for each row.
 * The sub-category tests give each cache its own Preferences file below a TestEnv root and look at
 * both the memory and the stored copy. The tests of time put a ManualClock in place of the shared
 * clock and move it by hand, so they never really wait. The activity tracker is one shared
 * instance, started before the first test, so what is set on it must be undone for the next one.
 */
#include "Category.h"
#include "Clock.h"
#include "DatabaseTestSupport.h"
#include "MenuSwitchGate.h"
#include "OutletMenuWindow.h"
#include "Preferences.h"
#include "Product.h"
#include "ProductSearch.h"
#include "SubCategoryCache.h"

#include <QJsonDocument>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QtTest>

#include <functional>
#include <utility>

namespace {

// Text that does not parse gives an empty object, not an error, so a typing mistake in a literal
// shows up only as missing fields.
QJsonObject obj(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// QJsonObject keeps its keys sorted, so an expected literal must list them alphabetically whatever
// the input order was: {"b":1,"a":2} comes out as {"a":2,"b":1}.
QString compact(const QJsonObject& o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Lets a list be compared with a plain text column: 3 and 4 give "3,4", and an empty list gives
// the empty string.
QString join(const QList<int>& values)
{
    QStringList parts;
    for (int v : values)
        parts.append(QString::number(v));
    return parts.join(QLatin1Char(','));
}

// One field of a product as comparable text.
QString field(const Product& p, const QString& name)
{
    const auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    if (name == QLatin1String("isAvailable"))
        return b(p.isAvailable);
    // An unset stock shows as "-1", which keeps it apart from a stock of 0.
    if (name == QLatin1String("availableStock"))
        return QString::number(p.availableStock.value_or(-1));
    if (name == QLatin1String("unitType"))
        return QString::number(p.unitType.value_or(-1));
    if (name == QLatin1String("spiceLevel"))
        return QString::number(p.spiceLevel);
    if (name == QLatin1String("allowHalfHalf"))
        return b(p.allowHalfHalf);
    if (name == QLatin1String("isCombo"))
        return b(p.isCombo);
    if (name == QLatin1String("orderTypes"))
        return join(p.orderTypes);
    if (name == QLatin1String("allergens"))
        return p.allergens.join(QLatin1Char(','));
    // Only the group names are compared here; what the groups hold is left out.
    if (name == QLatin1String("variations"))
        return p.variations.keys().join(QLatin1Char(','));
    if (name == QLatin1String("modifierGroups"))
        return QString::fromUtf8(QJsonDocument(p.modifierGroups).toJson(QJsonDocument::Compact));
    // "none" marks an unset tax type, so a row can tell it from the default the parser fills in.
    if (name == QLatin1String("taxType"))
        return p.taxType.value_or(QStringLiteral("none"));
    if (name == QLatin1String("status"))
        return p.status;
    // No row expects "?", so a field name missing from this chain fails its row instead of passing
    // unnoticed.
    return QStringLiteral("?");
}

} // namespace

// Qt Test finds the private slots by name and runs them in the order declared. A slot ending in
// _data is not a test of its own: it is called to fill the table of the slot with the same stem,
// so the two names must stay in step. The class has no fields, so only the shared clock and
// tracker could carry anything from one test to the next.
class TestMenuRecords : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the other slots, so the tracker is running by the time gate
    // and hoverIsNotActivity send their events.
    void initTestCase() { UserActivityTracker::instance().start(); }

    void readsItemJson_data();
    void readsItemJson();
    void refusesWrongKinds_data();
    void refusesWrongKinds();
    void effectivePrice_data();
    void effectivePrice();
    void cachesExtras_data();
    void cachesExtras();
    void readsCategoryAndSubCategory();
    void readsMenuWindow_data();
    void readsMenuWindow();
    void menuWindowIsCurrent_data();
    void menuWindowIsCurrent();
    void subCategoryCacheUpdates();
    void subCategoryCacheLoads();
    void subCategoryCacheReportsWriteFailure();
    void searchKeyMatchesWithinOneField_data();
    void searchKeyMatchesWithinOneField();
    void schedulerDebouncesLongQueries();
    void gate_data();
    void gate();
    void hoverIsNotActivity();
};

// The second column is a name understood by field(), the third the text it must return. The rows
// pin down which values are converted, which are replaced by a default and which are ignored.
void TestMenuRecords::readsItemJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    // The text "1" does not count as available although the number 1 does, and a missing key means
    // available; the three cases must stay distinct.
    QTest::newRow("available as text 1") << QByteArray(R"({"is_available":"1"})") << "isAvailable"
                                         << "false";
    QTest::newRow("available missing") << QByteArray("{}") << "isAvailable"
                                       << "true";
    QTest::newRow("available 1") << QByteArray(R"({"is_available":1})") << "isAvailable"
                                 << "true";
    // Qt's JSON model keeps 5.0 as the integer 5, so only a real fraction is
    // told apart from a whole number.
    QTest::newRow("stock with fraction")
        << QByteArray(R"({"available_stock":5.5})") << "availableStock"
        << "0";
    QTest::newRow("stock whole") << QByteArray(R"({"available_stock":5})") << "availableStock"
                                 << "5";
    QTest::newRow("stock text") << QByteArray(R"({"available_stock":"7"})") << "availableStock"
                                << "7";
    // A fraction is replaced, not rounded: 2.5 gives unit type 1, whereas the stock of 5.5 above
    // gives 0, so the two fields have different fallbacks.
    QTest::newRow("unit type with fraction") << QByteArray(R"({"unit_type":2.5})") << "unitType"
                                             << "1";
    QTest::newRow("unit type text") << QByteArray(R"({"unit_type":"2"})") << "unitType"
                                    << "2";
    // The level is clamped to 0 to 5, so 9 becomes 5 and, in the next row, -1 becomes 0.
    QTest::newRow("spice above 5") << QByteArray(R"({"spice_level":9})") << "spiceLevel"
                                   << "5";
    QTest::newRow("spice negative") << QByteArray(R"({"spice_level":-1})") << "spiceLevel"
                                    << "0";
    QTest::newRow("spice text") << QByteArray(R"({"spice_level":"3"})") << "spiceLevel"
                                << "3";
    // The text "1" turns half-half on but leaves the combo flag below off, so the two flags cannot
    // share one conversion rule.
    QTest::newRow("half-half text 1") << QByteArray(R"({"allow_half_half":"1"})") << "allowHalfHalf"
                                      << "true";
    QTest::newRow("combo text 1") << QByteArray(R"({"is_combo":"1"})") << "isCombo"
                                  << "false";
    QTest::newRow("combo 1") << QByteArray(R"({"is_combo":1})") << "isCombo"
                             << "true";
    // Text that holds a number is converted, so "10" is kept as 10, while "x" and 0 are dropped
    // without refusing the item.
    QTest::newRow("order types") << QByteArray(R"({"order_types":[5,"10","x",0]})") << "orderTypes"
                                 << "5,10";
    // The text is split at commas and each part trimmed and put in lower case; the blank middle
    // part disappears, leaving two entries.
    QTest::newRow("allergens text") << QByteArray(R"({"allergens":"nuts, ,Milk "})") << "allergens"
                                    << "nuts,milk";
    // A bare list has no group name, so it is filed under "default". A null, in the next row,
    // makes no group at all.
    QTest::newRow("variations list")
        << QByteArray(R"({"variations":[{"name":"S"}]})") << "variations"
        << "default";
    QTest::newRow("variations null") << QByteArray(R"({"variations":null})") << "variations"
                                     << "";
    // The group with status 10 goes as a whole. In the other one the modifier with status 0 goes,
    // the one with status 5 stays, and the 7, which is not an object and has no status, is passed
    // through untouched.
    QTest::newRow("inactive modifiers dropped") << QByteArray(
        R"({"modifierGroups":[{"status":10},{"status":"active","modifiers":[{"status":0},{"status":5},7]}]})")
                                                << "modifierGroups"
                                                << R"([{"modifiers":[{"status":5},7],"status":"active"}])";
    QTest::newRow("tax type missing") << QByteArray("{}") << "taxType"
                                      << "inclusive";
    QTest::newRow("status number") << QByteArray(R"({"status":5})") << "status"
                                   << "5";
    // Only the exact key is read; near keys, in any case or letters, and of
    // any kind, are passed over.
    QTest::newRow("status among near keys") << QByteArray(
        R"({"Status":"10","status ":"x","statu":"y","sta":"z","stàtus":"w","":"v","status":5})")
                                            << "status"
                                            << "5";
    QTest::newRow("only near keys")
        << QByteArray(R"({"Status":10,"statuses":"1","s":"2"})") << "status"
        << "";
    // A wrong kind matters only under the exact key: "Name":5 is ignored here, while "name":5
    // makes refusesWrongKinds expect a refusal.
    QTest::newRow("near keys of the wrong kind")
        << QByteArray(R"({"Name":5,"addon":{},"Addons":1,"is_available ":0,"is_availabl":0})")
        << "isAvailable"
        << "true";
}

// The item must be read successfully in each row; the value is checked only after that.
void TestMenuRecords::readsItemJson()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    QString error;
    const auto p = Product::fromJson(QJsonDocument::fromJson(json).object(), &error);
    // Has to come before the dereference below, and prints the parser's own message when a row is
    // refused.
    QVERIFY2(p, qPrintable(error));
    // The leading :: is needed because QFETCH has declared a local variable called field, which
    // hides the function.
    QCOMPARE(::field(*p, field), expected);
}

void TestMenuRecords::refusesWrongKinds_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("name number") << QByteArray(R"({"name":5})");
    QTest::newRow("addons object") << QByteArray(R"({"addons":{}})");
    QTest::newRow("kitchen id fraction") << QByteArray(R"({"kitchen_id":2.5})");
    // A list directly under "variations" is accepted, but once it is an object each group in it
    // has to be a list, which 1 is not.
    QTest::newRow("variation group not a list") << QByteArray(R"({"variations":{"Size":1}})");
    QTest::newRow("section prices list") << QByteArray(R"({"section_prices":[]})");
    QTest::newRow("attribute not an object") << QByteArray(R"({"itemAttributes":[1]})");
}

void TestMenuRecords::refusesWrongKinds()
{
    QFETCH(QByteArray, json);
    QString error;
    QVERIFY(!Product::fromJson(QJsonDocument::fromJson(json).object(), &error));
    // The caller must get a reason along with the refusal, so an empty message fails too.
    QVERIFY(!error.isEmpty());
}

// The item's own price is 100 in each row, so an expected 100 means that no special price was
// used. The last column is a piece of the log line that tells which source was chosen; left empty,
// it demands that nothing is logged.
void TestMenuRecords::effectivePrice_data()
{
    QTest::addColumn<QByteArray>("prices"); // outlet_prices and section_prices of the item
    QTest::addColumn<int>("orderType"); // -1: none
    QTest::addColumn<int>("section"); // -1: none
    QTest::addColumn<double>("expected");
    QTest::addColumn<QString>("line");
    // Both keys fit the order type, and the one ending in the requested section 3 wins with 70
    // over the general one ending in 0 with 80.
    QTest::newRow("outlet exact") << QByteArray(
        R"({"outlet_prices":{"0:takeaway:3":70,"0:takeaway:0":80}})")
                                  << 10 << 3 << 70.0 << "[OutletPrice:model]";
    // Section 3 has no key of its own, so the key ending in 0 is used, and its text "80" is read
    // as a number.
    QTest::newRow("outlet no-section key")
        << QByteArray(R"({"outlet_prices":{"0:takeaway:0":"80"}})") << 10 << 3 << 80.0
        << "[OutletPrice:model]";
    QTest::newRow("outlet section 0") << QByteArray(R"({"outlet_prices":{"0:delivery:0":65}})") << 5
                                      << -1 << 65.0 << "[OutletPrice:model]";
    // The key is found but its value is no number: the price goes back to 100, yet the outlet
    // source is still the one logged.
    QTest::newRow("outlet text not a number")
        << QByteArray(R"({"outlet_prices":{"0:takeaway:0":"abc"}})") << 10 << 0 << 100.0
        << "[OutletPrice:model]";
    // Order types 15 and 20 both take the dine_in price; 20 also shows that the price may be text.
    QTest::newRow("order type 15 dine in") << QByteArray(R"({"section_prices":{"dine_in":90}})")
                                           << 15 << -1 << 90.0 << "[SectionPrice:model]";
    QTest::newRow("order type 20 dine in") << QByteArray(R"({"section_prices":{"dine_in":"90"}})")
                                           << 20 << -1 << 90.0 << "[SectionPrice:model]";
    // With order type 99 neither the outlet price of 80 nor the takeaway price of 60 applies, but
    // the section list is still searched, and the entry with id 2 gives 75.
    QTest::newRow("99 skips outlet, takes section") << QByteArray(
        R"({"outlet_prices":{"0:takeaway:0":80},"section_prices":{"sections":[{"id":2,"price":"75"}],"takeaway":60}})")
                                                    << 99 << 2 << 75.0 << "[SectionPrice:model]";
    QTest::newRow("99 no section no match")
        << QByteArray(R"({"section_prices":{"takeaway":60}})") << 99 << -1 << 100.0 << "no match";
    QTest::newRow("section id as text")
        << QByteArray(R"({"section_prices":{"sections":[{"id":"4","price":44}]}})") << 10 << 4
        << 44.0 << "[SectionPrice:model]";
    // "sections" may also be an object with the section id as key, here "3", instead of a list of
    // entries.
    QTest::newRow("sections keyed by id")
        << QByteArray(R"({"section_prices":{"sections":{"3":55}}})") << 10 << 3 << 55.0
        << "[SectionPrice:model]";
    // In a list of bare numbers the position stands for the section id, so section 2 takes the
    // third element, 22. The null only fills position 0.
    QTest::newRow("sections by index")
        << QByteArray(R"({"section_prices":{"sections":[null,11,22]}})") << 10 << 2 << 22.0
        << "[SectionPrice:model]";
    QTest::newRow("section price not a number")
        << QByteArray(R"({"section_prices":{"sections":{"3":"abc"}}})") << 10 << 3 << 100.0
        << "[SectionPrice:model]";
    QTest::newRow("order-type price not a number")
        << QByteArray(R"({"section_prices":{"takeaway":"n/a"}})") << 10 << -1 << 100.0
        << "[SectionPrice:model]";
    // An item without either price table must not log anything, not even "no match".
    QTest::newRow("no prices") << QByteArray("{}") << 10 << 3 << 100.0 << "";
}

void TestMenuRecords::effectivePrice()
{
    QFETCH(QByteArray, prices);
    QFETCH(int, orderType);
    QFETCH(int, section);
    QFETCH(double, expected);
    QFETCH(QString, line);
    // The row supplies only the price tables; the name and the base price of 100, given as text,
    // are added to each item here.
    QJsonObject json = QJsonDocument::fromJson(prices).object();
    json.insert(QStringLiteral("name"), QStringLiteral("Paneer"));
    json.insert(QStringLiteral("flat_price"), QStringLiteral("100"));
    const auto p = Product::fromJson(json);
    QVERIFY(p);
    // Created after the item is read, so the row that demands an empty log judges the price lookup
    // alone.
    LogCapture log;
    const double price
        = p->getEffectivePrice(orderType < 0 ? std::nullopt : std::optional<int>(orderType),
            section < 0 ? std::nullopt : std::optional<int>(section));
    QCOMPARE(price, expected);
    if (line.isEmpty())
        QVERIFY(log.lines().isEmpty());
    else
        QVERIFY2(log.contains(line), qPrintable(line));
}

// The stored column is the exact cache text, or "null" when there is nothing worth storing.
void TestMenuRecords::cachesExtras_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("stored");
    // Calories of 0 are a real value and are stored, unlike a spice level of 0 or a false
    // price_by_choice in the next row, which count as nothing. "data" is present even without
    // extras.
    QTest::newRow("only calories 0")
        << QByteArray(R"({"calories":0})") << R"({"calories":0,"data":[]})";
    QTest::newRow("nothing") << QByteArray(R"({"spice_level":0,"price_by_choice":false})")
                             << "null";
    // 3e9 lies above the largest int, 2147483647, so it is dropped instead of being wrapped, and
    // with nothing else set no cache object is made.
    QTest::newRow("calories beyond an int") << QByteArray(R"({"calories":3e9})") << "null";
    QTest::newRow("calories beyond 64 bits") << QByteArray(R"({"calories":1e300})") << "null";
    // Values are stored in their cleaned form: "2" becomes 2, "true" becomes 1, " rice " loses its
    // blanks and "Soy" its capital. The extras list moves to "data".
    QTest::newRow("everything")
        << QByteArray(
               R"({"extras":[{"id":1}],"spice_level":"2","price_by_choice":"true","allow_half_half":1,"ingredients":" rice ","allergens":["Soy"]})")
        << R"({"allergens":["soy"],"allow_half_half":1,"data":[{"id":1}],"ingredients":"rice","price_by_choice":1,"spice_level":2})";
}

void TestMenuRecords::cachesExtras()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, stored);
    const auto p = Product::fromJson(QJsonDocument::fromJson(json).object());
    QVERIFY(p);
    const auto cache = p->cacheExtrasJson();
    // An unset cache is compared as the text "null", and the readers below are given it as well,
    // so they must cope with a product that stored nothing.
    QCOMPARE(cache ? compact(*cache) : QStringLiteral("null"), stored);
    // Read back, the attributes are the product's own.
    QCOMPARE(Product::spiceFromCache(cache), p->spiceLevel);
    QCOMPARE(Product::caloriesFromCache(cache), p->calories);
    QCOMPARE(Product::allergensFromCache(cache), p->allergens);
    QCOMPARE(Product::halfHalfFromCache(cache), p->allowHalfHalf);
}

// Covers the small readers in one go: the price-by-choice flag from the cache, a category with its
// lenient and strict fields, and a sub-category there and back.
void TestMenuRecords::readsCategoryAndSubCategory()
{
    // A stored "price_by_choice" of 0 is never read back as false.
    QCOMPARE(Product::priceByChoiceFromCache(obj(R"({"price_by_choice":0})")), std::nullopt);
    QCOMPARE(Product::priceByChoiceFromCache(obj(R"({"price_by_choice":"1"})")), true);

    LogCapture log;
    // The numeric id becomes text and the textual order a number, so one record checks both
    // directions of conversion.
    const auto c = Category::fromJson(
        obj(R"({"id":12,"name":"Soups","display_order":"3","tax_group":{"id":1}})"));
    QVERIFY(c);
    QCOMPARE(c->id, QStringLiteral("12"));
    QCOMPARE(c->displayOrder, 3);
    QVERIFY(c->taxGroup);
    QVERIFY(log.contains(QStringLiteral("Converting JSON to Category: Soups")));
    // An unreadable order falls back to 0, while the text "7" as tax_group_id in the next check
    // refuses the whole category.
    QCOMPARE(Category::fromJson(obj(R"({"display_order":"x"})"))->displayOrder, 0);
    QVERIFY(!Category::fromJson(obj(R"({"tax_group_id":"7"})")));
    QVERIFY(!Category::fromJson(obj(R"({"thumb":1})")));

    // Without an "order" the sub-category gets 1, and without a kitchen it stays unset; toJson
    // then writes the kitchen as an explicit null instead of leaving the key out.
    const SubCategoryInfo s = SubCategoryInfo::fromJson(obj(R"({"id":"4","name":"Hot"})"));
    QCOMPARE(s.id, 4);
    QCOMPARE(s.order, 1);
    QCOMPARE(s.kitchenId, std::nullopt);
    QCOMPARE(compact(s.toJson()),
        QStringLiteral(R"({"id":4,"kitchen_id":null,"name":"Hot","order":1})"));
}

// A window is read more strictly than an item: ids must be JSON numbers, and one bad entry refuses
// the whole window. Items are compared only for rows that are read.
void TestMenuRecords::readsMenuWindow_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<QString>("items");
    // 4.0 passes as the whole number 4, but the text "4" two rows below does not.
    QTest::newRow("items") << QByteArray(R"({"id":1,"name":"Lunch","item_ids":[3,4.0]})") << true
                           << "3,4";
    QTest::newRow("items missing") << QByteArray(R"({"id":1})") << true << "";
    QTest::newRow("item id as text") << QByteArray(R"({"id":1,"item_ids":[3,"4"]})") << false << "";
    QTest::newRow("items not a list") << QByteArray(R"({"id":1,"item_ids":"3"})") << false << "";
    QTest::newRow("id missing") << QByteArray(R"({"item_ids":[]})") << false << "";
    QTest::newRow("id as text") << QByteArray(R"({"id":"1"})") << false << "";
    // An id of 2147483647.5 is still accepted, while 2147483648, the first whole number too large
    // for an int, is refused in the next row.
    QTest::newRow("the ints' ends")
        << QByteArray(R"({"id":2147483647.5,"item_ids":[-2147483648]})") << true << "-2147483648";
    QTest::newRow("id beyond an int") << QByteArray(R"({"id":2147483648})") << false << "";
    QTest::newRow("item id beyond an int")
        << QByteArray(R"({"id":1,"item_ids":[3e9]})") << false << "";
}

// A refused row ends at the early return, as there is no window to look into. The others must also
// survive toJson and fromJson and compare equal to the original.
void TestMenuRecords::readsMenuWindow()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, reads);
    QFETCH(QString, items);
    const auto w = OutletMenuWindow::fromJson(QJsonDocument::fromJson(json).object());
    QCOMPARE(bool(w), reads);
    if (!w)
        return;
    QCOMPARE(join(w->itemIds), items);
    QCOMPARE(*OutletMenuWindow::fromJson(w->toJson()), *w);
}

// The start belongs to the window and the end does not. A start later than the end means the
// window runs over midnight: 22:00 to 02:00 holds 23:00 and 01:00 but neither 12:00 nor 02:00
// itself.
void TestMenuRecords::menuWindowIsCurrent_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QTime>("at");
    QTest::addColumn<bool>("current");
    QTest::newRow("over midnight, after") << "22:00:00"
                                          << "02:00:00" << QTime(1, 0) << true;
    QTest::newRow("over midnight, before") << "22:00:00"
                                           << "02:00:00" << QTime(23, 0) << true;
    QTest::newRow("over midnight, midday") << "22:00:00"
                                           << "02:00:00" << QTime(12, 0) << false;
    QTest::newRow("over midnight, at end") << "22:00:00"
                                           << "02:00:00" << QTime(2, 0) << false;
    QTest::newRow("short form at start") << "7:00"
                                         << "11:00" << QTime(7, 0) << true;
    // Shows why the times must be parsed first: compared as text, "7:00" sorts after "11:00",
    // which would look like a window over midnight, and 06:59:59 would then count as inside.
    QTest::newRow("short form before start") << "7:00"
                                             << "11:00" << QTime(6, 59, 59) << false;
    QTest::newRow("mixed forms") << "07:00:00"
                                 << "9:30" << QTime(9, 29) << true;
    // A time that cannot be read makes the window not current, and so does the missing end in the
    // next row.
    QTest::newRow("unreadable") << "seven"
                                << "11:00" << QTime(8, 0) << false;
    QTest::newRow("no end") << "07:00:00"
                            << "" << QTime(8, 0) << false;
}

void TestMenuRecords::menuWindowIsCurrent()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QTime, at);
    QFETCH(bool, current);
    OutletMenuWindow w;
    w.startTime = start;
    // An empty column means that the window has no end, so endTime is left unset instead of being
    // given an empty text.
    if (!end.isEmpty())
        w.endTime = end;
    QCOMPARE(w.isCurrentAt(at), current);
    QCOMPARE(OutletMenuWindow::parseTime(QStringLiteral("7:00")), QTime(7, 0, 0));
    // Hours, minutes and seconds are padded to two digits, so 7:05:09 becomes "07:05:09".
    QCOMPARE(OutletMenuWindow::_timeOfDay(QDateTime(QDate(2026, 3, 1), QTime(7, 5, 9))),
        QStringLiteral("07:05:09"));
}

// Takes one cache through three category answers. Each answer replaces the whole content, and the
// test compares the memory, the version and the copy on disk after it.
void TestMenuRecords::subCategoryCacheUpdates()
{
    TestEnv env;
    Preferences prefs(env.root() + QStringLiteral("/prefs.json"));
    // A category answer comes in the middle of a pull: its copy is written
    // by the store's writer, never while the caller waits.
    QList<std::function<void()>> writes;
    // Jobs are collected instead of run, so the test decides when the disk is written and can look
    // at the state in between.
    prefs.setWriteRunner([&](std::function<void()> job) { writes << std::move(job); });
    // Opens the file through a second Preferences, because prefs itself might answer from memory
    // before anything has been written. A file that cannot be loaded counts as empty text.
    const auto onDisk = [&] {
        Preferences reopened(prefs.filePath());
        return reopened.load() ? reopened.getString(SubCategoryCache::kStorageKey) : QString();
    };
    const auto written = [&] {
        QVERIFY2(!writes.isEmpty(), "the copy was written at once");
        // The list is emptied before the jobs run, so no job runs twice and a job that queued
        // another would not change the list being walked.
        for (const auto& job : std::exchange(writes, {}))
            job();
    };
    SubCategoryCache cache(&prefs);
    QSignalSpy spy(&cache, &SubCategoryCache::versionChanged);
    // Category 12 appears twice, once with a number and once with a text id. Both are the same
    // key, and the later entry replaces the earlier one instead of being merged with it.
    cache.updateFromCategoriesJson(QJsonDocument::fromJson(R"([
        {"id":12,"sub_categories":[{"id":3,"name":"C","order":3},{"id":0,"name":"zero"},
            {"id":"x","name":"bad"},{"id":4,"name":""},{"id":5,"name":"NoOrder"},{"id":"6","name":"Two","order":"2"}]},
        {"id":"12","sub_categories":[{"id":7,"name":"Later wins"}]},
        {"id":13,"sub_categories":[]},
        {"id":14},
        {"id":15,"sub_categories":[{"id":0,"name":"only bad"}]}
    ])")
                                       .array());
    // One answer means one version step and one signal, however many categories it holds.
    QCOMPARE(cache.version(), 1);
    QCOMPARE(spy.count(), 1);
    QVERIFY(onDisk().isEmpty());
    written();
    QVERIFY(onDisk().contains(QLatin1String("Later wins")));
    const auto list = cache.forCategory(QStringLiteral("12"));
    QCOMPARE(list.size(), 1);
    QCOMPARE(list[0].name, QStringLiteral("Later wins"));
    QVERIFY(cache.forCategory(QStringLiteral("13")).isEmpty());
    QVERIFY(cache.forCategory(QStringLiteral("15")).isEmpty());

    // The same category without the later duplicate. Id 0, the id "x" and the empty name are
    // dropped; the three left are sorted by order, where NoOrder has none and gets 1, ahead of Two
    // with 2 and C with 3.
    cache.updateFromCategoriesJson(QJsonDocument::fromJson(R"([
        {"id":12,"sub_categories":[{"id":3,"name":"C","order":3},{"id":0,"name":"zero"},
            {"id":"x","name":"bad"},{"id":4,"name":""},{"id":5,"name":"NoOrder"},{"id":"6","name":"Two","order":"2"}]}
    ])")
                                       .array());
    QStringList names;
    for (const SubCategoryInfo& s : cache.forCategory(QStringLiteral("12")))
        names.append(s.name);
    QCOMPARE(names, QStringList({ "NoOrder", "Two", "C" }));
    written();
    QCOMPARE(onDisk(),
        QStringLiteral(R"({"12":[{"id":5,"kitchen_id":null,"name":"NoOrder","order":1},)"
                       R"({"id":6,"kitchen_id":null,"name":"Two","order":2},)"
                       R"({"id":3,"kitchen_id":null,"name":"C","order":3}]})"));

    // After a restart the stored copy comes back in stored order.
    SubCategoryCache restarted(&prefs);
    restarted.load();
    // A new cache starts at version 0, so 1 shows that the load counted as a replacement.
    QCOMPARE(restarted.version(), 1);
    QCOMPARE(restarted.forCategory(QStringLiteral("12")).size(), 3);
    QCOMPARE(restarted.forCategory(QStringLiteral("12"))[1].name, QStringLiteral("Two"));

    // An answer without sub-categories empties the cache and the stored copy.
    cache.updateFromCategoriesJson(QJsonDocument::fromJson(R"([{"id":12}])").array());
    QVERIFY(cache.forCategory(QStringLiteral("12")).isEmpty());
    written();
    // The stored text becomes an empty object, so a later load empties the cache and does not
    // bring back old entries.
    QCOMPARE(onDisk(), QStringLiteral("{}"));
}

// The version tells whether a load replaced the content: nothing stored leaves it at 0, an empty
// object raises it from 1 to 2 and empties the cache, and unreadable text leaves it at 2 and only
// logs.
void TestMenuRecords::subCategoryCacheLoads()
{
    TestEnv env;
    Preferences prefs(env.root() + QStringLiteral("/prefs.json"));
    SubCategoryCache cache(&prefs);
    cache.load(); // nothing stored
    QCOMPARE(cache.version(), 0);
    cache.updateFromCategoriesJson(
        QJsonDocument::fromJson(R"([{"id":1,"sub_categories":[{"id":2,"name":"A"}]}])").array());
    QCOMPARE(cache.version(), 1);

    // Writes the stored copy behind the cache's back, so the cache still holds category 1 until
    // load is called.
    prefs.setString(SubCategoryCache::kStorageKey, QStringLiteral("{}"));
    cache.load();
    QCOMPARE(cache.version(), 2);
    QVERIFY(cache.forCategory(QStringLiteral("1")).isEmpty());

    prefs.setString(SubCategoryCache::kStorageKey, QStringLiteral("not json"));
    LogCapture log;
    cache.load();
    QCOMPARE(cache.version(), 2);
    QVERIFY(log.contains(QStringLiteral("SubCategoryCache: could not load: ")));
}

// Makes the write fail by using an ordinary file as the parent folder of prefs.json, then checks
// that the failure is logged and the new data is still served from memory.
void TestMenuRecords::subCategoryCacheReportsWriteFailure()
{
    TestEnv env;
    QFile blocker(env.root() + QStringLiteral("/not-a-folder"));
    // Opening for writing creates the file, which has to exist for the path below it to be
    // impossible.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Preferences prefs(blocker.fileName() + QStringLiteral("/prefs.json"));
    SubCategoryCache cache(&prefs);
    LogCapture log;
    cache.updateFromCategoriesJson(
        QJsonDocument::fromJson(R"([{"id":1,"sub_categories":[{"id":2,"name":"A"}]}])").array());
    // Must come before the events are processed: only after the write has ended is its outcome in
    // the queue to be delivered.
    prefs.waitForWrites();
    QCoreApplication::processEvents(); // the write's outcome is posted back
    QVERIFY(log.contains(QStringLiteral("⚠️ SubCategoryCache: could not persist: ")));
    // The cache in memory stays as replaced.
    QCOMPARE(cache.forCategory(QStringLiteral("1")).size(), 1);
    QCOMPARE(cache.version(), 1);
}

// The rows go through the six searchable fields and then through matches that must not happen
// because they run from one field into the next.
void TestMenuRecords::searchKeyMatchesWithinOneField_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("found");
    QTest::newRow("name, any case") << "paneer" << true;
    QTest::newRow("description") << "cottage" << true;
    QTest::newRow("barcode") << "8901" << true;
    QTest::newRow("short code") << "pt1" << true;
    QTest::newRow("plu") << "40123" << true;
    QTest::newRow("sku") << "sku-77" << true;
    // This would match if the fields were joined directly, and the next query if they were joined
    // with a blank.
    QTest::newRow("spans name and description") << "tikkacottage" << false;
    QTest::newRow("spans with a blank") << "tikka cottage" << false;
    QTest::newRow("empty matches all") << "" << true;
}

void TestMenuRecords::searchKeyMatchesWithinOneField()
{
    QFETCH(QString, query);
    QFETCH(bool, found);
    const auto p = Product::fromJson(obj(R"({"name":"Paneer Tikka","description":"Cottage cheese",
        "barcode":"8901","short_code":"PT1","plu_code":"40123","sku":"SKU-77"})"));
    QVERIFY(p);
    QCOMPARE(ProductSearch::matches(*p, query), found);
    // The fields are joined with the control character U+0001, which none of the queries contains,
    // so a match cannot run across the border between two fields.
    const QChar sep(0x0001);
    QCOMPARE(ProductSearch::keyOf(*p),
        QStringLiteral("paneer tikka") + sep + "cottage cheese" + sep + "8901" + sep + "pt1" + sep
            + "40123" + sep + "sku-77");
    // A changed copy gets its own key.
    Product copy = *p;
    // The key of the original has already been asked for, so a key remembered from it and copied
    // along would still begin with "paneer".
    copy.name = QStringLiteral("Dal");
    QVERIFY(ProductSearch::keyOf(copy).startsWith(QStringLiteral("dal")));
}

// A single character is searched at once, while a longer query waits until 250 ms have passed
// without a change. Each change starts the wait again and only the last query is run.
void TestMenuRecords::schedulerDebouncesLongQueries()
{
    ManualClock clock(QDateTime(QDate(2026, 3, 1), QTime(12, 0)));
    // Set before the scheduler is built and used, so that its waiting runs on the manual clock.
    Clock::setInstance(&clock);
    QStringList calls;
    SearchScheduler scheduler([&](const QString& q) { calls.append(q); });

    scheduler.queryChanged(QStringLiteral("p"));
    QCOMPARE(calls, QStringList { "p" });
    clock.advance(80);
    scheduler.queryChanged(QStringLiteral("pa"));
    clock.advance(80);
    scheduler.queryChanged(QStringLiteral("pan"));
    // "pan" was entered at 160 ms, so it is due at 410 ms. This stops at 409, where nothing may
    // have run, and the next step of 1 ms sets it off; "pa" never runs.
    clock.advance(249);
    QCOMPARE(calls, QStringList { "p" });
    clock.advance(1);
    QCOMPARE(calls, (QStringList { "p", "pan" }));

    // Clearing cancels a pending search and runs at once.
    scheduler.queryChanged(QStringLiteral("dal"));
    clock.advance(100);
    scheduler.queryChanged(QString());
    QCOMPARE(calls, (QStringList { "p", "pan", "" }));
    // "dal" had 150 ms left when the query was cleared. Going far past that shows that it was
    // cancelled and not merely delayed.
    clock.advance(1000);
    QCOMPARE(calls, (QStringList { "p", "pan", "" }));
    QCOMPARE(clock.pendingTimers(), 0);
    // The clock is a local variable, so the shared pointer to it has to be cleared before it is
    // destroyed.
    Clock::setInstance(nullptr);
}

// The rows sit at or near the limits of the decision. In each of them waitedS must be at least
// idleS, because gate moves the clock by the difference before the key press.
void TestMenuRecords::gate_data()
{
    QTest::addColumn<bool>("dialogOpen");
    QTest::addColumn<bool>("cartEmpty");
    QTest::addColumn<int>("waitedS");
    QTest::addColumn<int>("idleS");
    QTest::addColumn<bool>("applies");
    // With a dialog open, being idle is not enough even after 600 s; in the next row 900 s of
    // waiting is, even with a key just pressed and lines in the cart.
    QTest::newRow("dialog, 600 s waited, idle") << true << true << 600 << 600 << false;
    QTest::newRow("dialog, 900 s waited, typing") << true << false << 900 << 0 << true;
    // Without a dialog, 300 s of waiting outweighs current activity, and 299 s does not.
    QTest::newRow("no dialog, 300 s waited, working") << false << false << 300 << 0 << true;
    QTest::newRow("no dialog, 299 s waited, working") << false << false << 299 << 0 << false;
    QTest::newRow("empty cart, 3 s idle") << false << true << 5 << 3 << true;
    QTest::newRow("empty cart, 2 s idle") << false << true << 5 << 2 << false;
    QTest::newRow("lines, 3 s idle") << false << false << 20 << 3 << false;
    QTest::newRow("lines, 10 s idle") << false << false << 20 << 10 << true;
}

// Replays a row on the manual clock: the change becomes pending, a key is pressed, time passes,
// and the gate is asked. With 20 s waited and 10 s idle the key comes 10 s after the start and the
// check 10 s later.
void TestMenuRecords::gate()
{
    QFETCH(bool, dialogOpen);
    QFETCH(bool, cartEmpty);
    QFETCH(int, waitedS);
    QFETCH(int, idleS);
    QFETCH(bool, applies);
    ManualClock clock(QDateTime(QDate(2026, 3, 1), QTime(12, 0)));
    Clock::setInstance(&clock);
    UserActivityTracker& tracker = UserActivityTracker::instance();
    // The answer is captured by value because the tracker keeps the probe beyond this statement.
    tracker.setOverlayProbe([dialogOpen] { return dialogOpen; });
    const QDateTime pendingSince = clock.now();
    // The last key press idleS seconds before the check.
    clock.advance(qint64(waitedS - idleS) * 1000);
    // A plain object is enough as the receiver; the event only has to be sent through the
    // application.
    QObject target;
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(&target, &key);
    clock.advance(qint64(idleS) * 1000);
    QCOMPARE(MenuSwitchGate::canApplyNow(cartEmpty, pendingSince), applies);
    // The tracker outlives this row, so the probe is removed lest its answer reach a later test.
    tracker.setOverlayProbe({});
    Clock::setInstance(nullptr);
}

// Idle time may only be reset by deliberate input: hovering and moving the mouse with no button
// down leave it running, a repeated key or a drag sets it back to 0.
void TestMenuRecords::hoverIsNotActivity()
{
    ManualClock clock(QDateTime(QDate(2026, 3, 1), QTime(12, 0)));
    Clock::setInstance(&clock);
    UserActivityTracker& tracker = UserActivityTracker::instance();
    QObject target;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    // Gives the idle time a known start on this clock, so the 20000 ms below are exact.
    QCoreApplication::sendEvent(&target, &press);
    clock.advance(20000);

    QHoverEvent hover(QEvent::HoverMove, QPointF(5, 5), QPointF(5, 5), QPointF(4, 4));
    QCoreApplication::sendEvent(&target, &hover);
    QMouseEvent move(QEvent::MouseMove, QPointF(6, 6), QPointF(6, 6), Qt::NoButton, Qt::NoButton,
        Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &move);
    QCOMPARE(tracker.idleForMs(), 20000);

    // The last argument marks the event as auto-repeat: a key that is held down still counts as
    // activity.
    QKeyEvent held(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(&target, &held);
    QCOMPARE(tracker.idleForMs(), 0);

    // Without this step the idle time would already be 0, and the drag could not be seen to reset
    // it.
    clock.advance(5000);
    // A move event carries no button of its own, so the held left button is in the second button
    // argument; that is the difference from the move above.
    QMouseEvent drag(QEvent::MouseMove, QPointF(7, 7), QPointF(7, 7), Qt::NoButton, Qt::LeftButton,
        Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &drag);
    QCOMPARE(tracker.idleForMs(), 0);
    Clock::setInstance(nullptr);
}

// Generates main(). The include after it brings in the moc code, which is needed here because the
// Q_OBJECT class is declared in a .cpp and not in a header.
QTEST_MAIN(TestMenuRecords)
#include "tst_menu_records.moc"
