/*
 * Serves the report's items to a list view by role; setItems replaces them all in one model reset.
 */
#include "ItemReportItemsModel.h"

#include "ChartRules.h"

void ItemReportItemsModel::setItems(QList<ItemReportItem> items)
{
    // Compared before the move, as m_items then takes the new size; a reload from 20 rows to 20
    // resets the model without countChanged.
    const bool countChanges = items.size() != m_items.size();
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
    if (countChanges)
        emit countChanged();
}

int ItemReportItemsModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so a valid parent, being a row, has no children.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant ItemReportItemsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const ItemReportItem& item = m_items.at(index.row());
    switch (role) {
    case NameRole:
        return item.name;
    case CategoryRole:
        return item.categoryName;
    case ItemTypeRole:
        return item.itemType;
    case OrdersTextRole:
        return QStringLiteral("Orders: ") + ChartRules::plainDecimal(item.ordersCount);
    default:
        return {};
    }
}

QHash<int, QByteArray> ItemReportItemsModel::roleNames() const
{
    return { { NameRole, "name" }, { CategoryRole, "categoryName" }, { ItemTypeRole, "itemType" },
        { OrdersTextRole, "ordersText" } };
}
