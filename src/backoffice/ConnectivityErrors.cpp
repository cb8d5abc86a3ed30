#include "ConnectivityErrors.h"

namespace {
RequestError make(RequestError::Kind kind, const QString& text)
{
    return RequestError { kind, text };
}
}

RequestError RequestError::fromReply(
    QNetworkReply::NetworkError code, const QString& errorString, const QString& host)
{
    using K = RequestError::Kind;
    switch (code) {
    case QNetworkReply::ConnectionRefusedError:
        return make(
            K::Socket, QStringLiteral("SocketException: Connection refused (%1)").arg(host));
    case QNetworkReply::HostNotFoundError:
        return make(
            K::Socket, QStringLiteral("SocketException: Failed host lookup: '%1'").arg(host));
    case QNetworkReply::RemoteHostClosedError:
        return make(K::ClientSocket,
            QStringLiteral("ClientException: Connection closed before the answer was complete (%1)")
                .arg(errorString));
    case QNetworkReply::TimeoutError:
        return make(K::Timeout, QStringLiteral("TimeoutException: ") + errorString);
    case QNetworkReply::SslHandshakeFailedError:
        return make(K::TlsHandshake, QStringLiteral("HandshakeException: ") + errorString);
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::UnknownProxyError:
        return make(K::Socket, QStringLiteral("SocketException: ") + errorString);
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return make(K::HttpProtocol, QStringLiteral("HttpException: ") + errorString);
    default:
        break;
    }
    if (errorString.contains(QLatin1String("SSL"), Qt::CaseInsensitive)
        || errorString.contains(QLatin1String("TLS"), Qt::CaseInsensitive))
        return make(K::Tls, QStringLiteral("TlsException: ") + errorString);
    return make(K::Other, errorString);
}

RequestError RequestError::timeout(qint64 ms)
{
    return make(Kind::Timeout, QStringLiteral("TimeoutException after %1 ms: no answer").arg(ms));
}

RequestError RequestError::format(const QString& detail)
{
    return make(Kind::Format, QStringLiteral("FormatException: ") + detail);
}

RequestError RequestError::tooLarge(qint64 maxBytes)
{
    return make(Kind::TooLarge, QStringLiteral("TooLargeException: over %1 bytes").arg(maxBytes));
}

RequestError RequestError::other(const QString& text)
{
    return make(Kind::Other, text);
}

bool isConnectivityFailure(const std::optional<RequestError>& error)
{
    if (!error)
        return false;
    using K = RequestError::Kind;
    switch (error->kind) {
    case K::Socket:
    case K::ClientSocket:
    case K::Timeout:
    case K::TlsHandshake:
    case K::Tls:
        return true;
    default:
        break;
    }
    static const char* const markers[] = {
        "timeoutexception",
        "timed out",
        "broken pipe",
        "connection reset",
        "connection closed",
        "connection refused",
        "connection terminated",
        "connection abort",
        "failed host lookup",
        "network is unreachable",
        "no route to host",
        "socketexception",
        "handshakeexception",
    };
    const QString lower = error->text.toLower();
    for (const char* marker : markers)
        if (lower.contains(QLatin1String(marker)))
            return true;
    return false;
}
