#pragma once

#include <QVariant>
#include <QVariantMap>

// "/payment" and "/payment-settings": the payment screen with its controller
// registered for the route, and the payment integrations page.
namespace PaymentRoutes {
QVariantMap paymentScreenProperties(const QVariant& arguments);
QVariantMap paymentSettingsProperties(const QVariant& arguments);
}
