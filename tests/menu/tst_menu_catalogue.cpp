/*
 * Runs the menu catalogue against a fresh fixture database for each test, checking four things
 * that must agree: the conversion between menu products and stored rows, the store's own pages and
 * code lookups, the in-memory index, and the scan codes taken from that index. Most tests write
 * rows to the products box or save through the store, then ask the store or the index and compare
 * ids or names in order. The index is built on a pool thread and swapped in later, so a test has
 * to wait for isCurrent() or the built signal before reading it after a full save or a rebuild.
 * Gated builders hold such builds back, which lets the swap tests look at the index while a newer
 * one is still being made.
 */
#include "CatalogueStore.h"
#include "Clock.h"
#include "DatabaseTestSupport.h"
#include "MenuCatalogueIndex.h"
#include "MenuStore.h"
#include "ProductSearch.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSemaphore>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <QtTest>

#include <algorithm>
#include <atomic>

namespace {

// Makes a minimal stored row whose price and codes follow from the id, so a test can look a
// product up without setting anything: id 3 gives price 13.0, barcode B3, short code S3, PLU P3
// and SKU K3. The availability flag is written as 1 or 0 because StoredProduct::fromDatabase
// refuses a boolean there.
QVariantMap row(
    qint64 id, qint64 category, const QString& name, int sortOrder, bool available = true)
{
    return { { QStringLiteral("id"), id }, { QStringLiteral("category_id"), category },
        { QStringLiteral("name"), name }, { QStringLiteral("base_price"), 10.0 + double(id) },
        { QStringLiteral("is_available"), available ? 1 : 0 },
        { QStringLiteral("sort_order"), sortOrder },
        { QStringLiteral("barcode"), QStringLiteral("B%1").arg(id) },
        { QStringLiteral("short_code"), QStringLiteral("S%1").arg(id) },
        { QStringLiteral("plu_code"), QStringLiteral("P%1").arg(id) },
        { QStringLiteral("sku"), QStringLiteral("K%1").arg(id) },
        { QStringLiteral("created_at"), QStringLiteral("2026-03-01T09:00:00.000") } };
}

// Turns the numeric ids of stored rows into text, since the index's products carry their ids as
// strings. Both overloads keep the order of the list, so comparing their results checks the
// sorting as well as the content.
QStringList ids(const QList<StoredProduct>& rows)
{
    QStringList out;
    for (const StoredProduct& r : rows)
        out.append(QString::number(r.id));
    return out;
}

QStringList ids(const QList<MenuCatalogueIndex::ProductPtr>& products)
{
    QStringList out;
    for (const auto& p : products)
        out.append(p->id);
    return out;
}

// Index builds that each wait for their own gate, so a test decides when
// (and in what order) the workers finish. Opened wide when dropped, so no
// worker is left waiting after a failed test. Builds that run at the same
// time start in no fixed order, so those take the gate of their first row's
// id less one: the build of a catalogue whose first product is 3 waits at
// gate 2.
class BuildGates {
public:
    // Also sets the size of the thread pool in initTestCase(), so raising it raises the number of
    // threads asked for there.
    static constexpr int kGates = 8;
    BuildGates()
        : m_state(std::make_shared<State>())
    {
    }
    // The permits go to the shared state, which a waiting worker still holds through its own copy
    // of the builder. A thousand for each gate is far more than the builds a test starts.
    ~BuildGates()
    {
        for (QSemaphore& gate : m_state->gates)
            gate.release(1000);
    }
    // Adds one permit, which lets one build through. Permits are kept, so a gate may be opened
    // before its build arrives and that build then passes without waiting. The number is used as
    // an array index unchecked and must be from 0 to 7.
    void open(int build) { m_state->gates[build].release(); }
    // Counts builds that have entered the builder, including those still held at a gate. A test
    // waits on it to know that a build has already been given its rows.
    int started() const { return m_state->started.load(); }
    MenuCatalogueIndex::Builder builder(bool byFirstRow = false) const
    {
        // The state is captured by shared pointer and not through this, because a worker can still
        // be inside the builder when the BuildGates object of a finished test is gone.
        return [state = m_state, byFirstRow](const MenuCatalogueIndexData::Rows& rows, const QDateTime& now) {
            // The counter goes up in both modes, so started() stays right when gates are chosen by
            // first row. The value before the increment is used, which sends the first build to
            // gate 0, the second to gate 1 and so on.
            int build = state->started++;
            if (byFirstRow && !rows.empty())
                build = int(rows.front().first) - 1;
            // The clamp keeps the index inside the array: a ninth build would share gate 7, and a
            // first row with id 0 would give -1 and wait at gate 0. The wait comes before the
            // build, so a held worker has its rows but has made nothing from them yet.
            state->gates[std::clamp(build, 0, kGates - 1)].acquire();
            return MenuCatalogueIndexData::build(rows, now);
        };
    }

private:
    struct State {
        QSemaphore gates[kGates];
        std::atomic<int> started { 0 };
    };
    // Shared between this object and each builder copied from it; the semaphores live until the
    // last of them is dropped.
    std::shared_ptr<State> m_state;
};

QStringList names(const QList<MenuCatalogueIndex::ProductPtr>& products)
{
    QStringList out;
    for (const auto& p : products)
        out.append(p->name);
    return out;
}

} // namespace

// Qt Test runs the private slots as tests, except that initTestCase() runs once at the start and
// init() and cleanup() run around each test and each row of its _data() table. No test therefore
// sees rows left by another.
class TestMenuCatalogue : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void convertsStoredRows_data();
    void convertsStoredRows();
    void everyUnitTypeThroughBoth_data();
    void everyUnitTypeThroughBoth();
    void roundTripsEveryField();
    void unreadablePriceStoresZero();
    void convertsCategories();
    void indexPagesAsTheStore();
    void indexFollowsSavesAndUpdates();
    void indexSearchesAndLooksUpCodes();
    void indexBuildReadsOnlyItsRows();
    void oldIndexAnswersUntilTheNewIsSwappedIn();
    void supersededBuildIsDropped();
    void storedFormsKeepTheirKeys();
    void readsFlagsAndOrderTypes_data();
    void readsFlagsAndOrderTypes();
    void savingReplacesProductsAndChildren();
    void pagesInSortOrder_data();
    void pagesInSortOrder();
    void pagesFollowEveryWrite();
    void codeIndexesAndSingleEntries();
    void scanCodesFollowTheCatalogue();
    void unreadableChildrenAreSkipped_data();
    void unreadableChildrenAreSkipped();

private:
    // Both helpers use the QVERIFY family, which on failure returns from the helper and not from
    // the test that called it. The failure is still recorded, but the calling test goes on to its
    // next line.
    void seed(const Box::EntryList& rows);
    void comparePages();

    // Declared before the store because the store is given a pointer to the fixture's database;
    // members are destroyed in reverse order, so the store goes first here too.
    std::unique_ptr<DbFixture> m_fx;
    std::unique_ptr<CatalogueStore> m_store;
};

// Gated builds hold their pool threads while they wait, and a test keeps two
// waiting at once: a machine of one or two cores would leave the pool no
// thread for the build the test waits for.
void TestMenuCatalogue::initTestCase()
{
    QThreadPool* pool = QThreadPool::globalInstance();
    // Taking the larger of the two values means a machine that already allows more threads is not
    // cut down. With 8 gates the pool gets at least 10 threads.
    pool->setMaxThreadCount(std::max(pool->maxThreadCount(), BuildGates::kGates + 2));
}

void TestMenuCatalogue::init()
{
    m_fx = std::make_unique<DbFixture>();
    QVERIFY(m_fx->open(DbFixture::Boxes::OnFirstUse));
    // Reached only when the fixture opened, since a failed QVERIFY leaves init() early and m_store
    // stays null.
    m_store = std::make_unique<CatalogueStore>(&m_fx->db);
}

void TestMenuCatalogue::cleanup()
{
    // The store goes before the fixture, as it holds a pointer to the database inside it.
    m_store.reset();
    m_fx.reset();
}

void TestMenuCatalogue::seed(const Box::EntryList& rows)
{
    // Replaces the whole box without going through CatalogueStore. An index that already exists
    // has to be told with rebuild(), and the barcode and PLU index boxes are not filled by this,
    // so tests of those save through the store.
    QVERIFY(m_fx->box(QStringLiteral("products"))->replaceAll(rows).ok());
}

