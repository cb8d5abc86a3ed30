/*
 * Bridges the CartOffers interface to the registered OffersController. Nothing is cached between
 * calls, so a controller registered or replaced later is picked up by the next request. The two
 * coroutines finish only when the controller's own task does, while the other methods answer at
 * once.
 */
#pragma once

#include "CartPeers.h"
#include "OffersController.h"
#include "ServiceRegistry.h"

// The cart's view of the registered offers controller, looked up at each
// call; without one the cart's asks do nothing.
class OffersForCart : public CartOffers {
public:
    QCoro::Task<> analyzeCart() override
    {
        if (auto* offers = ServiceRegistry::instance().find<OffersController>())
            co_await offers->analyzeCart();
    }
    void clearAllOffers() override
    {
        if (auto* offers = ServiceRegistry::instance().find<OffersController>())
            offers->clearAllOffers();
    }
    void setSuppressOfferNotifications(bool suppress) override
    {
        if (auto* offers = ServiceRegistry::instance().find<OffersController>())
            offers->setSuppressNotifications(suppress);
    }
    int appliedOfferCount() const override
    {
        auto* offers = ServiceRegistry::instance().find<OffersController>();
        // Zero stands both for no controller and for a controller without applied offers; the
        // caller cannot tell them apart.
        return offers ? int(offers->appliedOffers().size()) : 0;
    }
    int availableOfferCount() const override
    {
        auto* offers = ServiceRegistry::instance().find<OffersController>();
        return offers ? int(offers->availableOffers().size()) : 0;
    }
    QCoro::Task<std::optional<QJsonObject>> fetchDeliveryFeeQuote(int addressId,
        std::optional<QString> speed, int orderTypeCode,
        std::optional<int> packagingWeightGrams) override
    {
        auto* offers = ServiceRegistry::instance().find<OffersController>();
        // Without a controller the task ends with no quote, the same form the return type gives a
        // quote that could not be had.
        if (!offers)
            co_return std::nullopt;
        auto quoting = offers->fetchDeliveryFeeQuote(addressId, speed, orderTypeCode, packagingWeightGrams);
        co_return co_await std::move(quoting);
    }
};
