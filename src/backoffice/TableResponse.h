#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One dining table as the back office lists it. Only what the client logs
// is read; the row is kept whole for the table screens and the cache.
struct TableModel {
    qint64 id = 0; // a number or its text; required
    QString name;
    qint64 diningSectionId = 0;
    bool isOccupied = false; // true, 1 or "1"
    std::optional<QString> occupiedSince;
    QJsonObject row;

    static std::optional<TableModel> fromJson(const QJsonObject& json, QString* error = nullptr);
    QJsonObject toJson() const { return row; }
};

// The answer of the tables-by-section read: "data" must be a list of tables.
struct TableResponse {
    QList<TableModel> data;

    static std::optional<TableResponse> fromJson(
        const QJsonObject& answer, QString* error = nullptr);
};