// Each row gives a price, unit type and unit, and the expected text of the price, name of the unit
// type and presence of a weight configuration. The price text keeps a decimal place even for whole
// numbers, so 120.0 becomes "120.0".
void TestMenuCatalogue::convertsStoredRows_data()
{
    QTest::addColumn<double>("basePrice");
    QTest::addColumn<int>("unitType");
    QTest::addColumn<QVariant>("unit"); // null: none
    QTest::addColumn<bool>("withAttributes");
    QTest::addColumn<QString>("flatPrice");
    QTest::addColumn<QString>("unitTypeName");
    QTest::addColumn<bool>("weightConfig");
    // Kilograms do not make a volume item weighed: type 3 with kg has no unit type name and no
    // weight configuration, while type 3 with ML, in the last row, has both.
    QTest::newRow("whole price, volume type with kg")
        << 120.0 << 3 << QVariant(QStringLiteral("kg")) << false << "120.0"
        << "" << false;
    // Unit type 1 becomes weighed through its unit alone, and neither the capitals nor the
    // trailing blank may prevent that. The unit itself is expected back unchanged, blank included.
    QTest::newRow("capital KG and a blank")
        << 12.5 << 1 << QVariant(QStringLiteral("KG ")) << false << "12.5"
        << "Weight" << true;
    QTest::newRow("weight type, no unit") << 0.1 << 2 << QVariant() << false << "0.1"
                                          << "Weight" << true;
    // A weighed item that has attributes keeps the name "Weight" but gets no weight configuration.
    QTest::newRow("weighed with attributes") << 99.0 << 2 << QVariant() << true << "99.0"
                                             << "Weight" << false;
    QTest::newRow("volume type with ml")
        << 40.0 << 3 << QVariant(QStringLiteral("ML")) << false << "40.0"
        << "Weight" << true;
}

void TestMenuCatalogue::convertsStoredRows()
{
    QFETCH(double, basePrice);
    QFETCH(int, unitType);
    QFETCH(QVariant, unit);
    QFETCH(bool, withAttributes);
    QFETCH(QString, flatPrice);
    QFETCH(QString, unitTypeName);
    QFETCH(bool, weightConfig);
    StoredProduct r;
    r.id = 7;
    r.name = QStringLiteral("Rice");
    r.basePrice = basePrice;
    r.unitType = unitType;
    r.isAvailable = true;
    if (!unit.isNull())
        r.weightUnit = unit.toString();
    // Attributes are stored as a map with the list under "data", not as a bare list. One entry is
    // enough to count as having attributes.
    if (withAttributes)
        r.itemAttributesJson = QVariantMap { { QStringLiteral("data"),
            QVariantList { QVariantMap { { QStringLiteral("id"), 1 },
                { QStringLiteral("name"), QStringLiteral("1 kg") } } } } };
    const Product p = MenuStore::productFromStoredRow(r);
    QCOMPARE(p.flatPrice, flatPrice);
    QCOMPARE(p.currencyPrice, flatPrice);
    QCOMPARE(p.status, QStringLiteral("5"));
    QCOMPARE(p.itemType, QStringLiteral("10"));
    // The fallback "none" tells a missing name from an empty one: the expected value for an item
    // that is not weighed is an empty string that is present, so an unset name would fail here.
    QCOMPARE(p.unitTypeName.value_or(QStringLiteral("none")), unitTypeName);
    QCOMPARE(p.unit, unit.isNull() ? QString() : unit.toString());
    QCOMPARE(bool(p.weightConfig), weightConfig);
    // The rule used on stored columns has to agree with the converted product, so the expected
    // answer is taken from the unit type name: empty means not weighed.
    QCOMPARE(MenuStore::_needsWeightCapture(
                 unitType, unit.isNull() ? std::nullopt : std::optional<QString>(unit.toString())),
        !unitTypeName.isEmpty());
}

// The menu's product and its stored row answer alike for every unit type:
// whether the item is weighed, and the row's flag for an item sold by
// measure (weight or volume, whatever its unit).
void TestMenuCatalogue::everyUnitTypeThroughBoth_data()
{
    QTest::addColumn<QJsonValue>("unitType"); // undefined: absent
    QTest::addColumn<QJsonValue>("unit");
    QTest::addColumn<bool>("weighed");
    QTest::addColumn<bool>("soldByMeasure");
    // An undefined value stands for a key that is left out of the JSON, which is not the same as a
    // key holding null. The test inserts unit_type and unit only when they are defined.
    const QJsonValue none(QJsonValue::Undefined);
    const QJsonValue kg(QStringLiteral("kg"));
    const QJsonValue ml(QStringLiteral("ML"));
    QTest::newRow("absent, no unit") << none << none << false << false;
    QTest::newRow("absent, kg") << none << kg << true << false;
    QTest::newRow("piece, no unit") << QJsonValue(1) << none << false << false;
    QTest::newRow("piece, kg") << QJsonValue(1) << kg << true << false;
    QTest::newRow("piece, ml") << QJsonValue(1) << ml << true << false;
    QTest::newRow("weight, no unit") << QJsonValue(2) << none << true << true;
    QTest::newRow("weight, kg") << QJsonValue(2) << kg << true << true;
    QTest::newRow("weight, ml") << QJsonValue(2) << ml << true << true;
    // Volume is the type where the unit decides the other way round from a piece: kg makes a piece
    // weighed but not a volume item, and ml makes both weighed. Being sold by measure depends on
    // the type alone, so it is true for all three volume rows.
    QTest::newRow("volume, no unit") << QJsonValue(3) << none << false << true;
    QTest::newRow("volume, kg") << QJsonValue(3) << kg << false << true;
    QTest::newRow("volume, ml") << QJsonValue(3) << ml << true << true;
    QTest::newRow("unknown type, kg") << QJsonValue(99) << kg << true << false;
    QTest::newRow("unknown type, no unit") << QJsonValue(99) << none << false << false;
}

void TestMenuCatalogue::everyUnitTypeThroughBoth()
{
    QFETCH(QJsonValue, unitType);
    QFETCH(QJsonValue, unit);
    QFETCH(bool, weighed);
    QFETCH(bool, soldByMeasure);
    QJsonObject json { { QStringLiteral("id"), 7 }, { QStringLiteral("name"), QStringLiteral("Milk") },
        { QStringLiteral("flat_price"), QStringLiteral("10") } };
    if (!unitType.isUndefined())
        json.insert(QStringLiteral("unit_type"), unitType);
    if (!unit.isUndefined())
        json.insert(QStringLiteral("unit"), unit);
    const std::optional<Product> item = Product::fromJson(json);
    QVERIFY(item);
    QCOMPARE(item->needsWeightCapture(), weighed);

    const StoredProduct row = MenuStore::storedRowFromProduct(*item);
    // A missing unit type is stored as 1, the value the table uses for a piece. An unknown one
    // such as 99 is stored as it came.
    QCOMPARE(row.unitType, unitType.isUndefined() ? 1 : unitType.toInt());
    QCOMPARE(row.isWeightBased, soldByMeasure);
    QCOMPARE(Product::soldByMeasure(row.unitType), soldByMeasure);
    QCOMPARE(MenuStore::_needsWeightCapture(row.unitType, row.weightUnit), weighed);

    const Product back = MenuStore::productFromStoredRow(row);
    QCOMPARE(back.needsWeightCapture(), weighed);
    QCOMPARE(back.requiresScale(), weighed);
    // The second trip can set the flag where the first did not. A piece in kg is first stored with
    // the flag false, as type 1 is not sold by measure; read back it is a weighed product, and
    // storing that gives true. Types 2 and 3 give true both times.
    QCOMPARE(MenuStore::storedRowFromProduct(back).isWeightBased, soldByMeasure || weighed);
}

