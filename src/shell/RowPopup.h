#pragma once

#include <QAbstractItemModel>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// A popup a screen owns for one row of a list, named by the row's key
// rather than held by the row's delegate: it follows its row through
// whatever the list does to the others, says when its row changed, and
// closes, saying so, when its row leaves the list. In QML it names the
// model and the role that holds the key.
class RowPopup : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Any list model (QML: a QObject, as the view's model is).
    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY modelChanged)
    Q_PROPERTY(QString keyRoleName READ keyRoleName WRITE setKeyRoleName NOTIFY modelChanged)
    Q_PROPERTY(QString key READ key NOTIFY openChanged)
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
public:
    explicit RowPopup(QObject* parent = nullptr);
    RowPopup(QAbstractItemModel* model, int keyRole, QObject* parent = nullptr);

    QAbstractItemModel* model() const { return m_model; }
    void setModel(QAbstractItemModel* model);
    QObject* modelObject() const { return m_model; }
    void setModelObject(QObject* model) { setModel(qobject_cast<QAbstractItemModel*>(model)); }
    QString keyRoleName() const { return m_keyRoleName; }
    void setKeyRoleName(const QString& name);

    QString key() const { return m_key; }
    bool isOpen() const { return !m_key.isEmpty(); }
    // The row's current index; invalid when closed.
    QModelIndex index() const;

    // Opens for the row with this key; nothing when the list has none.
    Q_INVOKABLE void openFor(const QString& key);
    Q_INVOKABLE void close();

signals:
    void modelChanged();
    void openChanged();
    // While open: the row's content changed.
    void rowChanged();
    // While open: the row left the list; the popup is closed already.
    void rowGone();

private:
    int keyRole() const;
    void recheck(bool rebuilt);

    QPointer<QAbstractItemModel> m_model;
    int m_keyRole = -1;
    QString m_keyRoleName;
    QString m_key;
};
