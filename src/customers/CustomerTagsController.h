#pragma once

#include "CustomerTag.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class ApiService;

// One opening of a customer's tags dialog: the back office's catalogue as
// tick boxes preset to the customer's tags, and the save of the ticked set.
// Once dismissed, late answers change nothing.
class CustomerTagsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the customers table")
    Q_PROPERTY(QString customerName READ customerName CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    // {id, name, color, auto, checked} per catalogue tag, in its order.
    Q_PROPERTY(QVariantList tagRows READ tagRows NOTIFY stateChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY stateChanged)
public:
    CustomerTagsController(ApiService* api, qint64 customerId, QString customerName,
        QList<CustomerTag> currentTags, QObject* parent = nullptr);

    QCoro::Task<> load();
    QCoro::Task<> save();
    Q_INVOKABLE void start() { load(); }
    Q_INVOKABLE void requestSave() { save(); }
    Q_INVOKABLE void setTicked(qint64 tagId, bool ticked);
    // The dialog went (cancel or a tap outside): nothing more happens.
    Q_INVOKABLE void dismiss() { m_open = false; }

    QString customerName() const { return m_name; }
    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }
    QString errorText() const { return m_error; }
    QVariantList tagRows() const;
    bool canSave() const { return !m_loading && !m_saving && !m_available.isEmpty(); }
    QList<qint64> selectedIds() const { return m_selected; }
    QList<CustomerTag> availableTags() const { return m_available; }
    bool isOpen() const { return m_open; }

signals:
    void stateChanged();
    // The customer's tags as the back office now holds them; the dialog closes.
    void saved(const QList<CustomerTag>& tags);

private:
    QPointer<ApiService> m_api;
    qint64 m_customerId;
    QString m_name;
    QList<CustomerTag> m_available;
    QList<qint64> m_selected; // in ticking order, the current tags first
    bool m_loading = true;
    bool m_saving = false;
    bool m_open = true;
    QString m_error;
};