// Takes one product with nearly all optional fields set from JSON to Product, through the store,
// and back to Product. A new field that has to survive storage needs a value in this JSON and a
// comparison below, otherwise its loss goes unnoticed.
void TestMenuCatalogue::roundTripsEveryField()
{
    const QJsonObject json = QJsonDocument::fromJson(R"({
        "id": 41, "name": "Thali", "description": "Full meal", "cover": "https://x/t.jpg",
        "flat_price": "250", "status": 5, "item_type": 5, "item_category_id": "9",
        "addons": [{"id": 1, "name": "Papad"}], "extras": [{"id": 2}],
        "modifierGroups": [{"id": 3, "modifiers": []}],
        "variations": {"Size": [{"name": "Large", "price": "300"}]},
        "itemAttributes": [{"id": 5, "name": "Size", "status": 5}],
        "order_types": [10, 15], "short_code": "TH", "barcode": "890", "plu_code": "401",
        "sku": "SKU-1", "hsn_sac_code": "996331", "unit_type": 1, "unit": "pc",
        "tax_type": "exclusive", "tax_group": {"id": 2, "rate": 5}, "online_price": 260.5,
        "item_nature": 1, "brand": "House", "color": "red", "track_inventory": true,
        "available_stock": 12, "is_low_stock": false, "item_sub_category_id": 33,
        "caution": "Contains nuts", "spice_level": 2, "allow_half_half": 1, "calories": 640,
        "section_prices": {"sections": [{"id": 2, "price": 270}], "dine_in": 265},
        "outlet_prices": {"0:takeaway:0": 240},
        "is_combo": true, "combo_groups": [{"id": 8, "items": [41]}],
        "combo_components": [{"item_id": 12, "qty": 1}]
    })")
                                 .object();
    const auto original = Product::fromJson(json);
    QVERIFY(original);
    MenuStore::_saveProductsToStore(m_store.get(), { *original });
    const auto stored = m_store->getProducts();
    QVERIFY(stored.ok());
    QCOMPARE(stored->size(), 1);
    const StoredProduct& r = stored->first();
    // The sort order is not part of the JSON; the only product of the save gets 0. The category
    // arrives as the text "9" and is stored as a number.
    QCOMPARE(r.sortOrder, 0);
    QCOMPARE(r.categoryId, 9);
    const Product back = MenuStore::productFromStoredRow(r);

    QCOMPARE(back.id, QStringLiteral("41"));
    // The price is stored as a number, so "250" returns as "250.0". This is why it is compared
    // with a literal and not with the original's text, as most other fields are.
    QCOMPARE(back.flatPrice, QStringLiteral("250.0"));
    QCOMPARE(back.description, original->description);
    QCOMPARE(back.cover, original->cover);
    QCOMPARE(back.addons, original->addons);
    QCOMPARE(back.extras, original->extras);
    QCOMPARE(back.modifierGroups, original->modifierGroups);
    QCOMPARE(back.variations, original->variations);
    QCOMPARE(back.itemAttributes.size(), 1);
    QCOMPARE(back.itemAttributes[0].name, QStringLiteral("Size"));
    QCOMPARE(back.orderTypes, original->orderTypes);
    QCOMPARE(back.shortCode, original->shortCode);
    QCOMPARE(back.barcode, original->barcode);
    QCOMPARE(back.pluCode, original->pluCode);
    QCOMPARE(back.sku, original->sku);
    QCOMPARE(back.hsnSacCode, original->hsnSacCode);
    QCOMPARE(back.taxType, original->taxType);
    QCOMPARE(back.taxGroup, original->taxGroup);
    QCOMPARE(back.onlinePrice, original->onlinePrice);
    QCOMPARE(back.itemNature, original->itemNature);
    QCOMPARE(back.brand, original->brand);
    QCOMPARE(back.color, original->color);
    QCOMPARE(back.trackInventory, original->trackInventory);
    QCOMPARE(back.availableStock, original->availableStock);
    QCOMPARE(back.isLowStock, original->isLowStock);
    QCOMPARE(back.itemSubCategoryId, original->itemSubCategoryId);
    QCOMPARE(back.caution, original->caution);
    QCOMPARE(back.spiceLevel, 2);
    QCOMPARE(back.allowHalfHalf, true);
    QCOMPARE(back.calories, 640);
    QCOMPARE(back.sectionPrices, original->sectionPrices);
    QCOMPARE(back.outletPrices, original->outletPrices);
    QCOMPARE(back.isCombo, true);
    QCOMPARE(back.comboGroups, original->comboGroups);
    QCOMPARE(back.comboComponents, original->comboComponents);
    QCOMPARE(back.status, QStringLiteral("5"));
    QCOMPARE(back.itemType, QStringLiteral("5"));
    // The prices survive the store.
    QCOMPARE(back.getEffectivePrice(10, 4), 240.0);
    // The answer comes from the section entry with id 2, priced 270, ahead of the dine_in price
    // 265 and the flat price 250.
    QCOMPARE(back.getEffectivePrice(99, 2), 270.0);
}

// Text that is not a number becomes 0, both for the id "x" and for the price "n/a", and the
// conversion does not fail. Status "10" gives a row that is not available, where "5" elsewhere
// gives one that is. Variations and order types that were never set stay unset in the row instead
// of becoming empty lists.
void TestMenuCatalogue::unreadablePriceStoresZero()
{
    Product p;
    p.id = QStringLiteral("x");
    p.name = QStringLiteral("Open");
    p.flatPrice = QStringLiteral("n/a");
    p.status = QStringLiteral("10");
    const StoredProduct row = MenuStore::storedRowFromProduct(p);
    QCOMPARE(row.id, 0);
    QCOMPARE(row.basePrice, 0.0);
    QVERIFY(!row.isAvailable);
    QVERIFY(!row.variationsJson);
    QVERIFY(!row.orderTypes);
    QCOMPARE(MenuStore::productFromStoredRow(row).flatPrice, QStringLiteral("0.0"));
    QVERIFY(MenuStore::productFromStoredRow(row).variations.isEmpty());
}

void TestMenuCatalogue::convertsCategories()
{
    Category all;
    all.id = QStringLiteral("0");
    all.name = QStringLiteral("All Items");
    Category soups;
    soups.id = QStringLiteral("12");
    soups.name = QStringLiteral("Soups");
    soups.displayOrder = 2;
    Category mains;
    mains.id = QStringLiteral("13");
    mains.name = QStringLiteral("Mains");
    mains.cover = QStringLiteral("https://x/m.jpg");
    mains.displayOrder = 1;
    // The entry with id "0" is the menu's own "All Items" and must not reach the box, so two of
    // the three categories are stored, under numeric keys.
    QVERIFY(MenuStore::_saveCategoriesToStore(m_store.get(), { all, soups, mains }).ok());
    QCOMPARE(m_fx->box(QStringLiteral("categories"))->keys(), (QList<BoxKey> { 12, 13 }));

    const auto rows = m_store->getCategories();
    QVERIFY(rows.ok());
    QCOMPARE(rows->size(), 2);
    // Rows come back by display order and not by id: 13 has order 1 and is read before 12, which
    // has order 2.
    const Category first = MenuStore::categoryFromStoredRow(rows->first());
    QCOMPARE(first.id, QStringLiteral("13"));
    QCOMPARE(first.status, QStringLiteral("1"));
    QCOMPARE(first.cover, QStringLiteral("https://x/m.jpg"));
    QCOMPARE(first.displayOrder, 1);
    QVERIFY(!first.taxGroup);
}

// Builds a new index over the present contents of the box and requires the same ids in the same
// order as the store for each category and page. Seed or save first; the index of the calling test
// is not touched, so its signal counts are not disturbed.
void TestMenuCatalogue::comparePages()
{
    MenuCatalogueIndex index(m_store.get());
    // The wait runs the event loop, without which the finished build could not be taken over on
    // this thread.
    QTRY_VERIFY(index.isCurrent());
    // No value means all categories. Category 99 has no products in the tests that call this,
    // which covers the empty answer.
    QList<std::optional<qint64>> categories { std::nullopt, 1, 2, 3, 99 };
    // The pairs are offset and limit. { 0, 3 } and { 3, 3 } are neighbouring pages, { 7, 50 } asks
    // for more than is left, and { 60, 10 } starts past the end. A limit of -1 means none for the
    // index, while the store takes an empty optional for that, hence the translation below.
    const QList<std::pair<int, int>> pages { { 0, -1 }, { 0, 50 }, { 0, 3 }, { 3, 3 }, { 7, 50 },
        { 60, 10 } };
    for (const auto& category : categories) {
        for (const auto& [offset, limit] : pages) {
            const auto stored = m_store->getProducts(
                category, limit < 0 ? std::nullopt : std::optional<int>(limit), offset);
            QVERIFY(stored.ok());
            QCOMPARE(ids(index.page(category, offset, limit)), ids(*stored));
        }
    }
}

