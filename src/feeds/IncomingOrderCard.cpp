#include "IncomingOrderCard.h"

#include "MoneyRounding.h"
#include "OrderStates.h"
#include "ScheduledLabel.h"
#include "VariantRead.h"

#include <QColor>

#include <cmath>

namespace {
// Any other type becomes an empty map, so callers can look up keys at once and simply find
// nothing.
QVariantMap cardMap(const QVariant& value)
{
    return value.typeId() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
}

// A list of plain strings counts too, since toList() turns it into a variant list that the callers
// can walk in the same way.
bool cardIsList(const QVariant& value)
{
    return value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList;
}

// An integer, or a floating number without a fraction (as JSON may hold it).
std::optional<qint64> cardInteger(const QVariant& value)
{
    if (VariantRead::isInteger(value))
        return value.toLongLong();
    if (VariantRead::isReal(value)) {
        // Infinity equals its own floor, so the finite test is needed beside the fraction test.
        // 3.0 gives 3, while 3.5 gives nothing.
        const double d = value.toDouble();
        // Beyond the qint64 range a whole number is no integer the card can use.
        if (std::isfinite(d) && d == std::floor(d) && VariantRead::wholePart(d))
            return qint64(d);
    }
    return std::nullopt;
}

std::optional<int> cardSmallInteger(const QVariant& value)
{
    const auto n = cardInteger(value);
    return n ? std::optional<int>(int(*n)) : std::nullopt;
}

QString cardText(const QVariant& value)
{
    // Maps and lists have no sensible one-line text and come back empty; a number is written out,
    // so 12 gives "12".
    if (!VariantRead::present(value) || value.typeId() == QMetaType::QVariantMap || cardIsList(value))
        return {};
    return value.toString();
}

// The first of the keys that the map holds (null counts as held, as the
// record's own fall-back chain reads it).
QVariant cardFirst(const QVariantMap& map, std::initializer_list<const char*> keys)
{
    // The keys stand in order of preference. One whose value is not present is passed over, and an
    // invalid variant comes back when none is left, which cardItem() tests for.
    for (const char* key : keys) {
        const auto it = map.constFind(QLatin1String(key));
        if (it != map.constEnd() && VariantRead::present(*it))
            return *it;
    }
    return {};
}

QVariantList cardFirstList(const QVariantMap& map, std::initializer_list<const char*> keys)
{
    // The first key that holds a list wins, even when that list is empty; a key with another type
    // of value is passed over.
    for (const char* key : keys) {
        const QVariant value = map.value(QLatin1String(key));
        if (cardIsList(value))
            return value.toList();
    }
    return {};
}

QString cardItemName(const QVariantMap& item)
{
    // The key is chosen before its text is looked at, so a present but empty "item_name" leads to
    // the stock word and not to "title".
    const QString name = cardText(cardFirst(item, { "item_name", "title" }));
    return name.isEmpty() ? QStringLiteral("Item") : name;
}

QVariantList cardItems(const QVariantMap& record)
{
    return cardFirstList(record, { "order_items", "items" });
}

int cardQuantity(const QVariant& value)
{
    if (VariantRead::isNumber(value)) {
        // A stored NaN reads as unreadable; beyond an int the count is held at its ends.
        const double d = value.toDouble();
        if (std::isnan(d))
            return 1;
        return VariantRead::clampedInt(d);
    }
    // Text counts only as a whole number once trimmed: " 3 " gives 3, while "2.5" and "two" fall
    // back to 1.
    if (VariantRead::isText(value)) {
        bool ok = false;
        const int n = value.toString().trimmed().toInt(&ok);
        return ok ? n : 1;
    }
    return 1;
}

QVariantMap cardRow(const QString& label, const QString& amount, const QString& style = QStringLiteral("plain"))
{
    // The "kind" entry tells this row from the "hybrid" one of cardChargeRows(), which has two
    // amounts and no label.
    return { { "kind", "row" }, { "label", label }, { "amount", amount }, { "style", style } };
}

QVariantMap cardItem(const QVariantMap& item, const QString& symbol)
{
    QVariantMap out;
    out.insert("quantity", cardQuantity(item.value("quantity")));
    out.insert("name", cardItemName(item));
    // The amount is shown as the record gives it and is not multiplied by the quantity. A price of
    // zero is still present and gets printed; with none of the keys present the text stays empty.
    const QVariant amount = cardFirst(item, { "price", "total_price", "unit_price", "subtotal" });
    out.insert("amount", amount.isValid() ? IncomingOrderCard::money(IncomingOrderCard::toDouble(amount), symbol) : QString());
    QStringList variations;
    // An entry may be a map with a name or a bare value, and both end up as one line of text.
    for (const QVariant& v : cardFirstList(item, { "variations", "item_variations" })) {
        if (v.typeId() == QMetaType::QVariantMap)
            variations << cardText(cardFirst(v.toMap(), { "variation_name", "name" }));
        else
            variations << v.toString();
    }
    QStringList extras;
    for (const QVariant& e : cardFirstList(item, { "extras", "addons", "item_extras" })) {
        // A bare value has no price to read, so it is listed by its text alone.
        if (e.typeId() != QMetaType::QVariantMap) {
            extras << QStringLiteral("+ ") + e.toString();
            continue;
        }
        const QVariantMap extra = e.toMap();
        QString text = QStringLiteral("+ ") + cardText(cardFirst(extra, { "name", "addon_item_name" }));
        const double price = IncomingOrderCard::toDouble(cardFirst(extra, { "price", "unit_price", "total_price" }));
        // Free extras carry no amount. With the symbol "$", an extra "Cheese" whose price rounds
        // to 20 reads "+ Cheese (+$20)", and one at zero reads "+ Cheese".
        if (price > 0)
            text += QStringLiteral(" (+") + IncomingOrderCard::money(price, symbol) + QLatin1Char(')');
        extras << text;
    }
    out.insert("variations", variations);
    out.insert("extras", extras);
    out.insert("note", cardText(item.value("notes")).trimmed());
    return out;
}

QString cardAddress(const QVariant& value)
{
    const QVariantMap address = cardMap(value);
    QStringList parts;
    // The list fixes the order of the parts, from the door outwards. Empty parts are dropped so
    // that no stray commas appear: only "address" and "city" filled gives two parts with one
    // comma.
    for (const char* key : { "apartment", "address", "landmark", "area", "city", "post_code" }) {
        const QString part = cardText(address.value(QLatin1String(key)));
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QStringLiteral(", "));
}

QVariantList cardChargeRows(const QVariantList& charges, const QString& symbol)
{
    QVariantList rows;
    // A label sent with the charge wins over the one derived from its type.
    const auto label = [](const QVariantMap& c) {
        const QString own = cardText(c.value("label"));
        return own.isEmpty() ? IncomingOrderCard::chargeLabel(c.value("type")) : own;
    };
    // A ready "currency_amount" is used as it stands, without adding the symbol. Otherwise the
    // amount is formatted here, and unsigned_ drops its sign for callers that put the minus in
    // front themselves.
    const auto amountText = [&](const QVariantMap& c, bool unsigned_) {
        const QVariant ready = c.value("currency_amount");
        if (VariantRead::present(ready))
            return ready.toString();
        const double amount = IncomingOrderCard::toDouble(c.value("amount"));
        return IncomingOrderCard::money(unsigned_ ? std::abs(amount) : amount, symbol);
    };
    QList<QVariantMap> platform, outlet, deductions;
    // Amounts of zero or more come first, in the order of the list.
    for (const QVariant& value : charges) {
        const QVariantMap c = value.toMap();
        if (IncomingOrderCard::toDouble(c.value("amount")) >= 0)
            rows << cardRow(label(c), amountText(c, false));
    }
    for (const QVariant& value : charges) {
        const QVariantMap c = value.toMap();
        const QString type = cardText(c.value("type"));
        // The two discount types are picked out before the sign is tested, so a negative one is
        // not listed again among the deductions.
        if (type == QLatin1String("aggregator_discount"))
            platform << c;
        else if (type == QLatin1String("merchant_discount"))
            outlet << c;
        else if (IncomingOrderCard::toDouble(c.value("amount")) < 0)
            deductions << c;
    }
    // With a discount from both sides, a single row carries the two amounts apart: -30 from the
    // platform and -20 from the outlet give "-" before 30 and "-" before 20.
    if (!platform.isEmpty() && !outlet.isEmpty()) {
        rows << QVariantMap { { "kind", "hybrid" },
            { "platform", QStringLiteral("-") + amountText(platform.first(), true) },
            { "yours", QStringLiteral("-") + amountText(outlet.first(), true) } };
    } else {
        for (const QVariantMap& c : platform + outlet)
            rows << cardRow(QStringLiteral("-") + label(c), QStringLiteral("-") + amountText(c, true), "discount");
    }
    // Other negative amounts keep their plain label; only the amount gets the minus.
    for (const QVariantMap& c : deductions)
        rows << cardRow(label(c), QStringLiteral("-") + amountText(c, true), "discount");
    return rows;
}

QVariantMap cardPrice(const QVariantMap& order, const QVariantMap& summary, const QString& symbol)
{
    using IncomingOrderCard::money;
    using IncomingOrderCard::toDouble;
    const double subtotal = toDouble(cardFirst(order, { "subtotal", "sub_total" }));
    const double tax = toDouble(cardFirst(order, { "tax", "total_tax", "tax_amount" }));
    const double discount = toDouble(cardFirst(order, { "discount", "discount_amount" }));
    // The order's own total goes before the summary's, the same choice build() makes for the
    // card's total text, so both show one figure.
    QVariant totalValue = order.value("total");
    if (!VariantRead::present(totalValue))
        totalValue = summary.value("total");
    const double total = toDouble(totalValue);
    // Without a total and a subtotal there is nothing to break down, so the block is hidden even
    // if a tax is given. The empty "rows" keeps the key in place for the reader.
    if (total == 0 && subtotal == 0)
        return { { "shown", false }, { "rows", QVariantList() } };
    QVariantList rows;
    if (subtotal > 0)
        rows << cardRow(QStringLiteral("Items Total"), money(subtotal, symbol));
    if (tax > 0)
        rows << cardRow(QStringLiteral("Tax"), money(tax, symbol));
    const QVariant chargesValue = order.value("aggregator_charges");
    QVariantList charges;
    if (cardIsList(chargesValue))
        for (const QVariant& c : chargesValue.toList())
            charges << cardMap(c);
    // A charge list replaces the order's single delivery, packing and discount fields, so a fee
    // given in both places does not get two rows.
    if (!charges.isEmpty()) {
        // Streaming a list into a list of the same type appends its elements, so the rows stay
        // flat and are not nested.
        rows << cardChargeRows(charges, symbol);
    } else {
        const double delivery = toDouble(order.value("delivery_charge"));
        const double packing = toDouble(order.value("packing_charges"));
        if (delivery > 0)
            rows << cardRow(QStringLiteral("Delivery Charge"), money(delivery, symbol));
        if (packing > 0)
            rows << cardRow(QStringLiteral("Packing Charges"), money(packing, symbol));
        if (discount > 0)
            rows << cardRow(QStringLiteral("Discount"), QStringLiteral("-") + money(discount, symbol), "discount");
    }
    // The total is the one read above, not a sum of the rows.
    return { { "shown", true }, { "rows", rows }, { "total", money(total, symbol) } };
}
}

