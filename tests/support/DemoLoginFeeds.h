#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class FakeBackOffice;
class QObject;

// What the demo back office announces on its broker once staff have logged
// in at the demo terminal: the order feed a few seconds later, then the
// phone's calls once the caller ID add-on has subscribed. Only an accepted
// PIN login starts them: a refused one leaves the terminal at its login,
// where nobody takes calls.
namespace DemoLoginFeeds {
inline constexpr int kOrderFeedDelayMs = 5000;
inline constexpr int kCallsDelayMs = 9000;
// One batch of (topic, payload), in publishing order.
using Publish = std::function<void(const QList<QPair<QString, QByteArray>>& messages)>;
// Follows the back office's PIN logins, for as long as the context lives;
// the delays run on the Clock.
void follow(FakeBackOffice& backOffice, QObject* context, Publish publish);
}
