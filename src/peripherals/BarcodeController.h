#pragma once

#include "Product.h"
#include "ScaleBarcodeFormat.h"
#include "ScaleBarcodeResult.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class CartController;
class CatalogueStore;
class MenuCatalogueIndex;
class MenuScanCodes;

// Where scanned codes are looked up: the stored catalogue's barcode and PLU
// indexes, then the catalogue index's All Items products by code. Asked at
// each scan, so stores opened later are used.
struct BarcodeCatalogue {
    std::function<CatalogueStore*()> store;
    std::function<MenuCatalogueIndex*()> index;
};

// Turns a scanned code into a cart line: one unit of the product with that
// barcode or PLU, a weighed pack with its weight and price, or a counted
// pack. The selling screen switches scanning on while it shows; the cart's
// clearing resets the duplicate window. Failures show one "Barcode Error".
class BarcodeController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isListening READ isListening WRITE setListening NOTIFY listeningChanged)
public:
    using ProductPtr = std::shared_ptr<const Product>;

    static constexpr qint64 duplicateWindowMs = 1000;
    static constexpr qint64 snackbarMs = 3000;

    BarcodeController(CartController* cart, BarcodeCatalogue catalogue, QObject* parent = nullptr);

    bool isListening() const { return m_listening; }
    void setListening(bool on);

    // The whole handling of one scanned code; failures go to the snackbar.
    Q_INVOKABLE void processBarcode(const QString& code);
    // Forgets the last scan, so the same code is accepted again at once.
    void resetDebounce();

    // The product whose barcode is the code: the store's barcode index,
    // then the first in the catalogue with that barcode.
    ProductPtr findProductByBarcode(const QString& code) const;

    // Whether the keyboard focus is in a text field (the cashier is
    // typing); tests may replace it.
    std::function<bool()> textInputHasFocus;
    static bool focusIsTextInput();

    // Trims the code and removes white space and invisible characters; the
    // count removed after trimming in removed.
    static QString cleanedCode(const QString& code, int* removed = nullptr);

signals:
    void listeningChanged();

private:
    std::optional<ScaleBarcodeFormat> activeFormat() const;
    void processRegularBarcode(const QString& code);
    void processScaleResult(const ScaleBarcodeResult& result, const QString& code, int pluWidth);
    void processPieceResult(const ScaleBarcodeResult& result, int pluWidth, const QString& code);
    void addWeighedLine(const Product& product, double grams, double price);
    void addPieceLine(const Product& product, int pieces, double total);
    ProductPtr findProductByExactPlu(const QString& code) const;
    ProductPtr findProductByPluCode(const QString& plu, int width) const;
    std::shared_ptr<const MenuScanCodes> currentCatalog() const;
    void showError(const QString& message) const;

    QPointer<CartController> m_cart;
    BarcodeCatalogue m_catalogue;
    bool m_listening = false;
    std::optional<QString> m_lastBarcode;
    std::optional<qint64> m_lastScanMs;
};
