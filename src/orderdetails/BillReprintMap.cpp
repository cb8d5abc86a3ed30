/*
 * Turns an order into the flat map of texts, numbers and lists from which its bill is printed
 * again. build fills the map from top to bottom: shop, order numbers, customer, item lines, taxes,
 * discounts, stored charges, payment and pre-order fields. The small helpers decide how an absent
 * value appears, and the larger ones make one nested part each. Results of ReceiptDataHelper and
 * ReprintReceiptBuilder are merged in on the way, and since a later insert replaces an earlier one
 * under the same key, the order of the steps matters. Nothing is kept between calls; store details
 * come from StoreInfoManager.
 */
#include "BillReprintMap.h"

#include "OrderInfoRows.h"
#include "OrderItemRows.h"
#include "OrderNumbers.h"
#include "OrderStates.h"
#include "ReceiptDataHelper.h"
#include "ReceiptUtils.h"
#include "ReprintReceiptBuilder.h"
#include "StoreInfoManager.h"
#include "VariantRead.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
QString billText(const std::optional<QString>& value)
{
    return value.value_or(QString());
}

// Empty text counts as missing here, unlike in billText, where just an absent value is replaced.
QString billNonEmpty(const std::optional<QString>& value, const QString& fallback)
{
    return value && !value->isEmpty() ? *value : fallback;
}

// An absent value becomes an invalid QVariant, which a reader can tell apart from an empty text;
// use billText where the bill needs a text in any case.
QVariant billOptional(const std::optional<QString>& value)
{
    return value ? QVariant(*value) : QVariant();
}

// The number keeps its own type inside the QVariant, and an absent one stays invalid instead of
// turning into 0.
template <typename T> QVariant billNumber(const std::optional<T>& value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

QVariantList billObjects(const QList<QJsonObject>& list)
{
    QVariantList out;
    for (const QJsonObject& o : list)
        out << o.toVariantMap();
    return out;
}

// Null, undefined and any other value that is not an array give an empty list, so callers can loop
// or test isEmpty without looking at the type first.
QVariantList billListOrEmpty(const QJsonValue& value)
{
    return value.isArray() ? value.toArray().toVariantList() : QVariantList();
}

// The item fields ReprintReceiptBuilder reads, under their order keys.
QVariantMap billLineFields(const orderdetails::OrderItem& item)
{
    // A key is present just when the order has the field, so "not stated" is not mixed up with
    // false, 0 or an empty text.
    QVariantMap m;
    if (item.taxPricingType)
        m.insert(QStringLiteral("tax_pricing_type"), *item.taxPricingType);
    if (item.isInclusiveTax)
        m.insert(QStringLiteral("is_inclusive_tax"), *item.isInclusiveTax);
    if (item.taxName)
        m.insert(QStringLiteral("tax_name"), *item.taxName);
    if (item.taxRate)
        m.insert(QStringLiteral("tax_rate"), *item.taxRate);
    if (item.taxCurrencyAmount)
        m.insert(QStringLiteral("tax_currency_amount"), *item.taxCurrencyAmount);
    if (item.totalCurrencyPrice)
        m.insert(QStringLiteral("total_currency_price"), *item.totalCurrencyPrice);
    if (item.totalWithoutTaxCurrencyPrice)
        m.insert(QStringLiteral("total_without_tax_currency_price"), *item.totalWithoutTaxCurrencyPrice);
    return m;
}

// Numbers and booleans are put into text as well, so a quantity of 2 and one of "2" both read as
// "2". Null and missing keys give an empty text, and so do arrays and objects, which have no text
// form.
QString billMapText(const QJsonObject& map, const char* key)
{
    const QJsonValue v = map.value(QLatin1String(key));
    if (v.isNull() || v.isUndefined())
        return {};
    return v.isString() ? v.toString() : v.toVariant().toString();
}

// Accepts a number or a text that is a number as a whole: " 2.5 " gives 2.5, while "2 pcs" and
// "1,234" give none, as do booleans and null. None differs from 0, which lets callers skip what
// they cannot read.
std::optional<double> billReadNumber(const QJsonValue& v)
{
    if (v.isDouble())
        return v.toDouble();
    if (v.isString()) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok)
            return d;
    }
    return std::nullopt;
}

