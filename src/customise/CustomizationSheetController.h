#pragma once

#include "ItemAvailabilityCheck.h"
#include "Product.h"
#include "SheetPricing.h"
#include "SheetSection.h"
#include "SheetServices.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

// The customisation sheet's choices and live total for one product: which
// kind of section each variation group is, the first choices, what each
// control changes, and the price of the current choices.
class CustomizationSheetController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened for a product")
    Q_PROPERTY(double totalPrice READ totalPrice NOTIFY changed)
    Q_PROPERTY(bool halfHalfMode READ halfHalfMode NOTIFY changed)
    Q_PROPERTY(bool choicePriced READ choicePriced CONSTANT)
    Q_PROPERTY(QString validationMessage READ validationMessage NOTIFY changed)
    Q_PROPERTY(QString firstUnmetChoiceMessage READ firstUnmetChoiceMessage NOTIFY changed)
    Q_PROPERTY(bool isChecking READ isChecking NOTIFY changed)
    Q_PROPERTY(QString productName READ productName CONSTANT)
    Q_PROPERTY(int spiceLevel READ spiceLevel CONSTANT)
    Q_PROPERTY(QVariantList sectionRows READ sectionRows NOTIFY changed)
    Q_PROPERTY(QVariantList modifierGroupRows READ modifierGroupRows NOTIFY changed)
    Q_PROPERTY(QVariantList addonRows READ addonRows NOTIFY changed)
    Q_PROPERTY(QString addButtonText READ addButtonText NOTIFY changed)
    Q_PROPERTY(bool anyAddonChosen READ anyAddonChosen NOTIFY changed)
    Q_PROPERTY(QVariantList boxWeightRows READ boxWeightRows NOTIFY changed)
    Q_PROPERTY(QVariantMap halfHalfView READ halfHalfView NOTIFY changed)
public:
    using ProductPtr = std::shared_ptr<const Product>;

    CustomizationSheetController(Product product, SheetPricing pricing, QObject* parent = nullptr);

    const Product& product() const { return m_product; }
    const QList<SheetSection>& sections() const { return m_sections; }
    // Keys in the order first set: "box_weight" first when present.
    QStringList choiceKeys() const { return m_keys; }
    QVariant choice(const QString& key) const { return m_choices.value(key); }
    QStringList selectedExtras() const { return m_extras; }
    QList<QJsonObject> selectedAddons() const { return m_addons; }
    double totalPrice() const { return m_total; }
    bool choicePriced() const { return m_choicePriced; }
    bool halfHalfMode() const { return m_halfHalf; }
    ProductPtr otherHalf() const { return m_otherHalf; }
    std::optional<QString> primarySelection() const { return m_primary; }

    // ---- controls
    Q_INVOKABLE void chooseOption(const QString& group, const QString& option);
    Q_INVOKABLE void toggleOption(const QString& group, const QString& option, bool checked);
    Q_INVOKABLE void clearGroup(const QString& group);
    Q_INVOKABLE void chooseBoxWeight(const QString& variationName);
    Q_INVOKABLE void chooseModifier(const QString& groupName, const QString& option);
    Q_INVOKABLE void toggleModifier(const QString& groupName, const QString& option, bool checked);
    Q_INVOKABLE void clearModifierGroup(const QString& groupName);
    Q_INVOKABLE void toggleExtra(const QString& name, bool checked);
    Q_INVOKABLE void clearModifiers();
    Q_INVOKABLE void toggleAddon(const QString& addonName, bool checked);
    Q_INVOKABLE void clearAddons();
    Q_INVOKABLE void setHalfHalf(bool on);
    void chooseOtherHalf(const ProductPtr& other);

    // ---- checks and adding
    void setServices(SheetServices services) { m_services = std::move(services); }
    QString validationMessage() const { return m_validationMessage; }
    bool isChecking() const { return m_checking; }
    // Products priced by choice: the first required group still short of
    // its minimum; empty otherwise.
    QString firstUnmetChoiceMessage() const;
    // What the add button still needs, in the order it is named.
    QStringList missingChoices() const;
    // The line's customisation map and the order of its keys.
    QJsonObject customizations(QStringList* keyOrder = nullptr) const;
    std::optional<qint64> variantIdFrom(const QJsonObject& customizations) const;
    static QString normalizeAttributeName(const QString& type);
    // The add button: names what is missing, or asks the back office and
    // hands the line to the cart. One press gives at most one line.
    QCoro::Task<> addToCart();

    // ---- what the sheet draws
    QString productName() const { return m_product.name; }
    int spiceLevel() const { return m_product.spiceLevel; }
    // Shown variation groups: group, title, required, kind ("multi",
    // "crust", "radio"), canClear and options {name, price, chosen}.
    QVariantList sectionRows() const;
    // Modifier groups with options: name, subtitle, required, multiple,
    // canClear and options {name, price, chosen, disabled}.
    QVariantList modifierGroupRows() const;
    // Add-ons: name (with its variations), price, chosen.
    QVariantList addonRows() const;
    QString addButtonText() const;
    bool anyAddonChosen() const { return !m_addons.isEmpty(); }
    // Box weights: name, price, chosen.
    QVariantList boxWeightRows() const;
    // The Half & Half section: shown, info (the line shown instead of the
    // card), mode, firstHalf, otherHalf, candidatesTitle, candidates {id,
    // name, price, chosen}, summary, ruleText.
    QVariantMap halfHalfView() const;
    Q_INVOKABLE void chooseOtherHalfById(const QString& productId);
    Q_INVOKABLE void requestAdd() { addToCart(); }

    // ---- pricing
    double effectiveBaseFor(const Product& product) const;
    double rawEffectiveBasePrice() const { return effectiveBaseFor(m_product); }
    double productEffectiveBasePrice() const;
    double variationEffectivePrice(const QJsonObject& option) const;
    std::optional<double> halfBasePrice(const Product& product, const std::optional<QString>& name) const;
    double halfPairPrice(double a, double b) const;
    // The products that can be the other half, from the menu's lists.
    QList<ProductPtr> halfCandidates(const QList<QList<ProductPtr>>& menuLists) const;
    void updateTotalPrice();

    // A price value: a number as it is, anything else read from its text, 0
    // when that is not a number.
    static double priceValue(const QJsonValue& value);
    // The attribute type of a variation group; "Option" without one.
    static QString sectionType(const QJsonArray& options);
    static SheetSection::Kind kindOf(const QString& type);

signals:
    void changed();
    // The line went to the cart: the dialog closes.
    void added();

private:
    void initializeSelections();
    void setChoice(const QString& key, const QVariant& value);
    const SheetSection* section(const QString& group) const;
    static std::optional<QJsonObject> optionNamed(const QJsonArray& options, const QString& name);
    int modifierCount(const QString& groupName) const;
    std::optional<int> modifierMax(const QString& groupName) const;
    void recompute();

    Product m_product;
    SheetPricing m_pricing;
    QList<SheetSection> m_sections;
    QStringList m_keys;
    QHash<QString, QVariant> m_choices;
    QStringList m_extras;
    QList<QJsonObject> m_addons;
    double m_total = 0;
    bool m_choicePriced = false;
    bool m_halfHalf = false;
    ProductPtr m_otherHalf;
    std::optional<QString> m_primary;
    SheetServices m_services;
    QString m_validationMessage;
    bool m_checking = false;
};
