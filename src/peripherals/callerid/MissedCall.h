#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>

// One entry of the missed-calls list, which the application state holds as
// a list of maps (newest first, at most maxEntries, in memory only).
struct MissedCall {
    static constexpr int maxEntries = 20;

    QString phone; // digits only
    std::optional<QString> name;
    QDateTime time;
    int count = 1;

    QVariantMap toMap() const;
    static MissedCall fromMap(const QVariantMap& map);
    static QList<MissedCall> fromList(const QVariantList& list);
    static QVariantList toList(const QList<MissedCall>& calls);

    // The row of the missed-calls dialog: the name or "+" and the number,
    // then the number (when named), the time and the count.
    QString title() const;
    QString subtitle() const;
};
