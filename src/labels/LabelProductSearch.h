#pragma once

#include "LabelPrintingController.h"
#include "LabelProductFilter.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace labelprint {

// The result list of the product picker's search dialog over the label
// printing controller's products, refiltered on every change of the query.
class LabelProductSearch : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(labelprint::LabelPrintingController* controller READ controller WRITE setController
            NOTIFY controllerChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(QString selectedId READ selectedId WRITE setSelectedId NOTIFY selectedIdChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { idRole = Qt::UserRole + 1, nameRole, pluRole, priceRole, selectedRole };

    explicit LabelProductSearch(QObject* parent = nullptr);

    LabelPrintingController* controller() const { return m_controller; }
    void setController(LabelPrintingController* controller);
    QString query() const { return m_query; }
    void setQuery(const QString& query);
    QString selectedId() const { return m_selectedId; }
    void setSelectedId(const QString& id);
    int count() const { return int(m_found.size()); }

    // The dialog opens: an empty query over the current products.
    Q_INVOKABLE void reset();
    // An entry tapped: tells the picker.
    Q_INVOKABLE void choose(const QString& id) { emit chosen(id); }
    // The product's name of an id, empty when unknown.
    Q_INVOKABLE QString nameOf(const QString& id) const;

    // "₹12.50": the currency symbol and the flat price, 0 when unreadable.
    static QString priceText(const Product& product);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void controllerChanged();
    void queryChanged();
    void selectedIdChanged();
    void countChanged();
    void chosen(const QString& productId);

private:
    void _filterProducts();

    QPointer<LabelPrintingController> m_controller;
    QString m_query;
    QString m_selectedId;
    LabelProductFilter m_filter;
    QList<LabelProductFilter::ProductPtr> m_products;
    QList<int> m_found;
};

} // namespace labelprint
