/*
 * Holds the cart lines as model rows with two roles, the whole line and its key; setLines passes
 * the stored and the new list to replaceRows, which matches them through keyOf.
 */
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
    // Only the upper bound is tested, as isValid() already rules out negative rows.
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
    replaceRows(m_lines, lines, keyOf, { LineRole });
}
