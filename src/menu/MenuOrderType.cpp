/*
 * Maps order type text to its code by exact, case-sensitive match; other text gives 10.
 */
#include "MenuOrderType.h"

int MenuOrderType::codeOf(const QString& orderType)
{
    if (orderType == QLatin1String("DELIVERY"))
        return 5;
    if (orderType == QLatin1String("POS"))
        return 15;
    if (orderType == QLatin1String("DINEIN"))
        return 20;
    return 10;
}
