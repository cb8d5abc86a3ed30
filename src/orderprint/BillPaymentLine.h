#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// The payment part of a bill: status text, split and platform payment
// texts, the method label and the four payment keys of the receipt data.
class BillPaymentLine {
public:
    BillPaymentLine() = delete;

    // "Paid", "Partially Paid", "Unpaid" or "Pending".
    static QString statusText(const QVariant& status);
    // "Cash 100.00, Card 50.00" for more than one line; none otherwise.
    static std::optional<QString> splitPaymentText(const QVariant& paymentLines);
    // The platform's payments and what is still due; none without payments.
    static std::optional<QString> aggregatorPaymentText(const QVariant& extras);
    static std::optional<QString> methodLabel(const QVariant& method);
    // "payment_status", "payment_method", "payment_status_only", "pos_payment_method".
    static QVariantMap fields(bool paid, const QVariant& method, const std::optional<QString>& line = std::nullopt);
    static QVariantMap _line(const QString& status, const QString& line);
    // Rows {"title", "amount"} of the platform's payments, then "Payment due".
    static QVariantList aggregatorRows(const QVariant& extras);
    // Money as text with two decimals; text that does not read as a number is 0.
    static QString money(const QVariant& value);
};
