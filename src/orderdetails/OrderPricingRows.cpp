/*
 * Turns the details of one order into lists and maps of ready-made text for QML, so that the view
 * needs no money logic of its own. A row is a map whose "kind" tells its form: a plain price, a
 * heading or a joint platform and restaurant discount. pricingRows gives the lines above the total
 * and hands an aggregator's charges to aggregatorChargeRows; totalRows gives the total after them,
 * while the pre-order panel and the loyalty rows stand on their own. Amounts that arrive as text
 * are shown as that text where possible, and figures are computed only as a fallback. The
 * functions share no changing state, so they may be called in any order.
 */
#include "OrderPricingRows.h"

#include "AppConfig.h"
#include "MoneyRounding.h"
#include "OrderInfoRows.h"
#include "OrderOfferRows.h"
#include "TaxCalculatorService.h"

#include <QJsonArray>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace OrderPricingRows {
namespace {

// The value goes through MoneyRounding before it is formatted, and the format then fixes two
// places: 5 gives "5.00".
QString pricingTwoDecimals(double value)
{
    return QString::number(MoneyRounding::round(value), 'f', 2);
}

// No decimals when whole, else two.
QString pricingWholeOrTwo(double value)
{
    // The whole-number test looks at the rounded value, not the raw one, so an amount that rounds
    // to a whole also loses its decimals: 40 gives "40", 40.5 gives "40.50".
    const double rounded = MoneyRounding::round(value);
    return rounded == std::floor(rounded) ? QString::number(qint64(rounded)) : QString::number(rounded, 'f', 2);
}

// A missing key reads as undefined and an explicit JSON null as null; both count as absent. An
// empty string counts as present, so callers that need a text must test for that themselves.
bool pricingPresent(const QJsonValue& value)
{
    return !value.isNull() && !value.isUndefined();
}

// Going through QVariant lets a number and a string both come out as text: 12.5 and "12.5" give
// the same. An absent value gives an empty string, as do an array and an object.
QString pricingText(const QJsonValue& value)
{
    return pricingPresent(value) ? value.toVariant().toString() : QString();
}

// A money text read for its number: everything but digits and "." dropped.
double pricingNumberIn(const QString& text)
{
    // The sign is dropped with the symbols and separators, so "-₹1,250.50" reads as 1250.5. The
    // result therefore serves to ask whether a text holds any amount, not which way it goes. A
    // text that leaves no valid number reads as 0.
    static const QRegularExpression notNumber(QStringLiteral("[^0-9.]"));
    bool ok = false;
    const double value = QString(text).remove(notNumber).toDouble(&ok);
    return ok ? value : 0;
}

// The common shape of the price rows. The amount is tidied here, so callers can pass text just as
// the order carries it; the two flags only mark the row for the view and do not change the amount
// or its sign.
QVariantMap priceRow(const QString& icon, const QString& label, const QString& amount, bool discount = false,
    bool total = false)
{
    return { { QStringLiteral("kind"), QStringLiteral("price") }, { QStringLiteral("icon"), icon },
        { QStringLiteral("label"), label }, { QStringLiteral("amount"), tidyAmount(amount) },
        { QStringLiteral("discount"), discount }, { QStringLiteral("total"), total } };
}

// A charge's own amount text, else the amount in the outlet's currency (its absolute value for deductions).
QString chargeAmountText(const QJsonObject& charge, bool absolute)
{
    // The charge's own text is returned as it came. The absolute flag acts only on the computed
    // text below, where -40 becomes the currency symbol and "40", leaving the minus to the caller.
    const QJsonValue currency = charge.value(QStringLiteral("currency_amount"));
    if (pricingPresent(currency))
        return pricingText(currency);
    const double amount = parseChargeAmount(charge.value(QStringLiteral("amount")));
    return AppConfig::currencySymbol() + pricingWholeOrTwo(absolute ? std::abs(amount) : amount);
}

QString chargeLabel(const QJsonObject& charge)
{
    const QString label = pricingText(charge.value(QStringLiteral("label")));
    if (!label.isEmpty())
        return label;
    // An absent type is passed on as nullopt and not as an empty string, because only nullopt gets
    // the general label "Charge".
    const QJsonValue type = charge.value(QStringLiteral("type"));
    return aggregatorChargeLabel(pricingPresent(type) ? std::optional(pricingText(type)) : std::nullopt);
}

// A charge without a type gives an empty string, which equals none of the types it is compared
// with, so such a charge is treated as an ordinary one.
QString chargeType(const QJsonObject& charge)
{
    return pricingText(charge.value(QStringLiteral("type")));
}

// Compares whole texts, so only these three spellings count as zero. An empty text does not, which
// is why the packaging row tests for emptiness separately.
bool isZeroChargeText(const QString& text)
{
    return text == QStringLiteral("\u20B90.00") || text == QLatin1String("$0.00") || text == QLatin1String("0.00");
}

QVariantMap preOrderLine(const QString& label, const QString& value)
{
    return { { QStringLiteral("label"), label }, { QStringLiteral("value"), value } };
}
} // namespace

