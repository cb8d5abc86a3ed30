/*
 * Answers which statuses an order may move to and what they are called. getNextStatuses() picks a
 * list of codes by status, order type and delivery mode, then pairs them with labels from
 * labelFor(). The order inside a list is the order of the options, so moving an entry moves it in
 * the menu. The functions keep no state; the shorter overload reads the delivery mode from
 * AppConfig.
 */
#include "OrderStatusTransitions.h"

#include "AppConfig.h"
#include "OrderStates.h"

#include <QVariantMap>

namespace OrderStatusTransitions {

// These texts are also lookup keys: OrderRowLook lower-cases them to choose an option's icon and
// colour. Any code without a case, Draft among them, gives "Unknown".
QString labelFor(int status)
{
    switch (OrderStatus(status)) {
    case OrderStatus::Pending: return QStringLiteral("Pending");
    case OrderStatus::Accept: return QStringLiteral("Accept");
    case OrderStatus::Processing: return QStringLiteral("Processing");
    case OrderStatus::OutForDelivery: return QStringLiteral("Out for Delivery");
    case OrderStatus::Delivered: return QStringLiteral("Delivered");
    case OrderStatus::Canceled: return QStringLiteral("Canceled");
    case OrderStatus::Rejected: return QStringLiteral("Rejected");
    case OrderStatus::Returned: return QStringLiteral("Returned");
    case OrderStatus::Prepared: return QStringLiteral("Prepared");
    case OrderStatus::OutOfStock: return QStringLiteral("Out of Stock");
    case OrderStatus::Ready: return QStringLiteral("Ready");
    case OrderStatus::RiderAssigned: return QStringLiteral("Rider Assigned");
    case OrderStatus::PreOrder: return QStringLiteral("Pre-Order");
    default: return QStringLiteral("Unknown");
    }
}

bool isTerminalStatus(int status)
{
    // These five have no case in getNextStatuses() and so lead nowhere. A status added here should
    // have no row there, and the other way round.
    return status == OrderStatus::Delivered || status == OrderStatus::Canceled || status == OrderStatus::Rejected
        || status == OrderStatus::Returned || status == OrderStatus::OutOfStock;
}

QList<Option> getNextStatuses(int status, std::optional<qint64> orderType, const QString& deliveryMode)
{
    // A missing order type compares unequal, so the order is handled as one that is not a
    // delivery.
    const bool delivery = orderType == OrderTypeCode::Delivery;
    // The match is exact, including case; any other mode, an empty one too, leaves Rider Assigned
    // out.
    const bool selfManaged = deliveryMode == QLatin1String("self_managed");
    using enum OrderStatus;
    QList<OrderStatus> codes;
    switch (OrderStatus(status)) {
    case Pending: codes = { Accept, Rejected, Canceled, OutOfStock }; break;
    // Accept and Processing are the rows that depend on order type and mode. An accepted delivery
    // under "self_managed" is offered Processing, Rider Assigned, Out for Delivery, Canceled and
    // Out of Stock; under another mode Rider Assigned drops out.
    case Accept:
        if (!delivery)
            codes = { Processing, Prepared, Canceled, OutOfStock };
        else if (selfManaged)
            codes = { Processing, RiderAssigned, OutForDelivery, Canceled, OutOfStock };
        else
            codes = { Processing, OutForDelivery, Canceled, OutOfStock };
        break;
    case Processing:
        if (!delivery)
            codes = { Prepared, Ready, Canceled, OutOfStock };
        else if (selfManaged)
            codes = { RiderAssigned, OutForDelivery, Canceled, OutOfStock };
        else
            codes = { OutForDelivery, Canceled, OutOfStock };
        break;
    case OutForDelivery: codes = { Delivered, Returned, Canceled }; break;
    case Prepared: codes = { OutForDelivery, Ready, Canceled, OutOfStock }; break;
    case Ready: codes = { OutForDelivery, Delivered, Canceled, Returned }; break;
    case RiderAssigned: codes = { OutForDelivery, Canceled }; break;
    case PreOrder: codes = { Pending, Accept, Canceled }; break;
    default: break;
    }
    QList<Option> out;
    // Value and label come from the same code, so they cannot drift apart.
    for (OrderStatus code : codes)
        out.append({ wire(code), labelFor(wire(code)) });
    return out;
}

QList<Option> getNextStatuses(int status, std::optional<qint64> orderType)
{
    // The mode is read on each call, so a changed setting counts from the next call on.
    return getNextStatuses(status, orderType, AppConfig::deliveryMode());
}

QVariantList toVariantList(const QList<Option>& options)
{
    QVariantList out;
    for (const Option& o : options)
        out.append(QVariantMap { { QStringLiteral("value"), o.value }, { QStringLiteral("label"), o.label } });
    return out;
}

} // namespace OrderStatusTransitions
