#include "KeyedRowsModel.h"

#include <QVariantMap>

KeyedRowsModel::KeyedRowsModel(QObject* parent)
    : KeyedListModel(parent)
{
}

int KeyedRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant KeyedRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    if (role == RowRole)
        return m_rows.at(index.row());
    if (role == KeyRole)
        return keyOf(m_rows.at(index.row()));
    return {};
}

QHash<int, QByteArray> KeyedRowsModel::roleNames() const
{
    return { { RowRole, "row" }, { KeyRole, "rowKey" } };
}

QString KeyedRowsModel::keyOf(const QVariant& row) const
{
    const QVariant key = row.toMap().value(m_keyField);
    return key.isNull() ? QString() : key.toString();
}

void KeyedRowsModel::setRows(const QVariantList& rows)
{
    replaceRows(m_rows, rows, [this](const QVariant& row) { return keyOf(row); }, { RowRole });
    emit rowsChanged();
}

void KeyedRowsModel::setKeyField(const QString& field)
{
    if (field == m_keyField)
        return;
    // Only as the list is set up: the rows are named anew.
    beginResetModel();
    m_keyField = field;
    endResetModel();
    emit keyFieldChanged();
}

QVariant KeyedRowsModel::rowFor(const QString& key) const
{
    for (const QVariant& row : m_rows) {
        if (!key.isEmpty() && keyOf(row) == key)
            return row;
    }
    return {};
}
