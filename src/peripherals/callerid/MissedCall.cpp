/*
 * Converts missed calls to and from the maps kept in the application state, and builds the two
 * texts of a row. The name key is written only when a name exists, so an unnamed call comes back
 * unnamed.
 */
#include "MissedCall.h"

QVariantMap MissedCall::toMap() const
{
    QVariantMap map { { QStringLiteral("phone"), phone }, { QStringLiteral("time"), time },
        { QStringLiteral("count"), count } };
    if (name)
        map.insert(QStringLiteral("name"), *name);
    return map;
}

MissedCall MissedCall::fromMap(const QVariantMap& map)
{
    MissedCall call;
    call.phone = map.value(QStringLiteral("phone")).toString();
    if (map.contains(QStringLiteral("name")))
        call.name = map.value(QStringLiteral("name")).toString();
    call.time = map.value(QStringLiteral("time")).toDateTime();
    // A missing, unreadable or negative count reads as one call.
    call.count = qMax(1, map.value(QStringLiteral("count")).toInt());
    return call;
}

QList<MissedCall> MissedCall::fromList(const QVariantList& list)
{
    QList<MissedCall> calls;
    for (const QVariant& entry : list)
        calls << fromMap(entry.toMap());
    return calls;
}

QVariantList MissedCall::toList(const QList<MissedCall>& calls)
{
    QVariantList list;
    for (const MissedCall& call : calls)
        list << call.toMap();
    return list;
}

QString MissedCall::title() const
{
    return name ? *name : QStringLiteral("+") + phone;
}

QString MissedCall::subtitle() const
{
    QString text;
    // A named call with count 3 reads "+number · 14:05 · 3 calls"; an unnamed one starts at the
    // time, as its title already shows the number.
    if (name)
        text = QStringLiteral("+") + phone + QStringLiteral(" · ");
    text += time.toString(QStringLiteral("HH:mm"));
    if (count >= 2)
        text += QStringLiteral(" · %1 calls").arg(count);
    return text;
}
