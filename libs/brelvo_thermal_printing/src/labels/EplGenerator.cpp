/*
 * Turns label data into one EPL2 command string: clear the buffer, set the size, place text lines
 * from the top down, place the barcode from the bottom up, print one copy. Room for the shortest
 * barcode is set aside before any text is placed, so text lines give way to the barcode. Text
 * passes through the escaping step before it is put between quotes.
 */
#include "EplGenerator.h"

#include "BarcodeFit.h"
#include "LabelTemplates.h"
#include "PrintText.h"

#include <algorithm>
#include <cmath>

namespace {

struct Font {
    int width;
    int height;
};

Font font(int number)
{
    switch (number) {
    case 1:
        return { 8, 12 };
    case 2:
        return { 10, 16 };
    case 3:
        return { 12, 20 };
    default:
        return { 14, 24 };
    }
}

int rounded(double value)
{
    return int(std::round(value));
}

QString n(int value)
{
    return QString::number(value);
}

} // namespace

QString EplGenerator::setLabelSize(int height, int width)
{
    return u'Q' + n(height) + QStringLiteral(",0\nq") + n(width) + u'\n';
}

std::pair<int, QString> EplGenerator::_fitText(
    const QString& text, int maximumWidth, const QList<int>& fonts)
{
    // The fonts are tried in the order given, so the list must run from preferred to smallest and
    // must not be empty. Thirty characters in 382 dots need 420 in font 4 but 360 in font 3, so
    // font 3 is taken.
    for (const int candidate : fonts) {
        if (font(candidate).width * text.size() <= maximumWidth)
            return { candidate, text };
    }
    const int last = fonts.last();
    const int fits = maximumWidth / font(last).width;
    if (fits > 0 && fits < text.size())
        return { last, text.left(fits) };
    return { last, text };
}

QString EplGenerator::_escapeEplText(const QString& text)
{
    QString out = PrintText::stripEmoji(text);
    out.replace(u'"', u'\'');
    out.replace(u'\\', u' ');
    return out;
}

QString EplGenerator::generateBarcode(
    const QString& code, int height, int dpi, int labelWidth, int x, int y)
{
    Q_UNUSED(x); // the fitted left edge replaces the margin
    const BarcodeFit fit = BarcodeFit::compute(code, labelWidth, dpi);
    // Subset C holds digits only; other codes take the automatic selector.
    const QString selector = BarcodeFit::digitsOnly(code) ? QStringLiteral("1C") : QStringLiteral("1");
    const QString w = n(fit.moduleWidth);
    return u'B' + n(fit.x) + u',' + n(y) + QStringLiteral(",0,") + selector + u',' + w + u',' + w
        + u',' + n(height) + QStringLiteral(",B,\"") + _escapeEplText(code) + QStringLiteral("\"\n");
}

QString EplGenerator::generateSimpleLabel(
    const LabelData& data, LabelSize size, const std::optional<LabelDimensions>& dimensions)
{
    const LabelArea area = LabelArea::of(size, dimensions);
    const double perMm = area.dpi / 25.4;
    const int margin = std::clamp(rounded(1.5 * perMm), 8, 40);
    const std::optional<QString> code = data.code();
    const bool hasBarcode = code && !code->isEmpty();
    const int minimumBar = rounded(6 * perMm);
    const int maximumBar = rounded(15 * perMm);
    // The 24 dots are the 20 kept under the bars plus the 4 dot gap after a text line, so the last
    // accepted line still leaves minimumBar free.
    const int room = hasBarcode ? minimumBar + 24 : 0;

    QList<std::pair<QString, QList<int>>> lines {
        { data.productName, { 4, 3, 2, 1 } },
        { QStringLiteral("MRP: ") + data.formattedPrice(), { 3, 2, 1 } },
    };
    if (data.netWeight)
        lines.append({ QStringLiteral("Net Wt: ") + data.formattedWeight(), { 2, 1 } });
    lines.append({ QStringLiteral("Pkg: ") + data.formattedPackagingDate(), { 2, 1 } });
    if (data.expiryDate)
        lines.append({ QStringLiteral("Exp: ") + data.formattedExpiryDate(), { 2, 1 } });

    QString out = QStringLiteral("N\n") + setLabelSize(area.height, area.width);
    int y = margin;
    for (const auto& [text, fonts] : lines) {
        // Escaping comes before fitting, so the width is counted on the characters that are really
        // sent.
        const auto [chosen, fitted] = _fitText(_escapeEplText(text), area.width - 2 * margin, fonts);
        const int height = font(chosen).height;
        // The first line that does not fit ends the text, so the lines after it are dropped too.
        if (y + height > area.height - margin - room)
            break;
        out += u'A' + n(margin) + u',' + n(y) + QStringLiteral(",0,") + n(chosen)
            + QStringLiteral(",1,1,N,\"") + fitted + QStringLiteral("\"\n");
        y += height + 4;
    }
    if (hasBarcode) {
        // With a height of 200, a margin of 12 and y at 84 after three lines, the bar is 200 - 12
        // - 20 - 84 = 84 dots, within 48 to 120 at 203 dpi.
        const int bar = std::clamp(area.height - margin - 20 - y, minimumBar, maximumBar);
        out += generateBarcode(*code, bar, area.dpi, area.width, margin, area.height - margin - 20 - bar);
    }
    return out + QStringLiteral("P1\n");
}
