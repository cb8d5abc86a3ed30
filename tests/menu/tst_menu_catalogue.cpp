#include "CatalogueStore.h"
#include "Clock.h"
#include "DatabaseTestSupport.h"
#include "MenuCatalogueIndex.h"
#include "MenuStore.h"
#include "ProductSearch.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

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

} // namespace

class TestMenuCatalogue : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void convertsStoredRows_data();
    void convertsStoredRows();
    void roundTripsEveryField();
    void unreadablePriceStoresZero();
    void convertsCategories();
    void indexPagesAsTheStore();
    void indexFollowsSavesAndUpdates();
    void indexSearchesAndLooksUpCodes();

private:
    void seed(const Box::EntryList& rows);
    void comparePages();

    std::unique_ptr<DbFixture> m_fx;
    std::unique_ptr<CatalogueStore> m_store;
};

void TestMenuCatalogue::init()
{
    m_fx = std::make_unique<DbFixture>();
    QVERIFY(m_fx->open());
    m_store = std::make_unique<CatalogueStore>(&m_fx->db);
}

void TestMenuCatalogue::cleanup()
{
    m_store.reset();
    m_fx.reset();
}

void TestMenuCatalogue::seed(const Box::EntryList& rows)
{
    QVERIFY(m_fx->box(QStringLiteral("products"))->replaceAll(rows).ok());
}

void TestMenuCatalogue::convertsStoredRows_data()
{
    QTest::addColumn<double>("basePrice");
    QTest::addColumn<int>("unitType");
    QTest::addColumn<QVariant>("unit"); // null: none
    QTest::addColumn<bool>("withAttributes");
    QTest::addColumn<QString>("flatPrice");
    QTest::addColumn<QString>("unitTypeName");
    QTest::addColumn<bool>("weightConfig");
    QTest::newRow("whole price, volume type with kg")
        << 120.0 << 3 << QVariant(QStringLiteral("kg")) << false << "120.0"
        << "" << false;
    QTest::newRow("capital KG and a blank")
        << 12.5 << 1 << QVariant(QStringLiteral("KG ")) << false << "12.5"
        << "Weight" << true;
    QTest::newRow("weight type, no unit") << 0.1 << 2 << QVariant() << false << "0.1"
                                          << "Weight" << true;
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
    if (withAttributes)
        r.itemAttributesJson = QVariantMap { { QStringLiteral("data"),
            QVariantList { QVariantMap { { QStringLiteral("id"), 1 },
                { QStringLiteral("name"), QStringLiteral("1 kg") } } } } };
    const Product p = MenuStore::productFromStoredRow(r);
    QCOMPARE(p.flatPrice, flatPrice);
    QCOMPARE(p.currencyPrice, flatPrice);
    QCOMPARE(p.status, QStringLiteral("5"));
    QCOMPARE(p.itemType, QStringLiteral("10"));
    QCOMPARE(p.unitTypeName.value_or(QStringLiteral("none")), unitTypeName);
    QCOMPARE(p.unit, unit.isNull() ? QString() : unit.toString());
    QCOMPARE(bool(p.weightConfig), weightConfig);
    QCOMPARE(MenuStore::_needsWeightCapture(
                 unitType, unit.isNull() ? std::nullopt : std::optional<QString>(unit.toString())),
        !unitTypeName.isEmpty());
}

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
    QCOMPARE(r.sortOrder, 0);
    QCOMPARE(r.categoryId, 9);
    const Product back = MenuStore::productFromStoredRow(r);

    QCOMPARE(back.id, QStringLiteral("41"));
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
    QCOMPARE(back.getEffectivePrice(99, 2), 270.0);
}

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
    QVERIFY(MenuStore::_saveCategoriesToStore(m_store.get(), { all, soups, mains }).ok());
    QCOMPARE(m_fx->box(QStringLiteral("categories"))->keys(), (QList<BoxKey> { 12, 13 }));

    const auto rows = m_store->getCategories();
    QVERIFY(rows.ok());
    QCOMPARE(rows->size(), 2);
    const Category first = MenuStore::categoryFromStoredRow(rows->first());
    QCOMPARE(first.id, QStringLiteral("13"));
    QCOMPARE(first.status, QStringLiteral("1"));
    QCOMPARE(first.cover, QStringLiteral("https://x/m.jpg"));
    QCOMPARE(first.displayOrder, 1);
    QVERIFY(!first.taxGroup);
}

void TestMenuCatalogue::comparePages()
{
    MenuCatalogueIndex index(m_store.get());
    QList<std::optional<qint64>> categories { std::nullopt, 1, 2, 3, 99 };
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
    QSignalSpy changed(&index, &MenuCatalogueIndex::changed);
    QCOMPARE(ids(index.page(1, 0, 50)), (QStringList { "2", "1" }));

    // A rename moves the product in its category's order; a move changes category.
    auto tea = StoredProduct::fromDatabase(row(1, 1, QStringLiteral("Assam tea"), 1));
    QVERIFY(tea);
    QVERIFY(m_store->updateCachedProduct(*tea).ok());
    QCOMPARE(ids(index.page(1, 0, 50)), (QStringList { "1", "2" }));
    QCOMPARE(index.page(1, 0, 1).first()->name, QStringLiteral("Assam tea"));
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
    QCOMPARE(ids(index.page(1, 0, 50)), (QStringList { "9" }));
    QVERIFY(!index.findByCode(QStringLiteral("B1")));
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
    QCOMPARE(ids(index.search(QStringLiteral("paneer"))), (QStringList { "2", "1" }));
    QCOMPARE(ids(index.search(QStringLiteral("p2"))), (QStringList { "2" }));
    QCOMPARE(ids(index.search(QStringLiteral("k1"))), (QStringList { "1" }));
    QVERIFY(index.search(QStringLiteral("tikkacottage")).isEmpty());
    QVERIFY(index.search(QStringLiteral("dal")).isEmpty()); // not on sale

    const QStringList codes { "B1", "S1", "P1", "K1" };
    for (const QString& code : codes)
        QCOMPARE(index.findByCode(code)->id, QStringLiteral("1"));
    QCOMPARE(index.findByCode(QStringLiteral("B3"))->id, QStringLiteral("3"));
    QVERIFY(!index.findByCode(QString()));
    QVERIFY(!index.findByCode(QStringLiteral("b1")));
    // Page and search hand out the same shared record.
    QCOMPARE(
        index.page(1, 0, 1).first().get(), index.search(QStringLiteral("tikka")).first().get());
}

QTEST_MAIN(TestMenuCatalogue)
#include "tst_menu_catalogue.moc"
