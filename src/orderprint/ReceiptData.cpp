// The receipt data map of an order print map: order fields first, then the
// discount, tax, charge and payment rows.
#include "PrinterService.h"

#include "BillPaymentLine.h"
#include "Clock.h"
#include "MoneyRounding.h"
#include "ReceiptDataHelper.h"
#include "ReceiptUtils.h"
#include "StoreInfoManager.h"
#include "VariantRead.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

// An order may carry its entries under either name. The preparation works on "items", and
// setItems() keeps the other name in step.
const QString kItems = QStringLiteral("items");
const QString kOrderItems = QStringLiteral("order_items");

bool missing(const QVariant& v)
{
    return !VariantRead::present(v);
}

// Gives empty text for a missing value, so callers can test one condition for both missing and
// blank.
QString textOf(const QVariant& v)
{
    return missing(v) ? QString() : v.toString();
}

bool blank(const QVariantMap& m, const QString& key)
{
    return textOf(m.value(key)).isEmpty();
}

// Replaces a value that is missing or whose text is empty, and keeps one that has text. This is
// how details already given in the order win over derived ones.
void fill(QVariantMap& m, const QString& key, const QVariant& value)
{
    if (blank(m, key))
        m.insert(key, value);
}

// Tests only for a missing value, without the empty-text test of fill().
void fillMissing(QVariantMap& m, const QString& key, const QVariant& value)
{
    if (missing(m.value(key)))
        m.insert(key, value);
}

// Any other type becomes an empty map, so nested fields can be read without a type check at each
// step.
QVariantMap mapOf(const QVariant& v)
{
    return v.typeId() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}

// Flags arrive either as a bool or as the number 1, and both count as set.
bool isTrue(const QVariant& v)
{
    return v == QVariant(true) || (VariantRead::isNumber(v) && v.toDouble() == 1);
}

// The value goes through the shared money rounding before it is formatted, and the text has two
// decimals: 40 gives "40.00".
QString money(double value)
{
    return QString::number(MoneyRounding::round(value), 'f', 2);
}

// Text read as a number; unreadable is 0.
double parsed(const QVariant& v)
{
    // The whole text must be a number, so "1,250" reads as 0 here. Amounts with signs or grouping
    // commas go through stripped().
    bool ok = false;
    const double d = textOf(v).trimmed().toDouble(&ok);
    return ok ? d : 0;
}

// Digits, "." and "-" only, then read.
double stripped(const QVariant& v)
{
    // "₹1,250.50" becomes "1250.50" and reads as 1250.5. The minus is kept so that a negative
    // round-off keeps its sign.
    static const QRegularExpression other(QStringLiteral("[^0-9.\\-]"));
    return parsed(textOf(v).remove(other));
}

void setItems(QVariantMap& data, const QVariantList& items)
{
    data.insert(kItems, items);
    // "order_items" is rewritten only where the order already had it, so the two lists cannot
    // differ and no new key appears.
    if (data.contains(kOrderItems))
        data.insert(kOrderItems, items);
}

// dd/MM/yyyy HH:mm; a time with a zone prints in local time.
std::optional<QString> dateTimeText(const QString& text)
{
    QDateTime when = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    // Text that neither ISO form can read gives no value, and the caller picks the fallback: the
    // raw text for a schedule, the current time for the order.
    if (!when.isValid())
        when = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    if (!when.isValid())
        return std::nullopt;
    if (when.timeSpec() != Qt::LocalTime)
        when = when.toLocalTime();
    return when.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

QString quantityText(double q)
{
    // Whole quantities print without decimals and others with one: 2.0 gives "2" and 0.5 gives
    // "0.5".
    return q == std::floor(q) ? QString::number(qint64(q)) : QString::number(q, 'f', 1);
}

void requireList(const QVariant& v, const char* what)
{
    // A missing value passes, since it simply means no entries. Another type must throw, because
    // toList() could turn it into an empty list and the bill would lose those lines in silence.
    if (!missing(v) && v.typeId() != QMetaType::QVariantList)
        throw PrintServiceError(QStringLiteral("%1 is not a list").arg(QLatin1String(what)));
}

} // namespace

