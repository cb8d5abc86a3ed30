/*
 * Decides whether a failed call counts as a network failure, by the request error's kind first and
 * the message's words second.
 */
#include "OrderFailures.h"

namespace OrderFailures {

bool isNetwork(const QString& message, const std::optional<RequestError>& error)
{
    if (error) {
        switch (error->kind) {
        case RequestError::Kind::Socket:
        case RequestError::Kind::ClientSocket:
        case RequestError::Kind::Timeout:
            return true;
        default:
            break;
        }
    }
    // An error of another kind does not settle it: its message is still searched.
    const QString lower = message.toLower();
    for (const char* word :
        { "socketexception", "connection", "host lookup", "network", "timeout", "timed out" }) {
        if (lower.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

} // namespace OrderFailures
