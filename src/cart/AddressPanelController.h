#pragma once

#include "CustomerAddress.h"
#include "DeliveryCustomers.h"
#include "PostcodeFinder.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class ApiService;
class PendingAddressQueue;
class ServiceSelectionController;

// The delivery address panel: the selected customer's saved and queued
// addresses, the add/edit form with its checks, saving online or queueing
// offline, and handing the chosen address to the order-type controller.
class AddressPanelController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("given by the application")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QVariantList addresses READ addressRows NOTIFY changed)
    Q_PROPERTY(QString customerName READ customerName NOTIFY changed)
    Q_PROPERTY(QString customerPhone READ customerPhone NOTIFY changed)
    Q_PROPERTY(bool formOpen READ formOpen NOTIFY formChanged)
    Q_PROPERTY(bool formEditing READ formEditing NOTIFY formChanged)
    Q_PROPERTY(QString formTitle READ formTitle NOTIFY formChanged)
    Q_PROPERTY(QString formFor READ formFor NOTIFY formChanged)
    Q_PROPERTY(QString saveText READ saveText NOTIFY formChanged)
    Q_PROPERTY(QVariantMap formValues READ formValues NOTIFY formChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY formChanged)
    Q_PROPERTY(PostcodeFinder* finder READ finder NOTIFY formChanged)
public:
    static constexpr int kPostcodeMaxLength = 10;
    static constexpr qint64 kOfflineNoticeMs = 4000;
    static constexpr qint64 kSelectedNoticeMs = 2000;

    AddressPanelController(ApiService& api, ServiceSelectionController& selection,
        DeliveryCustomers& customers, QObject* parent = nullptr);
    ~AddressPanelController() override;

    bool loading() const { return m_loading; }
    const QList<CustomerAddress>& addresses() const { return m_addresses; }
    // {id, label, fullAddress, icon, chosen, queued} per address.
    QVariantList addressRows() const;
    QString customerName() const;
    QString customerPhone() const;
    static QString iconForLabel(const QString& label);
    // Trimmed, capitals, one space per run of white space.
    static QString normalisePostcode(const QString& text);
    static bool isValidPostcode(const QString& normalised);
    static bool needsCourierCheck(const QString& normalised);

    bool formOpen() const { return m_formOpen; }
    bool formEditing() const { return m_editing.has_value(); }
    QString formTitle() const;
    QString formFor() const;
    QString saveText() const;
    QVariantMap formValues() const { return m_form; }
    bool saving() const { return m_saving; }
    PostcodeFinder* finder() const { return m_finder; }

    // A fresh panel: nothing chosen, the queue made anew, then the load.
    Q_INVOKABLE void open();
    QCoro::Task<> load();
    Q_INVOKABLE void selectAddress(int row);
    // row -1: a new address.
    Q_INVOKABLE void openForm(int row = -1);
    Q_INVOKABLE void closeForm();
    // The postcode keeps letters (capitals), digits, spaces and hyphens, 10 at most.
    Q_INVOKABLE void setField(const QString& name, const QString& value);
    Q_INVOKABLE void save();
    QCoro::Task<> saveAddress();
    Q_INVOKABLE void answerWarnings(bool saveAnyway);

signals:
    void changed();
    void formChanged();
    void closeRequested();
    void confirmRequested(const QStringList& warnings);
    void warningsAnswered(bool saveAnyway);

private:
    void fillFromFinder(const QVariantMap& entry);
    QCoro::Task<> queueOffline(qint64 customerId, CreateAddressRequest request);
    // After a save: the form closes, the list reloads, then the notice.
    QCoro::Task<> closeAndReload(QString kind, QString title, QString message, qint64 ms);
    QString field(const QString& name) const;
    void setLoading(bool loading);

    ApiService& m_api;
    ServiceSelectionController& m_selection;
    DeliveryCustomers& m_customers;
    std::unique_ptr<PendingAddressQueue> m_queue;
    QList<CustomerAddress> m_addresses;
    bool m_loading = false;
    std::optional<qint64> m_chosenId;
    bool m_formOpen = false;
    std::optional<CustomerAddress> m_editing;
    QVariantMap m_form;
    bool m_saving = false;
    QPointer<PostcodeFinder> m_finder;
};
