#include "CustomerPhone.h"

QString phoneWithCountryCode(const QString& countryCode, const QString& phone, const QString& separator)
{
    const QString trimmed = phone.trimmed();
    if (trimmed.startsWith(QLatin1Char('+')))
        return trimmed;
    return countryCode + separator + phone;
}
