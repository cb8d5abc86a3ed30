#include "CustomizationSheetController.h"

#include "AppConfig.h"
#include "JsonRead.h"
#include "MoneyRounding.h"
#include "OrderStates.h"
#include "PriceByChoice.h"
#include "VariantRead.h"

#include <QDebug>
#include <QPointer>
#include <cmath>

namespace {
const QString kBoxWeight = QStringLiteral("box_weight");

QString modifierPrefix(const QString& groupName)
{
    return QStringLiteral("modifier_") + groupName + QLatin1Char(':');
}

bool isSizeOrWeight(const QString& lowerType)
{
    return lowerType.contains(QLatin1String("size")) || lowerType.contains(QLatin1String("weight"));
}

bool present(const QJsonValue& v)
{
    return !v.isUndefined() && !v.isNull();
}

// A price read strictly: a number, or text that reads as one. Anything
// else is logged and counts as 0 instead of stopping the sheet.
double strictPrice(const QJsonValue& value, const QString& what)
{
    if (value.isDouble())
        return value.toDouble();
    bool ok = false;
    const double d = value.toVariant().toString().trimmed().toDouble(&ok);
    if (ok)
        return d;
    qWarning().noquote() << QStringLiteral("[CustomizationSheet] unreadable price of %1: %2")
                                .arg(what, value.toVariant().toString());
    return 0;
}

QJsonArray variantWeights(const Product& product)
{
    if (!product.weightConfig
        || product.weightConfig->value(QLatin1String("has_fixed_variants")) != QJsonValue(true))
        return {};
    return product.weightConfig->value(QLatin1String("variant_weights")).toArray();
}
}

CustomizationSheetController::CustomizationSheetController(
    Product product, SheetPricing pricing, QObject* parent)
    : QObject(parent)
    , m_product(std::move(product))
    , m_pricing(std::move(pricing))
{
    for (auto it = m_product.variations.constBegin(); it != m_product.variations.constEnd(); ++it) {
        const QJsonArray options = it.value().toArray();
        if (options.isEmpty())
            continue;
        SheetSection s;
        s.group = it.key();
        s.type = sectionType(options);
        s.kind = kindOf(s.type);
        const QString lower = s.type.toLower();
        s.title = isSizeOrWeight(lower) || lower == QLatin1String("crust")
            ? QStringLiteral("Select ") + s.type
            : s.type;
        s.required = lower != QLatin1String("crust") && isSizeOrWeight(lower);
        s.hidden = lower.contains(QLatin1String("box")) && lower.contains(QLatin1String("weight"));
        s.options = options;
        m_sections.append(s);
    }
    m_choicePriced = PriceByChoice::isChoicePriced(m_product, rawEffectiveBasePrice());
    m_total = productEffectiveBasePrice();
    initializeSelections();
    updateTotalPrice();
}

QString CustomizationSheetController::sectionType(const QJsonArray& options)
{
    const QJsonObject first = options.first().toObject();
    const QJsonValue attribute = first.value(QLatin1String("item_attribute"));
    if (attribute.isObject() && attribute.toObject().contains(QLatin1String("name")))
        return attribute.toObject().value(QLatin1String("name")).toVariant().toString();
    return QStringLiteral("Option");
}

SheetSection::Kind CustomizationSheetController::kindOf(const QString& type)
{
    const QString lower = type.toLower();
    if (lower.contains(QLatin1String("topping")))
        return SheetSection::Kind::MultiSelect;
    if (lower == QLatin1String("crust"))
        return SheetSection::Kind::Crust;
    if (isSizeOrWeight(lower))
        return SheetSection::Kind::Primary;
    return SheetSection::Kind::Other;
}

void CustomizationSheetController::initializeSelections()
{
    if (!variantWeights(m_product).isEmpty())
        setChoice(kBoxWeight, QString());
    for (const SheetSection& s : std::as_const(m_sections)) {
        switch (s.kind) {
        case SheetSection::Kind::MultiSelect:
            setChoice(s.group, QStringList());
            break;
        case SheetSection::Kind::Crust:
            setChoice(s.group, QString());
            break;
        default:
            setChoice(s.group,
                s.options.first().toObject().value(QLatin1String("name")).toVariant().toString());
        }
    }
}

void CustomizationSheetController::setChoice(const QString& key, const QVariant& value)
{
    if (!m_choices.contains(key))
        m_keys.append(key);
    m_choices.insert(key, value);
}