void TestMenuCatalogue::indexPagesAsTheStore()
{
    Box::EntryList rows;
    const char* names[] = { "b", "B", "a", "Aloo", "aloo", "Zeera", "zeera", "Dal", "dal", "Egg" };
    // The divisors differ so that the groups overlap: categories 1 to 3, ten names, sort orders 0
    // to 3, and each seventh product off sale. Many products share a sort order, which makes the
    // order by name matter.
    for (int id = 1; id <= 30; ++id)
        rows.append(
            { id, row(id, id % 3 + 1, QLatin1String(names[id % 10]), id % 4, id % 7 != 0) });
    // Available as a flag, sort order missing, and a row that does not read.
    QVariantMap flagged = row(31, 1, QStringLiteral("Flagged"), 0);
    flagged.insert(QStringLiteral("is_available"), true);
    flagged.remove(QStringLiteral("sort_order"));
    rows.append({ 31, flagged });
    QVariantMap corrupt = row(32, 1, QStringLiteral("Corrupt"), 0);
    corrupt.insert(QStringLiteral("base_price"), QStringLiteral("ten"));
    rows.append({ 32, corrupt });
    seed(rows);
    comparePages();

    MenuCatalogueIndex index(m_store.get());
    QTRY_VERIFY(index.isCurrent());
    // The count takes rows 31 and 32 along: 26 of the first 30 are on sale, and two more make 28.
    // Row 32 is counted by its flag although its price does not read.
    QCOMPARE(index.count(std::nullopt), 32 - 4); // ids 7, 14, 21, 28 unavailable
    // "B" sorts before "a" at equal sort order.
    QStringList firstNames;
    for (const auto& p : index.page(2, 0, 4))
        firstNames.append(p->name);
    QVERIFY(firstNames.indexOf(QStringLiteral("B")) < firstNames.indexOf(QStringLiteral("a"))
        || !firstNames.contains(QStringLiteral("a")));
}

void TestMenuCatalogue::indexFollowsSavesAndUpdates()
{
    seed(
        { { 1, row(1, 1, QStringLiteral("Tea"), 1) }, { 2, row(2, 1, QStringLiteral("Coffee"), 1) },
            { 3, row(3, 2, QStringLiteral("Cake"), 0) } });
    MenuCatalogueIndex index(m_store.get());
    QTRY_VERIFY(index.isCurrent());
    // Connected after the first build was taken over, so it counts only what the steps below
    // cause.
    QSignalSpy changed(&index, &MenuCatalogueIndex::changed);
    // Both have sort order 1, so the name decides and Coffee comes before Tea.
    QCOMPARE(ids(index.page(1, 0, 50)), (QStringList { "2", "1" }));

    // A rename moves the product in its category's order; a move changes category.
    auto tea = StoredProduct::fromDatabase(row(1, 1, QStringLiteral("Assam tea"), 1));
    QVERIFY(tea);
    // The pages are read right after this call with no wait in between: a single update must be
    // applied to the index before updateCachedProduct() returns. Only a full save goes through a
    // build in the background.
    QVERIFY(m_store->updateCachedProduct(*tea).ok());
    QCOMPARE(ids(index.page(1, 0, 50)), (QStringList { "1", "2" }));
    QCOMPARE(index.page(1, 0, 1).first()->name, QStringLiteral("Assam tea"));
    // Changes category, sort order and barcode in one update. The product must leave page 2, join
    // page 1 at the end because of its order 5, and give up its old code B3 for NEW3.
    auto cake = StoredProduct::fromDatabase(row(3, 1, QStringLiteral("Cake"), 5));
    cake->barcode = QStringLiteral("NEW3");
    QVERIFY(m_store->updateCachedProduct(*cake).ok());
    QCOMPARE(ids(index.page(1, 0, 50)), (QStringList { "1", "2", "3" }));
    QVERIFY(index.page(2, 0, 50).isEmpty());
    QVERIFY(!index.findByCode(QStringLiteral("B3")));
    QCOMPARE(index.findByCode(QStringLiteral("NEW3"))->id, QStringLiteral("3"));
    // Taken off sale: gone from pages, still found by code.
    auto coffee = StoredProduct::fromDatabase(row(2, 1, QStringLiteral("Coffee"), 1, false));
    QVERIFY(m_store->updateCachedProduct(*coffee).ok());
    QCOMPARE(ids(index.page(std::nullopt, 0, 50)), (QStringList { "1", "3" }));
    QCOMPARE(index.findByCode(QStringLiteral("P2"))->id, QStringLiteral("2"));
    comparePages();

    // A full save replaces the catalogue.
    Product soup;
    soup.id = QStringLiteral("9");
    soup.name = QStringLiteral("Soup");
    soup.flatPrice = QStringLiteral("80");
    soup.status = QStringLiteral("5");
    soup.categoryId = QStringLiteral("1");
    MenuStore::_saveProductsToStore(m_store.get(), { soup });
    // The save makes the index out of date at once, so this waits for the build that it started
    // and not for the earlier one.
    QTRY_VERIFY(index.isCurrent());
    QCOMPARE(ids(index.page(1, 0, 50)), (QStringList { "9" }));
    QVERIFY(!index.findByCode(QStringLiteral("B1")));
    // Three single updates and one swap after the full save make four. Each is announced once.
    QCOMPARE(changed.count(), 4);
    comparePages();
}

void TestMenuCatalogue::indexSearchesAndLooksUpCodes()
{
    QVariantMap paneer = row(1, 1, QStringLiteral("Paneer Tikka"), 0);
    paneer.insert(QStringLiteral("description"), QStringLiteral("Cottage cheese"));
    seed({ { 1, paneer }, { 2, row(2, 2, QStringLiteral("Paneer Roll"), 0) },
        { 3, row(3, 2, QStringLiteral("Dal"), 0, false) } });
    MenuCatalogueIndex index(m_store.get());
    QTRY_VERIFY(index.isCurrent());
    // The two products are in different categories and have equal sort orders, so the result is
    // ordered by name: Paneer Roll, id 2, before Paneer Tikka, id 1.
    QCOMPARE(ids(index.search(QStringLiteral("paneer"))), (QStringList { "2", "1" }));
    // Search also looks at codes and ignores case, so "p2" finds the PLU P2 and "k1" below finds
    // the SKU K1. findByCode() is exact, which is why "b1" finds nothing further down.
    QCOMPARE(ids(index.search(QStringLiteral("p2"))), (QStringList { "2" }));
    QCOMPARE(ids(index.search(QStringLiteral("k1"))), (QStringList { "1" }));
    // The name ends in "Tikka" and the description begins with "Cottage". A match across the two
    // would mean that the searched fields had been joined without anything between them.
    QVERIFY(index.search(QStringLiteral("tikkacottage")).isEmpty());
    QVERIFY(index.search(QStringLiteral("dal")).isEmpty()); // not on sale

    const QStringList codes { "B1", "S1", "P1", "K1" };
    for (const QString& code : codes)
        QCOMPARE(index.findByCode(code)->id, QStringLiteral("1"));
    // Product 3 is off sale and missing from the search, yet its code still finds it.
    QCOMPARE(index.findByCode(QStringLiteral("B3"))->id, QStringLiteral("3"));
    QVERIFY(!index.findByCode(QString()));
    QVERIFY(!index.findByCode(QStringLiteral("b1")));
    // Page and search hand out the same shared record.
    QCOMPARE(
        index.page(1, 0, 1).first().get(), index.search(QStringLiteral("tikka")).first().get());
}