QString tidyAmount(const QString& text)
{
    // Only numbers with three or more decimals match; "12.5" and "12.50" stay as they are. A
    // replaced number has two decimals, so a second pass over the result changes nothing.
    static const QRegularExpression longNumber(QStringLiteral("\\d+\\.\\d{3,}"));
    QString out;
    qsizetype from = 0;
    // Copies the text between matches unchanged and puts the rounded number in place of each
    // match. For "₹12.3456" the symbol is copied, "12.35" is added and nothing is left after it.
    // The start of the next copy must move to the end of the match, or the old digits would appear
    // again.
    for (auto it = longNumber.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(from, m.capturedStart() - from);
        out += pricingTwoDecimals(m.captured().toDouble());
        from = m.capturedEnd();
    }
    return out + text.mid(from);
}

// Takes a JSON number or a numeric text and, unlike pricingNumberIn, keeps the sign, since the
// sign decides whether a charge is listed as a deduction. " -40.5 " gives -40.5; a text with a
// currency symbol or a thousands comma gives 0, as does an absent value.
double parseChargeAmount(const QJsonValue& value)
{
    if (value.isDouble())
        return value.toDouble();
    if (!pricingPresent(value))
        return 0;
    bool ok = false;
    const double number = value.toVariant().toString().trimmed().toDouble(&ok);
    return ok ? number : 0;
}

// Accepts names in any case as well as the codes "2" and "3" as text, the form a numeric JSON code
// has after pricingText. Whatever else comes in, an empty text included, is labelled "Cash".
QString paymentMethodLabel(const QString& method)
{
    const QString key = method.toLower();
    if (key == QLatin1String("card") || key == QLatin1String("2"))
        return QStringLiteral("Card");
    if (key == QLatin1String("online") || key == QLatin1String("3"))
        return QStringLiteral("Online");
    return QStringLiteral("Cash");
}

QString aggregatorChargeLabel(const std::optional<QString>& type)
{
    if (!type)
        return QStringLiteral("Charge");
    // Looked up first, because several types have a label that their own words would not give:
    // "merchant_discount" would otherwise read "Merchant Discount". Singular and plural forms
    // share one label.
    static const QHash<QString, QString> known {
        { QStringLiteral("delivery_charge"), QStringLiteral("Delivery Charge") },
        { QStringLiteral("delivery_charges"), QStringLiteral("Delivery Charge") },
        { QStringLiteral("packing_charge"), QStringLiteral("Packing Charge") },
        { QStringLiteral("packing_charges"), QStringLiteral("Packing Charge") },
        { QStringLiteral("service_charge"), QStringLiteral("Service Charge") },
        { QStringLiteral("platform_fee"), QStringLiteral("Platform Fee") },
        { QStringLiteral("aggregator_discount"), QStringLiteral("Platform Discount") },
        { QStringLiteral("merchant_discount"), QStringLiteral("Restaurant Discount") },
        { QStringLiteral("coupon_discount"), QStringLiteral("Coupon Discount") },
        { QStringLiteral("total_discount"), QStringLiteral("Total Discount") },
    };
    if (const auto it = known.constFind(*type); it != known.constEnd())
        return *it;
    // An unknown type is made readable from its own words: "late_night_fee" gives "Late Night
    // Fee". Empty parts must be skipped, since the loop below reads the first character of each
    // word; doubled or leading underscores would otherwise leave a word without one.
    QStringList words = QString(*type).replace(QLatin1Char('_'), QLatin1Char(' ')).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString& word : words)
        word[0] = word.at(0).toUpper();
    return words.join(QLatin1Char(' '));
}

