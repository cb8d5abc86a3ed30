#include "ProductCardText.h"

#include "MoneyRounding.h"

#include <QStringList>

#include <cmath>

namespace {
bool whole(double v)
{
    return std::abs(v - std::round(v)) < 1e-9;
}
}

bool ProductCardText::isRetailType(const QString& outletType)
{
    static const QStringList retail { QStringLiteral("salon"), QStringLiteral("apparel"),
        QStringLiteral("dry_fruit_shop"), QStringLiteral("grocery_store"),
        QStringLiteral("electronics_store") };
    return retail.contains(outletType);
}

QString ProductCardText::priceLine(double displayPrice, std::optional<double> fromPrice,
    bool choiceUnavailable, const QString& unit, std::optional<int> itemNature,
    const QString& outletType, const QString& symbol)
{
    if (fromPrice)
        return QStringLiteral("From ") + symbol + QString::number(*fromPrice, 'f', 2);
    if (choiceUnavailable)
        return QStringLiteral("Unavailable");
    QString text = symbol + QString::number(displayPrice, 'f', 2);
    if (itemNature.value_or(0) != 2 && !isRetailType(outletType) && !unit.isEmpty())
        text += QLatin1Char('/') + unit;
    return text;
}

ProductCardText::Stock ProductCardText::stock(const std::optional<QVariantMap>& record)
{
    if (!record)
        return {};
    const QVariant raw = record->value(QStringLiteral("available_stock"));
    bool ok = false;
    const double available = raw.isValid() && !raw.isNull() ? raw.toDouble(&ok) : 0.0;
    if (!ok || available <= 0)
        return { true, QStringLiteral("Out of stock"), StockTone::Out };
    QString text = whole(available) ? QString::number(qint64(std::round(available)))
                                    : QString::number(available, 'f', 1);
    const QVariant unit = record->value(QStringLiteral("unit"));
    if (unit.typeId() == QMetaType::QString && !unit.toString().isEmpty())
        text += QLatin1Char(' ') + unit.toString();
    text += QStringLiteral(" left");
    const bool low = record->value(QStringLiteral("is_low_stock")).toBool();
    return { false, text, low ? StockTone::Low : StockTone::Plenty };
}

QString ProductCardText::duration(std::optional<int> itemNature, std::optional<int> minutes)
{
    if (itemNature.value_or(0) != 2 || !minutes || *minutes <= 0)
        return {};
    const int m = *minutes;
    if (m < 60)
        return QString::number(m) + QStringLiteral("min");
    QString text = QString::number(m / 60) + QLatin1Char('h');
    if (m % 60 >= 1)
        text += QLatin1Char(' ') + QString::number(m % 60) + QLatin1Char('m');
    return text;
}

QString ProductCardText::quantity(double value)
{
    return MoneyRounding::shortText(value);
}
