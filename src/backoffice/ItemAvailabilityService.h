#pragma once

#include "ApiOutcome.h"

#include <QJsonObject>

#include <QCoro/QCoroTask>

class ApiService;

// Switches one item on or off at one branch through the back office's
// branch override, leaving the item itself as it is elsewhere.
class ItemAvailabilityService {
public:
    ItemAvailabilityService(const ApiService& api, int branchId);

    // True when the back office took the change; a failure when there was
    // no answer.
    QCoro::Task<ApiOutcome<bool>> setAvailable(qint64 itemId, bool available) const;

    // Switching on an item that is off for the whole business needs the
    // item itself switched on as well.
    static bool needsGlobalReactivation(const QJsonObject& item, int status);

private:
    const ApiService& m_api;
    int m_branchId;
};
