/*
 * Narrows a scanned PLU to one product by a chain of catalogue lookups that returns at the first
 * hit. It reads only its arguments and keeps nothing between calls. Null means no match or several
 * equal candidates, which are logged by name.
 */
#include "BarcodePluMatcher.h"

#include <QDebug>

BarcodePluMatcher::ProductPtr BarcodePluMatcher::match(
    const MenuScanCodes& catalogue, const QString& plu, int width)
{
    if (ProductPtr exact = catalogue.firstWithPlu(plu))
        return exact;
    const QStringView scannedStem = MenuScanCodes::pluWithoutTrailingZeros(plu);
    if (plu.size() == width) {
        // Padded: the product's PLU followed by zeros up to the field width.
        QStringList shorter;
        // With width 5, "12300" tries "123" and "1230"; the full length was the exact test.
        for (qsizetype length = std::max<qsizetype>(1, scannedStem.size()); length < width; ++length)
            shorter << plu.left(length);
        if (ProductPtr padded = catalogue.firstWithAnyPlu(shorter))
            return padded;
    }
    if (const std::optional<qint64> scanned = MenuScanCodes::pluNumber(plu)) {
        if (ProductPtr numeric = catalogue.firstWithPluNumber(*scanned))
            return numeric;
        // "01230" reads as 1230, then as 123, which the text tests miss because of the leading
        // zero.
        if (*scanned % 10 == 0) {
            if (ProductPtr timesTen = catalogue.firstWithPluNumber(*scanned / 10))
                return timesTen;
        }
    }
    // A PLU of zeros only has no stem to compare.
    if (scannedStem.isEmpty())
        return nullptr;
    const QList<ProductPtr> stems = catalogue.withPluStem(scannedStem.toString());
    if (stems.size() == 1)
        return stems.first();
    if (stems.size() > 1) {
        QStringList names;
        for (const ProductPtr& product : stems)
            names << QStringLiteral("%1(%2)").arg(
                product->name, MenuScanCodes::pluWithoutSpaces(product->pluCode.value_or(QString())));
        qInfo().noquote() << QStringLiteral("[BarcodeController] PLU \"%1\" is ambiguous between %2 — not guessing.")
                                 .arg(plu, names.join(QStringLiteral(", ")));
    }
    return nullptr;
}