const SheetSection* CustomizationSheetController::section(const QString& group) const
{
    for (const SheetSection& s : m_sections) {
        if (s.group == group)
            return &s;
    }
    return nullptr;
}

std::optional<QJsonObject> CustomizationSheetController::optionNamed(
    const QJsonArray& options, const QString& name)
{
    for (const QJsonValue& v : options) {
        const QJsonObject o = v.toObject();
        if (o.value(QLatin1String("name")).toVariant().toString() == name)
            return o;
    }
    return std::nullopt;
}

void CustomizationSheetController::recompute()
{
    updateTotalPrice();
}

// ---------------------------------------------------------------- controls

void CustomizationSheetController::chooseOption(const QString& group, const QString& option)
{
    if (m_choices.value(group).toString() == option && !m_choices.value(group).isNull())
        return;
    setChoice(group, option);
    recompute();
}

void CustomizationSheetController::toggleOption(
    const QString& group, const QString& option, bool checked)
{
    QStringList chosen = m_choices.value(group).toStringList();
    if (checked)
        chosen.append(option);
    else
        chosen.removeAll(option);
    setChoice(group, chosen);
    recompute();
}

void CustomizationSheetController::clearGroup(const QString& group)
{
    const SheetSection* s = section(group);
    if (!s)
        return;
    if (s->kind == SheetSection::Kind::MultiSelect)
        setChoice(group, QStringList());
    else if (s->kind == SheetSection::Kind::Crust)
        setChoice(group, QString());
    recompute();
}

void CustomizationSheetController::chooseBoxWeight(const QString& variationName)
{
    setChoice(kBoxWeight, variationName);
    recompute();
}

void CustomizationSheetController::chooseModifier(const QString& groupName, const QString& option)
{
    const QString prefix = modifierPrefix(groupName);
    m_extras.erase(std::remove_if(m_extras.begin(), m_extras.end(),
                       [&prefix](const QString& e) { return e.startsWith(prefix); }),
        m_extras.end());
    m_extras.append(prefix + option);
    recompute();
}

int CustomizationSheetController::modifierCount(const QString& groupName) const
{
    const QString prefix = modifierPrefix(groupName);
    return int(std::count_if(m_extras.begin(), m_extras.end(),
        [&prefix](const QString& e) { return e.startsWith(prefix); }));
}

std::optional<int> CustomizationSheetController::modifierMax(const QString& groupName) const
{
    for (const QJsonValue& g : m_product.modifierGroups) {
        if (g.toObject().value(QLatin1String("name")).toVariant().toString() == groupName)
            return PriceByChoice::effectiveMaxSelections(g);
    }
    return std::nullopt;
}

void CustomizationSheetController::toggleModifier(
    const QString& groupName, const QString& option, bool checked)
{
    const QString entry = modifierPrefix(groupName) + option;
    if (!checked) {
        m_extras.removeAll(entry);
    } else {
        const std::optional<int> max = modifierMax(groupName);
        if (max && modifierCount(groupName) >= *max)
            return; // the group holds its maximum
        m_extras.append(entry);
    }
    recompute();
}

void CustomizationSheetController::clearModifierGroup(const QString& groupName)
{
    const QString prefix = modifierPrefix(groupName);
    m_extras.erase(std::remove_if(m_extras.begin(), m_extras.end(),
                       [&prefix](const QString& e) { return e.startsWith(prefix); }),
        m_extras.end());
    recompute();
}

void CustomizationSheetController::toggleExtra(const QString& name, bool checked)
{
    if (checked)
        m_extras.append(name);
    else
        m_extras.removeAll(name);
    recompute();
}

void CustomizationSheetController::clearModifiers()
{
    m_extras.clear();
    recompute();
}

void CustomizationSheetController::toggleAddon(const QString& addonName, bool checked)
{
    const QLatin1String key("addon_item_name");
    if (checked) {
        for (const QJsonValue& a : m_product.addons) {
            if (a.toObject().value(key).toString() == addonName) {
                m_addons.append(a.toObject());
                break;
            }
        }
    } else {
        m_addons.erase(std::remove_if(m_addons.begin(), m_addons.end(),
                           [&](const QJsonObject& a) { return a.value(key).toString() == addonName; }),
            m_addons.end());
    }
    recompute();
}

