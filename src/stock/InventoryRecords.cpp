/*
 * Reads the inventory page from JSON into the records the low-stock alerts use, and does the stock
 * arithmetic on them. Each fromJson wraps its object in a field reader that throws at the first
 * key of the wrong type; the page passes its entries to InventoryItem::fromJson, which reads the
 * item's stock rows and category in turn. Stock and minimum stay text in the records and turn into
 * numbers only when a level is asked for. Nothing is shared between reads, so they may come in any
 * order.
 */
#include "InventoryRecords.h"

#include "JsonKinds.h"
#include "VariantRead.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <cmath>

namespace {

// Names the kind of a value for the error message: 3 gives "int", 2.5 gives "double". An absent
// key falls to the default branch and reads as "Null", like a null one.
QString jsonTypeName(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return QStringLiteral("bool");
    case QJsonValue::Double:
        // Beyond the qint64 range a whole number reads as a double.
        return VariantRead::exactInteger(value.toDouble()) ? QStringLiteral("int")
                                                           : QStringLiteral("double");
    case QJsonValue::String:
        return QStringLiteral("String");
    case QJsonValue::Array:
        return QStringLiteral("List");
    case QJsonValue::Object:
        return QStringLiteral("Map");
    default:
        return QStringLiteral("Null");
    }
}

// Reads the keys of one object, each with its one accepted type.
class InventoryFieldReader {
public:
    // Keeps a reference to the object, not a copy, so a reader must not outlive the JSON it was
    // built on. The record name serves only the error text.
    InventoryFieldReader(const QJsonObject& json, const char* record)
        : m_json(json)
        , m_record(record)
    {
    }

    // The fallback stands in for an absent or null key only; a value of the wrong type still
    // throws from nullableInteger.
    qint64 integer(const char* key, qint64 fallback = 0) const
    {
        return nullableInteger(key).value_or(fallback);
    }
    std::optional<qint64> nullableInteger(const char* key) const
    {
        const QJsonValue v = m_json.value(QLatin1String(key));
        if (v.isNull() || v.isUndefined())
            return std::nullopt;
        // JSON numbers arrive as doubles, so wholeness is tested here: 4 and 4.0 both pass as 4,
        // while 4.5 and the text "4" leave this empty and fail below.
        const std::optional<qint64> whole
            = v.isDouble() ? VariantRead::exactInteger(v.toDouble()) : std::nullopt;
        if (!whole)
            fail(key, v, "int");
        return *whole;
    }
    QString text(const char* key, const QString& fallback = {}) const
    {
        return nullableText(key).value_or(fallback);
    }
    std::optional<QString> nullableText(const char* key) const
    {
        const QJsonValue v = m_json.value(QLatin1String(key));
        if (v.isNull() || v.isUndefined())
            return std::nullopt;
        if (!v.isString())
            fail(key, v, "String");
        return v.toString();
    }
    bool boolean(const char* key) const
    {
        const QJsonValue v = m_json.value(QLatin1String(key));
        if (v.isNull() || v.isUndefined())
            return false;
        if (!v.isBool())
            fail(key, v, "bool");
        return v.toBool();
    }
    // An absent or null list reads as an empty one, so callers can loop over the result without a
    // check.
    QJsonArray list(const char* key) const
    {
        const QJsonValue v = m_json.value(QLatin1String(key));
        if (v.isNull() || v.isUndefined())
            return {};
        if (!v.isArray())
            fail(key, v, "List");
        return v.toArray();
    }
    std::optional<QJsonObject> object(const char* key) const
    {
        const QJsonValue v = m_json.value(QLatin1String(key));
        if (v.isNull() || v.isUndefined())
            return std::nullopt;
        if (!v.isObject())
            fail(key, v, "Map");
        return v.toObject();
    }
    // Every element of a list must be an object.
    QList<QJsonObject> objects(const char* key) const
    {
        // The first element that is no object throws, so one bad element makes the whole record
        // unreadable instead of shortening the list. The message names the key but not the
        // position.
        QList<QJsonObject> out;
        for (const QJsonValue& element : list(key)) {
            if (!element.isObject())
                fail(key, element, "Map");
            out << element.toObject();
        }
        return out;
    }
    // Any value, kept as its text form.
    QString anyText(const char* key, const QString& fallback) const
    {
        const QJsonValue v = m_json.value(QLatin1String(key));
        switch (v.type()) {
        case QJsonValue::String:
            return v.toString();
        case QJsonValue::Double:
            // A number becomes text that inventoryDecimal can read back: 5 turns into "5.0" and
            // later counts as 5.
            return inventoryNumberText(v.toDouble());
        case QJsonValue::Bool:
            return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            return fallback;
        default:
            // A list or map is kept as compact JSON, so this read never throws over the type of a
            // value. Such text is no number and counts 0 in the stock sum.
            return QString::fromUtf8(
                QJsonDocument::fromVariant(v.toVariant()).toJson(QJsonDocument::Compact));
        }
    }

private:
    [[noreturn]] void fail(const char* key, const QJsonValue& v, const char* expected) const
    {
        // A text under "id" of an item gives: type 'String' is not a subtype of type 'int'
        // (InventoryItem.id). All four parts go into one arg call, so a percent sign in one of
        // them is not taken for a placeholder.
        throw InventoryReadError(QStringLiteral("type '%1' is not a subtype of type '%2' (%3.%4)")
                                     .arg(jsonTypeName(v), QLatin1String(expected),
                                         QLatin1String(m_record), QLatin1String(key))
                                     .toStdString());
    }

