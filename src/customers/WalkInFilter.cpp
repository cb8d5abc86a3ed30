/*
 * Compares a customer record's e-mail and username with fixed marks and installation settings, all
 * in lower case, so letter case never decides a match.
 */
#include "WalkInFilter.h"

#include "DotEnv.h"
#include "JsonKinds.h"

namespace {
QString installationValue(const char* key, const char* fallback)
{
    // An empty setting also gives the fallback: an empty domain would be contained in every
    // address, leaving "walkin-" as the only test.
    const QString value = DotEnv::isLoaded() ? DotEnv::get(QString::fromLatin1(key)) : QString();
    return (value.isEmpty() ? QString::fromLatin1(fallback) : value).toLower();
}

QString lowerText(const QJsonObject& customer, const char* key)
{
    return JsonKinds::textForm(customer.value(QLatin1String(key))).value_or(QString()).toLower();
}
}

bool WalkInFilter::isWalkInRecord(const QJsonObject& customer)
{
    const QString email = lowerText(customer, "email");
    const QString domain = installationValue("WALKIN_EMAIL_DOMAIN", "@walkin.brelvo.local");
    const QString placeholder = installationValue("DEFAULT_WALKIN_EMAIL", "walkin@brelvo.local");
    if (email.contains(QLatin1String("walkin-")) && email.contains(domain))
        return true;
    if (email == placeholder)
        return true;
    return lowerText(customer, "username") == QLatin1String("default-customer");
}
