#pragma once

#include <QAbstractListModel>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace labelprint {

// The label table's rows for a Repeater, kept by each row's "uid": adding
// or deleting a row inserts or removes just that one, so the other rows
// keep their boxes and what the cashier has typed into them.
class LabelRowListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // The controller's row maps, each with its "uid".
    Q_PROPERTY(QVariantList rows READ rows WRITE setRows NOTIFY rowsChanged)
public:
    enum Role { RowRole = Qt::UserRole + 1 };

    explicit LabelRowListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QVariantList rows() const { return m_rows; }
    void setRows(const QVariantList& rows);

signals:
    void rowsChanged();

private:
    static QString uidOf(const QVariant& row);
    int indexOf(const QString& uid) const;

    QVariantList m_rows;
};

} // namespace labelprint