// "2 x Coke", "1.5 x Coke (Large)", "Coke".
QString billComboComponent(const QJsonObject& c)
{
    // A display label is taken as it stands; the variation is added in brackets just when the name
    // has to be put together from the component's own fields.
    QString name = billMapText(c, "display_label");
    if (name.isEmpty()) {
        name = billMapText(c, "component_item_name");
        const QString variation = billMapText(c, "component_variation_name");
        if (!variation.isEmpty())
            name += QStringLiteral(" (") + variation + QLatin1Char(')');
    }
    // Whole quantities print without decimals and others with one, so 2 gives "2 x " and 0.33
    // gives "0.3 x ". Without a readable quantity the name stands alone.
    if (const auto quantity = billReadNumber(c.value(QStringLiteral("quantity")))) {
        const auto whole = VariantRead::exactInteger(*quantity);
        name = (whole ? QString::number(*whole) : QString::number(*quantity, 'f', 1))
            + QStringLiteral(" x ") + name;
    }
    return name;
}

// Joins three sources into one list, in printing order: the extras of the item, the selections of
// its combo groups, then its combo components.
QVariantList billExtras(const orderdetails::OrderItem& item)
{
    QVariantList out;
    // Entries without a name are dropped. The price key is left out when no price is passed, which
    // is how combo parts differ from extras that cost 0.00.
    const auto add = [&out](const QString& name, const QVariant& price = QVariant()) {
        if (name.isEmpty())
            return;
        QVariantMap m { { QStringLiteral("name"), name } };
        if (price.isValid())
            m.insert(QStringLiteral("price"), price);
        out << m;
    };
    // An extra has a price key in any case, since cleanCurrencyValue turns an absent price into
    // "0.00".
    for (const orderdetails::ItemExtra& extra : item.itemExtras)
        add(billNonEmpty(extra.name, billText(extra.addonItemName)),
            BillReprintMap::cleanCurrencyValue(extra.price));
    for (const QJsonValue& group : item.comboGroups) {
        // toObject gives an empty object for a group that is not one, so reading the key before
        // the test below does no harm.
        const QJsonValue selections = group.toObject().value(QStringLiteral("selections"));
        if (!group.isObject() || !selections.isArray())
            continue;
        for (const QJsonValue& s : selections.toArray()) {
            if (!s.isObject())
                continue;
            QString name = billMapText(s.toObject(), "item_name");
            const QString variation = billMapText(s.toObject(), "variation_name");
            if (!variation.isEmpty())
                name += QStringLiteral(" (") + variation + QLatin1Char(')');
            add(name);
        }
    }
    for (const QJsonValue& c : item.comboComponents)
        if (c.isObject())
            add(billComboComponent(c.toObject()));
    return out;
}

// Makes one printed line from an ordered item. The amount and the tax fields come from
// ReprintReceiptBuilder, which is given the raw fields under their order keys; the rest is mapped
// here. Lines for free items are made by billFreeLines, so is_free is false here.
QVariantMap billItemLine(const orderdetails::OrderItem& item)
{
    // A weight text that is not empty makes the item a weighed one: its variations are left out,
    // and the weight is stripped from the instruction because weight_info carries it separately.
    const bool weighed = item.weightInfo && !item.weightInfo->isEmpty();
    QVariantList variations;
    if (!weighed) {
        for (const orderdetails::ItemVariation& v : item.itemVariations) {
            const QString kind = billText(v.variationName).toLower();
            // These two kinds are skipped whatever their letter case, as the name was lowered
            // first; they do not print as variations.
            if (kind == QLatin1String("custom_price") || kind == QLatin1String("custom_item_name"))
                continue;
            variations << QVariantMap { { QStringLiteral("name"), billNonEmpty(v.name, billText(v.variationName)) } };
        }
    }
    QVariantList taxes;
    if (item.taxBreakdown) {
        for (const orderdetails::OrderItemTax& t : *item.taxBreakdown)
            taxes << QVariantMap { { QStringLiteral("tax_name"), billText(t.taxName) },
                { QStringLiteral("tax_rate"), t.taxRate.toVariant() }, { QStringLiteral("formatted_rate"), t.displayRate() },
                { QStringLiteral("tax_amount"), t.taxAmount.toVariant() },
                { QStringLiteral("tax_type"), billNumber(t.taxType) } };
    }
    const QVariantMap fields = billLineFields(item);
    // An item without a quantity counts as one, and one without a short code shows its full name
    // in that place.
    QVariantMap m { { QStringLiteral("quantity"),
                        item.quantity ? ReceiptUtils::decimalText(*item.quantity) : QStringLiteral("1") },
        { QStringLiteral("item_name"), billText(item.itemName) },
        { QStringLiteral("short_code"), billNonEmpty(item.shortCode, billText(item.itemName)) },
        { QStringLiteral("is_weight_product"), weighed }, { QStringLiteral("is_free"), false },
        { QStringLiteral("variations"), variations }, { QStringLiteral("extras"), billExtras(item) },
        { QStringLiteral("instruction"),
            weighed ? OrderItemRows::stripWeightFromInstruction(billText(item.instruction)) : billText(item.instruction) },
        { QStringLiteral("weight_info"), billText(item.weightInfo) },
        { QStringLiteral("total_currency_price"), ReprintReceiptBuilder::lineAmount(fields) },
        { QStringLiteral("tax_breakdown"), taxes } };
    // Merged last, so a tax field replaces a key of the same name set above.
    const QVariantMap taxFields = ReprintReceiptBuilder::itemTaxFields(fields);
    for (auto it = taxFields.cbegin(); it != taxFields.cend(); ++it)
        m.insert(it.key(), it.value());
    return m;
}

