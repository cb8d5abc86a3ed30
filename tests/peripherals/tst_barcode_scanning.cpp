/*
 * Feeds barcodes to the scanner and checks the cart lines, notices and log messages that result.
 * start() builds a real store, catalogue index and cart on a manual clock, with a branch layout
 * that says how scale codes are split. Most tests call processBarcode() directly, while the wedge
 * test sends key releases to a real window and lets the listener assemble the code. Because the
 * clock moves only when told to, the limits on repeated scans and key gaps are tested to the
 * millisecond. cleanup() takes everything down in dependency order after each row.
 */
#include "AppSnackbar.h"
#include "BarcodeController.h"
#include "BarcodePluMatcher.h"
#include "BarcodeWedgeListener.h"
#include "CartController.h"
#include "CartPeers.h"
#include "CatalogueStore.h"
#include "Clock.h"
#include "DatabaseTestSupport.h"
#include "LogCapture.h"
#include "MenuCatalogueIndex.h"
#include "QmlScreenHarness.h"
#include "ServiceRegistry.h"
#include "SignedOutTerminal.h"
#include "StoreInfoManager.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

namespace {

// Leaves the unit type, PLU and barcode unset, so each test adds just the fields that decide how
// its product is found and sold.
StoredProduct scanProduct(qint64 id, const QString& name, double price, int sortOrder)
{
    StoredProduct p;
    p.id = id;
    p.categoryId = 1;
    p.name = name;
    p.basePrice = price;
    p.isAvailable = true;
    p.sortOrder = sortOrder;
    p.createdAt = QDateTime(QDate(2026, 3, 1), QTime(9, 0));
    return p;
}

// The counter's catalogue: loose apples by the kilo (PLU 123), a counted
// egg pack (PLU stored at full width), a bottle, tea with a PLU but sold by
// the piece, flour found by its PLU typed as a code, and a gift box whose
// barcode reads as an in-store scale code.
QList<StoredProduct> counterCatalogue()
{
    StoredProduct apples = scanProduct(1, QStringLiteral("Apples"), 200, 1);
    // This is what makes the apples a weighed product. Tea has a PLU too but no such unit type, so
    // a weighed code adds it as one piece.
    apples.unitType = 2;
    apples.weightUnit = QStringLiteral("kg");
    apples.pluCode = QStringLiteral("123");
    StoredProduct eggs = scanProduct(2, QStringLiteral("Eggs"), 30, 2);
    // Already seven digits, the default PLU width, so it matches the code's field without padding.
    eggs.pluCode = QStringLiteral("4500000");
    StoredProduct water = scanProduct(3, QStringLiteral("Water"), 20, 3);
    water.barcode = QStringLiteral("8901234567890");
    StoredProduct tea = scanProduct(4, QStringLiteral("Tea"), 50, 4);
    tea.pluCode = QStringLiteral("777");
    StoredProduct flour = scanProduct(5, QStringLiteral("Flour"), 60, 5);
    flour.pluCode = QStringLiteral("7001");
    StoredProduct gift = scanProduct(6, QStringLiteral("Gift box"), 90, 6);
    // Starts with 2 like an in-store scale code, so the row that scans it shows that an exact
    // barcode match comes first.
    gift.barcode = QStringLiteral("2999012500007");
    return { apples, eggs, water, tea, flour, gift };
}

// The cart's clearing reaches the scanner as in the terminal.
class ScannerReset : public CartBarcode {
public:
    explicit ScannerReset(BarcodeController* scanner)
        : m_scanner(scanner)
    {
    }
    // Without this link, an item scanned just before the cart was cleared would be refused as a
    // duplicate when scanned again.
    void resetDebounce() override { m_scanner->resetDebounce(); }

private:
    BarcodeController* m_scanner;
};

// The 5-wide PLU layout: PLU 0-4, weight 5-9 (up to 99999 g), rate 10-16.
const QByteArray kFiveWideLayout = "{\"plu_length\":5,\"weight_start\":5,\"weight_length\":5,"
                                   "\"price_start\":10,\"price_length\":7}";
}