void TestMenuCatalogue::indexBuildReadsOnlyItsRows()
{
    // Builds over the same shared rows on four workers at once, while the
    // GUI thread writes the box they were copied from, agree with a build
    // on the GUI thread; the index runs its builds on a worker.
    Box::EntryList seeded;
    MenuCatalogueIndexData::Rows rows;
    for (int id = 1; id <= 400; ++id) {
        QVariantMap r
            = row(id, id % 5, QStringLiteral("Item %1").arg(id % 37), id % 3, id % 9 != 0);
        // Ids 50, 100 and so on up to 400 get a price that does not read, which makes the 8
        // warnings expected of each build below.
        if (id % 50 == 0)
            r.insert(QStringLiteral("base_price"), QStringLiteral("ten"));
        if (id % 7 == 0)
            r.remove(QStringLiteral("created_at"));
        seeded.append({ id, r });
        rows.emplace_back(id, r);
    }
    seed(seeded);
    // The same fixed time goes to the build here and to those on the workers, so rows without
    // created_at cannot make their results differ through the clock.
    const QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(9, 0));
    const auto onGui = MenuCatalogueIndexData::build(rows, now);
    QList<QFuture<std::shared_ptr<MenuCatalogueIndexData>>> workers;
    // The workers read rows by reference, so the list has to stay alive and unchanged until each
    // of them has finished. They share it on purpose, as the test is about builds over the same
    // rows.
    for (int i = 0; i < 4; ++i)
        workers.append(QtConcurrent::run([&rows, now] {
            // QFuture::result() hands out a copy, so the result has to be of a type that can be
            // copied; a shared pointer is.
            return std::shared_ptr<MenuCatalogueIndexData>(
                MenuCatalogueIndexData::build(rows, now));
        }));
    // Rewrites ids 1, 4, 7 up to 400 while the workers may still be reading. The maps in rows are
    // implicitly shared with the ones given to the box, so a write has to replace or detach data
    // and not alter what the workers see.
    for (int id = 1; id <= 400; id += 3)
        QVERIFY(m_fx->box(QStringLiteral("products"))
                    ->put(id, row(id, 1, QStringLiteral("Rewritten"), 0))
                    .ok());
    for (auto& worker : workers) {
        worker.waitForFinished();
        const auto built = worker.result();
        for (const std::optional<qint64> category :
            { std::optional<qint64>(), std::optional<qint64>(2) })
            QCOMPARE(ids(built->page(category, 0, -1)), ids(onGui->page(category, 0, -1)));
        QCOMPARE(built->count(std::nullopt), onGui->count(std::nullopt));
        QCOMPARE(ids(built->search(QStringLiteral("item 3"))),
            ids(onGui->search(QStringLiteral("item 3"))));
        QCOMPARE(built->findByCode(QStringLiteral("P17"))->id, QStringLiteral("17"));
        QVERIFY(!built->product(50)); // unreadable: skipped, reported for the log
        QCOMPARE(built->takeWarnings().size(), 8);
    }

    // Starts as true so that a builder which was never called fails the check as well. It is
    // atomic because the worker writes it, and stands before the index because the index's builder
    // refers to it.
    std::atomic<bool> onGuiThread { true };
    MenuCatalogueIndex index(m_store.get(),
        [&onGuiThread, gui = QThread::currentThread()](
            const MenuCatalogueIndexData::Rows& r, const QDateTime& t) {
            onGuiThread = QThread::currentThread() == gui;
            return MenuCatalogueIndexData::build(r, t);
        });
    QTRY_VERIFY(index.isCurrent());
    QVERIFY(!onGuiThread);
    // This index was made after the rewriting and copies its rows from the box, so it shows the
    // new names that the builds over the older copy did not have.
    QVERIFY(names(index.page(1, 0, -1)).contains(QStringLiteral("Rewritten")));
}

void TestMenuCatalogue::oldIndexAnswersUntilTheNewIsSwappedIn()
{
    seed({ { 1, row(1, 1, QStringLiteral("Tea"), 1) },
        { 2, row(2, 1, QStringLiteral("Coffee"), 1) } });
    BuildGates gates;
    // Opened ahead of time, so the first build passes gate 0 without waiting. The second, started
    // by the full save, is held at gate 1.
    gates.open(0);
    MenuCatalogueIndex index(m_store.get(), gates.builder());
    QSignalSpy built(&index, &MenuCatalogueIndex::built);
    // The worker may be starved on a busy machine: wait for the signal, not a fixed time.
    QTRY_VERIFY_WITH_TIMEOUT(built.count() >= 1, 60000);
    QCOMPARE(names(index.page(1, 0, -1)), (QStringList { "Coffee", "Tea" }));

    // A full save: its build waits at its gate.
    Product soup;
    soup.id = QStringLiteral("9");
    soup.name = QStringLiteral("Soup");
    soup.flatPrice = QStringLiteral("80");
    soup.status = QStringLiteral("5");
    soup.categoryId = QStringLiteral("1");
    MenuStore::_saveProductsToStore(m_store.get(), { soup });
    // Waits until the second build has entered the builder. From then on its rows are fixed, so
    // the rename below cannot be among them and has to reach the new index in another way.
    QTRY_COMPARE(gates.started(), 2);
    QVERIFY(index.isBuilding());
    QVERIFY(!index.isCurrent());
    // While the build waits, pages, codes and search must still answer from the old catalogue and
    // not come back empty or mixed with the new one.
    QCOMPARE(names(index.page(1, 0, -1)), (QStringList { "Coffee", "Tea" }));
    QCOMPARE(index.findByCode(QStringLiteral("B1"))->name, QStringLiteral("Tea"));
    QCOMPARE(ids(index.search(QStringLiteral("coffee"))), (QStringList { "2" }));

    // A product changed after the build copied its rows: the old index
    // shows it now, the new one keeps it.
    auto renamed = StoredProduct::fromDatabase(row(9, 1, QStringLiteral("Tomato soup"), 0));
    QVERIFY(m_store->updateCachedProduct(*renamed).ok());
    QVERIFY(names(index.page(1, 0, -1)).contains(QStringLiteral("Tomato soup")));

    // Connected after the rename, which announces a change of its own, so the single change
    // counted below is the swap.
    QSignalSpy changed(&index, &MenuCatalogueIndex::changed);
    gates.open(1);
    QTRY_VERIFY_WITH_TIMEOUT(built.count() >= 2, 60000);
    QCOMPARE(built.count(), 2);
    QCOMPARE(changed.count(), 1);
    QVERIFY(index.isCurrent());
    QTRY_VERIFY(!index.isBuilding());
    QCOMPARE(names(index.page(1, 0, -1)), (QStringList { "Tomato soup" }));
    QVERIFY(!index.findByCode(QStringLiteral("B1")));
    // The saved soup had no barcode; B9 came with the later update. Finding it in the new index
    // shows that the whole updated row was carried over, not just the name.
    QCOMPARE(index.findByCode(QStringLiteral("B9"))->name, QStringLiteral("Tomato soup"));
    QVERIFY(index.search(QStringLiteral("coffee")).isEmpty());
}

// Shows that only the newest requested build is taken over, whether the older one ends after it or
// at about the same time. Each catalogue has a single product whose id picks the gate: Tea waits
// at 0, Coffee at 1, Lassi at 2, Juice at 3 and Soda at 4.
void TestMenuCatalogue::supersededBuildIsDropped()
{
    seed({ { 1, row(1, 1, QStringLiteral("Tea"), 1) } });
    BuildGates gates;
    gates.open(0);
    MenuCatalogueIndex index(m_store.get(), gates.builder(true));
    QTRY_VERIFY(index.isCurrent());
    QSignalSpy built(&index, &MenuCatalogueIndex::built);
    QSignalSpy changed(&index, &MenuCatalogueIndex::changed);

    // The older of two builds ends last.
    seed({ { 2, row(2, 1, QStringLiteral("Coffee"), 1) } });
    QVERIFY(index.rebuild().ok());
    seed({ { 3, row(3, 1, QStringLiteral("Lassi"), 1) } });
    QVERIFY(index.rebuild().ok());
    // The third start means that Tea's build has run and both Coffee's and Lassi's are inside the
    // builder. Without this wait the older build might not have begun when the newer one ends.
    QTRY_COMPARE(gates.started(), 3);
    gates.open(2);
    QTRY_VERIFY_WITH_TIMEOUT(built.count() >= 1, 60000);
    QCOMPARE(names(index.page(1, 0, -1)), (QStringList { "Lassi" }));
    // The newer result is already shown, but the index counts as building as long as the older
    // worker is still held.
    QVERIFY(index.isBuilding());
    gates.open(1);
    QTRY_VERIFY(!index.isBuilding());
    QCOMPARE(names(index.page(1, 0, -1)), (QStringList { "Lassi" }));
    // Still one after the Coffee build has ended: a dropped build replaces nothing and sends
    // neither signal.
    QCOMPARE(built.count(), 1);
    QCOMPARE(changed.count(), 1);

    // Both ending, in whatever order: the newer one is shown.
    seed({ { 4, row(4, 1, QStringLiteral("Juice"), 1) } });
    QVERIFY(index.rebuild().ok());
    seed({ { 5, row(5, 1, QStringLiteral("Soda"), 1) } });
    QVERIFY(index.rebuild().ok());
    gates.open(3);
    gates.open(4);
    QTRY_VERIFY(!index.isBuilding());
    QCOMPARE(names(index.page(1, 0, -1)), (QStringList { "Soda" }));
    // One for Lassi and one for Soda. Juice must not count even if its build ends first, since a
    // newer one had already been asked for by then.
    QCOMPARE(built.count(), 2);
}

