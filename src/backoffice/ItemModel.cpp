#include "ItemModel.h"

#include <cmath>

namespace {
// Text, or the fallback when absent or null; nothing for another kind.
std::optional<QString> optionalText(
    const QJsonObject& json, const char* key, const QString& fallback = QString())
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

bool readsAsDecimal(const QJsonValue& value)
{
    if (value.isDouble())
        return true;
    bool ok = false;
    if (value.isString())
        value.toString().trimmed().toDouble(&ok);
    return ok;
}
} // namespace

std::optional<ItemModel> ItemModel::fromJson(const QJsonObject& json, QString* error)
{
    const auto fail = [error](const char* key) -> std::optional<ItemModel> {
        if (error)
            *error = QStringLiteral("\"%1\" cannot be read").arg(QLatin1String(key));
        return std::nullopt;
    };
    ItemModel item;
    const QJsonValue id = json.value(QLatin1String("id"));
    if (!id.isUndefined() && !id.isNull()) {
        if (!id.isDouble() || std::trunc(id.toDouble()) != id.toDouble())
            return fail("id");
        item.id = id.toInteger();
    }
    for (const char* key : { "slug", "flat_price", "description", "cover", "preview" })
        if (!optionalText(json, key))
            return fail(key);
    if (!readsAsDecimal(json.value(QLatin1String("convert_price"))))
        return fail("convert_price");
    const auto name = optionalText(json, "name");
    const auto category = optionalText(json, "category_name");
    const auto price = optionalText(json, "currency_price", item.currencyPrice);
    const auto thumb = optionalText(json, "thumb");
    if (!name)
        return fail("name");
    if (!category)
        return fail("category_name");
    if (!price)
        return fail("currency_price");
    if (!thumb)
        return fail("thumb");
    item.name = *name;
    item.categoryName = *category;
    item.currencyPrice = *price;
    item.thumb = *thumb;
    return item;
}
