/*
 * Turns a payment method into its code, name, note text and transaction number; a missing method
 * counts as Other, and note and transactionNo both build on name.
 */
#include "PaymentMethod.h"
#include "ClientOrderKey.h"

int PaymentMethods::posCode(std::optional<PaymentMethod> method)
{
    return int(method.value_or(PaymentMethod::Other));
}

QString PaymentMethods::name(std::optional<PaymentMethod> method)
{
    switch (method.value_or(PaymentMethod::Other)) {
    case PaymentMethod::Cash:
        return QStringLiteral("cash");
    case PaymentMethod::Card:
        return QStringLiteral("card");
    case PaymentMethod::MobileBanking:
        return QStringLiteral("mobileBanking");
    case PaymentMethod::Other:
        break;
    }
    return QStringLiteral("other");
}

QString PaymentMethods::note(std::optional<PaymentMethod> method)
{
    return name(method) + QStringLiteral(" payment");
}

QString PaymentMethods::transactionNo(std::optional<PaymentMethod> method)
{
    // Card gives the prefix "CARD_" and MobileBanking "MOBILEBANKING_", since toUpper puts no
    // break between the words.
    return newTransactionNumber(name(method).toUpper() + QLatin1Char('_'));
}
