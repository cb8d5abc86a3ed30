#pragma once

#include <QDateTime>
#include <QString>

namespace BusinessDate {
// The trading day an order moment belongs to, "yyyy-MM-dd": with a day
// closing time "HH:mm" before noon, a moment before that time of its own
// day counts to the day before.
QString resolve(const QDateTime& moment, const QString& dayClosingTime);
}
