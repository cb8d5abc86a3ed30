/*
 * Turns the product and its current choices into lists of maps that the sheet can show: sections,
 * modifier groups, add-ons, box weights and the Half & Half panel. Each method builds its result
 * afresh and changes neither the selection nor the pricing. Amounts pass through one formatter,
 * and the total and primary choice are those of the last CustomizationPricing::update(), so ask
 * for rows only after it has run. Rows carry the same names that the selection stores, as that is
 * how a row is matched to a pick.
 */
#include "CustomizationRows.h"

#include "AppConfig.h"
#include "JsonRead.h"
#include "PriceByChoice.h"
#include "SheetValues.h"

#include <algorithm>

using namespace SheetValues;

namespace {
// The currency symbol comes first and there are always two decimals, so 4.5 is shown as the symbol
// followed by 4.50.
QString money(double value)
{
    return AppConfig::currencySymbol() + QString::number(value, 'f', 2);
}
}

CustomizationRows::CustomizationRows(const Product& product, const CustomizationSelection& selection,
    const CustomizationPricing& pricing, const CustomizationAdding& adding, const SheetServices& services)
    : m_product(product)
    , m_selection(selection)
    , m_pricing(pricing)
    , m_adding(adding)
    , m_services(services)
{
}

// Without a menuLists service there are no lists to search, so the result is empty and
// halfHalfView() shows its notice or its empty title.
QList<CustomizationSelection::ProductPtr> CustomizationRows::halfCandidates() const
{
    return m_pricing.halfCandidates(
        m_services.menuLists ? m_services.menuLists() : QList<QList<CustomizationSelection::ProductPtr>>());
}

