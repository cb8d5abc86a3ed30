/*
 * Turns a text into the bar positions of a Code 128 symbol, without drawing anything. Zint encodes
 * the text and lays it out as vector rectangles, which are then scaled to fractions of the
 * distance from the first bar's left edge to the last bar's right edge. Empty text, a zint error
 * or a symbol without width gives no value.
 */
#include "Code128Bars.h"

#include <zint.h>

#include <algorithm>
#include <memory>

namespace labelprint {

std::optional<QList<Code128Bars::Span>> Code128Bars::bars(const QString& text)
{
    const QByteArray data = text.toLatin1();
    if (data.isEmpty())
        return std::nullopt;
    // The deleter frees the symbol on every return below.
    std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> symbol(
        ZBarcode_Create(), ZBarcode_Delete);
    if (!symbol)
        return std::nullopt;
    symbol->symbology = BARCODE_CODE128;
    symbol->show_hrt = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    // Encoding must come before the vector layout, which draws the encoded symbol. Results below
    // ZINT_ERROR are warnings and are accepted.
    if (ZBarcode_Encode(symbol.get(), bytes, int(data.size())) >= ZINT_ERROR
        || ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || !symbol->vector)
        return std::nullopt;
    QList<Span> spans;
    double left = 0;
    double right = 0;
    for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next) {
        if (r->colour != -1 && r->colour != 7)
            continue;
        if (spans.isEmpty()) {
            left = r->x;
            right = r->x + r->width;
        }
        left = std::min(left, double(r->x));
        right = std::max(right, double(r->x + r->width));
        spans << Span(r->x, r->x + r->width);
    }
    // Also keeps the division below from dividing by zero.
    if (spans.isEmpty() || right <= left)
        return std::nullopt;
    // Bars at 10 to 12 and 20 to 30 have left 10 and right 30, so they become 0 to 0.1 and 0.5 to
    // 1.
    for (Span& span : spans)
        span = Span((span.first - left) / (right - left), (span.second - left) / (right - left));
    std::sort(spans.begin(), spans.end());
    return spans;
}

} // namespace labelprint