QString aggregatorChargeIcon(const std::optional<QString>& type)
{
    // An absent type becomes an empty string here, matches nothing and ends at the default icon,
    // as an unknown type does.
    const QString t = type.value_or(QString());
    if (t == QLatin1String("delivery_charge") || t == QLatin1String("delivery_charges"))
        return QStringLiteral("delivery");
    if (t == QLatin1String("packing_charge") || t == QLatin1String("packing_charges"))
        return QStringLiteral("packaging");
    if (t == QLatin1String("service_charge"))
        return QStringLiteral("service");
    if (t == QLatin1String("platform_fee"))
        return QStringLiteral("platform");
    return QStringLiteral("rounded");
}

// Builds the rows in three passes, which fixes their order: charges of zero or more, then the
// platform's and the restaurant's discounts, then the remaining negative charges. Within a pass
// the order of the input is kept.
QVariantList aggregatorChargeRows(const QList<QJsonObject>& charges)
{
    QVariantList rows;
    QList<QJsonObject> platform;
    QList<QJsonObject> restaurant;
    for (const QJsonObject& charge : charges) {
        const QString type = chargeType(charge);
        if (type == QLatin1String("aggregator_discount"))
            platform << charge;
        else if (type == QLatin1String("merchant_discount"))
            restaurant << charge;
        // An amount that is missing or cannot be read parses as 0, so such a charge still gets its
        // row here and is passed over by the last loop.
        if (parseChargeAmount(charge.value(QStringLiteral("amount"))) >= 0) {
            const QJsonValue t = charge.value(QStringLiteral("type"));
            rows << priceRow(aggregatorChargeIcon(pricingPresent(t) ? std::optional(pricingText(t)) : std::nullopt),
                chargeLabel(charge), chargeAmountText(charge, false));
        }
    }
    // When both sides gave a discount, one joint row replaces the separate ones: a heading amount
    // with the platform's and the restaurant's shares, taken from the first discount of each kind.
    if (!platform.isEmpty() && !restaurant.isEmpty()) {
        QString heading;
        for (const QJsonObject& charge : charges) {
            if (chargeType(charge) != QLatin1String("total_discount"))
                continue;
            const QJsonValue currency = charge.value(QStringLiteral("currency_amount"));
            if (pricingPresent(currency))
                heading = QLatin1Char('-') + pricingText(currency);
            // Only the first "total_discount" charge is consulted. If it has no currency text, the
            // heading stays empty and is computed below.
            break;
        }
        // The fallback adds the sizes of the two shares, whatever their signs: -30 and -20 give a
        // minus, the currency symbol and "50".
        if (heading.isEmpty())
            heading = QLatin1Char('-') + AppConfig::currencySymbol()
                + pricingWholeOrTwo(std::abs(parseChargeAmount(platform.first().value(QStringLiteral("amount"))))
                    + std::abs(parseChargeAmount(restaurant.first().value(QStringLiteral("amount")))));
        rows << QVariantMap { { QStringLiteral("kind"), QStringLiteral("hybrid") },
            { QStringLiteral("amount"), tidyAmount(heading) },
            { QStringLiteral("platform"), tidyAmount(QLatin1Char('-') + chargeAmountText(platform.first(), true)) },
            { QStringLiteral("yours"), tidyAmount(QLatin1Char('-') + chargeAmountText(restaurant.first(), true)) } };
    } else {
        // At most one of the two lists has entries here, so the loop lists the discounts of one
        // side, or nothing at all. The minus is put in front because the amount is requested
        // without its sign.
        for (const QList<QJsonObject>* kind : { &platform, &restaurant }) {
            for (const QJsonObject& charge : *kind)
                rows << priceRow(QStringLiteral("discount"), chargeLabel(charge),
                    QLatin1Char('-') + chargeAmountText(charge, true), true);
        }
    }
    for (const QJsonObject& charge : charges) {
        const QString type = chargeType(charge);
        if (type == QLatin1String("aggregator_discount") || type == QLatin1String("merchant_discount")
            || parseChargeAmount(charge.value(QStringLiteral("amount"))) >= 0)
            continue;
        rows << priceRow(QStringLiteral("tax"), chargeLabel(charge), QLatin1Char('-') + chargeAmountText(charge, true), true);
    }
    return rows;
}

