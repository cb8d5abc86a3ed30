// The selling screen's rules and controller: the toolbar plan, the grid
// layout, the card texts, tap routing, quick bill, the scanner's Enter, New
// Order, the function keys and the pre-order flow, over recording
// stand-ins and a loopback printer for the pre-order bill.

#include "AppSnackbar.h"
#include "EscPosDecoder.h"
#include "LoopbackPrinter.h"
#include "PrinterProvider.h"
#include "PrintingRig.h"
#include "ProductCardText.h"
#include "SellingLayout.h"
#include "SellingScreenController.h"
#include "SellingServicesFake.h"
#include "SignedOutTerminal.h"
#include "StoreInfoManager.h"

#include <QJsonArray>
#include <QtTest>

using Route = SellingScreenController::TapRoute;
using KotFire = SellingServices::KotFire;

namespace {
using ProductPtr = std::shared_ptr<const Product>;

// Builds a sellable product whose fields are all derived from the id, so product("9") is "Item 9"
// at "100.00". Prices are held as text. The optional shape callback changes the fields one test
// cares about, and the result is shared and const, so a test can't alter it once the screen holds
// it.
ProductPtr product(const QString& id, const std::function<void(Product&)>& shape = {})
{
    Product p;
    p.id = id;
    p.name = QStringLiteral("Item ") + id;
    p.flatPrice = QStringLiteral("100.00");
    p.status = QStringLiteral("5");
    // Runs after the defaults so that the callback can override them, as the 250.00 weighed
    // product does. The check is needed because calling an empty std::function throws.
    if (shape)
        shape(p);
    return std::make_shared<const Product>(p);
}

// Saves the branch, the outlet type and the device's mode to the shared store settings. These
// outlast a controller, so make() writes them again before it builds the next one.
void outlet(const QString& type, bool qsr = false)
{
    StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 3 }, { "outletType", type },
        { "device", QJsonObject { { "id", 7 }, { "posMode", qsr ? "qsr" : "pos" } } } });
}

// Lets work started by a key press finish before a test looks at the result. handleKey() returns
// at once with only "consumed or not"; the second round gives work queued during the first one a
// chance to run.
void runEvents()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}
} // namespace

// Runs the selling screen's pure layout and text rules directly, and its controller over a fake
// service object that records each call. Most tests follow one path: make() saves an outlet and
// builds the pair, the test sets fields on the fake, drives the controller, then reads back the
// fake's records, the emitted signals or the snackbar. A slot ending in _data supplies the rows
// for the slot of the same name, and init() and cleanup() run around each row.
class TestSellingScreen : public QObject {
    Q_OBJECT
    std::unique_ptr<SignedOutTerminal> terminal;
    // Both pointers are owned by the fixture and are null between rows. Tests of the pure rules
    // don't call make(), so cleanup() may find them still null.
    FakeSellingServices* services = nullptr;
    SellingScreenController* screen = nullptr;

    // Builds the fake and the controller for one outlet. Call it once per row at most, as it
    // doesn't free an earlier pair, and before touching services or screen.
    void make(const QString& type = QStringLiteral("restaurant"), bool qsr = false)
    {
        outlet(type, qsr);
        services = new FakeSellingServices;
        // The controller works through the services pointer but doesn't own it, so the fake has to
        // outlive it.
        screen = new SellingScreenController(services, nullptr, nullptr);
    }

private slots:
    void init()
    {
        terminal = std::make_unique<SignedOutTerminal>();
        // The snackbar is one instance for the whole process. Without the reset, a row that
        // expects an empty title would see the message of the row before it.
        AppSnackbar::instance().reset();
    }
    // Also runs after a failed row, so a test that returns early at a QVERIFY leaks nothing.
    void cleanup()
    {
        terminal.reset();
        // The controller goes before the services it points to. Deleting null is harmless, and
        // setting both back to null keeps the next row from deleting them a second time.
        delete screen;
        delete services;
        screen = nullptr;
        services = nullptr;
    }

    // ------------------------------------------------------------ rules

