/*
 * Builds production plans from the back office's JSON and answers what a plan line is and what to
 * call it. ProductionPlan::fromJson reads the plan's own keys and passes each line to
 * ProductionPlanItem::fromJson; an error in a nested object is caught on its way out and rethrown
 * with the outer key, so the final error tells where in the plan it arose. Any such error ends the
 * whole read, and no partly filled plan is returned. Plans are plain values, so a change is made
 * by copying.
 */
#include "ProductionPlan.h"

#include "JsonKinds.h"
#include "VariantRead.h"

#include <cmath>

namespace {
// Reads the name of a nested object; a missing object gives no name and no error. The rethrow adds
// the outer key, because "name" alone would not tell the assignee's from the plan's own.
std::optional<QString> nameUnder(const QJsonObject& json, const QString& key)
{
    const std::optional<QJsonObject> inner = JsonKinds::object(json, key);
    if (!inner)
        return std::nullopt;
    try {
        return JsonKinds::text(*inner, QStringLiteral("name"));
    } catch (const JsonKindError& e) {
        throw e.within(key);
    }
}

// Takes an object that was already read, so one object can serve for both its name and its unit.
std::optional<QString> textUnder(const std::optional<QJsonObject>& inner, const QString& outer,
    const QString& key)
{
    if (!inner)
        return std::nullopt;
    try {
        return JsonKinds::text(*inner, key);
    } catch (const JsonKindError& e) {
        throw e.within(outer);
    }
}

// An absent key and a null one both fail here, since neither yields an integer.
qint64 requiredInteger(const QJsonObject& json, const QString& key)
{
    const std::optional<qint64> value = JsonKinds::integer(json, key);
    if (!value)
        JsonKinds::fail(key, QStringLiteral("an integer"), json.value(key));
    return *value;
}
}

ProductionPlanItem::Kind ProductionPlanItem::kind() const
{
    if (recipeId)
        return Kind::Recipe;
    if (productionItemId)
        return Kind::ProductionItem;
    // inventoryItemId is not consulted, so a line without any id also counts as a raw material.
    return Kind::RawMaterial;
}

// The order differs from that of kind(): the stock item's name comes before the production item's.
// A line with no name at all and id 12 shows as "Item #12".
QString ProductionPlanItem::displayName() const
{
    if (recipeName)
        return *recipeName;
    if (inventoryItemName)
        return *inventoryItemName;
    if (productionItemName)
        return *productionItemName;
    return QStringLiteral("Item #") + QString::number(id);
}

ProductionPlanItem ProductionPlanItem::fromJson(const QJsonObject& json)
{
    ProductionPlanItem item;
    item.id = requiredInteger(json, QStringLiteral("id"));
    item.recipeId = JsonKinds::integer(json, QStringLiteral("recipe_id"));
    item.inventoryItemId = JsonKinds::integer(json, QStringLiteral("inventory_item_id"));
    item.productionItemId = JsonKinds::integer(json, QStringLiteral("production_item_id"));
    const auto recipe = JsonKinds::object(json, QStringLiteral("recipe"));
    const auto inventoryItem = JsonKinds::object(json, QStringLiteral("inventory_item"));
    const auto productionItem = JsonKinds::object(json, QStringLiteral("production_item"));
    item.recipeName = textUnder(recipe, QStringLiteral("recipe"), QStringLiteral("name"));
    item.inventoryItemName
        = textUnder(inventoryItem, QStringLiteral("inventory_item"), QStringLiteral("name"));
    item.productionItemName
        = textUnder(productionItem, QStringLiteral("production_item"), QStringLiteral("name"));
    // The unit is looked for in the production item, then the stock item, then the recipe's
    // yield_unit. A later source is read only while no unit is found, so a wrong type there goes
    // unnoticed once an earlier one has answered.
    item.unit = textUnder(productionItem, QStringLiteral("production_item"), QStringLiteral("unit"));
    if (!item.unit)
        item.unit = textUnder(inventoryItem, QStringLiteral("inventory_item"), QStringLiteral("unit"));
    if (!item.unit)
        item.unit = textUnder(recipe, QStringLiteral("recipe"), QStringLiteral("yield_unit"));
    // Sent as a number or as decimal text ("2.500"); anything else is 0.
    item.quantity = JsonKinds::decimalFromText(json.value(QLatin1String("quantity"))).value_or(0);
    item.notes = JsonKinds::text(json, QStringLiteral("notes"));
    JsonKinds::text(json, QStringLiteral("status")); // checked for its kind, not kept
    return item;
}

// An empty argument keeps the current value: copyWith(3) changes only the print count, and
// copyWith(std::nullopt, "in_progress") changes only the status.
ProductionPlan ProductionPlan::copyWith(
    std::optional<int> newCount, std::optional<QString> newStatus) const
{
    ProductionPlan copy = *this;
    if (newCount)
        copy.kotPrintCount = *newCount;
    if (newStatus)
        copy.status = *newStatus;
    return copy;
}

// Id and name have no default and must be present; the other keys may be absent. Status then reads
// as "planned", which makes the plan pending.
ProductionPlan ProductionPlan::fromJson(const QJsonObject& json)
{
    ProductionPlan plan;
    plan.id = requiredInteger(json, QStringLiteral("id"));
    const std::optional<QString> name = JsonKinds::text(json, QStringLiteral("name"));
    if (!name)
        JsonKinds::fail(QStringLiteral("name"), QStringLiteral("text"), json.value(QLatin1String("name")));
    plan.name = *name;
    plan.description = JsonKinds::text(json, QStringLiteral("description"));
    plan.plannedDate = JsonKinds::text(json, QStringLiteral("planned_date"), QString());
    plan.status = JsonKinds::text(json, QStringLiteral("status"), QStringLiteral("planned"));
    const QList<QJsonObject> items = JsonKinds::objects(json, QStringLiteral("items"));
    // One unreadable line fails the whole plan, so a plan is never shown with lines missing. The
    // index goes into the error: a fault in the third line is reported under items[2].
    for (qsizetype i = 0; i < items.size(); ++i) {
        try {
            plan.items << ProductionPlanItem::fromJson(items.at(i));
        } catch (const JsonKindError& e) {
            throw e.within(QStringLiteral("items[%1]").arg(i));
        }
    }
    plan.notes = JsonKinds::text(json, QStringLiteral("notes"));
    plan.assigneeName = nameUnder(json, QStringLiteral("assignee"));
    plan.branchName = nameUnder(json, QStringLiteral("branch"));
    // The tenant sits inside the branch, two levels down. nameUnder adds "tenant" to an error and
    // this catch adds "branch", in that order, so that the path builds up from the inside out.
    if (const auto branch = JsonKinds::object(json, QStringLiteral("branch"))) {
        try {
            plan.tenantName = nameUnder(*branch, QStringLiteral("tenant"));
        } catch (const JsonKindError& e) {
            throw e.within(QStringLiteral("branch"));
        }
    }
    // Held within an int: a count beyond it must not overflow the conversion.
    plan.kotPrintCount
        = VariantRead::clampedInt(JsonKinds::number(json, QStringLiteral("kot_print_count")));
    return plan;
}
