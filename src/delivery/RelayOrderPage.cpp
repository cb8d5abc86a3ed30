/*
 * Turns an order's detail into one map of ready-made texts, label and value rows and flags for the
 * order page. The build step gathers the info, contact, shipment, item and total sections, using
 * small helpers that choose among alternative fields and drop empty ones. Fields may be missing,
 * null, numbers or formatted text, so each helper settles its own fallback. Nothing is kept
 * between calls, so a changed order needs a fresh map.
 */
#include "RelayOrderPage.h"

#include "OrderStates.h"
#include "RelayRead.h"

#include <QRegularExpression>

#include <cmath>

namespace {
QVariantMap pageRow(const QString& label, const QString& value)
{
    return { { QStringLiteral("label"), label }, { QStringLiteral("value"), value } };
}

// The first key present with a non-empty text.
QString pageFirstText(const QVariantMap& map, std::initializer_list<const char*> keys, const QString& fallback = {})
{
    for (const char* key : keys) {
        const QString text = RelayRead::text(map.value(QLatin1String(key)));
        if (!text.isEmpty())
            return text;
    }
    return fallback;
}

// Missing, null and unparsable values are not zero: "0.00" gives true, but an empty text or one
// with a currency symbol gives false. A tax entry is thus dropped only when its amount is plainly
// nothing.
bool pageZeroAmount(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return false;
    bool ok = false;
    const double n = value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok) : value.toDouble(&ok);
    return ok && n == 0;
}

// "in_transit" becomes "In transit". The emptiness check must come before the first character is
// touched, as a status of only underscores or spaces trims to nothing.
QString pageShipmentStatus(const QString& status)
{
    QString text = QString(status).replace(u'_', u' ').trimmed();
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    return text;
}

// A delivery order with a recipient name or phone shows that recipient, and any other order shows
// the customer. With neither known, the title and rows stay empty, and an address alone is not
// shown.
QVariantMap pageContact(const RelayOrderDetail& d)
{
    const QString customerName = d.customerName();
    const QString customerPhone = d.customerPhone();
    const QString recipientName = d.recipientName();
    const QString recipientPhone = d.recipientPhone();
    const auto address = d.orderAddress();
    const bool hasRecipient = d.isDelivery() && (!recipientName.isEmpty() || !recipientPhone.isEmpty());
    QVariantList rows;
    QVariantList orderedBy;
    QString title;
    if (hasRecipient) {
        // A blank recipient field counts as matching, because the rows below fill it from the
        // customer. A recipient with just a phone equal to the customer's is therefore the same
        // person, and no "Ordered by" rows appear.
        const bool isCustomer = (recipientName.isEmpty() || RelayOrderPage::sameName(recipientName, customerName))
            && (recipientPhone.isEmpty() || RelayOrderPage::samePhone(recipientPhone, customerPhone));
        title = QStringLiteral("Delivery contact");
        rows << pageRow(QStringLiteral("Name"), recipientName.isEmpty() ? customerName : recipientName)
             << pageRow(QStringLiteral("Phone"), recipientPhone.isEmpty() ? customerPhone : recipientPhone);
        if (address)
            rows << pageRow(QStringLiteral("Address"), RelayOrderPage::formatAddress(*address));
        if (!isCustomer) {
            if (!customerName.isEmpty())
                orderedBy << pageRow(QStringLiteral("Ordered by"), customerName);
            if (!customerPhone.isEmpty())
                orderedBy << pageRow(QStringLiteral("Their phone"), customerPhone);
        }
    } else if (!customerName.isEmpty() || !customerPhone.isEmpty()) {
        title = QStringLiteral("Customer");
        if (!customerName.isEmpty())
            rows << pageRow(QStringLiteral("Name"), customerName);
        if (!customerPhone.isEmpty())
            rows << pageRow(QStringLiteral("Phone"), customerPhone);
        if (address)
            rows << pageRow(QStringLiteral("Address"), RelayOrderPage::formatAddress(*address));
    }
    return { { QStringLiteral("contactTitle"), title }, { QStringLiteral("contactRows"), rows },
        { QStringLiteral("orderedByRows"), orderedBy } };
}
}