// Works on a copy of the entry, and an entry that is not a map comes back unchanged. The steps
// build on each other: the display name is set before the "[COMP]" mark, and plain extras are
// shaped before the combo rows are appended to them.
QVariant PrinterService::receiptItem(const QVariant& entry)
{
    if (entry.typeId() != QMetaType::QVariantMap)
        return entry;
    QVariantMap item = entry.toMap();
    if (blank(item, QStringLiteral("total_currency_price"))) {
        // The line price comes from "total_price", or from "item_price" when that is missing.
        // Numbers and numeric text are accepted, so "120" gives "120.00"; anything else leaves the
        // price unset.
        QVariant price = item.value(QStringLiteral("total_price"));
        if (missing(price))
            price = item.value(QStringLiteral("item_price"));
        bool ok = VariantRead::isNumber(price);
        double amount = ok ? price.toDouble() : 0;
        if (!ok && price.typeId() == QMetaType::QString)
            amount = price.toString().trimmed().toDouble(&ok);
        if (ok)
            item.insert(QStringLiteral("total_currency_price"), money(amount));
    }
    const QString display = textOf(item.value(QStringLiteral("display_name")));
    if (!display.isEmpty())
        item.insert(QStringLiteral("item_name"), display);
    if (isTrue(item.value(QStringLiteral("is_comp")))) {
        const QString name = textOf(item.value(QStringLiteral("item_name")));
        // The test keeps a name that already has the mark from getting it twice.
        if (!name.startsWith(QLatin1String("[COMP]")))
            item.insert(QStringLiteral("item_name"), QStringLiteral("[COMP] ") + name);
    }
    const bool openItem = isTrue(item.value(QStringLiteral("is_open_item")));
    const QVariant sourceVariations = item.value(QStringLiteral("item_variations"));
    if (missing(item.value(QStringLiteral("variations"))) && sourceVariations.typeId() == QMetaType::QVariantList) {
        QVariantList variations;
        // An open item gets an empty variations list even when the source has entries, so none of
        // them print below it.
        if (!openItem) {
            for (const QVariant& v : sourceVariations.toList()) {
                if (v.typeId() != QMetaType::QVariantMap) {
                    variations << QVariantMap { { QStringLiteral("name"), textOf(v) } };
                    continue;
                }
                const QVariantMap m = v.toMap();
                QVariantMap row { { QStringLiteral("name"), textOf(m.value(QStringLiteral("name"))) } };
                // The price key is copied only when there is a price, so a row without one is not
                // given a zero.
                if (!missing(m.value(QStringLiteral("price"))))
                    row.insert(QStringLiteral("price"), m.value(QStringLiteral("price")));
                variations << row;
            }
        }
        item.insert(QStringLiteral("variations"), variations);
    }
    const QVariant sourceExtras = item.value(QStringLiteral("item_extras"));
    if (missing(item.value(QStringLiteral("extras"))) && sourceExtras.typeId() == QMetaType::QVariantList) {
        QVariantList extras;
        for (const QVariant& e : sourceExtras.toList()) {
            const QVariantMap line = ReceiptItemLabels::addonLine(e);
            // Add-ons without a name are left out, as they would print as an empty line.
            if (!line.value(QStringLiteral("name")).toString().isEmpty())
                extras << line;
        }
        item.insert(QStringLiteral("extras"), extras);
    }
    // Runs both for extras that came with the entry and for those just built from "item_extras",
    // so both end up in the same row form.
    if (item.value(QStringLiteral("extras")).typeId() == QMetaType::QVariantList) {
        QVariantList lines;
        for (const QVariant& e : item.value(QStringLiteral("extras")).toList())
            lines << ReceiptItemLabels::extraLine(e);
        item.insert(QStringLiteral("extras"), lines);
    }
    const QVariant groups = item.value(QStringLiteral("combo_groups"));
    // Each combo selection becomes one more extras row. With "Cola", variation "Large" and an
    // extra price of 20, the row is "Cola (Large)" with price 20.
    if (groups.typeId() == QMetaType::QVariantList && !groups.toList().isEmpty()) {
        requireList(item.value(QStringLiteral("extras")), "extras");
        QVariantList extras = item.value(QStringLiteral("extras")).toList();
        for (const QVariant& g : groups.toList()) {
            if (g.typeId() != QMetaType::QVariantMap)
                continue;
            const QVariant selections = g.toMap().value(QStringLiteral("selections"));
            requireList(selections, "selections");
            for (const QVariant& s : selections.toList()) {
                if (s.typeId() != QMetaType::QVariantMap)
                    continue;
                const QVariantMap sel = s.toMap();
                QString name = textOf(sel.value(QStringLiteral("item_name")));
                const QString variation = textOf(sel.value(QStringLiteral("variation_name")));
                if (!variation.isEmpty())
                    name += QStringLiteral(" (") + variation + u')';
                QVariantMap row { { QStringLiteral("name"), name } };
                const double extra = parsed(sel.value(QStringLiteral("extra_price")));
                // A zero, negative or unreadable surcharge leaves the row without a price.
                if (extra > 0)
                    row.insert(QStringLiteral("price"), extra);
                extras << row;
            }
        }
        item.insert(QStringLiteral("extras"), extras);
        item.insert(QStringLiteral("item_extras"), extras);
        // The selections now live in the extras, so the source key is dropped; a second pass over
        // this entry would otherwise append them again.
        item.remove(QStringLiteral("combo_groups"));
    }
    const QVariant components = item.value(QStringLiteral("combo_components"));
    if (components.typeId() == QMetaType::QVariantList && !components.toList().isEmpty()) {
        requireList(item.value(QStringLiteral("extras")), "extras");
        // Reads the extras again, so component rows follow any selection rows added above.
        QVariantList extras = item.value(QStringLiteral("extras")).toList();
        for (const QVariant& c : components.toList()) {
            if (c.typeId() != QMetaType::QVariantMap)
                continue;
            const QVariantMap comp = c.toMap();
            QString label = textOf(comp.value(QStringLiteral("display_label")));
            // A display label wins. Only a blank one is replaced by the component's name, with its
            // variation in brackets, and a component that still has no label is skipped.
            if (label.trimmed().isEmpty()) {
                label = textOf(comp.value(QStringLiteral("component_item_name")));
                const QString variation = textOf(comp.value(QStringLiteral("component_variation_name")));
                if (!variation.isEmpty())
                    label += QStringLiteral(" (") + variation + u')';
            }
            if (label.isEmpty())
                continue;
            const QVariant quantity = comp.value(QStringLiteral("quantity"));
            if (!missing(quantity)) {
                bool ok = false;
                const double q = quantity.toString().trimmed().toDouble(&ok);
                // A quantity that cannot be read counts as 1, while a missing one adds no count.
                // Quantity 2 of "Naan" gives "2 x Naan".
                label = quantityText(ok ? q : 1) + QStringLiteral(" x ") + label;
            }
            extras << QVariantMap { { QStringLiteral("name"), label } };
        }
        item.insert(QStringLiteral("extras"), extras);
        item.insert(QStringLiteral("item_extras"), extras);
        item.remove(QStringLiteral("combo_components"));
    }
    fillMissing(item, QStringLiteral("hsn_sac_code"), QString());
    // An existing label is kept. Otherwise "GST" at 2.5 with inclusive pricing gives "GST 2.5%
    // incl.", a zero rate gives just the name, and no name gives an empty label.
    if (missing(item.value(QStringLiteral("tax_label")))) {
        const QString name = textOf(item.value(QStringLiteral("tax_name")));
        const QVariant rateValue = item.value(QStringLiteral("tax_rate"));
        const double rate = VariantRead::isNumber(rateValue) ? rateValue.toDouble() : parsed(rateValue);
        const QVariant taxType = item.value(QStringLiteral("tax_type"));
        // Three fields can mark the tax as inclusive and one is enough. The tax type is compared
        // only when it is text.
        const bool inclusive = item.value(QStringLiteral("is_inclusive_tax")) == QVariant(true)
            || textOf(item.value(QStringLiteral("tax_pricing_type"))).toLower() == QLatin1String("inclusive")
            || (taxType.typeId() == QMetaType::QString && taxType.toString().toLower() == QLatin1String("inclusive"));
        QString label = name;
        // The rate as given: 2.5 stays 2.5, never rounded to 3.
        if (!name.isEmpty() && rate > 0)
            label = name + u' ' + QString::number(rate) + u'%' + (inclusive ? QStringLiteral(" incl.") : QString());
        item.insert(QStringLiteral("tax_label"), label);
    }
    return item;
}

