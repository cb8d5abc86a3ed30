/*
 * Derives the extra order, item and cashier fields for printing a bill again from a stored order.
 * Amounts are reduced to plain number texts, and the field methods start from an empty map and add
 * a key when its condition holds, so a missing key means there is nothing to print. The methods
 * keep no state and can be called in any order.
 */
#include "ReprintReceiptBuilder.h"

#include "MoneyRounding.h"
#include "VariantRead.h"

namespace {
QString reprintText(const QVariant& value)
{
    return VariantRead::present(value) ? value.toString() : QString();
}

double numberOf(const QVariant& value)
{
    return VariantRead::lenientNumber(value).toDouble();
}

// Rounded by MoneyRounding before formatting, so the rounding rule for money is applied first; 7
// gives "7.00".
QString twoDecimals(double value)
{
    return QString::number(MoneyRounding::round(value), 'f', 2);
}
}

// Keeps digits, dots and minus signs and drops the rest: "INR 1,250.00" becomes "1250.00". The
// kept text is returned without padding, so "12.5" stays "12.5". If it does not parse, as with
// "5-3" or no digits at all, the result is "0.00".
QString ReprintReceiptBuilder::cleanAmount(const QVariant& value)
{
    if (!VariantRead::present(value))
        return QStringLiteral("0.00");
    const QString text = value.toString();
    QString rest;
    for (const QChar c : text) {
        if (c.isDigit() || c == u'.' || c == u'-')
            rest += c;
    }
    bool ok = false;
    rest.toDouble(&ok);
    return ok ? rest : QStringLiteral("0.00");
}

// Tests the cleaned text, so currency signs do not matter and unreadable values count as zero.
bool ReprintReceiptBuilder::_isPositive(const QVariant& value)
{
    return cleanAmount(value).toDouble() > 0;
}

QString ReprintReceiptBuilder::points(const QVariant& value)
{
    if (!VariantRead::present(value))
        return QStringLiteral("0");
    const double number = numberOf(value);
    // Catches NaN as well as zero and negative points.
    if (!(number > 0))
        return QStringLiteral("0");
    // Shortest form without padding: 120 prints as "120" and 12.5 as "12.5".
    return QString::number(number, 'g', 15);
}

QVariantMap ReprintReceiptBuilder::orderFields(const QVariantMap& order)
{
    QVariantMap out;
    const QVariant packaging = order.value(QStringLiteral("packaging_charge_currency_price"));
    if (_isPositive(packaging))
        out.insert(QStringLiteral("packaging_charge_currency_price"), cleanAmount(packaging));

    // A rounding in either direction counts. The numeric round_off decides, and both formatted
    // amounts are then added together, "0.00" standing in for one that is missing.
    if (numberOf(order.value(QStringLiteral("round_off"))) != 0) {
        out.insert(QStringLiteral("round_off_currency_price"),
            cleanAmount(order.value(QStringLiteral("round_off_currency_price"))));
        out.insert(QStringLiteral("rounded_total_currency_price"),
            cleanAmount(order.value(QStringLiteral("rounded_total_currency_price"))));
    }

    const double serviceCharge = numberOf(order.value(QStringLiteral("service_charge_amount")));
    // A waived charge adds none of the three fields. Otherwise the tax goes in even when it is
    // zero, and the label when it is not blank.
    if (serviceCharge > 0 && !order.value(QStringLiteral("service_charge_waived")).toBool()) {
        out.insert(QStringLiteral("service_charge_currency_price"), twoDecimals(serviceCharge));
        out.insert(QStringLiteral("service_charge_tax_currency_price"),
            twoDecimals(numberOf(order.value(QStringLiteral("service_charge_tax")))));
        const QString label = reprintText(order.value(QStringLiteral("service_charge_label")));
        if (!label.trimmed().isEmpty())
            out.insert(QStringLiteral("service_charge_label"), label);
    }

    const QVariant loyaltyValue = order.value(QStringLiteral("loyalty"));
    // Given a loyalty map, all three loyalty fields are set, with "0" and "0.00" where nothing was
    // earned or used.
    if (loyaltyValue.typeId() == QMetaType::QVariantMap) {
        const QVariantMap loyalty = loyaltyValue.toMap();
        const QVariant used = loyalty.value(QStringLiteral("points_used"));
        out.insert(QStringLiteral("loyalty_points_earned"), points(loyalty.value(QStringLiteral("points_earned"))));
        out.insert(QStringLiteral("loyalty_points_used"), points(used));
        QString discount = QStringLiteral("0.00");
        // A discount counts only if points were used. The formatted amount is preferred, and the
        // raw number is rounded to two decimals when there is none.
        if (numberOf(used) > 0) {
            const QVariant formatted = loyalty.value(QStringLiteral("loyalty_discount_formatted"));
            const QVariant amount = loyalty.value(QStringLiteral("loyalty_discount"));
            if (VariantRead::present(formatted))
                discount = cleanAmount(formatted);
            else if (VariantRead::present(amount))
                discount = cleanAmount(twoDecimals(numberOf(amount)));
        }
        out.insert(QStringLiteral("loyalty_discount"), discount);
    }
    return out;
}

