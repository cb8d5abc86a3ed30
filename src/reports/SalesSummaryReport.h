#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

// The sales summary as the back office computes it for a range: plain
// values read once from the answer's "data". Sections that fail to read
// are logged and keep what they had; the summary, the offers and the
// filters fail the whole report (JsonKindError).

// The lenient readers of the report's keyed sections; they never fail.
namespace SalesSummaryReaders {
// A number cut towards zero; a text as an integer (decimal or "0x" hex),
// else as a decimal cut to an integer; anything else 0.
qint64 asInt(const QJsonValue& value);
// A number; a trimmed text read as a decimal; anything else 0.
double asDouble(const QJsonValue& value);
// asDouble × 100 rounded half away from zero, / 100, in double precision
// (1.005 gives 1.0): the back office's own rounding of these figures.
double asMoney(const QJsonValue& value);
}

struct SalesSummary {
    double totalSales = 0;
    double netSales = 0;
    qint64 totalOrders = 0;
    double averageOrderValue = 0;
    qint64 totalGuests = 0;

    static SalesSummary fromJson(const QJsonObject& json);
};

struct OrderTypeSale {
    QString orderType;
    double amount = 0;
    qint64 orderCount = 0;
};

struct PaymentSummary {
    QString paymentMethod;
    double amount = 0;
    qint64 orderCount = 0;
};

struct ItemWiseSale {
    qint64 itemId = 0;
    QString itemName;
    QString sku = QStringLiteral("N/A");
    qint64 quantity = 0;
    double revenue = 0;
    qint64 orderCount = 0;

    static ItemWiseSale fromJson(const QJsonObject& json);
};

struct AggregatorBreakdown {
    QString platformName;
    qint64 orderCount = 0;
    double revenue = 0;
    double commission = 0;
    double netRevenue = 0;

    static AggregatorBreakdown fromJson(const QJsonObject& json);
};

struct TaxBreakdown {
    QString taxName;
    double amount = 0;
};

struct DiscountsOffers {
    double totalDiscounts = 0;
    QList<QPair<QString, double>> bySource; // in the answer's order

    // keyOrder: the names of "by_source" as written, when known.
    static DiscountsOffers fromJson(const QJsonObject& json, const QStringList& keyOrder = {});
    double manualDiscount() const;
    double swiggyDiscount() const;
    double zomatoDiscount() const;
    double source(const QString& name) const; // 0 when absent
    bool hasSource(const QString& name) const;
};

struct SalesSummaryReport {
    SalesSummary summary;
    QList<OrderTypeSale> orderTypeBreakdown;
    QList<PaymentSummary> paymentBreakdown;
    QList<ItemWiseSale> topItems;
    DiscountsOffers offerBreakdown;
    QList<AggregatorBreakdown> aggregatorBreakdown;
    QList<TaxBreakdown> taxBreakdown;

    // data: the answer's "data"; body: the whole answer's text, for the
    // order of the keyed sections and the whole numbers written as
    // decimals. Throws JsonKindError when the report is unreadable.
    static SalesSummaryReport fromJson(const QJsonObject& data, const QByteArray& body = {});
};

// One order of the order list.
struct SalesReport {
    qint64 id = 0;
    QString orderSerialNo;
    qint64 orderType = 0;
    QString orderDatetime;
    QString totalAmountPrice;
    QString discountAmountPrice;
    QString deliveryChargeAmountPrice;
    qint64 paymentMethod = 0;
    qint64 paymentStatus = 0;
    QJsonValue transaction;
    QJsonValue posPaymentMethod;

    // Throws JsonKindError when one of the nine typed keys is missing or
    // of another kind.
    static SalesReport fromJson(const QJsonObject& json);
};
