#include "OrderStatusTransitions.h"

#include "AppConfig.h"

#include <QVariantMap>

namespace OrderStatusTransitions {

QString labelFor(int status)
{
    switch (status) {
    case 1: return QStringLiteral("Pending");
    case 4: return QStringLiteral("Accept");
    case 7: return QStringLiteral("Processing");
    case 10: return QStringLiteral("Out for Delivery");
    case 13: return QStringLiteral("Delivered");
    case 16: return QStringLiteral("Canceled");
    case 19: return QStringLiteral("Rejected");
    case 22: return QStringLiteral("Returned");
    case 25: return QStringLiteral("Prepared");
    case 28: return QStringLiteral("Out of Stock");
    case 31: return QStringLiteral("Ready");
    case 37: return QStringLiteral("Rider Assigned");
    case 40: return QStringLiteral("Pre-Order");
    default: return QStringLiteral("Unknown");
    }
}

bool isTerminalStatus(int status)
{
    return status == 13 || status == 16 || status == 19 || status == 22 || status == 28;
}

QList<Option> getNextStatuses(int status, std::optional<qint64> orderType, const QString& deliveryMode)
{
    const bool delivery = orderType == 5;
    const bool selfManaged = deliveryMode == QLatin1String("self_managed");
    QList<int> codes;
    switch (status) {
    case 1: codes = { 4, 19, 16, 28 }; break;
    case 4:
        if (!delivery)
            codes = { 7, 25, 16, 28 };
        else if (selfManaged)
            codes = { 7, 37, 10, 16, 28 };
        else
            codes = { 7, 10, 16, 28 };
        break;
    case 7:
        if (!delivery)
            codes = { 25, 31, 16, 28 };
        else if (selfManaged)
            codes = { 37, 10, 16, 28 };
        else
            codes = { 10, 16, 28 };
        break;
    case 10: codes = { 13, 22, 16 }; break;
    case 25: codes = { 10, 31, 16, 28 }; break;
    case 31: codes = { 10, 13, 16, 22 }; break;
    case 37: codes = { 10, 16 }; break;
    case 40: codes = { 1, 4, 16 }; break;
    default: break;
    }
    QList<Option> out;
    for (int code : codes)
        out.append({ code, labelFor(code) });
    return out;
}

QList<Option> getNextStatuses(int status, std::optional<qint64> orderType)
{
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
