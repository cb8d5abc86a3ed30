/*
 * Passes each control of the sheet to the selection and, when that reports a change, prices the
 * selection again and emits one signal for the QML to refresh on. Control runs from a public
 * method through changedBy to updateTotalPrice. Changes coming from the adding part skip this path
 * and are only passed on.
 */
#include "CustomizationSheetController.h"

CustomizationSheetController::CustomizationSheetController(Product product, SheetPricing pricing, QObject* parent)
    : QObject(parent)
    , m_product(std::move(product))
    , m_selection(m_product)
    , m_pricing(m_product, std::move(pricing))
    , m_adding(m_product, m_selection, m_pricing, m_services)
    , m_rows(m_product, m_selection, m_pricing, m_adding, m_services)
{
    // Signal to signal: a change in the adding part refreshes the sheet without pricing the
    // selection again.
    connect(&m_adding, &CustomizationAdding::changed, this, &CustomizationSheetController::changed);
    connect(&m_adding, &CustomizationAdding::added, this, &CustomizationSheetController::added);
    // Gives the sheet a total for the starting choices before any control is used.
    updateTotalPrice();
}

void CustomizationSheetController::updateTotalPrice()
{
    // A false result makes the selection drop its other half. This calls m_selection directly,
    // because the controller's own chooseOtherHalf would come back into this method.
    if (!m_pricing.update(m_selection))
        m_selection.chooseOtherHalf({});
    // Comes last, so bindings that read the properties now see the new total and the selection as
    // it finally stands.
    emit changed();
}

void CustomizationSheetController::changedBy(bool changed)
{
    // With false there is neither pricing nor a signal, as when the held option is chosen again.
    if (changed)
        updateTotalPrice();
}

void CustomizationSheetController::chooseOption(const QString& group, const QString& option)
{
    changedBy(m_selection.chooseOption(group, option));
}

void CustomizationSheetController::toggleOption(const QString& group, const QString& option, bool checked)
{
    changedBy(m_selection.toggleOption(group, option, checked));
}

void CustomizationSheetController::clearGroup(const QString& group)
{
    changedBy(m_selection.clearGroup(group));
}

void CustomizationSheetController::chooseBoxWeight(const QString& variationName)
{
    changedBy(m_selection.chooseBoxWeight(variationName));
}

void CustomizationSheetController::chooseModifier(const QString& groupName, const QString& option)
{
    changedBy(m_selection.chooseModifier(groupName, option));
}

void CustomizationSheetController::toggleModifier(const QString& groupName, const QString& option, bool checked)
{
    // A tick refused because the group is full returns false, so price and rows stay as they were.
    changedBy(m_selection.toggleModifier(groupName, option, checked));
}

void CustomizationSheetController::clearModifierGroup(const QString& groupName)
{
    changedBy(m_selection.clearModifierGroup(groupName));
}

void CustomizationSheetController::toggleExtra(const QString& name, bool checked)
{
    changedBy(m_selection.toggleExtra(name, checked));
}

void CustomizationSheetController::clearModifiers()
{
    changedBy(m_selection.clearModifiers());
}

void CustomizationSheetController::toggleAddon(const QString& addonName, bool checked)
{
    changedBy(m_selection.toggleAddon(addonName, checked));
}

void CustomizationSheetController::clearAddons()
{
    changedBy(m_selection.clearAddons());
}

void CustomizationSheetController::setHalfHalf(bool on)
{
    changedBy(m_selection.setHalfHalf(on));
}

void CustomizationSheetController::chooseOtherHalf(const ProductPtr& other)
{
    changedBy(m_selection.chooseOtherHalf(other));
}

void CustomizationSheetController::chooseOtherHalfById(const QString& productId)
{
    // Searches the candidates offered at this moment, so an id that is not among them changes
    // nothing. The selection keeps its own shared pointer, so the product outlives the temporary
    // list walked here.
    for (const ProductPtr& p : m_rows.halfCandidates()) {
        if (p->id == productId) {
            chooseOtherHalf(p);
            return;
        }
    }
}
