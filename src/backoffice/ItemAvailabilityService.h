#pragma once

#include "ApiOutcome.h"

#include <QJsonArray>
#include <QJsonObject>

#include <QCoro/QCoroTask>

class ApiService;
struct HttpAnswer;
struct ItemStatusChange;

// Switches one item on or off at one branch through the back office's
// branch override, leaving the item itself as it is elsewhere.
class ItemAvailabilityService {
public:
    ItemAvailabilityService(const ApiService& api, int branchId);

    // Accepted only for a 200 answer whose "success" is true; unreachable
    // when no answer came (network, time-out), refused otherwise.
    QCoro::Task<ItemStatusChange> setAvailable(qint64 itemId, bool available) const;

    // The item rows switched off at the branch, each with "status" 10 and
    // "branch_unavailable" true; a failure when a read is refused.
    QCoro::Task<ApiOutcome<QJsonArray>> fetchUnavailableItems() const;

    // Switching on an item that is off for the whole business needs the
    // item itself switched on as well.
    static bool needsGlobalReactivation(const QJsonObject& item, int status);

    // What staff are shown of a refusal: the back office's own "message",
    // else the status.
    static QString refusalMessage(const HttpAnswer& answer);

private:
    const ApiService& m_api;
    int m_branchId;
};
