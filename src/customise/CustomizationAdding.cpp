/*
 * Checks that a product's choices are complete, turns them into the map stored with the cart line,
 * and sends that line to the cart. addToCart() drives the rest: missingChoices() stops an
 * incomplete line, customizations() builds the map, variantIdFrom() reads the variant back out of
 * that map, and the optional availability check may refuse it. Choices come from the selection and
 * amounts from the pricing. Nothing is priced here, so CustomizationPricing::update() must have
 * run after the last change of choices, or the line carries an old total.
 */
#include "CustomizationAdding.h"

#include "PriceByChoice.h"
#include "SheetValues.h"

#include <QJsonArray>
#include <QPointer>

using namespace SheetValues;

namespace {
// The order of the tests decides a type that fits more than one: "Crust Size" gives "size" because
// size is tested first. An empty result means there is no fixed key, and the caller then builds
// one from the words.
QString mapKeyFor(const QString& lowerType)
{
    if (lowerType.contains(QLatin1String("size")))
        return QStringLiteral("size");
    if (lowerType.contains(QLatin1String("crust")))
        return QStringLiteral("crust");
    // Both kinds of topping contain "veg", so "non" tells them apart: "Non-Veg Toppings" gives
    // nonVegToppings, "Veg Toppings" gives vegToppings.
    if (lowerType.contains(QLatin1String("veg")) && lowerType.contains(QLatin1String("topping")))
        return lowerType.contains(QLatin1String("non")) ? QStringLiteral("nonVegToppings")
                                                        : QStringLiteral("vegToppings");
    return {};
}
}

// The product, selection, pricing and services are held by reference, so they must outlive this
// object.
CustomizationAdding::CustomizationAdding(const Product& product, const CustomizationSelection& selection,
    const CustomizationPricing& pricing, const SheetServices& services, QObject* parent)
    : QObject(parent)
    , m_product(product)
    , m_selection(selection)
    , m_pricing(pricing)
    , m_services(services)
{
}

// Gives the map key for a section type: a fixed key where mapKeyFor() knows one, otherwise the
// words joined in camel case. variantIdFrom() looks up "size" by name, so changing that key here
// breaks the variant lookup.
QString CustomizationAdding::normalizeAttributeName(const QString& type)
{
    if (const QString key = mapKeyFor(type.toLower()); !key.isEmpty())
        return key;
    const QString trimmed = type.trimmed();
    if (const QString key = mapKeyFor(trimmed.toLower()); !key.isEmpty())
        return key;
    // "Spice LEVEL" becomes "spiceLevel". A double space yields an empty word, which adds nothing
    // to the key.
    const QStringList words = trimmed.split(QLatin1Char(' '));
    QString out;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& w = words[i];
        if (i == 0)
            out += w.toLower();
        else if (!w.isEmpty())
            out += w.left(1).toUpper() + w.mid(1).toLower();
    }
    return out;
}

// Stops at the first group that falls short, in the product's order, while missingChoices()
// collects them all. The add button's text depends on whether this is empty.
QString CustomizationAdding::firstUnmetChoiceMessage() const
{
    if (!m_pricing.choicePriced())
        return {};
    // A group with no active options is passed over, since no pick could ever satisfy it and the
    // button would stay blocked.
    for (const QJsonValue& g : m_product.modifierGroups) {
        if (!g.isObject() || !PriceByChoice::isActive(g) || !PriceByChoice::isGroupRequired(g)
            || PriceByChoice::activeOptions(g).isEmpty())
            continue;
        // An unnamed group goes by "Modifiers". The rows and missingChoices() use the same
        // fallback, and picks are counted by this name, so the three must stay alike.
        const QString name = g.toObject().value(QLatin1String("name")).toVariant().toString();
        const QString groupName = name.isEmpty() ? QStringLiteral("Modifiers") : name;
        const int minimum = PriceByChoice::effectiveMinSelections(g);
        if (m_selection.modifierCount(groupName) < minimum)
            return minimum <= 1
                ? QStringLiteral("Choose: ") + groupName
                : QStringLiteral("Choose at least %1: %2").arg(minimum).arg(groupName);
    }
    return {};
}