// Makes the lines for what the offers gave free. They are separate from billItemLine's because
// their data is loose JSON inside the offer, and build drops the matching zero-priced order lines
// when such data is there.
QVariantList billFreeLines(const OrderDetails& order)
{
    QVariantList out;
    for (const orderdetails::AppliedOffer& offer : order.appliedOffers) {
        if (!offer.freeItems.isArray())
            continue;
        // The name within the offer details comes first, then the offer's own name, then "FREE",
        // so offer_info is not left empty.
        const QString detailsName = billMapText(offer.offerDetails.toObject(), "offer_name");
        const QString info = !detailsName.isEmpty() ? detailsName : billNonEmpty(offer.offerName, QStringLiteral("FREE"));
        for (const QJsonValue& entry : offer.freeItems.toArray()) {
            if (!entry.isObject())
                continue;
            const QJsonObject free = entry.toObject();
            // An entry counts as free through its total_discount: 60 or "60" gives a line, while
            // 0, a negative or an unreadable value gives none.
            const auto discount = billReadNumber(free.value(QStringLiteral("total_discount")));
            if (!discount || *discount <= 0)
                continue;
            const QString quantity = billMapText(free, "quantity");
            const QString name = billMapText(free, "item_name");
            // Has the main keys of an ordinary line, so both kinds can stand in one list. The
            // amount is fixed at "0.00", and offer_info is the key that ordinary lines lack.
            out << QVariantMap { { QStringLiteral("quantity"), quantity.isEmpty() ? QStringLiteral("1") : quantity },
                { QStringLiteral("item_name"), name }, { QStringLiteral("short_code"), name },
                { QStringLiteral("is_weight_product"), false }, { QStringLiteral("is_free"), true },
                { QStringLiteral("offer_info"), info }, { QStringLiteral("variations"), QVariantList() },
                { QStringLiteral("extras"), QVariantList() }, { QStringLiteral("instruction"), QString() },
                { QStringLiteral("weight_info"), QString() }, { QStringLiteral("total_currency_price"), QStringLiteral("0.00") } };
        }
    }
    return out;
}

