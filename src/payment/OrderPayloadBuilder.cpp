/*
 * Turns the live checkout into the payload of one order. build() reads the context, has the cart
 * work out its item text and packaging charge, takes the figures and then fills in the keys, with
 * a confirmed split replacing the single payment method. Keys that do not apply are either sent as
 * null or left out, and the cart's charges and totals are rounded on the way in. totalText() and
 * parseTotalAmount() are the two directions of the total.
 */
#include "OrderPayloadBuilder.h"

#include "BusinessDate.h"
#include "CheckoutCart.h"
#include "CheckoutContext.h"
#include "Clock.h"
#include "MoneyRounding.h"
#include "StoreInfoManager.h"

#include <QDebug>
#include <QJsonDocument>
#include <QLocale>

#include <stdexcept>

namespace {
const QString DateFormat = QStringLiteral("yyyy-MM-dd");
const QString TimeFormat = QStringLiteral("HH:mm:ss");

// No value becomes an explicit JSON null, so the key can still be written.
QJsonValue orNull(const std::optional<qint64>& value)
{
    return value ? QJsonValue(*value) : QJsonValue();
}
}

OrderPayloadBuilder::OrderPayloadBuilder(CheckoutCart& cart, const CheckoutContext& context)
    : m_cart(cart)
    , m_context(context)
{
}

// A bound order number is enough here, while build() writes order_id only for an order the back
// office holds.
bool OrderPayloadBuilder::updatesOrder(const TableBinding& table)
{
    return table.hasServerOrder() || !table.orderNumber.isEmpty();
}

QString OrderPayloadBuilder::totalText(double total)
{
    QString text = QString::number(total, 'g', QLocale::FloatingPointShortest);
    // A whole number gets ".0", so 150 gives "150.0" and 12.5 stays as it is. A text with "e" is
    // in exponent form, and "n" catches nan and inf; a suffix would spoil these.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))
        && !text.contains(QLatin1Char('n')))
        text += QStringLiteral(".0");
    return text;
}

double OrderPayloadBuilder::parseTotalAmount(const QJsonValue& value)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isString()) {
        bool ok = false;
        // The text " 150.0 " gives 150; an empty or non-numeric text gives 0, as do a null and a
        // bool.
        const double number = value.toString().trimmed().toDouble(&ok);
        return ok ? number : 0;
    }
    return 0;
}

// Null for anything but a dine-in order, and for a seat order while seat service is on. A given
// table number decides alone: "7" gives 7, while "0" or "A1" gives null. Only without one is a
// sole known table taken; with two or more the choice would be a guess.
QJsonValue OrderPayloadBuilder::diningTableId(
    const QString& service, const TableBinding& table) const
{
    if (service != QLatin1String("DINEIN"))
        return QJsonValue();
    if (StoreInfoManager::seatServiceEnabled() && !table.seatLabel.isEmpty())
        return QJsonValue();
    if (!table.tableNumber.isEmpty()) {
        bool ok = false;
        const qint64 id = table.tableNumber.trimmed().toLongLong(&ok);
        return ok && id > 0 ? QJsonValue(id) : QJsonValue();
    }
    const QList<qint64> tables = m_context.knownTableIds();
    return tables.size() == 1 ? QJsonValue(tables.first()) : QJsonValue();
}