// Collects in a fixed order: box weight, sections, modifier groups, other half. addToCart() joins
// the entries into one sentence, and an empty list is what lets the line go on.
QStringList CustomizationAdding::missingChoices() const
{
    QStringList missing;
    if (m_product.weightConfig
        && m_product.weightConfig->value(QLatin1String("has_fixed_variants")) == QJsonValue(true)
        && !variantWeights(m_product).isEmpty() && m_selection.choice(kBoxWeight).toString().isEmpty())
        missing.append(QStringLiteral("Box Weight"));
    // A section that was never chosen gives an invalid QVariant, whose text is empty, so it counts
    // as missing just like a cleared one.
    for (const SheetSection& s : m_selection.sections()) {
        const QVariant chosen = m_selection.choice(s.group);
        if (s.required && chosen.userType() != QMetaType::QStringList && chosen.toString().isEmpty())
            missing.append(s.title);
    }
    for (const QJsonValue& g : m_product.modifierGroups) {
        const QJsonObject group = g.toObject();
        const QString raw = group.value(QLatin1String("name")).toVariant().toString();
        const QString name = raw.isEmpty() ? QStringLiteral("Modifiers") : raw;
        bool required = m_pricing.choicePriced() && g.isObject() && PriceByChoice::isActive(g)
            && PriceByChoice::isGroupRequired(g);
        if (required && PriceByChoice::activeOptions(g).isEmpty())
            continue;
        // A required choice group whose own minimum is 0 still needs one pick, so its minimum is
        // raised to 1 before the count is compared.
        int minimum = minimumOf(group);
        if (required && minimum < 1 && PriceByChoice::isChoiceGroup(g))
            minimum = 1;
        if (group.value(QLatin1String("is_required")) == QJsonValue(1))
            required = true;
        if (!required && minimum <= 0)
            continue;
        // Counts the group's options found among the extras, either by bare name or with the
        // group's prefix. With a minimum of 2 and one pick, the entry reads "at least 2 from" and
        // the group name.
        int count = 0;
        for (const QJsonValue& m : group.value(QLatin1String("modifiers")).toArray()) {
            const QString option = m.toObject().value(QLatin1String("name")).toString();
            if (m_selection.extras().contains(option) || m_selection.extras().contains(modifierPrefix(name) + option))
                ++count;
        }
        if (count < minimum)
            missing.append(minimum == 1 ? QStringLiteral("at least 1 ") + name
                                        : QStringLiteral("at least %1 from %2").arg(minimum).arg(name));
    }
    if (m_selection.halfHalfMode() && !m_selection.otherHalf())
        missing.append(QStringLiteral("the pizza for the other half"));
    return missing;
}

// keyOrder, when given, receives the keys in the order they were first put, because QJsonObject
// keeps its own keys sorted and loses that order.
QJsonObject CustomizationAdding::customizations(QStringList* keyOrder) const
{
    QJsonObject map;
    QStringList order;
    // Putting a key a second time replaces the value but keeps its first place in the order, so no
    // key is listed twice.
    const auto put = [&](const QString& key, const QJsonValue& value) {
        if (!map.contains(key))
            order.append(key);
        map.insert(key, value);
    };
    const QString box = m_selection.choice(kBoxWeight).toString();
    if (!box.isEmpty()) {
        put(QStringLiteral("boxWeight"), box);
        // The first variant with the chosen name supplies the id and display text. If none
        // matches, only the name is stored.
        for (const QJsonValue& w : variantWeights(m_product)) {
            const QJsonObject record = w.toObject();
            if (record.value(QLatin1String("variation_name")).toVariant().toString() != box)
                continue;
            put(QStringLiteral("boxWeightVariationId"), record.value(QLatin1String("variation_id")));
            put(QStringLiteral("boxWeightDisplay"), record.value(QLatin1String("weight_display")));
            break;
        }
    }
    QJsonArray variations;
    // Each pick is stored twice: under the section's normalised key, as text or as an array for
    // multi-select, and as a record in variations that keeps the type as written. Sections without
    // a pick leave no trace in either.
    for (const SheetSection& s : m_selection.sections()) {
        const QVariant chosen = m_selection.choice(s.group);
        const QString key = normalizeAttributeName(s.type);
        const auto record = [&s](const QString& name) {
            return QJsonObject { { QStringLiteral("variation_name"), s.type },
                { QStringLiteral("name"), name } };
        };
        if (chosen.userType() == QMetaType::QStringList) {
            const QStringList names = chosen.toStringList();
            if (names.isEmpty())
                continue;
            put(key, QJsonArray::fromStringList(names));
            for (const QString& n : names)
                variations.append(record(n));
        } else if (!chosen.toString().isEmpty()) {
            put(key, chosen.toString());
            variations.append(record(chosen.toString()));
        }
    }
    if (!m_selection.extras().isEmpty())
        put(QStringLiteral("extras"), QJsonArray::fromStringList(m_selection.extras()));
    if (!m_selection.addons().isEmpty()) {
        QJsonArray addons;
        for (const QJsonObject& a : m_selection.addons())
            addons.append(a);
        put(QStringLiteral("addons"), addons);
    }
    if (m_pricing.choicePriced())
        put(QStringLiteral("price_by_choice"), true);
    if (const CustomizationSelection::ProductPtr& other = m_selection.otherHalf()) {
        put(QStringLiteral("halfHalf"),
            QJsonObject { { QStringLiteral("product_id"), other->id },
                { QStringLiteral("name"), other->name } });
        variations.append(QJsonObject { { QStringLiteral("variation_name"), QStringLiteral("Half & Half") },
            { QStringLiteral("name"),
                QStringLiteral("1/2 ") + m_product.name + QStringLiteral(" + 1/2 ") + other->name } });
    }
    if (!variations.isEmpty())
        put(QStringLiteral("variations"), variations);
    // The total is stored as text with two decimals, so 12.5 becomes "12.50".
    put(QStringLiteral("totalPrice"), QString::number(m_pricing.totalPrice(), 'f', 2));
    if (keyOrder)
        *keyOrder = order;
    return map;
}

