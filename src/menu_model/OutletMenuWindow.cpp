/*
 * Reads an outlet's timed menus from JSON, writes them back and decides whether one applies at a
 * given time of day. Times stay in the text form received and are parsed on each isCurrentAt call,
 * so an unreadable time does not fail the reading but keeps the window from applying. Ids are
 * strict instead: one bad item id rejects the whole window.
 */
#include "OutletMenuWindow.h"

#include "JsonRead.h"

#include <QJsonArray>

#include <cmath>
#include <limits>

namespace {
// An id cut to its whole part; nothing beyond what an int holds.
std::optional<int> windowNumber(double number)
{
    const double whole = std::trunc(number);
    // The test is negated so that NaN, for which both comparisons are false, also gives none. It
    // must precede the cast, as converting a double outside int's range is undefined. 7.9 gives 7.
    if (!(whole >= double(std::numeric_limits<int>::min())
            && whole <= double(std::numeric_limits<int>::max())))
        return std::nullopt;
    return int(whole);
}
}

std::optional<OutletMenuWindow> OutletMenuWindow::fromJson(const QJsonObject& json, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const QJsonValue id = json.value(QLatin1String("id"));
    if (!id.isDouble())
        return fail(QStringLiteral("menu window \"id\" is not a number"));
    const std::optional<int> whole = windowNumber(id.toDouble());
    if (!whole)
        return fail(QStringLiteral("menu window \"id\" is out of range"));
    OutletMenuWindow w;
    w.id = *whole;
    w.name = JsonRead::text(json.value(QLatin1String("name")));
    const QJsonValue start = json.value(QLatin1String("start_time"));
    if (!start.isUndefined() && !start.isNull())
        w.startTime = JsonRead::text(start);
    const QJsonValue end = json.value(QLatin1String("end_time"));
    if (!end.isUndefined() && !end.isNull())
        w.endTime = JsonRead::text(end);
    const QJsonValue items = json.value(QLatin1String("item_ids"));
    // A missing or null list leaves itemIds empty and the window valid.
    if (!items.isUndefined() && !items.isNull()) {
        if (!items.isArray())
            return fail(QStringLiteral("menu window \"item_ids\" is not a list"));
        for (const QJsonValue& v : items.toArray()) {
            if (!v.isDouble())
                return fail(QStringLiteral("menu window item id is not a number"));
            const std::optional<int> item = windowNumber(v.toDouble());
            if (!item)
                return fail(QStringLiteral("menu window item id is out of range"));
            w.itemIds.append(*item);
        }
    }
    return w;
}

QJsonObject OutletMenuWindow::toJson() const
{
    QJsonArray ids;
    for (int id : itemIds)
        ids.append(id);
    return { { QStringLiteral("id"), id }, { QStringLiteral("name"), name },
        { QStringLiteral("start_time"), startTime ? QJsonValue(*startTime) : QJsonValue() },
        { QStringLiteral("end_time"), endTime ? QJsonValue(*endTime) : QJsonValue() },
        { QStringLiteral("item_ids"), ids } };
}

QString OutletMenuWindow::_timeOfDay(const QDateTime& time)
{
    return time.time().toString(QStringLiteral("HH:mm:ss"));
}

std::optional<QTime> OutletMenuWindow::parseTime(const QString& text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    // Seconds stay 0 when only two parts are given, so "7:00" reads as 07:00:00.
    int fields[3] = { 0, 0, 0 };
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        fields[i] = parts[i].toInt(&ok);
        // The length limit refuses "007". A part such as "-5" gets through here and is refused by
        // the validity check below, as is "24:00".
        if (!ok || parts[i].isEmpty() || parts[i].size() > 2)
            return std::nullopt;
    }
    const QTime t(fields[0], fields[1], fields[2]);
    return t.isValid() ? std::optional<QTime>(t) : std::nullopt;
}

bool OutletMenuWindow::isCurrentAt(const QTime& time) const
{
    if (!startTime || !endTime)
        return false;
    const auto start = parseTime(*startTime);
    const auto end = parseTime(*endTime);
    if (!start || !end)
        return false;
    // 09:00 to 17:00 applies at 09:00 but not at 17:00. Equal start and end make an empty range
    // that holds no time.
    if (*start <= *end)
        return *start <= time && time < *end;
    // For 22:00 to 02:00, 23:30 passes the first test and 01:00 the second, while 12:00 passes
    // neither.
    return time >= *start || time < *end;
}
