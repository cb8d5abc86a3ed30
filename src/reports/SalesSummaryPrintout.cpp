/*
 * Builds the printed form of a sales summary as a flat list of line maps. storeHeading first
 * collects the store's details, the range and the print time; lines then adds title, figures and
 * sections in a fixed order, reading nothing but its two arguments for the data. A section without
 * content is left out together with its closing rule, so no two rules follow each other. Amounts
 * and counts go through ReportFigures, and the line shapes come from ReportLines.
 */
#include "SalesSummaryPrintout.h"

#include "AppConfig.h"
#include "ReportFigures.h"
#include "ReportLines.h"
#include "StoreInfoManager.h"

#include <QLocale>

namespace {
using namespace ReportLines;

// The rule is 32 dashes, centred, whatever the paper.
QVariantMap salesRule()
{
    return centred(QString(32, QLatin1Char('-')));
}

// The count passes through a double because ReportFigures::count takes a JSON value; whole numbers
// up to 2^53 stay exact.
QString salesCount(qint64 n)
{
    return ReportFigures::count(QJsonValue(double(n)));
}

// The locale is fixed, so month names stay English whatever the system language, as in "05 Jan
// 2025".
QString salesDay(const QDateTime& time)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(time.date(), QStringLiteral("dd MMM yyyy"));
}

// Shortens text that exceeds the longest length. With 20 and 22, a name of 22 characters stays
// whole and one of 23 becomes its first 20 plus "..", again 22. Callers keep the first number two
// below the second to make room for the dots.
QString salesCut(const QString& text, int keep, int longest)
{
    return text.size() > longest ? text.left(keep) + QStringLiteral("..") : text;
}
}

namespace SalesSummaryPrintout {

Heading storeHeading(std::optional<DateRange> range, const QDateTime& printedAt)
{
    // The values below fill Heading by position. The first three are all strings, so changing
    // their order here or in the struct would compile and print them in the wrong places.
    const QString branch = StoreInfoManager::branchName();
    return { branch.isEmpty() ? StoreInfoManager::tenantName() : branch,
        StoreInfoManager::branchAddress(), AppConfig::currencySymbol(), std::move(range), printedAt };
}

QVariantList lines(const SalesSummaryReport& report, const Heading& heading)
{
    const QString symbol = heading.currencySymbol;
    auto money = [&symbol](double x) { return symbol + ReportFigures::amountOf(x); };
    // The namespace is spelled out because this file's own storeHeading would otherwise be found
    // first.
    QVariantList out = ReportLines::storeHeading(heading.storeName, heading.address);
    out << plain(QString());
    out << centred(QStringLiteral("SALES SUMMARY REPORT"), true);
    // A range of one day prints that day on both sides of the dash. Without a range the day of
    // printing stands alone.
    out << centred(heading.range ? salesDay(heading.range->start) + QStringLiteral(" - ") + salesDay(heading.range->end)
                                 : salesDay(heading.printedAt));
    out << centred(QStringLiteral("Printed: ") + heading.printedAt.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    out << salesRule();

    const SalesSummary& s = report.summary;
    out << plain(QStringLiteral("SUMMARY"), true);
    out << split(QStringLiteral("Total Sales"), money(s.totalSales), true);
    out << split(QStringLiteral("Net Sales"), money(s.netSales));
    out << split(QStringLiteral("Total Orders"), salesCount(s.totalOrders));
    out << split(QStringLiteral("Avg Order Value"), money(s.averageOrderValue));
    // A count of zero prints no line at all.
    if (s.totalGuests > 0)
        out << split(QStringLiteral("Total Guests"), salesCount(s.totalGuests));
    out << salesRule();

    if (!report.orderTypeBreakdown.isEmpty()) {
        out << plain(QStringLiteral("ORDER TYPE"), true);
        for (const OrderTypeSale& row : report.orderTypeBreakdown)
            out << split(row.orderType + QStringLiteral(" (") + salesCount(row.orderCount) + QLatin1Char(')'),
                money(row.amount));
        out << salesRule();
    }
    if (!report.paymentBreakdown.isEmpty()) {
        out << plain(QStringLiteral("PAYMENT METHODS"), true);
        for (const PaymentSummary& row : report.paymentBreakdown)
            out << split(row.paymentMethod + QStringLiteral(" (") + salesCount(row.orderCount) + QLatin1Char(')'),
                money(row.amount));
        out << salesRule();
    }
    if (!report.topItems.isEmpty()) {
        out << plain(QStringLiteral("ITEM WISE SALES"), true);
        // Items are numbered from 1 in the order the report holds them; nothing is sorted here.
        int k = 0;
        for (const ItemWiseSale& item : report.topItems) {
            out << split(QString::number(++k) + QStringLiteral(". ") + salesCut(item.itemName, 20, 22),
                QStringLiteral("Qty:") + salesCount(item.quantity));
            out << split(QStringLiteral("   Revenue"), money(item.revenue));
        }
        out << salesRule();
    }
    const DiscountsOffers& offers = report.offerBreakdown;
    // Either a total or a listed source opens the section. Sources with an amount of zero or less
    // are skipped, so the total line may stand alone.
    if (offers.totalDiscounts > 0 || !offers.bySource.isEmpty()) {
        out << plain(QStringLiteral("DISCOUNTS & OFFERS"), true);
        out << split(QStringLiteral("Total Discount"), money(offers.totalDiscounts), true);
        for (const auto& [source, amount] : offers.bySource)
            if (amount > 0)
                out << split(salesCut(source, 18, 20), money(amount));
        out << salesRule();
    }
    if (!report.taxBreakdown.isEmpty()) {
        out << plain(QStringLiteral("TAX BREAKDOWN"), true);
        // The total is added up from the rows as they print, so it covers exactly the taxes listed
        // above it.
        double total = 0;
        for (const TaxBreakdown& tax : report.taxBreakdown) {
            out << split(tax.taxName, money(tax.amount));
            total += tax.amount;
        }
        out << split(QStringLiteral("Total Tax"), money(total), true);
        out << salesRule();
    }
    if (!report.aggregatorBreakdown.isEmpty()) {
        out << plain(QStringLiteral("AGGREGATORS"), true);
        for (const AggregatorBreakdown& row : report.aggregatorBreakdown) {
            out << plain(row.platformName, true);
            out << split(QStringLiteral("Orders"), salesCount(row.orderCount));
            out << split(QStringLiteral("Revenue"), money(row.revenue));
            out << split(QStringLiteral("Commission"), money(row.commission));
            out << split(QStringLiteral("Net Revenue"), money(row.netRevenue), true);
            // A blank line closes each platform's block, the last one included, before the rule.
            out << plain(QString());
        }
        out << salesRule();
    }
    out << centred(QStringLiteral("*** END OF REPORT ***"));
    out << feed();
    return out;
}

}
