/*
 * Works out what a product costs with its current choices. The constructor settles whether the
 * product is priced by choice and sets the starting total; update() then recomputes the total and
 * the primary size or weight from a selection. The order inside update() matters: the box or size
 * price comes first, then the Half & Half pairing, then crust, toppings, extras and add-ons on
 * top. halfCandidates() reads the primary choice left by the last update(), so call update() first
 * when the size has changed.
 */
#include "CustomizationPricing.h"

#include "MoneyRounding.h"
#include "OrderStates.h"
#include "PriceByChoice.h"
#include "SheetValues.h"

#include <QSet>

#include <algorithm>

using namespace SheetValues;

// The raw base goes into the choice-priced test because productEffectiveBasePrice() itself reads
// m_choicePriced. Swapping the two lines would start a choice-priced product at its raw base
// instead of 0.
CustomizationPricing::CustomizationPricing(const Product& product, SheetPricing pricing)
    : m_product(product)
    , m_pricing(std::move(pricing))
{
    m_choicePriced = PriceByChoice::isChoicePriced(m_product, rawEffectiveBasePrice());
    m_total = productEffectiveBasePrice();
}

double CustomizationPricing::priceValue(const QJsonValue& value)
{
    if (value.isDouble())
        return value.toDouble();
    bool ok = false;
    const double d = value.toVariant().toString().trimmed().toDouble(&ok);
    return ok ? d : 0;
}

// Without an order type, or while the section is not known, the flat price applies. A known
// section may still have no id, which is passed on as it is.
double CustomizationPricing::effectiveBaseFor(const Product& product) const
{
    if (!m_pricing.orderType || !m_pricing.sectionKnown)
        return priceValue(product.flatPrice);
    return product.getEffectivePrice(m_pricing.orderType, m_pricing.sectionId);
}

// A product priced by choice has no base of its own: its price is built from the picked options
// alone.
double CustomizationPricing::productEffectiveBasePrice() const
{
    return m_choicePriced ? 0 : rawEffectiveBasePrice();
}

// Takes the most specific price there is: the section's, then the order type's, then the option's
// own price field, or 0 without one.
double CustomizationPricing::variationEffectivePrice(const QJsonObject& option) const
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
        // The section list comes in three shapes: objects with an id and a price, bare prices by
        // position, or an object keyed by section id. For section 2, the array [10, 11, 12] gives
        // 12, and {"2": "9.50"} gives 9.5.
        if (sections.isArray()) {
            const QJsonArray list = sections.toArray();
            for (const QJsonValue& e : list) {
                const QJsonObject o = e.toObject();
                if (!e.isObject() || !present(o.value(QLatin1String("id"))))
                    continue;
                // Ids are compared as text, so 3 and "3" name the same section.
                if (o.value(QLatin1String("id")).toVariant().toString() != QString::number(section))
                    continue;
                if (present(o.value(QLatin1String("price"))))
                    return priceValue(o.value(QLatin1String("price")));
            }
            if (section >= 0 && section < list.size()) {
                const QJsonValue at = list.at(section);
                // An object at this position carries its own id and was already tried above, so
                // only a bare value counts as a price by position.
                if (present(at) && !at.isObject())
                    return priceValue(at);
            }
        } else if (sections.isObject()) {
            const QJsonValue v = sections.toObject().value(QString::number(section));
            if (present(v))
                return priceValue(v);
        }
    }
    // No order type, or a code not named here, is priced as takeaway. Pos and DineIn share the
    // dine_in price.
    const int type = m_pricing.orderType.value_or(wire(OrderTypeCode::Takeaway));
    const QString key = type == OrderTypeCode::Delivery ? QStringLiteral("delivery")
        : (type == OrderTypeCode::Pos || type == OrderTypeCode::DineIn)
        ? QStringLiteral("dine_in")
        : QStringLiteral("takeaway");
    if (present(prices.value(key)))
        return priceValue(prices.value(key));
    return fallback;
}

// Gives the whole-pizza price of a product in the named size. With a base of 5 and an option at 7
// the result is 12. An empty result means the product has no such option, which is how
// halfCandidates() and update() rule a half out.
std::optional<double> CustomizationPricing::halfBasePrice(
    const Product& product, const std::optional<QString>& name) const
{
    const double base = effectiveBaseFor(product);
    if (!name)
        return base;
    for (auto it = product.variations.constBegin(); it != product.variations.constEnd(); ++it) {
        const QJsonArray options = it.value().toArray();
        if (options.isEmpty())
            continue;
        const QString lower = CustomizationSelection::sectionType(options).toLower();
        if (!isSizeOrWeight(lower) && lower != QLatin1String("crust"))
            continue;
        if (const auto option = CustomizationSelection::optionNamed(options, *name))
            return base + variationEffectivePrice(*option);
    }
    return std::nullopt;
}

