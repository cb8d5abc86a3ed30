#include "IncomingOrdersModel.h"

#include <QHash>
#include <QVariantMap>

namespace {
QString entryKey(const QVariant& entry, const char* idKey, QChar kind)
{
    const QVariant id = entry.toMap().value(QLatin1String(idKey));
    if (!id.isValid() || id.isNull() || id.toString().isEmpty())
        return {};
    return kind + id.toString();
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
    return {};
}

QHash<int, QByteArray> IncomingOrdersModel::roleNames() const
{
    return { { RelayRole, "relay" }, { CardRole, "card" } };
}

void IncomingOrdersModel::setEntries(const QVariantList& relayOrders, const QVariantList& feedCards)
{
    QList<Row> rows;
    rows.reserve(relayOrders.size() + feedCards.size());
    for (const QVariant& order : relayOrders)
        rows.append({ entryKey(order, "id", u'r'), order, QVariant() });
    for (const QVariant& card : feedCards)
        rows.append({ entryKey(card, "orderId", u'f'), QVariant(), card });
    const int before = count();
    applyRows(rows);
    if (count() != before)
        emit countChanged();
}

void IncomingOrdersModel::applyRows(const QList<Row>& rows)
{
    QHash<QString, int> newAt;
    bool matchable = true;
    for (int i = 0; i < rows.size() && matchable; ++i) {
        if (rows[i].key.isEmpty())
            continue;
        matchable = !newAt.contains(rows[i].key);
        newAt.insert(rows[i].key, i);
    }
    const auto kept = [&](const Row& row) { return !row.key.isEmpty() && newAt.contains(row.key); };
    // The rows that stay must keep their order; otherwise the list starts over.
    int last = -1;
    for (const Row& row : m_rows) {
        if (!matchable || !kept(row))
            continue;
        const int at = newAt.value(row.key);
        matchable = at > last;
        last = at;
    }
    if (!matchable) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
        return;
    }
    for (int end = int(m_rows.size()) - 1; end >= 0;) {
        if (kept(m_rows[end])) {
            --end;
            continue;
        }
        int first = end;
        while (first > 0 && !kept(m_rows[first - 1]))
            --first;
        beginRemoveRows({}, first, end);
        m_rows.remove(first, end - first + 1);
        endRemoveRows();
        end = first - 1;
    }
    // Every row left is in the new list, in its order: the rest are inserted.
    for (int i = 0; i < rows.size();) {
        if (i < m_rows.size() && m_rows[i].key == rows[i].key) {
            if (m_rows[i].relay != rows[i].relay || m_rows[i].card != rows[i].card) {
                m_rows[i] = rows[i];
                emit dataChanged(index(i), index(i), { RelayRole, CardRole });
            }
            ++i;
            continue;
        }
        // New rows up to the next row already listed.
        int end = int(rows.size());
        if (i < m_rows.size())
            for (end = i + 1; rows[end].key != m_rows[i].key;)
                ++end;
        beginInsertRows({}, i, end - 1);
        for (int j = i; j < end; ++j)
            m_rows.insert(j, rows[j]);
        endInsertRows();
        i = end;
    }
}
