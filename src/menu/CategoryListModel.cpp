#include "CategoryListModel.h"

namespace {
bool sameRows(const QList<Category>& a, const QList<Category>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].id != b[i].id || a[i].name != b[i].name || a[i].description != b[i].description
            || a[i].cover != b[i].cover)
            return false;
    }
    return true;
}
}

CategoryListModel::CategoryListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void CategoryListModel::setCategories(const QList<Category>& categories)
{
    if (sameRows(m_categories, categories)) {
        m_categories = categories;
        return;
    }
    const bool countChanges = categories.size() != m_categories.size();
    beginResetModel();
    m_categories = categories;
    endResetModel();
    if (countChanges)
        emit countChanged();
}

int CategoryListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_categories.size());
}

QVariant CategoryListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_categories.size())
        return {};
    const Category& c = m_categories[index.row()];
    switch (role) {
    case IdRole:
        return c.id;
    case Qt::DisplayRole:
    case NameRole:
        return c.name;
    case DescriptionRole:
        return c.description;
    case CoverRole:
        return c.cover;
    case SpecialGroupRole:
        return c.id.startsWith(QLatin1String("sg:"));
    default:
        return {};
    }
}

QHash<int, QByteArray> CategoryListModel::roleNames() const
{
    return { { IdRole, "categoryId" }, { NameRole, "name" }, { DescriptionRole, "description" },
        { CoverRole, "cover" }, { SpecialGroupRole, "specialGroup" } };
}
