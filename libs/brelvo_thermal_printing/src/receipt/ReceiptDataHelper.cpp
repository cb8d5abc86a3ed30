#include "ReceiptDataHelper.h"

#include "MoneyRounding.h"
#include "TemplateValues.h"
#include "VariantRead.h"

#include <QDebug>
#include <QRegularExpression>

#include <cmath>

namespace {

bool absent(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

using TemplateValues::textOf;

// Text read as a number; anything unreadable is 0.
double parsed(const QVariant& v)
{
    bool ok = false;
    const double d = textOf(v).trimmed().toDouble(&ok);
    return ok ? d : 0;
}

QString money(double value)
{
    return QString::number(MoneyRounding::round(value), 'f', 2);
}

QString percent(double value)
{
    if (const auto whole = VariantRead::exactInteger(value))
        return QString::number(*whole);
    return QString::number(value, 'f', 2);
}

double offerAmounts(const QVariant& offers)
{
    double sum = 0;
    for (const QVariant& entry : offers.toList()) {
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariant amount = entry.toMap().value(QStringLiteral("discount_amount"));
        if (!absent(amount))
            sum += parsed(amount);
    }
    return sum;
}

// A number kept, a text parsed.
double numberOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
        return v.toDouble();
    return parsed(v);
}

} // namespace

QString ReceiptDataHelper::calculateTotalDiscount(const QString& currencySymbol, const QVariantMap& data)
{
    static const QRegularExpression notNumber(QStringLiteral("[^0-9.]"));
    const QString manualText = textOf(data.value(QStringLiteral("discount_currency_price"))).remove(notNumber);
    const double manual = parsed(manualText);
    double offer = 0;
    const QVariant total = data.value(QStringLiteral("total_offer_discount"));
    const QVariant summary = data.value(QStringLiteral("offer_summary"));
    if (!absent(total)) {
        offer = parsed(total);
        // A figure under 100 may be a percentage: the offers' amounts win.
        if (offer > 0 && offer < 100) {
            const double sum = offerAmounts(data.value(QStringLiteral("applied_offers")));
            if (sum > 0)
                offer = sum;
        }
    } else if (summary.typeId() == QMetaType::QVariantMap) {
        offer = parsed(summary.toMap().value(QStringLiteral("total_offer_discount")));
    } else {
        offer = offerAmounts(data.value(QStringLiteral("applied_offers")));
    }
    qDebug().noquote() << QStringLiteral("[ReceiptDataHelper] discount %1%2 + offers %1%3")
                              .arg(currencySymbol, money(manual), money(offer));
    return money(manual + offer);
}

QString ReceiptDataHelper::formatDiscountLabel(const QVariantMap& data)
{
    const QString name = textOf(data.value(QStringLiteral("membership_plan_name")));
    const QString type = textOf(data.value(QStringLiteral("discount_type")));
    const QVariant value = data.value(QStringLiteral("discount_value"));
    bool ok = false;
    const double rate = absent(value) ? 0 : value.toString().trimmed().toDouble(&ok);
    const bool hasRate = ok && rate > 0;
    if (!name.isEmpty()) {
        if (type == QLatin1String("percentage") && hasRate)
            return name + QStringLiteral(" (") + percent(rate) + QStringLiteral("% off)");
        return name + QStringLiteral(" (Membership)");
    }
    if (type == QLatin1String("percentage"))
        return hasRate ? QStringLiteral("% Discount (") + percent(rate) + QStringLiteral("%)") : QStringLiteral("% Discount");
    if (type == QLatin1String("fixed") || type == QLatin1String("fixed_amount"))
        return QStringLiteral("FLAT Discount");
    return QStringLiteral("Discount");
}

QString ReceiptDataHelper::extractAppliedOfferNames(const QVariantMap& data)
{
    QStringList names;
    for (const QVariant& entry : data.value(QStringLiteral("applied_offers")).toList()) {
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap offer = entry.toMap();
        const QVariant free = offer.value(QStringLiteral("free_items"));
        if (free.typeId() == QMetaType::QVariantList && !free.toList().isEmpty())
            continue; // free-item offers print their items, not a name
        const double discount = parsed(offer.value(QStringLiteral("discount_amount")));
        if (!(discount > 0))
            continue;
        QString name;
        const QVariant details = offer.value(QStringLiteral("offer_details"));
        if (details.typeId() == QMetaType::QVariantMap)
            name = textOf(details.toMap().value(QStringLiteral("offer_name")));
        if (name.isEmpty())
            name = textOf(offer.value(QStringLiteral("offer_name")));
        if (name.isEmpty() || name.compare(QLatin1String("offer"), Qt::CaseInsensitive) == 0)
            continue;
        const QVariant formatted = offer.value(QStringLiteral("discount_amount_formatted"));
        names << name + QStringLiteral(" - ") + (absent(formatted) ? money(discount) : formatted.toString());
    }
    return names.join(QStringLiteral(", "));
}

QString ReceiptDataHelper::shouldShowOffers(const QVariantMap& data)
{
    return extractAppliedOfferNames(data).isEmpty() ? QString() : QStringLiteral("yes");
}