// With halves at 10 and 13, the "average" rule gives 11.5; any other rule text gives the dearer
// half, 13. The result is rounded in both cases.
double CustomizationPricing::halfPairPrice(double a, double b) const
{
    const double pair = m_pricing.halfHalfRule == QLatin1String("average") ? (a + b) / 2 : std::max(a, b);
    return MoneyRounding::round(pair);
}

QList<CustomizationPricing::ProductPtr> CustomizationPricing::halfCandidates(
    const QList<QList<ProductPtr>>& menuLists) const
{
    QList<ProductPtr> out;
    if (!m_product.allowHalfHalf)
        return out;
    // Starting with the product's own id keeps it from being its own other half. The set also
    // drops a product that appears in several menu lists.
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

// m_primary and m_total are rewritten on each call. When the other half does not fit, the total is
// already the price without it, so dropping that half does not change the amount.
bool CustomizationPricing::update(const CustomizationSelection& selection)
{
    const double base = productEffectiveBasePrice();
    double total = base;
    bool boxPriced = false;
    const QString box = selection.choice(kBoxWeight).toString();
    if (!box.isEmpty()) {
        for (const QJsonValue& w : variantWeights(m_product)) {
            if (w.toObject().value(QLatin1String("variation_name")).toVariant().toString() == box) {
                // A box weight sets the price alone and leaves no primary choice, so another half
                // is then priced at its plain base.
                total = base + priceValue(w.toObject().value(QLatin1String("price")));
                m_primary.reset();
                boxPriced = true;
                break;
            }
        }
    }
    // Reached without a box weight, or when its name matches no variant. The first size or weight
    // section with a known pick sets the price, and later ones are ignored.
    if (!boxPriced) {
        m_primary.reset();
        for (const SheetSection& s : selection.sections()) {
            const QString lower = s.type.toLower();
            const QVariant chosen = selection.choice(s.group);
            if (!isSizeOrWeight(lower) || chosen.userType() != QMetaType::QString
                || chosen.toString().isEmpty())
                continue;
            if (const auto option = CustomizationSelection::optionNamed(s.options, chosen.toString())) {
                total = base + variationEffectivePrice(*option);
                m_primary = chosen.toString();
                break;
            }
        }
    }
    bool otherHalfFits = true;
    // Pairing comes before the toppings and extras, so those are charged in full on top of the
    // pair rather than averaged with it.
    if (const ProductPtr& other = selection.otherHalf()) {
        if (const auto half = halfBasePrice(*other, m_primary))
            total = halfPairPrice(total, *half);
        else
            otherHalfFits = false; // no such size on the other half
    }
    for (const SheetSection& s : selection.sections()) {
        const QString lower = s.type.toLower();
        const QVariant chosen = selection.choice(s.group);
        // Size and weight sections are passed over here, as their price belongs to the steps above
        // and would otherwise be counted twice.
        if (isSizeOrWeight(lower))
            continue;
        if (chosen.userType() == QMetaType::QString) {
            if (chosen.toString().isEmpty())
                continue;
            if (const auto option = CustomizationSelection::optionNamed(s.options, chosen.toString()))
                total += variationEffectivePrice(*option);
        } else {
            // A section that was never chosen also lands here; its list of names is empty, so it
            // adds nothing.
            for (const QString& name : chosen.toStringList()) {
                if (const auto option = CustomizationSelection::optionNamed(s.options, name))
                    total += strictPrice(option->value(QLatin1String("price")), name);
            }
        }
    }
    for (const QString& entry : selection.extras()) {
        // An entry that cannot be resolved to an option falls through to the lookup by name below.
        if (m_choicePriced) {
            if (const auto option = PriceByChoice::resolveSelectedOption(
                    entry, m_product.extras, m_product.modifierGroups)) {
                total += priceValue(option->value(QLatin1String("price")));
                continue;
            }
        }
        // Only the text after the last colon is the name: "Sauces:Garlic" is looked up as
        // "Garlic". The first extra with that name is charged, and an unknown name adds nothing.
        const QString name = entry.contains(QLatin1Char(':')) ? entry.section(QLatin1Char(':'), -1) : entry;
        for (const QJsonValue& e : m_product.extras) {
            if (e.toObject().value(QLatin1String("name")).toString() == name) {
                total += priceValue(e.toObject().value(QLatin1String("convert_price")));
                break;
            }
        }
    }
    for (const QJsonObject& chosen : selection.addons()) {
        const QString name = chosen.value(QLatin1String("addon_item_name")).toString();
        for (const QJsonValue& a : m_product.addons) {
            const QJsonObject record = a.toObject();
            if (record.value(QLatin1String("addon_item_name")).toString() != name)
                continue;
            // The price is read from the product's own record, not from the chosen entry.
            // addonRows() picks between the same two fields in the same way, so change both
            // together.
            const QJsonValue price = present(record.value(QLatin1String("total_convert_price")))
                ? record.value(QLatin1String("total_convert_price"))
                : record.value(QLatin1String("addon_item_convert_price"));
            total += priceValue(price);
            break;
        }
    }
    m_total = total;
    return otherHalfFits;
}