void CustomizationSheetController::clearAddons()
{
    m_addons.clear();
    recompute();
}

void CustomizationSheetController::setHalfHalf(bool on)
{
    m_halfHalf = on;
    if (!on)
        m_otherHalf.reset();
    recompute();
}

void CustomizationSheetController::chooseOtherHalf(const ProductPtr& other)
{
    m_otherHalf = other;
    recompute();
}

// ---------------------------------------------------------------- pricing

double CustomizationSheetController::priceValue(const QJsonValue& value)
{
    if (value.isDouble())
        return value.toDouble();
    bool ok = false;
    const double d = value.toVariant().toString().trimmed().toDouble(&ok);
    return ok ? d : 0;
}

double CustomizationSheetController::effectiveBaseFor(const Product& product) const
{
    if (!m_pricing.orderType || !m_pricing.sectionKnown)
        return priceValue(product.flatPrice);
    return product.getEffectivePrice(m_pricing.orderType, m_pricing.sectionId);
}

double CustomizationSheetController::productEffectiveBasePrice() const
{
    return m_choicePriced ? 0 : rawEffectiveBasePrice();
}

double CustomizationSheetController::variationEffectivePrice(const QJsonObject& option) const
{
    const double fallback = priceValue(
        option.contains(QLatin1String("price")) ? option.value(QLatin1String("price")) : QJsonValue("0"));
    const QJsonValue sp = option.value(QLatin1String("section_prices"));
    if (!sp.isObject())
        return fallback;
    const QJsonObject prices = sp.toObject();
    if (m_pricing.sectionId) {
        const int section = *m_pricing.sectionId;
        const QJsonValue sections = prices.value(QLatin1String("sections"));
        if (sections.isArray()) {
            const QJsonArray list = sections.toArray();
            for (const QJsonValue& e : list) {
                const QJsonObject o = e.toObject();
                if (!e.isObject() || !present(o.value(QLatin1String("id"))))
                    continue;
                if (o.value(QLatin1String("id")).toVariant().toString() != QString::number(section))
                    continue;
                if (present(o.value(QLatin1String("price"))))
                    return priceValue(o.value(QLatin1String("price")));
            }
            if (section >= 0 && section < list.size()) {
                const QJsonValue at = list.at(section);
                if (present(at) && !at.isObject())
                    return priceValue(at);
            }
        } else if (sections.isObject()) {
            const QJsonValue v = sections.toObject().value(QString::number(section));
            if (present(v))
                return priceValue(v);
        }
    }
    const int type = m_pricing.orderType.value_or(wire(OrderTypeCode::Takeaway));
    const QString key = type == OrderTypeCode::Delivery ? QStringLiteral("delivery")
        : (type == OrderTypeCode::Pos || type == OrderTypeCode::DineIn)
        ? QStringLiteral("dine_in")
        : QStringLiteral("takeaway");
    if (present(prices.value(key)))
        return priceValue(prices.value(key));
    return fallback;
}

std::optional<double> CustomizationSheetController::halfBasePrice(
    const Product& product, const std::optional<QString>& name) const
{
    const double base = effectiveBaseFor(product);
    if (!name)
        return base;
    for (auto it = product.variations.constBegin(); it != product.variations.constEnd(); ++it) {
        const QJsonArray options = it.value().toArray();
        if (options.isEmpty())
            continue;
        const QString lower = sectionType(options).toLower();
        if (!isSizeOrWeight(lower) && lower != QLatin1String("crust"))
            continue;
        if (const auto option = optionNamed(options, *name))
            return base + variationEffectivePrice(*option);
    }
    return std::nullopt;
}

double CustomizationSheetController::halfPairPrice(double a, double b) const
{
    const double pair = m_pricing.halfHalfRule == QLatin1String("average") ? (a + b) / 2 : std::max(a, b);
    return MoneyRounding::round(pair);
}

QList<CustomizationSheetController::ProductPtr> CustomizationSheetController::halfCandidates(
    const QList<QList<ProductPtr>>& menuLists) const
{
    QList<ProductPtr> out;
    if (!m_product.allowHalfHalf)
        return out;
    QSet<QString> seen { m_product.id };
    for (const auto& list : menuLists) {
        for (const ProductPtr& p : list) {
            if (!p->allowHalfHalf || p->categoryId != m_product.categoryId || seen.contains(p->id))
                continue;
            seen.insert(p->id);
            if (halfBasePrice(*p, m_primary))
                out.append(p);
        }
    }
    return out;
}

