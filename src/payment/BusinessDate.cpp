/*
 * Works out the trading day of a moment by comparing its clock time with the day closing time.
 */
#include "BusinessDate.h"

#include <QStringList>

QString BusinessDate::resolve(const QDateTime& moment, const QString& dayClosingTime)
{
    const QString format = QStringLiteral("yyyy-MM-dd");
    const QStringList parts = dayClosingTime.split(QLatin1Char(':'));
    if (dayClosingTime.isEmpty() || parts.size() < 2)
        return moment.toString(format);
    const int hour = parts[0].trimmed().toInt();
    const int minute = parts[1].trimmed().toInt();
    const QTime time = moment.time();
    const bool beforeClosing
        = time.hour() < hour || (time.hour() == hour && time.minute() < minute);
    // With "03:00", 01:30 on the 5th gives the 4th and 03:00 itself gives the 5th; with "23:00"
    // the date stays.
    if (hour < 12 && beforeClosing)
        return moment.addSecs(-24 * 3600).toString(format);
    return moment.toString(format);
}
