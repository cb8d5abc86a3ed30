#pragma once

#include "CustomerDues.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

// One unpaid order of a dues slip (absent fields print as "—").
struct DueOrderRow {
    std::optional<QString> serialNo;
    std::optional<QString> dateTime;
    std::optional<QString> totalCurrencyPrice;
};

// The printable lines of the three customer dues slips.
namespace DuesSlips {

QVariantList summaryLines(const QString& store, const QString& customer, const QString& phone,
    const QList<DueOrderRow>& orders, double totalDue, const QDate& today);
QVariantList reportLines(const QString& store, const QList<CustomerDueEntry>& entries,
    const QDate& from, const QDate& to, double grandTotal, const QDate& today);
QVariantList statementLines(const QString& store, const CustomerDueEntry& entry, const QDate& from,
    const QDate& to, int width, const QDate& today);

QString _padRight(const QString& text, int width);
QString _fmtDate(const std::optional<QString>& text);
QString _fmtDateDMY(const QDate& date);
QString _fmtDuesDateTime(const std::optional<QString>& text);

} // namespace DuesSlips
