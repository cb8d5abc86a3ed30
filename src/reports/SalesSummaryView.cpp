#include "SalesSummaryView.h"

#include "MoneyRounding.h"

namespace {
constexpr int kShownTopItems = 10;

QVariantMap salesViewCard(const char* label, const QString& value, const QString& glyph, const char* accent)
{
    return { { QStringLiteral("label"), QLatin1String(label) }, { QStringLiteral("value"), value },
        { QStringLiteral("glyph"), glyph }, { QStringLiteral("accent"), QLatin1String(accent) } };
}

QVariantMap salesViewLine(const char* key, const QString& label, const QString& value)
{
    return { { QLatin1String(key), label }, { QStringLiteral("value"), value } };
}
}

namespace SalesSummaryView {

QString money(double amount, const QString& currencySymbol)
{
    const double rounded = MoneyRounding::round(amount);
    return currencySymbol + QString::number(rounded == 0 ? 0.0 : rounded, 'f', 2);
}

QVariantMap of(const SalesSummaryReport& report, const QString& symbol)
{
    const SalesSummary& s = report.summary;
    const QVariantList cards { salesViewCard("Total Sales", money(s.totalSales, symbol), symbol, "green"),
        salesViewCard("Net Sales", money(s.netSales, symbol), QStringLiteral("▲"), "blue"),
        salesViewCard("Total Orders", QString::number(s.totalOrders), QStringLiteral("🛒"), "orange"),
        salesViewCard("Avg Order Value", money(s.averageOrderValue, symbol), QStringLiteral("⌀"), "purple") };

    QVariantList orderTypes, payments, topItems, aggregators, discounts, taxes;
    for (const OrderTypeSale& row : report.orderTypeBreakdown)
        orderTypes << QVariantMap { { QStringLiteral("name"), row.orderType }, { QStringLiteral("amount"), row.amount },
            { QStringLiteral("count"), row.orderCount } };
    for (const PaymentSummary& row : report.paymentBreakdown)
        payments << QVariantMap { { QStringLiteral("name"), row.paymentMethod },
            { QStringLiteral("amount"), row.amount }, { QStringLiteral("count"), row.orderCount } };
    for (int i = 0; i < report.topItems.size() && i < kShownTopItems; ++i) {
        const ItemWiseSale& item = report.topItems.at(i);
        topItems << QVariantMap { { QStringLiteral("rank"), i + 1 }, { QStringLiteral("name"), item.itemName },
            { QStringLiteral("showSku"), item.sku != QLatin1String("N/A") },
            { QStringLiteral("sku"), QStringLiteral("SKU: ") + item.sku },
            { QStringLiteral("revenue"), money(item.revenue, symbol) },
            { QStringLiteral("quantity"), QStringLiteral("Qty: ") + QString::number(item.quantity) } };
    }
    for (const AggregatorBreakdown& row : report.aggregatorBreakdown)
        aggregators << QVariantMap { { QStringLiteral("name"), row.platformName },
            { QStringLiteral("orders"), QStringLiteral("Orders: ") + QString::number(row.orderCount) },
            { QStringLiteral("revenue"), QStringLiteral("Revenue: ") + money(row.revenue, symbol) },
            { QStringLiteral("commission"), QStringLiteral("Commission: ") + money(row.commission, symbol) },
            { QStringLiteral("net"), QStringLiteral("Net: ") + money(row.netRevenue, symbol) } };
    const DiscountsOffers& offers = report.offerBreakdown;
    discounts << salesViewLine("label", QStringLiteral("Total Discount"), money(offers.totalDiscounts, symbol))
              << salesViewLine("label", QStringLiteral("Zomato Discount"), money(offers.zomatoDiscount(), symbol))
              << salesViewLine("label", QStringLiteral("Swiggy Discount"), money(offers.swiggyDiscount(), symbol))
              << salesViewLine("label", QStringLiteral("Manual Discount"), money(offers.manualDiscount(), symbol));
    for (const TaxBreakdown& tax : report.taxBreakdown)
        taxes << salesViewLine("name", tax.taxName, money(tax.amount, symbol));

    return { { QStringLiteral("cards"), cards }, { QStringLiteral("orderTypes"), orderTypes },
        { QStringLiteral("payments"), payments }, { QStringLiteral("topItems"), topItems },
        { QStringLiteral("aggregators"), aggregators }, { QStringLiteral("discounts"), discounts },
        { QStringLiteral("sourceCount"), int(offers.bySource.size()) }, { QStringLiteral("taxes"), taxes } };
}

}
