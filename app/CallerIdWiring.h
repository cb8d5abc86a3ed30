#pragma once

#include <QCoro/QCoroTask>

// Caller identification once the back office's add-on is on.
namespace CallerIdWiring {
// Makes the service on the shared order MQTT connection, registers it
// permanently (also as the app bar's missed-calls dialog), shows its
// dialogs over the root and waits for its start.
QCoro::Task<> start();
bool registered();
// The add-on went off: the box listener stops; the server feed stays.
QCoro::Task<> stop();
}