// Gathers the discount, the plan name and the offers under the keys passed to
// ReceiptDataHelper::prepareReceiptData. It is an input to that call and does not go into the
// bill's map itself.
QVariantMap billDiscountBlock(const OrderDetails& order)
{
    QVariantMap block { { QStringLiteral("discount_currency_price"), billOptional(order.discountCurrencyPrice) },
        { QStringLiteral("discount_type"), billOptional(order.discountType) },
        { QStringLiteral("discount_value"), billNumber(order.discountValue) },
        { QStringLiteral("membership_plan_name"), billOptional(order.membershipPlanName) },
        { QStringLiteral("total_offer_discount"),
            order.offerSummary ? billNumber(order.offerSummary->totalOfferDiscount) : QVariant() } };
    // Without a summary the key is missing altogether, rather than holding a map of invalid
    // values.
    if (const auto& s = order.offerSummary)
        block.insert(QStringLiteral("offer_summary"),
            QVariantMap { { QStringLiteral("has_offers"), s->hasOffers ? QVariant(*s->hasOffers) : QVariant() },
                { QStringLiteral("total_offer_discount"), billNumber(s->totalOfferDiscount) },
                { QStringLiteral("total_offer_discount_formatted"), billOptional(s->totalOfferDiscountFormatted) },
                { QStringLiteral("offers_count"), billNumber(s->offersCount) },
                { QStringLiteral("original_total"), billOptional(s->originalTotal) },
                { QStringLiteral("original_total_formatted"), billOptional(s->originalTotalFormatted) },
                { QStringLiteral("final_total"), billOptional(s->finalTotal) },
                { QStringLiteral("final_total_formatted"), billOptional(s->finalTotalFormatted) },
                { QStringLiteral("savings_amount"), billNumber(s->savingsAmount) },
                { QStringLiteral("savings_amount_formatted"), billOptional(s->savingsAmountFormatted) },
                { QStringLiteral("percentage_saved"), billNumber(s->percentageSaved) } });
    QVariantList offers;
    for (const orderdetails::AppliedOffer& o : order.appliedOffers) {
        // The offer's name goes in twice, as offer_name and as name; keep the two equal.
        QVariantMap m { { QStringLiteral("offer_id"), billNumber(o.offerId) },
            { QStringLiteral("offer_name"), billOptional(o.offerName) }, { QStringLiteral("name"), billOptional(o.offerName) },
            { QStringLiteral("offer_description"), billOptional(o.offerDescription) },
            { QStringLiteral("offer_type"), billOptional(o.offerType) },
            { QStringLiteral("discount_type"), billOptional(o.discountType) },
            { QStringLiteral("discount_value"), o.discountValue.toVariant() },
            { QStringLiteral("discount_amount"), billNumber(o.discountAmount) },
            { QStringLiteral("discount_amount_formatted"), billOptional(o.discountAmountFormatted) },
            { QStringLiteral("stacking_order"), billNumber(o.stackingOrder) },
            { QStringLiteral("priority"), billNumber(o.priority) },
            { QStringLiteral("free_items"), billListOrEmpty(o.freeItems) },
            { QStringLiteral("applied_items"), billListOrEmpty(o.appliedItems) } };
        // Details that are not an object are left out, as toObject would turn them into an empty
        // map that looks like real details.
        if (o.offerDetails.isObject())
            m.insert(QStringLiteral("offer_details"), o.offerDetails.toObject().toVariantMap());
        offers << m;
    }
    block.insert(QStringLiteral("applied_offers"), offers);
    return block;
}

// The order's own fields as ReprintReceiptBuilder::orderFields reads them.
QVariantMap billOrderFields(const OrderDetails& order)
{
    // These four are passed on as they are, while the texts below get a key just when the order
    // has them.
    QVariantMap m { { QStringLiteral("round_off"), order.roundOff },
        { QStringLiteral("service_charge_amount"), order.serviceChargeAmount },
        { QStringLiteral("service_charge_tax"), order.serviceChargeTax },
        { QStringLiteral("service_charge_waived"), order.serviceChargeWaived } };
    const auto put = [&m](const char* key, const std::optional<QString>& value) {
        if (value)
            m.insert(QString::fromLatin1(key), *value);
    };
    put("packaging_charge_currency_price", order.packagingChargeCurrencyPrice);
    put("round_off_currency_price", order.roundOffCurrencyPrice);
    put("rounded_total_currency_price", order.roundedTotalCurrencyPrice);
    put("service_charge_label", order.serviceChargeLabel);
    // The loyalty block is there just when the order has one; single values inside it may still be
    // invalid.
    if (const auto& l = order.loyalty)
        m.insert(QStringLiteral("loyalty"),
            QVariantMap { { QStringLiteral("points_earned"), billNumber(l->pointsEarned) },
                { QStringLiteral("points_used"), billNumber(l->pointsUsed) },
                { QStringLiteral("loyalty_discount"), billNumber(l->loyaltyDiscount) },
                { QStringLiteral("loyalty_discount_formatted"), billOptional(l->loyaltyDiscountFormatted) } });
    return m;
}
} // namespace

