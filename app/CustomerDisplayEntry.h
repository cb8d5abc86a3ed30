#pragma once

#include <QStringList>

// The process started with "--customer-display": the customer-facing window
// that connects back to the terminal on ws://127.0.0.1:<port>. Returns the
// exit code: 2 for a missing or bad "--port=", 1 when it cannot connect,
// 0 when closed by the terminal.
int runCustomerDisplayApp(const QStringList& arguments);

// The port of "--port=<n>", or 0 when missing or not a valid port.
quint16 customerDisplayPort(const QStringList& arguments);
