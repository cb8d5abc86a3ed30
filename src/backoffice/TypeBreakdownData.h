#pragma once

#include <QJsonObject>

// One per-type breakdown entry of the items report.
struct TypeBreakdownData {
    double quantity = 0; // a number or numeric text; 0 when missing or unreadable
    qint64 itemCount = 0; // "item_count"

    static TypeBreakdownData fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};
