// Finding the scanned product and adding its line.
#include "BarcodeController.h"

#include "BarcodePluMatcher.h"
#include "CartController.h"
#include "CartItem.h"
#include "CatalogueStore.h"
#include "MenuCatalogueIndex.h"
#include "MenuStore.h"
#include "MoneyRounding.h"

#include <QDebug>

namespace {

using BarcodeProductPtr = BarcodeController::ProductPtr;

// A stored row from a code index, as the menu shows it.
BarcodeProductPtr productFromIndexRow(const BoxResult<std::optional<StoredProduct>>& row)
{
    // A failed read and a code without a row both end as null, so the callers go on to the
    // catalogue index either way.
    if (!row.ok() || !row.value)
        return nullptr;
    return std::make_shared<const Product>(MenuStore::productFromStoredRow(*row.value));
}

// The first line of the product counted in pieces by a scale.
int firstPieceLine(const QList<CartItem>& lines, const QString& productId)
{
    // Weighed lines of the same product lack the isPieceBased flag and are passed over; -1 means
    // no piece line yet.
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].id == productId
            && lines[i].customizations.value(QLatin1String("isPieceBased")) == QJsonValue(true))
            return i;
    }
    return -1;
}
}

BarcodeController::ProductPtr BarcodeController::findProductByBarcode(const QString& code) const
{
    // The accessor itself may be unset or may return null; both cases go straight to the catalogue
    // index.
    if (CatalogueStore* store = m_catalogue.store ? m_catalogue.store() : nullptr) {
        if (ProductPtr found = productFromIndexRow(store->getProductByBarcode(code)))
            return found;
    }
    const auto catalogue = currentCatalog();
    return catalogue ? catalogue->firstWithBarcode(code) : nullptr;
}

// Serves plain barcodes, which have no PLU field width, so only equal codes count and none of the
// looser tests of BarcodePluMatcher apply.
BarcodeController::ProductPtr BarcodeController::findProductByExactPlu(const QString& code) const
{
    const QString plu = MenuScanCodes::pluWithoutSpaces(code);
    if (plu.isEmpty())
        return nullptr;
    if (CatalogueStore* store = m_catalogue.store ? m_catalogue.store() : nullptr) {
        if (ProductPtr found = productFromIndexRow(store->getProductByPluCode(plu)))
            return found;
    }
    const auto catalogue = currentCatalog();
    return catalogue ? catalogue->firstWithPlu(plu) : nullptr;
}

BarcodeController::ProductPtr BarcodeController::findProductByPluCode(const QString& scanned, int width) const
{
    const QString plu = MenuScanCodes::pluWithoutSpaces(scanned);
    if (plu.isEmpty())
        return nullptr;
    // The indexed store lookup settles an exact PLU; padded or zero-filled ones need the matcher
    // below, which also takes the field width.
    if (CatalogueStore* store = m_catalogue.store ? m_catalogue.store() : nullptr) {
        if (ProductPtr found = productFromIndexRow(store->getProductByPluCode(plu)))
            return found;
    }
    if (const auto catalogue = currentCatalog()) {
        if (ProductPtr found = BarcodePluMatcher::match(*catalogue, plu, width))
            return found;
    }
    qInfo().noquote() << (QStringLiteral("[BarcodeController] PLU \"%1\" not found in the local catalogue").arg(plu));
    return nullptr;
}

// The catalogue index follows every write of the store, so its All Items
// products by code are the stored catalogue in page order without reading
// it again, or walking it.
std::shared_ptr<const MenuScanCodes> BarcodeController::currentCatalog() const
{
    MenuCatalogueIndex* index = m_catalogue.index ? m_catalogue.index() : nullptr;
    if (!index) {
        qInfo().noquote() << (QStringLiteral("[BarcodeController] core.DatabaseService not registered — cannot scan."));
        return nullptr;
    }
    // The pointer is used at once, so scanCodes() must not return null. An empty catalogue is
    // still returned and simply matches nothing; the shared pointer keeps it alive for the
    // caller's lookup.
    std::shared_ptr<const MenuScanCodes> codes = index->scanCodes();
    if (codes->size() == 0)
        qInfo().noquote() << (QStringLiteral("[BarcodeController] The local catalogue is empty — nothing to scan against until the first sync completes."));
    return codes;
}

void BarcodeController::processRegularBarcode(const QString& code)
{
    // The order matters when one product's barcode equals another's PLU: the barcode wins.
    ProductPtr product = findProductByBarcode(code);
    if (!product)
        product = findProductByExactPlu(code);
    if (!product) {
        showError(QStringLiteral("No product found with barcode: ") + code);
        return;
    }
    // The QPointer turns null once the cart is destroyed; the scan then ends without a message.
    if (m_cart)
        m_cart->addToCart(*product);
}

