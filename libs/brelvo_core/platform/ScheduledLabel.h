#pragma once

#include <QDate>
#include <QString>

#include <optional>

// How a scheduled delivery time reads on an order card: "Today 18:30",
// "Tomorrow 09:05", else "Tue 4 Mar, 18:30"; a text that does not read as
// a date and time is shown as it is. Blank: no label.
namespace ScheduledLabel {
std::optional<QString> of(const QString& deliveryTime, const QDate& today);
}