// Pins the exact names and order of the keys in both forms of a stored product. The JSON form has
// five keys fewer: last_synced_at, created_at, extras_json, modifier_groups_json and
// item_attributes_json have no counterpart, and 48 less 5 is 43. Renaming a key would leave rows
// already stored unreadable under the new name, so a change here needs care.
void TestMenuCatalogue::storedFormsKeepTheirKeys()
{
    const QStringList rowKeys { "id", "category_id", "name", "description", "base_price",
        "image_url", "is_available", "is_veg", "is_weight_based", "unit_type", "default_weight",
        "weight_unit", "sort_order", "is_open_item_placeholder", "kitchen_id", "kitchen_name",
        "barcode", "hsn_sac_code", "short_code", "plu_code", "sku", "last_synced_at", "created_at",
        "item_nature", "gender_compatibility", "age_group", "brand", "color", "track_inventory",
        "available_stock", "is_low_stock", "service_duration", "item_sub_category_id", "caution",
        "order_types", "extras_json", "modifier_groups_json", "item_attributes_json",
        "variations_json", "addons_json", "tax_type", "tax_group_json", "online_price",
        "section_prices_json", "outlet_prices_json", "is_combo", "combo_groups_json",
        "combo_components_json" };
    const QStringList jsonKeys { "id", "category_id", "name", "description", "base_price",
        "image_url", "is_available", "is_veg", "is_weight_based", "unit_type", "default_weight",
        "weight_unit", "sort_order", "is_open_item_placeholder", "kitchen_id", "kitchen_name",
        "barcode", "hsn_sac_code", "short_code", "plu_code", "sku", "variations", "addons",
        "tax_type", "tax_group", "online_price", "item_nature", "gender_compatibility", "age_group",
        "brand", "color", "track_inventory", "available_stock", "is_low_stock", "service_duration",
        "item_sub_category_id", "caution", "order_types", "section_prices", "outlet_prices",
        "is_combo", "combo_groups", "combo_components" };
    QCOMPARE(rowKeys.size(), 48);
    QCOMPARE(jsonKeys.size(), 43);
    QCOMPARE(StoredProduct::rowKeys(), rowKeys);
    QCOMPARE(StoredProduct::jsonKeys(), jsonKeys);

    StoredProduct p;
    p.id = 4;
    p.name = QStringLiteral("Tea");
    p.isAvailable = true;
    p.taxGroup = QVariantMap { { QStringLiteral("rate"), 5 } };
    // Lists are kept in a map under "data" and come out of toJson() as the bare list. The
    // components on the next line have no "data" entry, so they are expected to come out as null.
    p.comboGroupsJson = QVariantMap { { QStringLiteral("data"), QVariantList { 1, 2 } } };
    p.comboComponentsJson = QVariantMap { { QStringLiteral("other"), 1 } };
    p.variations = QVariantList { QVariantMap { { QStringLiteral("id"), 3 },
        { QStringLiteral("product_id"), 4 }, { QStringLiteral("name"), QStringLiteral("Large") },
        { QStringLiteral("is_default"), 1 } } };
    const QVariantMap stored = p.toDatabase();
    QStringList sortedRow = rowKeys;
    // A QVariantMap keeps its keys sorted, so the expected list is sorted in a copy before
    // comparing. The declared order was already checked above.
    sortedRow.sort();
    QCOMPARE(stored.keys(), sortedRow);
    QCOMPARE(stored.value(QStringLiteral("is_available")), QVariant(1));
    QCOMPARE(
        stored.value(QStringLiteral("tax_group_json")).toString(), QStringLiteral("{\"rate\":5}"));

    const QVariantMap json = p.toJson();
    QStringList sortedJson = jsonKeys;
    sortedJson.sort();
    QCOMPARE(json.keys(), sortedJson);
    QCOMPARE(json.value(QStringLiteral("is_available")), QVariant(true));
    // An unset field keeps its key with an empty value; the comparison of all keys just before
    // would fail if it were left out.
    QCOMPARE(json.value(QStringLiteral("track_inventory")), QVariant());
    QCOMPARE(json.value(QStringLiteral("tax_group")).toMap(), *p.taxGroup);
    QCOMPARE(json.value(QStringLiteral("combo_groups")).toList(), (QVariantList { 1, 2 }));
    QVERIFY(json.value(QStringLiteral("combo_components")).isNull());
    QVERIFY(json.value(QStringLiteral("addons")).isNull());
    const QVariantMap variation
        = json.value(QStringLiteral("variations")).toList().value(0).toMap();
    // The variation was given with 1 and without a price modifier; the JSON form turns the flag
    // into a boolean and fills in 0.0.
    QCOMPARE(variation.value(QStringLiteral("is_default")), QVariant(true));
    QCOMPARE(variation.value(QStringLiteral("price_modifier")), QVariant(0.0));
}

void TestMenuCatalogue::readsFlagsAndOrderTypes_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value"); // invalid: key removed
    QTest::addColumn<bool>("reads");
    QTest::addColumn<bool>("available");
    QTest::addColumn<QVariant>("orderTypes");
    const QVariant none;
    QTest::newRow("available 1") << "is_available" << QVariant(1) << true << true << none;
    QTest::newRow("available 0") << "is_available" << QVariant(0) << true << false << none;
    QTest::newRow("available missing") << "is_available" << none << true << false << none;
    // Stored rows hold flags as 1 or 0. A boolean makes the whole row unreadable, while a missing
    // flag, in the row above, reads as not available.
    QTest::newRow("available as a boolean")
        << "is_available" << QVariant(true) << false << false << none;
    // Numbers in text are converted and text that is no number becomes 0, so 5, "10" and "x" read
    // as 5, 10 and 0. A value that is not a list at all leaves the order types unset, and the row
    // still reads.
    QTest::newRow("order types mixed")
        << "order_types" << QVariant(QVariantList { 5, QStringLiteral("10"), QStringLiteral("x") })
        << true << true << QVariant(QVariantList { 5, 10, 0 });
    QTest::newRow("order types not a list")
        << "order_types" << QVariant(QStringLiteral("5")) << true << true << none;
}

void TestMenuCatalogue::readsFlagsAndOrderTypes()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(bool, reads);
    QFETCH(bool, available);
    QFETCH(QVariant, orderTypes);
    QVariantMap stored = row(1, 1, QStringLiteral("Tea"), 0);
    if (value.isValid())
        stored.insert(key, value);
    else
        stored.remove(key);
    QString error;
    const auto p = StoredProduct::fromDatabase(stored, &error);
    QCOMPARE(bool(p), reads);
    if (!p) {
        // The message has to name the key at fault, so that the reason can be found from the log.
        QVERIFY(error.contains(key));
        return;
    }
    QCOMPARE(p->isAvailable, available);
    QVariantList types;
    for (int t : p->orderTypes.value_or(QList<int> {}))
        types.append(t);
    // Keeps unset apart from an empty list: unset order types are compared as an invalid value,
    // not as a list of size 0.
    QCOMPARE(p->orderTypes ? QVariant(types) : QVariant(), orderTypes);
}

// A save replaces the stored products as a whole, together with their children and code indexes,
// and leaves alone what does not belong to them. The "note" entry has a key that is not a number
// and must survive.
void TestMenuCatalogue::savingReplacesProductsAndChildren()
{
    seed({ { 1, row(1, 1, QStringLiteral("Old A"), 0) }, { 3, row(3, 1, QStringLiteral("C"), 0) },
        { QStringLiteral("note"), QVariantMap {} } });
    const QVariantMap child { { QStringLiteral("id"), 7 }, { QStringLiteral("product_id"), 3 },
        { QStringLiteral("name"), QStringLiteral("Large") }, { QStringLiteral("is_default"), 0 } };
    Box* variations = m_fx->box(QStringLiteral("product_variations"));
    // Child keys are the product id, an underscore and the child's id. Product 3 disappears and
    // product 1 is saved without variations, so 3_7 and 1_5 go. 12_1 stays although it begins with
    // the digit 1, so the match has to include the underscore. All three hold the same product_id,
    // so the key decides and not the content.
    QVERIFY(variations
                ->putAll({ { QStringLiteral("3_7"), child }, { QStringLiteral("1_5"), child },
                    { QStringLiteral("12_1"), child } })
                .ok());
    auto a = StoredProduct::fromDatabase(row(1, 1, QStringLiteral("A"), 0));
    auto b = StoredProduct::fromDatabase(row(2, 1, QStringLiteral("B"), 0));
    QVERIFY(a && b);
    QSignalSpy replaced(m_store.get(), &CatalogueStore::productsReplaced);
    QVERIFY(m_store->saveProducts({ *a, *b }).ok());
    QCOMPARE(m_fx->box(QStringLiteral("products"))->keys(),
        (QList<BoxKey> { 1, 2, QStringLiteral("note") }));
    // Rows of products outside the stored set are not the save's to touch.
    QCOMPARE(variations->keys(), (QList<BoxKey> { QStringLiteral("12_1") }));
    QCOMPARE(replaced.count(), 1);
    QCOMPARE(m_fx->box(QStringLiteral("product_barcode_index"))->keys(),
        (QList<BoxKey> { QStringLiteral("B1"), QStringLiteral("B2") }));
}

