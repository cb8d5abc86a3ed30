#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

// The items report as the back office computes it for a range and an
// optional name search. Counts and texts are strict: a value of another
// kind makes the whole report unreadable (JsonKindError); quantities are
// read leniently and never fail.

// Item types the back office uses; any other code is unclassified.
namespace ItemTypes {
constexpr qint64 veg = 5;
constexpr qint64 nonVeg = 10;
}

struct ItemsReportSummary {
    qint64 totalItems = 0;
    double totalQuantity = 0;
    qint64 vegItems = 0;
    double vegQuantity = 0;
    qint64 nonVegItems = 0;
    double nonVegQuantity = 0;

    static ItemsReportSummary fromJson(const QJsonObject& json);
};

// The quantity and item count of one item type.
struct TypeBreakdownData {
    double quantity = 0;
    qint64 itemCount = 0; // "item_count"

    static TypeBreakdownData fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

struct TypeBreakdown {
    TypeBreakdownData veg; // "veg"
    TypeBreakdownData nonVeg; // "non_veg"

    static TypeBreakdown fromJson(const QJsonObject& json);
};

struct CategoryBreakdown {
    QString category = QStringLiteral("Uncategorized");
    double quantity = 0;

    static CategoryBreakdown fromJson(const QJsonObject& json);
};

struct TopItem {
    QString name;
    QString category;
    qint64 type = ItemTypes::veg;
    double quantity = 0;

    static TopItem fromJson(const QJsonObject& json);
};

struct ItemReportItem {
    qint64 id = 0;
    QString name;
    QString categoryName = QStringLiteral("Uncategorized"); // "category": a text or an object's "name"
    qint64 itemType = ItemTypes::veg;
    double ordersCount = 0;

    static ItemReportItem fromJson(const QJsonObject& json);
    // Any value as a number: a number as it is, a text read as a decimal
    // number between white space (the words for infinity and not-a-number
    // too), anything else 0. Never fails.
    static double toDouble(const QJsonValue& value);
};

struct ItemsReportData {
    ItemsReportSummary summary;
    QList<CategoryBreakdown> categoryBreakdown;
    TypeBreakdown typeBreakdown;
    QList<TopItem> topItems;
    QList<ItemReportItem> items;

    // data: the answer's "data"; body: the whole answer's text, so that a
    // count written as a whole decimal (12.0) is told from an integer.
    // Throws JsonKindError when the report is unreadable.
    static ItemsReportData fromJson(const QJsonObject& data, const QByteArray& body = {});
};
