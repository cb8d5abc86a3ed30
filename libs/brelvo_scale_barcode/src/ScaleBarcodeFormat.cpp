#include "ScaleBarcodeFormat.h"

#include <QJsonValue>

#include <cmath>
#include <limits>

namespace {

int scaleFormatInt(const QJsonObject& map, const char* key, int fallback)
{
    const QJsonValue value = map.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isDouble())
        throw ScaleBarcodeFormatError(
            std::string("scale_barcode_format.") + key + " is not a number");
    const double number = std::trunc(value.toDouble());
    // Converting a number beyond int's range is undefined, not merely wrong.
    if (!(number >= double(std::numeric_limits<int>::min())
            && number <= double(std::numeric_limits<int>::max())))
        throw ScaleBarcodeFormatError(
            std::string("scale_barcode_format.") + key + " is out of range");
    return int(number);
}

std::optional<QString> scaleFormatText(const QJsonObject& map, const char* key)
{
    const QJsonValue value = map.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw ScaleBarcodeFormatError(
            std::string("scale_barcode_format.") + key + " is not a text");
    return value.toString();
}

QString scaleFormatPrefix(const QJsonObject& map, const char* key, const QString& fallback)
{
    const QString text = scaleFormatText(map, key).value_or(QString()).trimmed();
    return text.isEmpty() ? fallback : text;
}
}

QString scalePriceModeText(ScalePriceMode mode)
{
    switch (mode) {
    case ScalePriceMode::unitRate:
        return QStringLiteral("ScalePriceMode.unitRate");
    case ScalePriceMode::totalPrice:
        return QStringLiteral("ScalePriceMode.totalPrice");
    case ScalePriceMode::none:
        break;
    }
    return QStringLiteral("ScalePriceMode.none");
}

ScaleBarcodeFormat ScaleBarcodeFormat::fromMap(const QJsonObject& map)
{
    const ScaleBarcodeFormat d;
    ScaleBarcodeFormat f;
    f.preset = scaleFormatText(map, "preset").value_or(d.preset);
    f.prefix = scaleFormatPrefix(map, "prefix", d.prefix);
    f.totalDigits = scaleFormatInt(map, "total_digits", d.totalDigits);
    f.pluStart = scaleFormatInt(map, "plu_start", d.pluStart);
    f.pluLength = scaleFormatInt(map, "plu_length", d.pluLength);
    f.weightStart = scaleFormatInt(map, "weight_start", d.weightStart);
    f.weightLength = scaleFormatInt(map, "weight_length", d.weightLength);
    f.weightDivisor = scaleFormatInt(map, "weight_divisor", d.weightDivisor);
    f.priceStart = scaleFormatInt(map, "price_start", d.priceStart);
    f.priceLength = scaleFormatInt(map, "price_length", d.priceLength);
    f.priceDivisor = scaleFormatInt(map, "price_divisor", d.priceDivisor);
    const QString mode = scaleFormatText(map, "price_mode").value_or(QString());
    f.priceMode = mode == QLatin1String("total_price") ? ScalePriceMode::totalPrice
        : mode == QLatin1String("unit_rate")           ? ScalePriceMode::unitRate
                                                       : ScalePriceMode::none;
    f.piecePrefix = scaleFormatPrefix(map, "piece_prefix", d.piecePrefix);
    f.pieceTotalDigits = scaleFormatInt(map, "piece_total_digits", d.pieceTotalDigits);
    f.piecePluStart = scaleFormatInt(map, "piece_plu_start", d.piecePluStart);
    f.piecePluLength = scaleFormatInt(map, "piece_plu_length", d.piecePluLength);
    f.pieceQtyStart = scaleFormatInt(map, "piece_qty_start", d.pieceQtyStart);
    f.pieceQtyLength = scaleFormatInt(map, "piece_qty_length", d.pieceQtyLength);
    f.piecePriceStart = scaleFormatInt(map, "piece_price_start", d.piecePriceStart);
    f.piecePriceLength = scaleFormatInt(map, "piece_price_length", d.piecePriceLength);
    f.piecePriceDivisor = scaleFormatInt(map, "piece_price_divisor", d.piecePriceDivisor);
    return f;
}

const ScaleBarcodeFormat& ScaleBarcodeFormat::resolvedDefault()
{
    static const ScaleBarcodeFormat layout = [] {
        ScaleBarcodeFormat f;
        f.pluLength = 7;
        f.weightStart = 7;
        f.weightLength = 4;
        f.priceMode = ScalePriceMode::unitRate;
        return f;
    }();
    return layout;
}