// Takes the map by value and fills it step by step. Most steps keep what the order already holds,
// but the order number and the payment fields are overwritten. Later steps depend on earlier ones:
// the walk-in test decides the customer fields, and the order type must be in its printed form
// before delivery is recognised.
QVariantMap PrinterService::_prepareReceiptData(QVariantMap data, const QString& staffName)
{
    const QVariantMap branch = mapOf(data.value(QStringLiteral("branch")));
    const QVariantMap restaurant = branch.isEmpty() ? QVariantMap() : mapOf(branch.value(QStringLiteral("restaurant")));
    const QVariantMap user = mapOf(data.value(QStringLiteral("user")));
    const QVariantMap loyalty = mapOf(data.value(QStringLiteral("loyalty")));

    if (!loyalty.isEmpty()) {
        fillMissing(data, QStringLiteral("loyalty_points_earned"), loyalty.value(QStringLiteral("points_earned")));
        fillMissing(data, QStringLiteral("loyalty_points_used"), loyalty.value(QStringLiteral("points_used")));
        const QVariant formatted = loyalty.value(QStringLiteral("loyalty_discount_formatted"));
        // The formatted discount is preferred, and the raw one is used only when that is missing.
        fillMissing(data, QStringLiteral("loyalty_discount"),
            missing(formatted) ? loyalty.value(QStringLiteral("loyalty_discount")) : formatted);
    }

    const QString userName = textOf(user.value(QStringLiteral("name")));
    const QVariant candidate = userName.isEmpty() ? data.value(QStringLiteral("customer_name")) : QVariant(userName);
    const QString candidateText = textOf(candidate);
    const QString email = textOf(user.value(QStringLiteral("email"))).toLower();
    // A customer counts as walk-in with no name, with one of these three names in any case, or
    // with an email containing "walking".
    const bool walkIn = candidateText.isEmpty() || candidateText.toLower() == QLatin1String("walking customer")
        || candidateText.toLower() == QLatin1String("walk-in customer") || candidateText.toLower() == QLatin1String("guest")
        || email.contains(QLatin1String("walking"));
    if (walkIn) {
        for (const char* key : { "loyalty_points_earned", "loyalty_points_used", "loyalty_discount" })
            data.insert(QString::fromLatin1(key), 0);
    }

    if (!missing(data.value(kOrderItems)) && missing(data.value(kItems)))
        data.insert(kItems, data.value(kOrderItems));

    const QVariant extrasValue = data.value(QStringLiteral("aggregator_extras"));
    if (extrasValue.typeId() == QMetaType::QVariantMap) {
        const QVariantMap extras = extrasValue.toMap();
        const QString code = textOf(extras.value(QStringLiteral("phone_access_code")));
        if (!code.isEmpty())
            fillMissing(data, QStringLiteral("customer_phone_code"), code);
        if (data.value(kItems).typeId() == QMetaType::QVariantList) {
            QVariantList items;
            for (const QVariant& e : data.value(kItems).toList()) {
                if (e.typeId() != QMetaType::QVariantMap) {
                    items << e;
                    continue;
                }
                QVariantMap m = e.toMap();
                // Marks each map entry of an order that has aggregator extras, so the flag travels
                // with the item.
                m.insert(QStringLiteral("hide_extra_prices"), true);
                items << m;
            }
            setItems(data, items);
        }
        const QVariant platformItems = extras.value(kItems);
        const QVariant orderItems = data.value(kItems);
        // The platform's items are matched to the order's by position, so the lists must have the
        // same length. With three against two, an offer name could land on the wrong item, and so
        // nothing is copied.
        if (platformItems.typeId() == QMetaType::QVariantList && orderItems.typeId() == QMetaType::QVariantList
            && platformItems.toList().size() == orderItems.toList().size()) {
            const QVariantList pl = platformItems.toList();
            QVariantList items = orderItems.toList();
            for (int i = 0; i < items.size(); ++i) {
                if (items[i].typeId() != QMetaType::QVariantMap || pl[i].typeId() != QMetaType::QVariantMap)
                    continue;
                QVariantMap m = items[i].toMap();
                const QVariantMap p = pl[i].toMap();
                if (!textOf(p.value(QStringLiteral("offer_name"))).isEmpty())
                    m.insert(QStringLiteral("offer_name"), p.value(QStringLiteral("offer_name")));
                bool ok = false;
                const qint64 points = textOf(p.value(QStringLiteral("points_used"))).trimmed().toLongLong(&ok);
                // The number is parsed only to check that it is whole and above zero; the value
                // itself is copied as it came.
                if (ok && points > 0)
                    m.insert(QStringLiteral("points_used"), p.value(QStringLiteral("points_used")));
                items[i] = m;
            }
            setItems(data, items);
        }
    }

    if (data.value(kItems).typeId() == QMetaType::QVariantList) {
        QVariantList items;
        for (const QVariant& e : data.value(kItems).toList())
            items << receiptItem(e);
        setItems(data, items);
    }

    // The order's own field comes first, then the branch or restaurant map inside the order, then
    // the stored store details.
    const auto storeField = [&](const QString& key, const QVariantMap& source, const char* field, const QString& fallback) {
        const QVariant value = source.value(QString::fromLatin1(field));
        fill(data, key, missing(value) ? QVariant(fallback) : QVariant(value.toString()));
    };
    storeField(QStringLiteral("tenant_name"), restaurant, "name", StoreInfoManager::tenantName());
    storeField(QStringLiteral("branch_name"), branch, "name", StoreInfoManager::branchName());
    storeField(QStringLiteral("branch_address"), branch, "address", StoreInfoManager::branchAddress());
    storeField(QStringLiteral("branch_phone"), branch, "phone", StoreInfoManager::branchPhone());
    fill(data, QStringLiteral("food_license"), StoreInfoManager::foodLicenseNumber());
    fill(data, QStringLiteral("tax_registration"), StoreInfoManager::taxRegNumber());

    // The first number with text is used: display number, order number, serial number. The result
    // replaces "order_number" in every case, so the fields after it need no choice.
    QString number = textOf(data.value(QStringLiteral("display_order_number"))).trimmed();
    if (number.isEmpty())
        number = textOf(data.value(QStringLiteral("order_number")));
    if (number.isEmpty())
        number = textOf(data.value(QStringLiteral("order_serial_no")));
    data.insert(QStringLiteral("order_number"), displayOrderNumber(number));

    fill(data, QStringLiteral("token_number"), displayToken(textOf(data.value(QStringLiteral("token")))));
    const QString aggregator = textOf(data.value(QStringLiteral("aggregator_name")));
    fill(data, QStringLiteral("order_source"),
        aggregator.isEmpty() ? textOf(data.value(QStringLiteral("source_text"))) : aggregator);

    const QVariant type = data.value(QStringLiteral("order_type"));
    // Only a whole number, or text holding one, is a type code to be formatted. A type already in
    // words stays as it is.
    bool typeIsInt = VariantRead::isInteger(type);
    if (!typeIsInt && type.typeId() == QMetaType::QString)
        type.toString().trimmed().toLongLong(&typeIsInt);
    if (typeIsInt)
        data.insert(QStringLiteral("order_type"), ReceiptUtils::formatOrderType(type));
    // Compares the printed form, so it has to follow the formatting above.
    const bool delivery = data.value(QStringLiteral("order_type")).toString() == QLatin1String("Delivery");

    const QVariant addressValue = data.value(QStringLiteral("order_address"));
    const QVariantMap address = mapOf(addressValue);
    if (!user.isEmpty()) {
        const QString recipient = delivery ? textOf(address.value(QStringLiteral("recipient_name"))) : QString();
        const QString recipientPhone = delivery ? textOf(address.value(QStringLiteral("phone"))) : QString();
        if (!recipient.trimmed().isEmpty()) {
            data.insert(QStringLiteral("customer_name"), recipient);
            // The recipient's phone is set along with the name even when it is empty, so the
            // account holder's number is never printed beside somebody else's name.
            data.insert(QStringLiteral("customer_phone"), recipientPhone);
        } else if (walkIn) {
            // Blanks the placeholder name, so a walk-in bill carries no customer lines.
            data.insert(QStringLiteral("customer_name"), QString());
            data.insert(QStringLiteral("customer_phone"), QString());
        } else {
            fill(data, QStringLiteral("customer_name"), candidateText);
            fill(data, QStringLiteral("customer_phone"), textOf(user.value(QStringLiteral("phone"))));
        }
    }

    if (blank(data, QStringLiteral("cashier_name")) && !staffName.isEmpty())
        data.insert(QStringLiteral("cashier_name"), staffName);

    static const QList<QPair<QString, QString>> moneyKeys {
        { QStringLiteral("subtotal"), QStringLiteral("subtotal_currency_price") },
        { QStringLiteral("tax"), QStringLiteral("total_tax_currency_price") },
        { QStringLiteral("delivery_fee"), QStringLiteral("delivery_charge_currency_price") },
        { QStringLiteral("discount"), QStringLiteral("discount_currency_price") },
        { QStringLiteral("total"), QStringLiteral("total_currency_price") },
        { QStringLiteral("round_off"), QStringLiteral("round_off_currency_price") },
        { QStringLiteral("rounded_total"), QStringLiteral("rounded_total_currency_price") },
    };
    for (const auto& [key, partner] : moneyKeys)
        fillMissing(data, key, _cleanCurrencyValue(data.value(partner)));

    const QVariant status = data.value(QStringLiteral("payment_status"));
    const QString statusText = missing(status) ? QString() : BillPaymentLine::statusText(status);
    const bool partial = statusText == QLatin1String("Partially Paid");
    // A part payment counts as paid here so that its payment method is worked out; the status
    // texts are corrected further down.
    const bool paid = statusText == QLatin1String("Paid") || partial;
    QVariant method = data.value(QStringLiteral("pos_payment_method"));
    if (method.isNull())
        method = data.value(QStringLiteral("payment_method"));
    // The aggregator's own payment text comes first, and the split payment lines are used only
    // when there is none.
    std::optional<QString> line = BillPaymentLine::aggregatorPaymentText(extrasValue);
    if (!line)
        line = BillPaymentLine::splitPaymentText(data.value(QStringLiteral("payment_lines")));
    const QVariantMap payment = BillPaymentLine::fields(paid, method, line);
    for (auto it = payment.begin(); it != payment.end(); ++it)
        data.insert(it.key(), it.value());
    // Has to follow the loop above, which may write the same keys. The status set here is also
    // what _prepareReceiptFields() reads to tell that an amount is still open.
    if (partial) {
        // A part payment says so; what is still open shows as "Payment due".
        data.insert(QStringLiteral("payment_status"), statusText);
        data.insert(QStringLiteral("payment_status_only"), QStringLiteral("Payment: ") + statusText);
    }

    fill(data, QStringLiteral("delivery_address"), ReceiptUtils::formatDeliveryAddress(addressValue));
    fill(data, QStringLiteral("delivery_notes"), textOf(address.value(QStringLiteral("landmark"))));
    if (extrasValue.typeId() == QMetaType::QVariantMap && !address.isEmpty()) {
        if (const auto gps = gpsText(address.value(QStringLiteral("latitude")), address.value(QStringLiteral("longitude"))))
            fill(data, QStringLiteral("delivery_gps"), *gps);
    }
    // Empty for orders that are not deliveries, though _prepareReceiptFields() still switches it
    // on when there is a fee to show.
    fill(data, QStringLiteral("delivery_fee_show"), delivery ? QStringLiteral("yes") : QString());

    const QString scheduled = textOf(data.value(QStringLiteral("scheduled_at")));
    // A scheduled time alone makes the order a pre-order, even without the flag.
    const bool preOrder = isTrue(data.value(QStringLiteral("is_pre_order"))) || !scheduled.isEmpty();
    data.insert(QStringLiteral("pre_order_label"), preOrder ? QStringLiteral("** PRE-ORDER **") : QString());
    data.insert(QStringLiteral("scheduled_at_formatted"),
        preOrder && !scheduled.isEmpty() ? dateTimeText(scheduled).value_or(scheduled) : QString());
    if (preOrder) {
        const double advance = parsed(data.value(QStringLiteral("advance_amount")));
        const double balance = parsed(data.value(QStringLiteral("balance_due")));
        if (advance > 0)
            fill(data, QStringLiteral("advance_amount_formatted"), money(advance));
        else
            data.insert(QStringLiteral("advance_amount_formatted"), QString());
        if (balance > 0)
            fill(data, QStringLiteral("balance_due_formatted"), money(balance));
        else
            data.insert(QStringLiteral("balance_due_formatted"), QString());
        fillMissing(data, QStringLiteral("preorder_notes"), QString());
        const double rounded = stripped(data.value(QStringLiteral("rounded_total")));
        // The rounded total is used when it is above zero, and the plain total otherwise.
        const double total = rounded > 0 ? rounded : stripped(data.value(QStringLiteral("total")));
        fill(data, QStringLiteral("balance_paid_formatted"),
            balance <= 0.009 && advance > 0 && total - advance > 0.009 ? money(total - advance) : QString());
    } else {
        // A normal order gets these keys as empty text, so values left in the order map cannot
        // print.
        for (const char* key :
            { "advance_amount_formatted", "balance_due_formatted", "balance_paid_formatted", "preorder_notes" })
            data.insert(QString::fromLatin1(key), QString());
    }

    const QString date = textOf(data.value(QStringLiteral("order_date"))).trimmed();
    const QString time = textOf(data.value(QStringLiteral("order_time"))).trimmed();
    if (!date.isEmpty()) {
        // Date and time are joined with a comma. A time without a date is left alone, since
        // neither branch then applies.
        data.insert(QStringLiteral("order_time"), time.isEmpty() ? date : date + QStringLiteral(", ") + time);
    } else if (time.isEmpty()) {
        QString stamp = textOf(data.value(QStringLiteral("order_datetime")));
        if (stamp.isEmpty())
            stamp = textOf(data.value(QStringLiteral("created_at")));
        const auto printed = stamp.isEmpty() ? std::nullopt : dateTimeText(stamp);
        data.insert(QStringLiteral("order_time"),
            printed.value_or(Clock::instance().now().toString(QStringLiteral("dd/MM/yyyy HH:mm"))));
    }
    return data;
}

