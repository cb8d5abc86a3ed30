/*
 * Declares the list model behind the item sheet, which offers per-row roles for the list and plain
 * properties for the heading and footer. The set of rows is fixed at construction and only their
 * choices change later, which is why isEmpty can be constant while the count, credit and confirm
 * state share one change signal.
 */
#pragma once

#include "ReturnOrderItem.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

// The item sheet of one return: the looked-up bill's returnable lines with
// fresh choices (nothing ticked, quantity 1, reason "Other"), the ticked
// count and their credit. Lives as long as the sheet.
class ReturnItemSheetController : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the return controller")
    Q_PROPERTY(bool isExchange READ isExchange CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    Q_PROPERTY(QString confirmText READ confirmText CONSTANT)
    Q_PROPERTY(bool isEmpty READ isEmpty CONSTANT)
    Q_PROPERTY(QStringList reasonLabels READ reasonLabels CONSTANT)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY selectionChanged)
    Q_PROPERTY(QString creditText READ creditText NOTIFY selectionChanged)
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY selectionChanged)
public:
    // A new role needs a name in roleNames() and a case in data(); without the name QML cannot
    // reach it, and without the case it reads as an invalid value.
    enum Role {
        NameRole = Qt::UserRole + 1,
        DetailRole,
        SelectedRole,
        QuantityRole,
        CanDecreaseRole,
        CanIncreaseRole,
        ReasonIndexRole,
        DefectiveRole,
    };

    ReturnItemSheetController(const QString& serialNo, const QList<ReturnOrderItem>& billLines,
        bool exchange, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool isExchange() const { return m_exchange; }
    QString title() const;
    QString subtitle() const;
    QString confirmText() const;
    bool isEmpty() const { return m_lines.isEmpty(); }
    QStringList reasonLabels() const;
    int selectedCount() const;
    QString countText() const;
    double total() const;
    QString creditText() const;
    bool canConfirm() const { return selectedCount() > 0; }
    // A reference into the model: it shows later edits and must not outlive the sheet.
    const QList<ReturnOrderItem>& lines() const { return m_lines; }
    // Copies of the ticked lines in sheet order, with quantity and reason as they stand at the
    // call.
    QList<ReturnOrderItem> selected() const;

    // "Ordered: 3  •  ₹50.00 each  •  1 prev returned".
    static QString detailText(const ReturnOrderItem& line);

    Q_INVOKABLE void toggle(int row);
    Q_INVOKABLE void setSelected(int row, bool selected);
    Q_INVOKABLE void increase(int row);
    Q_INVOKABLE void decrease(int row);
    Q_INVOKABLE void setReasonIndex(int row, int index);
    // Only while a line is ticked.
    Q_INVOKABLE void confirm();

signals:
    // Stands for selectedCount, countText, creditText and canConfirm together, so a quantity
    // change sends it too, though the count stays the same.
    void selectionChanged();
    // Carries no lines; a receiver takes them from selected().
    void confirmed();

private:
    // The row must already be checked by the caller; footer says whether selectionChanged follows.
    void changed(int row, bool footer);

    QString m_serialNo;
    QList<ReturnOrderItem> m_lines;
    bool m_exchange = false;
};
