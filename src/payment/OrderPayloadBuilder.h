#pragma once

#include "CheckoutPayload.h"
#include "PaymentMethod.h"
#include "SplitPayment.h"

#include <QDateTime>

#include <optional>

class CheckoutCart;
class CheckoutContext;
struct TableBinding;

// What a caller asks of one payload build.
struct OrderPayloadRequest {
    bool isPaid = false;
    std::optional<PaymentMethod> method;
    bool isDraft = false;
};

// Builds the one order payload from the live checkout state: the cart, the
// order type, the table binding, the customer, the offers, the store
// configuration and the confirmed split. Synchronous; recomputes the cart's
// packaging charge for the order type first.
class OrderPayloadBuilder {
public:
    OrderPayloadBuilder(CheckoutCart& cart, const CheckoutContext& context);

    // Throws std::invalid_argument for a bound order id that is no whole number.
    CheckoutPayload build(
        const OrderPayloadRequest& request, const QList<SplitPaymentLine>& confirmedSplit) const;

    // The build updates an order: one the back office holds, or a bound order number.
    static bool updatesOrder(const TableBinding& table);
    // "total": the shortest decimal text of the double, "150.0" for 150.
    static QString totalText(double total);
    // The stored "total" read back: a number, a numeric text, else 0.
    static double parseTotalAmount(const QJsonValue& value);

private:
    QJsonValue diningTableId(const QString& service, const TableBinding& table) const;

    CheckoutCart& m_cart;
    const CheckoutContext& m_context;
};