void BarcodeController::processScaleResult(const ScaleBarcodeResult& result, const QString& code, int width)
{
    // The try block spans the lookups and the cart calls as well, so a standard exception from any
    // of them becomes a snackbar message instead of leaving the scan handler.
    try {
        // A result with a quantity is a counted pack, even if it also carries a weight.
        if (result.quantity) {
            processPieceResult(result, width, code);
            return;
        }
        // Weights are in grams, from 1 g to 50 kg inclusive. A missing weight is refused too and
        // shows as 0.0g.
        const double grams = result.weight.value_or(0);
        if (!result.weight || grams < 1 || grams > 50000) {
            showError(QStringLiteral("Invalid weight in barcode: %1g").arg(grams, 0, 'f', 1));
            return;
        }
        ProductPtr product = findProductByPluCode(result.plu, width);
        if (!product) {
            // An ordinary EAN-13 can look like a PLU and weight label, so the whole code gets a
            // second chance as a barcode. A hit adds the product without the weight read from the
            // code.
            if (result.source == ScaleBarcodeSource::ean13PluWeight) {
                qInfo().noquote() << QStringLiteral("📦 PLU %1 not found — falling back to regular barcode lookup")
                                         .arg(result.plu);
                if (ProductPtr byBarcode = findProductByBarcode(code)) {
                    if (m_cart)
                        m_cart->addToCart(*byBarcode);
                    return;
                }
            }
            qInfo().noquote() << (QStringLiteral("[BarcodeController] PLU lookup failed — scanned \"%1\", extracted PLU \"%2\" (field width %3, source %4)")
                               .arg(code, result.plu)
                               .arg(width)
                               .arg(scaleBarcodeSourceText(result.source)));
            showError(QStringLiteral("Product not found for PLU code: \"%1\" (scanned %2)").arg(result.plu, code));
            return;
        }
        // Such a product goes in as an ordinary item; the label's weight and price are ignored.
        if (!product->supportsPLUScanning()) {
            if (m_cart)
                m_cart->addToCart(*product);
            return;
        }
        // The label's total comes first, then its rate per kilogram, then the product's own price
        // per kilogram. With a rate of 8.00 and 250 g, the price is 8.00 * 250 / 1000 = 2.00.
        const double price = result.embeddedTotal ? *result.embeddedTotal
            : result.embeddedRate                 ? *result.embeddedRate * grams / 1000
                                                  : product->price() * grams / 1000;
        addWeighedLine(*product, grams, price);
    } catch (const std::exception& e) {
        showError(QStringLiteral("Error processing scale barcode: ") + QString::fromUtf8(e.what()));
    }
}

void BarcodeController::addWeighedLine(const Product& product, double grams, double price)
{
    if (!m_cart)
        return;
    // Rounded once, so calculatedPrice and the price text given to the cart agree. This is the
    // price of the whole pack, not of a kilogram: 250 g for 2.00 is stored as weight 0.25 with
    // price 2.00.
    const double rounded = MoneyRounding::round(price);
    const QJsonObject map { { QStringLiteral("weight"), grams / 1000 }, { QStringLiteral("unitType"), QStringLiteral("kg") },
        { QStringLiteral("weightInGrams"), grams }, { QStringLiteral("isPLUBased"), true },
        { QStringLiteral("calculatedPrice"), rounded } };
    m_cart->addToCartWithCustomizations(product, map, CartItem::moneyText(rounded));
}

void BarcodeController::processPieceResult(const ScaleBarcodeResult& result, int width, const QString& code)
{
    const double count = result.quantity.value_or(0);
    if (count < 1 || count > 999) {
        showError(QStringLiteral("Invalid quantity in barcode: %1pc").arg(count, 0, 'f', 0));
        return;
    }
    ProductPtr product = findProductByPluCode(result.plu, width);
    if (!product) {
        qInfo().noquote() << (QStringLiteral("[BarcodeController] Piece PLU lookup failed — scanned \"%1\", extracted PLU \"%2\" (field width %3)")
                           .arg(code, result.plu)
                           .arg(width));
        showError(QStringLiteral("Product not found for PLU code: \"%1\" (scanned %2)").arg(result.plu, code));
        return;
    }
    // Both sources give the price of the whole pack: 4 pieces at 1.50 make 6.00. addPieceLine()
    // divides it again.
    const double total = result.embeddedTotal ? *result.embeddedTotal : product->price() * count;
    addPieceLine(*product, int(std::lround(count)), total);
}

// Adds the pack as one unit first, then corrects the line's quantity, because the add call takes
// no count. The line is searched for before and after the add to tell a new line from a joined
// one.
void BarcodeController::addPieceLine(const Product& product, int pieces, double total)
{
    if (!m_cart)
        return;
    // The unit price goes to the cart as text while calculatedPrice keeps the pack's total: 4
    // pieces for 6.00 give 1.50 and 6.00. The test for less than one piece prevents a division by
    // zero.
    const double unit = MoneyRounding::round(pieces < 1 ? total : total / pieces);
    QJsonObject map { { QStringLiteral("unitType"), QStringLiteral("pcs") }, { QStringLiteral("isPLUBased"), true },
        { QStringLiteral("isPieceBased"), true }, { QStringLiteral("calculatedPrice"), MoneyRounding::round(total) } };
    const int before = firstPieceLine(m_cart->items(), product.id);
    double quantityBefore = 0;
    if (before >= 0) {
        // The cart joins piece lines of an equal pack price only; a later pack
        // joins the first one and keeps its unit price.
        const CartItem& line = m_cart->items()[before];
        map.insert(QStringLiteral("calculatedPrice"), line.customizations.value(QLatin1String("calculatedPrice")));
        quantityBefore = line.quantity;
    }
    const int linesBefore = m_cart->lineCount();
    m_cart->addToCartWithCustomizations(product, map, CartItem::moneyText(unit));
    // The add may have changed the list, so the earlier index is not reused. No piece line here
    // means that the add was refused and there is nothing to correct.
    const int after = firstPieceLine(m_cart->items(), product.id);
    if (after < 0)
        return;
    // A new line is set to the count, but a joined one gains only the pieces the add has not
    // counted. A pack of 3 joining a line of 4 makes 5 through the add, then 7 here.
    if (before < 0) {
        // Only a line this scan opened takes the count.
        if (m_cart->lineCount() > linesBefore)
            m_cart->updateLine(after, [pieces](CartItem& line) { line.quantity = pieces; });
    } else if (pieces > 1 && m_cart->items()[after].quantity > quantityBefore) {
        // A refused add (stock, an inactive item) adds no pieces either.
        m_cart->updateLine(after, [pieces](CartItem& line) { line.quantity += pieces - 1; });
    }
}