// The order of the blocks is the order on the card: subtotal, taxes, discounts, offer, charges.
// The total is left to totalRows. The currency argument is used only for the service charge, whose
// amount comes as a number.
QVariantList pricingRows(const OrderDetails& order, const QString& currency)
{
    QVariantList rows;
    rows << priceRow(QStringLiteral("subtotal"), QStringLiteral("Subtotal"), order.subtotalCurrencyPrice.value_or(QString()));

    // An empty breakdown is treated like a missing one: a single "Tax" row then carries the
    // order's total tax.
    if (order.taxBreakdown && !order.taxBreakdown->isEmpty()) {
        for (const orderdetails::OrderTaxBreakdown& tax : *order.taxBreakdown) {
            const QVariant formatted = tax.taxAmountFormatted ? QVariant(*tax.taxAmountFormatted) : QVariant();
            if (isZeroTaxAmount(tax.taxAmount.isUndefined() ? QVariant() : tax.taxAmount.toVariant(), formatted))
                continue;
            const QString rate = tax.displayRate();
            // The rate is added only if the name does not show one already: with a rate of "5%",
            // "GST" becomes "GST 5%" while "GST 5%" stays. An empty rate counts as contained in
            // the name, so it adds no trailing space.
            const QString label = tax.taxName.contains(QLatin1Char('%')) || tax.taxName.contains(rate)
                ? tax.taxName
                : tax.taxName + QLatin1Char(' ') + rate;
            rows << priceRow(QStringLiteral("tax"), label, tax.taxAmountFormatted.value_or(QString()));
        }
    } else {
        rows << priceRow(QStringLiteral("tax"), QStringLiteral("Tax"), order.totalTaxCurrencyPrice.value_or(QString()));
    }

    const QJsonValue platformDiscounts
        = order.aggregatorExtras ? order.aggregatorExtras->value(QStringLiteral("discounts")) : QJsonValue();
    // A filled list of platform discounts takes precedence: the order's own discount is looked at
    // only in the other branch, so the two are not listed together.
    if (platformDiscounts.isArray() && !platformDiscounts.toArray().isEmpty()) {
        for (const QJsonValue& entry : platformDiscounts.toArray()) {
            if (!entry.isObject())
                continue;
            const QJsonObject d = entry.toObject();
            const QJsonValue name = d.value(QStringLiteral("name"));
            rows << priceRow(QStringLiteral("discount"), pricingPresent(name) ? pricingText(name) : QStringLiteral("Discount"),
                QLatin1Char('-') + pricingText(d.value(QStringLiteral("amount_formatted"))), true);
        }
    } else if (order.discountCurrencyPrice && pricingNumberIn(*order.discountCurrencyPrice) > 0) {
        rows << priceRow(order.membershipPlanName ? QStringLiteral("membership") : QStringLiteral("discount"),
            OrderOfferRows::discountLabel(order.discountType, order.discountValue, order.membershipPlanName),
            *order.discountCurrencyPrice, true);
    }

    // Stands outside the choice above, so an offer can appear beside either kind of discount. The
    // text is read for its number to leave out an offer of zero.
    if (order.offerSummary && order.offerSummary->totalOfferDiscountFormatted
        && pricingNumberIn(*order.offerSummary->totalOfferDiscountFormatted) > 0)
        rows << priceRow(QStringLiteral("offer"), QStringLiteral("Offer Discount"),
            QLatin1Char('-') + *order.offerSummary->totalOfferDiscountFormatted, true);

    // The order's own delivery, packaging and service charges appear only when no aggregator
    // charges came with it; otherwise the aggregator's list replaces them under its own heading.
    if (order.aggregatorCharges.isEmpty()) {
        const QString delivery = order.deliveryChargeCurrencyPrice.value_or(QString());
        if (!isZeroChargeText(delivery))
            rows << priceRow(QStringLiteral("delivery"), QStringLiteral("Delivery Charge"), delivery);
        const QString packaging = order.packagingChargeCurrencyPrice.value_or(QString());
        if (!packaging.isEmpty() && !isZeroChargeText(packaging))
            rows << priceRow(QStringLiteral("packaging"), QStringLiteral("Packaging Charge"), packaging);
        // The tax on the service charge is folded into its row: 50 with a tax of 2.5 shows "52.50"
        // after the currency. The test looks at the charge alone, so a tax without a charge gives
        // no row.
        if (order.serviceChargeAmount > 0) {
            const QString label = order.serviceChargeLabel.value_or(QString()).trimmed();
            rows << priceRow(QStringLiteral("service"), label.isEmpty() ? QStringLiteral("Service Charge") : label,
                currency + pricingTwoDecimals(order.serviceChargeAmount + order.serviceChargeTax));
        }
    } else {
        rows << QVariantMap { { QStringLiteral("kind"), QStringLiteral("heading") },
            { QStringLiteral("label"), QStringLiteral("Aggregator Charges") } };
        rows << aggregatorChargeRows(order.aggregatorCharges);
    }
    return rows;
}

