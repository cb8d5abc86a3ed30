#pragma once

#include "RowPopup.h"
#include "ServedByPicker.h"
#include "WeightEditController.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class CartController;
class CartLineActions;
class CartLinesModel;

// The cart panel's one weight edit dialog, one cooking instruction dialog
// and one served-by sheet, each open for a line key rather than made by
// the line's row: a row made again (a free line the offers add, a sync)
// leaves them open. A line that changes shows its new figures in its open
// dialog; a line that goes closes it with a word to the cashier.
class CartLineDialogs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the cart panel")
    Q_PROPERTY(RowPopup* weight READ weight CONSTANT)
    Q_PROPERTY(WeightEditController* weightEditor READ weightEditor NOTIFY weightEditorChanged)
    Q_PROPERTY(RowPopup* instruction READ instruction CONSTANT)
    Q_PROPERTY(QString instructionText READ instructionText NOTIFY instructionTextChanged)
    Q_PROPERTY(RowPopup* servedBy READ servedBy CONSTANT)
public:
    static inline const QString lineGoneMessage = QStringLiteral("This item is no longer in the cart");

    // The line actions are the registered ones.
    CartLineDialogs(CartController* cart, CartLinesModel* lines, QObject* parent = nullptr);

    RowPopup* weight() { return &m_weight; }
    WeightEditController* weightEditor() const { return m_weightEditor; }
    RowPopup* instruction() { return &m_instruction; }
    QString instructionText() const { return m_instructionText; }
    RowPopup* servedBy() { return &m_servedBy; }

    Q_INVOKABLE void editWeight(const QString& key);
    Q_INVOKABLE void editInstruction(const QString& key);
    // Save of the open instruction dialog: the text goes to its line.
    Q_INVOKABLE void saveInstruction(const QString& text);
    Q_INVOKABLE void pickServedBy(const QString& key);

signals:
    void weightEditorChanged();
    void instructionTextChanged();

private:
    CartLineActions* actions() const;
    void weightClosed();
    void lineGone();

    QPointer<CartController> m_cart;
    RowPopup m_weight;
    RowPopup m_instruction;
    RowPopup m_servedBy;
    QPointer<WeightEditController> m_weightEditor;
    QString m_instructionText;
    QPointer<ServedByPicker> m_watchedPicker;
    bool m_servedBySheetShown = false;
};
