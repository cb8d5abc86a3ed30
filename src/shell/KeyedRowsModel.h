#pragma once

#include "KeyedListModel.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// A QML list's rows from a controller's list of maps, matched on one field
// of each map: each new list the controller hands over moves, inserts,
// removes and changes only the rows that differ, so the view keeps every
// other row's delegate, and what the cashier opened or typed in it, where
// a new array would make them all again.
class KeyedRowsModel : public KeyedListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList rows READ rows WRITE setRows NOTIFY rowsChanged)
    // The field of each map that names its row ("id" unless set).
    Q_PROPERTY(QString keyField READ keyField WRITE setKeyField NOTIFY keyFieldChanged)
    Q_PROPERTY(int count READ count NOTIFY rowsChanged)
public:
    // "row": the row's map; "rowKey": its key as text.
    enum Role { RowRole = Qt::UserRole + 1, KeyRole };

    explicit KeyedRowsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QVariantList rows() const { return m_rows; }
    void setRows(const QVariantList& rows);
    QString keyField() const { return m_keyField; }
    void setKeyField(const QString& field);
    int count() const { return int(m_rows.size()); }

    // The row with that key; undefined when there is none.
    Q_INVOKABLE QVariant rowFor(const QString& key) const;

signals:
    void rowsChanged();
    void keyFieldChanged();

private:
    QString keyOf(const QVariant& row) const;

    QVariantList m_rows;
    QString m_keyField = QStringLiteral("id");
};
