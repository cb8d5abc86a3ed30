#pragma once

#include "ApiOutcome.h"

// How a failed orders call is told apart: by its status and request error,
// and by the words of its text.
namespace OrderFailures {

enum class Kind { Forbidden, Network, Session, Other };

// The back office could not be reached (socket, time-out, or the network
// words in the text).
bool isNetwork(const QString& message, const std::optional<RequestError>& error);

template <class T> Kind classify(const ApiOutcome<T>& failed)
{
    const QString lower = failed.message.toLower();
    if (failed.httpStatus == 403 || lower.contains(QLatin1String("http 403")))
        return Kind::Forbidden;
    if (isNetwork(failed.message, failed.requestError))
        return Kind::Network;
    if (failed.httpStatus == 401 || lower.contains(QLatin1String("401"))
        || lower.contains(QLatin1String("session expired"))
        || lower.contains(QLatin1String("unauthenticated")))
        return Kind::Session;
    return Kind::Other;
}

} // namespace OrderFailures
