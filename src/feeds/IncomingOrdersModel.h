#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The incoming-orders panel's list: relayed orders, then the feed's cards.
// A new list only inserts, removes or updates the rows that differ (matched
// by order id), so the view keeps the cards it has already made.
class IncomingOrdersModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    // relay: the relayed order's map, or undefined; card: the feed card's
    // map, or undefined.
    enum Role { RelayRole = Qt::UserRole + 1, CardRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }

    void setEntries(const QVariantList& relayOrders, const QVariantList& feedCards);

signals:
    void countChanged();

private:
    struct Row {
        QString key; // empty when the order has no id: never matched
        QVariant relay;
        QVariant card;
    };
    void applyRows(const QList<Row>& rows);

    QList<Row> m_rows;
};