// Whole-name match that ignores case but not spaces, so the caller trims first.
bool ReprintReceiptBuilder::_isGenericName(const QString& name)
{
    const QString lower = name.toLower();
    return lower == QLatin1String("pos user") || lower == QLatin1String("staff") || lower == QLatin1String("user")
        || lower == QLatin1String("cashier");
}

// The first printer's name wins unless it is empty or generic, then the creator's, then "Staff".
// The creator's name is not tested for being generic: "POS User" there is returned as it is.
QString ReprintReceiptBuilder::cashierName(const QVariant& creatorName, const QVariant& firstPrinterName)
{
    const QString printer = reprintText(firstPrinterName).trimmed();
    if (!printer.isEmpty() && !_isGenericName(printer))
        return printer;
    const QString creator = reprintText(creatorName).trimmed();
    if (!creator.isEmpty())
        return creator;
    return QStringLiteral("Staff");
}

// A missing pricing type counts as not exclusive, so such items use the total with tax.
bool ReprintReceiptBuilder::isExclusive(const QVariantMap& item)
{
    return reprintText(item.value(QStringLiteral("tax_pricing_type"))).toLower() == QLatin1String("exclusive");
}

// Exclusive items show the amount before tax, and fall back to the total when that is empty. The
// text is returned with its currency sign and grouping; lineAmount makes the same choice but
// cleans it.
QString ReprintReceiptBuilder::lineAmountText(const QVariantMap& item)
{
    const QString beforeTax = reprintText(item.value(QStringLiteral("total_without_tax_currency_price")));
    if (isExclusive(item) && !beforeTax.isEmpty())
        return beforeTax;
    return reprintText(item.value(QStringLiteral("total_currency_price")));
}

QString ReprintReceiptBuilder::lineAmount(const QVariantMap& item)
{
    const QVariant beforeTax = item.value(QStringLiteral("total_without_tax_currency_price"));
    // Emptiness is judged before cleaning, so a before-tax text that cannot be read gives "0.00"
    // and not the total.
    if (isExclusive(item) && !reprintText(beforeTax).isEmpty())
        return cleanAmount(beforeTax);
    return cleanAmount(item.value(QStringLiteral("total_currency_price")));
}

QVariantMap ReprintReceiptBuilder::itemTaxFields(const QVariantMap& item)
{
    QVariantMap out;
    const QString pricing = reprintText(item.value(QStringLiteral("tax_pricing_type")));
    if (!pricing.isEmpty())
        out.insert(QStringLiteral("tax_pricing_type"), pricing.toLower());
    const QVariant inclusive = item.value(QStringLiteral("is_inclusive_tax"));
    // A present false is passed on too, which keeps "not inclusive" distinct from "not stated".
    if (VariantRead::present(inclusive))
        out.insert(QStringLiteral("is_inclusive_tax"), inclusive.toBool());
    const QString name = reprintText(item.value(QStringLiteral("tax_name")));
    if (!name.isEmpty())
        out.insert(QStringLiteral("tax_name"), name);
    const QVariant rate = item.value(QStringLiteral("tax_rate"));
    if (VariantRead::present(rate))
        out.insert(QStringLiteral("tax_rate"), rate.toString());
    // Read from "tax_currency_amount" but handed on as "tax_amount", and left out unless it is
    // above zero.
    const QVariant taxAmount = item.value(QStringLiteral("tax_currency_amount"));
    if (_isPositive(taxAmount))
        out.insert(QStringLiteral("tax_amount"), cleanAmount(taxAmount));
    return out;
}
