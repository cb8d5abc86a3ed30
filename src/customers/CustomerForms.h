#pragma once

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class ApiService;
class CreateCustomerController;

// Makes the controller of each open customer form, registered under a tag
// of its own ("customer_" and the clock's epoch milliseconds) so several
// forms can be open at once, and removes it when its form goes.
class CustomerForms : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("given by the application")
public:
    explicit CustomerForms(ApiService* api, QObject* parent = nullptr);

    // An empty customer map makes a create form.
    Q_INVOKABLE CreateCustomerController* open(const QVariantMap& existingCustomer,
        const QString& prefilledPhone = {});
    // Removed once the current event is done: the form may close from
    // within one of the controller's own signals.
    Q_INVOKABLE void close(CreateCustomerController* controller);

private:
    ApiService* m_api;
};