    void toolbarPlan_data()
    {
        QTest::addColumn<QString>("outletType");
        QTest::addColumn<double>("available");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<double>("orderWidth");
        QTest::addColumn<bool>("twoRows");
        // Width alone doesn't decide the plan. At 600 a restaurant drops its labels and narrows
        // the order box to 170 to stay on one row, while a grocery at 600 moves to two rows and
        // keeps both labels and the 220 box.
        QTest::newRow("restaurant 1000: labelled, one row") << "restaurant" << 1000.0 << false << 220.0 << false;
        QTest::newRow("restaurant 600: icon-only, narrow box") << "restaurant" << 600.0 << true << 170.0 << false;
        QTest::newRow("sweet shop 600: icon-only") << "sweet_shop" << 600.0 << true << 170.0 << false;
        QTest::newRow("retail 800: icon-only, one row") << "grocery_store" << 800.0 << true << 220.0 << false;
        QTest::newRow("retail 600: two rows, labelled") << "grocery_store" << 600.0 << false << 220.0 << true;
        QTest::newRow("retail 560: two rows keep the wide box") << "apparel" << 560.0 << false << 220.0 << true;
        // Two rows don't guarantee labels: at 300 even the second layout runs out of room, so
        // labels go and the box narrows as well.
        QTest::newRow("retail 300: two rows, icon-only") << "salon" << 300.0 << true << 170.0 << true;
    }
    void toolbarPlan()
    {
        QFETCH(QString, outletType);
        QFETCH(double, available);
        make(outletType);
        // The widths come from the controller's real actions, not from numbers in the table.
        // Adding an action or changing its width can therefore move these rows to another plan.
        QList<double> compactWidths, fullWidths;
        for (const QVariant& a : screen->toolbarActions()) {
            compactWidths << a.toMap().value("compact").toDouble();
            fullWidths << a.toMap().value("full").toDouble();
        }
        QFETCH(bool, compact);
        QFETCH(double, orderWidth);
        QFETCH(bool, twoRows);
        // The extra parentheses are needed because the preprocessor would split the braced list at
        // its commas and pass QCOMPARE too many arguments.
        QCOMPARE(SearchToolbarLayout::plan(compactWidths, fullWidths, available),
            (SearchToolbarPlan { compact, orderWidth, twoRows }));
    }

    void outletShape_data()
    {
        QTest::addColumn<QString>("outletType");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<int>("share");
        // The lists are compared in order, so moving a button fails the row too. A salon and a
        // grocery have the same actions and differ in the search hint and in the menu's share, 65
        // against 50.
        QTest::newRow("restaurant") << "restaurant" << QStringList { "openItem" } << "Search for dishes..." << 65;
        QTest::newRow("sweet shop") << "sweet_shop" << QStringList { "openItem", "sweetBox" } << "Search for dishes..." << 65;
        QTest::newRow("salon") << "salon" << QStringList { "cards", "return", "exchange" } << "Search services..." << 65;
        QTest::newRow("grocery") << "grocery_store" << QStringList { "cards", "return", "exchange" }
                                 << "Scan barcode or search products..." << 50;
    }
    void outletShape()
    {
        QFETCH(QString, outletType);
        make(outletType);
        QStringList keys;
        for (const QVariant& a : screen->toolbarActions())
            keys << a.toMap().value("key").toString();
        QTEST(keys, "actions");
        QTEST(screen->searchHint(), "hint");
        QTEST(screen->menuShare(), "share");
    }

