#include "TaxCalculatorService.h"

#include "MoneyRounding.h"

#include <QDebug>
#include <QJsonArray>
#include <QLocale>
#include <QRegularExpression>

#include <stdexcept>

namespace {
double numberAt(const QJsonObject& entry, const char* key, double fallback)
{
    const QJsonValue v = entry.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return fallback;
    if (!v.isDouble())
        throw std::invalid_argument(
            std::string("tax entry \"") + key + "\" is not a number");
    return v.toDouble();
}

QJsonObject noTax()
{
    return QJsonObject { { QStringLiteral("total_tax"), 0.0 },
        { QStringLiteral("tax_breakdown"), QJsonArray() } };
}

QString shortest(const QJsonValue& v)
{
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    if (v.isString())
        return v.toString();
    return QStringLiteral("null");
}
}

double TaxCalculatorService::percentageRate(const QJsonObject& taxGroup)
{
    double rate = 0;
    for (const QJsonValue& v : taxGroup.value(QLatin1String("taxes")).toArray()) {
        const QJsonObject entry = v.toObject();
        if (isPercentageType(numberAt(entry, "type", 10)))
            rate += numberAt(entry, "tax_rate", 0);
    }
    return rate;
}

QJsonObject TaxCalculatorService::calculateItemTaxForGroup(
    const std::optional<QJsonObject>& taxGroup, const std::optional<QString>& taxType, double amount)
{
    const QString type = taxType.value_or(QStringLiteral("inclusive"));
    if (type == QLatin1String("none") || !taxGroup
        || !taxGroup->contains(QLatin1String("taxes")))
        return noTax();
    const QJsonArray entries = taxGroup->value(QLatin1String("taxes")).toArray();
    QJsonArray breakdown;
    double total = 0;
    auto add = [&](const QJsonObject& entry, double taxAmount) {
        breakdown.append(QJsonObject { { QStringLiteral("tax_name"), entry.value(QLatin1String("name")) },
            { QStringLiteral("tax_rate"), entry.value(QLatin1String("tax_rate")) },
            { QStringLiteral("tax_type"), entry.value(QLatin1String("type")) },
            { QStringLiteral("tax_amount"), taxAmount } });
        total += taxAmount;
    };
    if (type == QLatin1String("inclusive")) {
        double p = 0;
        for (const QJsonValue& v : entries) {
            const QJsonObject entry = v.toObject();
            if (isPercentageType(numberAt(entry, "type", 0)))
                p += numberAt(entry, "tax_rate", 0);
        }
        const double t = p > 0 ? amount * p / (100 + p) : 0;
        const double rounded = MoneyRounding::round(t);
        double allocated = 0;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const QJsonObject entry = entries[i].toObject();
            const double rate = numberAt(entry, "tax_rate", 0);
            double share = 0;
            if (i == entries.size() - 1) {
                share = MoneyRounding::round(rounded - allocated);
            } else if (isPercentageType(numberAt(entry, "type", 0))) {
                share = p > 0 ? MoneyRounding::round(rate * t / p) : 0;
                allocated += share;
            } else {
                share = rate;
                allocated += share;
            }
            add(entry, share);
        }
    } else {
        for (const QJsonValue& v : entries) {
            const QJsonObject entry = v.toObject();
            const double rate = numberAt(entry, "tax_rate", 0);
            const double kind = numberAt(entry, "type", 10);
            add(entry, isPercentageType(kind) ? amount * rate / 100 : rate);
        }
    }
    return QJsonObject { { QStringLiteral("total_tax"), total },
        { QStringLiteral("tax_breakdown"), breakdown } };
}

std::optional<TaxCalculatorService::Resolved> TaxCalculatorService::resolve(
    const CartItem& line, const QHash<QString, Product>& products)
{
    const auto product = products.constFind(line.id);
    const bool found = product != products.constEnd();
    Resolved r;
    r.taxGroup = found && product->taxGroup ? product->taxGroup : line.taxGroup;
    r.taxType = found && product->taxType ? product->taxType : line.taxType;
    if (!found && !r.taxGroup)
        return std::nullopt;
    return r;
}