    const QJsonObject& m_json;
    const char* m_record;
};

} // namespace

// Reads with the C locale, so the decimal point is a dot whatever the device's language: " 2.50 "
// gives 2.5. Empty text and "abc" give 0, which makes a bad value indistinguishable from a real
// zero.
double inventoryDecimal(const QString& text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok ? value : 0.0;
}

QString inventoryNumberText(double value)
{
    // The bound of 1e15 keeps the conversion to qint64 in range, and it must be tested before
    // converting. So 5 gives "5.0", while 3.5 goes on to the shortest form that reads back as the
    // same double.
    if (std::isfinite(value) && value == std::trunc(value) && std::abs(value) < 1e15)
        return QString::number(qint64(value)) + QStringLiteral(".0");
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

Inventory Inventory::fromJson(const QJsonObject& json)
{
    const InventoryFieldReader r(json, "Inventory");
    Inventory row;
    row.id = r.integer("id");
    // The result is dropped but the read still counts: a wrong type under this key throws and
    // makes the record unreadable. The same holds for every other read in these functions whose
    // value is not stored, so removing one loosens the check.
    r.integer("tenant_id");
    r.integer("production_item_id");
    r.integer("branch_id");
    // Stock is accepted as text or as a number and held as text either way, so "12.5" and 12.5 end
    // up the same.
    row.currentStock = r.anyText("current_stock", QStringLiteral("0"));
    r.text("last_checked_at");
    r.nullableText("last_restock_at");
    r.nullableText("notes");
    r.text("created_at");
    r.text("updated_at");
    return row;
}

// Writes only the held fields. The result can still go through fromJson, because the keys left out
// are absent there and take their defaults.
QJsonObject Inventory::toJson() const
{
    return { { QStringLiteral("id"), id }, { QStringLiteral("current_stock"), currentStock } };
}

InventoryCategory InventoryCategory::fromJson(const QJsonObject& json)
{
    const InventoryFieldReader r(json, "Category");
    InventoryCategory category;
    category.id = r.integer("id");
    category.name = r.text("name");
    r.text("slug");
    r.text("description");
    r.integer("status");
    r.integer("sort");
    r.text("created_at");
    r.text("updated_at");
    r.integer("tenant_id");
    return category;
}

QJsonObject InventoryCategory::toJson() const
{
    return { { QStringLiteral("id"), id }, { QStringLiteral("name"), name } };
}

// Builds nothing; its one effect is to throw when a key has the wrong type, which then fails the
// whole page.
void InventoryLink::check(const QJsonObject& json)
{
    const InventoryFieldReader r(json, "Link");
    r.nullableText("url");
    r.text("label");
    r.boolean("active");
}

// Adds up all rows, so "2.0" and "1.5" give 3.5. A row with unreadable text adds 0 and does not
// spoil the sum.
double InventoryItem::currentStockLevel() const
{
    double sum = 0;
    for (const Inventory& row : inventory)
        sum += inventoryDecimal(row.currentStock);
    return sum;
}

double InventoryItem::minimumLevel() const
{
    return inventoryDecimal(minStockLevel);
}

// The comparison is strict: with a minimum of "4", a stock of 3.5 is low and a stock of 4 is not.
// With a minimum of 0, only a negative sum is low.
bool InventoryItem::isLow() const
{
    // A comparison with a value that is no number is false: not low.
    return !inventory.isEmpty() && currentStockLevel() < minimumLevel();
}

InventoryItem InventoryItem::fromJson(const QJsonObject& json)
{
    const InventoryFieldReader r(json, "InventoryItem");
    InventoryItem item;
    item.id = r.integer("id");
    item.name = r.text("name");
    r.text("short_code");
    r.text("description");
    r.nullableText("notes");
    r.integer("item_category_id");
    r.nullableInteger("linked_recipe_id");
    item.itemId = r.nullableInteger("item_id");
    r.integer("unit_type");
    r.integer("yield_unit_type");
    r.text("expected_yield");
    r.text("batch_size");
    r.integer("production_time");
    r.boolean("track_inventory");
    r.text("barcode");
    // Unlike current_stock, this key must be text: a bare number here throws and makes the item
    // unreadable.
    item.minStockLevel = r.text("min_stock_level", QStringLiteral("0"));
    r.integer("shelf_life");
    r.text("stock_cost");
    r.text("can_be_produced");
    r.boolean("is_shelf_product");
    r.nullableInteger("supplier_id");
    r.integer("status");
    r.integer("order");
    r.text("created_at");
    r.text("updated_at");
    r.integer("tenant_id");
    // A row that cannot be read throws out of this loop, so the whole item is given up rather than
    // kept with a stock sum that lacks a row.
    for (const QJsonObject& row : r.objects("inventory"))
        item.inventory << Inventory::fromJson(row);
    // Without a category the item keeps the default one, with id 0 and an empty name.
    if (const auto category = r.object("category"))
        item.category = InventoryCategory::fromJson(*category);
    return item;
}

QJsonObject InventoryItem::toJson() const
{
    QJsonArray rows;
    for (const Inventory& row : inventory)
        rows.append(row.toJson());
    // A missing item_id is written as null, which fromJson reads back as missing, so the
    // difference from an id of 0 survives.
    return { { QStringLiteral("id"), id }, { QStringLiteral("name"), name },
        { QStringLiteral("item_id"), itemId ? QJsonValue(*itemId) : QJsonValue() },
        { QStringLiteral("min_stock_level"), minStockLevel },
        { QStringLiteral("inventory"), rows },
        { QStringLiteral("category"), category.toJson() } };
}

// The page's own keys and links are checked before its items, and an error in them ends the read
// with no page at all.
InventoryResponse InventoryResponse::fromJson(const QJsonObject& json)
{
    const InventoryFieldReader r(json, "InventoryResponse");
    r.integer("current_page");
    r.text("first_page_url");
    r.integer("from");
    r.integer("last_page");
    r.text("last_page_url");
    for (const QJsonObject& link : r.objects("links"))
        InventoryLink::check(link);
    r.nullableText("next_page_url");
    r.text("path");
    r.integer("per_page");
    r.nullableText("prev_page_url");
    r.integer("to");
    r.integer("total");
    InventoryResponse page;
    // Only errors inside a single entry are handled per item. A "data" that is no list throws from
    // r.list before any entry is looked at, and an absent one gives an empty page.
    page.data = JsonKinds::readableEntries(r.list("data"), QStringLiteral("data"),
        QStringLiteral("[fetchInventoryItems]"), &InventoryItem::fromJson);
    return page;
}
