#include "CustomerDisplayWiring.h"

#include "CustomerDisplayService.h"

namespace CustomerDisplayWiring {

void startCartMirror()
{
    CustomerDisplayService::instance().startCartMirror();
}

void showOrderConfirmation(const QString& amount, const QString& orderNumber)
{
    CustomerDisplayService::instance().showOrderConfirmation(amount, orderNumber);
}

void beginPlacingOrder()
{
    CustomerDisplayService::instance().beginPlacingOrder();
}

void endPlacingOrder()
{
    CustomerDisplayService::instance().endPlacingOrder();
}

PaymentDisplayPeers paymentPeers()
{
    PaymentDisplayPeers p;
    p.holdForPayment = [] { CustomerDisplayService::instance().holdForPayment(); };
    p.releasePayment = [] { CustomerDisplayService::instance().releasePayment(); };
    p.showPayment = [](const QString& amount, const QString& hint, const QString& orderNumber, const QString& code,
                        const QString& qrImageUrl, const QString& gateway) {
        CustomerDisplayService::instance().showPayment(amount, hint, orderNumber, code, gateway,
            qrImageUrl.isEmpty() ? std::nullopt : std::optional<QString>(qrImageUrl));
    };
    p.showPaid = [](const QString& amount, const QString& orderNumber) {
        CustomerDisplayService::instance().showPaid(amount, orderNumber);
    };
    return p;
}

} // namespace CustomerDisplayWiring
