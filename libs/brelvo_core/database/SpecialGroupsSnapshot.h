#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// When a special group shows. Kept in the back office's field form so a
// stored snapshot reads back exactly as it was fetched.
struct SpecialGroupSchedule {
    bool isActive = true;
    std::optional<QString> startDate; // YYYY-MM-DD
    std::optional<QString> endDate;
    QList<int> daysOfWeek; // 0 Sunday .. 6 Saturday
    std::optional<QString> startTime;
    std::optional<QString> endTime;

    static SpecialGroupSchedule fromJson(const QVariantMap& map);
    QVariantMap toJson() const;
};

// One special product group of the menu.
struct SpecialGroupRecord {
    QString id;
    QString name;
    std::optional<QString> description;
    std::optional<QString> image;
    qint64 sortOrder = 0;
    QVariantList items; // matched against the catalogue only when the group is shown
    std::optional<SpecialGroupSchedule> schedule;

    // Nothing when the value is no map or has no non-empty "id": a group
    // without an id could never be found again.
    static std::optional<SpecialGroupRecord> tryFromJson(const QVariant& value);
    QVariantMap toJson() const;
};

// The special product groups of one branch, kept so the menu can show them
// offline.
struct SpecialGroupsSnapshot {
    qint64 branchId = 0;
    QDateTime fetchedAt;
    QString position = QStringLiteral("top"); // "top", "bottom" or "after"
    qint64 afterCount = 0;
    std::optional<QString> timezone;
    qint64 utcOffsetMinutes = 0;
    std::optional<QDateTime> serverNow; // UTC
    QList<SpecialGroupRecord> data;

    // Nothing when no branch id can be found or "data" is not a list: a damaged
    // stored snapshot reads as none instead of stopping the menu from loading.
    static std::optional<SpecialGroupsSnapshot> tryFromJson(const QVariantMap& map,
        std::optional<qint64> branchId = std::nullopt,
        std::optional<QDateTime> fetchedAt = std::nullopt);
    QVariantMap toJson() const;
};