double IncomingOrderCard::toDouble(const QVariant& value)
{
    if (!VariantRead::present(value))
        return 0;
    if (VariantRead::isNumber(value))
        return value.toDouble();
    // Text is trimmed and must parse as a whole: " 12.50 " gives 12.5, "abc" gives 0. The finite
    // test also turns a text such as "inf" into 0.
    bool ok = false;
    const double d = value.toString().trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0;
}

QString IncomingOrderCard::money(double amount, const QString& symbol)
{
    const double rounded = MoneyRounding::round(amount);
    // Tested after rounding, since an amount that rounds to a whole figure would otherwise print
    // with ".00". A rounded 120 shows as "120" and 99.5 as "99.50". A negative sign lands behind
    // the symbol, which is why the discount rows pass a positive amount.
    const bool whole = rounded == std::floor(rounded);
    return symbol + QString::number(rounded, 'f', whole ? 0 : 2);
}

bool IncomingOrderCard::isOnlineSource(std::optional<int> source)
{
    // An unset source equals none of the codes and so counts as not online.
    return source == OrderSourceCode::Website || source == OrderSourceCode::MobileApp
        || source == OrderSourceCode::AiAgent;
}

QString IncomingOrderCard::orderTypeLabel(std::optional<int> orderType)
{
    if (orderType == FeedOrderType::DineIn)
        return QStringLiteral("Dine In");
    if (orderType == FeedOrderType::Takeaway)
        return QStringLiteral("Takeaway");
    // Every other code, and an unset one, ends up here.
    return QStringLiteral("Delivery");
}

