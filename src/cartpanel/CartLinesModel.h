#pragma once

#include "KeyedListModel.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The cart's lines for the panel's list, matched on their line key: a line
// added, removed or moved adds, removes or moves its row only, and a line
// whose content changed updates its row, so the other rows on screen stay
// as they are.
class CartLinesModel : public KeyedListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { LineRole = Qt::UserRole + 1, KeyRole };

    using KeyedListModel::KeyedListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setLines(const QVariantList& lines);
    const QVariantList& lines() const { return m_lines; }

private:
    QVariantList m_lines;
};
