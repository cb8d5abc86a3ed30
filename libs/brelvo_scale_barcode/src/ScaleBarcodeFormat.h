#pragma once

#include <QJsonObject>
#include <QString>

#include <stdexcept>

// What the price field of the weighed form holds.
enum class ScalePriceMode { none, unitRate, totalPrice };

// "ScalePriceMode." and the value's name, as log lines write it.
QString scalePriceModeText(ScalePriceMode mode);

// A layout value of the wrong kind (a text where a number belongs, or the
// other way round).
class ScaleBarcodeFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The branch's scale barcode layout. Offsets count within the digits after
// the prefix. Field names follow the keys of the branch setting.
struct ScaleBarcodeFormat {
    QString preset = QStringLiteral("essae_er");
    QString prefix = QStringLiteral("#W");
    int totalDigits = 17;
    int pluStart = 0;
    int pluLength = 5;
    int weightStart = 6;
    int weightLength = 5;
    int weightDivisor = 1;
    int priceStart = 11;
    int priceLength = 6;
    int priceDivisor = 100;
    ScalePriceMode priceMode = ScalePriceMode::none;
    QString piecePrefix = QStringLiteral("#P");
    int pieceTotalDigits = 16;
    int piecePluStart = 0;
    int piecePluLength = 7;
    int pieceQtyStart = 7;
    int pieceQtyLength = 3;
    int piecePriceStart = 10;
    int piecePriceLength = 6;
    int piecePriceDivisor = 100;

    // From the branch's layout map; absent keys take the defaults above
    // (which differ from the resolved branch defaults in the PLU width and
    // the weight field). Throws ScaleBarcodeFormatError on a value of the
    // wrong kind.
    static ScaleBarcodeFormat fromMap(const QJsonObject& map);
    // The resolved branch defaults, for callers that cannot read the
    // branch's layout at all.
    static const ScaleBarcodeFormat& resolvedDefault();

    // The weighed form is read and written.
    bool isEnabled() const { return preset != QLatin1String("none"); }
    bool pieceModeEnabled() const { return !piecePrefix.isEmpty(); }
};
