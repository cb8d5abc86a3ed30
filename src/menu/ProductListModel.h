#pragma once

#include "KeyedListModel.h"
#include "Product.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <memory>

// Menu products as QML reads them. A further page is appended as new rows,
// so a grid keeps its scroll position; a new list is matched to the rows by
// product id, so a menu reload with the same products makes no tile again.
class ProductListModel : public KeyedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the menu controller")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    using ProductPtr = std::shared_ptr<const Product>;

    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        DescriptionRole,
        FlatPriceRole,
        CoverRole,
        ThumbRole,
        ItemTypeRole,
        CategoryIdRole,
        SpiceLevelRole,
        UnitRole,
        CustomizableRole,
        ComboRole,
    };

    explicit ProductListModel(QObject* parent = nullptr);

    int count() const { return int(m_products.size()); }
    const QList<ProductPtr>& products() const { return m_products; }
    void setProducts(const QList<ProductPtr>& products);
    void append(const QList<ProductPtr>& products);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    // One product's fields by role name, for QML actions.
    Q_INVOKABLE QVariantMap get(int row) const;

signals:
    void countChanged();

private:
    QList<ProductPtr> m_products;
};