QVariantList ReceiptDataHelper::aggregateTaxSummary(const QVariantMap& data)
{
    QStringList order;
    QHash<QString, QPair<QPair<QString, QString>, double>> groups;
    for (const QVariant& entry : data.value(QStringLiteral("items")).toList()) {
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap item = entry.toMap();
        if (item.value(QStringLiteral("is_inclusive_tax")) == QVariant(true))
            continue;
        for (const QVariant& row : item.value(QStringLiteral("tax_breakdown")).toList()) {
            if (row.typeId() != QMetaType::QVariantMap)
                continue;
            const QVariantMap tax = row.toMap();
            const QString name = textOf(tax.value(QStringLiteral("tax_name")));
            const QVariant formatted = tax.value(QStringLiteral("formatted_rate"));
            const QString rate = absent(formatted) ? textOf(tax.value(QStringLiteral("tax_rate"))) + u'%'
                                                   : formatted.toString();
            const QString key = name + u'|' + rate;
            const double amount = parsed(tax.value(QStringLiteral("tax_amount")));
            if (!groups.contains(key)) {
                order << key;
                groups.insert(key, { { name, rate }, amount });
            } else {
                groups[key].second += amount;
            }
        }
    }
    QVariantList rows;
    for (const QString& key : std::as_const(order)) {
        const auto& g = groups.value(key);
        if (g.second == 0)
            continue;
        rows << QVariantMap { { QStringLiteral("tax_name"), g.first.first }, { QStringLiteral("tax_rate"), g.first.second },
            { QStringLiteral("tax_amount"), money(g.second) } };
    }
    return rows;
}

QVariantList ReceiptDataHelper::processAggregatorCharges(const QVariantMap& data)
{
    QVariantList rows;
    for (const QVariant& entry : data.value(QStringLiteral("aggregator_charges")).toList()) {
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap charge = entry.toMap();
        const double value = numberOf(charge.value(QStringLiteral("value")));
        if (!(value > 0))
            continue;
        const QVariant title = charge.value(QStringLiteral("title"));
        const QVariant formatted = charge.value(QStringLiteral("value_formatted"));
        QVariantMap row { { QStringLiteral("title"), absent(title) ? QStringLiteral("Charge") : title.toString() },
            { QStringLiteral("amount"), absent(formatted) ? money(value) : formatted.toString() } };
        const double tax = numberOf(charge.value(QStringLiteral("tax_amount")));
        if (tax > 0) {
            const QVariant taxText = charge.value(QStringLiteral("tax_amount_formatted"));
            row.insert(QStringLiteral("tax_amount"), absent(taxText) ? money(tax) : taxText.toString());
        }
        rows << row;
    }
    if (!rows.isEmpty())
        qDebug().noquote() << QStringLiteral("[ReceiptDataHelper] platform charges: %1").arg(rows.size());
    return rows;
}

QString ReceiptDataHelper::extractCurrencySymbol(const QVariant& text)
{
    const QString t = textOf(text);
    if (t.isEmpty())
        return QStringLiteral("₹");
    static const QRegularExpression figures(QStringLiteral("[0-9.,\\s]"));
    return QString(t).remove(figures).trimmed();
}

QVariantMap ReceiptDataHelper::prepareReceiptData(const QVariantMap& data, const QString& currencySymbol)
{
    QVariantMap out = data;
    out.insert(QStringLiteral("discount"), calculateTotalDiscount(currencySymbol, data));
    out.insert(QStringLiteral("discount_label"), formatDiscountLabel(data));
    out.insert(QStringLiteral("applied_offers"), extractAppliedOfferNames(data));
    out.insert(QStringLiteral("applied_offers_show"), shouldShowOffers(data));
    out.insert(QStringLiteral("tax_summary"), aggregateTaxSummary(data));
    const QVariantList charges = processAggregatorCharges(data);
    if (!charges.isEmpty()) {
        out.insert(QStringLiteral("aggregator_charges_processed"), charges);
        // The platform's charges replace the terminal's own charge lines.
        for (const char* key : { "delivery_fee", "service_charge", "service_charge_label", "packaging_charge",
                 "packaging_charge_label" })
            out.insert(QString::fromLatin1(key), QString());
    }
    qDebug().noquote() << QStringLiteral("[ReceiptDataHelper] discount %1 (%2), offers '%3'")
                              .arg(out.value(QStringLiteral("discount")).toString(),
                                  out.value(QStringLiteral("discount_label")).toString(),
                                  out.value(QStringLiteral("applied_offers")).toString());
    return out;
}

QString PaymentRows::_label(const QVariant& method)
{
    const QString m = textOf(method).toLower().trimmed();
    if (m == QLatin1String("1") || m == QLatin1String("cash"))
        return QStringLiteral("Cash");
    if (m == QLatin1String("2") || m == QLatin1String("card"))
        return QStringLiteral("Card");
    if (m == QLatin1String("3") || m == QLatin1String("online") || m == QLatin1String("upi"))
        return QStringLiteral("UPI");
    return QStringLiteral("Other");
}

QVariantList PaymentRows::split(const QVariant& paymentLines, bool paid, double total)
{
    if (paymentLines.typeId() != QMetaType::QVariantList)
        return {};
    QVariantList rows;
    double sum = 0;
    for (const QVariant& entry : paymentLines.toList()) {
        if (entry.typeId() != QMetaType::QVariantMap)
            return {};
        const QVariantMap line = entry.toMap();
        const double amount = parsed(line.value(QStringLiteral("amount")));
        if (!(amount > 0))
            continue;
        rows << QVariantMap { { QStringLiteral("title"), _label(line.value(QStringLiteral("method"))) },
            { QStringLiteral("amount"), money(amount) } };
        sum += amount;
    }
    if (rows.isEmpty())
        return {};
    const double due = paid ? 0 : total - sum;
    if (rows.size() == 1 && !(due > 0.009))
        return {}; // a single payment shows no breakdown
    if (due > 0.009)
        rows << QVariantMap { { QStringLiteral("title"), QStringLiteral("Payment due") },
            { QStringLiteral("amount"), money(due) } };
    return rows;
}