QString IncomingOrderCard::chargeLabel(const QVariant& type)
{
    if (!VariantRead::present(type))
        return QStringLiteral("Charge");
    const QString t = type.toString();
    // Built once, on the first call. Several spellings share a label, so singular and plural forms
    // of a type read alike.
    static const QHash<QString, QString> known {
        { "delivery_charge", "Delivery Charge" },
        { "delivery_charges", "Delivery Charge" },
        { "packing_charge", "Packing Charge" },
        { "packing_charges", "Packing Charge" },
        { "service_charge", "Service Charge" },
        { "platform_fee", "Platform Fee" },
        { "aggregator_discount", "Platform Discount" },
        { "merchant_discount", "Restaurant Discount" },
        { "coupon_discount", "Coupon Discount" },
    };
    // An unlisted type is made readable from its own name: "late_night_fee" becomes "LATE NIGHT
    // FEE". The copy is needed because replace() changes the string in place and t is const.
    const auto it = known.constFind(t);
    return it != known.constEnd() ? *it : QString(t).replace(u'_', u' ').toUpper();
}

QString IncomingOrderCard::quickItemsPreview(const QVariantList& items)
{
    if (items.isEmpty())
        return {};
    QStringList names;
    // Two names at most. One of over 15 characters is cut to 14 plus the ellipsis, so "Margherita
    // Pizza" (16) becomes "Margherita Piz…", while a name of exactly 15 stays whole.
    for (qsizetype i = 0; i < std::min<qsizetype>(2, items.size()); ++i) {
        const QString name = cardItemName(cardMap(items.at(i)));
        names << (name.size() > 15 ? name.left(14) + QStringLiteral("…") : name);
    }
    QString preview = names.join(QStringLiteral(", "));
    // Counts the items not named: four items end in " +2", and with two or fewer nothing is added.
    if (items.size() >= 3)
        preview += QStringLiteral(" +%1").arg(items.size() - 2);
    return preview;
}