QVariantList totalRows(const OrderDetails& order)
{
    QVariantList rows { priceRow(QStringLiteral("total"), QStringLiteral("Total"),
        order.totalCurrencyPrice.value_or(QString()), false, true) };
    // The tolerance keeps floating-point residue from producing a second total: a round-off of
    // 0.0004 adds no row, one of -0.4 does. The absolute value covers rounding up and down.
    if (std::abs(order.roundOff) > 0.001 && order.roundedTotalCurrencyPrice && !order.roundedTotalCurrencyPrice->isEmpty())
        rows << priceRow(QStringLiteral("rounded"), QStringLiteral("Rounded Total"), *order.roundedTotalCurrencyPrice,
            false, true);
    return rows;
}

bool showsPreOrderPanel(const OrderDetails& order)
{
    // Either sign is enough: an order with a scheduled time gets the panel even if its pre-order
    // flag is absent or false.
    return order.isPreOrder.value_or(false) || order.scheduledAt.has_value();
}

// Returns an empty text when there is no balance payment, which tells preOrderPanel to leave the
// line out. A single payment keeps its formatted text; several are summed and shown without a
// currency symbol, so 100 and 50.5 give "150.50".
QString balancePaidText(const QList<QJsonObject>& transactions)
{
    QList<QJsonObject> balance;
    for (const QJsonObject& t : transactions) {
        if (pricingText(t.value(QStringLiteral("type"))) == QLatin1String("balance_payment"))
            balance << t;
    }
    double sum = 0;
    for (const QJsonObject& t : balance)
        sum += parseChargeAmount(t.value(QStringLiteral("amount")));
    if (balance.isEmpty())
        return {};
    if (balance.size() == 1) {
        const QJsonValue formatted = balance.first().value(QStringLiteral("amount_formatted"));
        if (pricingPresent(formatted))
            return pricingText(formatted);
    }
    return pricingTwoDecimals(sum);
}

