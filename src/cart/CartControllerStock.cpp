// Whether a product may enter the cart: still sold, sold for the order type,
// and covered by the cached stock.
#include "CartController.h"

#include "CartPeers.h"
#include "DatabaseService.h"
#include "OrderStates.h"
#include "Product.h"
#include "ServiceRegistry.h"
#include "StoreInfoManager.h"
#include "VariantRead.h"

#include <QDebug>

#include <cmath>
#include <stdexcept>

// Decides whether a product may enter or stay in the cart, by its status, the order type and the
// cached stock. The status and order type tests only answer, while the stock test also shows a
// notice when it refuses. A change of order type goes through
// validateAndRemoveIneligibleItemsForOrderType, which marks lines first, removes them next, and
// clears offers, saves and signals only if something was marked.
bool CartController::isItemActive(const Product& product)
{
    return product.status == EntityStatus::Active && product.isAvailable;
}

void CartController::showItemNotAvailableSnackbar(const QString& name)
{
    showNotice(QStringLiteral("warning"), QStringLiteral("Item Not Available"),
        name + QStringLiteral(" is no longer available."), 3000);
}

bool CartController::isProductAvailableForCurrentOrderType(const Product& product) const
{
    // An empty list means the product has no limit on order types.
    if (product.orderTypes.isEmpty())
        return true;
    // With no code for the current selection, 10 is used, so a product whose list lacks 10 is
    // refused.
    const auto code = currentOrderTypeCode();
    // Any other selection is sold as a takeaway.
    return product.orderTypes.contains(code.value_or(10));
}

// Whole values are shown without decimals and others with one: 3.0 gives "3" and 1.26 gives "1.3".
QString CartController::fmtQty(double value)
{
    if (const auto whole = VariantRead::exactInteger(value))
        return QString::number(*whole);
    return QString::number(value, 'f', 1);
}

// Returns false only after showing a notice. When the check is off, or there is no database or
// stock record, the add goes through.
bool CartController::checkStockForAdd(const QString& itemId, double quantityToAdd)
{
    if (!StoreInfoManager::inventoryStockCheckEnabled())
        return true;
    const auto* database = ServiceRegistry::instance().find<DatabaseService>();
    if (!database)
        return true;
    bool whole = false;
    const qint64 id = itemId.toLongLong(&whole);
    const auto record = database->getItemStockSync(whole ? id : 0);
    if (!record)
        return true;
    const QVariant stock = record->value(QStringLiteral("available_stock"));
    // A record without a stock figure counts as zero, unlike a missing record, which lets the add
    // pass.
    const double available = stock.isNull() ? 0 : stock.toDouble();
    // What the cart already holds counts too. With 5 in stock and 3 in the cart, adding 2 passes,
    // while adding 3 is refused with 2 left.
    const double inCart = getItemQuantity(itemId);
    if (quantityToAdd + inCart <= available)
        return true;
    const QVariant unitValue = record->value(QStringLiteral("unit"));
    const QString unit = unitValue.typeId() == QMetaType::QString && !unitValue.toString().isEmpty()
        ? unitValue.toString()
        : QStringLiteral("unit");
    // The cart may already hold more than the stock, so the rest is held at zero, which also
    // selects the out of stock notice.
    const double remaining = std::max(0.0, available - inCart);
    if (remaining == 0)
        showNotice(QStringLiteral("error"), QStringLiteral("Out of Stock"),
            QStringLiteral("This item is out of stock."), 2000);
    else
        showNotice(QStringLiteral("warning"), QStringLiteral("Insufficient Stock"),
            QStringLiteral("Only ") + fmtQty(remaining) + QLatin1Char(' ') + unit
                + QStringLiteral(" left in stock."),
            2000);
    return false;
}

// Tests against the code passed in, not the current selection, and returns the names of the lines
// it took out.
QStringList CartController::validateAndRemoveIneligibleItemsForOrderType(int orderTypeCode)
{
    QStringList names;
    try {
        // Lines are copied here first, because removing from m_items while looping over it would
        // break the loop.
        QList<CartItem> marked;
        if (auto* menu = ServiceRegistry::instance().find<CartMenu>()) {
            const QHash<QString, Product> products = menu->allLoadedProductsMap();
            for (const CartItem& line : std::as_const(m_items)) {
                const auto product = products.constFind(line.id);
                // A line whose product is not loaded cannot be judged, so it stays in the cart.
                if (product == products.constEnd()) {
                    qDebug().noquote() << QStringLiteral("Could not validate item ") + line.name
                            + QStringLiteral(": Product not found");
                    continue;
                }
                if (product->orderTypes.isEmpty() || product->orderTypes.contains(orderTypeCode))
                    continue;
                marked.append(line);
                names << line.name;
            }
        }
        for (const CartItem& line : std::as_const(marked)) {
            // Id and customizations must both match, so another variant with the same id is not
            // removed by this pass.
            m_items.removeIf([&](const CartItem& l) {
                return l.id == line.id && compareCustomizations(l.customizations, line.customizations);
            });
            refreshItems();
        }
        // Offers are cleared before the save so the stored cart is the one without them, and the
        // signal goes out last.
        if (!names.isEmpty()) {
            clearAllOffersBeforeReanalysis();
            saveCartToStorage();
            emit cartChanged();
        }
        return names;
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Error validating cart items for order type: ")
                + QString::fromUtf8(e.what());
        return {};
    }
}
