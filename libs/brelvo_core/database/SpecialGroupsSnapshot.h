#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// When a special group is on. The fields keep the back office's own texts
// (dates, times) so that saving and reloading a snapshot changes nothing.
struct SpecialGroupSchedule {
    bool isActive = true;
    std::optional<QString> startDate; // e.g. "2026-12-17"
    std::optional<QString> endDate;
    QList<int> daysOfWeek; // Sunday is 0
    std::optional<QString> startTime;
    std::optional<QString> endTime;

    static SpecialGroupSchedule fromJson(const QVariantMap& map);
    QVariantMap toJson() const;
    // outletTime: the outlet's wall clock, read by its calendar fields only.
    bool isActiveAt(const QDateTime& outletTime) const;
};

// A group of products the outlet promotes on the menu.
struct SpecialGroupRecord {
    QString id;
    QString name;
    std::optional<QString> description;
    std::optional<QString> image;
    qint64 sortOrder = 0;
    QVariantList items; // raw: the catalogue may change before the group is shown
    std::optional<SpecialGroupSchedule> schedule;

    // None without a map or a non-empty "id": the id is what the menu and
    // the stored copy use to tell groups apart.
    static std::optional<SpecialGroupRecord> tryFromJson(const QVariant& value);
    QVariantMap toJson() const;
    // Without a schedule a group is always on.
    bool isActiveAt(const QDateTime& outletTime) const;
};

// One branch's groups as last fetched; stored so an offline terminal still
// shows them.
struct SpecialGroupsSnapshot {
    qint64 branchId = 0;
    QDateTime fetchedAt;
    QString position = QStringLiteral("top"); // "top", "bottom" or "after"
    qint64 afterCount = 0;
    std::optional<QString> timezone;
    qint64 utcOffsetMinutes = 0;
    std::optional<QDateTime> serverNow; // UTC
    QList<SpecialGroupRecord> data;

    // None without a branch id or a "data" list. A broken stored copy is
    // treated as absent so the menu still opens.
    static std::optional<SpecialGroupsSnapshot> tryFromJson(const QVariantMap& map,
        std::optional<qint64> branchId = std::nullopt,
        std::optional<QDateTime> fetchedAt = std::nullopt);
    QVariantMap toJson() const;
    // The outlet's wall clock now: the clock's UTC plus the outlet's offset,
    // so the terminal's own time zone plays no part.
    QDateTime outletNow() const;
    // The groups on now, by sort order and then lower-cased name.
    QList<SpecialGroupRecord> activeGroups() const;
};
