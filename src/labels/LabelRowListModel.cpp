/*
 * Turns a whole new row list into the smallest model changes it can, matching old and new rows by
 * uid. setRows() first removes the rows that are gone, then walks the new list, inserting or
 * updating in place, and falls back to a full reset when surviving rows changed order. Uids need
 * to be unique: a repeated one is found at its earlier position and forces the reset.
 */
#include "LabelRowListModel.h"

#include <QVariantMap>

namespace labelprint {

LabelRowListModel::LabelRowListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int LabelRowListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant LabelRowListModel::data(const QModelIndex& index, int role) const
{
    if (role != RowRole || !index.isValid() || index.row() >= m_rows.size())
        return {};
    return m_rows.at(index.row());
}

QHash<int, QByteArray> LabelRowListModel::roleNames() const
{
    return { { RowRole, "row" } };
}

QString LabelRowListModel::uidOf(const QVariant& row)
{
    return row.toMap().value(QStringLiteral("uid")).toString();
}

int LabelRowListModel::indexOf(const QString& uid) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (uidOf(m_rows.at(i)) == uid)
            return i;
    return -1;
}

void LabelRowListModel::setRows(const QVariantList& rows)
{
    QStringList next;
    for (const QVariant& row : rows)
        next << uidOf(row);
    // Rows gone, from the back so the indexes hold.
    for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
        // Removal has to come first. Going from A, B, C to A, C, a remaining B would leave C at 2
        // instead of 1 and look like a reorder.
        if (!next.contains(uidOf(m_rows.at(i)))) {
            beginRemoveRows({}, i, i);
            m_rows.removeAt(i);
            endRemoveRows();
        }
    }
    // New rows where they stand; a changed order starts afresh.
    for (int i = 0; i < next.size(); ++i) {
        // Rows before i already equal the new list here. From A, C to A, C, D, the uid D is not
        // found and goes in at 2; from A, B to B, A, B is found at 1 instead of 0 and the model
        // resets.
        const int at = indexOf(next.at(i));
        if (at == i) {
            if (m_rows.at(i) != rows.at(i)) {
                m_rows[i] = rows.at(i);
                emit dataChanged(index(i), index(i), { RowRole });
            }
        } else if (at < 0) {
            beginInsertRows({}, i, i);
            m_rows.insert(i, rows.at(i));
            endInsertRows();
        } else {
            beginResetModel();
            m_rows = rows;
            endResetModel();
            break;
        }
    }
    emit rowsChanged();
}

} // namespace labelprint