void TestMenuCatalogue::pagesInSortOrder_data()
{
    QTest::addColumn<QStringList>("products"); // name:sort order, ids from 1
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("limit"); // negative: none
    QTest::addColumn<QStringList>("names");
    // Names are compared by character code, where capitals come before small letters: B is 66 and
    // a is 97. The b comes last because of its sort order 2, before names are looked at.
    QTest::newRow("equal sort orders by character codes")
        << QStringList { "b:2", "B:1", "a:1" } << 0 << -1 << QStringList { "B", "a", "b" };
    QStringList many, last;
    for (int i = 0; i < 45; ++i)
        many.append(QStringLiteral("P%1:0").arg(i, 2, 10, QLatin1Char('0')));
    for (int i = 40; i < 45; ++i)
        last.append(QStringLiteral("P%1").arg(i));
    QTest::newRow("offset 40 limit 50 of 45") << many << 40 << 50 << last;
    QTest::newRow("offset 60 of 45") << many << 60 << 50 << QStringList {};
    // Starting at 42 leaves P42, P43 and P44, which is the list of the last five without its first
    // two. A negative offset, in the next row, counts as 0.
    QTest::newRow("no limit") << many << 42 << -1 << last.mid(2);
    QTest::newRow("negative offset") << many << -5 << 2 << QStringList { "P00", "P01" };
}

void TestMenuCatalogue::pagesInSortOrder()
{
    QFETCH(QStringList, products);
    QFETCH(int, offset);
    QFETCH(int, limit);
    // This local list hides the names() helper from the top of the file inside this function.
    QFETCH(QStringList, names);
    Box::EntryList rows;
    for (int i = 0; i < products.size(); ++i) {
        const QStringList parts = products[i].split(QLatin1Char(':'));
        rows.append({ i + 1, row(i + 1, 1, parts[0], parts[1].toInt()) });
    }
    seed(rows);
    const auto page = m_store->getProducts(
        std::nullopt, limit < 0 ? std::nullopt : std::optional<int>(limit), offset);
    QVERIFY(page.ok());
    QStringList got;
    for (const StoredProduct& p : *page) {
        got.append(p.name);
        // A page fills in both lists of children even for products that have none, so here they
        // are set but empty. The placeholder lookup in codeIndexesAndSingleEntries() leaves them
        // unset.
        QVERIFY(p.variations && p.addons);
    }
    QCOMPARE(got, names);
}

void TestMenuCatalogue::pagesFollowEveryWrite()
{
    seed(
        { { 1, row(1, 1, QStringLiteral("Tea"), 1) }, { 2, row(2, 1, QStringLiteral("Coffee"), 2) },
            { 3, row(3, 1, QStringLiteral("Cake"), 3) } });
    // Reads once before the writes, so that the later pages also show that an order already worked
    // out is not used again after the box has changed.
    QCOMPARE(ids(*m_store->getProducts(1)), (QStringList { "1", "2", "3" }));
    // Written straight to the box, not through the store.
    Box* products = m_fx->box(QStringLiteral("products"));
    QVERIFY(products->put(3, row(3, 1, QStringLiteral("Cake"), 0)).ok());
    QVERIFY(products->put(1, row(1, 2, QStringLiteral("Tea"), 1)).ok());
    QVERIFY(products->put(4, row(4, 1, QStringLiteral("Bun"), 9)).ok());
    // After these four writes Cake has order 0, Tea is in category 2, Bun is new with order 9 and
    // Coffee is gone, which leaves 3 and 4 in category 1.
    QVERIFY(products->remove(2).ok());
    QCOMPARE(ids(*m_store->getProducts(1)), (QStringList { "3", "4" }));
    QVERIFY(products->put(4, row(4, 1, QStringLiteral("Bun"), 9, false)).ok());
    QCOMPARE(ids(*m_store->getProducts(1)), (QStringList { "3" }));
    QCOMPARE(ids(*m_store->getProducts(2)), (QStringList { "1" }));
}

void TestMenuCatalogue::codeIndexesAndSingleEntries()
{
    auto one = StoredProduct::fromDatabase(row(1, 1, QStringLiteral("One"), 0));
    auto five = StoredProduct::fromDatabase(row(5, 1, QStringLiteral("Five"), 0));
    auto two = StoredProduct::fromDatabase(row(2, 1, QStringLiteral("Two"), 0, false));
    QVERIFY(one && five && two);
    one->barcode = QStringLiteral("111");
    five->barcode = two->barcode = QStringLiteral("SHARED");
    five->isOpenItemPlaceholder = two->isOpenItemPlaceholder = true;
    two->pluCode = QString();
    QVERIFY(m_store->saveProducts({ *one, *five, *two }).ok());
    // A shared code belongs to the later product of the save.
    QCOMPARE(m_store->getProductByBarcode(QStringLiteral("SHARED"))->value().id, 2);
    // An empty PLU must not become an entry of its own, or products without a code would be found
    // by an empty scan.
    QVERIFY(!m_fx->box(QStringLiteral("product_plucode_index"))->contains(QString()));
    QVERIFY(!*m_store->getProductByBarcode(QString()));
    // Of two placeholders the lower id is the one, on sale or not.
    QCOMPARE(m_store->getOpenItemPlaceholder()->value().id, 2);
    QVERIFY(!m_store->getOpenItemPlaceholder()->value().variations);

    one->barcode = QStringLiteral("222");
    // The old barcode must be taken out of the index and the new one put in, while the PLU, which
    // did not change, has to stay.
    QVERIFY(m_store->updateCachedProduct(*one).ok());
    QCOMPARE(m_store->getProductByBarcode(QStringLiteral("222"))->value().id, 1);
    QVERIFY(!*m_store->getProductByBarcode(QStringLiteral("111")));
    QCOMPARE(m_store->getProductByPluCode(QStringLiteral("P1"))->value().id, 1);
    // An unchanged code stays indexed.
    QVERIFY(m_store->updateCachedProduct(*one).ok());
    QCOMPARE(m_store->getProductByBarcode(QStringLiteral("222"))->value().id, 1);
    QCOMPARE(m_store->getProductById(2)->value().name, QStringLiteral("Two"));
    QVERIFY(!*m_store->getProductById(9));

    StoredCategory all, soups;
    all.name = QStringLiteral("All");
    all.isActive = true;
    soups.id = 4;
    soups.name = QStringLiteral("Soups");
    soups.isActive = true;
    // The first category was given no id and must not be stored, so key 4 is the only one.
    QVERIFY(m_store->saveCategories({ all, soups }).ok());
    QCOMPARE(m_fx->box(QStringLiteral("categories"))->keys(), (QList<BoxKey> { 4 }));
}

namespace {
// A product on sale with a barcode and a PLU, for the scan codes.
StoredProduct scanCodesProduct(
    qint64 id, const QString& name, int sortOrder, const QString& barcode, const QString& plu)
{
    auto p = StoredProduct::fromDatabase(row(id, 1, name, sortOrder));
    p->barcode = barcode;
    p->pluCode = plu;
    return *p;
}

// Gives a readable text for a null product, so a lookup that finds nothing shows up as "none" in a
// failed comparison and does not crash the test.
QString scanCodesId(const MenuScanCodes::ProductPtr& product)
{
    return product ? product->id : QStringLiteral("none");
}
}

