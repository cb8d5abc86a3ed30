// The four ways the cart is emptied.
#include "CartController.h"

#include "CartPeers.h"
#include "Preferences.h"
#include "ServiceRegistry.h"
#include "ServiceSelectionController.h"
#include "StoredCartKeys.h"

#include <QDebug>
#include <QJsonObject>

namespace {

// Runs one step on a peer that may be absent or fail; the operation goes on.
template <class Peer, class Step>
void withPeer(const char* operation, const char* what, Step step)
{
    try {
        if (auto* peer = registry().find<Peer>())
            step(*peer);
        else
            qDebug().noquote() << QStringLiteral("%1: %2 not available")
                                      .arg(QLatin1String(operation), QLatin1String(what));
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("%1: %2 failed: %3")
                                    .arg(QLatin1String(operation), QLatin1String(what),
                                        QString::fromUtf8(e.what()));
    }
}
}

void CartController::clearLinesAndReductions()
{
    m_items.clear();
    refreshItems();
    m_originalItems.clear();
    clearDiscount();
    clearOfferDiscounts();
    clearLoyaltyRedemption();
    clearOrderSideState();
    m_serverConfirmedOffers.clear(); // the loaded order's offers go with its lines
}

void CartController::clearOrderSideState()
{
    m_orderCookingInstruction.clear();
    m_servedByEmployeeId = 0;
    m_servedByEmployeeName.clear();
}

void CartController::clearCharges()
{
    m_deliveryCharge = 0;
    m_isManualDeliveryFee = false;
    m_packagingCharge = 0;
    m_isManualPackagingCharge = false;
    m_serviceChargeWaived = false;
    m_serviceChargeOnOrder = true;
}

QCoro::Task<> CartController::clearCart()
{
    // The stored cart goes first: emptying the lines ends the checkout
    // that sold them, and a restart in between must not bring back a sold
    // cart whose checkout has already forgotten it.
    // One write: the cart and the keys that belong to it leave together.
    Preferences& preferences = Preferences::instance();
    QStringList stored { StoredCartKeys::kData, StoredCartKeys::kOrderNumber, StoredCartKeys::kOrderId,
        StoredCartKeys::kKotTracking };
    stored << StoredCartKeys::all();
    preferences.update(QJsonObject(), stored);
    clearLinesAndReductions();
    // A finished order must not leave its fees or a waived service charge
    // on the next one.
    clearCharges();
    withPeer<CartOffers>("clearCart", "OffersController", [](CartOffers& o) { o.clearAllOffers(); });
    withPeer<CartCustomers>(
        "clearCart", "CustomersController", [](CartCustomers& c) { c.resetToWalkingCustomer(); });
    withPeer<ServiceSelectionController>("clearCart", "ServiceSelectionController",
        [](ServiceSelectionController& s) { s.selectService(QStringLiteral("TAKEAWAY")); });
    withPeer<CartBarcode>("clearCart", "BarcodeController", [](CartBarcode& b) { b.resetDebounce(); });
    m_kotTracking.clear();
    QPointer<CartController> self(this);
    if (auto* table = registry().find<CartTableBinding>()) {
        try {
            co_await table->updateOrderNumber(QString());
            co_await table->updateOrderId(QString());
        } catch (const std::exception& e) {
            qWarning().noquote() << QStringLiteral("clearCart: table binding failed: ")
                    + QString::fromUtf8(e.what());
        }
    } else {
        qDebug().noquote() << QStringLiteral("clearCart: TableService not available");
    }
    if (!self)
        co_return;
    emit cartChanged();
}

void CartController::startClearCart()
{
    clearCart();
}

void CartController::clearCartItems()
{
    clearLinesAndReductions();
    m_kotTracking.clear();
    withPeer<CartOffers>(
        "clearCartItems", "OffersController", [](CartOffers& o) { o.clearAllOffers(); });
    emit cartChanged();
}

void CartController::resetCartForNewTable()
{
    m_lastLoadedOrderId.clear();
    m_isLoadingOrder = false;
    m_suppressAutoSave = true;
    clearCartItems();
    m_isLoading = false;
    m_errorMessage.clear();
    m_suppressAutoSave = false;
    emit cartChanged();
}

QCoro::Task<> CartController::clearAllData()
{
    m_items.clear();
    refreshItems();
    clearDiscount();
    clearLoyaltyRedemption();
    clearCharges();
    clearRewardItems();
    clearOfferDiscounts();
    m_serverConfirmedOffers.clear();
    m_originalItems.clear();
    m_kotTracking.clear();
    withPeer<CartOffers>("clearAllData", "OffersController", [](CartOffers& o) { o.clearAllOffers(); });
    withPeer<CartCustomers>("clearAllData", "CustomersController",
        [](CartCustomers& c) { c.resetToWalkingCustomer(); });
    Preferences::instance().remove(StoredCartKeys::kKotTracking);
    emit cartChanged();
    co_return;
}
