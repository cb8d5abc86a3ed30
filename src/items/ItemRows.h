#pragma once

#include "OrderStates.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

struct StoredProduct;

// The item rows of the items administration: one string-keyed map per
// catalogue item, always replaced whole, never edited in place.
namespace ItemRows {
constexpr int kPageSize = 50;
constexpr int kMaxPages = 99999;
constexpr int kActive = wire(EntityStatus::Active);
constexpr int kInactive = wire(EntityStatus::Inactive);

// The shortest text that reads back as the same number, with ".0" on a
// whole number (120 -> "120.0", 99.5 -> "99.5").
QString numberText(double value);
// An integer from a number or a decimal text; none otherwise.
std::optional<qint64> integerOf(const QJsonValue& value);
// A price typed by staff: a number not below 0, rounded to money.
std::optional<double> parsePrice(const QString& text);

QJsonObject fromStored(const StoredProduct& product);
// A row of the back office's item record; globallyInactive marks the items
// switched off for the whole business.
QJsonObject fromBackOffice(const QJsonObject& record, bool globallyInactive);
// The row with this branch's outlet price, when it has one.
QJsonObject withOutletPrice(const QJsonObject& row, const QMap<qint64, double>& prices);

struct Page {
    QList<QJsonObject> rows;
    int currentPage = 1;
    int totalPages = 1;
    int totalItems = 0;
};
// Filter by status ("active" 5, "inactive" 10, anything else all) and name,
// then cut the page, holding the page number within the page count.
Page filterAndPage(
    const QList<QJsonObject>& all, const QString& statusFilter, const QString& query, int page);
} // namespace ItemRows
