// Coupons typed by the cashier and the delivery quote of the cart.
#include "OffersController.h"

#include "CartController.h"
#include "StoreInfoManager.h"

#include <QDebug>

#include <stdexcept>

namespace {
// Turns a coupon code into an applied cart offer, and asks the cart analysis for a delivery quote.
// Both paths send the lines built by prepareCartItemsForAnalysis and keep standard exceptions to
// themselves: the coupon path shows a notice, the quote path logs and returns nothing. An applied
// coupon's code is kept in m_coupons, which the re-analysis later reads to tell the cashier about
// coupons that fell away.
const QString kCouponTag = QStringLiteral("[OffersController] ");

// Keeps a missing field apart from a malformed one: missing or null gives no value, so the
// caller's default applies, while another JSON kind throws. A discount_amount sent as the text
// "50" is thus an error and not a discount of 0.
template <class Read>
auto couponField(const QJsonObject& data, const char* key, QJsonValue::Type type, Read read)
    -> std::optional<decltype(read(QJsonValue()))>
{
    const QJsonValue v = data.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (v.type() != type)
        throw std::invalid_argument(std::string("coupon \"") + key + "\" has another kind");
    return read(v);
}
}

// Fills the gaps from the code: id 9 and discount_amount 50 with code TEA give the name "Coupon:
// TEA", the type "coupon" and savings and total benefit of 50.
CartOffer OffersController::offerFromCouponData(const QJsonObject& data, const QString& code)
{
    auto text = [](const QJsonValue& v) { return v.toString(); };
    auto number = [](const QJsonValue& v) { return v.toDouble(); };
    CartOffer offer;
    offer.id = couponField(data, "id", QJsonValue::Double, [](const QJsonValue& v) {
        return v.toInteger();
    }).value_or(0);
    offer.name = couponField(data, "name", QJsonValue::String, text)
                     .value_or(QStringLiteral("Coupon: ") + code);
    offer.type = couponField(data, "type", QJsonValue::String, text).value_or(QStringLiteral("coupon"));
    offer.savingsAmount = couponField(data, "discount_amount", QJsonValue::Double, number).value_or(0);
    offer.totalBenefit = offer.savingsAmount;
    offer.displayText = couponField(data, "display_text", QJsonValue::String, text)
                            .value_or(QStringLiteral("COUPON APPLIED"));
    offer.userMessage = QStringLiteral("Coupon ") + code + QStringLiteral(" applied successfully");
    offer.stackable = true;
    return offer;
}

QCoro::Task<> OffersController::validateCoupon(QString code)
{
    // Refused before the loading state is set, so this return has nothing to reset.
    if (code.trimmed().isEmpty()) {
        notify(QStringLiteral("error"), QStringLiteral("Invalid Coupon"),
            QStringLiteral("Please enter a valid coupon code"));
        co_return;
    }
    QPointer<OffersController> self(this);
    setLoading(true);
    try {
        CartController* cart = this->cart();
        if (!cart)
            throw std::runtime_error("no cart");
        const QList<QJsonObject> items = prepareCartItemsForAnalysis(cart->items());
        // With no customer selected the walk-in id is sent, so coupons can be checked for unnamed
        // customers too.
        auto asking = m_service.validateCoupon(code.trimmed(),
            selectedCustomerId().value_or(OffersService::kWalkInCustomerId), items, cart->saleAmount());
        const ApiResponse answer = co_await std::move(asking);
        if (!self)
            co_return;
        // A success without data counts as a refusal, as there is no offer to build; the cashier
        // sees the answer's own message.
        if (!answer.success || !answer.data || answer.data->isNull() || answer.data->isUndefined()) {
            notify(QStringLiteral("error"), QStringLiteral("Invalid Coupon"), answer.message);
        } else {
            if (!answer.data->isObject())
                throw std::invalid_argument("coupon data is no object");
            const CartOffer coupon = offerFromCouponData(answer.data->toObject(), code);
            auto applying = applyQuietly(coupon);
            co_await std::move(applying);
            if (!self)
                co_return;
            // Applying may end without the offer in place. Recording the code regardless would
            // make the next analysis announce the removal of a coupon that was never on the cart.
            if (isApplied(coupon.id))
                m_coupons.insert(coupon.id, code.trimmed());
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << kCouponTag + QStringLiteral("Coupon validation failed: ")
                + QString::fromUtf8(e.what());
        // The log line above uses no member, but the notice does, so the check has to stand
        // between them.
        if (!self)
            co_return;
        notify(QStringLiteral("error"), QStringLiteral("Error"),
            QStringLiteral("Failed to validate coupon. Please try again."));
    }
    // Reached after success, refusal and failure alike; only a destroyed controller leaves
    // earlier.
    setLoading(false);
}

QCoro::Task<std::optional<QJsonObject>> OffersController::fetchDeliveryFeeQuote(int addressId,
    std::optional<QString> speed, int orderTypeCode, std::optional<int> packagingWeightGrams)
{
    try {
        CartController* cart = this->cart();
        if (!cart || cart->items().isEmpty())
            co_return std::nullopt;
        CartAnalysisExtras extras;
        extras.orderType = orderTypeCode;
        extras.addressId = addressId;
        // Without a packaging weight the field keeps the default of CartAnalysisExtras.
        if (packagingWeightGrams)
            extras.packagingWeightGrams = *packagingWeightGrams;
        extras.deliverySpeed = speed;
        // The same call as the cart's analysis, used here for its shipping part alone: the offers
        // in the answer are ignored and the cart is not written.
        auto asking = m_service.analyzeCart(StoreInfoManager::branchId(), selectedCustomerId(),
            prepareCartItemsForAnalysis(cart->items()), extras);
        // After this wait only locals are used, which is why no QPointer guards it; a later line
        // that touches a member would need one.
        const std::optional<CartAnalysisResponse> answer = co_await std::move(asking);
        // The conditional makes a temporary optional, and binding it to a const reference keeps it
        // alive to the end of the block.
        const auto& shipping = answer ? answer->data.shipping : std::nullopt;
        if (shipping && shipping->serviceable && shipping->rate) {
            qInfo().noquote() << kCouponTag
                    + QStringLiteral("Delivery quote %1 by %2 (%3)")
                          .arg(*shipping->rate)
                          .arg(shipping->provider, shipping->deliveryClassification);
            // The caller gets the shipping JSON itself; the parsed fields only decide whether
            // there is a quote.
            co_return answer->data.shippingJson;
        }
        qInfo().noquote() << kCouponTag + QStringLiteral("No delivery quote: ")
                + (shipping ? shipping->message.value_or(QStringLiteral("not serviceable"))
                            : QStringLiteral("no shipping data"));
    } catch (const std::exception& e) {
        qWarning().noquote() << kCouponTag + QStringLiteral("Delivery quote failed: ")
                + QString::fromUtf8(e.what());
    }
    // Shared end for an unserviceable address, a missing rate, no shipping data and a failed call;
    // only the log tells them apart.
    co_return std::nullopt;
}
