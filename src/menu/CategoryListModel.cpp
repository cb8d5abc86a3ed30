/*
 * Serves a flat list of categories to QML by role. setCategories hands the old and new lists to
 * replaceRows, which matches them by id and uses sameShown to tell whether a row looks different.
 */
#include "CategoryListModel.h"

namespace {
bool sameShown(const Category& a, const Category& b)
{
    // These are the fields data reads; a new role on another field must be compared here too, or
    // its changes would not reach the view.
    return a.id == b.id && a.name == b.name && a.description == b.description && a.cover == b.cover;
}
}

CategoryListModel::CategoryListModel(QObject* parent)
    : KeyedListModel(parent)
{
}

void CategoryListModel::setCategories(const QList<Category>& categories)
{
    // Compared before replaceRows, while m_categories still holds the old list.
    const bool countChanges = categories.size() != m_categories.size();
    replaceRows(m_categories, categories, [](const Category& c) { return c.id; }, {}, sameShown);
    // The fields no row shows are taken without a signal.
    m_categories = categories;
    // Sent last, so a listener that reads count gets the new number.
    if (countChanges)
        emit countChanged();
}

int CategoryListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a row, and rows of a flat list have no children.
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
    // These are the names QML delegates bind to, so renaming one breaks them; Qt::DisplayRole gets
    // no name here.
    return { { IdRole, "categoryId" }, { NameRole, "name" }, { DescriptionRole, "description" },
        { CoverRole, "cover" }, { SpecialGroupRole, "specialGroup" } };
}
