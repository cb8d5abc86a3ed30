#pragma once

#include "BoxStore.h"
#include "CatalogueStore.h"
#include "Category.h"
#include "Product.h"

// Conversions between the menu's records and the stored catalogue rows.
struct MenuStore {
    static Product productFromStoredRow(const StoredProduct& row);
    static QList<Product> _convertStoredProducts(const QList<StoredProduct>& rows);
    // The one full conversion of a menu product to its stored row (prices by
    // section and outlet, combos, sub-category, caution and order types
    // included); every caller that saves products goes through it.
    static StoredProduct storedRowFromProduct(const Product& product);

    static Category categoryFromStoredRow(const StoredCategory& row);
    // All Items (id "0") converts to id 0, which the store never keeps.
    static StoredCategory storedRowFromCategory(const Category& category);

    // Saves the products as the whole stored catalogue; without a store
    // nothing happens, and a failure is only logged.
    static void _saveProductsToStore(CatalogueStore* store, const QList<Product>& products);
    // Saves the categories; a failure reaches the caller.
    static BoxStatus _saveCategoriesToStore(
        CatalogueStore* store, const QList<Category>& categories);

    // Whether a stored item is weighed or measured: unit type 2 always, 3 with
    // a volume unit, others with a weight or volume unit.
    static bool _needsWeightCapture(int unitType, const std::optional<QString>& unit);

    // The shortest text that reads back as the number, ".0" after whole numbers.
    static QString decimalText(double value);
};
