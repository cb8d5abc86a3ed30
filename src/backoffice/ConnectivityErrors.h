#pragma once

#include <QNetworkReply>
#include <QString>

#include <optional>

// A failed back-office request, by the kinds the callers must tell apart.
// The text is what tests and logs see; it never holds a header or a token.
struct RequestError {
    enum class Kind {
        Socket, // no connection could be made or kept
        ClientSocket, // the HTTP client's wrapper of a socket failure
        Timeout, // the operation's wait ran out
        TlsHandshake, // the TLS handshake failed (e.g. an untrusted certificate)
        Tls, // any other TLS failure
        HttpProtocol, // the HTTP exchange itself was broken
        Format, // the answer was not the JSON or number expected
        TooLarge, // the answer was beyond the request's size cap
        Other,
    };

    Kind kind = Kind::Other;
    QString text;

    static RequestError fromReply(
        QNetworkReply::NetworkError code, const QString& errorString, const QString& host);
    static RequestError timeout(qint64 ms);
    static RequestError format(const QString& detail);
    static RequestError tooLarge(qint64 maxBytes);
    static RequestError other(const QString& text);
};

// Whether the back office could not be reached: socket, time-out and TLS
// failures, or a transport text carrying one of the known markers. The one
// rule of every caller, the offline paths and the money acts alike.
bool isConnectivityFailure(const std::optional<RequestError>& error);
