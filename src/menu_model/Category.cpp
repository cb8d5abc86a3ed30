/*
 * Reads category rows from the back office strictly and cached sub-categories leniently. The
 * category reader's checks throw WrongKind, which Category::fromJson catches itself, so a bad
 * field ends as an empty result with an error text instead of an exception. The sub-category
 * reader swaps unreadable numbers for defaults, and its toJson writes the same keys that fromJson
 * reads.
 */
#include "Category.h"

#include "JsonRead.h"

#include <QDebug>

namespace {

struct WrongKind {
    QString key;
};

QString strictText(const QJsonObject& json, const char* key)
{
    const QJsonValue v = json.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isString())
        throw WrongKind { QLatin1String(key) };
    return v.toString();
}

// Text form parsed as a decimal integer.
std::optional<int> integerText(const QJsonValue& v)
{
    // toInt refuses "3.5", "abc" and anything beyond int, so such text gives none rather than a
    // cut value.
    bool ok = false;
    const int n = JsonRead::text(v).trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

} // namespace

std::optional<Category> Category::fromJson(const QJsonObject& json, QString* error)
{
    try {
        Category c;
        c.id = JsonRead::text(json.value(QLatin1String("id")));
        c.name = strictText(json, "name");
        c.description = strictText(json, "description");
        c.cover = strictText(json, "cover");
        // Category has no field for the thumb; the call is made for its check alone, so a thumb
        // that is not text still fails the row.
        strictText(json, "thumb");
        const QJsonValue taxGroupId = json.value(QLatin1String("tax_group_id"));
        // Both 3 and 3.5 are of Double kind in QJsonValue; only the variant tells a whole number
        // apart. So 3 passes, while 3.5 or "3" fails the row.
        if (!taxGroupId.isUndefined() && !taxGroupId.isNull()
            && !(taxGroupId.isDouble() && taxGroupId.toVariant().typeId() == QMetaType::LongLong))
            throw WrongKind { QStringLiteral("tax_group_id") };
        const QJsonValue taxGroup = json.value(QLatin1String("tax_group"));
        if (taxGroup.isObject())
            c.taxGroup = taxGroup.toObject();
        else if (!taxGroup.isUndefined() && !taxGroup.isNull())
            throw WrongKind { QStringLiteral("tax_group") };
        c.status = JsonRead::text(json.value(QLatin1String("status")));
        const QJsonValue taxType = json.value(QLatin1String("tax_type"));
        if (!taxType.isUndefined() && !taxType.isNull())
            c.taxType = JsonRead::text(taxType);
        c.displayOrder = integerText(json.value(QLatin1String("display_order"))).value_or(0);
        qInfo().noquote() << QStringLiteral("Converting JSON to Category: ") + c.name;
        return c;
    } catch (const WrongKind& wrong) {
        if (error)
            *error = QStringLiteral("category \"%1\" has the wrong kind of value").arg(wrong.key);
        return std::nullopt;
    }
}

SubCategoryInfo SubCategoryInfo::fromJson(const QJsonObject& json)
{
    SubCategoryInfo s;
    s.id = integerText(json.value(QLatin1String("id"))).value_or(0);
    s.name = JsonRead::text(json.value(QLatin1String("name")));
    s.order = integerText(json.value(QLatin1String("order"))).value_or(1);
    s.kitchenId = integerText(json.value(QLatin1String("kitchen_id")));
    return s;
}

QJsonObject SubCategoryInfo::toJson() const
{
    // An absent kitchen is written as an explicit null, so the key is present either way.
    return { { QStringLiteral("id"), id }, { QStringLiteral("name"), name },
        { QStringLiteral("order"), order },
        { QStringLiteral("kitchen_id"), kitchenId ? QJsonValue(*kitchenId) : QJsonValue() } };
}
