/*
 * Decides whether a product is priced by the options of its required modifier groups, and what
 * those options cost. Group and option maps are read leniently, with numbers accepted as JSON
 * numbers or as text. isCandidate() rules products out first, then requiredGroups() and
 * activeOptions() supply what isChoicePriced(), choiceListUnavailable() and fromPrice() judge.
 * resolveSelectedOption() goes the other way, from a chosen text back to the option and its price.
 * Nothing is stored between calls.
 */
#include "PriceByChoice.h"

#include "OrderStates.h"
#include "Product.h"
#include "VariantRead.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Null, undefined, objects and arrays give an empty text, which the number readers below then
// reject.
QString choiceText(const QJsonValue& v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

// Text is trimmed first, so " 2.5 " gives 2.5. Booleans, empty text and words give no value, which
// callers can tell apart from a real zero.
std::optional<double> decimalOf(const QJsonValue& v)
{
    if (v.isDouble())
        return v.toDouble();
    bool ok = false;
    const double d = choiceText(v).trimmed().toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

std::optional<int> integerOf(const QJsonValue& v)
{
    // "1.5" is not an integer; the number 2 is.
    if (v.isDouble()) {
        // Beyond int's range, as "3000000000" is for toInt().
        const auto whole = VariantRead::exactInteger(v.toDouble());
        if (!whole || *whole < std::numeric_limits<int>::min()
            || *whole > std::numeric_limits<int>::max())
            return std::nullopt;
        return int(*whole);
    }
    bool ok = false;
    const int i = choiceText(v).trimmed().toInt(&ok);
    return ok ? std::optional<int>(i) : std::nullopt;
}
}

// Active is the default: a missing status, or one that doesn't read as a number, leaves the entry
// active. Only false or the number of EntityStatus::Inactive turns it off, and a value that is not
// an object is never active.
bool PriceByChoice::isActive(const QJsonValue& value)
{
    if (!value.isObject())
        return false;
    const QJsonValue status = value.toObject().value(QLatin1String("status"));
    if (status.isUndefined() || status.isNull())
        return true;
    if (status.isBool())
        return status.toBool();
    const auto number = decimalOf(status);
    return !number || *number != wire(EntityStatus::Inactive);
}

bool PriceByChoice::isGroupRequired(const QJsonValue& value)
{
    if (!value.isObject())
        return false;
    const QJsonObject group = value.toObject();
    const QJsonValue required = group.value(QLatin1String("is_required"));
    if (required == QJsonValue(true) || (required.isDouble() && required.toDouble() == 1)
        || required == QJsonValue(QStringLiteral("1")))
        return true;
    // A minimum can make a group required by itself, even when is_required is false.
    const auto min = decimalOf(group.value(QLatin1String("min_selections")));
    return min && *min >= 1;
}

bool PriceByChoice::isChoiceGroup(const QJsonValue& group)
{
    return isActive(group) && isGroupRequired(group);
}

int PriceByChoice::effectiveMinSelections(const QJsonValue& group)
{
    const int min = integerOf(group.toObject().value(QLatin1String("min_selections"))).value_or(0);
    // A choice group needs at least one pick even when its minimum is absent or not an integer. A
    // min_selections of 1.5 makes the group required, reads as 0 here and so gives 1.
    if (isChoiceGroup(group) && min <= 0)
        return 1;
    return min;
}

std::optional<int> PriceByChoice::effectiveMaxSelections(const QJsonValue& group)
{
    // A stored maximum is returned as it stands. Without one, a choice group needing a single pick
    // allows just one, while a group needing two gives no value, meaning that no maximum is known.
    if (const auto max = integerOf(group.toObject().value(QLatin1String("max_selections"))))
        return max;
    if (isChoiceGroup(group) && effectiveMinSelections(group) <= 1)
        return 1;
    return std::nullopt;
}

QJsonArray PriceByChoice::activeOptions(const QJsonValue& group)
{
    QJsonArray options;
    if (!group.isObject())
        return options;
    for (const QJsonValue& option : group.toObject().value(QLatin1String("modifiers")).toArray()) {
        if (option.isObject() && isActive(option))
            options.append(option);
    }
    return options;
}

QJsonArray PriceByChoice::requiredGroups(const Product& product)
{
    QJsonArray groups;
    for (const QJsonValue& group : product.modifierGroups) {
        if (group.isObject() && isChoiceGroup(group))
            groups.append(group);
    }
    return groups;
}

double PriceByChoice::optionPrice(const QJsonValue& value)
{
    if (!value.isObject())
        return 0;
    const QJsonObject option = value.toObject();
    // The first readable price wins, zero included: a convert_price of "0" hides a price of 3.
    // Unreadable text falls through to the next key.
    for (const char* key : { "convert_price", "flat_price", "price" }) {
        const QJsonValue v = option.value(QLatin1String(key));
        if (v.isNull() || v.isUndefined())
            continue;
        if (const auto price = decimalOf(v))
            return *price;
    }
    return 0;
}

bool PriceByChoice::isCandidate(const Product& product, std::optional<double> basePrice)
{
    if (product.isOpenItemPlaceholder || product.isCombo)
        return false;
    if (product.needsWeightCapture())
        return false;
    // The product's own flag outranks a base price and variants, but not the exclusions above it.
    if (product.priceByChoiceFlag.value_or(false))
        return true;
    // The caller's base price replaces the product's flat price when given; a flat price that
    // can't be read counts as 0.
    const double base
        = basePrice.value_or(decimalOf(QJsonValue(product.flatPrice)).value_or(0));
    if (base > 0)
        return false;
    if (product.hasFixedWeightVariants())
        return false;
    for (const QJsonValue& list : product.variations) {
        if (!list.toArray().isEmpty())
            return false;
    }
    return true;
}

bool PriceByChoice::isChoicePriced(const Product& product, std::optional<double> basePrice)
{
    if (!isCandidate(product, basePrice))
        return false;
    const QJsonArray groups = requiredGroups(product);
    if (groups.isEmpty())
        return false;
    bool priced = false;
    for (const QJsonValue& group : groups) {
        const QJsonArray options = activeOptions(group);
        // A single required group with nothing active to pick rules out choice pricing for the
        // whole product, flag or not. choiceListUnavailable() reports that same case.
        if (options.isEmpty())
            return false;
        for (const QJsonValue& option : options)
            priced = priced || optionPrice(option) > 0;
    }
    // Without the flag, at least one option must cost more than zero; with it, options that are
    // all free are enough.
    return product.priceByChoiceFlag.value_or(false) || priced;
}

bool PriceByChoice::choiceListUnavailable(const Product& product, std::optional<double> basePrice)
{
    if (!isCandidate(product, basePrice))
        return false;
    const QJsonArray groups = requiredGroups(product);
    return std::any_of(groups.begin(), groups.end(),
        [](const QJsonValue& group) { return activeOptions(group).isEmpty(); });
}

std::optional<double> PriceByChoice::fromPrice(
    const Product& product, std::optional<double> basePrice)
{
    if (!isChoicePriced(product, basePrice))
        return std::nullopt;
    double total = 0;
    for (const QJsonValue& group : requiredGroups(product)) {
        QList<double> prices;
        for (const QJsonValue& option : activeOptions(group))
            prices << optionPrice(option);
        std::sort(prices.begin(), prices.end());
        const int wanted
            = integerOf(group.toObject().value(QLatin1String("min_selections"))).value_or(0);
        // Adds up the cheapest picks that satisfy each group. Prices 3, 1 and 2 with a minimum of
        // 2 give 1 + 2 = 3; a second group of 0.50 and 1 with no minimum still adds 0.50, for 3.50
        // in all. A minimum above the number of options takes them all.
        const qsizetype take = std::min<qsizetype>(std::max(wanted, 1), prices.size());
        for (qsizetype i = 0; i < take; ++i)
            total += prices[i];
    }
    return total;
}

// Both price keys carry the same figure. The owning group's id is used when the caller knows it,
// otherwise the option's own modifier_group_id.
QJsonObject PriceByChoice::optionDetails(
    const QJsonObject& option, const std::optional<QJsonValue>& groupId)
{
    const double price = optionPrice(option);
    return QJsonObject {
        { QStringLiteral("id"), option.value(QLatin1String("id")) },
        { QStringLiteral("name"), choiceText(option.value(QLatin1String("name"))) },
        { QStringLiteral("price"), price },
        { QStringLiteral("extra_price"), price },
        { QStringLiteral("modifier_group_id"),
            groupId ? *groupId : option.value(QLatin1String("modifier_group_id")) },
    };
}

std::optional<QJsonObject> PriceByChoice::resolveSelectedOption(
    const QString& chosen, const QJsonArray& extrasCatalogue, const QJsonArray& groups)
{
    for (const QJsonValue& value : groups) {
        if (!value.isObject())
            continue;
        const QJsonObject group = value.toObject();
        // Group "Milk" with option "Oat" is matched by "modifier_Milk:Oat", case included. The
        // modifiers are read directly and not through activeOptions(), so an option that has since
        // become inactive still resolves. When no group gives a match, the search goes on to the
        // catalogue.
        const QString prefix
            = QStringLiteral("modifier_") + choiceText(group.value(QLatin1String("name"))) + u':';
        if (!chosen.startsWith(prefix))
            continue;
        const QString optionName = chosen.mid(prefix.size()).trimmed();
        for (const QJsonValue& option : group.value(QLatin1String("modifiers")).toArray()) {
            if (option.isObject()
                && choiceText(option.toObject().value(QLatin1String("name"))).trimmed() == optionName)
                return optionDetails(option.toObject(), group.value(QLatin1String("id")));
        }
    }
    const QString name = chosen.mid(chosen.lastIndexOf(u':') + 1).trimmed();
    std::optional<QJsonObject> match;
    int matches = 0;
    for (const QJsonValue& extra : extrasCatalogue) {
        if (extra.isObject()
            && choiceText(extra.toObject().value(QLatin1String("name"))).trimmed() == name) {
            ++matches;
            match = extra.toObject();
        }
    }
    // The catalogue is searched by bare name, so two extras called "Oat" can't be told apart; the
    // result is then none and not an arbitrary one of the two.
    if (matches != 1)
        return std::nullopt;
    return optionDetails(*match);
}