CheckoutPayload OrderPayloadBuilder::build(
    const OrderPayloadRequest& request, const QList<SplitPaymentLine>& confirmedSplit) const
{
    try {
        const QString service = m_context.selectedService();
        const TableBinding table = m_context.tableBinding();
        const SelectedCustomer customer = m_context.customer();
        // Read once, so the dates and times below agree even when midnight falls during the build.
        const QDateTime moment = Clock::instance().now();
        const bool updating = updatesOrder(table);
        const QByteArray items = m_cart.orderPayloadItemsJson(updating);
        const std::optional<AppliedOffers> offers = m_context.offers();
        const bool delivery = service == QLatin1String("DELIVERY");

        // This changes the cart although build() is const, and must come before figures(), which
        // would otherwise bring the charge of an earlier order type into the payload.
        m_cart.recalculatePackagingCharge(CheckoutContext::orderTypeLabel(service));
        const CartFigures cart = m_cart.figures();

        // One number for the whole payment: a split below carries the same one as transaction_no.
        QString transactionNo;
        if (request.isPaid)
            transactionNo
                = PaymentMethods::transactionNo(request.method);

        CheckoutPayload p;
        p.insert(QStringLiteral("address_id"),
            delivery ? orNull(m_context.deliveryAddressId()) : QJsonValue());
        p.insert(QStringLiteral("branch_id"), StoreInfoManager::branchId());
        p.insert(QStringLiteral("customer_id"), customer.id);
        p.insert(QStringLiteral("device_id"), StoreInfoManager::deviceId());
        // A fee left in the cart is not charged on other order types.
        p.insert(QStringLiteral("delivery_charge"),
            delivery ? MoneyRounding::round(cart.deliveryFee) : 0.0);
        if (delivery) {
            p.insert(QStringLiteral("delivery_classification"), cart.deliveryClassification);
            if (cart.deliverySpeed && !cart.deliverySpeed->isEmpty())
                p.insert(QStringLiteral("delivery_speed"), *cart.deliverySpeed);
        }
        p.insert(QStringLiteral("packing_charges"), MoneyRounding::round(cart.packagingCharge));
        if (cart.serviceCharge) {
            p.insert(QStringLiteral("service_charge_apply"), true);
            p.insert(QStringLiteral("service_charge_amount"),
                MoneyRounding::round(cart.serviceCharge->amount));
            p.insert(QStringLiteral("service_charge_tax"),
                MoneyRounding::round(cart.serviceCharge->tax));
            p.insert(QStringLiteral("service_charge_label"), cart.serviceCharge->label);
        }
        // 1800 seconds are half an hour; the text has no date, so 23:45:00 becomes 00:15:00.
        p.insert(QStringLiteral("delivery_time"),
            delivery ? QJsonValue(moment.addSecs(1800).toString(TimeFormat)) : QJsonValue());
        p.insert(QStringLiteral("dining_table_id"), diningTableId(service, table));
        // Seat fields go only with an order that has no id yet.
        if (service == QLatin1String("DINEIN") && !table.seatLabel.isEmpty()
            && table.orderId.isEmpty()) {
            p.insert(QStringLiteral("seat_screen"), table.seatScreen);
            p.insert(QStringLiteral("seat_label"), table.seatLabel);
        }
        p.insert(QStringLiteral("table_name"),
            service == QLatin1String("DINEIN") ? QJsonValue(table.tableValue) : QJsonValue());
        p.insert(QStringLiteral("discount"), MoneyRounding::round(cart.discountAmount));
        p.insert(QStringLiteral("is_advance_order"), 0);
        p.insert(QStringLiteral("items"), QString::fromUtf8(items));
        p.insert(QStringLiteral("order_type"), CheckoutContext::orderTypeCode(service));
        p.insert(QStringLiteral("source"), 15);
        // Sums of doubles carry binary dust (12.100000000000001): the back
        // office and the stored order get every amount in whole cents.
        p.insert(QStringLiteral("subtotal"), MoneyRounding::round(cart.subtotal));
        // The part of the grand total above the subtotal, rounded after the subtraction: 118 less
        // 100 gives 18.
        p.insert(
            QStringLiteral("total_tax"), MoneyRounding::round(cart.grandTotal - cart.subtotal));
        p.insert(QStringLiteral("round_off"), MoneyRounding::round(cart.roundOff()));
        // The total after offers goes as text, original_total before offers as a number.
        p.insert(
            QStringLiteral("total"), totalText(MoneyRounding::round(cart.grandTotalWithOffers)));
        p.insert(QStringLiteral("original_total"), MoneyRounding::round(cart.grandTotal));
        p.insert(QStringLiteral("order_datetime"),
            moment.toString(DateFormat + QLatin1Char(' ') + TimeFormat));
        p.insert(QStringLiteral("order_date"), moment.toString(DateFormat));
        p.insert(QStringLiteral("order_time"), moment.toString(TimeFormat));
        p.insert(QStringLiteral("business_date"),
            BusinessDate::resolve(moment,
                StoreInfoManager::posSettings().value(QStringLiteral("day_closing_time")).toString()));
        p.insert(QStringLiteral("pos_payment_method"), PaymentMethods::posCode(request.method));
        p.insert(QStringLiteral("pos_payment_note"), PaymentMethods::note(request.method));
        p.insert(QStringLiteral("payment_status"), request.isPaid ? 5 : 10);
        p.insert(QStringLiteral("order_status"), request.isDraft ? QJsonValue(34) : QJsonValue());
        p.insert(QStringLiteral("transaction_no"),
            request.isPaid ? QJsonValue(transactionNo) : QJsonValue());
        p.insert(QStringLiteral("discount_type"), cart.discountType);
        p.insert(QStringLiteral("discount_value"), cart.discountValue);
        p.insert(QStringLiteral("membership_plan_name"),
            cart.isMembershipDiscount ? QJsonValue(cart.membershipPlanName) : QJsonValue());
        p.insert(QStringLiteral("cooking_instruction"), cart.orderCookingInstruction);
        if (cart.servedByEmployeeId > 0)
            p.insert(QStringLiteral("served_by_employee_id"), cart.servedByEmployeeId);

        // A split needs two lines or more; a single line keeps the method written above. The
        // method and note are written a second time, so this block must stay after them.
        if (request.isPaid && confirmedSplit.size() >= 2) {
            p.insert(QStringLiteral("payments"),
                SplitPayment::paymentsJson(confirmedSplit, transactionNo));
            p.insert(QStringLiteral("pos_payment_method"),
                SplitPayment::methodCode(SplitPayment::dominant(confirmedSplit)));
            p.insert(QStringLiteral("pos_payment_note"), SplitPayment::note(confirmedSplit));
        }
        if (table.hasServerOrder()) {
            bool ok = false;
            const qint64 orderId = table.orderId.trimmed().toLongLong(&ok);
            // An id such as "A42" stops the build, since a payload without order_id would no
            // longer name the order it updates. Spaces around the digits are accepted.
            if (!ok)
                throw std::invalid_argument(
                    ("bound order id is not a whole number: " + table.orderId).toStdString());
            p.insert(QStringLiteral("order_id"), orderId);
        }
        if (offers) {
            if (!offers->appliedOfferIds.isEmpty()) {
                QJsonArray ids;
                for (const qint64 id : offers->appliedOfferIds)
                    ids.append(id);
                p.insert(QStringLiteral("offer_ids"), ids);
            }
            if (offers->totalOfferDiscount > 0)
                p.insert(QStringLiteral("total_offer_discount"),
                    MoneyRounding::round(offers->totalOfferDiscount));
        }
        // Points whose redemption has an error are left out.
        if (cart.loyaltyRedeemPoints > 0 && cart.loyaltyRedeemError.isEmpty())
            p.insert(QStringLiteral("loyalty_points_used"), cart.loyaltyRedeemPoints);
        return p;
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("=== Error Creating Order Payload ===")
                             << QString::fromUtf8(e.what());
        // Logged here and passed on unchanged, so the caller still sees the exception's own type.
        throw;
    }
}
