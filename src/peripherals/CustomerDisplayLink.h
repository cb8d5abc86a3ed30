#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>

// The wire between the terminal and its display process: WebSocket text
// frames of JSON on 127.0.0.1. The terminal hands its child a one-time
// token in the environment; the child presents it in a request header, so
// no other local process can join the link.
namespace CustomerDisplayLink {

inline constexpr char tokenVariable[] = "BRELVO_DISPLAY_TOKEN";
inline constexpr char tokenHeader[] = "X-Brelvo-Display-Token";

// ws://127.0.0.1:<port>, with the token header when there is a token.
QNetworkRequest request(quint16 port, const QByteArray& token);
// A fresh random token.
QByteArray newToken();

QByteArray exitFrame(); // {"mode":"exit"}
QByteArray phoneFrame(const QString& digits); // {"type":"phone","phone":...}

} // namespace CustomerDisplayLink
