#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

// Figures a bill needs that an order does not carry ready-made: the total
// discount, its label, the offer names, the tax summary and the platform's
// charge rows. Pure: the given map is never changed.
class ReceiptDataHelper {
public:
    ReceiptDataHelper() = delete;

    static QVariantMap prepareReceiptData(const QVariantMap& data, const QString& currencySymbol = QStringLiteral("₹"));
    static QString calculateTotalDiscount(const QString& currencySymbol, const QVariantMap& data);
    static QString formatDiscountLabel(const QVariantMap& data);
    static QString extractAppliedOfferNames(const QVariantMap& data);
    static QString shouldShowOffers(const QVariantMap& data);
    static QVariantList aggregateTaxSummary(const QVariantMap& data);
    static QVariantList processAggregatorCharges(const QVariantMap& data);
    static QString extractCurrencySymbol(const QVariant& text);
};

// Printable rows of a split payment, with "Payment due" for what is open.
class PaymentRows {
public:
    PaymentRows() = delete;

    static QVariantList split(const QVariant& paymentLines, bool paid, double total);
    static QString _label(const QVariant& method);
};
