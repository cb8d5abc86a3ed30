#include "ItemsReportData.h"

#include "JsonKinds.h"

#include <cmath>
#include <limits>

using namespace JsonKinds;

namespace {
const QString kUncategorized = QStringLiteral("Uncategorized");

// When there is no integer to read, the fallback stands in: 0 for counts and ids, the veg code for
// item types.
qint64 itemsReportCount(const QJsonObject& o, const char* key, qint64 fallback = 0)
{
    return integer(o, QLatin1String(key)).value_or(fallback);
}

double itemsReportNumber(const QJsonObject& o, const char* key)
{
    return ItemReportItem::toDouble(o.value(QLatin1String(key)));
}

// A member that must be an object when present; absent or null is empty.
QJsonObject itemsReportObject(const QJsonObject& o, const QString& key)
{
    return object(o, key).value_or(QJsonObject());
}

// A missing section still reaches R::fromJson, as an empty object, so a breakdown without "veg"
// reads as zeros instead of failing.
template <class R> R itemsReportNested(const QJsonObject& o, const QString& key)
{
    const QJsonObject inner = itemsReportObject(o, key);
    return nested(key, [&] { return R::fromJson(inner); });
}

template <class R> QList<R> itemsReportList(const QJsonObject& o, const QString& key)
{
    return listWith(o, key, [](const QJsonObject& row) { return R::fromJson(row); });
}

// The words a decimal reader takes beside digits, with an optional sign.
std::optional<double> itemsReportWord(QString text)
{
    // One sign is taken off before the words are compared: "-Infinity" gives sign -1 and the rest
    // matches, so the result is minus infinity. The sign has no effect on "nan", and a second sign
    // matches nothing.
    double sign = 1;
    if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'))) {
        sign = text.startsWith(QLatin1Char('-')) ? -1 : 1;
        text.remove(0, 1);
    }
    if (text.compare(QLatin1String("infinity"), Qt::CaseInsensitive) == 0)
        return sign * std::numeric_limits<double>::infinity();
    if (text.compare(QLatin1String("nan"), Qt::CaseInsensitive) == 0)
        return std::numeric_limits<double>::quiet_NaN();
    return std::nullopt;
}
}

double ItemReportItem::toDouble(const QJsonValue& value)
{
    if (value.isDouble())
        return value.toDouble();
    if (!value.isString())
        return 0;
    // Numeric text is read as the order records read it.
    if (const std::optional<double> number = lenientDecimal(value))
        return *number;
    // Tried only after the decimal reader has found no number; a text that is neither, such as
    // "abc", becomes 0.
    return itemsReportWord(value.toString().trimmed()).value_or(0);
}

ItemsReportSummary ItemsReportSummary::fromJson(const QJsonObject& json)
{
    ItemsReportSummary s;
    s.totalItems = itemsReportCount(json, "total_items");
    s.totalQuantity = itemsReportNumber(json, "total_quantity");
    s.vegItems = itemsReportCount(json, "veg_items");
    s.vegQuantity = itemsReportNumber(json, "veg_quantity");
    s.nonVegItems = itemsReportCount(json, "non_veg_items");
    s.nonVegQuantity = itemsReportNumber(json, "non_veg_quantity");
    return s;
}

TypeBreakdownData TypeBreakdownData::fromJson(const QJsonObject& json)
{
    TypeBreakdownData d;
    d.quantity = itemsReportNumber(json, "quantity");
    d.itemCount = itemsReportCount(json, "item_count");
    return d;
}

// Writes the keys fromJson reads, so a key must be changed in both.
QJsonObject TypeBreakdownData::toJson() const
{
    return { { QStringLiteral("quantity"), quantity }, { QStringLiteral("item_count"), itemCount } };
}

TypeBreakdown TypeBreakdown::fromJson(const QJsonObject& json)
{
    TypeBreakdown t;
    t.veg = itemsReportNested<TypeBreakdownData>(json, QStringLiteral("veg"));
    t.nonVeg = itemsReportNested<TypeBreakdownData>(json, QStringLiteral("non_veg"));
    return t;
}

CategoryBreakdown CategoryBreakdown::fromJson(const QJsonObject& json)
{
    CategoryBreakdown c;
    c.category = text(json, QStringLiteral("category"), kUncategorized);
    c.quantity = itemsReportNumber(json, "quantity");
    itemsReportCount(json, "item_count"); // checked for its kind, not kept
    return c;
}

TopItem TopItem::fromJson(const QJsonObject& json)
{
    TopItem t;
    t.name = text(json, QStringLiteral("name"), QString());
    t.category = text(json, QStringLiteral("category"), QString());
    t.type = itemsReportCount(json, "type", ItemTypes::veg);
    t.quantity = itemsReportNumber(json, "quantity");
    return t;
}

ItemReportItem ItemReportItem::fromJson(const QJsonObject& json)
{
    ItemReportItem i;
    i.id = itemsReportCount(json, "id");
    i.name = text(json, QStringLiteral("name"), QString());
    const QString categoryKey = QStringLiteral("category");
    const QJsonValue category = json.value(categoryKey);
    // A text is taken as it is, even when empty, and an object gives its "name" or
    // "Uncategorized". Any other kind, a number for example, keeps the struct's default and does
    // not throw, unlike the other texts of an item.
    if (category.isString())
        i.categoryName = category.toString();
    else if (category.isObject())
        i.categoryName = nested(categoryKey,
            [&] { return text(category.toObject(), QStringLiteral("name"), kUncategorized); });
    i.itemType = itemsReportCount(json, "item_type", ItemTypes::veg);
    i.ordersCount = itemsReportNumber(json, "orders_count");
    return i;
}

ItemsReportData ItemsReportData::fromJson(const QJsonObject& data, const QByteArray& body)
{
    // Paths of the answer's text start at its "data".
    std::optional<DecimalScope> decimals;
    std::optional<PathStep> inData;
    // Both optionals are declared outside this block so that their objects last until the return
    // and cover every read below. The path step is declared second and so is destroyed first.
    // Without a body neither is made.
    if (!body.isEmpty()) {
        decimals.emplace(body);
        inData.emplace(QStringLiteral("data"));
    }
    ItemsReportData r;
    r.summary = itemsReportNested<ItemsReportSummary>(data, QStringLiteral("summary"));
    r.categoryBreakdown = itemsReportList<CategoryBreakdown>(data, QStringLiteral("category_breakdown"));
    r.typeBreakdown = itemsReportNested<TypeBreakdown>(data, QStringLiteral("type_breakdown"));
    r.topItems = itemsReportList<TopItem>(data, QStringLiteral("top_items"));
    r.items = itemsReportList<ItemReportItem>(data, QStringLiteral("items"));
    // The result is dropped; the call is here for its check, as "filters" of another kind than an
    // object makes the report unreadable.
    itemsReportObject(data, QStringLiteral("filters"));
    return r;
}
