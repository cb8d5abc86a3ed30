/*
 * Keeps the order type of the sale being built and, for a delivery, the address, speed, weight and
 * last fee quote. selectService is the full switch: it drops items the new type can't sell, sets
 * the type, then updates table, delivery and packaging state. Fee quotes all go through
 * fetchDeliveryFeeQuote, started by a new address, speed or packaging weight, or by a delayed
 * timer after cart edits. A sequence number lets only the newest request write its answer into
 * this object and the cart. The cart and the other peers are looked up in the registry and may be
 * absent.
 */
#include "ServiceSelectionController.h"

#include "AppSnackbar.h"
#include "CartController.h"
#include "CartPeers.h"
#include "Clock.h"
#include "DeviceController.h"
#include "OrderStates.h"
#include "Preferences.h"
#include "ServiceRegistry.h"
#include "StoreInfoManager.h"

#include <QDebug>

#include <limits>

namespace {

// The fallback when the store info narrows nothing. "POS" is not among them: it has a code and a
// name, but enabledOrderTypes does not return it.
const QStringList kAllTypes { QStringLiteral("DELIVERY"), QStringLiteral("TAKEAWAY"),
    QStringLiteral("DINEIN") };
}

ServiceSelectionController::ServiceSelectionController(QObject* parent)
    : QObject(parent)
{
}

// The waiting timer's lambda uses this object, so it is cancelled here too, for the case where
// onClose was not called.
ServiceSelectionController::~ServiceSelectionController()
{
    Clock::instance().cancel(m_requoteTimer);
}

// Looked up on each call and not stored, so callers must test the result for null.
CartController* ServiceSelectionController::cart() const
{
    return registry().find<CartController>();
}

void ServiceSelectionController::onInit()
{
    // The cart has to be registered before onInit runs. Without it no connection is made, and
    // later edits of the cart start no re-quote.
    if (auto* cart = this->cart())
        connect(cart, &CartController::itemsChanged, this, &ServiceSelectionController::scheduleRequote);
    const QStringList enabled = enabledOrderTypes();
    const QString takeaway = QStringLiteral("TAKEAWAY");
    // Takeaway is preferred wherever it is offered; a salon, which offers only "DINEIN", starts
    // there. No changed signal is sent from here.
    m_orderType = enabled.isEmpty() || enabled.contains(takeaway) ? takeaway : enabled.first();
}

void ServiceSelectionController::onClose()
{
    Clock::instance().cancel(m_requoteTimer);
    m_requoteTimer = 0;
    qDebug().noquote() << QStringLiteral("[ServiceSelection] closed");
}

// Runs on every change of the cart's items. The old timer is cancelled before the conditions are
// tested, so a quote that was waiting also goes when the cart becomes empty or the fee turns
// manual. Edits at 0, 200 and 400 ms lead to one request, at about 900 ms.
void ServiceSelectionController::scheduleRequote()
{
    Clock::instance().cancel(m_requoteTimer);
    m_requoteTimer = 0;
    auto* cart = this->cart();
    if (m_orderType != QLatin1String("DELIVERY") || !cart || cart->items().isEmpty()
        || !m_deliveryAddressId || cart->isManualDeliveryFee())
        return;
    const qint64 addressId = *m_deliveryAddressId;
    m_requoteTimer = Clock::instance().schedule(kRequoteDelayMs, this, [this, addressId] {
        // Set to 0 before the fetch, so the field holds an id only while a timer is waiting.
        m_requoteTimer = 0;
        fetchDeliveryFeeQuote(addressId);
    });
}

void ServiceSelectionController::setOrderType(const QString& type)
{
    // Writing the same type again sends no signal, so bound views are not refreshed for nothing.
    if (type == m_orderType)
        return;
    m_orderType = type;
    emit changed();
}

int ServiceSelectionController::codeOf(const QString& key)
{
    if (key == QLatin1String("DELIVERY"))
        return 5;
    if (key == QLatin1String("POS"))
        return 15;
    if (key == QLatin1String("DINEIN"))
        return 20;
    // Takeaway's own code doubles as the answer for an unknown key, so a mistyped key passes as
    // takeaway without an error.
    return 10;
}

QString ServiceSelectionController::serviceKeyOf(const QString& key)
{
    if (key == QLatin1String("DELIVERY"))
        return QStringLiteral("delivery");
    if (key == QLatin1String("DINEIN"))
        return QStringLiteral("dine_in");
    // "POS" also ends here: it has its own code in codeOf but shares takeaway's service key.
    return QStringLiteral("takeaway");
}

