/*
 * Turns one cart line's customisations into two CBOR arrays, one of named variations and one of
 * extras, with the line's integer id on each entry. A filtered copy of the object is read in a
 * fixed order: size, weight, crust and toppings, then extras and add-ons, then a custom name, the
 * listed variations and last the keys that are left. The order matters: listed variations are
 * added in full only while the variations array is still empty, and the names they record keep the
 * last loop from repeating them. Extras get their prices through PriceByChoice, add-ons from their
 * own fields, and both are rounded on the way out.
 */
#include "PayloadEntries.h"

#include "JsonRead.h"
#include "MoneyRounding.h"
#include "OrderedJson.h"
#include "PriceByChoice.h"
#include "VariantRead.h"

#include <QCborMap>
#include <QDebug>
#include <QSet>

#include <stdexcept>

namespace {
// Whole numbers print as integers, so 2.0 gives "2"; others get up to 15 significant digits, which
// hides binary noise such as 0.30000000000000004. Null and undefined become the word "null", not
// an empty string, so callers test present() first or compare with that word. Objects and arrays
// come out as compact JSON.
QString textOf(const QJsonValue& v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        const auto whole = VariantRead::exactInteger(d);
        return whole ? QString::number(*whole) : QString::number(d, 'g', 15);
    }
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.isNull() || v.isUndefined())
        return QStringLiteral("null");
    return QString::fromUtf8(OrderedJson::compact(v));
}

bool present(const QJsonValue& v)
{
    return !v.isUndefined() && !v.isNull();
}

// "modifier_Milk: Oat" gives "Oat". Text without a colon comes back as it is, not even trimmed,
// and a text ending in a colon gives an empty string.
QString afterLastColon(const QString& name)
{
    return name.contains(u':') ? name.mid(name.lastIndexOf(u':') + 1).trimmed() : name;
}

// Keys that give no entry of their own here (other payload fields use
// several of them).
const QSet<QString>& silentKeys()
{
    static const QSet<QString> keys { "boxWeight", "boxWeightDisplay", "unit", "unitType",
        "calculatedPrice", "instruction", "offerName", "isRewardItem", "custom_price",
        "is_sweet_box", "sweet_box_name", "sweet_box_items", "sweet_box_packaging_cost",
        "sweet_box_pricing_mode", "is_open_item", "tax_id", "kitchen_id", "combo_groups",
        "combo_components", "halfHalf", "size", "weight", "crust", "vegToppings",
        "nonVegToppings", "extras", "addons", "custom_item_name", "variations" };
    return keys;
}
}

QString PayloadEntries::formatVariationName(const QString& key)
{
    QString spaced;
    for (const QChar c : key) {
        // Only A to Z start a new word, and each capital does so by itself: "extraHOT" becomes
        // "Extra H O T".
        if (c >= u'A' && c <= u'Z')
            spaced += u' ';
        spaced += c;
    }
    // When the key begins with a capital, index 0 holds the space just added. Upper-casing leaves
    // that space alone and the final trim removes it, so "Spice" stays "Spice".
    if (!spaced.isEmpty())
        spaced[0] = spaced[0].toUpper();
    return spaced.trimmed();
}

bool PayloadEntries::isScaleWeight(const QJsonObject& customizations)
{
    if (!customizations.contains(QLatin1String("weight")))
        return false;
    // The weight has to read as a number, while unitType below only has to exist, whatever its
    // value.
    if (!JsonRead::real(customizations.value(QLatin1String("weight"))))
        return false;
    return customizations.contains(QLatin1String("unitType"));
}

// An absent, null or unreadable field passes the turn to the next key, but a readable zero ends
// the search: a "total" of 0 beside a "price" of 2 gives 0.
double PayloadEntries::addonBillPrice(const QJsonObject& addon)
{
    for (const char* key : { "total", "addon_item_price", "price" }) {
        const QJsonValue v = addon.value(QLatin1String(key));
        if (!present(v))
            continue;
        if (const auto price = JsonRead::real(v))
            return *price;
    }
    return 0;
}