namespace RelayOrderPage {

QString itemName(const QVariantMap& item)
{
    QString name = pageFirstText(item, { "display_name", "item_name" }, QStringLiteral("Item")).trimmed();
    // The fallback covers absent names, but a name made of spaces is still empty after trimming,
    // hence the check before indexing.
    if (!name.isEmpty())
        name[0] = name.at(0).toUpper();
    return name;
}

// A missing quantity counts as "1", and one that is not a number is shown as it came. Without a
// weight, 2 gives "2" and 2.5 gives "2.500".
QString quantityText(const QVariantMap& item)
{
    const QVariant raw = item.value(QStringLiteral("quantity"));
    const bool present = raw.isValid() && !raw.isNull();
    const QString text = present ? raw.toString() : QString();
    bool ok = false;
    const double q = text.trimmed().toDouble(&ok);
    if (!present || !ok)
        return present ? text : QStringLiteral("1");
    const QString weight = RelayRead::text(item.value(QStringLiteral("weight_info"))).trimmed();
    if (!weight.isEmpty()) {
        // With a weight of "250 g", a quantity of 1 shows just "250 g", 2 shows "2 (250 g)" and
        // 0.5 shows "0.5 (250 g)".
        if (q == 1)
            return weight;
        QString n = QString::number(q, 'f', 3);
        // Three decimals are written first and then trimmed: "2.000" becomes "2." and then "2".
        // Because the decimal point is always there, the zeros of 10 are not eaten.
        n.remove(QRegularExpression(QStringLiteral("0+$")));
        if (n.endsWith(u'.'))
            n.chop(1);
        return n + QStringLiteral(" (") + weight + u')';
    }
    return q == std::floor(q) ? QString::number(q, 'f', 0) : QString::number(q, 'f', 3);
}

QString priceText(const QVariantMap& item)
{
    for (const char* key : { "total_currency_price", "total_price" }) {
        if (RelayRead::present(item, QLatin1String(key)))
            return RelayRead::text(item.value(QLatin1String(key)));
    }
    return {};
}

// Works on formatted prices by keeping digits, points and minus signs: "$1,250.00" is read as
// 1250.00 and counts, while "$0.00" does not. A negative amount counts too, as a round-off may be.
// Text that leaves no valid number counts as no money.
bool hasMoney(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return false;
    const QString text = value.toString();
    if (text.isEmpty())
        return false;
    QString kept;
    for (const QChar c : text) {
        if (c.isDigit() || c == u'.' || c == u'-')
            kept += c;
    }
    bool ok = false;
    const double n = kept.toDouble(&ok);
    return ok && n != 0;
}

QString formatAddress(const QVariantMap& address)
{
    QStringList parts;
    for (const char* key : { "apartment", "address", "city", "post_code" }) {
        const QString part = RelayRead::text(address.value(QLatin1String(key))).trimmed();
        if (!part.isEmpty())
            parts << part;
    }
    return parts.isEmpty() ? QStringLiteral("-") : parts.join(QStringLiteral(", "));
}

bool sameName(const QString& a, const QString& b)
{
    return a.trimmed().toLower() == b.trimmed().toLower();
}

// Compares digits only and accepts one number ending with the other, so a country code on one side
// does not matter: "+91 12345" and "12345" match. Every text ends with an empty one, so blanks are
// handled first and match only each other.
bool samePhone(const QString& a, const QString& b)
{
    static const QRegularExpression nonDigits(QStringLiteral("\\D"));
    const QString x = QString(a).remove(nonDigits);
    const QString y = QString(b).remove(nonDigits);
    if (x.isEmpty() || y.isEmpty())
        return x.isEmpty() && y.isEmpty();
    return x.endsWith(y) || y.endsWith(x);
}

// A serial number "A12" gives "#A12"; without one, id 57 gives "Order #57".
QString bookingLabel(const RelayOrderDetail& detail)
{
    return detail.orderSerialNo().isEmpty() ? QStringLiteral("Order #") + QString::number(detail.id())
                                            : QStringLiteral("#") + detail.orderSerialNo();
}

// Rows appear in the order they are added here, so moving a call moves the row on the page.
QVariantList totalRows(const RelayOrderDetail& detail)
{
    const QVariantMap& m = detail.map();
    QVariantList rows;
    if (RelayRead::present(m, QStringLiteral("subtotal_currency_price")))
        rows << pageRow(QStringLiteral("Subtotal"), RelayRead::text(m.value(QStringLiteral("subtotal_currency_price"))));
    // The parsed number only decides whether the row appears; the text shown is the original, with
    // its currency format intact.
    const auto moneyRow = [&](const char* key, const QString& label) {
        const QVariant v = m.value(QLatin1String(key));
        if (hasMoney(v))
            rows << pageRow(label, v.toString());
    };
    moneyRow("discount_currency_price", QStringLiteral("Discount"));
    moneyRow("delivery_charge_currency_price", QStringLiteral("Delivery charge"));
    moneyRow("packaging_charge_currency_price", QStringLiteral("Packaging charge"));
    int taxRows = 0;
    for (const QVariant& entry : detail.taxBreakdown()) {
        const QVariantMap tax = entry.toMap();
        if (pageZeroAmount(tax.value(QStringLiteral("tax_amount"))))
            continue;
        QString label = pageFirstText(tax, { "name", "tax_name" }, QStringLiteral("Tax"));
        const QString rate = RelayRead::text(tax.value(QStringLiteral("formatted_rate"))).trimmed();
        // A rate already in the name is not repeated: "GST" with "5%" becomes "GST (5%)", while
        // "GST 5%" stays as it is.
        if (!rate.isEmpty() && !label.contains(rate))
            label += QStringLiteral(" (") + rate + u')';
        rows << pageRow(label, pageFirstText(tax, { "amount", "tax_amount_formatted", "tax_amount" }));
        ++taxRows;
    }
    // The overall tax stands in only when the breakdown gave no row; showing both would list the
    // same tax twice.
    if (taxRows == 0)
        moneyRow("total_tax_currency_price", QStringLiteral("Tax"));
    moneyRow("round_off_currency_price", QStringLiteral("Round off"));
    return rows;
}

// The keys inserted here are what the page reads by name, so renaming one means changing its
// readers too. Optional details such as licence numbers get a row only when present, whereas order
// number and source always have one.
QVariantMap build(const RelayOrderDetail& d)
{
    QVariantMap page;
    page.insert(QStringLiteral("id"), d.id());
    page.insert(QStringLiteral("infoTitle"),
        d.branchName().isEmpty() ? QStringLiteral("Branch #") + QString::number(d.branchId()) : d.branchName());
    QVariantList info;
    info << pageRow(QStringLiteral("Order #"),
        d.orderSerialNo().isEmpty() ? QStringLiteral("#") + QString::number(d.id()) : d.orderSerialNo());
    if (!d.collectionCode().isEmpty())
        info << pageRow(QStringLiteral("Collection Code"), d.collectionCode());
    info << pageRow(QStringLiteral("Source"), d.sourceText());
    if (const auto gst = d.gstNumber())
        info << pageRow(QStringLiteral("GST No."), *gst);
    if (const auto food = d.foodLicenseNumber())
        info << pageRow(QStringLiteral("Food License"), *food);
    if (const auto business = d.businessLicenseNumber())
        info << pageRow(QStringLiteral("Business License"), *business);
    page.insert(QStringLiteral("infoRows"), info);
    // Merges the contact title and both row lists into the page map, so no other section may use
    // those keys.
    page.insert(pageContact(d));

    const auto shipment = d.shipment();
    QVariantList shipmentRows;
    if (shipment) {
        if (const QString status = pageShipmentStatus(shipment->status); !status.isEmpty())
            shipmentRows << pageRow(QStringLiteral("Status"), status);
        if (!shipment->courierName.isEmpty())
            shipmentRows << pageRow(QStringLiteral("Courier"), shipment->courierName);
        if (!shipment->awbCode.isEmpty())
            shipmentRows << pageRow(QStringLiteral("AWB No."), shipment->awbCode);
        if (!shipment->deliveryType.isEmpty())
            shipmentRows << pageRow(QStringLiteral("Type"),
                shipment->deliveryType == QLatin1String("hyperlocal") ? QStringLiteral("Hyperlocal") : QStringLiteral("Standard"));
    }
    page.insert(QStringLiteral("hasShipment"), shipment.has_value());
    page.insert(QStringLiteral("shipmentRows"), shipmentRows);
    // An existing shipment rules out booking whatever the order itself says.
    page.insert(QStringLiteral("canBook"), !shipment && d.canBookDelivery());
    // Stays true for a delivery order until its shipment has an AWB code, so a shipment that is
    // booked but has no code yet still counts.
    page.insert(QStringLiteral("labelShown"), d.isDelivery() && (!shipment || shipment->awbCode.isEmpty()));
    page.insert(QStringLiteral("bookingLabel"), bookingLabel(d));

    QVariantList items;
    for (const QVariant& entry : d.items()) {
        const QVariantMap item = entry.toMap();
        items << pageRow(itemName(item) + QStringLiteral(" x ") + quantityText(item), priceText(item));
    }
    page.insert(QStringLiteral("items"), items);
    page.insert(QStringLiteral("totals"), totalRows(d));
    page.insert(QStringLiteral("total"), d.totalDisplay());
    // Both conditions are needed: once the order leaves Pending the flag drops, even if it
    // required manual acceptance.
    page.insert(QStringLiteral("awaitsDecision"), d.requiresManualAccept() && d.status() == OrderStatus::Pending);
    return page;
}
}