QString ServiceSelectionController::orderTypeName(const QString& key)
{
    if (key == QLatin1String("DELIVERY"))
        return QStringLiteral("Delivery");
    if (key == QLatin1String("POS"))
        return QStringLiteral("POS");
    if (key == QLatin1String("DINEIN"))
        return QStringLiteral("Dine In");
    return QStringLiteral("Takeaway");
}

int ServiceSelectionController::orderTypeValue() const
{
    return codeOf(m_orderType);
}

QString ServiceSelectionController::orderTypeLabel() const
{
    return serviceKeyOf(m_orderType);
}

// The outlet type decides first and the stored order-type flags only after it, so a salon stays
// dine-in whatever its flags say. The result is never empty, which lets callers use first().
QStringList ServiceSelectionController::enabledOrderTypes() const
{
    const QString outlet = StoreInfoManager::outletType();
    if (outlet == QLatin1String("salon"))
        return { QStringLiteral("DINEIN") };
    static const QStringList takeawayOnly { "apparel", "dry_fruit_shop", "grocery_store",
        "electronics_store" };
    if (takeawayOnly.contains(outlet))
        return { QStringLiteral("TAKEAWAY") };
    const auto info = DeviceController(Preferences::instance()).getStoreInfo();
    // With no store info or no flags in it, nothing is known to be switched off, so all three
    // types are offered.
    if (!info || !info->orderTypes)
        return kAllTypes;
    const QMap<QString, bool>& types = *info->orderTypes;
    QStringList enabled;
    // A flag that is absent counts as on; only an explicit false removes a type. {"delivery":
    // false} leaves TAKEAWAY and DINEIN.
    if (types.value(QStringLiteral("delivery"), true))
        enabled << QStringLiteral("DELIVERY");
    if (types.value(QStringLiteral("takeaway"), true))
        enabled << QStringLiteral("TAKEAWAY");
    if (types.value(QStringLiteral("dine_in"), true))
        enabled << QStringLiteral("DINEIN");
    // The selling screen asks many times a second: say the types when they change.
    if (m_saidTypes.isNew(enabled))
        qDebug().noquote() << QStringLiteral("[ServiceSelection] enabled order types: ") + enabled.join(u',');
    // Three false flags would leave nothing to sell with, so they give the full list instead.
    return enabled.isEmpty() ? kAllTypes : enabled;
}

// Changes the type directly, without selectService's item check, discount reset or navigation. A
// selected "POS" is moved as well, since it is not in the enabled list. The signal is sent even
// when the selection stays, because the list of types itself may have changed.
void ServiceSelectionController::refreshEnabledOrderTypes()
{
    const QStringList enabled = enabledOrderTypes();
    if (!enabled.isEmpty() && !enabled.contains(m_orderType)) {
        const QString takeaway = QStringLiteral("TAKEAWAY");
        m_orderType = enabled.contains(takeaway) ? takeaway : enabled.first();
        qDebug().noquote() << QStringLiteral("[ServiceSelection] order type now ") + m_orderType;
    }
    emit changed();
}