QString IncomingOrderCard::itemCountText(int count)
{
    // Only exactly one is singular, so zero reads "0 items".
    return QString::number(count) + (count == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
}

quint32 IncomingOrderCard::brandColor(const QString& platformKey)
{
    // Colours are written as alpha, red, green, blue. The leading FF makes them opaque and must
    // stay, because build() reads the value with its alpha. Keys are compared exactly, in lower
    // case.
    if (platformKey == QLatin1String("swiggy"))
        return 0xFFFC8019;
    if (platformKey == QLatin1String("zomato"))
        return 0xFFE23744;
    if (platformKey == QLatin1String("magicpin"))
        return 0xFF6B4EFF;
    if (platformKey == QLatin1String("ubereats"))
        return 0xFF06C167;
    if (platformKey == QLatin1String("website"))
        return 0xFF1976D2;
    return 0xFF5C6BC0;
}

QString IncomingOrderCard::platformIcon(const QString& platformKey)
{
    if (platformKey == QLatin1String("website"))
        return QStringLiteral("globe");
    if (platformKey == QLatin1String("swiggy") || platformKey == QLatin1String("zomato")
        || platformKey == QLatin1String("ubereats"))
        return QStringLiteral("scooter");
    // An empty or unlisted key gets this icon too, so a card is never without one.
    return QStringLiteral("shop");
}

QString IncomingOrderCard::orderId(const QVariantMap& record)
{
    const QVariant id = cardMap(record.value("order")).value("id");
    // A whole number beyond the qint64 range is written as Qt writes it.
    if (id.typeId() == QMetaType::Double)
        if (const std::optional<qint64> whole = VariantRead::exactInteger(id.toDouble()))
            return QString::number(*whole);
    // Empty text stands for a missing id, and build() derives "hasId" from it.
    return VariantRead::present(id) ? id.toString() : QString();
}

QVariantMap IncomingOrderCard::build(const QVariantMap& record, const QString& symbol, const QDate& today)
{
    const QVariantMap order = cardMap(record.value("order"));
    const QVariantMap summary = cardMap(record.value("aggregator_summary"));
    const QVariantList items = cardItems(record);
    const std::optional<int> source = cardSmallInteger(order.value("source"));
    const bool online = isOnlineSource(source);
    const QString urbanPiper = cardText(order.value("urbanpiper_order_id"));
    // An online source rules this out, even when the order carries an "urbanpiper_order_id".
    // Otherwise either a platform source or that id is enough.
    const bool integration = !online
        && (source == OrderSourceCode::DeliveryPlatform
            || source == OrderSourceCode::DeliveryPlatformIntegration || !urbanPiper.isEmpty());
    const QVariantMap platform = cardMap(order.value("aggregator_platform"));

    QString title;
    QString key;
    // Online orders get a fixed title and key, and their platform map is not consulted.
    if (online) {
        title = source == OrderSourceCode::MobileApp ? QStringLiteral("Mobile App Order")
                                                     : QStringLiteral("Online Order");
        key = QStringLiteral("website");
    } else {
        title = cardText(platform.value("platform_name"));
        if (title.isEmpty())
            title = QStringLiteral("Aggregator");
        // Lower case is needed because brandColor() and platformIcon() match the key exactly.
        key = cardText(platform.value("platform_key")).toLower();
    }
    const QString brand = cardText(order.value("brand_name")).trimmed();
    // The brand follows the title: "Aggregator" with the brand "North Kitchen" reads "Aggregator ·
    // North Kitchen".
    if (!brand.isEmpty())
        title += QStringLiteral(" · ") + brand;

    const QString id = orderId(record);
    const QVariant serialValue = order.value("order_serial_no");
    const QString serial = VariantRead::present(serialValue) ? cardText(serialValue) : QStringLiteral("N/A");
    const QVariant customerValue = order.value("customer_name");
    // Only a text is taken as a name; a number or a missing value gives the stock word.
    const QString customer = VariantRead::isText(customerValue) ? customerValue.toString() : QStringLiteral("Customer");
    // Counts the order's lines, not their quantities: two lines of three pieces each make 2. The
    // summary's count serves only when the record lists no items.
    const int itemCount = !items.isEmpty() ? int(items.size())
                                           : int(cardInteger(summary.value("items_count")).value_or(0));
    QVariant totalValue = order.value("total");
    if (!VariantRead::present(totalValue))
        totalValue = summary.value("total");
    const std::optional<QString> scheduled = ScheduledLabel::of(cardText(order.value("delivery_time")), today);

    QVariantList itemViews;
    for (const QVariant& item : items)
        itemViews << cardItem(cardMap(item), symbol);

    QVariantMap card;
    // A missing id is passed on as an invalid variant, not as empty text, so the reader can tell
    // it from a value; the source below is treated the same way.
    card.insert("orderId", id.isEmpty() ? QVariant() : QVariant(id));
    card.insert("hasId", !id.isEmpty());
    card.insert("source", source ? QVariant(*source) : QVariant());
    card.insert("online", online);
    card.insert("title", title);
    card.insert("brandColor", QColor::fromRgba(brandColor(key)));
    card.insert("icon", platformIcon(key));
    card.insert("typeLabel", orderTypeLabel(cardSmallInteger(order.value("order_type"))));
    card.insert("asap", cardText(order.value("delivery_mode")) == QLatin1String("asap"));
    card.insert("serial", serial);
    card.insert("customer", customer);
    card.insert("itemCount", itemCount);
    card.insert("itemCountText", itemCountText(itemCount));
    card.insert("totalText", money(toDouble(totalValue), symbol));
    // Empty text means no schedule label; "acceptAtOnce" below asks the optional itself, not this
    // text.
    card.insert("scheduled", scheduled.value_or(QString()));
    card.insert("note", cardText(order.value("cooking_instruction")).trimmed());
    card.insert("preview", quickItemsPreview(items));
    card.insert("items", itemViews);
    card.insert("address", cardAddress(order.value("delivery_address")));
    // A nested map with its own "shown" flag, so the breakdown can be hidden while "totalText"
    // stays on the card.
    card.insert("price", cardPrice(order, summary, symbol));
    card.insert("rejectCaption", online ? QStringLiteral("Cancel") : QStringLiteral("Reject"));
    card.insert("acceptCaption", online ? QStringLiteral("Acknowledge") : QStringLiteral("Accept"));
    // One of the three is enough: an online source, a delivery platform order or a schedule label.
    card.insert("acceptAtOnce", online || integration || scheduled.has_value());
    return card;
}

QVariantMap IncomingOrderCard::rejectDialog(const QString& serialNo, std::optional<int> source)
{
    const bool online = isOnlineSource(source);
    // These three reasons are offered for each order; two more follow that depend on the source,
    // which makes five in either case.
    QStringList reasons { QStringLiteral("Restaurant too busy"), QStringLiteral("Item out of stock"),
        QStringLiteral("Kitchen closing soon") };
    if (online)
        reasons << QStringLiteral("Unable to process order") << QStringLiteral("Store temporarily closed");
    else
        reasons << QStringLiteral("Unable to deliver to location") << QStringLiteral("Delivery partner not available");
    // "selected" repeats the text of the first reason, so a change to that wording has to be made
    // in both places. The note is empty for orders that are not online.
    return {
        { "title", (online ? QStringLiteral("Cancel Order #") : QStringLiteral("Reject Order #")) + serialNo },
        { "note", online ? QStringLiteral("Customer will be notified via email.") : QString() },
        { "reasons", reasons },
        { "confirm", online ? QStringLiteral("Confirm Cancel") : QStringLiteral("Confirm Reject") },
        { "selected", QStringLiteral("Restaurant too busy") },
        { "serial", serialNo },
    };
}