void CustomizationSheetController::updateTotalPrice()
{
    const double base = productEffectiveBasePrice();
    double total = base;
    bool boxPriced = false;
    const QString box = m_choices.value(kBoxWeight).toString();
    if (!box.isEmpty()) {
        for (const QJsonValue& w : variantWeights(m_product)) {
            if (w.toObject().value(QLatin1String("variation_name")).toVariant().toString() == box) {
                total = base + priceValue(w.toObject().value(QLatin1String("price")));
                m_primary.reset();
                boxPriced = true;
                break;
            }
        }
    }
    if (!boxPriced) {
        m_primary.reset();
        for (const SheetSection& s : std::as_const(m_sections)) {
            const QString lower = s.type.toLower();
            const QVariant chosen = m_choices.value(s.group);
            if (!isSizeOrWeight(lower) || chosen.userType() != QMetaType::QString
                || chosen.toString().isEmpty())
                continue;
            if (const auto option = optionNamed(s.options, chosen.toString())) {
                total = base + variationEffectivePrice(*option);
                m_primary = chosen.toString();
                break;
            }
        }
    }
    if (m_otherHalf) {
        if (const auto half = halfBasePrice(*m_otherHalf, m_primary))
            total = halfPairPrice(total, *half);
        else
            m_otherHalf.reset(); // no such size on the other half
    }
    for (const SheetSection& s : std::as_const(m_sections)) {
        const QString lower = s.type.toLower();
        const QVariant chosen = m_choices.value(s.group);
        if (isSizeOrWeight(lower))
            continue;
        if (chosen.userType() == QMetaType::QString) {
            if (chosen.toString().isEmpty())
                continue;
            if (const auto option = optionNamed(s.options, chosen.toString()))
                total += variationEffectivePrice(*option);
        } else {
            for (const QString& name : chosen.toStringList()) {
                if (const auto option = optionNamed(s.options, name))
                    total += strictPrice(option->value(QLatin1String("price")), name);
            }
        }
    }
    for (const QString& entry : std::as_const(m_extras)) {
        if (m_choicePriced) {
            if (const auto option = PriceByChoice::resolveSelectedOption(
                    entry, m_product.extras, m_product.modifierGroups)) {
                total += priceValue(option->value(QLatin1String("price")));
                continue;
            }
        }
        const QString name = entry.contains(QLatin1Char(':')) ? entry.section(QLatin1Char(':'), -1) : entry;
        for (const QJsonValue& e : m_product.extras) {
            if (e.toObject().value(QLatin1String("name")).toString() == name) {
                total += priceValue(e.toObject().value(QLatin1String("convert_price")));
                break;
            }
        }
    }
    for (const QJsonObject& chosen : std::as_const(m_addons)) {
        const QString name = chosen.value(QLatin1String("addon_item_name")).toString();
        for (const QJsonValue& a : m_product.addons) {
            const QJsonObject record = a.toObject();
            if (record.value(QLatin1String("addon_item_name")).toString() != name)
                continue;
            const QJsonValue price = present(record.value(QLatin1String("total_convert_price")))
                ? record.value(QLatin1String("total_convert_price"))
                : record.value(QLatin1String("addon_item_convert_price"));
            total += priceValue(price);
            break;
        }
    }
    m_total = total;
    emit changed();
}

// ---------------------------------------------------------------- checks

namespace {
QString mapKeyFor(const QString& lowerType)
{
    if (lowerType.contains(QLatin1String("size")))
        return QStringLiteral("size");
    if (lowerType.contains(QLatin1String("crust")))
        return QStringLiteral("crust");
    if (lowerType.contains(QLatin1String("veg")) && lowerType.contains(QLatin1String("topping")))
        return lowerType.contains(QLatin1String("non")) ? QStringLiteral("nonVegToppings")
                                                        : QStringLiteral("vegToppings");
    return {};
}

// A "min_selections" read leniently: a number or integer text, else 0.
int minimumOf(const QJsonObject& group)
{
    const QJsonValue v = group.value(QLatin1String("min_selections"));
    bool ok = false;
    int n = 0;
    if (v.isDouble()) {
        // Beyond an int a count is as unreadable as such a text.
        n = VariantRead::clampedInt(v.toDouble());
        ok = double(n) == std::trunc(v.toDouble());
    } else {
        n = v.toVariant().toString().trimmed().toInt(&ok);
    }
    if (!ok && present(v))
        qWarning().noquote() << QStringLiteral("[CustomizationSheet] unreadable min_selections: ")
                + v.toVariant().toString();
    return ok ? n : 0;
}
}

