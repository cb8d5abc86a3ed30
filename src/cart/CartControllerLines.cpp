// Adding, removing and re-weighing lines.
#include "CartController.h"

#include "JsonRead.h"
#include "PriceByChoice.h"
#include "Product.h"
#include "CartPeers.h"
#include "ServiceRegistry.h"

#include <QDebug>

#include <stdexcept>

namespace {
bool weightKey(const QString& key)
{
    return key.toLower().contains(QLatin1String("weight"));
}

// The first "variant_weights" entry, or failing that the first weight
// option of the variations, named by a weight customisation.
std::optional<QJsonObject> matchingWeightVariant(
    const Product& product, const QJsonObject& customizations)
{
    // Without a weight configuration the list is empty and only the variations below can match.
    const QJsonArray variantWeights = product.weightConfig
        ? product.weightConfig->value(QLatin1String("variant_weights")).toArray()
        : QJsonArray();
    for (auto it = customizations.begin(); it != customizations.end(); ++it) {
        // A weight held as a number, as updateCartItemWeight() writes it, names no variant and is
        // passed over.
        if (!weightKey(it.key()) || !it.value().isString())
            continue;
        const QString chosen = it.value().toString();
        for (const QJsonValue& entry : variantWeights) {
            if (entry.toObject().value(QLatin1String("variation_name")).toString() == chosen)
                return entry.toObject();
        }
        for (const QJsonValue& list : product.variations) {
            for (const QJsonValue& option : list.toArray()) {
                const QJsonObject o = option.toObject();
                const QString attribute = o.value(QLatin1String("item_attribute"))
                                              .toObject()
                                              .value(QLatin1String("name"))
                                              .toString()
                                              .toLower();
                // The attribute must speak of weight as well, so an option of the same name under
                // another attribute, such as a size, is not taken for a weight.
                if (o.value(QLatin1String("name")).toString() == chosen
                    && attribute.contains(QLatin1String("weight")))
                    return o;
            }
        }
    }
    return std::nullopt;
}
}

