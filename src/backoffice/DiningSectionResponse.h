#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One floor or area of a branch, as the back office lists it.
struct DiningSection {
    qint64 id = 0;
    QString name;
    QString description;
    qint64 status = 0;
    qint64 order = 0; // display order
    qint64 branchId = 0;
    QDateTime createdAt; // now when absent
    QDateTime updatedAt;

    // Strict: a value of another kind fails, with the key in error.
    static std::optional<DiningSection> fromJson(const QJsonObject& json, QString* error = nullptr);
    // The cache form, which fromJson reads back.
    QJsonObject toJson() const;
};

// The answer of the dining-sections read: the rows (one that cannot be read
// is skipped and logged) and the paging blocks.
struct DiningSectionResponse {
    QList<DiningSection> data;
    QJsonObject links;
    QJsonObject meta;

    static std::optional<DiningSectionResponse> fromJson(
        const QJsonObject& answer, QString* error = nullptr);
};