QString CustomizationSheetController::normalizeAttributeName(const QString& type)
{
    if (const QString key = mapKeyFor(type.toLower()); !key.isEmpty())
        return key;
    const QString trimmed = type.trimmed();
    if (const QString key = mapKeyFor(trimmed.toLower()); !key.isEmpty())
        return key;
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

QString CustomizationSheetController::firstUnmetChoiceMessage() const
{
    if (!m_choicePriced)
        return {};
    for (const QJsonValue& g : m_product.modifierGroups) {
        if (!g.isObject() || !PriceByChoice::isActive(g) || !PriceByChoice::isGroupRequired(g)
            || PriceByChoice::activeOptions(g).isEmpty())
            continue;
        const QString name = g.toObject().value(QLatin1String("name")).toVariant().toString();
        const QString groupName = name.isEmpty() ? QStringLiteral("Modifiers") : name;
        const int minimum = PriceByChoice::effectiveMinSelections(g);
        if (modifierCount(groupName) < minimum)
            return minimum <= 1
                ? QStringLiteral("Choose: ") + groupName
                : QStringLiteral("Choose at least %1: %2").arg(minimum).arg(groupName);
    }
    return {};
}

QStringList CustomizationSheetController::missingChoices() const
{
    QStringList missing;
    if (m_product.weightConfig
        && m_product.weightConfig->value(QLatin1String("has_fixed_variants")) == QJsonValue(true)
        && !variantWeights(m_product).isEmpty() && m_choices.value(kBoxWeight).toString().isEmpty())
        missing.append(QStringLiteral("Box Weight"));
    for (const SheetSection& s : m_sections) {
        const QVariant chosen = m_choices.value(s.group);
        if (s.required && chosen.userType() != QMetaType::QStringList && chosen.toString().isEmpty())
            missing.append(s.title);
    }
    for (const QJsonValue& g : m_product.modifierGroups) {
        const QJsonObject group = g.toObject();
        const QString raw = group.value(QLatin1String("name")).toVariant().toString();
        const QString name = raw.isEmpty() ? QStringLiteral("Modifiers") : raw;
        bool required = m_choicePriced && g.isObject() && PriceByChoice::isActive(g)
            && PriceByChoice::isGroupRequired(g);
        if (required && PriceByChoice::activeOptions(g).isEmpty())
            continue;
        int minimum = minimumOf(group);
        if (required && minimum < 1 && PriceByChoice::isChoiceGroup(g))
            minimum = 1;
        if (group.value(QLatin1String("is_required")) == QJsonValue(1))
            required = true;
        if (!required && minimum <= 0)
            continue;
        int count = 0;
        for (const QJsonValue& m : group.value(QLatin1String("modifiers")).toArray()) {
            const QString option = m.toObject().value(QLatin1String("name")).toString();
            if (m_extras.contains(option) || m_extras.contains(modifierPrefix(name) + option))
                ++count;
        }
        if (count < minimum)
            missing.append(minimum == 1 ? QStringLiteral("at least 1 ") + name
                                        : QStringLiteral("at least %1 from %2").arg(minimum).arg(name));
    }
    if (m_halfHalf && !m_otherHalf)
        missing.append(QStringLiteral("the pizza for the other half"));
    return missing;
}

QJsonObject CustomizationSheetController::customizations(QStringList* keyOrder) const
{
    QJsonObject map;
    QStringList order;
    const auto put = [&](const QString& key, const QJsonValue& value) {
        if (!map.contains(key))
            order.append(key);
        map.insert(key, value);
    };
    const QString box = m_choices.value(kBoxWeight).toString();
    if (!box.isEmpty()) {
        put(QStringLiteral("boxWeight"), box);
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
    for (const SheetSection& s : m_sections) {
        const QVariant chosen = m_choices.value(s.group);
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
    if (!m_extras.isEmpty())
        put(QStringLiteral("extras"), QJsonArray::fromStringList(m_extras));
    if (!m_addons.isEmpty()) {
        QJsonArray addons;
        for (const QJsonObject& a : m_addons)
            addons.append(a);
        put(QStringLiteral("addons"), addons);
    }
    if (m_choicePriced)
        put(QStringLiteral("price_by_choice"), true);
    if (m_otherHalf) {
        put(QStringLiteral("halfHalf"),
            QJsonObject { { QStringLiteral("product_id"), m_otherHalf->id },
                { QStringLiteral("name"), m_otherHalf->name } });
        variations.append(QJsonObject { { QStringLiteral("variation_name"), QStringLiteral("Half & Half") },
            { QStringLiteral("name"),
                QStringLiteral("1/2 ") + m_product.name + QStringLiteral(" + 1/2 ") + m_otherHalf->name } });
    }
    if (!variations.isEmpty())
        put(QStringLiteral("variations"), variations);
    put(QStringLiteral("totalPrice"), QString::number(m_total, 'f', 2));
    if (keyOrder)
        *keyOrder = order;
    return map;
}

std::optional<qint64> CustomizationSheetController::variantIdFrom(const QJsonObject& map) const
{
    // An id that is not an integer names no variant (instead of failing the add).
    const auto integerId = [](const QJsonValue& v) -> std::optional<qint64> {
        bool ok = false;
        const qint64 id = v.toVariant().toString().toLongLong(&ok);
        return ok ? std::optional<qint64>(id) : std::nullopt;
    };
    const auto idOf = [&integerId](const QJsonObject& option, bool allowVariationId)
        -> std::optional<qint64> {
        if (option.contains(QLatin1String("id")))
            return integerId(option.value(QLatin1String("id")));
        if (allowVariationId && option.contains(QLatin1String("item_variation_id")))
            return integerId(option.value(QLatin1String("item_variation_id")));
        return std::nullopt;
    };
    if (map.contains(QLatin1String("size"))) {
        const QString size = map.value(QLatin1String("size")).toString();
        for (const SheetSection& s : m_sections) {
            if (!s.type.toLower().contains(QLatin1String("size")))
                continue;
            for (const QJsonValue& o : s.options) {
                if (o.toObject().value(QLatin1String("name")).toVariant().toString() != size)
                    continue;
                if (const auto id = idOf(o.toObject(), true))
                    return id;
            }
        }
        return std::nullopt;
    }
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (!it.value().isString() || it.value().toString().isEmpty())
            continue;
        for (const SheetSection& s : m_sections) {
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

QCoro::Task<> CustomizationSheetController::addToCart()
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
    const QJsonObject map = customizations();
    const QString price = QString::number(m_total, 'f', 2);
    QPointer<CustomizationSheetController> self(this);
    if (m_services.checkAvailability) {
        m_checking = true;
        emit changed();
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
        emit changed();
    }
    if (m_services.addToCart)
        m_services.addToCart(m_product, map, price);
    emit added();
}

// ---------------------------------------------------------------- drawing

namespace {
QString money(double value)
{
    return AppConfig::currencySymbol() + QString::number(value, 'f', 2);
}
}

QVariantList CustomizationSheetController::sectionRows() const
{
    QVariantList rows;
    const double base = productEffectiveBasePrice();
    for (const SheetSection& s : m_sections) {
        if (s.hidden)
            continue;
        const QVariant chosen = m_choices.value(s.group);
        const bool multi = s.kind == SheetSection::Kind::MultiSelect;
        QVariantList options;
        for (const QJsonValue& v : s.options) {
            const QJsonObject o = v.toObject();
            const QString name = o.value(QLatin1String("name")).toVariant().toString();
            const auto online = JsonRead::real(o.value(QLatin1String("online_price")));
            const QString price = online && *online > 0
                ? money(*online)
                : money(base + strictPrice(o.value(QLatin1String("price")), name));
            options.append(QVariantMap { { QStringLiteral("name"), name },
                { QStringLiteral("price"), price },
                { QStringLiteral("chosen"),
                    multi ? chosen.toStringList().contains(name) : chosen.toString() == name } });
        }
        const bool canClear = multi ? !chosen.toStringList().isEmpty()
            : s.kind == SheetSection::Kind::Crust && !chosen.toString().isEmpty();
        rows.append(QVariantMap { { QStringLiteral("group"), s.group },
            { QStringLiteral("title"), s.title }, { QStringLiteral("required"), s.required },
            { QStringLiteral("kind"),
                multi ? QStringLiteral("multi")
                      : s.kind == SheetSection::Kind::Crust ? QStringLiteral("crust")
                                                            : QStringLiteral("radio") },
            { QStringLiteral("canClear"), canClear }, { QStringLiteral("options"), options } });
    }
    return rows;
}

QVariantList CustomizationSheetController::modifierGroupRows() const
{
    QVariantList rows;
    for (const QJsonValue& g : m_product.modifierGroups) {
        const QJsonObject group = g.toObject();
        const QJsonArray modifiers = group.value(QLatin1String("modifiers")).toArray();
        if (modifiers.isEmpty())
            continue;
        const QString raw = group.value(QLatin1String("name")).toVariant().toString();
        const QString name = raw.isEmpty() ? QStringLiteral("Modifiers") : raw;
        const bool choiceGroup = m_choicePriced && g.isObject() && PriceByChoice::isChoiceGroup(g);
        const int minimum = choiceGroup ? PriceByChoice::effectiveMinSelections(g) : minimumOf(group);
        const QJsonValue maxValue = group.value(QLatin1String("max_selections"));
        const std::optional<int> maxRead = choiceGroup ? PriceByChoice::effectiveMaxSelections(g)
            : JsonRead::integer(maxValue) ? std::optional<int>(int(*JsonRead::integer(maxValue)))
                                          : std::nullopt;
        const bool hasMax = maxRead.has_value();
        const int maximum = maxRead.value_or(0);
        const bool required = group.value(QLatin1String("is_required")) == QJsonValue(1) || choiceGroup;
        const bool multiple = !hasMax || maximum > 1;
        QString rule;
        if (choiceGroup && minimum == 1 && hasMax && maximum == 1)
            rule = QStringLiteral("Choose one option");
        else if (!hasMax)
            rule = minimum > 0 ? QStringLiteral("Choose at least %1").arg(minimum) : QStringLiteral("Optional");
        else
            rule = minimum > 0 ? QStringLiteral("Choose %1 to %2").arg(minimum).arg(maximum)
                               : QStringLiteral("Choose up to %1").arg(maximum);
        const QString subtitle
            = (required && minimum > 0 ? QStringLiteral("* Required - ") : QString()) + rule;
        const int count = modifierCount(name);
        QVariantList options;
        bool firstChosenSeen = false;
        for (const QJsonValue& m : modifiers) {
            const QString option = m.toObject().value(QLatin1String("name")).toString();
            const bool chosen = m_extras.contains(modifierPrefix(name) + option);
            const double price = priceValue(m.toObject().value(QLatin1String("convert_price")));
            const bool shownChosen = multiple ? chosen : (chosen && !firstChosenSeen);
            firstChosenSeen = firstChosenSeen || chosen;
            options.append(QVariantMap { { QStringLiteral("name"), option },
                { QStringLiteral("price"), m_choicePriced && price <= 0 ? QString() : money(price) },
                { QStringLiteral("chosen"), shownChosen },
                { QStringLiteral("disabled"), multiple && !chosen && hasMax && count >= maximum } });
        }
        rows.append(QVariantMap { { QStringLiteral("name"), name },
            { QStringLiteral("subtitle"), subtitle }, { QStringLiteral("required"), required },
            { QStringLiteral("multiple"), multiple }, { QStringLiteral("canClear"), count > 0 },
            { QStringLiteral("options"), options } });
    }
    return rows;
}

QVariantList CustomizationSheetController::addonRows() const
{
    QVariantList rows;
    for (const QJsonValue& v : m_product.addons) {
        const QJsonObject a = v.toObject();
        const QString name = a.value(QLatin1String("addon_item_name")).toString();
        QStringList variations;
        for (const QJsonValue& n : a.value(QLatin1String("variation_names")).toArray())
            variations.append(n.toObject().value(QLatin1String("name")).toString());
        const QJsonValue priceField = present(a.value(QLatin1String("total_convert_price")))
            ? a.value(QLatin1String("total_convert_price"))
            : a.value(QLatin1String("addon_item_convert_price"));
        const double price = priceValue(priceField);
        const bool chosen = std::any_of(m_addons.begin(), m_addons.end(), [&name](const QJsonObject& c) {
            return c.value(QLatin1String("addon_item_name")).toString() == name;
        });
        rows.append(QVariantMap { { QStringLiteral("key"), name },
            { QStringLiteral("name"),
                variations.isEmpty() ? name : name + QStringLiteral(" - ") + variations.join(QStringLiteral(", ")) },
            { QStringLiteral("price"), m_choicePriced && price <= 0 ? QString() : money(price) },
            { QStringLiteral("chosen"), chosen } });
    }
    return rows;
}

QString CustomizationSheetController::addButtonText() const
{
    if (!firstUnmetChoiceMessage().isEmpty())
        return QStringLiteral("Select an option");
    return QStringLiteral("Add to Cart - ") + money(m_total);
}

QVariantList CustomizationSheetController::boxWeightRows() const
{
    QVariantList rows;
    const QString chosen = m_choices.value(kBoxWeight).toString();
    for (const QJsonValue& w : variantWeights(m_product)) {
        const QJsonObject record = w.toObject();
        const QString name = record.value(QLatin1String("variation_name")).toVariant().toString();
        rows.append(QVariantMap { { QStringLiteral("name"), name },
            { QStringLiteral("price"),
                money(productEffectiveBasePrice() + strictPrice(record.value(QLatin1String("price")), name)) },
            { QStringLiteral("chosen"), !chosen.isEmpty() && chosen == name } });
    }
    return rows;
}

QVariantMap CustomizationSheetController::halfHalfView() const
{
    QVariantMap view;
    const bool allowed = m_product.allowHalfHalf || m_halfHalf;
    view.insert(QStringLiteral("shown"), allowed);
    if (!allowed)
        return view;
    const QString sizeText = m_primary ? QStringLiteral(" in ") + *m_primary : QString();
    const QString rule = m_pricing.halfHalfRule == QLatin1String("average")
        ? QStringLiteral("Priced at the average of the two halves.")
        : QStringLiteral("Priced at whichever half costs more.");
    const QList<ProductPtr> candidates
        = halfCandidates(m_services.menuLists ? m_services.menuLists() : QList<QList<ProductPtr>>());
    if (candidates.isEmpty() && !m_halfHalf) {
        view.insert(QStringLiteral("info"),
            QStringLiteral("Half & Half is on for this pizza, but no other pizza") + sizeText
                + QStringLiteral(" in this category has it enabled. Turn on \"Allow Half & Half\" for at "
                                 "least one more pizza that offers the same size."));
        return view;
    }
    view.insert(QStringLiteral("mode"), m_halfHalf);
    view.insert(QStringLiteral("ruleText"), rule);
    view.insert(QStringLiteral("intro"),
        QStringLiteral("Choose Half & Half to put two different pizzas on one base. ") + rule);
    view.insert(QStringLiteral("firstHalf"), QStringLiteral("First half: ") + m_product.name);
    view.insert(QStringLiteral("otherHalf"),
        m_otherHalf ? QStringLiteral("Other half: ") + m_otherHalf->name
                    : QStringLiteral("Other half: choose one below"));
    view.insert(QStringLiteral("candidatesTitle"),
        candidates.isEmpty()
            ? QStringLiteral("No other pizza is available") + sizeText + QStringLiteral(" for Half & Half.")
            : QStringLiteral("Pizzas available") + sizeText
                + QStringLiteral(" (price shown is the whole pizza):"));
    QVariantList rows;
    for (const ProductPtr& p : candidates)
        rows.append(QVariantMap { { QStringLiteral("id"), p->id }, { QStringLiteral("name"), p->name },
            { QStringLiteral("price"), money(halfBasePrice(*p, m_primary).value_or(0)) },
            { QStringLiteral("chosen"), m_otherHalf && m_otherHalf->id == p->id } });
    view.insert(QStringLiteral("candidates"), rows);
    if (m_otherHalf)
        view.insert(QStringLiteral("summary"),
            QStringLiteral("1/2 ") + m_product.name + QStringLiteral(" + 1/2 ") + m_otherHalf->name
                + QLatin1Char('\n') + rule);
    return view;
}

void CustomizationSheetController::chooseOtherHalfById(const QString& productId)
{
    const QList<ProductPtr> candidates
        = halfCandidates(m_services.menuLists ? m_services.menuLists() : QList<QList<ProductPtr>>());
    for (const ProductPtr& p : candidates) {
        if (p->id == productId) {
            chooseOtherHalf(p);
            return;
        }
    }
}
