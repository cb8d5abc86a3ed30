/*
 * Builds the pizza, the combo and the pricing as plain values in code, with nothing read from a
 * store or server. The pizza's variations are put together from option(), which also numbers them,
 * while the combo writes its own fixed ids.
 */
#pragma once

// Products and pricing the customisation sheet tests open the sheet with.

#include "CustomizationSheetController.h"

#include <QJsonArray>
#include <QJsonObject>

// A variation option; an attribute type when given, an id of its own.
inline QJsonObject option(const QString& name, const QJsonValue& price, const QString& type, int id = 0)
{
    // Shared by all callers in the program, so ids depend on the calls made before: a first pizza
    // gets 100 to 105, the next 106 to 111. Passing an id above 0 leaves the counter alone.
    static int nextId = 100;
    QJsonObject o { { "id", id > 0 ? id : nextId++ }, { "name", name }, { "price", price } };
    if (!type.isEmpty())
        o.insert("item_attribute", QJsonObject { { "name", type } });
    return o;
}

// A pizza: sizes, crusts and toppings, priced from the sizes.
inline Product pizza(const QString& id, const QString& flat, double small, double large)
{
    Product p;
    p.id = id;
    p.name = QStringLiteral("Pizza ") + id;
    p.flatPrice = flat;
    p.status = QStringLiteral("5");
    p.categoryId = QStringLiteral("4");
    p.allowHalfHalf = true;
    p.variations.insert("Size",
        QJsonArray { option("Small", small, "Size"), option("Large", large, "Size") });
    p.variations.insert("Crust",
        QJsonArray { option("Thin", 20, "Crust"), option("Cheese burst", 60, "Crust") });
    // One price is a number and the other a text, so both forms get read.
    p.variations.insert("Veg Toppings",
        QJsonArray { option("Olives", 30, "Veg Toppings"), option("Corn", "25", "Veg Toppings") });
    return p;
}

// sectionKnown is true even when no section is passed.
inline SheetPricing pricing(std::optional<int> orderType = 10, std::optional<int> section = std::nullopt,
    const QString& rule = QStringLiteral("highest"))
{
    SheetPricing p;
    p.orderType = orderType;
    p.sectionId = section;
    p.sectionKnown = true;
    p.halfHalfRule = rule;
    return p;
}

// A combo: one main (radio), one to three drinks, up to two extras.
inline Product mealForTwo()
{
    Product combo;
    combo.id = "30";
    combo.name = "Meal for two";
    combo.flatPrice = "499";
    combo.currencyPrice = "₹499.00";
    combo.isCombo = true;
    // The default is Undefined, not a null value, so that leaving the argument out drops the
    // extra_price key altogether.
    const auto opt = [](int id, const QString& name, const QJsonValue& extra = QJsonValue(QJsonValue::Undefined)) {
        QJsonObject o { { "item_id", id }, { "item_name", name }, { "quantity", "2" } };
        if (!extra.isUndefined())
            o.insert("extra_price", extra);
        return o;
    };
    // Main gives no limits at all, and Extras has the fractional maximum 2.7, which is to count as
    // two.
    combo.comboGroups = QJsonArray {
        QJsonObject { { "id", 1 }, { "name", "Main" },
            { "options", QJsonArray { opt(11, "Biryani"), opt(12, "Pulao", "30") } } },
        QJsonObject { { "id", 2 }, { "name", "Drinks" }, { "min_select", 1 }, { "max_select", 3 },
            { "options",
                QJsonArray { opt(21, "Coke"), opt(22, "Lime"), opt(23, "Lassi", 20), opt(24, "Tea") } } },
        QJsonObject { { "id", 3 }, { "name", "Extras" }, { "min_select", 0 }, { "max_select", 2.7 },
            { "options", QJsonArray { opt(31, "Papad") } } },
    };
    return combo;
}
