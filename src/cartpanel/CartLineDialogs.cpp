/*
 * Ties three popups to cart lines by line key and opens them on request, after checking through
 * the registered CartLineActions that the cart still has the line. From then on RowPopup signals
 * drive them: a changed row is read again and its figures are pushed into the weight editor or the
 * picker, and a lost row brings a warning. Edits travel back by key through the cart or the line
 * actions, so they reach the line as it is at that moment.
 */
#include "CartLineDialogs.h"

#include "AppSnackbar.h"
#include "CartController.h"
#include "CartLineActions.h"
#include "CartLinesModel.h"
#include "ServiceRegistry.h"

CartLineDialogs::CartLineDialogs(CartController* cart, CartLinesModel* lines, QObject* parent)
    : QObject(parent)
    , m_cart(cart)
    , m_weight(lines, CartLinesModel::KeyRole)
    , m_instruction(lines, CartLinesModel::KeyRole)
    , m_servedBy(lines, CartLinesModel::KeyRole)
{
    connect(&m_weight, &RowPopup::rowChanged, this, [this] {
        const CartLineActions* a = actions();
        const auto line = a ? a->lineOf(m_weight.key()) : std::nullopt;
        if (line && m_weightEditor)
            m_weightEditor->setLine(*line);
    });
    connect(&m_weight, &RowPopup::rowGone, this, [this] {
        if (m_weightEditor)
            m_weightEditor->close();
        lineGone();
    });
    connect(&m_instruction, &RowPopup::rowGone, this, &CartLineDialogs::lineGone);
    connect(&m_servedBy, &RowPopup::rowChanged, this, [this] {
        CartLineActions* a = actions();
        const auto line = a ? a->lineOf(m_servedBy.key()) : std::nullopt;
        if (line)
            a->servedByPicker()->setCurrentEmployee(line->servedByEmployeeId.value_or(0));
    });
    connect(&m_servedBy, &RowPopup::rowGone, this, [this] {
        if (CartLineActions* a = actions())
            a->servedByPicker()->dismiss();
        lineGone();
    });
}

CartLineActions* CartLineDialogs::actions() const
{
    return ServiceRegistry::instance().find<CartLineActions>();
}

void CartLineDialogs::lineGone()
{
    AppSnackbar::instance().warning(lineGoneMessage);
}

void CartLineDialogs::editWeight(const QString& key)
{
    const CartLineActions* a = actions();
    const auto line = a ? a->lineOf(key) : std::nullopt;
    if (!line)
        return;
    // An editor still open is closed before openFor: weightClosed shuts m_weight and clears
    // m_weightEditor, so run later it would take down the new dialog.
    if (m_weightEditor)
        m_weightEditor->close();
    m_weight.openFor(key);
    QPointer<CartLineDialogs> self(this);
    // The callback holds the key, not the line, and looks the line up at save time; a line gone by
    // then is left alone. The QPointer covers these dialogs being destroyed first.
    m_weightEditor = new WeightEditController(*line, [self, key](double weight) {
        const CartLineActions* a = self ? self->actions() : nullptr;
        const auto current = a ? a->lineOf(key) : std::nullopt;
        if (current && self->m_cart)
            self->m_cart->updateCartItemWeight(*current, weight);
    }, nullptr, this);
    connect(m_weightEditor, &WeightEditController::closed, this, &CartLineDialogs::weightClosed);
    emit weightEditorChanged();
}

void CartLineDialogs::weightClosed()
{
    m_weight.close();
    // deleteLater, because this slot runs on the editor's own closed signal and the sender must
    // outlive it.
    if (m_weightEditor)
        m_weightEditor->deleteLater();
    m_weightEditor = nullptr;
    emit weightEditorChanged();
}

void CartLineDialogs::editInstruction(const QString& key)
{
    const CartLineActions* a = actions();
    const auto line = a ? a->lineOf(key) : std::nullopt;
    if (!line)
        return;
    m_instructionText = line->customizations.value(QLatin1String("instruction")).toString();
    emit instructionTextChanged();
    m_instruction.openFor(key);
}

void CartLineDialogs::saveInstruction(const QString& text)
{
    // Copied before close(), after which the popup may hold no key.
    const QString key = m_instruction.key();
    // The dialog lets go of its line before the line changes.
    m_instruction.close();
    if (CartLineActions* a = actions(); a && !key.isEmpty())
        a->saveInstruction(key, text);
}

void CartLineDialogs::pickServedBy(const QString& key)
{
    CartLineActions* a = actions();
    if (!a || !a->lineOf(key))
        return;
    m_servedBy.openFor(key);
    ServedByPicker* picker = a->servedByPicker();
    // Connected once per picker, so opening the sheet again does not stack up handlers.
    if (m_watchedPicker != picker) {
        m_watchedPicker = picker;
        // The sheet closed: chosen, cleared or dismissed.
        connect(picker, &ServedByPicker::changed, this, [this, picker] {
            if (picker->isOpen()) {
                m_servedBySheetShown = true;
                return;
            }
            // A change that arrives before the sheet has opened leaves the popup alone; once the
            // sheet was shown, closed means done.
            if (m_servedBySheetShown)
                m_servedBy.close();
            m_servedBySheetShown = false;
        });
    }
    // The pointers and the key are parameters, not captures: parameters are copied into the
    // coroutine frame, while captures would die with this temporary lambda at the first
    // suspension.
    [](QPointer<CartLineDialogs> self, QPointer<CartLineActions> actions, QString key) -> QCoro::Task<> {
        auto picking = actions->pickServedBy(key, [self, key] { return self && self->m_servedBy.key() == key; });
        co_await std::move(picking);
        // No employee to offer, or the line went during the load.
        if (self && actions && !actions->servedByPicker()->isOpen() && self->m_servedBy.key() == key)
            self->m_servedBy.close();
    }(this, a, key);
}
