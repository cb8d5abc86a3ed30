#pragma once

#include "Category.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// Menu categories as QML reads them.
class CategoryListModel : public QAbstractListModel {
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
    // Replaces the rows when the list differs in any shown field.
    void setCategories(const QList<Category>& categories);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<Category> m_categories;
};
