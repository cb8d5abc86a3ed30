#include "CartLinesModel.h"

namespace {
QString keyOf(const QVariant& line)
{
    return line.toMap().value(QStringLiteral("key")).toString();
}
}

int CartLinesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant CartLinesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    if (role == LineRole)
        return m_lines.at(index.row());
    if (role == KeyRole)
        return keyOf(m_lines.at(index.row()));
    return {};
}

QHash<int, QByteArray> CartLinesModel::roleNames() const
{
    return { { LineRole, "line" }, { KeyRole, "lineKey" } };
}

void CartLinesModel::setLines(const QVariantList& lines)
{
    bool sameKeys = lines.size() == m_lines.size();
    for (qsizetype i = 0; sameKeys && i < lines.size(); ++i)
        sameKeys = keyOf(lines[i]) == keyOf(m_lines[i]);
    if (!sameKeys) {
        beginResetModel();
        m_lines = lines;
        endResetModel();
        return;
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i] == m_lines[i])
            continue;
        m_lines[i] = lines[i];
        emit dataChanged(index(int(i)), index(int(i)), { LineRole });
    }
}
