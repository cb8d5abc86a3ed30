#include "OrderItemRows.h"

#include "ReprintReceiptBuilder.h"
#include "TaxCalculatorService.h"

#include <QDebug>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace OrderItemRows {
namespace {
QString itemRowsJsonText(const QJsonValue& value)
{
    if (value.isNull() || value.isUndefined())
        return {};
    // A number sent with a point keeps it ("5.0"), as the back office wrote it.
    const QVariant v = value.toVariant();
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        return d == std::floor(d) && std::abs(d) < 1e15 ? QString::number(qint64(d)) + QStringLiteral(".0")
                                                       : QString::number(d, 'g', 15);
    }
    return v.toString();
}

// The part after the last ":", trimmed, when there is one.
QString itemRowsAfterColon(const QString& text)
{
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? text : text.mid(colon + 1).trimmed();
}

QString itemRowsTaxLabel(const orderdetails::OrderItemTax& tax)
{
    const QString rate = tax.displayRate();
    if (tax.taxName.contains(QLatin1Char('%')) || tax.taxName.contains(rate))
        return tax.taxName;
    return tax.taxName + QLatin1Char(' ') + rate;
}

QVariant itemRowsTaxAmount(const QJsonValue& value)
{
    return value.isUndefined() ? QVariant() : value.toVariant();
}
} // namespace

QString formatQuantity(std::optional<double> value)
{
    if (!value) {
        qWarning().noquote() << QStringLiteral("[OrderDetails] quantity missing, showing 0");
        return QStringLiteral("0");
    }
    static const QRegularExpression trailing(QStringLiteral("\\.?0*$"));
    return QString::number(*value, 'f', 3).remove(trailing);
}

bool isWeightBasedItem(const orderdetails::OrderItem& item)
{
    return item.weightInfo && !item.weightInfo->isEmpty();
}

QString displayQuantity(const orderdetails::OrderItem& item)
{
    if (isWeightBasedItem(item))
        return QStringLiteral("1");
    if (!item.quantity) {
        qWarning().noquote() << QStringLiteral("[OrderDetails] no quantity for %1, showing 1")
                                    .arg(item.itemName.value_or(QStringLiteral("Unknown Item")));
        return QStringLiteral("1");
    }
    return formatQuantity(item.quantity);
}

