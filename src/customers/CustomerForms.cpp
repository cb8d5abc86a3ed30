/*
 * Builds a controller per opened form and keeps it in the service registry under a tag that is
 * also stored on the controller as a dynamic property. Closing reads that tag back and queues the
 * removal on the event loop, so the two methods share no other state.
 */
#include "CustomerForms.h"

#include "ApiService.h"
#include "Clock.h"
#include "CreateCustomerController.h"
#include "ServiceRegistry.h"

#include <QPointer>
#include <QQmlEngine>

namespace {
const char* const kCustomerFormTagProperty = "customerFormTag";
}

CustomerForms::CustomerForms(ApiService* api, QObject* parent)
    : QObject(parent)
    , m_api(api)
{
}

CreateCustomerController* CustomerForms::open(
    const QVariantMap& existingCustomer, const QString& prefilledPhone)
{
    qint64 ms = Clock::instance().epochMs();
    // Two opens in one millisecond would get the same tag: with customer_1000 taken, the second
    // gets customer_1001.
    while (registry().isRegistered<CreateCustomerController>(QStringLiteral("customer_%1").arg(ms)))
        ++ms;
    const QString tag = QStringLiteral("customer_%1").arg(ms);
    CreateCustomerController::Inputs inputs;
    if (!existingCustomer.isEmpty())
        inputs.existingCustomer = existingCustomer;
    inputs.prefilledPhone = prefilledPhone;
    auto* controller = new CreateCustomerController(m_api, inputs);
    controller->setProperty(kCustomerFormTagProperty, tag);
    // A parentless object returned to QML could otherwise be garbage-collected while still
    // registered.
    QQmlEngine::setObjectOwnership(controller, QQmlEngine::CppOwnership);
    return registry().put(controller, { .tag = tag });
}

void CustomerForms::close(CreateCustomerController* controller)
{
    if (!controller)
        return;
    const QString tag = controller->property(kCustomerFormTagProperty).toString();
    QPointer<CreateCustomerController> held(controller);
    QMetaObject::invokeMethod(
        this,
        [held, tag] {
            // A repeated close finds no matching entry and removes nothing.
            if (held && registry().find<CreateCustomerController>(tag) == held.data())
                registry().remove<CreateCustomerController>(tag);
        },
        Qt::QueuedConnection);
}
