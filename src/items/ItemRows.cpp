/*
 * Builds the rows the items administration shows, from stored products or from back office
 * records, in one shape so that later steps can treat both alike. The functions keep no state:
 * they read their input and return new values. A row is made first, may then get the branch's
 * outlet price laid over it, and filterAndPage cuts one page out of the whole list.
 */
#include "ItemRows.h"

#include "CatalogueStore.h"
#include "MoneyRounding.h"
#include "VariantRead.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace ItemRows {

QString numberText(double value)
{
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    // The 'f' format writes no exponent, so a text without a point is a whole number.
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

// Text must be a whole decimal number: " 42 " gives 42, while "42.0", an empty text, null and
// booleans give none.
std::optional<qint64> integerOf(const QJsonValue& value)
{
    if (value.isDouble())
        return VariantRead::exactInteger(value.toDouble());
    if (value.isString()) {
        bool isNumber = false;
        const qint64 n = value.toString().trimmed().toLongLong(&isNumber);
        if (isNumber)
            return n;
    }
    return std::nullopt;
}

std::optional<double> parsePrice(const QString& text)
{
    bool isNumber = false;
    const double price = text.trimmed().toDouble(&isNumber);
    if (!isNumber || !std::isfinite(price) || price < 0)
        return std::nullopt;
    return MoneyRounding::round(price);
}

QJsonObject fromStored(const StoredProduct& p)
{
    // The product has a single image, so it fills all three picture fields; without one they hold
    // an empty text.
    const QString image = p.imageUrl.value_or(QString());
    return QJsonObject { { QStringLiteral("id"), QString::number(p.id) },
        { QStringLiteral("name"), p.name }, { QStringLiteral("price"), p.basePrice },
        { QStringLiteral("currency_price"), numberText(p.basePrice) },
        { QStringLiteral("item_category_id"), p.categoryId },
        { QStringLiteral("item_type"),
            wire(p.isVeg ? ItemType::Veg : ItemType::NonVeg) },
        { QStringLiteral("status"), p.isAvailable ? kActive : kInactive },
        { QStringLiteral("description"), p.description.value_or(QString()) },
        { QStringLiteral("thumb"), image }, { QStringLiteral("cover"), image },
        { QStringLiteral("preview"), image } };
}

QJsonObject fromBackOffice(const QJsonObject& record, bool globallyInactive)
{
    const auto textOf = [&record](const char* key) {
        const QJsonValue v = record.value(QLatin1String(key));
        return v.isNull() || v.isUndefined() ? QJsonValue(QString()) : v;
    };
    const QJsonValue id = record.value(QLatin1String("id"));
    // The id becomes text whether it came as 7 or "7", as in fromStored, so rows of both origins
    // compare by id. A field the record lacks stays out of the row, because inserting an undefined
    // value adds no key.
    QJsonObject row { { QStringLiteral("id"),
                          id.isString() ? id.toString() : id.toVariant().toString() },
        { QStringLiteral("name"), record.value(QLatin1String("name")) },
        { QStringLiteral("price"), record.value(QLatin1String("price")) },
        { QStringLiteral("item_category_id"), record.value(QLatin1String("item_category_id")) },
        { QStringLiteral("item_type"), record.value(QLatin1String("item_type")) },
        { QStringLiteral("status"), record.value(QLatin1String("status")) },
        { QStringLiteral("description"), textOf("description") },
        { QStringLiteral("thumb"), textOf("thumb") }, { QStringLiteral("cover"), textOf("cover") },
        { QStringLiteral("preview"), textOf("preview") } };
    const QJsonValue shown = record.value(QLatin1String("currency_price"));
    const QJsonValue price = record.value(QLatin1String("price"));
    if (!shown.isNull() && !shown.isUndefined())
        row.insert(QStringLiteral("currency_price"), shown);
    else
        row.insert(QStringLiteral("currency_price"),
            price.isDouble() ? numberText(price.toDouble()) : price.toVariant().toString());
    if (globallyInactive)
        row.insert(QStringLiteral("globally_inactive"), true);
    return row;
}

QJsonObject withOutletPrice(const QJsonObject& row, const QMap<qint64, double>& prices)
{
    const auto id = integerOf(row.value(QLatin1String("id")));
    // Only outlet_price and the shown currency_price change; price keeps the base price. A row
    // without a readable id or an outlet price comes back as it is.
    if (!id || !prices.contains(*id))
        return row;
    QJsonObject copy = row;
    copy.insert(QStringLiteral("outlet_price"), prices.value(*id));
    copy.insert(QStringLiteral("currency_price"), numberText(prices.value(*id)));
    return copy;
}

Page filterAndPage(
    const QList<QJsonObject>& all, const QString& statusFilter, const QString& query, int page)
{
    const QString needle = query.trimmed().toLower();
    // A status the back office sent as text matches neither filter.
    const auto statusIs = [](const QJsonObject& row, int code) {
        const QJsonValue s = row.value(QLatin1String("status"));
        return s.isDouble() && s.toDouble() == code;
    };
    QList<QJsonObject> rows;
    for (const QJsonObject& row : all) {
        if (statusFilter == QLatin1String("active") && !statusIs(row, kActive))
            continue;
        if (statusFilter == QLatin1String("inactive") && !statusIs(row, kInactive))
            continue;
        if (!needle.isEmpty()
            && !row.value(QLatin1String("name")).toVariant().toString().toLower().contains(needle))
            continue;
        rows.append(row);
    }
    Page out;
    out.totalItems = int(rows.size());
    // Rounds up: 101 rows give (101 + 49) / 50 = 3 pages. No rows give 0, raised to 1 so that
    // there is a page to stand on.
    out.totalPages = std::clamp((out.totalItems + kPageSize - 1) / kPageSize, 1, kMaxPages);
    out.currentPage = std::min(page, out.totalPages);
    // Page 3 of 101 rows runs from 100 to 150, and the end is cut to 101, so the page holds one
    // row.
    const qsizetype from = std::clamp<qsizetype>(qsizetype(out.currentPage - 1) * kPageSize, 0, rows.size());
    const qsizetype to = std::clamp<qsizetype>(qsizetype(out.currentPage) * kPageSize, 0, rows.size());
    out.rows = rows.mid(from, to - from);
    return out;
}

} // namespace ItemRows
