#include "ScheduledLabel.h"

#include <QDateTime>
#include <QLocale>

std::optional<QString> ScheduledLabel::of(const QString& deliveryTime, const QDate& today)
{
    const QString trimmed = deliveryTime.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QString iso = trimmed;
    const qsizetype blank = iso.indexOf(u' ');
    if (blank >= 0)
        iso[blank] = u'T';
    QDateTime when = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!when.isValid())
        when = QDateTime::fromString(iso, Qt::ISODate);
    if (!when.isValid())
        return trimmed;
    const qint64 days = today.daysTo(when.date());
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const QString hm = en.toString(when.time(), QStringLiteral("HH:mm"));
    if (days == 0)
        return QStringLiteral("Today ") + hm;
    if (days == 1)
        return QStringLiteral("Tomorrow ") + hm;
    return en.toString(when.date(), QStringLiteral("ddd d MMM")) + QStringLiteral(", ") + hm;
}
