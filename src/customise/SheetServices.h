#pragma once

#include "ItemAvailabilityCheck.h"
#include "Product.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

// What the sheet uses of its neighbours when adding; the opener fills it.
struct SheetServices {
    // The availability question; empty: no question, the line is added.
    std::function<QCoro::Task<ItemAvailability>(
        qint64 itemId, int quantity, std::optional<qint64> variationId)>
        checkAvailability;
    std::function<double(const QString& productId)> cartQuantity;
    std::function<void(const Product&, const QJsonObject& customizations, const QString& price)>
        addToCart;
    // The menu's lists in walk order (whole menu, shown, search results),
    // where the other half of a Half & Half pizza is found.
    std::function<QList<QList<std::shared_ptr<const Product>>>()> menuLists;
};
