#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class FakeBackOffice;

// The demo outlet's phone: the caller lookup knows Nora Castellano
// (+15550100123, three past orders), and after a PIN login the cloud phone
// announces her call and then a missed call from an unknown number.
namespace DemoCallerId {
inline constexpr auto kCallerPhone = "+15550100123";
inline constexpr auto kCallerName = "Nora Castellano";
inline constexpr auto kMissedPhone = "+15550100177";
// "/pos/caller-lookup": her history, nothing for other numbers.
void seed(FakeBackOffice& backOffice);
// (topic, payload) for branch 1 in publishing order.
QList<QPair<QString, QByteArray>> messages();
}