// Scanning against a real store, catalogue index and cart.
class TestBarcodeScanning : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedOutTerminal> terminal;
    std::unique_ptr<FakeSecureStore> secure;
    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<DatabaseService> db;
    std::unique_ptr<CatalogueStore> store;
    std::unique_ptr<MenuCatalogueIndex> index;
    CartController* cart = nullptr;
    std::unique_ptr<BarcodeController> scanner;
    // Read by the scanner through a callback on each scan, so a test can flip it after start().
    bool typing = false;

    // Builds the chain from the bottom up: terminal and clock, branch settings, database, store,
    // index, cart and finally the scanner. An empty layout saves a format object with no fields,
    // "none" leaves the setting out altogether, and other text is parsed as the format.
    void start(const QList<StoredProduct>& products = counterCatalogue(), const QByteArray& layout = {})
    {
        terminal = std::make_unique<SignedOutTerminal>();
        secure = std::make_unique<FakeSecureStore>();
        terminal->useSecureStore(*secure);
        clock = std::make_unique<ManualClock>(QDateTime(QDate(2026, 3, 1), QTime(12, 0)));
        Clock::setInstance(clock.get());
        // Without a layout the branch uses the default one, with a warning.
        QJsonObject settings;
        if (layout != "none")
            settings.insert("scale_barcode_format", QJsonDocument::fromJson(layout.isEmpty() ? "{}" : layout).object());
        StoreInfoManager::saveStoreInfo({ { "branchId", 3 }, { "posSettings", settings } });
        db = std::make_unique<DatabaseService>();
        db->closeDatabase(); // the boxes are process-wide: start from this test's folder
        QVERIFY(db->initialize().ok());
        store = std::make_unique<CatalogueStore>(db.get());
        QVERIFY(store->saveProducts(products).ok());
        index = std::make_unique<MenuCatalogueIndex>(store.get());
        QVERIFY(index->rebuild().ok());
        // An ok from rebuild() is not taken as the end of the work; a scan made before the index
        // is built and current could miss products.
        QTRY_VERIFY(index->hasBuilt() && index->isCurrent());
        AppSnackbar::instance().reset();
        cart = ServiceRegistry::instance().put<CartController>(new CartController);
        // The store and index are handed over as callbacks, so the scanner asks for the current
        // ones instead of keeping pointers.
        scanner = std::make_unique<BarcodeController>(
            cart, BarcodeCatalogue { [this] { return store.get(); }, [this] { return index.get(); } });
        ServiceRegistry::instance().put<CartBarcode>(new ScannerReset(scanner.get()));
        scanner->textInputHasFocus = [this] { return typing; };
        scanner->setListening(true);
    }

    // "name quantity unit-price" per line, with the grams of weighed lines.
    QStringList lines() const
    {
        // A weighed pack reads "Apples 1 120.00 250g" and a counted line "Eggs 3 25.00". The price
        // belongs to one unit of the line, not to the whole quantity.
        QStringList out;
        for (const CartItem& line : cart->items()) {
            QString text = QStringLiteral("%1 %2 %3").arg(line.name).arg(line.quantity).arg(line.numericPrice(), 0, 'f', 2);
            const QJsonValue grams = line.customizations.value(QLatin1String("weightInGrams"));
            // Tests for a missing key rather than for zero, so a line holding a weight of 0 g
            // would still show it.
            if (!grams.isUndefined())
                text += QStringLiteral(" %1g").arg(grams.toDouble());
            out << text;
        }
        return out;
    }

    // Each code scanned a second after the one before.
    void scanAll(const QStringList& codes)
    {
        for (const QString& code : codes) {
            scanner->processBarcode(code);
            // Moves on by exactly the duplicate window, the shortest wait after which the same
            // code is accepted again.
            clock->advance(BarcodeController::duplicateWindowMs);
        }
    }

