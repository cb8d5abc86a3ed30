// A serial scale's text, and a scanned code read against the branch's scale
// barcode layout (itself a back-office setting). The input is the scale
// text, "\n--\n", the layout as JSON, "\n--\n", the scanned code. The scale
// text is also read as the system tools' answers listing the serial ports.
#include "FuzzSupport.h"
#include "ScaleBarcodeFormat.h"
#include "ScaleBarcodeParser.h"
#include "ScaleFrameParser.h"
#include "ScalePortQueries.h"

#include <QJsonDocument>
#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> parts = Fuzz::split(Fuzz::bytes(data, size), 3);
    (void)ScaleFrameParser::read(QString::fromLatin1(parts[0]));
    (void)ScalePortQueries::parseWmiAnswer(QString::fromUtf8(parts[0]));
    (void)ScalePortQueries::parseRegistryAnswer(QString::fromUtf8(parts[0]));

    ScaleBarcodeFormat format;
    try {
        format = ScaleBarcodeFormat::fromMap(QJsonDocument::fromJson(parts[1]).object());
    } catch (const ScaleBarcodeFormatError&) {
        format = ScaleBarcodeFormat::resolvedDefault();
    }
    const QString code = QString::fromUtf8(parts[2]);
    if (ScaleBarcodeParser::looksLikeHashWShape(code, format))
        (void)ScaleBarcodeParser::isValidHashWFormat(code, format);
    (void)ScaleBarcodeParser::isValidHashPFormat(code, format);
    (void)ScaleBarcodeParser::isEan13PluWeightBarcode(code);
    (void)ScaleBarcodeParser::tryParse(code, format);
    return 0;
}