QJsonObject TaxCalculatorService::calculateCartTax(
    const QList<CartItem>& items, const QHash<QString, Product>& products)
{
    QStringList order;
    QHash<QString, QJsonObject> merged;
    double total = 0;
    // An open item's rate is a decimal and keys apart from a product's
    // whole-number rate: "5.0" beside "5".
    auto merge = [&](const QJsonObject& entry, bool decimalRate = false) {
        QString rate = shortest(entry.value(QLatin1String("tax_rate")));
        if (decimalRate && !rate.contains(u'.') && !rate.contains(u'e'))
            rate += QStringLiteral(".0");
        const QString key = shortest(entry.value(QLatin1String("tax_name"))) + u'|' + rate + u'|'
            + shortest(entry.value(QLatin1String("tax_type")));
        if (!merged.contains(key)) {
            QJsonObject start = entry;
            start.insert(QStringLiteral("tax_amount"), 0.0);
            merged.insert(key, start);
            order << key;
        }
        QJsonObject& m = merged[key];
        m.insert(QStringLiteral("tax_amount"),
            m.value(QLatin1String("tax_amount")).toDouble()
                + entry.value(QLatin1String("tax_amount")).toDouble());
    };
    for (const CartItem& line : items) {
        if (line.isOpenItem) {
            if (!line.taxGroup)
                continue;
            const QString type = line.taxType.value_or(QStringLiteral("inclusive"));
            // "none" carries no tax here either, and an inclusive price
            // shares the group's combined rate as products do.
            if (type == QLatin1String("none"))
                continue;
            const double amount = line.totalPrice();
            const double combined = percentageRate(*line.taxGroup);
            double lineTax = 0;
            for (const QJsonValue& v : line.taxGroup->value(QLatin1String("taxes")).toArray()) {
                const QJsonObject entry = v.toObject();
                const double rate = numberAt(entry, "tax_rate", 0);
                const double kind = numberAt(entry, "type", 10);
                double tax = rate;
                if (isPercentageType(kind))
                    tax = type == QLatin1String("inclusive")
                        ? (combined > 0 ? amount * combined / (100 + combined) * rate / combined : 0)
                        : amount * rate / 100;
                lineTax += tax;
                merge(QJsonObject { { QStringLiteral("tax_name"), entry.value(QLatin1String("name")) },
                    { QStringLiteral("tax_rate"), rate },
                    { QStringLiteral("tax_type"), int(kind) },
                    { QStringLiteral("tax_amount"), MoneyRounding::round(tax) } },
                    true);
            }
            total += MoneyRounding::round(lineTax);
            continue;
        }
        const auto resolved = resolve(line, products);
        if (!resolved)
            continue;
        const QJsonObject result
            = calculateItemTaxForGroup(resolved->taxGroup, resolved->taxType, line.totalPrice());
        for (const QJsonValue& entry : result.value(QLatin1String("tax_breakdown")).toArray())
            merge(entry.toObject());
        total += result.value(QLatin1String("total_tax")).toDouble();
    }
    QJsonArray breakdown;
    for (const QString& key : std::as_const(order))
        breakdown.append(merged.value(key));
    return QJsonObject { { QStringLiteral("total_tax"), total },
        { QStringLiteral("tax_breakdown"), breakdown } };
}

bool isZeroTaxAmount(const QVariant& amount, const QVariant& formatted)
{
    for (const QVariant& value : { amount, formatted }) {
        if (!value.isValid() || value.isNull())
            continue;
        const int type = value.typeId();
        if (type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong
            || type == QMetaType::Float || type == QMetaType::UInt || type == QMetaType::ULongLong)
            return value.toDouble() == 0;
        static const QRegularExpression other(QStringLiteral("[^0-9.\\-]"));
        bool ok = false;
        const double d = value.toString().remove(other).toDouble(&ok);
        if (ok)
            return d == 0;
    }
    return false;
}
