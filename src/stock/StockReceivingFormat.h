#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// How stock receiving writes its quantities, dates and statuses, and reads
// what is typed into a quantity field.
namespace StockReceivingFormat {

// Whole quantities without decimals (10), others with two (2.50).
QString quantity(double value);

// "dd MMM yyyy"; "—" for none or empty; unreadable text unchanged. A time
// with a zone or offset is shown in UTC when inUtc, else as written.
QString date(const std::optional<QString>& text, bool inUtc);

// A status badge: its label and tone ("grey", "blue", "green", "red",
// "orange"); an unknown status is its own text in grey.
struct Badge {
    QString label;
    QString tone;
};
Badge issueBadge(const QString& status);
Badge transferBadge(const QString& status);

// The leading part of a typed quantity that is digits with at most one
// point ("12.5.3" keeps "12.5", "-5" keeps nothing).
QString filterQuantity(const QString& typed);
// The typed quantity as a number; none for "" and ".".
std::optional<double> parseQuantity(const QString& text);

// The answer's "message", or the fallback when it has none.
QString messageOr(const QVariantMap& answer, const QString& fallback);
}
