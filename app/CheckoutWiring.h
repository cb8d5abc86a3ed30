#pragma once

#include "CheckoutCart.h"
#include "CheckoutContext.h"

#include <QPointer>

#include <QCoro/QCoroTask>

struct AuthSessionServices;
class CartController;
class Preferences;
class ServiceSelectionController;

// The cart controller as checkout reads it.
class CartCheckout : public CheckoutCart {
    Q_OBJECT
public:
    explicit CartCheckout(CartController* cart, QObject* parent = nullptr);

    bool isEmpty() const override;
    // Throws when a line cannot be sent: the order is never stored without it.
    QByteArray orderPayloadItemsJson(bool includeAllItems) override;
    void recalculatePackagingCharge(const QString& serviceKey) override;
    CartFigures figures() const override;
    QList<CheckoutCartLine> lines() const override;
    void clearCart() override;
    QCoro::Task<void> clearAllData() override;
    bool hasLinesBeyondOriginal() const override;
    void enterLinesAsOriginal(bool onlyNew) override;

private:
    QPointer<CartController> m_cart;
};

// The order-type selection, its delivery address, the table binding, the
// selected customer and the applied offers as checkout reads them.
class TerminalCheckoutContext : public CheckoutContext {
public:
    QString selectedService() const override;
    std::optional<qint64> deliveryAddressId() const override;
    QString deliveryAddress() const override;
    TableBinding tableBinding() const override;
    // The register's selected customer; the walk-in customer while nothing
    // is selected or no register is built.
    SelectedCustomer customer() const override;
    // The offers controller's applied offers; none without a controller.
    std::optional<AppliedOffers> offers() const override;
};

namespace CheckoutWiring {
// Registers the one PaymentController over the registered cart, local
// order service, back-office client and sync engine.
void registerPaymentController(Preferences& preferences);
// A login's cart restore, then the recovery of a checkout or a KOT firing
// cut short by a restart, over the restored cart.
QCoro::Task<> loadCartAfterLogin();
// The staff session's cart: restored (then recovered) at a login, saved
// and cleared at a logout.
void wireCartSession(AuthSessionServices& services);
}
