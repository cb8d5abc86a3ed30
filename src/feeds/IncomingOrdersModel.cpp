/*
 * Holds the panel's rows, relayed orders first and feed cards after them, and serves them to QML
 * by role. setEntries builds the full new list and lets replaceRows turn it into row changes
 * matched by key.
 */
#include "IncomingOrdersModel.h"

#include <QVariantMap>

namespace {
// The prefix keeps the two sources apart: relayed order 17 becomes "relay:17", feed order 17 stays
// "17". A missing or empty id gives an empty key.
QString entryKey(const QVariant& entry, const char* idKey, const QString& prefix)
{
    const QVariant id = entry.toMap().value(QLatin1String(idKey));
    if (!id.isValid() || id.isNull() || id.toString().isEmpty())
        return {};
    return prefix + id.toString();
}
}

int IncomingOrdersModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant IncomingOrdersModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows.at(index.row());
    if (role == RelayRole)
        return row.relay;
    if (role == CardRole)
        return row.card;
    if (role == KeyRole)
        return row.key;
    return {};
}

QHash<int, QByteArray> IncomingOrdersModel::roleNames() const
{
    return { { RelayRole, "relay" }, { CardRole, "card" }, { KeyRole, "rowKey" } };
}

void IncomingOrdersModel::setEntries(const QVariantList& relayOrders, const QVariantList& feedCards)
{
    QList<Row> rows;
    rows.reserve(relayOrders.size() + feedCards.size());
    // Each row fills one of relay and card and leaves the other undefined.
    for (const QVariant& order : relayOrders)
        rows.append({ entryKey(order, "id", QStringLiteral("relay:")), order, QVariant() });
    for (const QVariant& card : feedCards)
        rows.append({ entryKey(card, "orderId", QString()), QVariant(), card });
    const int before = count();
    replaceRows(
        m_rows, rows, [](const Row& row) { return row.key; }, { RelayRole, CardRole },
        [](const Row& a, const Row& b) { return a.relay == b.relay && a.card == b.card; });
    // One order replacing another leaves the count alone, so no signal.
    if (count() != before)
        emit countChanged();
}
