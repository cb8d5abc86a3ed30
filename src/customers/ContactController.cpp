/*
 * Keeps one registered instance and signals the mobile number or its message only when the text
 * differs, so an unchanged write wakes no listener.
 */
#include "ContactController.h"

#include "ServiceRegistry.h"

ContactController& ContactController::shared()
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    if (auto* found = registry.find<ContactController>())
        return *found;
    return *registry.put(new ContactController);
}

void ContactController::setMobileInput(const QString& text)
{
    if (text == m_mobileInput)
        return;
    // Stored before the signal, as listeners read the property straight back.
    m_mobileInput = text;
    emit mobileInputChanged();
}

void ContactController::setMobileMessage(const QString& message)
{
    if (message == m_mobileMessage)
        return;
    m_mobileMessage = message;
    emit mobileMessageChanged();
}
