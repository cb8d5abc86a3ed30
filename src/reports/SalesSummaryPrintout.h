#pragma once

#include "DateRange.h"
#include "SalesSummaryReport.h"

#include <QDateTime>
#include <QVariantList>

#include <optional>

// The sales summary as a printable line list: store, title, range, the
// figures, every section that has rows, and the end mark. The printer
// drops the currency signs it cannot print.
namespace SalesSummaryPrintout {

struct Heading {
    QString storeName; // the branch's name, else the tenant's
    QString address;
    QString currencySymbol;
    std::optional<DateRange> range; // none: today's date alone
    QDateTime printedAt;
};

QVariantList lines(const SalesSummaryReport& report, const Heading& heading);
// The branch's name (else the tenant's), its address and the currency.
Heading storeHeading(std::optional<DateRange> range, const QDateTime& printedAt);

}
