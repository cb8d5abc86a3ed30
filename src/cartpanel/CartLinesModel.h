#pragma once

#include <QAbstractListModel>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The cart's lines for the panel's list. A refresh with the same line keys
// in the same order only updates the rows whose content changed, so a
// quantity change does not rebuild every line on screen.
class CartLinesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { LineRole = Qt::UserRole + 1, KeyRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setLines(const QVariantList& lines);
    const QVariantList& lines() const { return m_lines; }

private:
    QVariantList m_lines;
};
