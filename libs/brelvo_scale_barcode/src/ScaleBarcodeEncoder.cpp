#include "ScaleBarcodeEncoder.h"

#include "ScaleBarcodeParser.h"

#include <cmath>

namespace {

// The PLU padded on the right with zeros, as the parser gives it back.
std::optional<QString> encodedPlu(const QString& plu, int width)
{
    const QString text = plu.trimmed();
    if (text.isEmpty() || text.size() > width)
        return std::nullopt;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    return text.leftJustified(width, QLatin1Char('0'));
}

// value x divisor, halves away from zero.
std::optional<qint64> encodedScaled(double value, int divisor)
{
    const double scaled = std::round(value * (divisor == 0 ? 1 : divisor));
    if (!std::isfinite(scaled) || scaled < 0 || scaled > 1e17)
        return std::nullopt;
    return qint64(scaled);
}

std::optional<QString> encodedDigits(qint64 value, int width)
{
    if (width <= 0 || value < 0)
        return std::nullopt;
    const QString text = QString::number(value);
    if (text.size() > width)
        return std::nullopt;
    return text.rightJustified(width, QLatin1Char('0'));
}

bool encodedPlace(QString& cells, const std::optional<QString>& text, int start)
{
    if (!text || start < 0 || qsizetype(start) + text->size() > cells.size())
        return false;
    cells.replace(start, text->size(), *text);
    return true;
}

std::optional<QString> encodedScaledDigits(double value, int divisor, int width)
{
    const auto scaled = encodedScaled(value, divisor);
    return scaled ? encodedDigits(*scaled, width) : std::nullopt;
}
}

std::optional<QString> ScaleBarcodeEncoder::encodeWeight(const ScaleBarcodeFormat& f,
    const QString& plu, double weight, std::optional<double> totalPrice,
    std::optional<double> ratePerKg)
{
    if (!f.isEnabled() || !std::isfinite(weight) || weight <= 0 || f.totalDigits <= 0)
        return std::nullopt;
    const auto pluText = encodedPlu(plu, f.pluLength);
    const auto scaledWeight = encodedScaled(weight, f.weightDivisor);
    if (!pluText || !scaledWeight || *scaledWeight <= 0)
        return std::nullopt;
    QString cells(f.totalDigits, QLatin1Char('0'));
    if (!encodedPlace(cells, pluText, f.pluStart)
        || !encodedPlace(cells, encodedDigits(*scaledWeight, f.weightLength), f.weightStart))
        return std::nullopt;
    if (f.priceMode != ScalePriceMode::none) {
        const auto price = f.priceMode == ScalePriceMode::totalPrice ? totalPrice : ratePerKg;
        if (!price || !std::isfinite(*price) || *price < 0
            || !encodedPlace(cells, encodedScaledDigits(*price, f.priceDivisor, f.priceLength),
                f.priceStart))
            return std::nullopt;
    }
    const QString code = f.prefix + cells;
    // A later field may have overwritten the PLU or the weight.
    const auto back = ScaleBarcodeParser::tryParse(code, f);
    const double expected = double(*scaledWeight) / (f.weightDivisor == 0 ? 1 : f.weightDivisor);
    if (!back || back->source != ScaleBarcodeSource::configurableHashW || back->plu != *pluText
        || !back->weight || std::abs(*back->weight - expected) > 1e-9)
        return std::nullopt;
    return code;
}

std::optional<QString> ScaleBarcodeEncoder::encodePiece(
    const ScaleBarcodeFormat& f, const QString& plu, int pieces, double packPrice)
{
    if (!f.pieceModeEnabled() || pieces <= 0 || f.pieceTotalDigits <= 0 || !std::isfinite(packPrice)
        || packPrice < 0)
        return std::nullopt;
    const auto pluText = encodedPlu(plu, f.piecePluLength);
    QString cells(f.pieceTotalDigits, QLatin1Char('0'));
    if (!encodedPlace(cells, pluText, f.piecePluStart)
        || !encodedPlace(cells, encodedDigits(pieces, f.pieceQtyLength), f.pieceQtyStart)
        || !encodedPlace(cells,
            encodedScaledDigits(packPrice, f.piecePriceDivisor, f.piecePriceLength),
            f.piecePriceStart))
        return std::nullopt;
    const QString code = f.piecePrefix + cells;
    // A layout whose piece form also fits the weighed one reads as weighed.
    const auto back = ScaleBarcodeParser::tryParse(code, f);
    if (!back || back->source != ScaleBarcodeSource::configurableHashP || back->plu != *pluText
        || back->quantity != double(pieces))
        return std::nullopt;
    return code;
}
