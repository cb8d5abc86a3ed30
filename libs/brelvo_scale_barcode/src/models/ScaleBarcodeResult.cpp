#include "ScaleBarcodeResult.h"

QString scaleBarcodeSourceText(ScaleBarcodeSource source)
{
    switch (source) {
    case ScaleBarcodeSource::ean13PluWeight:
        return QStringLiteral("ScaleBarcodeSource.ean13PluWeight");
    case ScaleBarcodeSource::configurableHashW:
        return QStringLiteral("ScaleBarcodeSource.configurableHashW");
    case ScaleBarcodeSource::configurableHashP:
        break;
    }
    return QStringLiteral("ScaleBarcodeSource.configurableHashP");
}
