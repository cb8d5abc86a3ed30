/*
 * Translates a service key into the order type code and the label; the match is exact, so
 * "delivery" in lower case gets the takeaway answers.
 */
#include "CheckoutContext.h"

int CheckoutContext::orderTypeCode(const QString& service)
{
    if (service == QLatin1String("DELIVERY"))
        return 5;
    if (service == QLatin1String("POS"))
        return 15;
    if (service == QLatin1String("DINEIN"))
        return 20;
    return 10;
}

QString CheckoutContext::orderTypeLabel(const QString& service)
{
    if (service == QLatin1String("DELIVERY"))
        return QStringLiteral("delivery");
    if (service == QLatin1String("DINEIN"))
        return QStringLiteral("dine_in");
    // "POS" lands here too, although it has its own code, 15.
    return QStringLiteral("takeaway");
}