// The order of steps matters. Ineligible items leave first, then the type is stored, then the
// branch for that type runs, and the packaging charge comes last because it reads the stored type.
// Selecting the current type again still runs all of it, including the discount reset.
void ServiceSelectionController::selectService(
    const QString& type, bool navigateToTables, bool skipOrderFetch)
{
    // The cart's reset asks for takeaway again after every sale: say only a change.
    if (type != m_orderType)
        qDebug().noquote() << QStringLiteral("[ServiceSelection] select ") + type;
    CartController* cart = this->cart();
    if (cart && !cart->items().isEmpty()) {
        // The new type's code is passed in because m_orderType still holds the old type at this
        // point.
        const QStringList removed = cart->validateAndRemoveIneligibleItemsForOrderType(codeOf(type));
        if (!removed.isEmpty()) {
            // The notice names three items at most: five removed items read "A, B, C and 2 more".
            QString names = removed.mid(0, 3).join(QStringLiteral(", "));
            if (removed.size() > 3)
                names += QStringLiteral(" and %1 more").arg(removed.size() - 3);
            AppSnackbar::instance().showTitled(QStringLiteral("warning"), QStringLiteral("Items Removed"),
                QStringLiteral("The following items are not available for ") + orderTypeName(type)
                    + QStringLiteral(" and have been removed from cart:\n") + names,
                kItemsRemovedNoticeMs);
        }
    }
    m_orderType = type;
    if (cart)
        cart->clearDiscount();
    if (type == QLatin1String("DINEIN")) {
        auto* table = registry().find<CartTableBinding>();
        const QString orderId = table ? table->orderId() : QString();
        // A table counts as active only with a real order behind it: an id that is neither empty
        // nor "0", not yet paid and not yet delivered.
        const bool active = table && !orderId.isEmpty() && orderId != QLatin1String("0")
            && table->paymentStatus() != PaymentStatus::Paid && !table->isDelivered();
        qDebug().noquote() << QStringLiteral("[ServiceSelection] dine-in, bound order \"%1\", active %2")
                                  .arg(orderId)
                                  .arg(active);
        auto* navigator = registry().find<CartNavigator>();
        // An active order rules out navigation even when the caller asked for it; its details are
        // fetched instead, unless skipOrderFetch is set. With seat service on, the picker opens
        // only while no seat is bound, and the table list is not used.
        if (navigateToTables && !active) {
            if (StoreInfoManager::seatServiceEnabled()) {
                if (navigator && !(table && table->hasSeat()))
                    navigator->showSeatPicker();
            } else if (navigator) {
                navigator->openRoute(QStringLiteral("/tables-list"));
            }
        } else if (active && !skipOrderFetch && cart) {
            bool whole = false;
            // toLongLong leaves the flag false for text that is not a whole number, so such an id
            // is logged and not sent as order 0.
            const qint64 id = orderId.toLongLong(&whole);
            if (whole)
                cart->fetchOrderDetails(id);
            else
                qDebug().noquote() << QStringLiteral("[ServiceSelection] order id is not a number: ") + orderId;
        }
    } else if (type == QLatin1String("DELIVERY")) {
        // Each switch to delivery starts without an address. The automatic fee stays 0 until
        // setDeliveryAddress brings a quote, while a fee typed by hand is kept.
        m_deliveryAddress.reset();
        m_deliveryAddressLabel.reset();
        m_deliveryAddressId.reset();
        if (cart && !cart->isManualDeliveryFee())
            cart->setAutoDeliveryFee(0);
    } else if (type != QLatin1String("TAKEAWAY")) {
        // Reached by keys outside the three offered types, such as "POS". Takeaway and dine-in
        // leave the old address fields in place; the checks on m_orderType keep them from being
        // quoted.
        resetServiceData();
    }
    // Must come after m_orderType is set, since orderTypeLabel is derived from it.
    if (cart)
        cart->recalculatePackagingCharge(orderTypeLabel());
    emit changed();
    // The menu is looked up when the timer fires, not now, so one that is not registered by then
    // is simply skipped.
    Clock::instance().schedule(kMenuRefilterDelayMs, this, [] {
        if (auto* menu = registry().find<CartMenu>())
            menu->filterProductsByCategory();
    });
}

// Clears the address fields and the discount, but not the speed, the weight or the last quote;
// clearDeliveryAddress does those. It sends no signal, as selectService does so afterwards.
void ServiceSelectionController::resetServiceData()
{
    m_deliveryAddress.reset();
    m_deliveryAddressLabel.reset();
    m_deliveryAddressId.reset();
    if (auto* cart = this->cart())
        cart->clearDiscount();
    qDebug().noquote() << QStringLiteral("[ServiceSelection] delivery data reset");
}

// Goes through selectService so that the packaging charge and the menu follow the change to
// takeaway, which setting the key alone would not do.
void ServiceSelectionController::resetToDinein()
{
    qDebug().noquote() << QStringLiteral("[ServiceSelection] back to takeaway after the order");
    if (auto* cart = this->cart())
        cart->clearDiscount();
    selectService(QStringLiteral("TAKEAWAY"));
}

// The speed named in the last answer. It can differ from m_requestedSpeed while a request is under
// way or when the answer names another speed.
std::optional<QString> ServiceSelectionController::selectedDeliverySpeed() const
{
    return m_shippingInfo ? m_shippingInfo->selectedSpeed : std::nullopt;
}

std::optional<DeliverySpeedQuote> ServiceSelectionController::surfaceQuote() const
{
    return m_shippingInfo ? m_shippingInfo->surface : std::nullopt;
}

std::optional<DeliverySpeedQuote> ServiceSelectionController::airQuote() const
{
    return m_shippingInfo ? m_shippingInfo->air : std::nullopt;
}

// True from a quoted weight of 2.0 kg: 1.9 does not ask, 2.0 does. Once a packaging weight has
// been entered it stays true, so the entry can still be changed if a later quote comes out
// lighter.
bool ServiceSelectionController::needsPackagingWeightPrompt() const
{
    return m_orderType == QLatin1String("DELIVERY")
        && ((m_quotedWeightKg && *m_quotedWeightKg >= 2.0) || m_packagingWeightGrams.has_value());
}

