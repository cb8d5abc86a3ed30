#include "ProductListModel.h"

ProductListModel::ProductListModel(QObject* parent)
    : KeyedListModel(parent)
{
}

void ProductListModel::setProducts(const QList<ProductPtr>& products)
{
    const bool countChanges = products.size() != m_products.size();
    replaceRows(m_products, products, [](const ProductPtr& p) { return p ? p->id : QString(); });
    if (countChanges)
        emit countChanged();
}

void ProductListModel::append(const QList<ProductPtr>& products)
{
    if (products.isEmpty())
        return;
    const int first = int(m_products.size());
    beginInsertRows({}, first, first + int(products.size()) - 1);
    m_products.append(products);
    endInsertRows();
    emit countChanged();
}

int ProductListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_products.size());
}

QVariant ProductListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_products.size())
        return {};
    const Product& p = *m_products[index.row()];
    switch (role) {
    case IdRole:
        return p.id;
    case Qt::DisplayRole:
    case NameRole:
        return p.name;
    case DescriptionRole:
        return p.description;
    case FlatPriceRole:
        return p.flatPrice;
    case CoverRole:
        return p.cover;
    case ThumbRole:
        return p.thumb;
    case ItemTypeRole:
        return p.itemType;
    case CategoryIdRole:
        return p.categoryId.value_or(QString());
    case SpiceLevelRole:
        return p.spiceLevel;
    case UnitRole:
        return p.unit.value_or(QString());
    case CustomizableRole:
        return p.isCustomizable();
    case ComboRole:
        return p.isCombo;
    default:
        return {};
    }
}

QHash<int, QByteArray> ProductListModel::roleNames() const
{
    return { { IdRole, "productId" }, { NameRole, "name" }, { DescriptionRole, "description" },
        { FlatPriceRole, "flatPrice" }, { CoverRole, "cover" }, { ThumbRole, "thumb" },
        { ItemTypeRole, "itemType" }, { CategoryIdRole, "categoryId" },
        { SpiceLevelRole, "spiceLevel" }, { UnitRole, "unit" },
        { CustomizableRole, "customizable" }, { ComboRole, "combo" } };
}

QVariantMap ProductListModel::get(int row) const
{
    QVariantMap out;
    if (row < 0 || row >= m_products.size())
        return out;
    const auto roles = roleNames();
    for (auto it = roles.constBegin(); it != roles.constEnd(); ++it)
        out.insert(QString::fromLatin1(it.value()), data(index(row), it.key()));
    return out;
}