WeightAndNote parseInstructionAndWeight(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return {};
    static const QRegularExpression weighed(QStringLiteral("^Weight:\\s*([\\d.]+\\s*\\w+)(?:\\s*-\\s*(.+))?$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = weighed.match(text->trimmed());
    if (!m.hasMatch())
        return { QString(), *text };
    return { m.captured(1).trimmed(), m.captured(2).trimmed() };
}

QString stripWeightFromInstruction(const QString& text)
{
    if (text.isEmpty())
        return text;
    static const QRegularExpression labelled(QStringLiteral("Weight:\\s*\\d+\\.?\\d*\\s*(kg|grams?|g|kilos?)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bare(
        QStringLiteral("\\d+\\.?\\d*\\s*(kg|grams?|g|kilos?)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression word(QStringLiteral("\\d+\\.?\\d*\\s*weight"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression edges(QStringLiteral("^[,\\-\\s]+|[,\\-\\s]+$"));
    QString out = text;
    out.remove(labelled).remove(bare).remove(word);
    out = out.trimmed();
    out.remove(edges);
    return out.trimmed();
}

QStringList variationLines(const orderdetails::OrderItem& item)
{
    QStringList lines;
    for (const orderdetails::ItemVariation& v : item.itemVariations) {
        const QString kind = v.variationName.value_or(QString());
        const QString lower = kind.toLower();
        if (lower.contains(QLatin1String("unit")) || lower == QLatin1String("custom_item_name")
            || lower == QLatin1String("custom_price"))
            continue;
        const QString name = v.name.value_or(QString());
        QString label;
        if (!kind.isEmpty() && !name.isEmpty())
            label = kind + QStringLiteral(": ") + name;
        else if (!name.isEmpty())
            label = name;
        else
            label = kind;
        if (label.isEmpty() || label.startsWith(QLatin1Char('{')))
            continue;
        lines << label;
    }
    return lines;
}

QVariantList extraLines(const orderdetails::OrderItem& item)
{
    QVariantList lines;
    QSet<QString> seen;
    for (const orderdetails::ItemExtra& extra : item.itemExtras) {
        const QString key = itemRowsAfterColon(extra.name ? *extra.name : extra.addonItemName.value_or(QString()));
        if (seen.contains(key))
            continue;
        seen.insert(key);
        QString label = key;
        if ((!extra.name || extra.name->isEmpty()) && extra.variationNames && !extra.variationNames->isEmpty()) {
            QStringList names;
            for (const QJsonValue& v : *extra.variationNames) {
                QString text;
                if (v.isObject()) {
                    const QJsonObject o = v.toObject();
                    text = o.contains(QStringLiteral("name")) ? itemRowsJsonText(o.value(QStringLiteral("name")))
                                                              : itemRowsJsonText(o.value(QStringLiteral("variation_name")));
                } else {
                    text = itemRowsJsonText(v);
                }
                if (!text.isEmpty())
                    names << text;
            }
            if (!names.isEmpty())
                label += QStringLiteral(" - ") + names.join(QStringLiteral(", "));
        }
        const QString price = extra.price && !extra.price->isEmpty() ? QLatin1Char('+') + *extra.price : QString();
        lines << QVariantMap { { QStringLiteral("label"), label }, { QStringLiteral("price"), price } };
    }
    return lines;
}

QStringList comboLines(const orderdetails::OrderItem& item)
{
    QStringList lines;
    for (const QJsonValue& group : item.comboGroups) {
        const QJsonValue selections = group.toObject().value(QStringLiteral("selections"));
        if (!group.isObject() || !selections.isArray())
            continue;
        for (const QJsonValue& selection : selections.toArray()) {
            if (!selection.isObject())
                continue;
            const QJsonObject s = selection.toObject();
            QString text = itemRowsJsonText(s.value(QStringLiteral("item_name")));
            const QString variation = itemRowsJsonText(s.value(QStringLiteral("variation_name")));
            if (!variation.isEmpty())
                text += QStringLiteral(" (%1)").arg(variation);
            if (!text.isEmpty())
                lines << text;
        }
    }
    return lines;
}

QVariantList aggregatorLineNotes(const OrderDetails& order, qsizetype index)
{
    if (!order.aggregatorExtras || index < 0 || index >= order.orderItems.size())
        return {};
    const QJsonValue items = order.aggregatorExtras->value(QStringLiteral("items"));
    if (!items.isArray() || items.toArray().size() != order.orderItems.size())
        return {};
    const QJsonValue entry = items.toArray().at(index);
    if (!entry.isObject())
        return {};
    const QJsonObject e = entry.toObject();
    QVariantList notes;
    const QString offer = itemRowsJsonText(e.value(QStringLiteral("offer_name"))).trimmed();
    if (!offer.isEmpty())
        notes << QVariantMap { { QStringLiteral("text"), QStringLiteral("Offer: ") + offer },
            { QStringLiteral("kind"), QStringLiteral("offer") } };
    // Read from its text form, so 5.0 is no whole number and counts 0.
    bool whole = false;
    const qint64 used = itemRowsJsonText(e.value(QStringLiteral("points_used"))).toLongLong(&whole);
    if (whole && used > 0)
        notes << QVariantMap { { QStringLiteral("text"), QStringLiteral("%1 loyalty points used").arg(used) },
            { QStringLiteral("kind"), QStringLiteral("points") } };
    return notes;
}

QVariantMap offerBadge(const orderdetails::OrderItem& item)
{
    const bool offered = item.offerId.value_or(0) > 0;
    if (item.isFreeItem.value_or(false))
        return { { QStringLiteral("kind"), QStringLiteral("free") }, { QStringLiteral("text"), QStringLiteral("FREE ITEM") },
            { QStringLiteral("offerApplied"), offered } };
    if (offered && item.offerDiscountAmount) {
        static const QRegularExpression notNumber(QStringLiteral("[^0-9.]"));
        bool ok = false;
        const double amount = QString(*item.offerDiscountAmount).remove(notNumber).toDouble(&ok);
        if (ok && amount > 0)
            return { { QStringLiteral("kind"), QStringLiteral("discount") },
                { QStringLiteral("text"), QStringLiteral("Offer Discount: ") + *item.offerDiscountAmount },
                { QStringLiteral("offerApplied"), false } };
    }
    return { { QStringLiteral("kind"), QString() }, { QStringLiteral("text"), QString() },
        { QStringLiteral("offerApplied"), false } };
}

QString taxText(const orderdetails::OrderItem& item)
{
    if (!item.taxBreakdown)
        return {};
    QStringList labels;
    for (const orderdetails::OrderItemTax& tax : *item.taxBreakdown) {
        if (isZeroTaxAmount(itemRowsTaxAmount(tax.taxAmount),
                tax.taxAmountFormatted ? QVariant(*tax.taxAmountFormatted) : QVariant()))
            continue;
        labels << itemRowsTaxLabel(tax);
    }
    return labels.join(QStringLiteral(", "));
}

QVariantMap itemRow(const OrderDetails& order, qsizetype index)
{
    const orderdetails::OrderItem& item = order.orderItems.at(index);
    QString weight = item.weightInfo.value_or(QString());
    QString note = item.instruction.value_or(QString());
    if (weight.isEmpty() && !note.isEmpty()) {
        const WeightAndNote parsed = parseInstructionAndWeight(note);
        weight = parsed.weight;
        note = parsed.instruction;
    }
    const QString name = item.itemName.value_or(QStringLiteral("Unknown Item"));
    QVariantMap lineFields { { QStringLiteral("tax_pricing_type"), item.taxPricingType.value_or(QString()) } };
    if (item.totalWithoutTaxCurrencyPrice)
        lineFields.insert(QStringLiteral("total_without_tax_currency_price"), *item.totalWithoutTaxCurrencyPrice);
    if (item.totalCurrencyPrice)
        lineFields.insert(QStringLiteral("total_currency_price"), *item.totalCurrencyPrice);
    const QString amount = ReprintReceiptBuilder::lineAmountText(lineFields);
    qDebug().noquote() << QStringLiteral("[OrderDetails] item \"%1\" (%2 chars) price %3 qty %4 weight \"%5\"")
                              .arg(name)
                              .arg(name.size())
                              .arg(amount, formatQuantity(item.quantity.value_or(0)), weight);
    QString comp;
    if (item.isComp)
        comp = item.compReason ? QStringLiteral("COMP \u2013 ") + *item.compReason : QStringLiteral("COMP");
    const bool badged = item.isFreeItem.value_or(false) || item.offerId.value_or(0) > 0;
    const QStringList variations = variationLines(item);
    const QVariantList extras = extraLines(item);
    const QStringList combos = comboLines(item);
    // The customisation block in its order, one list for the QML to draw.
    QVariantList details;
    for (const QString& line : variations)
        details << QVariantMap { { QStringLiteral("label"), line }, { QStringLiteral("price"), QString() } };
    details << extras;
    for (const QString& line : combos)
        details << QVariantMap { { QStringLiteral("label"), line }, { QStringLiteral("price"), QString() } };
    return { { QStringLiteral("quantity"), displayQuantity(item) + QLatin1Char('x') }, { QStringLiteral("name"), name },
        { QStringLiteral("notes"), aggregatorLineNotes(order, index) }, { QStringLiteral("spiceLevel"), item.spiceLevel },
        { QStringLiteral("variations"), variations }, { QStringLiteral("extras"), extras },
        { QStringLiteral("combos"), combos }, { QStringLiteral("details"), details }, { QStringLiteral("weight"), weight },
        { QStringLiteral("note"), note.isEmpty() ? QString() : QStringLiteral("Note: ") + note },
        { QStringLiteral("noteUnlimited"), note.contains(QLatin1Char('\n')) },
        { QStringLiteral("badge"), badged ? offerBadge(item) : QVariantMap {} }, { QStringLiteral("comp"), comp },
        { QStringLiteral("openItem"), item.isOpenItem }, { QStringLiteral("amount"), amount },
        { QStringLiteral("tax"), taxText(item) },
        // The line's own id names its row through a reload; its place is what the actions take.
        { QStringLiteral("key"), item.id ? QString::number(*item.id) : QStringLiteral("line:%1").arg(index) },
        { QStringLiteral("line"), int(index) } };
}

QVariantList itemRows(const OrderDetails& order)
{
    QVariantList rows;
    rows.reserve(order.orderItems.size());
    for (qsizetype i = 0; i < order.orderItems.size(); ++i)
        rows << itemRow(order, i);
    return rows;
}

} // namespace OrderItemRows
