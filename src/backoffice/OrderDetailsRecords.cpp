#include "OrderDetailsRecords.h"

#include "JsonKinds.h"
#include "OrderReadRules.h"
#include "Product.h"

#include <QRegularExpression>

using namespace JsonKinds;
using namespace OrderReadRules;

namespace orderdetails {

#define BRELVO_ORDER_RECORD_FROM_JSON(R)                                                           \
    std::optional<R> R::fromJson(const QJsonObject& json, QString* error)                          \
    {                                                                                              \
        return attempt<R>([&] { return read(json); }, error);                                      \
    }

BRELVO_ORDER_RECORD_FROM_JSON(ItemVariation)
BRELVO_ORDER_RECORD_FROM_JSON(ItemExtra)
BRELVO_ORDER_RECORD_FROM_JSON(OrderItemTax)
BRELVO_ORDER_RECORD_FROM_JSON(OrderTaxBreakdown)
BRELVO_ORDER_RECORD_FROM_JSON(OrderItem)
BRELVO_ORDER_RECORD_FROM_JSON(AppliedOffer)
BRELVO_ORDER_RECORD_FROM_JSON(OfferSummary)
BRELVO_ORDER_RECORD_FROM_JSON(OfferBreakdown)
BRELVO_ORDER_RECORD_FROM_JSON(FreeItem)
BRELVO_ORDER_RECORD_FROM_JSON(LoyaltyInfo)
BRELVO_ORDER_RECORD_FROM_JSON(RiderStatusUpdate)
BRELVO_ORDER_RECORD_FROM_JSON(RiderInfo)
BRELVO_ORDER_RECORD_FROM_JSON(OrderTransaction)
BRELVO_ORDER_RECORD_FROM_JSON(Restaurant)
BRELVO_ORDER_RECORD_FROM_JSON(Branch)
BRELVO_ORDER_RECORD_FROM_JSON(User)
BRELVO_ORDER_RECORD_FROM_JSON(Meta)

#undef BRELVO_ORDER_RECORD_FROM_JSON

ItemVariation ItemVariation::read(const QJsonObject& j)
{
    return ItemVariation { integer(j, QStringLiteral("item_id")),
        text(j, QStringLiteral("variation_name")), text(j, QStringLiteral("name")) };
}

ItemExtra ItemExtra::read(const QJsonObject& j)
{
    ItemExtra e;
    if (j.value(QStringLiteral("__sweet_box_meta__")) == QJsonValue(true)) {
        e.isSweetBoxMeta = true;
        e.sweetBoxName = anyText(j, QStringLiteral("sweet_box_name"));
        e.sweetBoxItems = listCopyIfList(j, QStringLiteral("sweet_box_items"), QJsonArray());
        e.sweetBoxPackagingCost = number(j, QStringLiteral("sweet_box_packaging_cost"));
        e.sweetBoxPricingMode = anyText(j, QStringLiteral("sweet_box_pricing_mode"))
                                    .value_or(QStringLiteral("fixed"));
        return e;
    }
    e.itemId = integer(j, QStringLiteral("item_id"));
    e.name = anyText(j, QStringLiteral("name"));
    e.price = anyText(j, QStringLiteral("price"));
    e.addonItemName = anyText(j, QStringLiteral("addon_item_name"));
    e.variationNames = listCopyIfList(j, QStringLiteral("variation_names"), std::nullopt);
    return e;
}

QString rateText(const QJsonValue& rate, std::optional<qint64> taxType)
{
    if (isNull(rate))
        return {};
    const double value = rate.isDouble() ? rate.toDouble() : decimalFromText(rate).value_or(0);
    static const QRegularExpression trailingZeros(QStringLiteral("\\.?0+$"));
    QString text = QString::number(value, 'f', 2).remove(trailingZeros);
    if (taxType == 10 || taxType == 1)
        text += QLatin1Char('%');
    return text;
}

namespace {
    // The fields both tax lines share, in the answer's order.
    template <class R> R readTaxLine(const QJsonObject& j)
    {
        R r;
        r.taxName = text(j, QStringLiteral("tax_name"), QString());
        r.taxRate = j.value(QStringLiteral("tax_rate"));
        if (r.taxRate.isUndefined())
            r.taxRate = QJsonValue();
        r.taxType = integer(j, QStringLiteral("tax_type"));
        text(j, QStringLiteral("tax_type_symbol"));
        r.taxAmount = j.value(QStringLiteral("tax_amount"));
        if (r.taxAmount.isUndefined())
            r.taxAmount = QJsonValue();
        r.taxAmountFormatted = text(j, QStringLiteral("tax_amount_formatted"));
        return r;
    }
}

OrderItemTax OrderItemTax::read(const QJsonObject& j)
{
    OrderItemTax t = readTaxLine<OrderItemTax>(j);
    t.formattedRate = text(j, QStringLiteral("formatted_rate"));
    return t;
}

QString OrderItemTax::displayRate() const
{
    if (formattedRate && !formattedRate->isEmpty())
        return *formattedRate;
    return rateText(taxRate, taxType);
}

OrderTaxBreakdown OrderTaxBreakdown::read(const QJsonObject& j)
{
    OrderTaxBreakdown t = readTaxLine<OrderTaxBreakdown>(j);
    text(j, QStringLiteral("formatted_rate"));
    return t;
}

QString OrderTaxBreakdown::displayRate() const
{
    return rateText(taxRate, taxType);
}

OrderItem OrderItem::read(const QJsonObject& j)
{
    OrderItem i;
    i.id = integer(j, QStringLiteral("id"));
    i.itemId = integer(j, QStringLiteral("item_id"));
    i.itemName = text(j, QStringLiteral("item_name"));
    i.shortCode = anyText(j, QStringLiteral("short_code"));
    i.itemImage = text(j, QStringLiteral("item_image"));
    i.quantity = OrderReadRules::quantity(j, QStringLiteral("quantity"));
    i.price = text(j, QStringLiteral("price"));
    i.itemVariations = listOf<ItemVariation>(j, QStringLiteral("item_variations"));
    i.itemExtras = listOf<ItemExtra>(j, QStringLiteral("item_extras"));
    i.totalConvertPrice = decimalFromText(j.value(QStringLiteral("total_convert_price")));
    i.totalCurrencyPrice = text(j, QStringLiteral("total_currency_price"));
    i.instruction = text(j, QStringLiteral("instruction"));
    i.weightInfo = text(j, QStringLiteral("weight_info"));
    i.taxType = anyText(j, QStringLiteral("tax_type"));
    i.taxRate = text(j, QStringLiteral("tax_rate"));
    i.taxName = text(j, QStringLiteral("tax_name"));
    i.taxCurrencyAmount = text(j, QStringLiteral("tax_currency_amount"));
    i.totalWithoutTaxCurrencyPrice = text(j, QStringLiteral("total_without_tax_currency_price"));
    i.taxPricingType = anyText(j, QStringLiteral("tax_pricing_type"));
    i.isInclusiveTax = flagIfBoolean(j, QStringLiteral("is_inclusive_tax"));
    if (!isNull(j.value(QStringLiteral("tax_breakdown"))))
        i.taxBreakdown = listOf<OrderItemTax>(j, QStringLiteral("tax_breakdown"));
    const QJsonValue kitchenStatus = j.value(QStringLiteral("kitchen_status"));
    if (kitchenStatus.isString()) {
        bool ok = false;
        const qint64 n = kitchenStatus.toString().trimmed().toLongLong(&ok);
        if (ok)
            i.kitchenStatus = n;
    } else {
        i.kitchenStatus = integer(j, QStringLiteral("kitchen_status"));
    }
    i.kotNo = anyText(j, QStringLiteral("kot_no"));
    i.kitchenId = integer(j, QStringLiteral("kitchen_id"));
    i.kitchenName = text(j, QStringLiteral("kitchen_name"));
    i.servedByEmployeeId = integer(j, QStringLiteral("served_by_employee_id"));
    i.servedByEmployeeName = text(j, QStringLiteral("served_by_employee_name"));
    i.isFreeItem = flag(j, QStringLiteral("is_free_item"));
    i.offerId = integer(j, QStringLiteral("offer_id"));
    i.offerDiscountAmount = text(j, QStringLiteral("offer_discount_amount"));
    i.isComp = trueOrOne(j, QStringLiteral("is_comp"));
    i.compReason = anyText(j, QStringLiteral("comp_reason"));
    i.isOpenItem = trueOrOne(j, QStringLiteral("is_open_item"));
    i.spiceLevel = Product::parseSpice(j.value(QStringLiteral("spice_level")));
    i.comboGroups = *listCopyIfList(j, QStringLiteral("combo_groups"), QJsonArray());
    i.comboComponents = *listCopyIfList(j, QStringLiteral("combo_components"), QJsonArray());
    checkIntegers(j, { "order_id", "branch_id" });
    checkTexts(j,
        { "discount", "item_variation_currency_total", "item_extra_currency_total",
            "tax_currency_rate", "kitchen_status_text", "sent_to_kitchen_at",
            "started_preparing_at", "completed_at" });
    return i;
}

std::optional<double> AppliedOffer::_parseDouble(const QJsonValue& value)
{
    return lenientDecimal(value);
}

AppliedOffer AppliedOffer::read(const QJsonObject& j)
{
    AppliedOffer a;
    a.offerId = integer(j, QStringLiteral("offer_id"));
    a.offerName = text(j, QStringLiteral("offer_name"));
    if (!a.offerName)
        a.offerName = text(j, QStringLiteral("name"));
    a.offerDescription = text(j, QStringLiteral("offer_description"));
    a.offerType = text(j, QStringLiteral("offer_type"));
    a.discountType = text(j, QStringLiteral("discount_type"));
    a.discountValue = raw(j, QStringLiteral("discount_value"));
    a.discountAmount = _parseDouble(j.value(QStringLiteral("discount_amount")));
    a.discountAmountFormatted = text(j, QStringLiteral("discount_amount_formatted"));
    a.stackingOrder = integer(j, QStringLiteral("stacking_order"));
    a.priority = integer(j, QStringLiteral("priority"));
    a.freeItems = raw(j, QStringLiteral("free_items"));
    a.appliedItems = raw(j, QStringLiteral("applied_items"));
    a.offerDetails = raw(j, QStringLiteral("offer_details"));
    return a;
}

std::optional<qint64> OfferSummary::_parseInt(const QJsonValue& value)
{
    return lenientRoundedInteger(value);
}

OfferSummary OfferSummary::read(const QJsonObject& j)
{
    OfferSummary s;
    s.hasOffers = flag(j, QStringLiteral("has_offers"));
    s.totalOfferDiscount = lenientDecimal(j.value(QStringLiteral("total_offer_discount")));
    s.totalOfferDiscountFormatted = text(j, QStringLiteral("total_offer_discount_formatted"));
    s.offersCount = integer(j, QStringLiteral("offers_count"));
    s.originalTotal = text(j, QStringLiteral("original_total"));
    s.originalTotalFormatted = text(j, QStringLiteral("original_total_formatted"));
    s.finalTotal = text(j, QStringLiteral("final_total"));
    s.finalTotalFormatted = text(j, QStringLiteral("final_total_formatted"));
    s.savingsAmount = lenientDecimal(j.value(QStringLiteral("savings_amount")));
    s.savingsAmountFormatted = text(j, QStringLiteral("savings_amount_formatted"));
    s.percentageSaved = _parseInt(j.value(QStringLiteral("percentage_saved")));
    return s;
}

OfferBreakdown OfferBreakdown::read(const QJsonObject& j)
{
    OfferBreakdown b;
    b.offerName = text(j, QStringLiteral("offer_name"));
    b.discountAmountFormatted = text(j, QStringLiteral("discount_amount_formatted"));
    b.freeItemsCount = integer(j, QStringLiteral("free_items_count"));
    checkIntegers(j, { "step", "offer_id" });
    checkTexts(j, { "discount_amount" });
    return b;
}

FreeItem FreeItem::read(const QJsonObject& j)
{
    FreeItem f;
    f.itemId = integer(j, QStringLiteral("item_id"));
    f.itemName = text(j, QStringLiteral("item_name"));
    f.quantity = OrderReadRules::quantity(j, QStringLiteral("quantity"));
    checkTexts(j, { "price" });
    return f;
}

LoyaltyInfo LoyaltyInfo::read(const QJsonObject& j)
{
    return LoyaltyInfo { lenientDecimal(j.value(QStringLiteral("points_earned"))),
        lenientDecimal(j.value(QStringLiteral("points_used"))),
        lenientDecimal(j.value(QStringLiteral("loyalty_discount"))),
        text(j, QStringLiteral("loyalty_discount_formatted")) };
}

std::optional<QString> riderStatusLabel(const QString& status)
{
    static const QHash<QString, QString> labels {
        { QStringLiteral("assigned"), QStringLiteral("Assigned") },
        { QStringLiteral("at-store"), QStringLiteral("At Store") },
        { QStringLiteral("out-for-delivery"), QStringLiteral("Out for Delivery") },
        { QStringLiteral("delivered"), QStringLiteral("Delivered") },
    };
    const auto it = labels.find(status.toLower());
    return it == labels.end() ? std::nullopt : std::optional<QString>(*it);
}

RiderStatusUpdate RiderStatusUpdate::read(const QJsonObject& j)
{
    return RiderStatusUpdate { anyText(j, QStringLiteral("status")).value_or(QString()),
        anyText(j, QStringLiteral("timestamp")) };
}

QString RiderStatusUpdate::displayLabel() const
{
    return riderStatusLabel(status).value_or(status);
}

RiderInfo RiderInfo::read(const QJsonObject& j)
{
    RiderInfo r;
    r.name = anyText(j, QStringLiteral("name"));
    r.phone = anyText(j, QStringLiteral("phone"));
    r.altPhone = anyText(j, QStringLiteral("alt_phone"));
    r.currentStatus = anyText(j, QStringLiteral("current_status"));
    r.statusUpdates = listOf<RiderStatusUpdate>(j, QStringLiteral("status_updates"));
    return r;
}

QString RiderInfo::displayStatus() const
{
    if (!currentStatus)
        return QStringLiteral("Unknown");
    return riderStatusLabel(*currentStatus).value_or(*currentStatus);
}

OrderTransaction OrderTransaction::read(const QJsonObject& j)
{
    OrderTransaction t;
    t.id = integer(j, QStringLiteral("id"));
    t.transactionNo = text(j, QStringLiteral("transaction_no"));
    t.amount = text(j, QStringLiteral("amount"));
    t.paymentMethod = text(j, QStringLiteral("payment_method"));
    t.type = text(j, QStringLiteral("type"));
    t.date = text(j, QStringLiteral("date"));
    checkIntegers(j, { "order_id" });
    checkTexts(j, { "order_serial_no", "sign" });
    return t;
}

Restaurant Restaurant::read(const QJsonObject& j)
{
    return Restaurant { integer(j, QStringLiteral("id")), text(j, QStringLiteral("name")) };
}

Branch Branch::read(const QJsonObject& j)
{
    Branch b;
    b.id = integer(j, QStringLiteral("id"));
    b.name = text(j, QStringLiteral("name"));
    b.phone = anyText(j, QStringLiteral("phone"));
    b.address = text(j, QStringLiteral("address"));
    b.restaurant = record<Restaurant>(j, QStringLiteral("restaurant"));
    checkTexts(j, { "email", "city", "state" });
    checkIntegers(j, { "status" });
    checkObjects(j, { "qrmenu_settings", "kiosk_settings", "pos_settings" });
    return b;
}

User User::read(const QJsonObject& j)
{
    User u;
    u.id = integer(j, QStringLiteral("id"));
    u.name = text(j, QStringLiteral("name"));
    u.phone = anyText(j, QStringLiteral("phone"));
    u.email = text(j, QStringLiteral("email"));
    u.companyName = anyText(j, QStringLiteral("company_name"));
    checkTexts(j,
        { "first_name", "last_name", "username", "balance", "currency_balance", "image",
            "create_date", "update_date" });
    checkIntegers(j, { "role_id", "order" });
    return u;
}

Meta Meta::read(const QJsonObject& j)
{
    Meta m;
    m.currentPage = integer(j, QStringLiteral("current_page")).value_or(1);
    m.lastPage = integer(j, QStringLiteral("last_page")).value_or(1);
    m.total = integer(j, QStringLiteral("total")).value_or(0);
    checkIntegers(j, { "per_page" });
    return m;
}

} // namespace orderdetails