// Second stage: amounts are read mostly from the input and results go into the helper's output
// map. It expects the first stage to have run, because it relies on the payment status in words
// and on the filled totals.
QVariantMap PrinterService::_prepareReceiptFields(const QVariantMap& in)
{
    QVariantMap out = ReceiptDataHelper::prepareReceiptData(in);
    const QVariant charges = out.value(QStringLiteral("aggregator_charges_processed"));
    // The store's own charge lines are added only when no processed aggregator charges exist, so a
    // charge is not listed twice.
    if (missing(charges) || charges.toList().isEmpty()) {
        const QString serviceKey = QStringLiteral("service_charge_currency_price");
        if (in.contains(serviceKey) && _cleanCurrencyValue(in.value(serviceKey)) != QLatin1String("0.00")) {
            const double charge = _cleanCurrencyValue(in.value(serviceKey)).toDouble();
            const double tax = _cleanCurrencyValue(in.value(QStringLiteral("service_charge_tax_currency_price"))).toDouble();
            QString label = textOf(in.value(QStringLiteral("service_charge_label"))).trimmed();
            if (label.isEmpty())
                label = QStringLiteral("Service Charge");
            if (tax > 0)
                label += QStringLiteral(" (incl. tax)");
            out.insert(QStringLiteral("service_charge_label"), label);
            // The tax on the service charge is folded into its line: 50 with a tax of 5 prints
            // "55.00" labelled "Service Charge (incl. tax)".
            out.insert(QStringLiteral("service_charge"), money(charge + tax));
        }
        const QString packagingKey = QStringLiteral("packaging_charge_currency_price");
        if (in.contains(packagingKey) && _cleanCurrencyValue(in.value(packagingKey)) != QLatin1String("0.00")) {
            out.insert(QStringLiteral("packaging_charge_label"), QStringLiteral("Packaging Charge"));
            out.insert(QStringLiteral("packaging_charge"), _cleanCurrencyValue(in.value(packagingKey)));
        }
    }
    bool platformDelivery = false;
    for (const QVariant& row : out.value(QStringLiteral("aggregator_charges_processed")).toList()) {
        if (row.typeId() == QMetaType::QVariantMap
            && textOf(row.toMap().value(QStringLiteral("title"))).toLower().contains(QLatin1String("deliver")))
            platformDelivery = true;
    }
    const QString fee = _cleanCurrencyValue(in.value(QStringLiteral("delivery_fee")));
    if (fee != QLatin1String("0.00") && !platformDelivery)
        out.insert(QStringLiteral("delivery_fee"), fee);
    static const QRegularExpression notMoney(QStringLiteral("[^0-9.]"));
    // Reads the output map, so a fee set by the helper counts too; signs and commas are removed
    // before the comparison with zero.
    if (parsed(textOf(out.value(QStringLiteral("delivery_fee"))).remove(notMoney)) > 0)
        out.insert(QStringLiteral("delivery_fee_show"), QStringLiteral("yes"));

    const QVariant extras = in.value(QStringLiteral("aggregator_extras"));
    QVariantList rows = BillPaymentLine::aggregatorRows(extras);
    if (rows.isEmpty()) {
        const QString status = textOf(in.value(QStringLiteral("payment_status")));
        // A part payment leaves its open amount as "Payment due".
        const bool paid = status != QLatin1String("Due") && status != QLatin1String("Partially Paid");
        const double rounded = stripped(out.value(QStringLiteral("rounded_total")));
        // The rounded total applies only when there is a round-off. Total 499.60 with round-off
        // 0.40 uses 500, while a round-off of "0.00" uses the plain total.
        const double total = stripped(out.value(QStringLiteral("round_off"))) != 0 && rounded > 0
            ? rounded
            : stripped(out.value(QStringLiteral("total")));
        rows = PaymentRows::split(in.value(QStringLiteral("payment_lines")), paid, total);
    }
    if (!rows.isEmpty()) {
        out.insert(QStringLiteral("payment_breakdown_lines"), rows);
        // The breakdown rows take the place of the single payment line, so its fields are blanked
        // to avoid showing the payment twice.
        out.insert(QStringLiteral("payment_status"), QString());
        out.insert(QStringLiteral("payment_status_only"), QString());
        out.insert(QStringLiteral("payment_method"), QString());
    }

    const QVariantMap extrasMap = mapOf(extras);
    QVariantList discounts;
    for (const QVariant& d : extrasMap.value(QStringLiteral("discounts")).toList()) {
        if (d.typeId() == QMetaType::QVariantMap)
            discounts << d;
    }
    if (!discounts.isEmpty()) {
        // Appended after the charge checks above, so a discount row neither holds back the service
        // charge nor passes for a delivery charge.
        QVariantList processed = out.value(QStringLiteral("aggregator_charges_processed")).toList();
        for (const QVariant& d : std::as_const(discounts)) {
            const QVariantMap m = d.toMap();
            const QVariant name = m.value(QStringLiteral("name"));
            processed << QVariantMap { { QStringLiteral("title"), missing(name) ? QStringLiteral("Discount") : name.toString() },
                { QStringLiteral("amount"), QStringLiteral("-") + money(parsed(m.value(QStringLiteral("amount")))) } };
        }
        out.insert(QStringLiteral("aggregator_charges_processed"), processed);
        // The general discount line is cleared because the named rows now cover it.
        out.insert(QStringLiteral("discount"), QString());
        out.insert(QStringLiteral("discount_label"), QString());
    }
    return out;
}

QVariantMap PrinterService::prepareReceiptData(const QVariantMap& order, const QString& staffName)
{
    // The inner call must come first, as the second stage reads the item, total and payment fields
    // it writes. The caller's map is not changed.
    return _prepareReceiptFields(_prepareReceiptData(order, staffName));
}
