#pragma once

#include "Category.h"
#include "KeyedListModel.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// Menu categories as QML reads them. A new list is matched to the rows by
// category id, so a menu reload that adds, drops or renames one category
// changes that row and makes no other chip again.
class CategoryListModel : public KeyedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the menu controller")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        DescriptionRole,
        CoverRole,
        SpecialGroupRole,
    };

    explicit CategoryListModel(QObject* parent = nullptr);

    int count() const { return int(m_categories.size()); }
    const QList<Category>& categories() const { return m_categories; }
    void setCategories(const QList<Category>& categories);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<Category> m_categories;
};