// The scan codes answer from the products All Items shows, in its order,
// through every update and rebuild of the index.
void TestMenuCatalogue::scanCodesFollowTheCatalogue()
{
    // Tea and Rice share a barcode, and their PLUs are related: "1230000" and "12 3" both belong
    // to the stem 123. Eggs comes first by sort order but starts off sale, so the scan codes must
    // pass over it.
    StoredProduct tea = scanCodesProduct(1, QStringLiteral("Tea"), 2, QStringLiteral("111"), QStringLiteral("1230000"));
    StoredProduct rice = scanCodesProduct(2, QStringLiteral("Rice"), 3, QStringLiteral("111"), QStringLiteral("12 3"));
    StoredProduct eggs = scanCodesProduct(3, QStringLiteral("Eggs"), 1, QStringLiteral("333"), QStringLiteral("45"));
    eggs.isAvailable = false;
    QVERIFY(m_store->saveProducts({ tea, rice, eggs }).ok());
    MenuCatalogueIndex index(m_store.get());
    QTRY_VERIFY(index.isCurrent());
    auto codes = index.scanCodes();
    QCOMPARE(codes->size(), 2);
    QCOMPARE(scanCodesId(codes->firstWithBarcode(QStringLiteral("111"))), QStringLiteral("1"));
    // Blanks inside a stored PLU do not count, so "12 3" is found as 123, both as text and as a
    // number. Tea's 1230000 is a different code here and matches only by stem.
    QCOMPARE(scanCodesId(codes->firstWithPlu(QStringLiteral("123"))), QStringLiteral("2"));
    QCOMPARE(scanCodesId(codes->firstWithPluNumber(123)), QStringLiteral("2"));
    QCOMPARE(ids(codes->withPluStem(QStringLiteral("123"))), (QStringList { "1", "2" }));
    // The order of the catalogue decides, not the order of the codes asked for: 123 would give
    // Rice, but Tea with 1230000 has the lower sort order.
    QCOMPARE(scanCodesId(codes->firstWithAnyPlu({ QStringLiteral("123"), QStringLiteral("1230000") })),
        QStringLiteral("1"));
    QCOMPARE(scanCodesId(codes->firstWithPlu(QStringLiteral("45"))), QStringLiteral("none")); // off sale

    // Moved ahead in the order; back on sale, as a stock change does.
    rice.sortOrder = 0;
    QVERIFY(m_store->updateCachedProduct(rice).ok());
    eggs.isAvailable = true;
    QVERIFY(m_store->updateCachedProduct(eggs).ok());
    // Taken again after the updates, since the set held until now keeps its former answers.
    codes = index.scanCodes();
    QCOMPARE(codes->size(), 3);
    QCOMPARE(scanCodesId(codes->firstWithBarcode(QStringLiteral("111"))), QStringLiteral("2"));
    QCOMPARE(ids(codes->withPluStem(QStringLiteral("123"))), (QStringList { "2", "1" }));
    QCOMPARE(scanCodesId(codes->firstWithPlu(QStringLiteral("45"))), QStringLiteral("3"));

    // A changed PLU leaves its old codes; taken off sale leaves them all.
    tea.pluCode = QStringLiteral("9 90");
    QVERIFY(m_store->updateCachedProduct(tea).ok());
    rice.isAvailable = false;
    QVERIFY(m_store->updateCachedProduct(rice).ok());
    codes = index.scanCodes();
    QCOMPARE(codes->size(), 2);
    // With Rice off sale the shared barcode falls back to Tea, so the code must have kept its
    // other product and not just the first one.
    QCOMPARE(scanCodesId(codes->firstWithBarcode(QStringLiteral("111"))), QStringLiteral("1"));
    QCOMPARE(scanCodesId(codes->firstWithPluNumber(1230000)), QStringLiteral("none"));
    QVERIFY(codes->withPluStem(QStringLiteral("123")).isEmpty());
    QCOMPARE(scanCodesId(codes->firstWithPlu(QStringLiteral("990"))), QStringLiteral("1"));
    QCOMPARE(scanCodesId(codes->firstWithPluNumber(990)), QStringLiteral("1"));
    QCOMPARE(ids(codes->withPluStem(QStringLiteral("99"))), (QStringList { "1" }));

    // A full save rebuilds them; codes taken before still answer as they were.
    const auto before = index.scanCodes();
    // Replaces all products with one new one, so none of the earlier codes may be found in the set
    // made after the rebuild.
    QVERIFY(m_store->saveProducts({ scanCodesProduct(
        7, QStringLiteral("Salt"), 0, QStringLiteral("777"), QStringLiteral("70")) }).ok());
    QTRY_VERIFY(index.isCurrent());
    codes = index.scanCodes();
    QCOMPARE(codes->size(), 1);
    QCOMPARE(scanCodesId(codes->firstWithBarcode(QStringLiteral("777"))), QStringLiteral("7"));
    QCOMPARE(scanCodesId(codes->firstWithBarcode(QStringLiteral("111"))), QStringLiteral("none"));
    QCOMPARE(scanCodesId(before->firstWithBarcode(QStringLiteral("111"))), QStringLiteral("1"));
}

// Each row is one child that cannot be read, stored under 1_9 so that it is met when product 1 is
// loaded: a missing flag, a name that is a number, a missing price, or a boolean where 1 or 0 is
// expected.
void TestMenuCatalogue::unreadableChildrenAreSkipped_data()
{
    QTest::addColumn<QString>("boxName");
    QTest::addColumn<QString>("badKey");
    QTest::addColumn<QVariantMap>("bad");
    QTest::addColumn<QString>("kind");
    const QVariantMap variation { { QStringLiteral("id"), 9 }, { QStringLiteral("product_id"), 1 },
        { QStringLiteral("name"), QStringLiteral("Bad") } };
    QTest::newRow("variation without is_default") << "product_variations"
                                                  << "1_9" << variation << "variation";
    QVariantMap named = variation;
    named.insert(QStringLiteral("is_default"), 0);
    named.insert(QStringLiteral("name"), 12);
    QTest::newRow("variation with a number name") << "product_variations"
                                                  << "1_9" << named << "variation";
    QTest::newRow("addon without price")
        << "product_addons"
        << "1_9"
        << QVariantMap { { QStringLiteral("id"), 9 }, { QStringLiteral("product_id"), 1 },
               { QStringLiteral("name"), QStringLiteral("Bad") },
               { QStringLiteral("is_available"), 1 } }
        << "addon";
    QTest::newRow("addon available as a boolean")
        << "product_addons"
        << "1_9"
        << QVariantMap { { QStringLiteral("id"), 9 }, { QStringLiteral("product_id"), 1 },
               { QStringLiteral("name"), QStringLiteral("Bad") }, { QStringLiteral("price"), 2 },
               { QStringLiteral("is_available"), true } }
        << "addon";
}

void TestMenuCatalogue::unreadableChildrenAreSkipped()
{
    QFETCH(QString, boxName);
    QFETCH(QString, badKey);
    QFETCH(QVariantMap, bad);
    QFETCH(QString, kind);
    auto tea = StoredProduct::fromDatabase(row(1, 1, QStringLiteral("Tea"), 0));
    QVERIFY(tea);
    // Written through the store; flags in their JSON form become 1/0.
    tea->variations = QVariantList { QVariantMap { { QStringLiteral("id"), 2 },
        { QStringLiteral("product_id"), 1 }, { QStringLiteral("name"), QStringLiteral("Small") },
        { QStringLiteral("price_modifier"), 5 }, { QStringLiteral("is_default"), true } } };
    tea->addons = QVariantList { QVariantMap { { QStringLiteral("id"), 3 },
        { QStringLiteral("product_id"), 1 }, { QStringLiteral("name"), QStringLiteral("Honey") },
        { QStringLiteral("price"), 10 }, { QStringLiteral("is_available"), 1 } } };
    QVERIFY(m_store->saveProducts({ *tea }).ok());
    // Put straight into the box after the save, because a save replaces the children of its
    // products and would remove it again.
    QVERIFY(m_fx->box(boxName)->put(badKey, bad).ok());

    const QRegularExpression warning(
        QStringLiteral("Skipping corrupt %1 \"%2\"").arg(kind, badKey));
    // This is an expectation as well: Qt Test fails the test if the message does not appear. One
    // call covers one message, so it is repeated before the single lookup below, which must warn
    // again.
    QTest::ignoreMessage(QtWarningMsg, warning);
    const auto page = m_store->getProducts(1, 50, 0);
    QVERIFY(page.ok());
    QCOMPARE(page->size(), 1);
    const StoredProduct& p = page->first();
    QCOMPARE(p.variations->size(), 1);
    QCOMPARE(p.addons->size(), 1);
    QCOMPARE(p.variations->first().toMap().value(QStringLiteral("is_default")), QVariant(true));
    QCOMPARE(p.variations->first().toMap().value(QStringLiteral("price_modifier")), QVariant(5.0));
    QCOMPARE(p.addons->first().toMap().value(QStringLiteral("name")), QVariant("Honey"));

    QTest::ignoreMessage(QtWarningMsg, warning);
    const auto one = m_store->getProductById(1);
    QVERIFY(one.ok() && *one);
    // One readable variation and one readable addon make 2. The single lookup has to skip the bad
    // child just as the page does.
    QCOMPARE((*one)->variations->size() + (*one)->addons->size(), 2);
}

// Supplies main() with an application object, which the queued work and the waits in these tests
// need. The include after it brings in the meta-object code for the Q_OBJECT class defined in this
// source.
QTEST_MAIN(TestMenuCatalogue)
#include "tst_menu_catalogue.moc"