private slots:
    // Also runs after tests that never called start(), so every step has to cope with null
    // members. The scanner goes before the cart, store and index it uses, and the terminal before
    // the secure store it was given by reference.
    void cleanup()
    {
        scanner.reset();
        ServiceRegistry::instance().reset();
        index.reset();
        store.reset();
        if (db)
            db->closeDatabase();
        db.reset();
        AppSnackbar::instance().reset();
        // The global pointer is cleared before the clock it points to is destroyed.
        Clock::setInstance(nullptr);
        clock.reset();
        terminal.reset();
        secure.reset();
        typing = false;
    }

    void addsLines_data()
    {
        QTest::addColumn<QByteArray>("layout");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("ordinary barcode") << QByteArray() << QStringList { "8901234567890" }
                                          << QStringList { "Water 1 20.00" };
        QTest::newRow("PLU typed as a code") << QByteArray() << QStringList { "7001" }
                                             << QStringList { "Flour 1 60.00" };
        // The digits split as 1230000, 0250 and 048000: PLU 123 padded to seven digits, 250 g, and
        // 480.00 per kilo. The pack costs 0.25 × 480 = 120.00.
        QTest::newRow("weighed pack at the code's rate")
            << QByteArray() << QStringList { "#W12300000250048000" } << QStringList { "Apples 1 120.00 250g" };
        // The same digits, but here 480.00 is the price of the pack itself, so the weight does not
        // change it.
        QTest::newRow("weighed pack at the code's total")
            << QByteArray("{\"price_mode\":\"total_price\"}") << QStringList { "#W12300000250048000" }
            << QStringList { "Apples 1 480.00 250g" };
        // The code's price is ignored and the product's own 200 per kilo is used: 0.25 × 200 =
        // 50.00.
        QTest::newRow("weighed pack at the flat price per kilo")
            << QByteArray("{\"price_mode\":\"none\"}") << QStringList { "#W12300000250048000" }
            << QStringList { "Apples 1 50.00 250g" };
        // A pack of equal weight raises the quantity to 2, while the line keeps the price and
        // weight of a single pack.
        QTest::newRow("the same pack twice")
            << QByteArray() << QStringList { "#W12300000250048000", "#W12300000250048000" }
            << QStringList { "Apples 2 120.00 250g" };
        // 500 g at 480.00 per kilo is 240.00. Lines of different weight must stay apart, since
        // each carries one weight and one price.
        QTest::newRow("another weight opens a line")
            << QByteArray() << QStringList { "#W12300000250048000", "#W12300000500048000" }
            << QStringList { "Apples 1 120.00 250g", "Apples 1 240.00 500g" };
        // The lower limit; 0 g is refused in refusals_data().
        QTest::newRow("1 g is accepted") << QByteArray() << QStringList { "#W12300000001048000" }
                                         << QStringList { "Apples 1 0.48 1g" };
        // The upper limit, 50 kg at 480.00 per kilo. It needs the five-digit weight field, as the
        // default four digits end at 9999 g.
        QTest::newRow("50000 g in a 5-digit field")
            << kFiveWideLayout << QStringList { "#W12300500000048000" } << QStringList { "Apples 1 24000.00 50000g" };
        // The first code holds 3 pieces for 75.00, so 25.00 each. The second holds 2 for 60.00,
        // but its pieces join the open line, which keeps its price.
        QTest::newRow("3 then 2 pieces") << QByteArray()
                                         << QStringList { "#P4500000003007500", "#P4500000002006000" }
                                         << QStringList { "Eggs 5 25.00" };
        QTest::newRow("pieces at the flat price") << QByteArray() << QStringList { "#P4500000004000000" }
                                                  << QStringList { "Eggs 4 0.00" };
        // The PLU finds the tea, but the weight and rate in the code are dropped and one piece is
        // added at the flat 50.00.
        QTest::newRow("PLU product sold by the piece") << QByteArray() << QStringList { "#W77700000250048000" }
                                                       << QStringList { "Tea 1 50.00" };
        QTest::newRow("in-store code that is a barcode") << QByteArray() << QStringList { "2999012500007" }
                                                         << QStringList { "Gift box 1 90.00" };
        // Shift+3 types # on a US keyboard, so a lost Shift turns the prefix #W into 3W. It is
        // accepted when the rest has the form of a weighed code.
        QTest::newRow("dropped Shift of the weighed prefix")
            << QByteArray() << QStringList { "3W12300000250048000" } << QStringList { "Apples 1 120.00 250g" };
        QTest::newRow("dropped Shift of the piece prefix")
            << QByteArray() << QStringList { "3P4500000003007500" } << QStringList { "Eggs 3 25.00" };
    }
    void addsLines()
    {
        QFETCH(QByteArray, layout);
        QFETCH(QStringList, codes);
        QFETCH(QStringList, expected);
        start(counterCatalogue(), layout);
        // Attached after start(), so it counts only the scans' own notices. A successful scan must
        // raise none.
        QSignalSpy notices(&AppSnackbar::instance(), &AppSnackbar::noticeChanged);
        scanAll(codes);
        QCOMPARE(lines(), expected);
        QCOMPARE(notices.count(), 0);
    }

    void weighedLineCarriesItsWeight()
    {
        start();
        scanner->processBarcode(QStringLiteral("#W12300000250048000"));
        QCOMPARE(cart->lineCount(), 1);
        const QJsonObject map = cart->items().first().customizations;
        // The weight is kept twice, in kilos for the line's unit and in grams as scanned: 250 g is
        // 0.25 kg, and 0.25 × 480.00 gives the calculated price.
        QCOMPARE(map.value("weight").toDouble(), 0.25);
        QCOMPARE(map.value("unitType").toString(), QStringLiteral("kg"));
        QCOMPARE(map.value("weightInGrams").toDouble(), 250.0);
        QCOMPARE(map.value("isPLUBased").toBool(), true);
        QCOMPARE(map.value("calculatedPrice").toDouble(), 120.0);
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("layout");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        // The #W prefix already marks this as a scale code, so the letter at the end makes it
        // unreadable rather than an unknown barcode.
        QTest::newRow("damaged weighed code") << QByteArray() << "#W1230000025004800A"
                                              << "Scale barcode unreadable — please re-scan the item.";
        QTest::newRow("unknown barcode") << QByteArray() << "5551234" << "No product found with barcode: 5551234";
        // Unlike #W, a leading 3W could belong to an ordinary barcode. With a letter among the
        // digits it is looked up as one, and the message quotes it whole.
        QTest::newRow("3W with a letter takes the ordinary path")
            << QByteArray() << "3W1230000025004800A" << "No product found with barcode: 3W1230000025004800A";
        QTest::newRow("0 g") << QByteArray() << "#W12300000000048000" << "Invalid weight in barcode: 0.0g";
        // One gram over the limit that addsLines_data() accepts.
        QTest::newRow("50001 g") << kFiveWideLayout << "#W12300500010048000" << "Invalid weight in barcode: 50001.0g";
        QTest::newRow("000 pieces") << QByteArray() << "#P4500000000007500" << "Invalid quantity in barcode: 0pc";
        // The quantity field is widened to four digits, as three cannot hold 1000, and the price
        // moves along to start at 11. The digits then split as 4500000, 1000 and 07500.
        QTest::newRow("1000 pieces in a wider field")
            << QByteArray("{\"piece_qty_length\":4,\"piece_price_start\":11,\"piece_price_length\":5}")
            << "#P4500000100007500" << "Invalid quantity in barcode: 1000pc";
        // The message quotes the PLU field as scanned, with its padding zeros, because no product
        // was found to give a shorter form.
        QTest::newRow("unknown weighed PLU") << QByteArray() << "#W99900000250048000"
                                             << "Product not found for PLU code: \"9990000\" (scanned #W99900000250048000)";
        QTest::newRow("unknown piece PLU") << QByteArray() << "#P9990000003007500"
                                           << "Product not found for PLU code: \"9990000\" (scanned #P9990000003007500)";
        // Here the PLU is the three digits after the leading 2. No product has this as its
        // barcode, so the in-store reading is tried.
        QTest::newRow("unknown in-store code") << QByteArray() << "2888012500007"
                                               << "Product not found for PLU code: \"888\" (scanned 2888012500007)";
    }
    void refusals()
    {
        QFETCH(QByteArray, layout);
        QFETCH(QString, code);
        QFETCH(QString, message);
        start(counterCatalogue(), layout);
        QSignalSpy notices(&AppSnackbar::instance(), &AppSnackbar::noticeChanged);
        scanner->processBarcode(code);
        QCOMPARE(cart->lineCount(), 0);
        // Exactly one: a refusal must not be silent, nor reported again by a later step.
        QCOMPARE(notices.count(), 1);
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Barcode Error"));
        QCOMPARE(AppSnackbar::instance().message(), message);
        QCOMPARE(AppSnackbar::instance().kind(), QStringLiteral("error"));
    }

    void ambiguousPluAddsNothing()
    {
        // Both PLUs are the scanned 12300 followed only by zeros, two for Rice A and three for
        // Rice B, so neither is the better match.
        StoredProduct a = scanProduct(1, QStringLiteral("Rice A"), 100, 1);
        a.unitType = 2;
        a.pluCode = QStringLiteral("1230000");
        StoredProduct b = scanProduct(2, QStringLiteral("Rice B"), 100, 2);
        b.unitType = 2;
        b.pluCode = QStringLiteral("12300000");
        start({ a, b }, kFiveWideLayout);
        LogCapture log(LogCapture::PassOn::yes);
        scanner->processBarcode(QStringLiteral("#W12300002500048000"));
        QCOMPARE(cart->lineCount(), 0);
        // The log names both candidates for whoever has to fix the catalogue, while the cashier
        // sees the plain not-found message.
        QVERIFY(log.contains(QStringLiteral(
            "[BarcodeController] PLU \"12300\" is ambiguous between Rice A(1230000), Rice B(12300000) — not guessing.")));
        QCOMPARE(AppSnackbar::instance().message(),
            QStringLiteral("Product not found for PLU code: \"12300\" (scanned #W12300002500048000)"));
    }

    // A refused add (here an item taken off sale) must not add the count
    // to the line the earlier pack opened.
    void refusedPieceScanAddsNoPieces()
    {
        start();
        scanAll({ QStringLiteral("#P4500000003007500") });
        StoredProduct eggs = counterCatalogue().at(1);
        // Changed in the store after the first pack was added, so the product is still known by
        // its PLU but can no longer be sold.
        eggs.isAvailable = false;
        QVERIFY(store->updateCachedProduct(eggs).ok());
        scanAll({ QStringLiteral("#P4500000002006000") });
        // Adding the second pack's 2 pieces regardless would give 5.
        QCOMPARE(lines(), QStringList { "Eggs 3 25.00" });
    }

    void pluMatching_data()
    {
        QTest::addColumn<QStringList>("catalogue"); // product PLUs in catalogue order
        QTest::addColumn<QString>("plu");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("expected"); // index in the catalogue, -1 none
        // "123" padded to seven digits is also 1230000 and comes first in the catalogue, yet the
        // exact PLU wins.
        QTest::newRow("exact beats padded") << QStringList { "123", "1230000" } << "1230000" << 7 << 1;
        // Both products would match, the first only as a number with its leading zeros ignored.
        // Padding on the right ranks above that.
        QTest::newRow("padded") << QStringList { "0001230000", "123" } << "1230000" << 7 << 1;
        QTest::newRow("numeric when nothing pads")
            << QStringList { "999", "0001230000" } << "1230000" << 7 << 1;
        // Padding 123 to five digits gives 12300, which is not the scanned 01230. As numbers,
        // though, 123 × 10 = 1230.
        QTest::newRow("times ten") << QStringList { "123" } << "01230" << 5 << 0;
        // The reverse of padding: here the product's PLU is the longer one, and what it has beyond
        // the scanned digits is only zeros.
        QTest::newRow("trailing zeros") << QStringList { "1230000" } << "12300" << 5 << 0;
        // With trailing zeros, two candidates mean no match, unlike the padded rows below, where
        // catalogue order decides.
        QTest::newRow("two trailing-zero candidates")
            << QStringList { "1230000", "12300000" } << "12300" << 5 << -1;
        QTest::newRow("two padded: the first wins") << QStringList { "12", "120" } << "1200000" << 7 << 0;
        QTest::newRow("two padded: catalogue order") << QStringList { "120", "12" } << "1200000" << 7 << 0;
        // Blanks inside the PLU are dropped as well as those at its ends, leaving 123 to be
        // padded.
        QTest::newRow("blanks in the product's PLU") << QStringList { " 1 23 " } << "1230000" << 7 << 0;
        // Padded with zeros, an empty PLU would equal this code, so blank PLUs have to be skipped
        // before padding.
        QTest::newRow("blank PLU never matches") << QStringList { "  ", "" } << "0000000" << 7 << -1;
        QTest::newRow("no match") << QStringList { "456" } << "1230000" << 7 << -1;
    }
    void pluMatching()
    {
        QFETCH(QStringList, catalogue);
        QFETCH(QString, plu);
        QFETCH(int, width);
        QFETCH(int, expected);
        MenuScanCodes products;
        for (const QString& code : catalogue) {
            auto p = std::make_shared<Product>();
            // The name is the product's position in the catalogue, which lets the match be
            // compared with the expected index.
            p->name = QString::number(products.size());
            p->pluCode = code;
            products.add({ products.size(), p->name, products.size() }, p);
        }
        const auto found = BarcodePluMatcher::match(products, plu, width);
        QCOMPARE(found ? found->name.toInt() : -1, expected);
    }

    void gate()
    {
        start();
        LogCapture log(LogCapture::PassOn::yes);
        const QString water = QStringLiteral("8901234567890");
        scanner->setListening(false);
        scanner->processBarcode(water);
        QVERIFY(log.contains(QStringLiteral("🚫 Barcode scanner is disabled")));
        scanner->setListening(true);

        scanner->processBarcode(water);
        // One millisecond short of the window, so this repeat is still refused.
        clock->advance(999);
        scanner->processBarcode(water);
        QVERIFY(log.contains(QStringLiteral("🚫 Duplicate scan detected - ignoring (999ms since last scan)")));
        QCOMPARE(lines(), QStringList { "Water 1 20.00" });
        // Now 1000 ms after the accepted scan. The refused repeat did not restart the window, or
        // this scan would be refused too.
        clock->advance(1);
        scanner->processBarcode(water); // 1000 ms after the accepted scan
        QCOMPARE(lines(), QStringList { "Water 2 20.00" });

        cart->clearCart();
        QVERIFY(log.contains(QStringLiteral("🔄 Barcode debounce state reset")));
        // No time has passed since the last scan; it counts only because clearing the cart reset
        // the debounce.
        scanner->processBarcode(water);
        QCOMPARE(lines(), QStringList { "Water 1 20.00" });

        // Three characters is the shortest code let through. Blanks alone are reported as empty
        // rather than short.
        scanner->processBarcode(QStringLiteral("ab"));
        QVERIFY(log.contains(QStringLiteral("🚫 Ignoring barcode shorter than 3 characters: \"ab\"")));
        scanner->processBarcode(QStringLiteral(" \t "));
        QVERIFY(log.contains(QStringLiteral("🚫 Ignoring empty barcode scan")));
        QCOMPARE(cart->lineCount(), 1);
    }

    void invisibleCharactersAreRemoved()
    {
        start();
        LogCapture log(LogCapture::PassOn::yes);
        // A zero-width space, a no-break space and a byte order mark are removed and counted. The
        // closing carriage return is neither counted nor listed among the raw code units.
        scanner->processBarcode(QString::fromUtf16(u"\u200B8901234\u00A0567890\uFEFF\r"));
        QCOMPARE(lines(), QStringList { "Water 1 20.00" });
        QVERIFY(log.contains(QStringLiteral("[BarcodeController] Removed 3 whitespace/invisible char(s) from scan; raw code units: [8203, 56, 57, 48, 49, 50, 51, 52, 160, 53, 54, 55, 56, 57, 48, 65279]")));
    }

    void typingBlocksTheCodeForASecond()
    {
        start();
        LogCapture log(LogCapture::PassOn::yes);
        const QString water = QStringLiteral("8901234567890");
        typing = true;
        scanner->processBarcode(water);
        // The refused scan still starts the duplicate window for its code, so leaving the field
        // does not let the same scan in straight away.
        QVERIFY(log.contains(QStringLiteral("🚫 Ignoring barcode - text input field has focus (user is typing)")));
        typing = false;
        clock->advance(999);
        scanner->processBarcode(water);
        QCOMPARE(cart->lineCount(), 0);
        // A full second after the scan made while typing. The attempt at 999 ms did not extend the
        // wait.
        clock->advance(1);
        scanner->processBarcode(water);
        QCOMPARE(lines(), QStringList { "Water 1 20.00" });
    }

    void missingLayoutUsesTheDefault()
    {
        start(counterCatalogue(), "none");
        LogCapture log(LogCapture::PassOn::yes);
        scanAll({ QStringLiteral("#W12300000250048000") });
        // The capture began after start(), so the warning comes from the scan itself and not from
        // loading the settings.
        QVERIFY(log.contains(QStringLiteral("[BarcodeController] WARNING: no scale_barcode_format in the branch settings")));
        // Each pair is start/length. The fields add up to 7 + 4 + 6 = 17 digits for weight and 7 +
        // 3 + 6 = 16 for pieces.
        QVERIFY(log.contains(QStringLiteral("[BarcodeController] Active scale format for this scan — weight: prefix=#W totalDigits=17 plu=0/7 weight=7/4 price=11/6 mode=ScalePriceMode.unitRate | piece: prefix=#P totalDigits=16 plu=0/7 qty=7/3 price=10/6")));
    }

    // Key releases on a real window, a focused TextField taking the scan.
    void wedge()
    {
        start();
        QmlScreenHarness harness;
        QQuickItem* root = harness.loadInline(R"(
            import QtQuick
            import QtQuick.Controls
            Item {
                TextField { objectName: "search"; width: 200 }
                Item { objectName: "grid"; focus: true }
            })");
        QVERIFY(root);
        QQuickWindow* window = harness.window();
        window->requestActivate();
        // Focus is only reported for an active window, and the later steps depend on it.
        QVERIFY(QTest::qWaitForWindowActive(window));
        // Replaces the test's typing flag with the real check on the focused item.
        scanner->textInputHasFocus = &BarcodeController::focusIsTextInput;
        QStringList delivered;
        // Declared after the list it captures by reference, so it is destroyed before that list.
        BarcodeWedgeListener listener([&](const QString& code) {
            delivered << code;
            scanner->processBarcode(code);
        });
        listener.install();
        // Sends releases only and moves the clock after each key, so the gap also separates the
        // last key from whatever is typed next.
        const auto type = [&](const QByteArray& keys, qint64 gapMs) {
            for (char c : keys) {
                QTest::keyRelease(window, c);
                clock->advance(gapMs);
            }
        };

        type("8901234567890", 20);
        QTest::keyRelease(window, Qt::Key_Return);
        QCOMPARE(delivered, QStringList { "8901234567890" });
        QCOMPARE(lines(), QStringList { "Water 1 20.00" });

        // A pause over 300 ms starts a new code; exactly 300 ms does not.
        clock->advance(1000);
        // Every key here comes 301 ms after the one before, so 1, 2 and 3 are each dropped in
        // turn. The 8 that follows starts the code that is delivered.
        type("123", 301);
        type("89012345", 300);
        type("67890", 0);
        // The keypad's Enter must end a code just as Return does.
        QTest::keyRelease(window, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(delivered.last(), QStringLiteral("89012345678 90").remove(QLatin1Char(' ')));
        QCOMPARE(lines(), QStringList { "Water 2 20.00" });

        // Into the focused search field: ignored, and blocked for a second.
        clock->advance(1000);
        QQuickItem* search = harness.find(QStringLiteral("search"));
        search->forceActiveFocus();
        // Waits for the focus to arrive, since the scanner decides by the focused object.
        QTRY_COMPARE(QGuiApplication::focusObject(), search);
        type("8901234567890", 10);
        QTest::keyRelease(window, Qt::Key_Return);
        QCOMPARE(lines(), QStringList { "Water 2 20.00" });
        harness.find(QStringLiteral("grid"))->forceActiveFocus();
        // Typing 13 keys 10 ms apart takes 130 ms, so this scan falls within the second started by
        // the one in the search field.
        type("8901234567890", 10);
        QTest::keyRelease(window, Qt::Key_Return);
        QCOMPARE(lines(), QStringList { "Water 2 20.00" });
        clock->advance(1000);
        type("8901234567890", 10);
        QTest::keyRelease(window, Qt::Key_Return);
        QCOMPARE(lines(), QStringList { "Water 3 20.00" });
    }
};

QTEST_MAIN(TestBarcodeScanning)
#include "tst_barcode_scanning.moc"
