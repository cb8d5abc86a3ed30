/*
 * Decides whether an order may go on to payment. The function from checkoutValidator collects the
 * lines, item count and subtotal of the registered cart and hands them to validateCheckout, which
 * adds the customer, the branch and the applied offers, asks OffersService and reads the answer.
 * Anything that keeps the check from being made, an exception included, ends in a warning or log
 * line and true. False comes from one place alone, after the reason has been shown.
 */
#include "CartOffersManager.h"

#include "ApiService.h"
#include "AppSnackbar.h"
#include "CartController.h"
#include "CustomersController.h"
#include "NetworkConnectivityService.h"
#include "OffersController.h"
#include "OffersService.h"
#include "ServiceRegistry.h"
#include "StoreInfoManager.h"

#include <QDebug>
#include <QJsonArray>

#include <stdexcept>

namespace {
const QString kCheckoutTag = QStringLiteral("[CartOffersManager] ");

OffersService& checkoutOffersService()
{
    // Made on first use and kept for the process, with its own client.
    static ApiService api;
    // Statics are destroyed in reverse order of construction, so the client declared first
    // outlives the service built on it.
    static OffersService service(api);
    return service;
}

bool checkoutIsInventoryEntry(const QJsonValue& entry)
{
    // The comparison is exact, so a reason in other words or other letter case counts as a refusal
    // that is not about stock. So does an entry that is not an object.
    return entry.isObject()
        && entry.toObject().value(QLatin1String("reason")).toVariant().toString()
        == QLatin1String("Insufficient inventory");
}
}

QCoro::Task<bool> CartOffersManager::validateCheckout(QList<QJsonObject> items,
    std::function<void(const QString&)> onError, int totalItems, double subtotal)
{
    try {
        ServiceRegistry& registry = ServiceRegistry::instance();
        // When no connectivity service is registered, the check goes ahead as if online.
        if (auto* network = registry.find<NetworkConnectivityService>(); network && !network->isConnected()) {
            AppSnackbar::instance().warning(
                QStringLiteral("Creating offline order - will sync when internet is available"));
            co_return true;
        }
        qint64 customerId = OffersService::kWalkInCustomerId;
        if (auto* customers = registry.find<CustomersController>()) {
            customerId = customers->getSelectedCustomerId();
            qDebug().noquote() << kCheckoutTag + QStringLiteral("Checkout for ")
                    + customers->getSelectedCustomerName();
        }
        // Both stay unset without an OffersController. With one but nothing applied,
        // getOrderPayloadData returns an empty object, so applied stays unset while the discount
        // is still sent.
        std::optional<QJsonArray> applied;
        std::optional<double> discount;
        if (auto* offers = registry.find<OffersController>()) {
            const QJsonObject data = offers->getOrderPayloadData();
            if (data.value(QLatin1String("applied_offer_ids")).isArray()) {
                QJsonArray list;
                // The service gets objects, not bare ids: [7, 9] becomes [{"id": 7}, {"id": 9}].
                for (const QJsonValue& id : data.value(QLatin1String("applied_offer_ids")).toArray())
                    list.append(QJsonObject { { QStringLiteral("id"), id } });
                applied = list;
            }
            discount = offers->totalDiscount();
        }
        auto asking = checkoutOffersService().checkCheckout(applied, StoreInfoManager::branchId(),
            customerId, items, totalItems, subtotal, discount);
        const OffersService::CheckoutAnswer checked = co_await std::move(asking);
        const ApiResponse& answer = checked.response;
        if (answer.success)
            co_return true;
        // Tested before judged, so a lost connection gets its own warning and not the general one
        // at the end.
        if (answer.isConnectivityError) {
            AppSnackbar::instance().warning(QStringLiteral(
                "Slow connection - order will be saved and synced when the internet is stable"));
            co_return true;
        }
        // Only the back office's own verdict stops a sale; it checks the
        // order again when it arrives.
        if (!checked.judged)
            throw std::runtime_error(("checkout not judged: " + answer.message).toStdString());
        QString reason = answer.message;
        // An answer without data, or whose errors are not an array, gives an empty list here, and
        // the answer's own message stays the reason.
        const QJsonArray errors = answer.data && answer.data->isObject()
            ? answer.data->toObject().value(QLatin1String("errors")).toArray()
            : QJsonArray();
        if (!errors.isEmpty()) {
            // The first entry that is not about stock decides. A stock entry followed by "Offer
            // expired" refuses the sale with "Offer expired"; two stock entries let it go on.
            const auto other = std::find_if_not(errors.cbegin(), errors.cend(), checkoutIsInventoryEntry);
            if (other == errors.cend()) {
                AppSnackbar::instance().warning(
                    QStringLiteral("Some items have insufficient inventory but order will proceed"));
                co_return true;
            }
            const QJsonValue why = other->toObject().value(QLatin1String("reason"));
            // An entry that is not an object, or that has no reason, still refuses the sale, under
            // the fixed text.
            reason = other->isObject() && !why.isUndefined() && !why.isNull()
                ? why.toVariant().toString()
                : QStringLiteral("Checkout validation failed");
        }
        AppSnackbar::instance().error(reason);
        // Calling an empty std::function throws, and the catch below would then let a refused sale
        // go on; hence the test.
        if (onError)
            onError(reason);
        co_return false;
    } catch (const std::exception& e) {
        qWarning().noquote() << kCheckoutTag + QStringLiteral("Checkout validation error: ")
                + QString::fromUtf8(e.what());
    }
    // Reached only after an exception, since every path through the try block returns.
    AppSnackbar::instance().warning(QStringLiteral("Unable to validate checkout completely. Order will proceed."));
    co_return true;
}

std::function<QCoro::Task<bool>()> CartOffersManager::checkoutValidator()
{
    // The lambda captures nothing and looks the cart up when it runs, so it can be kept for long
    // and still check the lines as they are at payment.
    return []() -> QCoro::Task<bool> {
        QList<QJsonObject> items;
        int totalItems = 0;
        double subtotal = 0;
        try {
            auto* cart = ServiceRegistry::instance().find<CartController>();
            if (!cart)
                throw std::runtime_error("no cart");
            const OrderPayloadItems payload = cart->getOrderPayloadItems(true);
            // Lines that cannot be built are treated like a missing cart: the reason is logged and
            // the sale goes on unchecked.
            if (!payload.ok())
                throw std::runtime_error(payload.error->toStdString());
            for (const QCborMap& item : payload.items)
                items << item.toJsonObject();
            totalItems = cart->totalItemCount();
            subtotal = cart->totalAmount();
        } catch (const std::exception& e) {
            qWarning().noquote() << kCheckoutTag + QStringLiteral("Checkout items unavailable: ")
                    + QString::fromUtf8(e.what());
            AppSnackbar::instance().warning(
                QStringLiteral("Unable to validate checkout completely. Order will proceed."));
            co_return true;
        }
        // No onError is given; validateCheckout has already shown the reason by the time it
        // returns false.
        auto validating = validateCheckout(items, {}, totalItems, subtotal);
        const bool valid = co_await std::move(validating);
        co_return valid;
    };
}
