#include "SpecialGroupsSnapshot.h"

#include "Clock.h"
#include "VariantRead.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

bool absent(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

std::optional<QString> textOf(const QVariant& v)
{
    if (absent(v) || v.typeId() == QMetaType::QVariantMap || v.typeId() == QMetaType::QVariantList)
        return std::nullopt;
    const QString text = v.toString();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// Ids and counts may come quoted; both forms are read.
std::optional<qint64> integerOf(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        if (!std::isfinite(v.toDouble()))
            return std::nullopt;
        return VariantRead::integer(v); // truncated, clamped to the qint64 range
    case QMetaType::QString: {
        const QString text = v.toString().trimmed();
        bool ok = false;
        if (const qint64 n = text.toLongLong(&ok); ok)
            return n;
        const double d = text.toDouble(&ok);
        if (ok && std::isfinite(d))
            return VariantRead::integer(d);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<QString> dateOf(const QVariant& v)
{
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}"));
    const auto text = textOf(v);
    if (!text || !form.match(*text).hasMatch())
        return std::nullopt;
    return text->left(10);
}

// "HH:MM" (seconds ignored) as minutes since midnight.
std::optional<int> specialGroupMinuteOfDay(const std::optional<QString>& text)
{
    if (!text || text->size() < 4)
        return std::nullopt;
    const QStringList parts = text->split(QLatin1Char(':'));
    if (parts.size() < 2)
        return std::nullopt;
    bool hourOk = false;
    bool minuteOk = false;
    const int hour = parts.at(0).trimmed().toInt(&hourOk);
    const int minute = parts.at(1).trimmed().toInt(&minuteOk);
    if (!hourOk || !minuteOk || hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return std::nullopt;
    return hour * 60 + minute;
}

QVariant orNull(const std::optional<QString>& v)
{
    return v ? QVariant(*v) : QVariant::fromValue(nullptr);
}

} // namespace

SpecialGroupSchedule SpecialGroupSchedule::fromJson(const QVariantMap& map)
{
    SpecialGroupSchedule s;
    const QVariant active = map.value(QStringLiteral("is_active"));
    if (active.typeId() == QMetaType::Bool)
        s.isActive = active.toBool();
    else if (!absent(active))
        s.isActive = active.toString() == QLatin1String("1")
            || active.toString().toLower() == QLatin1String("true");
    s.startDate = dateOf(map.value(QStringLiteral("start_date")));
    s.endDate = dateOf(map.value(QStringLiteral("end_date")));
    for (const QVariant& day : map.value(QStringLiteral("days_of_week")).toList()) {
        if (const auto n = integerOf(day))
            s.daysOfWeek.append(int(*n));
    }
    s.startTime = textOf(map.value(QStringLiteral("start_time")));
    s.endTime = textOf(map.value(QStringLiteral("end_time")));
    return s;
}

QVariantMap SpecialGroupSchedule::toJson() const
{
    QVariantList days;
    for (const int d : daysOfWeek)
        days.append(d);
    return {
        { QStringLiteral("is_active"), isActive },
        { QStringLiteral("start_date"), orNull(startDate) },
        { QStringLiteral("end_date"), orNull(endDate) },
        { QStringLiteral("days_of_week"), days },
        { QStringLiteral("start_time"), orNull(startTime) },
        { QStringLiteral("end_time"), orNull(endTime) },
    };
}

bool SpecialGroupSchedule::isActiveAt(const QDateTime& outletTime) const
{
    if (!isActive)
        return false;
    QDate serviceDay = outletTime.date();
    const auto start = specialGroupMinuteOfDay(startTime);
    const auto end = specialGroupMinuteOfDay(endTime);
    if (start && end && *start != *end) {
        const int now = outletTime.time().hour() * 60 + outletTime.time().minute();
        if (*start < *end) {
            if (now < *start || now >= *end)
                return false;
        } else if (now < *start) {
            if (now >= *end)
                return false;
            serviceDay = serviceDay.addDays(-1); // the window opened last evening
        }
    }
    const QString day = serviceDay.toString(QStringLiteral("yyyy-MM-dd"));
    if ((startDate && day < *startDate) || (endDate && day > *endDate))
        return false;
    return daysOfWeek.isEmpty() || daysOfWeek.contains(serviceDay.dayOfWeek() % 7);
}

std::optional<SpecialGroupRecord> SpecialGroupRecord::tryFromJson(const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = value.toMap();
    SpecialGroupRecord r;
    const auto id = textOf(map.value(QStringLiteral("id")));
    if (!id)
        return std::nullopt;
    r.id = *id;
    r.name = textOf(map.value(QStringLiteral("name"))).value_or(QString());
    r.description = textOf(map.value(QStringLiteral("description")));
    r.image = textOf(map.value(QStringLiteral("image")));
    r.sortOrder = integerOf(map.value(QStringLiteral("sort_order"))).value_or(0);
    for (const QVariant& item : map.value(QStringLiteral("items")).toList()) {
        if (item.typeId() == QMetaType::QVariantMap)
            r.items.append(item);
    }
    const QVariant schedule = map.value(QStringLiteral("schedule"));
    if (schedule.typeId() == QMetaType::QVariantMap)
        r.schedule = SpecialGroupSchedule::fromJson(schedule.toMap());
    return r;
}

bool SpecialGroupRecord::isActiveAt(const QDateTime& outletTime) const
{
    return !schedule || schedule->isActiveAt(outletTime);
}

QVariantMap SpecialGroupRecord::toJson() const
{
    return {
        { QStringLiteral("id"), id },
        { QStringLiteral("name"), name },
        { QStringLiteral("description"), orNull(description) },
        { QStringLiteral("image"), orNull(image) },
        { QStringLiteral("sort_order"), sortOrder },
        { QStringLiteral("schedule"),
            schedule ? QVariant(schedule->toJson()) : QVariant::fromValue(nullptr) },
        { QStringLiteral("items"), items },
    };
}

std::optional<SpecialGroupsSnapshot> SpecialGroupsSnapshot::tryFromJson(
    const QVariantMap& map, std::optional<qint64> branchId, std::optional<QDateTime> fetchedAt)
{
    try {
        SpecialGroupsSnapshot s;
        const auto branch = integerOf(map.value(QStringLiteral("branch_id")));
        if (!branch && !branchId)
            return std::nullopt;
        s.branchId = branch ? *branch : *branchId;
        const QVariant data = map.value(QStringLiteral("data"));
        if (data.typeId() != QMetaType::QVariantList)
            return std::nullopt;
        if (fetchedAt) {
            s.fetchedAt = *fetchedAt;
        } else {
            s.fetchedAt = QDateTime::fromString(
                map.value(QStringLiteral("fetched_at")).toString(), Qt::ISODateWithMs);
            if (!s.fetchedAt.isValid())
                s.fetchedAt = Clock::instance().now();
        }
        const QVariant placement = map.value(QStringLiteral("placement"));
        if (placement.typeId() == QMetaType::QVariantMap) {
            const QVariantMap p = placement.toMap();
            const QString position = p.value(QStringLiteral("position")).toString();
            if (position == QLatin1String("bottom") || position == QLatin1String("after"))
                s.position = position;
            s.afterCount = integerOf(p.value(QStringLiteral("after_count"))).value_or(0);
        }
        s.timezone = textOf(map.value(QStringLiteral("timezone")));
        s.utcOffsetMinutes = integerOf(map.value(QStringLiteral("utc_offset_minutes"))).value_or(0);
        if (const auto now = textOf(map.value(QStringLiteral("server_now")))) {
            const QDateTime parsed = QDateTime::fromString(*now, Qt::ISODateWithMs);
            if (parsed.isValid())
                s.serverNow = parsed.toUTC();
        }
        for (const QVariant& group : data.toList()) {
            if (auto record = SpecialGroupRecord::tryFromJson(group))
                s.data.append(std::move(*record));
        }
        return s;
    } catch (...) {
        // Treated as absent so the menu still opens.
        return std::nullopt;
    }
}

QVariantMap SpecialGroupsSnapshot::toJson() const
{
    QVariantList groups;
    for (const SpecialGroupRecord& r : data)
        groups.append(r.toJson());
    return {
        { QStringLiteral("branch_id"), branchId },
        { QStringLiteral("fetched_at"), fetchedAt.toString(Qt::ISODateWithMs) },
        { QStringLiteral("placement"),
            QVariantMap { { QStringLiteral("position"), position },
                { QStringLiteral("after_count"), afterCount } } },
        { QStringLiteral("timezone"), orNull(timezone) },
        { QStringLiteral("utc_offset_minutes"), utcOffsetMinutes },
        { QStringLiteral("server_now"),
            serverNow ? QVariant(serverNow->toString(Qt::ISODateWithMs))
                      : QVariant::fromValue(nullptr) },
        { QStringLiteral("data"), groups },
    };
}

QDateTime SpecialGroupsSnapshot::outletNow() const
{
    return Clock::instance().nowUtc().addSecs(utcOffsetMinutes * 60);
}

QList<SpecialGroupRecord> SpecialGroupsSnapshot::activeGroups() const
{
    const QDateTime t = outletNow();
    QList<SpecialGroupRecord> active;
    for (const SpecialGroupRecord& r : data) {
        if (r.isActiveAt(t))
            active.append(r);
    }
    std::stable_sort(active.begin(), active.end(),
        [](const SpecialGroupRecord& a, const SpecialGroupRecord& b) {
            if (a.sortOrder != b.sortOrder)
                return a.sortOrder < b.sortOrder;
            return a.name.toLower() < b.name.toLower();
        });
    return active;
}