// Looks for the variant by comparing names in the map with the section options. A "size" entry
// settles the matter alone; other entries are tried only when the map has no size.
std::optional<qint64> CustomizationAdding::variantIdFrom(const QJsonObject& map) const
{
    // An id that is not an integer names no variant (instead of failing the add).
    const auto integerId = [](const QJsonValue& v) -> std::optional<qint64> {
        bool ok = false;
        const qint64 id = v.toVariant().toString().toLongLong(&ok);
        return ok ? std::optional<qint64>(id) : std::nullopt;
    };
    const auto idOf = [&integerId](const QJsonObject& option, bool allowVariationId)
        -> std::optional<qint64> {
        // An "id" field wins even when it is not an integer: the result is then empty and
        // item_variation_id is not tried.
        if (option.contains(QLatin1String("id")))
            return integerId(option.value(QLatin1String("id")));
        if (allowVariationId && option.contains(QLatin1String("item_variation_id")))
            return integerId(option.value(QLatin1String("item_variation_id")));
        return std::nullopt;
    };
    if (map.contains(QLatin1String("size"))) {
        const QString size = map.value(QLatin1String("size")).toString();
        for (const SheetSection& s : m_selection.sections()) {
            if (!s.type.toLower().contains(QLatin1String("size")))
                continue;
            for (const QJsonValue& o : s.options) {
                if (o.toObject().value(QLatin1String("name")).toVariant().toString() != size)
                    continue;
                if (const auto id = idOf(o.toObject(), true))
                    return id;
            }
        }
        // A size without a usable id ends the search, so an id from some other section is not
        // taken for the size's variant.
        return std::nullopt;
    }
    // Without a size, the first non-empty text value that names an option with a usable id wins,
    // in the map's sorted key order. Arrays are skipped, so multi-select picks never name the
    // variant.
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (!it.value().isString() || it.value().toString().isEmpty())
            continue;
        for (const SheetSection& s : m_selection.sections()) {
            for (const QJsonValue& o : s.options) {
                if (o.toObject().value(QLatin1String("name")).toVariant().toString()
                    == it.value().toString()) {
                    if (const auto id = idOf(o.toObject(), false))
                        return id;
                }
            }
        }
    }
    return std::nullopt;
}

// A coroutine that may pause at the availability check. Until then it runs straight through, so a
// missing choice is reported before the call returns.
QCoro::Task<> CustomizationAdding::addToCart()
{
    if (m_checking)
        co_return; // one press, one line
    const QStringList missing = missingChoices();
    if (!missing.isEmpty()) {
        m_validationMessage
            = QStringLiteral("Please select ") + missing.join(QStringLiteral(", ")) + QLatin1Char('.');
        emit changed();
        co_return;
    }
    m_validationMessage.clear();
    // The map and price are fixed before the wait, so a change of choices while the check runs
    // does not alter the line being added.
    const QJsonObject map = customizations();
    const QString price = QString::number(m_pricing.totalPrice(), 'f', 2);
    // The object may be destroyed during the wait. The guard is tested right after it, before any
    // member is touched.
    QPointer<CustomizationAdding> self(this);
    if (m_services.checkAvailability) {
        m_checking = true;
        emit changed();
        // The check asks for the quantity the cart would then hold: with 2 already there it asks
        // for 3. Without a cartQuantity service the count starts from 0.
        const double inCart = m_services.cartQuantity ? m_services.cartQuantity(m_product.id) : 0;
        auto asking = m_services.checkAvailability(
            m_product.id.toLongLong(), int(inCart + 1), variantIdFrom(map));
        const ItemAvailability answer = co_await std::move(asking);
        if (!self)
            co_return;
        m_checking = false;
        // A plain refusal is the back office's word; only an unreachable
        // back office lets the line through unasked.
        if (!answer.connectivityFailure && answer.answered && !answer.canAdd) {
            m_validationMessage = answer.message;
            emit changed();
            co_return;
        }
        // m_checking is already false here, so listeners see the check end before the line is
        // handed over.
        emit changed();
    }
    if (m_services.addToCart)
        m_services.addToCart(m_product, map, price);
    emit added();
}
