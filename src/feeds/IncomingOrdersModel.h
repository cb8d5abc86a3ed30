#pragma once

#include "KeyedListModel.h"

#include <QList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The incoming-orders panel's list: relayed orders, then the feed's cards.
// A new list inserts, removes, moves or updates only the rows that differ
// (matched by order id), so the view keeps the cards it has already made.
class IncomingOrdersModel : public KeyedListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    // relay: the relayed order's map, or undefined; card: the feed card's
    // map, or undefined; rowKey: a feed order's id, "relay:" and the id
    // for a relayed one, empty for an order without one.
    enum Role { RelayRole = Qt::UserRole + 1, CardRole, KeyRole };

    using KeyedListModel::KeyedListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }

    void setEntries(const QVariantList& relayOrders, const QVariantList& feedCards);

signals:
    void countChanged();

private:
    struct Row {
        QString key;
        QVariant relay;
        QVariant card;
    };

    QList<Row> m_rows;
};
