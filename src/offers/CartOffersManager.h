#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

// Asks the back office, before a new order's payment, whether the cart with
// its applied offers may go to payment. Only a refusal that is not merely
// about stock stops the sale; a check that cannot be made lets it go on
// (the back office checks the order again when it arrives).
class CartOffersManager {
public:
    // True: go on with the payment. False: refused; the reason was shown
    // and handed to onError.
    static QCoro::Task<bool> validateCheckout(QList<QJsonObject> items,
        std::function<void(const QString&)> onError, int totalItems, double subtotal);

    // The payment step's check over the registered cart's lines.
    static std::function<QCoro::Task<bool>()> checkoutValidator();
};
