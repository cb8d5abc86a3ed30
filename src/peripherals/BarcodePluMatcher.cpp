#include "BarcodePluMatcher.h"

#include <QDebug>

#include <limits>
#include <optional>

namespace {

// Decimal digits only, at most 18 of them after leading zeros (a PLU, not
// a general number: the locale-aware reader costs more than the whole walk).
std::optional<qint64> pluNumber(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    int significant = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < u'0' || u > u'9')
            return std::nullopt;
        if (value > 0 || u != u'0') {
            if (++significant > 18)
                return std::nullopt;
            value = value * 10 + (u - u'0');
        }
    }
    return value;
}

QStringView pluWithoutTrailingZeros(QStringView text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == QLatin1Char('0'))
        --end;
    return text.left(end);
}

// The product's PLU as the scale would print it; empty when it has none.
QString productPlu(const Product& product)
{
    return product.pluCode ? BarcodePluMatcher::withoutSpaces(*product.pluCode) : QString();
}
}

QString BarcodePluMatcher::withoutSpaces(const QString& text)
{
    for (QChar c : text) {
        if (c.isSpace()) {
            QString out;
            out.reserve(text.size());
            for (QChar k : text) {
                if (!k.isSpace())
                    out.append(k);
            }
            return out;
        }
    }
    return text;
}

BarcodePluMatcher::ProductPtr BarcodePluMatcher::match(
    const QList<ProductPtr>& catalogue, const QString& plu, int width)
{
    const std::optional<qint64> scanned = pluNumber(plu);
    const QStringView scannedStem = pluWithoutTrailingZeros(plu);
    // One walk keeps the first product passing each test; the order of the
    // tests then decides, as separate walks would.
    ProductPtr exact, padded, numeric, timesTen;
    QList<std::pair<ProductPtr, QString>> stems;
    for (const ProductPtr& product : catalogue) {
        if (!product || !product->pluCode || product->pluCode->isEmpty())
            continue;
        const QString own = productPlu(*product);
        if (own.isEmpty())
            continue;
        if (own == plu) {
            exact = product;
            break; // nothing can beat the first exact match
        }
        if (!padded && own.size() < width && plu.size() == width && plu.startsWith(own)) {
            bool zeros = true;
            for (qsizetype i = own.size(); i < plu.size() && zeros; ++i)
                zeros = plu[i] == QLatin1Char('0');
            if (zeros)
                padded = product;
        }
        if (padded)
            continue;
        if (const std::optional<qint64> number = scanned ? pluNumber(own) : std::nullopt) {
            if (!numeric && *number == *scanned)
                numeric = product;
            if (!timesTen && *number < std::numeric_limits<qint64>::max() / 10 && *number * 10 == *scanned)
                timesTen = product;
        }
        if (!numeric && !timesTen && !scannedStem.isEmpty() && pluWithoutTrailingZeros(own) == scannedStem)
            stems.append({ product, own });
    }
    if (exact)
        return exact;
    if (padded)
        return padded;
    if (numeric)
        return numeric;
    if (timesTen)
        return timesTen;
    if (stems.size() == 1)
        return stems.first().first;
    if (stems.size() > 1) {
        QStringList names;
        for (const auto& [product, own] : stems)
            names << QStringLiteral("%1(%2)").arg(product->name, own);
        qInfo().noquote() << QStringLiteral("[BarcodeController] PLU \"%1\" is ambiguous between %2 — not guessing.")
                                 .arg(plu, names.join(QStringLiteral(", ")));
    }
    return nullptr;
}
