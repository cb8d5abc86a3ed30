/*
 * Turns a product's variation groups into sections when constructed, gives each one a starting
 * choice, and then records what the sheet picks. Single and multiple choices live in one map keyed
 * by group, with a separate key list for their order. Modifiers and plain extras share one string
 * list, where only a text prefix built from the group name ties an entry to its group. The bool a
 * control returns decides whether the controller prices the selection again.
 */
#include "CustomizationSelection.h"

#include "PriceByChoice.h"
#include "SheetValues.h"

#include <algorithm>

using namespace SheetValues;

CustomizationSelection::CustomizationSelection(const Product& product)
    : m_product(product)
{
    for (auto it = m_product.variations.constBegin(); it != m_product.variations.constEnd(); ++it) {
        const QJsonArray options = it.value().toArray();
        // A group without options would otherwise become a section titled "Option" with nothing to
        // pick, because sectionType and initializeSelections both read the first option.
        if (options.isEmpty())
            continue;
        SheetSection s;
        s.group = it.key();
        s.type = sectionType(options);
        s.kind = kindOf(s.type);
        const QString lower = s.type.toLower();
        // A type "Crust" becomes "Select Crust", while a type that is neither crust nor a size or
        // weight is shown as it stands.
        s.title = isSizeOrWeight(lower) || lower == QLatin1String("crust")
            ? QStringLiteral("Select ") + s.type
            : s.type;
        // Crust is excluded by name, so it stays optional whatever isSizeOrWeight says about it.
        s.required = lower != QLatin1String("crust") && isSizeOrWeight(lower);
        // Both words must occur: "Box Weight" is hidden, "Weight" alone is not. A hidden section
        // still joins the list and gets its starting choice.
        s.hidden = lower.contains(QLatin1String("box")) && lower.contains(QLatin1String("weight"));
        s.options = options;
        m_sections.append(s);
    }
    // Runs last because it walks the sections collected above.
    initializeSelections();
}

// Only the first option is looked at, so it speaks for the whole group. Going through toVariant
// lets a name stored as a number come out as text too.
QString CustomizationSelection::sectionType(const QJsonArray& options)
{
    const QJsonObject first = options.first().toObject();
    const QJsonValue attribute = first.value(QLatin1String("item_attribute"));
    if (attribute.isObject() && attribute.toObject().contains(QLatin1String("name")))
        return attribute.toObject().value(QLatin1String("name")).toVariant().toString();
    return QStringLiteral("Option");
}

// The order of the tests matters: "Crust Topping" contains "topping" and is a multi-select before
// crust is considered. Crust needs an exact match apart from case, so "Thin Crust" falls through
// to the size or weight test.
SheetSection::Kind CustomizationSelection::kindOf(const QString& type)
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

void CustomizationSelection::initializeSelections()
{
    // Set before the groups so that the box weight key takes the first place in m_keys. It starts
    // empty, meaning nothing is chosen yet.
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
            // Size, weight and other groups start on their first option, so they have a value
            // before the user touches them.
            setChoice(s.group,
                s.options.first().toObject().value(QLatin1String("name")).toVariant().toString());
        }
    }
}

void CustomizationSelection::setChoice(const QString& key, const QVariant& value)
{
    // QHash has no order of its own, so m_keys remembers it. A key is appended only the first
    // time; a later change replaces the value and leaves its place alone.
    if (!m_choices.contains(key))
        m_keys.append(key);
    m_choices.insert(key, value);
}

// The pointer refers to an element of m_sections, which is filled only in the constructor, so it
// holds as long as this object does. It is null for an unknown group.
const SheetSection* CustomizationSelection::section(const QString& group) const
{
    for (const SheetSection& s : m_sections) {
        if (s.group == group)
            return &s;
    }
    return nullptr;
}