// One row per visible section, with its options inside. The base is 0 for a product priced by
// choice, so its options then show their own price alone.
QVariantList CustomizationRows::sectionRows() const
{
    QVariantList rows;
    const double base = m_pricing.productEffectiveBasePrice();
    for (const SheetSection& s : m_selection.sections()) {
        // A hidden section gets no row, but update() still prices its pick and missingChoices()
        // still checks it.
        if (s.hidden)
            continue;
        const QVariant chosen = m_selection.choice(s.group);
        const bool multi = s.kind == SheetSection::Kind::MultiSelect;
        QVariantList options;
        for (const QJsonValue& v : s.options) {
            const QJsonObject o = v.toObject();
            const QString name = o.value(QLatin1String("name")).toVariant().toString();
            // A positive online_price is shown as it stands, without the base. Otherwise the base
            // is added: a base of 5 and a price of 2 show as 7.00.
            const auto online = JsonRead::real(o.value(QLatin1String("online_price")));
            const QString price = online && *online > 0
                ? money(*online)
                : money(base + strictPrice(o.value(QLatin1String("price")), name));
            options.append(QVariantMap { { QStringLiteral("name"), name },
                { QStringLiteral("price"), price },
                { QStringLiteral("chosen"),
                    multi ? chosen.toStringList().contains(name) : chosen.toString() == name } });
        }
        // Multi-select and crust sections can be cleared once something is picked. A radio section
        // never can, so its pick can only be swapped for another.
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

// Works out each group's limits first, then the rule text, then the state of each option. Groups
// without modifiers are left out, since there would be nothing to pick.
QVariantList CustomizationRows::modifierGroupRows() const
{
    QVariantList rows;
    for (const QJsonValue& g : m_product.modifierGroups) {
        const QJsonObject group = g.toObject();
        const QJsonArray modifiers = group.value(QLatin1String("modifiers")).toArray();
        if (modifiers.isEmpty())
            continue;
        const QString raw = group.value(QLatin1String("name")).toVariant().toString();
        const QString name = raw.isEmpty() ? QStringLiteral("Modifiers") : raw;
        // For a product priced by choice, a choice group takes its limits from PriceByChoice, as
        // firstUnmetChoiceMessage() does for the minimum. Other groups use the fields of their own
        // record.
        const bool choiceGroup = m_pricing.choicePriced() && g.isObject() && PriceByChoice::isChoiceGroup(g);
        const int minimum = choiceGroup ? PriceByChoice::effectiveMinSelections(g) : minimumOf(group);
        const QJsonValue maxValue = group.value(QLatin1String("max_selections"));
        // An empty value means no upper limit. It is kept apart from 0, which is a real limit and
        // is shown as "Choose up to 0".
        const std::optional<int> maxRead = choiceGroup ? PriceByChoice::effectiveMaxSelections(g)
            : JsonRead::integer(maxValue) ? std::optional<int>(int(*JsonRead::integer(maxValue)))
                                          : std::nullopt;
        const bool hasMax = maxRead.has_value();
        const int maximum = maxRead.value_or(0);
        const bool required = group.value(QLatin1String("is_required")) == QJsonValue(1) || choiceGroup;
        // Only a limit above 1, or none at all, allows several picks; otherwise the group behaves
        // as a single choice.
        const bool multiple = !hasMax || maximum > 1;
        // With a minimum of 2 and no maximum the rule reads "Choose at least 2"; with 1 and 3 it
        // reads "Choose 1 to 3"; with 0 and 3, "Choose up to 3". The "one option" wording is kept
        // for choice groups with both limits at 1.
        QString rule;
        if (choiceGroup && minimum == 1 && hasMax && maximum == 1)
            rule = QStringLiteral("Choose one option");
        else if (!hasMax)
            rule = minimum > 0 ? QStringLiteral("Choose at least %1").arg(minimum) : QStringLiteral("Optional");
        else
            rule = minimum > 0 ? QStringLiteral("Choose %1 to %2").arg(minimum).arg(maximum)
                               : QStringLiteral("Choose up to %1").arg(maximum);
        // The required mark needs a minimum above 0 as well, so it never stands in front of
        // "Optional" or "Choose up to".
        const QString subtitle
            = (required && minimum > 0 ? QStringLiteral("* Required - ") : QString()) + rule;
        const int count = m_selection.modifierCount(name);
        QVariantList options;
        bool firstChosenSeen = false;
        for (const QJsonValue& m : modifiers) {
            const QString option = m.toObject().value(QLatin1String("name")).toString();
            const bool chosen = m_selection.extras().contains(modifierPrefix(name) + option);
            const double price = CustomizationPricing::priceValue(m.toObject().value(QLatin1String("convert_price")));
            // A single-choice group shows just the first of its picks as chosen, even when the
            // extras hold several, so two radio buttons are never lit at once.
            const bool shownChosen = multiple ? chosen : (chosen && !firstChosenSeen);
            firstChosenSeen = firstChosenSeen || chosen;
            // In a group of several picks, reaching the maximum disables the options not yet
            // picked; the picked ones stay enabled so that one can be taken back. With a maximum
            // of 3 and 3 picks, a fourth option is disabled. For a product priced by choice, an
            // option that costs nothing gets an empty price text instead of a zero amount.
            options.append(QVariantMap { { QStringLiteral("name"), option },
                { QStringLiteral("price"), m_pricing.choicePriced() && price <= 0 ? QString() : money(price) },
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

// The key is the bare add-on name, which is also what the chosen entries are matched by. The shown
// name may be longer: "Dip" with variations Small and Large reads "Dip - Small, Large".
QVariantList CustomizationRows::addonRows() const
{
    QVariantList rows;
    for (const QJsonValue& v : m_product.addons) {
        const QJsonObject a = v.toObject();
        const QString name = a.value(QLatin1String("addon_item_name")).toString();
        QStringList variations;
        for (const QJsonValue& n : a.value(QLatin1String("variation_names")).toArray())
            variations.append(n.toObject().value(QLatin1String("name")).toString());
        // The same choice of price field as in update(), so the row and the total agree on what
        // the add-on costs.
        const QJsonValue priceField = present(a.value(QLatin1String("total_convert_price")))
            ? a.value(QLatin1String("total_convert_price"))
            : a.value(QLatin1String("addon_item_convert_price"));
        const double price = CustomizationPricing::priceValue(priceField);
        const bool chosen = std::any_of(m_selection.addons().begin(), m_selection.addons().end(), [&name](const QJsonObject& c) {
            return c.value(QLatin1String("addon_item_name")).toString() == name;
        });
        rows.append(QVariantMap { { QStringLiteral("key"), name },
            { QStringLiteral("name"),
                variations.isEmpty() ? name : name + QStringLiteral(" - ") + variations.join(QStringLiteral(", ")) },
            { QStringLiteral("price"), m_pricing.choicePriced() && price <= 0 ? QString() : money(price) },
            { QStringLiteral("chosen"), chosen } });
    }
    return rows;
}

// The prompt replaces the price only for products priced by choice, as firstUnmetChoiceMessage()
// is empty for the others. Those keep showing the total, and addToCart() names what is missing
// when pressed.
QString CustomizationRows::addButtonText() const
{
    if (!m_adding.firstUnmetChoiceMessage().isEmpty())
        return QStringLiteral("Select an option");
    return QStringLiteral("Add to Cart - ") + money(m_pricing.totalPrice());
}

QVariantList CustomizationRows::boxWeightRows() const
{
    QVariantList rows;
    const QString chosen = m_selection.choice(kBoxWeight).toString();
    for (const QJsonValue& w : variantWeights(m_product)) {
        const QJsonObject record = w.toObject();
        const QString name = record.value(QLatin1String("variation_name")).toVariant().toString();
        // The price includes the base, as in update() when a box weight is picked. The test for an
        // empty pick keeps a variant without a name from showing as chosen when nothing is.
        rows.append(QVariantMap { { QStringLiteral("name"), name },
            { QStringLiteral("price"),
                money(m_pricing.productEffectiveBasePrice() + strictPrice(record.value(QLatin1String("price")), name)) },
            { QStringLiteral("chosen"), !chosen.isEmpty() && chosen == name } });
    }
    return rows;
}

// The map's keys depend on the state, so a reader must expect some to be absent: only "shown" when
// Half & Half is not allowed, "shown" and "info" when there is no partner to offer, and the full
// set otherwise.
QVariantMap CustomizationRows::halfHalfView() const
{
    QVariantMap view;
    const bool halfHalf = m_selection.halfHalfMode();
    const CustomizationSelection::ProductPtr& other = m_selection.otherHalf();
    const std::optional<QString> primary = m_pricing.primarySelection();
    // A selection already in Half & Half mode keeps the panel visible even if the product does not
    // allow it, so the mode can still be seen.
    const bool allowed = m_product.allowHalfHalf || halfHalf;
    view.insert(QStringLiteral("shown"), allowed);
    if (!allowed)
        return view;
    const QString sizeText = primary ? QStringLiteral(" in ") + *primary : QString();
    // This text must match halfPairPrice(), where "average" is likewise the only special rule and
    // anything else means the dearer half.
    const QString rule = m_pricing.inputs().halfHalfRule == QLatin1String("average")
        ? QStringLiteral("Priced at the average of the two halves.")
        : QStringLiteral("Priced at whichever half costs more.");
    const QList<CustomizationSelection::ProductPtr> candidates = halfCandidates();
    // The notice replaces the panel only while the mode is off. With the mode on, the panel stays
    // and its title says that no other pizza is available.
    if (candidates.isEmpty() && !halfHalf) {
        view.insert(QStringLiteral("info"),
            QStringLiteral("Half & Half is on for this pizza, but no other pizza") + sizeText
                + QStringLiteral(" in this category has it enabled. Turn on \"Allow Half & Half\" for at "
                                 "least one more pizza that offers the same size."));
        return view;
    }
    view.insert(QStringLiteral("mode"), halfHalf);
    view.insert(QStringLiteral("ruleText"), rule);
    view.insert(QStringLiteral("intro"),
        QStringLiteral("Choose Half & Half to put two different pizzas on one base. ") + rule);
    view.insert(QStringLiteral("firstHalf"), QStringLiteral("First half: ") + m_product.name);
    view.insert(QStringLiteral("otherHalf"),
        other ? QStringLiteral("Other half: ") + other->name
                    : QStringLiteral("Other half: choose one below"));
    view.insert(QStringLiteral("candidatesTitle"),
        candidates.isEmpty()
            ? QStringLiteral("No other pizza is available") + sizeText + QStringLiteral(" for Half & Half.")
            : QStringLiteral("Pizzas available") + sizeText
                + QStringLiteral(" (price shown is the whole pizza):"));
    QVariantList rows;
    // The price is that of the whole other pizza in the primary size, not the paired price. The
    // candidates were filtered with that same size, so each has a price and the fallback of 0 is
    // not reached. Picks are compared by id, not by pointer.
    for (const CustomizationSelection::ProductPtr& p : candidates)
        rows.append(QVariantMap { { QStringLiteral("id"), p->id }, { QStringLiteral("name"), p->name },
            { QStringLiteral("price"), money(m_pricing.halfBasePrice(*p, primary).value_or(0)) },
            { QStringLiteral("chosen"), other && other->id == p->id } });
    view.insert(QStringLiteral("candidates"), rows);
    // The summary exists only once the other half is picked. It puts the two names on one line and
    // the price rule on the next.
    if (other)
        view.insert(QStringLiteral("summary"),
            QStringLiteral("1/2 ") + m_product.name + QStringLiteral(" + 1/2 ") + other->name
                + QLatin1Char('\n') + rule);
    return view;
}
