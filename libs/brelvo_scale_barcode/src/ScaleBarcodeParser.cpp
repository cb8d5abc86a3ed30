#include "ScaleBarcodeParser.h"

namespace {

bool scaleAllDigits(QStringView text)
{
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

bool scalePrefixAndDigits(const QString& code, const QString& prefix, int digits)
{
    return digits >= 0 && code.size() == prefix.size() + digits && code.startsWith(prefix)
        && scaleAllDigits(QStringView(code).mid(prefix.size()));
}

// A field of the body; none when it starts before the body or runs past it.
std::optional<QStringView> scaleField(QStringView body, int start, int length)
{
    if (start < 0 || length < 0 || qsizetype(start) + length > body.size())
        return std::nullopt;
    return body.mid(start, length);
}

std::optional<double> scaleNumber(std::optional<QStringView> field)
{
    if (!field || field->isEmpty() || !scaleAllDigits(*field))
        return std::nullopt;
    bool ok = false;
    const double value = field->toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

double scaleDivided(double value, int divisor)
{
    return value / (divisor == 0 ? 1 : divisor);
}

std::optional<ScaleBarcodeResult> scaleParseHashW(const QString& code, const ScaleBarcodeFormat& f)
{
    const QStringView body = QStringView(code).mid(f.prefix.size());
    const auto plu = scaleField(body, f.pluStart, f.pluLength);
    const auto weight = scaleNumber(scaleField(body, f.weightStart, f.weightLength));
    if (!plu || !weight)
        return std::nullopt;
    ScaleBarcodeResult r;
    r.plu = plu->toString();
    r.weight = scaleDivided(*weight, f.weightDivisor);
    if (f.priceMode != ScalePriceMode::none) {
        if (const auto price = scaleNumber(scaleField(body, f.priceStart, f.priceLength))) {
            const double value = scaleDivided(*price, f.priceDivisor);
            (f.priceMode == ScalePriceMode::totalPrice ? r.embeddedTotal : r.embeddedRate) = value;
        }
    }
    r.source = ScaleBarcodeSource::configurableHashW;
    return r;
}

std::optional<ScaleBarcodeResult> scaleParseHashP(const QString& code, const ScaleBarcodeFormat& f)
{
    const QStringView body = QStringView(code).mid(f.piecePrefix.size());
    const auto plu = scaleField(body, f.piecePluStart, f.piecePluLength);
    const auto quantity = scaleNumber(scaleField(body, f.pieceQtyStart, f.pieceQtyLength));
    if (!plu || !quantity)
        return std::nullopt;
    ScaleBarcodeResult r;
    r.plu = plu->toString();
    r.quantity = *quantity;
    if (const auto price = scaleNumber(scaleField(body, f.piecePriceStart, f.piecePriceLength)))
        r.embeddedTotal = scaleDivided(*price, f.piecePriceDivisor);
    r.source = ScaleBarcodeSource::configurableHashP;
    return r;
}

ScaleBarcodeResult scaleParseEan13(const QString& code)
{
    ScaleBarcodeResult r;
    r.plu = code.mid(1, 3);
    r.weight = code.mid(4, 5).toDouble() / 10;
    r.source = ScaleBarcodeSource::ean13PluWeight;
    return r;
}
}

std::optional<ScaleBarcodeResult> ScaleBarcodeParser::tryParse(
    const QString& code, const ScaleBarcodeFormat& format)
{
    if (isValidHashWFormat(code, format))
        return scaleParseHashW(code, format);
    if (isValidHashPFormat(code, format))
        return scaleParseHashP(code, format);
    if (isEan13PluWeightBarcode(code))
        return scaleParseEan13(code);
    return std::nullopt;
}

bool ScaleBarcodeParser::isValidHashWFormat(const QString& code, const ScaleBarcodeFormat& format)
{
    return format.isEnabled() && scalePrefixAndDigits(code, format.prefix, format.totalDigits);
}

bool ScaleBarcodeParser::isValidHashPFormat(const QString& code, const ScaleBarcodeFormat& format)
{
    return format.pieceModeEnabled()
        && scalePrefixAndDigits(code, format.piecePrefix, format.pieceTotalDigits);
}

bool ScaleBarcodeParser::isEan13PluWeightBarcode(const QString& code)
{
    return code.size() == 13 && code.startsWith(QLatin1Char('2')) && scaleAllDigits(code);
}

bool ScaleBarcodeParser::looksLikeHashWShape(const QString& code, const ScaleBarcodeFormat& format)
{
    return format.isEnabled() && code.startsWith(format.prefix)
        && code.size() == format.prefix.size() + format.totalDigits;
}