    void gridLayout_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("pictures");
        QTest::addColumn<int>("saved");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("spacing");
        QTest::newRow("1000 with pictures") << 1000.0 << true << 0 << 4 << 8.0;
        QTest::newRow("1400 with pictures") << 1400.0 << true << 0 << 6 << 8.0;
        // An even count is preferred here: the row's seven is raised to eight. Compare 500 with
        // pictures, where the count is lifted to the minimum of three and stays odd.
        QTest::newRow("1600: seven becomes eight") << 1600.0 << true << 0 << 8 << 8.0;
        QTest::newRow("500: at least three") << 500.0 << true << 0 << 3 << 6.0;
        // This row and the next pin the edge of the spacing rule: 699 still gets 6, and 700
        // already gets 8. The column count is three on both sides.
        QTest::newRow("699 spacing 6") << 699.0 << true << 0 << 3 << 6.0;
        QTest::newRow("700 spacing 8") << 700.0 << true << 0 << 3 << 8.0;
        // A saved count of 0 in the other rows means that nothing was saved and the width decides.
        // Here 1000 would give four columns, but the saved five wins and isn't rounded to an even
        // number.
        QTest::newRow("saved five used unchanged") << 1000.0 << true << 5 << 5 << 8.0;
        QTest::newRow("without pictures 1000") << 1000.0 << false << 0 << 6 << 8.0;
    }
    void gridLayout()
    {
        QFETCH(double, width);
        QFETCH(bool, pictures);
        QFETCH(int, saved);
        QTEST(ProductGridLayout::columns(width, pictures, saved), "columns");
        QTEST(ProductGridLayout::spacing(width), "spacing");
    }
    void tileShape()
    {
        // Without pictures, 140 per column is narrow; 4:3 picture plus text with them.
        QCOMPARE(ProductGridLayout::aspectRatio(560, 4, false), 0.9);
        // 880 over 4 columns is 220 each, which gives the wider 1.1 shape; 560 over 4 is the
        // narrow case at 0.9.
        QCOMPARE(ProductGridLayout::aspectRatio(880, 4, false), 1.1);
        const double tile = ProductGridLayout::tileWidth(1000, 4);
        // Four columns at spacing 8 have three gaps, hence the 24, and 16 more comes off the width
        // once. That leaves 960, or 240 a tile.
        QCOMPARE(tile, (1000 - 16 - 24) / 4.0);
        // With the tile at 240 the picture is 180 high and the text adds a fixed 112, so the ratio
        // is 240 / 292, about 0.82. The fixed part means that the ratio changes with the tile's
        // width.
        QCOMPARE(ProductGridLayout::aspectRatio(1000, 4, true), tile / (0.75 * tile + 112));
        // Eight columns in 100 would leave only a few pixels each, so the result is the lower
        // limit of 60. Tiles at that limit are wider in total than the space given.
        QCOMPARE(ProductGridLayout::tileWidth(100, 8), 60.0);
    }

    void priceLine_data()
    {
        QTest::addColumn<double>("price");
        QTest::addColumn<QVariant>("from");
        QTest::addColumn<bool>("unavailable");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("nature");
        QTest::addColumn<QString>("outletType");
        QTest::addColumn<QString>("text");
        // The plain price is 0 here, so the text has to come from the "from" price. An empty
        // QVariant in the other rows means that there is none.
        QTest::newRow("from price") << 0.0 << QVariant(120.0) << false << "" << 1 << "restaurant" << "From ₹120.00";
        QTest::newRow("per kg") << 250.0 << QVariant() << false << "kg" << 1 << "restaurant" << "₹250.00/kg";
        QTest::newRow("grocery shows no unit") << 250.0 << QVariant() << false << "kg" << 1 << "grocery_store" << "₹250.00";
        // The nature value of 2 drops the unit even in a restaurant, where the same call with 1
        // would add it. In the grocery row it is the outlet type that drops it.
        QTest::newRow("service shows no unit") << 300.0 << QVariant() << false << "hr" << 2 << "restaurant" << "₹300.00";
        QTest::newRow("choices missing") << 0.0 << QVariant() << true << "" << 1 << "restaurant" << "Unavailable";
    }
    void priceLine()
    {
        QFETCH(double, price);
        QFETCH(QVariant, from);
        QFETCH(bool, unavailable);
        QFETCH(QString, unit);
        QFETCH(int, nature);
        QFETCH(QString, outletType);
        // An invalid QVariant becomes nullopt and not 0.0, since zero would count as a real "from"
        // price.
        const std::optional<double> fromPrice
            = from.isValid() ? std::optional<double>(from.toDouble()) : std::nullopt;
        QTEST(ProductCardText::priceLine(price, fromPrice, unavailable, unit, nature, outletType,
                  QStringLiteral("₹")),
            "text");
    }

    void stockBadge_data()
    {
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("out");
        QTest::addColumn<int>("tone");
        // The low tone goes with the record's own flag: 2.5 with is_low_stock is Low, while 3
        // without the flag is Plenty.
        QTest::newRow("kg left, low") << QVariantMap { { "available_stock", 2.5 }, { "unit", "kg" }, { "is_low_stock", true } }
                                      << "2.5 kg left" << false << int(ProductCardText::StockTone::Low);
        QTest::newRow("count left") << QVariantMap { { "available_stock", 3 }, { "unit", "" } } << "3 left" << false
                                    << int(ProductCardText::StockTone::Plenty);
        QTest::newRow("none left") << QVariantMap { { "available_stock", 0 } } << "Out of stock" << true
                                   << int(ProductCardText::StockTone::Out);
        // A record that lacks available_stock is treated as zero stock, so the product can't be
        // sold. That differs from having no record at all, which the test body checks.
        QTest::newRow("no figure counts as none") << QVariantMap { { "unit", "pcs" } } << "Out of stock" << true
                                                  << int(ProductCardText::StockTone::Out);
    }
    void stockBadge()
    {
        QFETCH(QVariantMap, record);
        const ProductCardText::Stock s = ProductCardText::stock(record);
        QTEST(s.text, "text");
        QTEST(s.outOfStock, "out");
        QTEST(int(s.tone), "tone");
        // No record means that stock isn't tracked for the product: it stays sellable and shows no
        // badge. These two checks don't depend on the row and simply repeat for each.
        QVERIFY(!ProductCardText::stock(std::nullopt).outOfStock);
        QVERIFY(ProductCardText::stock(std::nullopt).text.isEmpty());
    }

    void durationAndQuantity_data()
    {
        QTest::addColumn<int>("nature");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("text");
        QTest::newRow("45") << 2 << 45 << "45min";
        QTest::newRow("60") << 2 << 60 << "1h";
        // From one hour up the minutes are written "m" and left out when they are zero, so 90 is
        // "1h 30m" and 120 is "2h". Below an hour the suffix is "min".
        QTest::newRow("90") << 2 << 90 << "1h 30m";
        QTest::newRow("120") << 2 << 120 << "2h";
        QTest::newRow("zero") << 2 << 0 << "";
        QTest::newRow("not a service") << 1 << 45 << "";
    }
    void durationAndQuantity()
    {
        QFETCH(int, nature);
        QFETCH(int, minutes);
        QTEST(ProductCardText::duration(nature, minutes), "text");
        // Quantities drop trailing zeros, so a whole number shows no decimal point. The values are
        // the same for each row.
        QCOMPARE(ProductCardText::quantity(2), QStringLiteral("2"));
        QCOMPARE(ProductCardText::quantity(1.5), QStringLiteral("1.5"));
        QCOMPARE(ProductCardText::quantity(0.25), QStringLiteral("0.25"));
    }

    // ------------------------------------------------------------ cards

    void cardView()
    {
        // Quick service is switched on because the card is expected to offer quick bill.
        make(QStringLiteral("restaurant"), true);
        services->stockChecks = true;
        // Stock is keyed by the numeric id and cart quantities by the id as text, so the same
        // product is 5 here and "5" on the next line.
        services->stock.insert(5, { { "available_stock", 2.5 }, { "unit", "kg" } });
        services->quantities.insert("5", 2);
        const QVariantMap v = screen->cardView(*product("5"));
        QCOMPARE(v.value("priceText").toString(), QStringLiteral("₹100.00"));
        QCOMPARE(v.value("stockText").toString(), QStringLiteral("2.5 kg left"));
        QCOMPARE(v.value("quantityText").toString(), QStringLiteral("2"));
        QVERIFY(v.value("quickBill").toBool());
        // Combos, weighed and customisable products never quick-bill.
        QVERIFY(!screen->cardView(*product("6", [](Product& p) { p.isCombo = true; }))
                     .value("quickBill").toBool());
        QVERIFY(!screen->cardView(*product("7", [](Product& p) { p.unit = "kg"; }))
                     .value("quickBill").toBool());
        // A stock raise rebuilds the cards.
        const int version = screen->cardVersion();
        QSignalSpy rebuilt(screen, &SellingScreenController::cardsChanged);
        emit services->stockChanged();
        QCOMPARE(rebuilt.size(), 1);
        QVERIFY(screen->cardVersion() > version);
    }

    void tapRouting_data()
    {
        QTest::addColumn<int>("shape");
        QTest::addColumn<bool>("customisedInCart");
        QTest::addColumn<int>("route");
        QTest::addColumn<QString>("dialog");
        // The shape number selects the branch that builds the product in tapRouting(). Shapes 0
        // and 5 build the same plain product; shape 5 differs only in having zero stock.
        QTest::newRow("plain product is added") << 0 << false << int(Route::Added) << "";
        // This product is sold by the kg and is also a combo with groups. It pins the order of the
        // checks: weight is tested before combo.
        QTest::newRow("weighed combo opens the weight panel") << 1 << false << int(Route::Weight) << "weight";
        QTest::newRow("combo with groups and components") << 2 << false << int(Route::Combo) << "combo";
        QTest::newRow("fixed bundle") << 3 << false << int(Route::Bundle) << "bundle";
        QTest::newRow("customisable, nothing customised yet") << 4 << false << int(Route::Sheet) << "customise";
        // The product is the same as in the row above. Only a customised line already in the cart
        // turns the sheet into the choice between repeating it and making a new one.
        QTest::newRow("customisable, a customised line") << 4 << true << int(Route::Repeat) << "repeat";
        QTest::newRow("out of stock") << 5 << false << int(Route::Nothing) << "";
        QTest::newRow("choices unavailable") << 6 << false << int(Route::Nothing) << "";
    }
    void tapRouting()
    {
        QFETCH(int, shape);
        QFETCH(bool, customisedInCart);
        make();
        // With checks on, shape 5 is refused for its zero stock. The other shapes have no stock
        // record, so they pass as not out of stock.
        services->stockChecks = true;
        const QJsonArray groups { QJsonObject { { "name", "Base" } } };
        const QJsonArray components { QJsonObject { { "item_name", "Fries" } } };
        const ProductPtr p = product("9", [&](Product& x) {
            if (shape == 1) {
                x.unit = "kg";
                x.isCombo = true;
                x.comboGroups = groups;
            }
            // Shapes 2 and 3 share their components. The groups added to shape 2 alone are what
            // makes it a Combo to pick from and not a fixed Bundle.
            if (shape == 2 || shape == 3) {
                x.isCombo = true;
                x.comboComponents = components;
            }
            if (shape == 2)
                x.comboGroups = groups;
            if (shape == 4)
                x.extras = QJsonArray { QJsonObject { { "name", "Cheese" } } };
            // The product has choices but its price-by-choice flag is false, so the tap does
            // nothing and opens no dialog.
            if (shape == 6) {
                x.modifierGroups = groups;
                x.priceByChoiceFlag = false;
            }
        });
        if (shape == 5)
            services->stock.insert(9, { { "available_stock", 0 } });
        // Holds the choices and the price of an existing cart line. The price of 150.00 differs
        // from the product's 100.00, so the repeat check below can tell which of the two was used.
        if (customisedInCart)
            services->customisedLines.insert("9", { QJsonObject { { "variations", QJsonArray { "Large" } } }, "150.00" });
        QSignalSpy dialogs(screen, &SellingScreenController::dialogRequested);
        QTEST(int(screen->tap(p)), "route");
        QFETCH(QString, dialog);
        // The first signal argument names the dialog. An empty spy is mapped to an empty string
        // because first() must not be called on an empty list.
        QCOMPARE(dialogs.isEmpty() ? QString() : dialogs.first().first().toString(), dialog);
        QCOMPARE(services->added, shape == 0 ? QStringList { "9" } : QStringList());

        if (shape == 4 && customisedInCart) {
            // "Repeat Same" adds one more of the first customised line.
            screen->repeatSame();
            // repeatSame() takes no argument: it works on the product of the last tap, so it is
            // only meaningful after a tap that gave Repeat.
            QCOMPARE(services->customised.size(), 1);
            QCOMPARE(std::get<1>(services->customised.first()).value("variations").toArray().first().toString(),
                QStringLiteral("Large"));
            QCOMPARE(std::get<2>(services->customised.first()), QStringLiteral("150.00"));
            // The Repeat tap itself opened no sheet. The single recorded entry therefore comes
            // from createNew().
            screen->createNew();
            QCOMPARE(services->sheets, QStringList { "customise:9" });
        }
        if (shape == 3) {
            screen->addBundle();
            QCOMPARE(std::get<1>(services->customised.first()).value("combo_components").toArray(), components);
        }
        if (shape == 2) {
            // The picks' up-charges are in the line's price; none below 0 takes any off.
            const auto pick = [](const QVariant& extra) { return QVariantMap { { "extra_price", extra } }; };
            // The base of 100.00 plus 12.5, 0 and 7.25 gives 119.75. The -3 counts as 0;
            // subtracting it would give 116.75. One charge is passed as text to show that both
            // forms are read.
            screen->addCombo({ QVariantMap { { "group_id", 1 }, { "selections", QVariantList { pick(12.5), pick(0) } } },
                QVariantMap { { "group_id", 2 }, { "selections", QVariantList { pick("7.25"), pick(-3) } } } });
            // Both groups stay on the line, including the one with the negative pick.
            QCOMPARE(std::get<1>(services->customised.first()).value("combo_groups").toArray().size(), 2);
            QCOMPARE(std::get<2>(services->customised.first()), QStringLiteral("119.75"));
        }
    }

    // A weighed product opens the weight panel its services make; nothing is added yet.
    void weighedTapOpensThePanel()
    {
        make();
        QSignalSpy dialogs(screen, &SellingScreenController::dialogRequested);
        QCOMPARE(screen->tap(product("4", [](Product& p) { p.unit = "kg"; p.flatPrice = "250.00"; })),
            SellingScreenController::TapRoute::Weight);
        QCOMPARE(services->sheets, QStringList { "weight:4" });
        QCOMPARE(dialogs.first().first().toString(), QStringLiteral("weight"));
        // The third party in the signal is the panel object itself. The fake returns itself as the
        // panel, which lets the test check that the controller passes it on unchanged.
        QCOMPARE(dialogs.first().at(1).value<QObject*>(), static_cast<QObject*>(services));
        QVERIFY(services->customised.isEmpty());
    }

    void twoQuickBillTapsGiveOneBill()
    {
        make(QStringLiteral("restaurant"), true);
        // Keeps the first bill waiting inside the fake until release(), which opens a window for
        // the second tap.
        services->holdPayments = true;
        const ProductPtr p = product("3");
        // The task starts running at the call and stops at the held payment, so the product is
        // already marked busy on the next line.
        auto first = screen->quickBill(p);
        QCOMPARE(screen->quickBillBusy(), QStringList { "3" });
        // The second tap finishes at once with false while the first is still waiting. It is
        // refused, not queued.
        QVERIFY(!QCoro::waitFor(screen->quickBill(p)));
        // Has to come before waiting for the first task, which can't finish while the fake holds
        // it.
        services->release();
        QVERIFY(QCoro::waitFor(std::move(first)));
        QCOMPARE(services->quickBills, 1);
        QVERIFY(screen->quickBillBusy().isEmpty());
        // Released after the bill: a retry bills again.
        services->holdPayments = false;
        // Holding is off by now, so this bill can complete without a release(). It shows that the
        // busy mark is dropped after a bill and doesn't lock the product.
        QVERIFY(QCoro::waitFor(screen->quickBill(p)));
        QCOMPARE(services->quickBills, 2);
    }

    void newOrderClearsWithoutAsking()
    {
        make();
        services->lines = 3;
        // The cart has three lines, and the wait still ends without anyone answering a question.
        // The selected table is reset together with the cart.
        QCoro::waitFor(screen->newOrder());
        QCOMPARE(services->clears, 1);
        QCOMPARE(services->tableResets, 1);
    }

    // ------------------------------------------------------------ keys

    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("orderType");
        QTest::addColumn<bool>("split");
        QTest::addColumn<QStringList>("payments");
        QTest::addColumn<int>("holds");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        // An empty title and message mean that no snackbar was shown, so the key is silent on an
        // empty cart. F5 differs: it tells the user to add items.
        QTest::newRow("F7 empty cart does nothing") << int(Qt::Key_F7) << 0 << "TAKEAWAY" << false << QStringList() << 0 << "" << "";
        QTest::newRow("F7 pays cash") << int(Qt::Key_F7) << 2 << "TAKEAWAY" << false << QStringList { "cash" } << 0 << "" << "";
        QTest::newRow("F8 delivery without address")
            << int(Qt::Key_F8) << 2 << "DELIVERY" << false << QStringList() << 0 << "Delivery Address Required"
            << "Please select a delivery address before payment.";
        // The payments list records only ordinary payments, so it must stay empty when a confirmed
        // split takes over from the card.
        QTest::newRow("F9 with a confirmed split pays the split") << int(Qt::Key_F9) << 2 << "TAKEAWAY" << true << QStringList() << 0 << "" << "";
        QTest::newRow("F9 pays by card") << int(Qt::Key_F9) << 2 << "TAKEAWAY" << false << QStringList { "card" } << 0 << "" << "";
        // Uses the same delivery order that stops F8 above. Holding goes through, since the
        // address is only required for payment.
        QTest::newRow("F6 holds; no address check") << int(Qt::Key_F6) << 2 << "DELIVERY" << false << QStringList() << 1 << "" << "";
        QTest::newRow("F5 empty cart")
            << int(Qt::Key_F5) << 0 << "TAKEAWAY" << false << QStringList() << 0 << ""
            << "Please add items to cart before firing KOT";
        QTest::newRow("F5 fires") << int(Qt::Key_F5) << 2 << "DELIVERY" << false << QStringList() << 0 << ""
                                  << "🔥 Sending items to kitchen...";
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, lines);
        QFETCH(QString, orderType);
        QFETCH(bool, split);
        make();
        services->lines = lines;
        services->type = orderType;
        services->splitConfirmed = split;
        // The arguments after the key are "pressed" and "auto-repeat". The result is true even
        // when the key has no effect, as with F7 on an empty cart.
        QVERIFY(screen->handleKey(key, true, false));
        runEvents();
        QTEST(services->payments, "payments");
        QTEST(services->holds, "holds");
        QTEST(AppSnackbar::instance().title(), "title");
        QTEST(AppSnackbar::instance().message(), "message");
        // Fires exactly once, and only for F5 with lines in the cart. The delivery row shows that
        // F5 doesn't need an address either.
        QCOMPARE(services->kotFires, key == Qt::Key_F5 && lines > 0 ? 1 : 0);
    }

    // F10, the Due card's hint, places the order as a due, never a split.
    void dueKey_data()
    {
        QTest::addColumn<bool>("dueShown");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("split");
        QTest::addColumn<QStringList>("payments");
        QTest::newRow("due card shown") << true << 2 << false << QStringList { "due" };
        // Unlike F9, a confirmed split doesn't take over here: the order is still recorded as
        // "due".
        QTest::newRow("a confirmed split stays unpaid") << true << 2 << true << QStringList { "due" };
        QTest::newRow("no due card") << false << 2 << false << QStringList();
        QTest::newRow("empty cart") << true << 0 << false << QStringList();
    }
    void dueKey()
    {
        QFETCH(bool, dueShown);
        QFETCH(int, lines);
        QFETCH(bool, split);
        make();
        services->due = dueShown;
        services->lines = lines;
        services->splitConfirmed = split;
        // Consumed in each row, including those where no due card is shown and nothing is placed.
        QVERIFY(screen->handleKey(Qt::Key_F10, true, false));
        runEvents();
        QTEST(services->payments, "payments");
        // F11 has no action on this screen and is left for others to handle.
        QVERIFY(!screen->handleKey(Qt::Key_F11, true, false));
    }

    void keysActOnlyWhenFree_data()
    {
        QTest::addColumn<int>("blocker");
        QTest::newRow("another route on top") << 0;
        QTest::newRow("a dialog open") << 1;
        QTest::newRow("a payment running") << 2;
        QTest::newRow("key-up and repeats") << 3;
    }
    void keysActOnlyWhenFree()
    {
        QFETCH(int, blocker);
        make();
        // The cart has lines, so F7 would pay if nothing blocked it. An empty cart would make the
        // test pass for the wrong reason.
        services->lines = 2;
        services->top = blocker != 0;
        // An open dialog is reported to the controller itself, while the route on top and a
        // running payment are read from the services.
        screen->setDialogOpen(blocker == 1);
        services->running = blocker == 2;
        if (blocker == 3) {
            // A key-up and an auto-repeat are not consumed, unlike a fresh press that is blocked.
            // Holding F7 down therefore can't pay again.
            QVERIFY(!screen->handleKey(Qt::Key_F7, false, false));
            QVERIFY(!screen->handleKey(Qt::Key_F7, true, true));
        } else {
            // Consumed all the same: it never reaches the search field.
            QVERIFY(screen->handleKey(Qt::Key_F7, true, false));
        }
        // An ordinary letter is passed on whatever the blocker is, so typing still reaches the
        // search field.
        QVERIFY(!screen->handleKey(Qt::Key_A, true, false));
        runEvents();
        QVERIFY(services->payments.isEmpty());
    }

    void doublePressPaysOnce()
    {
        make();
        services->lines = 2;
        services->holdPayments = true;
        QVERIFY(screen->handleKey(Qt::Key_F7, true, false));
        // The cash payment is still held, so this press and the F9 after it are consumed and
        // dropped.
        QVERIFY(screen->handleKey(Qt::Key_F7, true, false));
        QVERIFY(screen->handleKey(Qt::Key_F9, true, false));
        services->release();
        runEvents();
        // One entry shows two things: the second F7 didn't pay, and the F9 wasn't kept for later,
        // as "card" would then follow the release.
        QCOMPARE(services->payments, QStringList { "cash" });
        QVERIFY(screen->handleKey(Qt::Key_F9, true, false));
        // Holding is still on, so the card payment needs its own release. That F9 works now shows
        // that the lock ends with the payment.
        services->release();
        runEvents();
        QCOMPARE(services->payments, (QStringList { "cash", "card" }));
    }

    void kotOutcomes_data()
    {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("fired") << int(KotFire::Fired) << "" << "" << "🔥 Sending items to kitchen...";
        QTest::newRow("nothing new") << int(KotFire::NothingNew) << "" << "All Items Sent"
                                     << "All items have already been sent to kitchen.";
        // The failure text comes from the services and is shown as it is under the "KOT Failed"
        // title. The other two outcomes ignore it.
        QTest::newRow("failed") << int(KotFire::Failed) << "KOT Service not available. Please restart the app."
                                << "KOT Failed" << "KOT Service not available. Please restart the app.";
    }
    void kotOutcomes()
    {
        QFETCH(int, outcome);
        QFETCH(QString, failure);
        make();
        services->lines = 1;
        // The fake takes a list of outcomes; one is enough because fireKot() is called once here.
        services->kotOutcomes = { KotFire(outcome) };
        services->kotMessage = failure;
        QCoro::waitFor(screen->fireKot());
        QTEST(AppSnackbar::instance().title(), "title");
        QTEST(AppSnackbar::instance().message(), "message");
    }

    void tableCheckStopsKeys()
    {
        make();
        services->lines = 2;
        services->type = QStringLiteral("DINEIN");
        // The order is a dine-in one without a table, so each key has to stop at the table check.
        services->tableReady = false;
        for (int key : { Qt::Key_F5, Qt::Key_F6, Qt::Key_F7 }) {
            QVERIFY(screen->handleKey(key, true, false));
            // Lets each key's work end before the next press. Otherwise a press could be dropped
            // because the one before is still running, and the count of three checks would be
            // short.
            runEvents();
        }
        QCOMPARE(services->tableChecks, 3);
        QCOMPARE(services->kotFires, 0);
        QCOMPARE(services->holds, 0);
        QVERIFY(services->payments.isEmpty());
    }

    // ------------------------------------------------------------ pre-order

    void preOrderOpensOnlyWhenAllowed_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("qsr");
        QTest::addColumn<bool>("opens");
        QTest::newRow("allowed") << 2 << true << false << true;
        QTest::newRow("empty cart") << 0 << true << false << false;
        QTest::newRow("pre-orders off") << 2 << false << false << false;
        // Quick service refuses pre-orders even when they are enabled and the cart has lines.
        QTest::newRow("quick service") << 2 << true << true << false;
    }
    void preOrderOpensOnlyWhenAllowed()
    {
        QFETCH(int, lines);
        QFETCH(bool, enabled);
        QFETCH(bool, qsr);
        make(QStringLiteral("restaurant"), qsr);
        services->lines = lines;
        services->preOrders = enabled;
        QSignalSpy dialogs(screen, &SellingScreenController::dialogRequested);
        // The key is consumed whether or not the dialog opens, so the difference shows only in the
        // signal.
        QVERIFY(screen->handleKey(Qt::Key_F4, true, false));
        QFETCH(bool, opens);
        QCOMPARE(dialogs.size(), opens ? 1 : 0);
        if (opens) {
            QCOMPARE(dialogs.first().first().toString(), QStringLiteral("preOrder"));
            // The third signal argument is a map of the dialog's values. The test sets no total,
            // so 420 is the fake's own figure.
            QCOMPARE(dialogs.first().at(2).toMap().value("grandTotal").toDouble(), 420.0);
        }
    }

    void preOrderPrintsTheBillAlone()
    {
        make();
        services->lines = 2;
        PrintingRig rig;
        // Two printers listen, one saved for bills and one for kitchen tickets, so that a kitchen
        // ticket would have somewhere to go if one were sent.
        LoopbackPrinter bill, kitchen;
        QVERIFY(bill.start());
        QVERIFY(kitchen.start());
        // The printers have to be saved before the provider is initialised, and the provider has
        // to be ready before the pre-order is confirmed.
        rig.save({ loopbackPrinter("bill", bill), loopbackPrinter("kitchen", kitchen, PrinterPurpose::kot) });
        PrinterProvider provider(rig.manager.get());
        QCoro::waitFor(provider.init());
        // Stands in for printing with the real provider. The receipt is taken by value so that the
        // coroutine owns it across the wait; the provider is captured by reference and must live
        // until confirmPreOrder() has finished. An exception is turned into its text, and an empty
        // string means success.
        services->printer = [&provider](QVariantMap receipt) -> QCoro::Task<QString> {
            try {
                co_await provider.printOrderReceipt(std::move(receipt), false);
            } catch (const std::exception& e) {
                co_return QString::fromUtf8(e.what());
            }
            co_return QString();
        };
        // The fields are success, error text, order number and receipt. The item names a kitchen
        // on purpose: if pre-orders did print kitchen tickets, this one would qualify.
        services->preOrderResult = { true, {}, "POS-1-0007",
            { { "order_number", "POS-1-0007" }, { "order_type", "Pre-Order" }, { "total_currency_price", "₹420.00" },
                { "order_items", QVariantList { QVariantMap { { "item_name", "Kaju Katli" }, { "quantity", 1 },
                                                       { "total_price", 420 }, { "kitchen_name", "Sweets" } } } } } };
        QSignalSpy saved(screen, &SellingScreenController::preOrderSaved);
        const QDateTime at(QDate(2026, 3, 3), QTime(18, 0));
        QVERIFY(QCoro::waitFor(screen->confirmPreOrder(
            { { "scheduledAt", at }, { "advanceAmount", 100.0 }, { "advancePaymentMethod", 1 } })));
        QCOMPARE(saved.size(), 1);
        QCOMPARE(services->clears, 1);
        QCOMPARE(services->preOrderForms.first().scheduledAt, at);
        QCOMPARE(services->preOrderForms.first().advanceAmount, 100.0);
        // The bill arrives over a socket, so the capture is complete only once the connection has
        // closed. Reading captures() earlier could find it empty or cut short.
        QVERIFY(bill.waitForClosed(1));
        QVERIFY(EscPosDecoder::describe(bill.captures().first()).join('\n').contains("Kaju Katli"));
        // Checked after the bill has fully arrived, when the printing step is over. A count taken
        // earlier would prove little.
        QCOMPARE(kitchen.connectionCount(), 0);
    }

    void preOrderNotSavedKeepsTheCart()
    {
        make();
        services->lines = 2;
        // The refusal comes from this prepared result, not from the invalid date that the test
        // passes in.
        services->preOrderResult = { false, "Scheduled time must be in the future", {}, {} };
        QSignalSpy saved(screen, &SellingScreenController::preOrderSaved);
        QVERIFY(!QCoro::waitFor(screen->confirmPreOrder({ { "scheduledAt", QDateTime() } })));
        QCOMPARE(saved.size(), 0);
        QCOMPARE(services->clears, 0);
        // A failed save stops the flow before any later step: no signal, no cleared cart and no
        // bill. The cart is still there for another try, and the reason is kept in
        // preOrderError().
        QVERIFY(services->printed.isEmpty());
        QCOMPARE(screen->preOrderError(), QStringLiteral("Scheduled time must be in the future"));
    }

    void preOrderPrintFailure()
    {
        make();
        services->lines = 2;
        services->printer = [](QVariantMap) -> QCoro::Task<QString> {
            // A non-empty text means that printing failed. The "Exception: " prefix is there to
            // show that it is cut off before the user sees the message.
            co_return QStringLiteral("Exception: No printer configured");
        };
        services->preOrderResult = { true, {}, "POS-1-0008", { { "order_number", "POS-1-0008" } } };
        // Still true, because the pre-order was saved before the bill was printed. A print failure
        // doesn't undo it, and the cart is cleared so that the same order isn't taken twice.
        QVERIFY(QCoro::waitFor(screen->confirmPreOrder({})));
        QCOMPARE(services->clears, 1);
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Print Failed"));
        QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("No printer configured"));
        // The print failure stays on screen for six seconds.
        QCOMPARE(AppSnackbar::instance().durationMs(), 6000);
    }
};

// Q_OBJECT is used in a class declared in this source file, so the generated .moc has to be
// included after it; without that the build fails to link.
QTEST_MAIN(TestSellingScreen)
#include "tst_selling_screen.moc"
