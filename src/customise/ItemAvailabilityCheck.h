#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class ApiService;

// The back office's answer to "may this item be added now".
struct ItemAvailability {
    bool answered = false; // false: no answer could be had
    bool connectivityFailure = false; // the back office could not be reached
    bool canAdd = false;
    QString message;
};

// POST "/cart/check-item" with the item, the quantity it would reach, the
// branch, the variant and the selected customer.
struct ItemAvailabilityCheck {
    static QCoro::Task<ItemAvailability> ask(const ApiService& api, int branchId, int customerId,
        qint64 itemId, int quantity, std::optional<qint64> variationId);
};
