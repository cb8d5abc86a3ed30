#include "RowPopup.h"

RowPopup::RowPopup(QObject* parent)
    : QObject(parent)
{
}

RowPopup::RowPopup(QAbstractItemModel* model, int keyRole, QObject* parent)
    : QObject(parent)
    , m_keyRole(keyRole)
{
    setModel(model);
}

void RowPopup::setModel(QAbstractItemModel* model)
{
    if (model == m_model)
        return;
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (m_model) {
        connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                const QModelIndex row = index();
                if (row.isValid() && row.row() >= topLeft.row() && row.row() <= bottomRight.row())
                    emit rowChanged();
            });
        connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] { recheck(false); });
        // A list that rebuilt itself may hold new content under the key.
        connect(m_model, &QAbstractItemModel::modelReset, this, [this] { recheck(true); });
        connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] { recheck(true); });
    }
    emit modelChanged();
    recheck(true);
}

void RowPopup::setKeyRoleName(const QString& name)
{
    if (name == m_keyRoleName)
        return;
    m_keyRoleName = name;
    emit modelChanged();
}

int RowPopup::keyRole() const
{
    if (!m_model || m_keyRoleName.isEmpty())
        return m_keyRole;
    return m_model->roleNames().key(m_keyRoleName.toUtf8(), m_keyRole);
}

QModelIndex RowPopup::index() const
{
    if (!m_model || m_key.isEmpty())
        return {};
    const int role = keyRole();
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex at = m_model->index(row, 0);
        if (at.data(role).toString() == m_key)
            return at;
    }
    return {};
}

void RowPopup::openFor(const QString& key)
{
    const QString before = m_key;
    m_key = key;
    if (!index().isValid())
        m_key.clear();
    if (m_key != before)
        emit openChanged();
}

void RowPopup::close()
{
    if (m_key.isEmpty())
        return;
    m_key.clear();
    emit openChanged();
}

void RowPopup::recheck(bool rebuilt)
{
    if (m_key.isEmpty())
        return;
    if (index().isValid()) {
        if (rebuilt)
            emit rowChanged();
        return;
    }
    close();
    emit rowGone();
}
