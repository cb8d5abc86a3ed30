#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// A timed menu of the outlet: a time-of-day range and the items it sells.
struct OutletMenuWindow {
    int id = 0;
    QString name;
    std::optional<QString> startTime; // "HH:mm:ss"
    std::optional<QString> endTime;
    QList<int> itemIds;

    // None with the reason in error when "id" is missing or not a number,
    // "item_ids" is neither a list nor null, or an item id is not a number.
    static std::optional<OutletMenuWindow> fromJson(
        const QJsonObject& json, QString* error = nullptr);
    QJsonObject toJson() const;

    // "HH:mm:ss" of a local time.
    static QString _timeOfDay(const QDateTime& time);
    // A window time as sent, "7:00" or "07:00:00"; none when it does not read.
    static std::optional<QTime> parseTime(const QString& text);
    // Whether the window applies at this time of day: start included, end
    // excluded; an end before its start runs past midnight. A window missing
    // a time, or with a time that does not read, never applies.
    bool isCurrentAt(const QTime& time) const;

    friend bool operator==(const OutletMenuWindow&, const OutletMenuWindow&) = default;
};