void PayloadEntries::processCustomizationsExcludingWeight(const QJsonObject& customizations,
    const QString& itemId, QCborArray& variations, QCborArray& extras, bool scaleWeighed,
    const QJsonArray& catalogue, const QJsonArray& productGroups)
{
    try {
        bool whole = false;
        const qint64 id = itemId.toLongLong(&whole);
        // Thrown before anything is appended, so an empty id or one such as "12a" leaves both
        // arrays as they were.
        if (!whole)
            throw std::invalid_argument("the line id \"" + itemId.toStdString() + "\" is not an integer");
        // Only a JSON true counts; 1 or the text "true" do not. It has to be read from
        // customizations, because the loop below keeps booleans out of copy.
        const bool byChoice = customizations.value(QLatin1String("price_by_choice")) == QJsonValue(true);
        const QJsonArray choiceGroups = byChoice ? productGroups : QJsonArray();

        QJsonObject copy;
        static const QSet<QString> dropped { "isWeightProduct", "isWeightedProduct",
            "use_weight_for_calculation", "weight_info", "weight_value", "weight_unit",
            "totalPrice", "boxWeightVariationId" };
        // Keys left out here can't turn up in the last loop, which makes a variation of nearly any
        // key it finds. The dropped names must match exactly, while "debug" and "internal" count
        // anywhere in a key and in any case.
        for (auto it = customizations.begin(); it != customizations.end(); ++it) {
            const QString lower = it.key().toLower();
            if (dropped.contains(it.key()) || lower.contains(QLatin1String("debug"))
                || lower.contains(QLatin1String("internal")) || it.value().isBool())
                continue;
            copy.insert(it.key(), it.value());
        }
        // variation_name is the heading and name the chosen value, so a size of "Large" is sent as
        // "Size" and "Large". Entries go straight into the caller's array, which later steps
        // inspect.
        auto variation = [&](const QString& name, const QString& value) {
            QCborMap entry;
            entry.insert(QStringLiteral("item_id"), id);
            entry.insert(QStringLiteral("variation_name"), name);
            entry.insert(QStringLiteral("name"), value);
            variations.append(entry);
        };
        auto single = [&](const char* key, const char* name) {
            const QJsonValue v = copy.value(QLatin1String(key));
            if (present(v) && !textOf(v).isEmpty())
                variation(QLatin1String(name), textOf(v));
        };
        // Gives one entry per element, all under the same heading. A value that is not an array
        // gives none, and the last loop skips these keys as well.
        auto each = [&](const char* key, const char* name) {
            const QJsonValue v = copy.value(QLatin1String(key));
            if (!v.isArray())
                return;
            for (const QJsonValue& element : v.toArray()) {
                if (present(element) && !textOf(element).isEmpty())
                    variation(QLatin1String(name), textOf(element));
            }
        };

        single("size", "Size");
        // A weight is a variation only when it is a choice and not a scale reading. "500g" without
        // a unitType gives a "Weight" entry; 0.35 with a unitType gives none, nor does any weight
        // when the caller says the line was weighed.
        if (!scaleWeighed && present(copy.value(QLatin1String("weight"))) && !isScaleWeight(copy))
            variation(QStringLiteral("Weight"), textOf(copy.value(QLatin1String("weight"))));
        single("crust", "Crust");
        each("vegToppings", "Veg Topping");
        each("nonVegToppings", "Non-Veg Topping");

        const QJsonValue chosenExtras = copy.value(QLatin1String("extras"));
        if (chosenExtras.isArray()) {
            for (const QJsonValue& element : chosenExtras.toArray()) {
                if (!present(element))
                    continue;
                const QString name = element.isObject()
                    ? textOf(element.toObject().value(QLatin1String("name")))
                    : textOf(element);
                // An object without a name reads as the word "null" through textOf(), so that word
                // is skipped along with empty names.
                if (name.isEmpty() || name == QLatin1String("null"))
                    continue;
                // On a choice-priced line the matched option is written with its ids and its
                // price, even a price of zero. On other lines the lookup further down serves only
                // to find a price, which is written when it is above zero.
                const auto option = byChoice
                    ? PriceByChoice::resolveSelectedOption(name, catalogue, choiceGroups)
                    : std::nullopt;
                double price = 0;
                if (!option) {
                    if (const auto found = PriceByChoice::resolveSelectedOption(name, catalogue, productGroups))
                        price = found->value(QLatin1String("price")).toDouble();
                }
                QCborMap entry;
                entry.insert(QStringLiteral("item_id"), id);
                // Shortened only for the payload: the lookups above need the whole text, since a
                // prefix such as "modifier_Milk:" tells them which group to search.
                entry.insert(QStringLiteral("name"), afterLastColon(name));
                if (!option && price > 0)
                    entry.insert(QStringLiteral("price"), MoneyRounding::round(price));
                if (option) {
                    const QJsonValue optionId = option->value(QLatin1String("id"));
                    // An option without an id leaves the key out of the entry instead of sending
                    // null; the group id below is treated the same way.
                    if (present(optionId))
                        entry.insert(QStringLiteral("id"), QCborValue::fromJsonValue(optionId));
                    entry.insert(QStringLiteral("price"),
                        MoneyRounding::round(option->value(QLatin1String("price")).toDouble()));
                    entry.insert(QStringLiteral("extra_price"),
                        MoneyRounding::round(
                            option->value(QLatin1String("extra_price")).toDouble()));
                    const QJsonValue group = option->value(QLatin1String("modifier_group_id"));
                    if (present(group))
                        entry.insert(QStringLiteral("modifier_group_id"), QCborValue::fromJsonValue(group));
                }
                extras.append(entry);
            }
        } else if (present(chosenExtras) && !textOf(chosenExtras).isEmpty()) {
            // A lone value in place of a list becomes one entry with a name only; no price is
            // looked up for it.
            QCborMap entry;
            entry.insert(QStringLiteral("item_id"), id);
            entry.insert(QStringLiteral("name"), afterLastColon(textOf(chosenExtras)));
            extras.append(entry);
        }

        const QJsonValue addons = copy.value(QLatin1String("addons"));
        if (addons.isArray()) {
            for (const QJsonValue& element : addons.toArray()) {
                const QJsonObject addon = element.toObject();
                // Two shapes are taken. An object with an addon_item_name keeps its own field
                // names, with variation_names passed on in whatever JSON type it has; a plain
                // value gives just a name. An object without addon_item_name gives no entry. For a
                // plain value, addon is an empty object, so this test simply fails.
                if (element.isObject() && present(addon.value(QLatin1String("addon_item_name")))) {
                    QCborMap entry;
                    entry.insert(QStringLiteral("item_id"), id);
                    entry.insert(QStringLiteral("addon_item_name"),
                        QCborValue::fromJsonValue(addon.value(QLatin1String("addon_item_name"))));
                    const QJsonValue names = addon.value(QLatin1String("variation_names"));
                    if (present(names))
                        entry.insert(QStringLiteral("variation_names"), QCborValue::fromJsonValue(names));
                    const double price = addonBillPrice(addon);
                    // Zero stands for both a free add-on and one without a readable price; in
                    // either case the price key is left out.
                    if (price > 0)
                        entry.insert(QStringLiteral("price"), MoneyRounding::round(price));
                    extras.append(entry);
                } else if (present(element) && !element.isObject() && !textOf(element).isEmpty()) {
                    QCborMap entry;
                    entry.insert(QStringLiteral("item_id"), id);
                    entry.insert(QStringLiteral("name"), textOf(element));
                    extras.append(entry);
                }
            }
        }

        // Sent under the raw key, not a spaced heading. It has to come before the listed
        // variations, because this entry alone is enough to make `already` true below.
        if (copy.contains(QLatin1String("custom_item_name"))) {
            const QJsonValue v = copy.value(QLatin1String("custom_item_name"));
            const QString name = present(v) ? textOf(v) : QString();
            if (!name.isEmpty())
                variation(QStringLiteral("custom_item_name"), name);
        }

        // Lower-case headings of the listed variations. The last loop skips a key that equals one
        // of them in any case, so a listed "Sauce" keeps a separate "sauce" key from being sent
        // twice.
        QSet<QString> recorded;
        const QJsonValue listed = copy.value(QLatin1String("variations"));
        if (listed.isArray()) {
            // Taken once before the loop, because the loop's own additions would otherwise flip it
            // after the first entry. When the array already holds something, from the steps above
            // or from the caller, listed variations only have their headings recorded.
            const bool already = !variations.isEmpty();
            for (const QJsonValue& element : listed.toArray()) {
                if (!element.isObject())
                    continue;
                const QJsonObject v = element.toObject();
                const QJsonValue nameValue = v.value(QLatin1String("variation_name"));
                const QString variationName = present(nameValue) ? textOf(nameValue) : QString();
                if (already) {
                    if (!variationName.isEmpty())
                        recorded.insert(variationName.toLower());
                    continue;
                }
                const QJsonValue optionValue = v.value(QLatin1String("name"));
                const QString optionName = present(optionValue) ? textOf(optionValue) : QString();
                // Both heading and value are needed. A skipped element is not recorded either, so
                // a top-level key with the same name can still supply the entry.
                if (variationName.isEmpty() || optionName.isEmpty())
                    continue;
                variation(variationName, afterLastColon(optionName));
                recorded.insert(variationName.toLower());
            }
            // "Half & Half" gets through even when `already` held the other listed variations
            // back. The scan also sees what the loop above added, and the flag is set after an
            // append, so this step adds one entry at most.
            bool halfHalf = false;
            for (const QCborValue& e : std::as_const(variations)) {
                if (e.toMap().value(QStringLiteral("variation_name")).toString() == QLatin1String("Half & Half"))
                    halfHalf = true;
            }
            for (const QJsonValue& element : listed.toArray()) {
                const QJsonObject v = element.toObject();
                if (halfHalf || !element.isObject()
                    || v.value(QLatin1String("variation_name")) != QJsonValue(QStringLiteral("Half & Half")))
                    continue;
                const QJsonValue name = v.value(QLatin1String("name"));
                variation(QStringLiteral("Half & Half"), present(name) ? textOf(name) : QString());
                halfHalf = true;
            }
        }

        // Sends the choices that have no step of their own: "spiceLevel" with "Hot" becomes "Spice
        // Level" and "Hot". QJsonObject keeps its keys sorted, so these entries come out in key
        // order and not in the order they were chosen.
        for (auto it = copy.begin(); it != copy.end(); ++it) {
            if (silentKeys().contains(it.key()) || recorded.contains(it.key().toLower()))
                continue;
            const QJsonValue v = it.value();
            if (!present(v))
                continue;
            const QString name = formatVariationName(it.key());
            if (v.isArray()) {
                for (const QJsonValue& element : v.toArray()) {
                    if (present(element) && !textOf(element).isEmpty())
                        variation(name, textOf(element));
                }
                continue;
            }
            const QString text = textOf(v);
            // Real booleans never reach copy; this catches flags sent as the texts "true" and
            // "false". It tests single values only, not the elements of a list.
            if (text.isEmpty() || text == QLatin1String("true") || text == QLatin1String("false"))
                continue;
            variation(name, text);
        }
    } catch (const std::exception& e) {
        // The log line is the only sign of a failure, as the function returns nothing. Exceptions
        // not derived from std::exception pass through to the caller.
        qWarning().noquote() << QStringLiteral("Error processing customizations: ")
                + QString::fromUtf8(e.what());
    }
}