QVariantMap preOrderPanel(const OrderDetails& order)
{
    // Set without asking showsPreOrderPanel, so whether the panel applies is for the caller to
    // decide first. The other keys are inserted only when there is something to show.
    QVariantMap panel { { QStringLiteral("shown"), true } };
    if (order.scheduledAt)
        panel.insert(QStringLiteral("scheduledFor"), *order.scheduledAt);
    // The test also guards the dereference below: the argument of value_or is evaluated even when
    // a formatted text exists, so the amount must be known to be there. The balance due relies on
    // the same rule.
    if (order.advanceAmount.value_or(0) > 0)
        panel.insert(QStringLiteral("advancePaid"),
            tidyAmount(order.advanceAmountFormatted.value_or(pricingTwoDecimals(*order.advanceAmount))));
    const QString paid = balancePaidText(order.paymentTransactions);
    if (!paid.isEmpty())
        panel.insert(QStringLiteral("balancePaid"), tidyAmount(paid));
    if (order.balanceDue.value_or(0) > 0)
        panel.insert(QStringLiteral("balanceDue"),
            tidyAmount(order.balanceDueFormatted.value_or(pricingTwoDecimals(*order.balanceDue))));
    // The courier's name opens the shipment block; a tracking number or dispatch time without it
    // is not shown.
    if (order.courierName) {
        QVariantList shipment { preOrderLine(QStringLiteral("Courier"), *order.courierName) };
        if (order.trackingNumber)
            shipment << preOrderLine(QStringLiteral("Tracking No."), *order.trackingNumber);
        if (order.dispatchedAt)
            shipment << preOrderLine(QStringLiteral("Dispatched At"), *order.dispatchedAt);
        panel.insert(QStringLiteral("shipment"), shipment);
    }
    QVariantList payments;
    for (const QJsonObject& t : order.paymentTransactions) {
        const QJsonValue formatted = t.value(QStringLiteral("amount_formatted"));
        const QString amount = pricingPresent(formatted) ? pricingText(formatted) : pricingText(t.value(QStringLiteral("amount")));
        const QJsonValue method = t.value(QStringLiteral("payment_method"));
        const QString ref = pricingText(t.value(QStringLiteral("transaction_no")));
        // References beginning with "advance-" or "balance-" are kept off the card. The "ref" key
        // is still present with an empty text, so payment entries have the same keys.
        const bool showRef = !ref.isEmpty() && !ref.startsWith(QLatin1String("advance-")) && !ref.startsWith(QLatin1String("balance-"));
        payments << QVariantMap { { QStringLiteral("text"),
                                      tidyAmount(amount) + QStringLiteral(" via ")
                                          + paymentMethodLabel(pricingPresent(method) ? pricingText(method) : QStringLiteral("cash")) },
            { QStringLiteral("ref"), showRef ? QStringLiteral("Ref: ") + ref : QString() },
            { QStringLiteral("paidAt"), pricingText(t.value(QStringLiteral("paid_at"))) } };
    }
    if (!payments.isEmpty())
        panel.insert(QStringLiteral("payments"), payments);
    return panel;
}

QString pointsText(double points)
{
    // Uses the shortest digits that read back as the same number. A whole number comes without a
    // point and gets ".0", so 120 gives "120.0" while 12.5 stays; a text in exponent form is left
    // alone, since a suffix would break it.
    QString text = QString::number(points, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

QVariantList loyaltyRows(const OrderDetails& order)
{
    if (!order.loyalty)
        return {};
    const double used = order.loyalty->pointsUsed.value_or(0);
    const double earned = order.loyalty->pointsEarned.value_or(0);
    QVariantList rows;
    // Both texts go into one arg call, so a percent sign in one cannot be taken for a placeholder
    // of the other. 120 points with a discount of "₹12.00" give "120.0 pts (-₹12.00)".
    if (used > 0)
        rows << OrderInfoRows::infoRow(QStringLiteral("Points Redeemed"),
            QStringLiteral("%1 pts (-%2)").arg(pointsText(used), order.loyalty->loyaltyDiscountFormatted.value_or(QString())));
    if (earned > 0)
        rows << OrderInfoRows::infoRow(QStringLiteral("Points Earned"), pointsText(earned));
    return rows;
}

} // namespace OrderPricingRows