namespace BillReprintMap {

QString cleanCurrencyValue(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return QStringLiteral("0.00");
    QString out;
    for (const QChar c : *text) {
        if (c == u'₹' || c == u'$' || c == u'€' || c == u'£' || c == u',' || c.isSpace())
            continue;
        out += c;
    }
    return out.isEmpty() ? QStringLiteral("0.00") : out;
}

// An absent status reads the same as 0, "Pending". A code that matches none of the cases is
// printed as its number, so that an unknown state still shows on the bill.
QString paymentStatusText(const std::optional<qint64>& status)
{
    if (!status)
        return QStringLiteral("Pending");
    if (*status == PaymentStatus::Paid)
        return QStringLiteral("Paid");
    if (*status == PaymentStatus::Unpaid)
        return QStringLiteral("Unpaid");
    if (*status == PaymentStatus::Refunded)
        return QStringLiteral("Refunded");
    if (*status == 0)
        return QStringLiteral("Pending");
    if (*status == PaymentStatus::Partial)
        return QStringLiteral("Partially Paid");
    return QString::number(*status);
}

bool isDelivery(const OrderDetails& order)
{
    // An absent type matches no code, and then the text decides, in any letter case: "Home
    // Delivery" counts as a delivery.
    return order.orderType == OrderTypeCode::Delivery || billText(order.orderTypeText).toLower().contains(QLatin1String("delivery"));
}

// The order's own values come first and the configured store's fill the gaps. Most texts are set
// even when empty, whereas raw ids, payment methods and some blocks get a key just when the order
// has them, so check which of the two a key follows before relying on it.
QVariantMap build(const OrderDetails& order, const Extras& extras)
{
    const bool delivery = isDelivery(order);
    // Stays empty for orders that are not deliveries and for addresses that are not objects, which
    // leaves the recipient's name and phone empty without further tests.
    const QJsonObject address = delivery && order.orderAddress.isObject() ? order.orderAddress.toObject() : QJsonObject();
    const QString recipientName = billMapText(address, "recipient_name");
    const QString recipientPhone = billMapText(address, "phone");
    const std::optional<orderdetails::Branch>& branch = order.branch;
    const QString restaurant = branch && branch->restaurant ? billText(branch->restaurant->name) : QString();
    const QString orderType = ReceiptUtils::formatOrderType(billNumber(order.orderType));
    const std::optional<orderdetails::User>& customer = order.user;
    // Also true when there is no customer at all; the branch below that reads through customer
    // depends on this.
    const bool walkIn = !customer
        || ReceiptUtils::isWalkInCustomer(billOptional(customer->name), billOptional(customer->email));

    QVariantMap m;
    // The restaurant's name on the order wins, so the bill names the shop the order belongs to
    // even if the configured store has another name.
    m.insert(QStringLiteral("tenant_name"), restaurant.isEmpty() ? StoreInfoManager::tenantName() : restaurant);
    m.insert(QStringLiteral("branch_name"),
        billNonEmpty(branch ? branch->name : std::nullopt, StoreInfoManager::branchName()));
    m.insert(QStringLiteral("branch_address"),
        billNonEmpty(branch ? branch->address : std::nullopt, StoreInfoManager::branchAddress()));
    m.insert(QStringLiteral("branch_phone"),
        billNonEmpty(branch ? branch->phone : std::nullopt, StoreInfoManager::branchPhone()));
    m.insert(QStringLiteral("logo_url"), billNonEmpty(extras.brandingLogo, StoreInfoManager::logoUrl()));
    m.insert(QStringLiteral("food_license"), StoreInfoManager::foodLicenseNumber());
    m.insert(QStringLiteral("tax_registration"), StoreInfoManager::taxRegNumber());
    QString number = OrderNumbers::displayNumberFor(order.orderSerialNo, order.displayOrderNumber, order.localOrderNumber);
    // The number goes out bare, so "#105" becomes "105".
    number.remove(QLatin1Char('#'));
    m.insert(QStringLiteral("order_number"), number);
    if (order.id)
        m.insert(QStringLiteral("id"), *order.id);
    if (order.orderSerialNo)
        m.insert(QStringLiteral("order_serial_no"), *order.orderSerialNo);
    if (order.localOrderNumber)
        m.insert(QStringLiteral("local_order_number"), *order.localOrderNumber);
    if (order.displayOrderNumber)
        m.insert(QStringLiteral("display_order_number"), *order.displayOrderNumber);
    m.insert(QStringLiteral("token_number"), billText(order.token));
    m.insert(QStringLiteral("order_source"), billText(order.sourceText));
    m.insert(QStringLiteral("order_type"), orderType);
    // A table name left on an order of another type is not printed.
    m.insert(QStringLiteral("table_name"), order.orderType == OrderTypeCode::DineIn ? billText(order.tableName) : QString());
    m.insert(QStringLiteral("order_time"), OrderInfoRows::formatOrderDateTime(order.orderDate, order.orderTime));
    m.insert(QStringLiteral("aggregator_charges"), billObjects(order.aggregatorCharges));
    QString customerName;
    QString customerPhone;
    // Name and phone are taken from the same person: with a recipient's name the recipient's phone
    // is used even if it is empty, and the customer's is not put in its place. A walk-in customer
    // leaves both empty.
    if (!recipientName.trimmed().isEmpty()) {
        customerName = recipientName;
        customerPhone = recipientPhone;
    } else if (!walkIn) {
        customerName = billText(customer->name);
        customerPhone = billText(customer->phone);
    }
    m.insert(QStringLiteral("customer_name"), customerName);
    m.insert(QStringLiteral("customer_phone"), customerPhone);
    // Gets the raw address and not the object from above, so an address stored in another form
    // also reaches the formatter.
    m.insert(QStringLiteral("delivery_address"),
        delivery ? ReceiptUtils::formatDeliveryAddress(order.orderAddress.toVariant()) : QString());
    m.insert(QStringLiteral("recipient_name"), recipientName);
    m.insert(QStringLiteral("recipient_phone"), recipientPhone);
    m.insert(QStringLiteral("cashier_name"),
        ReprintReceiptBuilder::cashierName(order.creator ? billOptional(order.creator->name) : QVariant(),
            billOptional(extras.firstBillPrinter)));

    // Free lines of an offer stand for the zero-priced lines they replace.
    bool hasFreeItems = false;
    // One offer with a non-empty list of free items is enough to drop the zero-priced lines of the
    // whole order.
    for (const orderdetails::AppliedOffer& offer : order.appliedOffers)
        hasFreeItems = hasFreeItems || !billListOrEmpty(offer.freeItems).isEmpty();
    QVariantList items;
    for (const orderdetails::OrderItem& item : order.orderItems) {
        // With a burger at 120.00, a cola at 0.00 and an offer listing the cola as free, the
        // cola's order line is dropped and billFreeLines supplies its line. An amount that does
        // not read counts as zero too. Without free items in the offers, zero-priced lines stay.
        if (hasFreeItems && !(cleanCurrencyValue(item.totalCurrencyPrice).toDouble() > 0))
            continue;
        items << billItemLine(item);
    }
    // Appending a list to a list adds its entries one by one, so free lines follow the paid ones
    // at the same level.
    items << billFreeLines(order);
    m.insert(QStringLiteral("items"), items);
    m.insert(QStringLiteral("subtotal"), cleanCurrencyValue(order.subtotalCurrencyPrice));
    // Also names the single line made below when the order has a total tax but no breakdown.
    const QString taxName = billNonEmpty(order.taxGroupName, QStringLiteral("Tax"));
    m.insert(QStringLiteral("tax_name"), taxName);
    m.insert(QStringLiteral("tax_group_name"), taxName);
    m.insert(QStringLiteral("tax"), cleanCurrencyValue(order.totalTaxCurrencyPrice));
    QVariantList taxes;
    for (const orderdetails::OrderTaxBreakdown& t : order.taxBreakdown.value_or(QList<orderdetails::OrderTaxBreakdown>()))
        taxes << QVariantMap { { QStringLiteral("tax_name"), billText(t.taxName) },
            { QStringLiteral("tax_rate"), t.taxRate.toVariant() }, { QStringLiteral("formatted_rate"), t.displayRate() },
            { QStringLiteral("tax_amount"), t.taxAmount.toVariant() },
            { QStringLiteral("tax_amount_formatted"), billOptional(t.taxAmountFormatted) },
            { QStringLiteral("tax_type"), billNumber(t.taxType) } };
    // Without a breakdown the page shows the order's total tax; so does the bill.
    if (taxes.isEmpty() && cleanCurrencyValue(order.totalTaxCurrencyPrice).toDouble() > 0)
        taxes << QVariantMap { { QStringLiteral("tax_name"), taxName },
            { QStringLiteral("tax_amount"), cleanCurrencyValue(order.totalTaxCurrencyPrice) },
            { QStringLiteral("tax_amount_formatted"), billOptional(order.totalTaxCurrencyPrice) } };
    m.insert(QStringLiteral("tax_breakdown"), taxes);
    m.insert(QStringLiteral("delivery_fee"), cleanCurrencyValue(order.deliveryChargeCurrencyPrice));
    // The switch is a text, "yes" or empty, and it follows the formatted order type rather than
    // the delivery flag used for the address.
    m.insert(QStringLiteral("delivery_fee_show"), orderType == QLatin1String("Delivery") ? QStringLiteral("yes") : QString());

    // A discount or offer block that does not read leaves the bill without
    // them rather than unprinted.
    try {
        // The currency symbol is taken from the order's discount text. Nothing is copied into the
        // map until the call has returned, so a throw from it leaves no half of a discount block
        // behind.
        const QVariantMap discounts = ReceiptDataHelper::prepareReceiptData(billDiscountBlock(order),
            ReceiptDataHelper::extractCurrencySymbol(billOptional(order.discountCurrencyPrice)));
        for (auto it = discounts.cbegin(); it != discounts.cend(); ++it)
            m.insert(it.key(), it.value());
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("❌ Error preparing discount data: ") + QString::fromUtf8(e.what());
        // These stand in for the prepared keys, so the bill still has a discount of zero, no label
        // and no offers.
        m.insert(QStringLiteral("discount"), QStringLiteral("0.00"));
        m.insert(QStringLiteral("discount_label"), QString());
        m.insert(QStringLiteral("applied_offers"), QString());
    }

    // Merged after the discounts, so a stored field of the order wins over a prepared one with the
    // same key.
    const QVariantMap stored = ReprintReceiptBuilder::orderFields(billOrderFields(order));
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        m.insert(it.key(), it.value());

    // Set after both merges, so neither can replace the order's own total or the keys that follow.
    m.insert(QStringLiteral("total"), cleanCurrencyValue(order.totalCurrencyPrice));
    m.insert(QStringLiteral("payment_status"), paymentStatusText(order.paymentStatus));
    if (order.posPaymentMethod)
        m.insert(QStringLiteral("pos_payment_method"), *order.posPaymentMethod);
    // Listed from two payments up; an order paid in one go is described by its payment method keys
    // alone.
    if (order.paymentLines.size() >= 2)
        m.insert(QStringLiteral("payment_lines"), billObjects(order.paymentLines));
    if (order.paymentMethod)
        m.insert(QStringLiteral("payment_method"), *order.paymentMethod);
    m.insert(QStringLiteral("order_note"), billText(order.customerNote));
    m.insert(QStringLiteral("cooking_instruction"), billText(order.cookingInstruction));
    m.insert(QStringLiteral("collection_code"), billText(order.collectionCode));
    m.insert(QStringLiteral("brand_name"), billText(order.brandName));
    if (order.aggregatorExtras)
        m.insert(QStringLiteral("aggregator_extras"), order.aggregatorExtras->toVariantMap());
    if (delivery && order.orderAddress.isObject())
        m.insert(QStringLiteral("order_address"), address.toVariantMap());
    // A stated flag wins, even a false one on an order with a scheduled time. Without a flag, a
    // scheduled time that is not empty makes it a pre-order.
    m.insert(QStringLiteral("is_pre_order"),
        order.isPreOrder ? *order.isPreOrder : !billText(order.scheduledAt).isEmpty());
    m.insert(QStringLiteral("scheduled_at"), billText(order.scheduledAt));
    // Absent amounts become 0, while their formatted texts below become empty, so the two forms
    // differ for an order without an advance.
    m.insert(QStringLiteral("advance_amount"), order.advanceAmount.value_or(0));
    m.insert(QStringLiteral("balance_due"), order.balanceDue.value_or(0));
    m.insert(QStringLiteral("advance_amount_formatted"), billText(order.advanceAmountFormatted));
    m.insert(QStringLiteral("balance_due_formatted"), billText(order.balanceDueFormatted));
    m.insert(QStringLiteral("preorder_notes"), billText(order.preorderNotes));
    return m;
}

} // namespace BillReprintMap