// The whole text has to be a number: " 12.50 " reads 12.5, while "", "12 kg" and "1,200" give
// nullopt. Callers choose between falling back to 0 and refusing the item.
std::optional<double> CartController::readPrice(const QString& text)
{
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

bool CartController::isWeightVariantFromCustomizations(
    const Product& product, const QJsonObject& customizations)
{
    // Only a JSON true counts; a missing key or the text "true" does not.
    if (!product.weightConfig
        || product.weightConfig->value(QLatin1String("has_fixed_variants")) != QJsonValue(true))
        return false;
    return matchingWeightVariant(product, customizations).has_value();
}

std::optional<double> CartController::getWeightVariantPrice(
    const Product& product, const QJsonObject& customizations)
{
    const auto match = matchingWeightVariant(product, customizations);
    if (!match)
        return std::nullopt;
    // The variant's price is a surcharge on the flat price: 100 flat and 50 for the variant give
    // 150. An unreadable flat price counts as 0.
    return readPrice(product.flatPrice).value_or(0)
        + JsonRead::toReal(match->value(QLatin1String("price")));
}

// Adds one unit of a product without customisations. The checks all run before m_items is touched,
// so a refused product leaves the cart as it was.
void CartController::addToCart(const Product& product)
{
    try {
        if (!isItemActive(product)) {
            showItemNotAvailableSnackbar(product.name);
            return;
        }
        // A plain add carries no chosen option, so a product priced by its option would have no
        // proper price here.
        if (!product.modifierGroups.isEmpty()
            && (PriceByChoice::isChoicePriced(product)
                || PriceByChoice::choiceListUnavailable(product))) {
            showNotice(QStringLiteral("warning"), QStringLiteral("Choose an option"),
                product.name + QStringLiteral(" is priced by the option chosen — add it from the menu."),
                3000);
            return;
        }
        if (!isProductAvailableForCurrentOrderType(product)) {
            showNotice(QStringLiteral("warning"), QStringLiteral("Item Not Available"),
                product.name + QStringLiteral(" is not available for ") + currentOrderTypeLabel()
                    + QStringLiteral(" orders."),
                3000);
            return;
        }
        if (!checkStockForAdd(product.id, 1))
            return;
        // A combo with nothing to choose still records its components. They travel as
        // customisations, which also keeps the line from merging with plain ones.
        if (product.isCombo && !product.comboComponents.isEmpty() && product.comboGroups.isEmpty()) {
            addToCartWithCustomizations(product,
                QJsonObject { { QStringLiteral("combo_components"), product.comboComponents } },
                product.flatPrice);
            return;
        }
        // Only a plain sale line may grow. Raising a return line would turn the sale into more
        // credit, and a customised line may hold other goods at another price. The line that grows
        // keeps the price it was first added with.
        const auto existing = std::find_if(m_items.begin(), m_items.end(), [&](const CartItem& l) {
            return l.id == product.id && l.customizations.isEmpty() && !l.isReturn;
        });
        if (existing != m_items.end()) {
            existing->quantity += 1;
        } else {
            std::optional<double> priceOverride;
            std::optional<int> section;
            if (auto* table = ServiceRegistry::instance().find<CartTableBinding>()) {
                bool ok = false;
                const int floor = table->floorValue().toInt(&ok);
                // Without a table, or with a floor that is not a whole number, the section stays
                // empty and the price is looked up by order type alone.
                if (ok)
                    section = floor;
            }
            const double effective = product.getEffectivePrice(currentOrderTypeCode(), section);
            // An override is recorded only when the price differs from the flat one: flat 100 and
            // effective 120 store 120, while an effective 100 stores none.
            if (effective != readPrice(product.flatPrice).value_or(0))
                priceOverride = effective;
            m_items.append(CartItem::fromProduct(product, priceOverride));
        }
        refreshItems();
        afterLineChange();
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("❌ Error adding to cart: ") + QString::fromUtf8(e.what());
    }
}

void CartController::addToCartWithCustomizations(
    const Product& product, const QJsonObject& customizations, const QString& price)
{
    try {
        if (!isItemActive(product)) {
            showItemNotAvailableSnackbar(product.name);
            return;
        }
        if (!checkStockForAdd(product.id, 1))
            return;
        // An unreadable price throws before the cart changes; the handler below logs it and
        // nothing is added.
        const auto unit = readPrice(price);
        if (!unit)
            throw std::invalid_argument("price \"" + price.toStdString() + "\" is not a number");
        const QString unitText = CartItem::moneyText(*unit);
        // Stays -1 for a fixed weight variant, so each add of one makes its own line. Other goods
        // look for an equal line first, and one that is found keeps its own price, since unitText
        // is used only for a new line.
        int match = -1;
        if (!isWeightVariantFromCustomizations(product, customizations)) {
            if (customizations.value(QLatin1String("isPLUBased")) == QJsonValue(true)) {
                const QJsonValue grams = customizations.value(QLatin1String("weightInGrams"));
                const QJsonValue calculated = customizations.value(QLatin1String("calculatedPrice"));
                // Two 500 g packs priced 60 share one line with quantity 2, while a 500 g pack
                // priced 55 starts another. A missing key reads as undefined on both sides, and
                // undefined values compare equal.
                for (int i = 0; i < m_items.size() && match < 0; ++i) {
                    const QJsonObject& c = m_items[i].customizations;
                    // Piece-counted scale lines carry no grams; only an
                    // equal computed price makes them the same goods.
                    if (m_items[i].id == product.id
                        && c.value(QLatin1String("isPLUBased")) == QJsonValue(true)
                        && c.value(QLatin1String("weightInGrams")) == grams
                        && c.value(QLatin1String("calculatedPrice")) == calculated)
                        match = i;
                }
            } else {
                match = findLine(product.id, customizations);
            }
        }
        if (match >= 0)
            m_items[match].quantity += 1;
        else
            m_items.append(CartItem::fromProductWithCustomizations(product, customizations, unitText));
        refreshItems();
        afterLineChange();
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("❌ Error adding customized item to cart: ")
                + QString::fromUtf8(e.what());
    }
}

bool CartController::addOpenItemToCart(const CartItem& line, QString* error)
{
    // The error pointer is optional. An accepted line is appended as it stands, without a search
    // for an equal one, so adding the same open item twice gives two lines.
    if (!line.isOpenItem) {
        const QString message = QStringLiteral("Item is not an open item");
        qWarning().noquote() << QStringLiteral("❌ Error adding open item to cart: ") + message;
        if (error)
            *error = message;
        return false;
    }
    m_items.append(line);
    refreshItems();
    saveCartToStorage();
    emit cartChanged();
    return true;
}

void CartController::addSweetBoxToCart(const CartItem& line)
{
    m_items.append(line);
    refreshItems();
    saveCartToStorage();
    emit cartChanged();
}

void CartController::removeFromCart(
    const QString& itemId, const std::optional<QJsonObject>& customizations)
{
    try {
        int index = -1;
        // Without customisations the id alone decides, and the search runs from the end, so the
        // line nearest the end of the list loses the unit. An empty object is not the same as
        // none: it goes through findLine().
        if (!customizations) {
            for (int i = int(m_items.size()) - 1; i >= 0 && index < 0; --i) {
                if (m_items[i].id == itemId)
                    index = i;
            }
        } else {
            index = findLine(itemId, *customizations);
        }
        if (index < 0) {
            qDebug().noquote() << QStringLiteral("Item not found in cart: ") + itemId;
            return;
        }
        removeUnitAt(index);
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("❌ Error removing from cart: ") + QString::fromUtf8(e.what());
        showNotice(QStringLiteral("error"), QStringLiteral("Error"),
            QStringLiteral("Failed to remove item from cart. Please try again."), 3000);
    }
}

// Returns true only when the whole line went. A quantity of 3 drops to 2 and gives false, as does
// an index out of range, which changes nothing.
bool CartController::removeUnitAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return false;
    bool gone = false;
    if (m_items[index].quantity > 1) {
        m_items[index].quantity -= 1;
        refreshItems();
    } else {
        // Copied before the removal, because the line no longer exists when its tracking is
        // cleared.
        const QString itemId = m_items[index].id;
        m_items.removeAt(index);
        refreshItems();
        clearItemKOTTracking(itemId);
        // Redeemed points are checked against the sale amount, so they must not outlive the last
        // line.
        if (m_items.isEmpty())
            clearLoyaltyRedemption();
        gone = true;
    }
    afterLineChange();
    return gone;
}

