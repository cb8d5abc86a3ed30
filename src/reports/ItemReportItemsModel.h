#pragma once

#include "ItemsReportData.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// The items report's "All Items" rows, for a list that builds only the rows
// in view: name, category, item type and "Orders: 3.0".
class ItemReportItemsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by the items report controller")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { NameRole = Qt::UserRole + 1, CategoryRole, ItemTypeRole, OrdersTextRole };

    using QAbstractListModel::QAbstractListModel;

    void setItems(QList<ItemReportItem> items);
    const QList<ItemReportItem>& items() const { return m_items; }
    int count() const { return int(m_items.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<ItemReportItem> m_items;
};
