/*
 * Turns the JSON stock rows into maps ready for the screen and counts the rows that have run out.
 * Stock numbers are read through figure, which gives nothing for a value it cannot read: current
 * turns that into 0, while the opening and closing texts show it as a dash. view and outCount both
 * ask isOut, so the marked rows and the count agree.
 */
#include "LocationStockRows.h"

#include "ReportFigures.h"

#include <cmath>

namespace {
QString stockQuantityShown(const QJsonObject& row, const char* key, const QString& unit)
{
    const auto value = LocationStockRows::figure(row.value(QLatin1String(key)));
    return value ? ReportFigures::quantityOf(*value) + QLatin1Char(' ') + unit : QStringLiteral("—");
}
}

namespace LocationStockRows {

std::optional<double> figure(const QJsonValue& value)
{
    if (value.isDouble())
        return std::isfinite(value.toDouble()) ? std::optional<double>(value.toDouble()) : std::nullopt;
    if (!value.isString())
        return std::nullopt;
    bool ok = false;
    // " 12.5 " reads as 12.5, while "" and "12 kg" leave ok false. Texts such as "inf" do parse,
    // so the result still has to pass isfinite.
    const double parsed = value.toString().trimmed().toDouble(&ok);
    return ok && std::isfinite(parsed) ? std::optional<double>(parsed) : std::nullopt;
}

double current(const QJsonObject& row)
{
    return figure(row.value(QLatin1String("current_stock"))).value_or(0);
}

bool isOut(const QJsonObject& row)
{
    // A row without a readable current stock counts as out too, since current gives 0 for it.
    return current(row) <= 0;
}

int outCount(const QJsonArray& rows)
{
    int out = 0;
    for (const QJsonValue& row : rows)
        out += isOut(row.toObject()) ? 1 : 0;
    return out;
}

QVariantList view(const QJsonArray& rows)
{
    QVariantList shown;
    shown.reserve(rows.size());
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        const QString unit = ReportFigures::textAt(row, "unit");
        shown << QVariantMap {
            { QStringLiteral("item"), ReportFigures::textAt(row, "item_name") },
            { QStringLiteral("location"), ReportFigures::textAt(row, "location_name") },
            { QStringLiteral("opening"), stockQuantityShown(row, "opening_stock", unit) },
            { QStringLiteral("closing"), stockQuantityShown(row, "closing_stock", unit) },
            { QStringLiteral("current"),
                ReportFigures::quantityOf(current(row)) + QLatin1Char(' ') + unit },
            { QStringLiteral("out"), isOut(row) },
        };
    }
    return shown;
}

}
