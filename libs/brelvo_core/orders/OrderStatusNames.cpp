#include "OrderStatusNames.h"

QString OrderStatusNames::label(qint64 code)
{
    switch (code) {
    case 1: return QStringLiteral("Pending");
    case 4: return QStringLiteral("Accept");
    case 7: return QStringLiteral("Processing");
    case 10: return QStringLiteral("Out For Delivery");
    case 13: return QStringLiteral("Delivered");
    case 16: return QStringLiteral("Canceled");
    case 19: return QStringLiteral("Rejected");
    case 22: return QStringLiteral("Returned");
    case 25: return QStringLiteral("Prepared");
    case 28: return QStringLiteral("Out of Stock");
    case 31: return QStringLiteral("Ready");
    case 34: return QStringLiteral("Draft");
    case 37: return QStringLiteral("Rider Assigned");
    case 40: return QStringLiteral("Pre-Order");
    default: return {};
    }
}