// Returns a copy of the first option with this name; a later duplicate is not reached.
std::optional<QJsonObject> CustomizationSelection::optionNamed(
    const QJsonArray& options, const QString& name)
{
    for (const QJsonValue& v : options) {
        const QJsonObject o = v.toObject();
        if (o.value(QLatin1String("name")).toVariant().toString() == name)
            return o;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- controls

bool CustomizationSelection::chooseOption(const QString& group, const QString& option)
{
    // Picking the held option again reports no change and so avoids another pricing run. The
    // isNull test separates a group with no entry, whose text also reads as empty, from one that
    // really holds this option.
    if (m_choices.value(group).toString() == option && !m_choices.value(group).isNull())
        return false;
    setChoice(group, option);
    return true;
}

bool CustomizationSelection::toggleOption(
    const QString& group, const QString& option, bool checked)
{
    QStringList chosen = m_choices.value(group).toStringList();
    // Ticking appends to the end, so the list keeps the order of ticking; unticking removes every
    // copy of the name.
    if (checked)
        chosen.append(option);
    else
        chosen.removeAll(option);
    setChoice(group, chosen);
    return true;
}

bool CustomizationSelection::clearGroup(const QString& group)
{
    const SheetSection* s = section(group);
    if (!s)
        return false;
    // Puts back the same empty values initializeSelections gives these two kinds. Sections of
    // other kinds keep their choice.
    if (s->kind == SheetSection::Kind::MultiSelect)
        setChoice(group, QStringList());
    else if (s->kind == SheetSection::Kind::Crust)
        setChoice(group, QString());
    return true;
}

bool CustomizationSelection::chooseBoxWeight(const QString& variationName)
{
    setChoice(kBoxWeight, variationName);
    return true;
}

// Makes the group single-choice: all its entries are dropped before the new one is appended. With
// A held, choosing B leaves only B, now at the end of the extras.
bool CustomizationSelection::chooseModifier(const QString& groupName, const QString& option)
{
    const QString prefix = modifierPrefix(groupName);
    m_extras.erase(std::remove_if(m_extras.begin(), m_extras.end(),
                       [&prefix](const QString& e) { return e.startsWith(prefix); }),
        m_extras.end());
    m_extras.append(prefix + option);
    return true;
}

int CustomizationSelection::modifierCount(const QString& groupName) const
{
    const QString prefix = modifierPrefix(groupName);
    return int(std::count_if(m_extras.begin(), m_extras.end(),
        [&prefix](const QString& e) { return e.startsWith(prefix); }));
}

// Without a group of this name there is no limit, and toggleModifier then adds freely.
std::optional<int> CustomizationSelection::modifierMax(const QString& groupName) const
{
    for (const QJsonValue& g : m_product.modifierGroups) {
        if (g.toObject().value(QLatin1String("name")).toVariant().toString() == groupName)
            return PriceByChoice::effectiveMaxSelections(g);
    }
    return std::nullopt;
}

bool CustomizationSelection::toggleModifier(
    const QString& groupName, const QString& option, bool checked)
{
    const QString entry = modifierPrefix(groupName) + option;
    // Removal skips the limit check, so a full group can still be reduced.
    if (!checked) {
        m_extras.removeAll(entry);
    } else {
        const std::optional<int> max = modifierMax(groupName);
        // With a maximum of 2, one held entry gives 1 >= 2, which is false, and the second is
        // added; a third attempt gives 2 >= 2 and is refused.
        if (max && modifierCount(groupName) >= *max)
            return false; // the group holds its maximum
        m_extras.append(entry);
    }
    return true;
}

bool CustomizationSelection::clearModifierGroup(const QString& groupName)
{
    const QString prefix = modifierPrefix(groupName);
    m_extras.erase(std::remove_if(m_extras.begin(), m_extras.end(),
                       [&prefix](const QString& e) { return e.startsWith(prefix); }),
        m_extras.end());
    return true;
}

// The name is stored without a group prefix and no maximum is checked.
bool CustomizationSelection::toggleExtra(const QString& name, bool checked)
{
    if (checked)
        m_extras.append(name);
    else
        m_extras.removeAll(name);
    return true;
}

bool CustomizationSelection::clearModifiers()
{
    // Plain extras go as well, since they share this list with the modifiers.
    m_extras.clear();
    return true;
}

bool CustomizationSelection::toggleAddon(const QString& addonName, bool checked)
{
    const QLatin1String key("addon_item_name");
    if (checked) {
        for (const QJsonValue& a : m_product.addons) {
            if (a.toObject().value(key).toString() == addonName) {
                // Keeps the add-on's whole JSON object, not just its name, and stops at the first
                // match. An unknown name adds nothing.
                m_addons.append(a.toObject());
                break;
            }
        }
    } else {
        m_addons.erase(std::remove_if(m_addons.begin(), m_addons.end(),
                           [&](const QJsonObject& a) { return a.value(key).toString() == addonName; }),
            m_addons.end());
    }
    return true;
}

bool CustomizationSelection::clearAddons()
{
    m_addons.clear();
    return true;
}

bool CustomizationSelection::setHalfHalf(bool on)
{
    m_halfHalf = on;
    // Leaving the mode drops the other half, so switching it on again starts without one.
    if (!on)
        m_otherHalf.reset();
    return true;
}

bool CustomizationSelection::chooseOtherHalf(const ProductPtr& other)
{
    // A null pointer is accepted and means no other half; the controller uses this to drop one.
    m_otherHalf = other;
    return true;
}