void ServiceSelectionController::setDeliveryAddress(
    const QString& address, qint64 addressId, const QString& label)
{
    // The type must be "DELIVERY" before the address is set. The other order would lose the
    // address anyway, because selecting delivery clears it.
    if (m_orderType != QLatin1String("DELIVERY"))
        return;
    m_deliveryAddress = address;
    m_deliveryAddressLabel = label;
    m_deliveryAddressId = addressId;
    qDebug().noquote() << QStringLiteral("[ServiceSelection] delivery address %1 (%2)").arg(addressId).arg(label);
    // Listeners see the new address at once; the fee follows with a second signal when the quote
    // arrives.
    emit changed();
    if (auto* cart = this->cart(); cart && !cart->isManualDeliveryFee())
        fetchDeliveryFeeQuote(addressId);
}

// Also forgets the requested speed and the entered weight, so the next address is not quoted with
// the previous one's choices.
void ServiceSelectionController::clearDeliveryAddress()
{
    m_deliveryAddress.reset();
    m_deliveryAddressLabel.reset();
    m_deliveryAddressId.reset();
    m_packagingWeightGrams.reset();
    m_quotedWeightKg.reset();
    m_requestedSpeed.reset();
    m_shippingInfo.reset();
    if (auto* cart = this->cart())
        cart->setDeliverySpeed(std::nullopt);
    qDebug().noquote() << QStringLiteral("[ServiceSelection] delivery address cleared");
    emit changed();
}

void ServiceSelectionController::selectDeliverySpeed(const QString& speed)
{
    if (speed != QLatin1String("air") && speed != QLatin1String("surface"))
        return;
    // Both must match to skip the request. If the last answer came back with another speed,
    // choosing the same one again asks anew.
    if (m_requestedSpeed == speed && selectedDeliverySpeed() == speed)
        return;
    // Kept even without an address, so that the first quote for a later address already asks for
    // this speed.
    m_requestedSpeed = speed;
    emit changed();
    if (!m_deliveryAddressId)
        return;
    // An explicit choice of speed takes the cart back to the automatic fee before quoting; a new
    // address or a cart edit leaves a manual fee alone.
    if (auto* cart = this->cart())
        cart->useAutoDeliveryFee();
    fetchDeliveryFeeQuote(*m_deliveryAddressId);
}

// Without an address the weight only waits in the field and goes out with the next quote.
void ServiceSelectionController::setPackagingWeightGrams(int grams)
{
    m_packagingWeightGrams = grams;
    emit changed();
    if (m_deliveryAddressId)
        fetchDeliveryFeeQuote(*m_deliveryAddressId);
}

// Callers here drop the returned task: a QCoro task starts at once and runs on without it.
// Failures are therefore caught inside, since no one awaits them. A failed request changes
// nothing, so the previous quote and fee stay.
QCoro::Task<> ServiceSelectionController::fetchDeliveryFeeQuote(qint64 addressId)
{
    auto* offers = registry().find<CartOffers>();
    // A queued address (id below the int range) has no back-office record to price.
    if (!offers || addressId < std::numeric_limits<int>::min()
        || addressId > std::numeric_limits<int>::max())
        co_return;
    // Taken before the wait. With requests 1 and 2 both under way the member holds 2, so answer 1
    // fails the comparison below and is dropped, whichever arrives first.
    const quint64 sequence = ++m_quoteSequence;
    // The controller can be destroyed during the wait, so no member may be touched before this
    // pointer has been tested.
    QPointer<ServiceSelectionController> self(this);
    std::optional<QJsonObject> answer;
    try {
        auto request = offers->fetchDeliveryFeeQuote(
            static_cast<int>(addressId), m_requestedSpeed, orderTypeValue(), m_packagingWeightGrams);
        answer = co_await request;
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("[ServiceSelection] delivery quote failed: ")
                + QString::fromUtf8(e.what());
        co_return;
    }
    if (!self)
        co_return;
    // A later request owns the fee now.
    if (sequence != m_quoteSequence) {
        qDebug().noquote() << QStringLiteral("[ServiceSelection] stale delivery quote dropped");
        co_return;
    }
    // An empty answer clears the last quote and its weight, and so may also withdraw the packaging
    // prompt.
    m_shippingInfo = answer ? std::optional<ShippingInfo>(ShippingInfo::fromJson(*answer)) : std::nullopt;
    m_quotedWeightKg = m_shippingInfo ? m_shippingInfo->totalWeightKg : std::nullopt;
    // An answer without a numeric rate leaves the cart's fee, classification and speed as they
    // were; a missing price must not turn into a free delivery.
    if (m_shippingInfo && m_shippingInfo->rate) {
        if (auto* cart = this->cart()) {
            cart->setAutoDeliveryFee(*m_shippingInfo->rate);
            cart->setDeliveryClassification(m_shippingInfo->deliveryClassification);
            cart->setDeliverySpeed(m_shippingInfo->selectedSpeed);
        }
    }
    emit changed();
}