void CartController::updateCartItemWeight(const CartItem& line, double newWeight)
{
    try {
        const int index = findLine(line.id, line.customizations);
        if (index < 0) {
            qDebug().noquote() << QStringLiteral("Item not found for weight update: ") + line.id;
            return;
        }
        CartItem& target = m_items[index];
        // The stored price covers the line's current weight, so it is divided by that weight to
        // get the price of one unit. A line of 0.5 priced 60 gives 120 a unit, and a new weight of
        // 0.75 then costs 90. With no weight, or a weight of 0, the price is taken as the unit
        // price already.
        double unit = target.weightedPrice.value_or(readPrice(target.flatPrice).value_or(0));
        const QJsonValue weight = target.customizations.value(QLatin1String("weight"));
        // Thrown before the line is altered, so a weight that cannot be read leaves both weight
        // and price as they were.
        if (weight.isString() && !readPrice(weight.toString()))
            throw std::invalid_argument("the weight \"" + weight.toString().toStdString()
                + "\" is not a number");
        const double current = weight.isString() ? weight.toString().toDouble() : weight.toDouble();
        if (current > 0)
            unit /= current;
        // Weight and price change together, because the next update derives the unit price from
        // this pair.
        target.customizations.insert(QStringLiteral("weight"), newWeight);
        target.weightedPrice = newWeight * unit;
        refreshItems();
        afterLineChange();
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("❌ Error updating cart item weight: ")
                + QString::fromUtf8(e.what());
    }
}
