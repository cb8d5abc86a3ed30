#pragma once

#include "Product.h"
#include "SheetSection.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

// What the customisation sheet has chosen for one product: the variation
// groups as sections with their first choices, modifiers and extras, add-ons,
// a box weight and the other half of a Half & Half pizza. Each control says
// whether it changed anything.
class CustomizationSelection {
public:
    using ProductPtr = std::shared_ptr<const Product>;

    explicit CustomizationSelection(const Product& product);

    const QList<SheetSection>& sections() const { return m_sections; }
    const SheetSection* section(const QString& group) const;
    // Keys in the order first set: "box_weight" first when present.
    QStringList choiceKeys() const { return m_keys; }
    QVariant choice(const QString& key) const { return m_choices.value(key); }
    const QStringList& extras() const { return m_extras; }
    const QList<QJsonObject>& addons() const { return m_addons; }
    bool halfHalfMode() const { return m_halfHalf; }
    const ProductPtr& otherHalf() const { return m_otherHalf; }
    // The entries of one modifier group among the extras.
    int modifierCount(const QString& groupName) const;

    bool chooseOption(const QString& group, const QString& option);
    bool toggleOption(const QString& group, const QString& option, bool checked);
    bool clearGroup(const QString& group);
    bool chooseBoxWeight(const QString& variationName);
    bool chooseModifier(const QString& groupName, const QString& option);
    // False when the group already holds its maximum.
    bool toggleModifier(const QString& groupName, const QString& option, bool checked);
    bool clearModifierGroup(const QString& groupName);
    bool toggleExtra(const QString& name, bool checked);
    bool clearModifiers();
    bool toggleAddon(const QString& addonName, bool checked);
    bool clearAddons();
    bool setHalfHalf(bool on);
    bool chooseOtherHalf(const ProductPtr& other);

    // The attribute type of a variation group; "Option" without one.
    static QString sectionType(const QJsonArray& options);
    static SheetSection::Kind kindOf(const QString& type);
    static std::optional<QJsonObject> optionNamed(const QJsonArray& options, const QString& name);

private:
    void initializeSelections();
    void setChoice(const QString& key, const QVariant& value);
    std::optional<int> modifierMax(const QString& groupName) const;

    const Product& m_product;
    QList<SheetSection> m_sections;
    QStringList m_keys;
    QHash<QString, QVariant> m_choices;
    QStringList m_extras;
    QList<QJsonObject> m_addons;
    bool m_halfHalf = false;
    ProductPtr m_otherHalf;
};
