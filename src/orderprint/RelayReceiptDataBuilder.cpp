/*
 * Turns the detail of a relayed order into the flat map of fields a receipt is printed from. Work
 * starts on a copy of the order's own map, and later steps either fill blank fields or overwrite
 * values that must have a fixed form. Items pass through a normaliser, and codes for type, status
 * and method become words. Some steps read the untouched order and others the copy being built, so
 * their order matters: the order type settles the customer and the fee flag, and the payment
 * status must be in words before the website rule tests it.
 */
#include "RelayReceiptDataBuilder.h"

#include "Clock.h"
#include "MoneyRounding.h"
#include "OrderStates.h"
#include "PrinterService.h"
#include "VariantRead.h"

#include <cmath>

namespace {
bool present(const QVariantMap& map, const QString& key)
{
    return VariantRead::present(map.value(key));
}

// Text of a value, with a missing one as an empty string, so that callers need a single emptiness
// test. Maps also come out empty, as QVariant has no text for them.
QString relayText(const QVariant& value)
{
    return VariantRead::present(value) ? value.toString() : QString();
}

// Wider than a failed present(): a field holding an empty text is blank too.
bool relayBlank(const QVariantMap& map, const QString& key)
{
    return relayText(map.value(key)).isEmpty();
}

// Keeps a value the order already carries and writes over a blank one. The key is inserted even
// when the new value is empty, so it exists in the map afterwards.
void relayFill(QVariantMap& map, const QString& key, const QVariant& value)
{
    if (relayBlank(map, key))
        map.insert(key, value);
}

// Whole number from an integer or from text such as " 5 ". Empty text and "2.5" fail to parse and
// give none, which keeps an unreadable code apart from a real 0.
std::optional<qint64> integerText(const QVariant& value)
{
    if (VariantRead::isInteger(value))
        return value.toLongLong();
    bool ok = false;
    const qint64 number = relayText(value).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

// An empty map for anything that is not a map, so lookups chained on the result find nothing and
// need no type check of their own.
QVariantMap relayMap(const QVariant& value)
{
    return value.typeId() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
}

// Same cleaning as the order print service: signs, "Rs", "INR" and grouping dropped.
QString cleanCurrency(const QVariant& value)
{
    return PrinterService::_cleanCurrencyValue(value);
}

// Name, rate and pricing in one label: "GST" with 5 gives "GST 5%", and "GST 5% incl." when either
// the flag or the pricing type says inclusive. Without a name the label is empty, whatever the
// rate.
QString taxLabel(const QVariantMap& item)
{
    const QString name = relayText(item.value(QStringLiteral("tax_name")));
    const QVariant rateValue = item.value(QStringLiteral("tax_rate"));
    double rate = 0;
    if (VariantRead::isNumber(rateValue)) {
        rate = rateValue.toDouble();
    } else {
        bool ok = false;
        rate = relayText(rateValue).trimmed().toDouble(&ok);
        if (!ok)
            rate = 0;
    }
    const bool inclusive = item.value(QStringLiteral("is_inclusive_tax")).toBool()
        || relayText(item.value(QStringLiteral("tax_pricing_type"))).toLower() == QLatin1String("inclusive");
    // Written as !(rate > 0) so that a NaN, which text can parse to, is turned away along with
    // zero and negative rates; the bare name is then the label.
    if (name.isEmpty() || !(rate > 0))
        return name;
    // The rate as given (2.5 stays 2.5), like the order print service's labels.
    return name + u' ' + QString::number(rate, 'g', 15) + u'%'
        + (inclusive ? QStringLiteral(" incl.") : QString());
}
}

QString RelayReceiptDataBuilder::_formatOrderType(const QVariant& value)
{
    // An unreadable value is looked up as 0, and codes without a case of their own print as "Take
    // Away".
    switch (integerText(value).value_or(0)) {
    case wire(OrderTypeCode::Delivery):
        return QStringLiteral("Delivery");
    case wire(OrderTypeCode::Pos):
        return QStringLiteral("POS");
    case wire(OrderTypeCode::DineIn):
        return QStringLiteral("Dine In");
    default:
        return QStringLiteral("Take Away");
    }
}

QString RelayReceiptDataBuilder::_paymentStatusText(const QVariant& value)
{
    // Words are tried before codes, and their order counts: "unpaid" and "partially paid" both
    // contain "paid", so the plain "paid" test has to come after them.
    const QString text = relayText(value).toLower().trimmed();
    if (text.contains(QLatin1String("unpaid")))
        return QStringLiteral("Unpaid");
    if (text.contains(QLatin1String("partial")))
        return QStringLiteral("Partially Paid");
    if (text.contains(QLatin1String("paid")))
        return QStringLiteral("Paid");
    if (text.contains(QLatin1String("pending")))
        return QStringLiteral("Pending");
    // None compares unequal to every code, so a value that is neither a known word nor a known
    // number falls through to "Pending".
    const std::optional<qint64> code = integerText(value);
    if (code == PaymentStatus::Paid)
        return QStringLiteral("Paid");
    if (code == PaymentStatus::Unpaid)
        return QStringLiteral("Unpaid");
    if (code == PaymentStatus::Partial)
        return QStringLiteral("Partially Paid");
    return QStringLiteral("Pending");
}

QString RelayReceiptDataBuilder::_paymentMethodText(const QVariant& value)
{
    // "cash on delivery" also contains "cash" and must be tested first. "cod" and "online" have to
    // be the whole text, while the other words may stand anywhere in it.
    const QString text = relayText(value).toLower().trimmed();
    if (text.contains(QLatin1String("cash on delivery")) || text == QLatin1String("cod"))
        return QStringLiteral("Cash on Delivery");
    if (text.contains(QLatin1String("cash")))
        return QStringLiteral("Cash");
    if (text.contains(QLatin1String("card")))
        return QStringLiteral("Card");
    if (text.contains(QLatin1String("upi")) || text.contains(QLatin1String("banking")) || text == QLatin1String("online"))
        return QStringLiteral("UPI");
    switch (integerText(value).value_or(0)) {
    case wire(PaymentMethodCode::Cash):
        return QStringLiteral("Cash");
    case wire(PaymentMethodCode::Card):
        return QStringLiteral("Card");
    case wire(PaymentMethodCode::Online):
        return QStringLiteral("UPI");
    case wire(PaymentMethodCode::Other):
        return QStringLiteral("Other");
    case wire(PaymentMethodCode::CashOnDelivery):
        return QStringLiteral("Cash on Delivery");
    default:
        // An unknown method prints as it was given rather than under a guessed name.
        return relayText(value);
    }
}

QString RelayReceiptDataBuilder::_formatDeliveryAddress(const std::optional<QVariantMap>& address)
{
    if (!address)
        return QString();
    // Parts are trimmed and blank ones skipped, so no stray commas appear: "4B", a blank address,
    // "Pune" and "411001" give "4B, Pune, 411001".
    QStringList parts;
    for (const char* key : { "apartment", "address", "city", "post_code" }) {
        const QString part = relayText(address->value(QLatin1String(key))).trimmed();
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QStringLiteral(", "));
}

QVariantMap RelayReceiptDataBuilder::_normalizeItem(const QVariantMap& source)
{
    // Works on a copy, so the caller's item is unchanged and fields not handled here pass through
    // as they are.
    QVariantMap item = source;
    if (relayBlank(item, QStringLiteral("total_currency_price"))) {
        // The line total is preferred to the item price. The first of the two that is present
        // decides: if its text is no number, the loop still ends and the amount stays blank. A
        // total_price of 120 gives "120.00".
        for (const char* key : { "total_price", "item_price" }) {
            const QVariant value = item.value(QLatin1String(key));
            if (!VariantRead::present(value))
                continue;
            bool ok = VariantRead::isNumber(value);
            double amount = ok ? value.toDouble() : value.toString().trimmed().toDouble(&ok);
            if (ok)
                item.insert(QStringLiteral("total_currency_price"),
                    QString::number(MoneyRounding::round(amount), 'f', 2));
            break;
        }
    }
    // A display name replaces an item_name that is already there, unlike the fields below, which
    // are set when missing.
    const QString displayName = relayText(item.value(QStringLiteral("display_name")));
    if (!displayName.isEmpty())
        item.insert(QStringLiteral("item_name"), displayName);
    if (!present(item, QStringLiteral("kitchen_name"))) {
        const QVariant kitchen = item.value(QStringLiteral("kitchen"));
        if (kitchen.typeId() == QMetaType::QVariantMap)
            item.insert(QStringLiteral("kitchen_name"), relayText(kitchen.toMap().value(QStringLiteral("name"))));
    }
    // Rows of "name" and, where given, "price" from a list of maps or plain texts. With extras
    // set, a nameless row falls back to "addon_item_name" and is dropped if that is empty too; a
    // nameless variation keeps its row.
    const auto entries = [](const QVariant& list, bool extras) {
        QVariantList out;
        for (const QVariant& entry : list.toList()) {
            QVariantMap row;
            if (entry.typeId() == QMetaType::QVariantMap) {
                const QVariantMap m = entry.toMap();
                QString name = relayText(m.value(QStringLiteral("name")));
                if (extras && name.isEmpty())
                    name = relayText(m.value(QStringLiteral("addon_item_name")));
                row.insert(QStringLiteral("name"), name);
                if (VariantRead::present(m.value(QStringLiteral("price"))))
                    row.insert(QStringLiteral("price"), m.value(QStringLiteral("price")));
            } else {
                row.insert(QStringLiteral("name"), relayText(entry));
            }
            if (extras && row.value(QStringLiteral("name")).toString().isEmpty())
                continue;
            out << row;
        }
        return out;
    };
    // Ready "variations" and "extras" win over the raw lists. The type check leaves the key unset
    // when the raw value is not a list, instead of adding an empty one.
    if (!present(item, QStringLiteral("variations"))
        && item.value(QStringLiteral("item_variations")).typeId() == QMetaType::QVariantList)
        item.insert(QStringLiteral("variations"), entries(item.value(QStringLiteral("item_variations")), false));
    if (!present(item, QStringLiteral("extras"))
        && item.value(QStringLiteral("item_extras")).typeId() == QMetaType::QVariantList)
        item.insert(QStringLiteral("extras"), entries(item.value(QStringLiteral("item_extras")), true));
    if (!present(item, QStringLiteral("tax_label")))
        item.insert(QStringLiteral("tax_label"), taxLabel(item));
    return item;
}

QVariantMap RelayReceiptDataBuilder::build(const RelayOrderDetail& detail)
{
    // The order stays as received while data changes, so later steps can still read raw codes and
    // texts whose keys have been overwritten in data.
    const QVariantMap& order = detail.map();
    QVariantMap data = order;

    const QVariantMap branch = detail.branch().value_or(QVariantMap());
    const QVariantMap restaurant = relayMap(branch.value(QStringLiteral("restaurant")));
    // The restaurant's name comes first, then the branch's, then the name the detail itself
    // offers. A tenant_name already on the order beats all three.
    QString brand = relayText(restaurant.value(QStringLiteral("name")));
    if (brand.isEmpty())
        brand = relayText(branch.value(QStringLiteral("name")));
    if (brand.isEmpty())
        brand = detail.branchName();
    relayFill(data, QStringLiteral("tenant_name"), brand);
    relayFill(data, QStringLiteral("branch_name"), detail.branchName());
    relayFill(data, QStringLiteral("logo_url"), relayText(restaurant.value(QStringLiteral("logo_url"))));
    relayFill(data, QStringLiteral("branch_address"), relayText(branch.value(QStringLiteral("address"))));
    relayFill(data, QStringLiteral("branch_phone"), relayText(branch.value(QStringLiteral("phone"))));
    relayFill(data, QStringLiteral("food_license"), detail.foodLicenseNumber().value_or(QString()));
    relayFill(data, QStringLiteral("tax_registration"), detail.gstNumber().value_or(QString()));
    relayFill(data, QStringLiteral("business_license"), detail.businessLicenseNumber().value_or(QString()));

    QVariantList items;
    for (const QVariant& item : detail.items())
        items << _normalizeItem(item.toMap());
    // The same normalised list goes under both keys and replaces the raw items copied from the
    // order.
    data.insert(QStringLiteral("items"), items);
    data.insert(QStringLiteral("order_items"), items);

    relayFill(data, QStringLiteral("order_number"), detail.orderSerialNo());
    // Inserted rather than filled, to blank out any token copied along with the order.
    data.insert(QStringLiteral("token_number"), QString());
    data.insert(QStringLiteral("token"), QString());
    const QString aggregator = relayText(order.value(QStringLiteral("aggregator_name")));
    relayFill(data, QStringLiteral("order_source"), aggregator.isEmpty() ? detail.sourceText() : aggregator);

    const QString typeText = relayText(order.value(QStringLiteral("order_type_text")));
    const QVariant typeValue = order.value(QStringLiteral("order_type"));
    QString orderType;
    // A ready text wins over the code. The optional is tested for holding a number, not for being
    // non-zero, so a code of 0 still goes through _formatOrderType. Other text prints as it
    // stands.
    if (!typeText.isEmpty())
        orderType = typeText;
    else if (VariantRead::isInteger(typeValue) || integerText(typeValue))
        orderType = _formatOrderType(typeValue);
    else if (relayText(typeValue).isEmpty())
        orderType = QStringLiteral("Take Away");
    else
        orderType = relayText(typeValue);
    data.insert(QStringLiteral("order_type"), orderType);
    // An exact match, case included, on the text just chosen. The recipient and the delivery fee
    // flag below both depend on it.
    const bool delivery = orderType == QLatin1String("Delivery");

    const std::optional<QVariantMap> address = detail.orderAddress();
    const QString recipient = address ? relayText(address->value(QStringLiteral("recipient_name"))) : QString();
    // For a delivery with a named recipient, name and phone are replaced as a pair, even by a
    // blank phone, so the recipient is not printed with the customer's number.
    if (delivery && !recipient.trimmed().isEmpty()) {
        data.insert(QStringLiteral("customer_name"), recipient);
        data.insert(QStringLiteral("customer_phone"), relayText(address->value(QStringLiteral("phone"))));
    } else {
        relayFill(data, QStringLiteral("customer_name"), detail.customerName());
        relayFill(data, QStringLiteral("customer_phone"), detail.customerPhone());
    }

    // An amount that is already present stays exactly as given; cleaning applies to values taken
    // from the "_currency_price" fields.
    const auto money = [&](const QString& key, const QVariant& value) {
        if (!present(data, key))
            data.insert(key, cleanCurrency(value));
    };
    money(QStringLiteral("subtotal"), order.value(QStringLiteral("subtotal_currency_price")));
    money(QStringLiteral("tax"), order.value(QStringLiteral("total_tax_currency_price")));
    money(QStringLiteral("delivery_fee"), order.value(QStringLiteral("delivery_charge_currency_price")));
    money(QStringLiteral("discount"), order.value(QStringLiteral("discount_currency_price")));
    // Tests for the key, not for a value: a total_currency_price that is there but null is still
    // used, and detail.total() serves orders without the key.
    money(QStringLiteral("total"),
        order.contains(QStringLiteral("total_currency_price")) ? order.value(QStringLiteral("total_currency_price"))
                                                                 : detail.total());

    if (order.contains(QStringLiteral("packaging_charge_currency_price"))) {
        const QString packaging = cleanCurrency(order.value(QStringLiteral("packaging_charge_currency_price")));
        // Compared as text after cleaning, so a charge that cleans to "0.00" adds neither a label
        // nor an amount.
        if (packaging != QLatin1String("0.00")) {
            if (!present(data, QStringLiteral("packaging_charge_label")))
                data.insert(QStringLiteral("packaging_charge_label"), QStringLiteral("Packaging Charge"));
            if (!present(data, QStringLiteral("packaging_charge")))
                data.insert(QStringLiteral("packaging_charge"), packaging);
        }
    }

    if (present(order, QStringLiteral("payment_status")))
        data.insert(QStringLiteral("payment_status"), _paymentStatusText(order.value(QStringLiteral("payment_status"))));
    // The method recorded at the POS takes precedence over the order's own payment_method.
    const QVariant method = present(order, QStringLiteral("pos_payment_method"))
        ? order.value(QStringLiteral("pos_payment_method"))
        : order.value(QStringLiteral("payment_method"));
    if (VariantRead::present(method))
        data.insert(QStringLiteral("payment_method"), _paymentMethodText(method));

    // Read from the raw order because data may by now hold words, or a method that came from
    // pos_payment_method.
    const std::optional<qint64> ownMethod = integerText(order.value(QStringLiteral("payment_method")));
    // An unpaid website order with the Cash code, or with no integer code, prints one "Cash On
    // Delivery" status and an empty method. The test relies on the status having been put into
    // words above.
    if (detail.source() == OrderSourceCode::Website && data.value(QStringLiteral("payment_status")).toString() == QLatin1String("Unpaid")
        && (!ownMethod || *ownMethod == PaymentMethodCode::Cash)) {
        data.insert(QStringLiteral("payment_status"), QStringLiteral("Cash On Delivery"));
        data.insert(QStringLiteral("payment_method"), QString());
        data.insert(QStringLiteral("payment_status_only"), QStringLiteral("Cash On Delivery"));
    }

    // An address is filled in for other order types too, whereas the fee flag is "yes" for
    // deliveries alone.
    relayFill(data, QStringLiteral("delivery_address"), _formatDeliveryAddress(address));
    relayFill(data, QStringLiteral("delivery_fee_show"), delivery ? QStringLiteral("yes") : QString());

    const QString date = relayText(order.value(QStringLiteral("order_date"))).trimmed();
    const QString time = relayText(order.value(QStringLiteral("order_time"))).trimmed();
    QString when;
    // Without a date, order_time by itself is not used: the placing time, or the current time if
    // there is none, supplies both parts. With a date, the texts are joined unparsed.
    if (date.isEmpty()) {
        QDateTime placed = detail.placedAt().value_or(Clock::instance().now());
        // A placing time with "Z" or an offset prints in local time.
        if (placed.timeSpec() != Qt::LocalTime)
            placed = placed.toLocalTime();
        when = placed.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    } else if (time.isEmpty()) {
        when = date;
    } else {
        when = date + QStringLiteral(", ") + time;
    }
    // Overwrites the bare time copied from the order, since this key carries date and time
    // together on the receipt.
    data.insert(QStringLiteral("order_time"), when);
    return data;
}
