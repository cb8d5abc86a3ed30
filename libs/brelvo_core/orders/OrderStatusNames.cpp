#include "OrderStatusNames.h"

#include "OrderStates.h"

QString OrderStatusNames::label(qint64 code)
{
    switch (OrderStatus(code)) {
    case OrderStatus::Pending: return QStringLiteral("Pending");
    case OrderStatus::Accept: return QStringLiteral("Accept");
    case OrderStatus::Processing: return QStringLiteral("Processing");
    case OrderStatus::OutForDelivery: return QStringLiteral("Out For Delivery");
    case OrderStatus::Delivered: return QStringLiteral("Delivered");
    case OrderStatus::Canceled: return QStringLiteral("Canceled");
    case OrderStatus::Rejected: return QStringLiteral("Rejected");
    case OrderStatus::Returned: return QStringLiteral("Returned");
    case OrderStatus::Prepared: return QStringLiteral("Prepared");
    case OrderStatus::OutOfStock: return QStringLiteral("Out of Stock");
    case OrderStatus::Ready: return QStringLiteral("Ready");
    case OrderStatus::Draft: return QStringLiteral("Draft");
    case OrderStatus::RiderAssigned: return QStringLiteral("Rider Assigned");
    case OrderStatus::PreOrder: return QStringLiteral("Pre-Order");
    default: return {};
    }
}
