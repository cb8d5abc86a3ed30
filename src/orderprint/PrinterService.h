#pragma once

#include "ReceiptFields.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QVariantMap>

#include <stdexcept>

class PrinterProvider;

// A failure that stops an order's bill; the screens show its message.
class PrintServiceError : public std::runtime_error {
public:
    explicit PrintServiceError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
};

// Prints one order: the bill (with the cash-drawer kick for cash) and then
// one KOT per kitchen.
class PrinterService {
public:
    explicit PrinterService(PrinterProvider* provider, ReceiptFields::UserSource user = {});

    // Who is logged in, for print tracking (set by the application).
    void setUserSource(ReceiptFields::UserSource user) { m_user = std::move(user); }
    // Throws PrintServiceError when the bill does not print.
    QCoro::Task<> printOrderReceipt(QVariantMap order, bool printKot = true);

    // The steps, open to the tests.
    static bool drawerFlag(const QVariantMap& order);
    static bool _isFullyInclusiveTax(const QVariantMap& data);
    // The bill's layout flags: the stored ones with this bill's overrides;
    // empty when there are none.
    static QVariantMap layoutFlags(
        const QString& storedText, bool retail, bool qsr, const QVariantMap& data);
    // Any money value as text with two decimals: currency signs, "Rs",
    // "INR", grouping commas and blanks dropped; unreadable gives "0.00".
    static QString _cleanCurrencyValue(const QVariant& value);
    // The receipt data map of an order print map.
    static QVariantMap prepareReceiptData(const QVariantMap& order);

private:
    QPointer<PrinterProvider> m_provider;
    ReceiptFields::UserSource m_user;
};
