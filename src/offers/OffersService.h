#pragma once

#include "ApiResponse.h"
#include "CartAnalysisResponse.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class ApiService;

// What a cart analysis may add for a delivery quote; each only when given.
struct CartAnalysisExtras {
    std::optional<int> orderType;
    std::optional<int> addressId;
    std::optional<double> packagingWeightGrams;
    std::optional<QString> deliverySpeed;
};

// The back office's four cart calls: analysis, coupon, checkout and one
// item's availability. No state; each user makes its own. Nothing throws:
// the analysis gives none on any failure, the others a failed ApiResponse.
class OffersService {
public:
    static constexpr qint64 kWalkInCustomerId = 2;
    static constexpr qint64 kCheckoutTimeoutMs = 5000;

    explicit OffersService(const ApiService& api);

    // Each item map must hold "item_id", "quantity", "price" and
    // "total_price"; no customer sends the walk-in customer.
    QCoro::Task<std::optional<CartAnalysisResponse>> analyzeCart(int branchId,
        std::optional<qint64> customerId, QList<QJsonObject> items,
        CartAnalysisExtras extras = {}) const;
    QCoro::Task<ApiResponse> validateCoupon(
        QString couponCode, qint64 customerId, QList<QJsonObject> items, double subtotal) const;
    // Within kCheckoutTimeoutMs; the only call whose failure may be marked
    // as a connectivity failure.
    QCoro::Task<ApiResponse> validateCheckout(std::optional<QJsonArray> appliedOffers,
        int branchId, qint64 customerId, QList<QJsonObject> items, int totalItems,
        double subtotal, std::optional<double> totalOfferDiscount) const;
    // The same, and whether the back office judged the cart at all: false
    // without an answer, for an unreadable one, a server failure (5xx) or a
    // back office without the check (404, 405, 501).
    struct CheckoutAnswer {
        ApiResponse response;
        bool judged = false;
    };
    QCoro::Task<CheckoutAnswer> checkCheckout(std::optional<QJsonArray> appliedOffers,
        int branchId, qint64 customerId, QList<QJsonObject> items, int totalItems,
        double subtotal, std::optional<double> totalOfferDiscount) const;
    // The answer's data holds "can_add".
    QCoro::Task<ApiResponse> checkItemAvailability(int branchId, qint64 customerId,
        qint64 itemId, int quantity, std::optional<qint64> variationId = std::nullopt) const;

    // The key order of the item maps the analysis and coupon send.
    static const QStringList& itemKeyOrder();

private:
    const ApiService& m_api;
};
