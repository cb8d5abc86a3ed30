/*
 * Holds the state of one open customisation sheet and is the single object its QML talks to. It
 * owns the product and the parts working on it: controls change the selection, pricing computes
 * from it, and the rows are built from both on each read. Properties that can change share one
 * notify signal, so a single emission refreshes them together. The parts are tied by references to
 * sibling members, which makes the order of the members at the end of the class significant.
 */
#pragma once

#include "CustomizationAdding.h"
#include "CustomizationPricing.h"
#include "CustomizationRows.h"
#include "CustomizationSelection.h"
#include "Product.h"
#include "SheetPricing.h"
#include "SheetSection.h"
#include "SheetServices.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

// The customisation sheet for one product, as its QML reads it: the
// selection (CustomizationSelection), its prices (CustomizationPricing), the
// rows drawn (CustomizationRows) and the add button (CustomizationAdding).
// The controller wires them and forwards what the sheet and callers read.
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
    using ProductPtr = CustomizationSelection::ProductPtr;

    // Product and pricing are taken by value and moved in, so the sheet works on its own product
    // object. The first pricing run happens in here, before a caller can connect to changed().
    CustomizationSheetController(Product product, SheetPricing pricing, QObject* parent = nullptr);

    const Product& product() const { return m_product; }
    // Gives write access that bypasses changedBy. After changing the selection through it, call
    // updateTotalPrice(), or the total and the QML keep showing the earlier state.
    CustomizationSelection& selection() { return m_selection; }
    const CustomizationPricing& pricing() const { return m_pricing; }
    CustomizationAdding& adding() { return m_adding; }
    const CustomizationRows& rows() const { return m_rows; }

    // A reference into the selection, valid only while this controller lives.
    const QList<SheetSection>& sections() const { return m_selection.sections(); }
    // Keys in the order first set: "box_weight" first when present.
    QStringList choiceKeys() const { return m_selection.choiceKeys(); }
    // Holds a string for a single choice and a string list for a multi-select group. An unknown
    // key gives an invalid QVariant.
    QVariant choice(const QString& key) const { return m_selection.choice(key); }
    // Modifiers, each with its group's prefix, and plain extras in one list, in the order they
    // were added.
    QStringList selectedExtras() const { return m_selection.extras(); }
    QList<QJsonObject> selectedAddons() const { return m_selection.addons(); }
    // Reads what pricing holds and does not start a new calculation; updateTotalPrice() does that.
    double totalPrice() const { return m_pricing.totalPrice(); }
    // Its property is CONSTANT, so QML does not read it again when changed() is emitted.
    bool choicePriced() const { return m_pricing.choicePriced(); }
    bool halfHalfMode() const { return m_selection.halfHalfMode(); }
    // Null when no other half is chosen. The returned copy shares ownership, so the product stays
    // alive for the caller even if the selection drops it.
    ProductPtr otherHalf() const { return m_selection.otherHalf(); }
    std::optional<QString> primarySelection() const { return m_pricing.primarySelection(); }

    // ---- controls: each prices the selection again when it changed it
    Q_INVOKABLE void chooseOption(const QString& group, const QString& option);
    // Meant for groups that hold a list; chooseOption replaces the whole value with one string
    // instead.
    Q_INVOKABLE void toggleOption(const QString& group, const QString& option, bool checked);
    Q_INVOKABLE void clearGroup(const QString& group);
    Q_INVOKABLE void chooseBoxWeight(const QString& variationName);
    Q_INVOKABLE void chooseModifier(const QString& groupName, const QString& option);
    // Ticking beyond the group's maximum is refused without a signal; unticking is possible at any
    // count.
    Q_INVOKABLE void toggleModifier(const QString& groupName, const QString& option, bool checked);
    Q_INVOKABLE void clearModifierGroup(const QString& groupName);
    Q_INVOKABLE void toggleExtra(const QString& name, bool checked);
    // Clears the plain extras along with the modifiers of every group.
    Q_INVOKABLE void clearModifiers();
    Q_INVOKABLE void toggleAddon(const QString& addonName, bool checked);
    Q_INVOKABLE void clearAddons();
    // Switching off also forgets the chosen other half.
    Q_INVOKABLE void setHalfHalf(bool on);
    // Not invokable from QML, which goes through chooseOtherHalfById. A null pointer removes the
    // other half.
    void chooseOtherHalf(const ProductPtr& other);
    // Resolves the id among the current candidates of the rows and ignores one that is not there.
    Q_INVOKABLE void chooseOtherHalfById(const QString& productId);

    // ---- checks and adding
    void setServices(SheetServices services) { m_services = std::move(services); }
    QString validationMessage() const { return m_adding.validationMessage(); }
    bool isChecking() const { return m_adding.isChecking(); }
    QString firstUnmetChoiceMessage() const { return m_adding.firstUnmetChoiceMessage(); }
    QStringList missingChoices() const { return m_adding.missingChoices(); }
    // QJsonObject does not keep the order in which keys were inserted, so a caller that cares
    // about order passes a list; the default null goes without it.
    QJsonObject customizations(QStringList* keyOrder = nullptr) const { return m_adding.customizations(keyOrder); }
    std::optional<qint64> variantIdFrom(const QJsonObject& customizations) const
    {
        return m_adding.variantIdFrom(customizations);
    }
    static QString normalizeAttributeName(const QString& type) { return CustomizationAdding::normalizeAttributeName(type); }
    // Returns a coroutine task, so a C++ caller can co_await the end of the attempt.
    QCoro::Task<> addToCart() { return m_adding.addToCart(); }
    // Drops the task on purpose: a QCoro task starts at once and runs on without its handle. QML
    // learns the outcome from added() and from the properties refreshed by changed().
    Q_INVOKABLE void requestAdd() { addToCart(); }

    // ---- what the sheet draws
    QString productName() const { return m_product.name; }
    int spiceLevel() const { return m_product.spiceLevel; }
    QVariantList sectionRows() const { return m_rows.sectionRows(); }
    QVariantList modifierGroupRows() const { return m_rows.modifierGroupRows(); }
    QVariantList addonRows() const { return m_rows.addonRows(); }
    QString addButtonText() const { return m_rows.addButtonText(); }
    // Asks the selection directly, so it is true as soon as one add-on is held.
    bool anyAddonChosen() const { return !m_selection.addons().isEmpty(); }
    QVariantList boxWeightRows() const { return m_rows.boxWeightRows(); }
    QVariantMap halfHalfView() const { return m_rows.halfHalfView(); }

    // ---- pricing
    double effectiveBaseFor(const Product& product) const { return m_pricing.effectiveBaseFor(product); }
    double rawEffectiveBasePrice() const { return m_pricing.rawEffectiveBasePrice(); }
    double productEffectiveBasePrice() const { return m_pricing.productEffectiveBasePrice(); }
    double variationEffectivePrice(const QJsonObject& option) const { return m_pricing.variationEffectivePrice(option); }
    std::optional<double> halfBasePrice(const Product& product, const std::optional<QString>& name) const
    {
        return m_pricing.halfBasePrice(product, name);
    }
    double halfPairPrice(double a, double b) const { return m_pricing.halfPairPrice(a, b); }
    // Works on menu lists handed in by the caller, whereas chooseOtherHalfById takes its
    // candidates from the rows.
    QList<ProductPtr> halfCandidates(const QList<QList<ProductPtr>>& menuLists) const
    {
        return m_pricing.halfCandidates(menuLists);
    }
    // Prices the current selection and tells the sheet.
    void updateTotalPrice();

    // This and the two helpers below are static, so they can be used without an open sheet.
    static double priceValue(const QJsonValue& value) { return CustomizationPricing::priceValue(value); }
    static QString sectionType(const QJsonArray& options) { return CustomizationSelection::sectionType(options); }
    static SheetSection::Kind kindOf(const QString& type) { return CustomizationSelection::kindOf(type); }

signals:
    // Notifies for every property not marked CONSTANT, so one emission makes bound QML read all of
    // those again, rows included.
    void changed();
    // The line went to the cart: the dialog closes.
    void added();

private:
    // After a control: price again when the selection changed.
    void changedBy(bool changed);

    // Must stay the first of these members: they are constructed in declaration order, and the
    // selection reads the product's variations in its constructor and keeps a reference to it.
    Product m_product;
    // Starts out default-constructed and is later assigned in place by setServices(). The rows
    // hold a reference to it and therefore see the new services, but the assignment itself emits
    // no signal.
    SheetServices m_services;
    CustomizationSelection m_selection;
    CustomizationPricing m_pricing;
    CustomizationAdding m_adding;
    // Stays last because it refers to all the members above. Those references remain valid since a
    // QObject can be neither copied nor moved.
    CustomizationRows m_rows;
};
