/*
 * Picks bar widths for Code 128 from an estimated symbol length, trying the widest first and
 * keeping the first that fits. Labels also get a centred left edge, while receipt paper gets only
 * a width.
 */
#include "BarcodeFit.h"

#include <algorithm>
#include <cmath>

namespace {

// 65 mm at 203 dpi.
constexpr int escPosLimit = 519;

} // namespace

int BarcodeFit::_modules(const QString& text, bool packsDigits)
{
    const int n = int(text.size());
    // Twelve digits give 35 + 66 = 101 modules; a thirteenth adds 22, making 123.
    if (packsDigits && digitsOnly(text))
        return 35 + 11 * (n / 2) + (n % 2 ? 22 : 0);
    const int base = 11 * n + 35;
    // 20 percent more, rounded up, in whole numbers.
    return packsDigits ? (base * 6 + 4) / 5 : base;
}

BarcodeFit BarcodeFit::compute(const QString& text, int labelWidthDots, int dpi)
{
    const double perMm = dpi / 25.4;
    const int margin = int(std::round(1.5 * perMm));
    const int limit = std::min(labelWidthDots - 2 * margin, int(std::round(65 * perMm)));
    const int modules = _modules(text);
    int width = 1;
    for (int w = 10; w >= 1; --w) {
        if (modules * w <= limit) {
            width = w;
            break;
        }
    }
    // At 406 dots and 203 dpi, 101 modules fit 3 times into the limit of 382, so x is (406 - 303)
    // / 2 = 51. A symbol too long even at width 1 starts at 0.
    const int x = std::clamp((labelWidthDots - modules * width) / 2, 0, std::max(labelWidthDots, 0));
    return { width, x };
}

int BarcodeFit::escPosModuleWidth(const QString& text, int paperWidthDots)
{
    const int limit = std::min(paperWidthDots, escPosLimit);
    const int modules = _modules(text, false);
    for (int w = 6; w >= 2; --w) {
        if (modules * w <= limit)
            return w;
    }
    return 2;
}

bool BarcodeFit::digitsOnly(const QString& text)
{
    return !text.isEmpty()
        && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}
