/*
 * Places one label's text lines and barcode in two layouts built the same way: _placeTspl with a
 * choice of fonts, _place with one fixed character cell. Both take a content box from the margin
 * and the sideways shift, decide first whether the label is tall enough for a barcode, and reserve
 * its height at the bottom. The wrapped lines then run down from the top margin, header before
 * body, until they reach that reserve. The barcode is sized last, because its height depends on
 * where the text ended.
 */
#include "LabelCommandLayout.h"

#include "BarcodeFit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

using labelprint::LabelCommandLayout;
using labelprint::LabelCommandText;
using LayoutLine = labelprint::LabelCommandText::Line;

struct PrinterFont {
    const char* name;
    int charWidth;
    int height;
};

constexpr PrinterFont tsplFonts[]
    = { { "1", 8, 12 }, { "2", 12, 20 }, { "3", 16, 24 }, { "4", 24, 32 }, { "5", 32, 48 } };
constexpr PrinterFont eplFonts[]
    = { { "1", 8, 12 }, { "2", 10, 16 }, { "3", 12, 20 }, { "4", 14, 24 }, { "5", 32, 48 } };

// The font whose height comes closest to the target, a multiplied font
// paying its penalty; the earlier candidate wins a tie.
template <size_t N, typename Penalty>
LabelCommandLayout::FontChoice closestFont(
    const PrinterFont (&fonts)[N], int maxMultiplier, int target, Penalty penalty)
{
    LabelCommandLayout::FontChoice best;
    int bestScore = std::numeric_limits<int>::max();
    for (const PrinterFont& font : fonts) {
        for (int m = 1; m <= maxMultiplier; ++m) {
            const int score = std::abs(font.height * m - target) + penalty(m);
            if (score < bestScore) {
                bestScore = score;
                best = { font.height * m, QLatin1String(font.name), m, font.charWidth * m };
            }
        }
    }
    return best;
}

int roundedDots(double value)
{
    return int(std::round(value));
}

int lineGap(int fontHeight)
{
    return std::clamp(roundedDots(fontHeight * 0.18), 3, 14);
}

int charsPerLine(int contentWidth, int charWidth)
{
    // Each character is charged 20 % more than its nominal width and the fraction is dropped: 368
    // dots at 12 per character hold 25.
    return int(contentWidth / (charWidth * 1.2));
}

int wrappedCount(const QList<LayoutLine>& body, int width)
{
    // Only the first three body lines claim room ahead of the header; with a longer body the
    // header may take lines that the rest would have used.
    int count = 0;
    for (qsizetype i = 0; i < std::min<qsizetype>(3, body.size()); ++i)
        count += int(LabelCommandText::_wrap(body[i].text, width).size());
    return count;
}

// The header lines, centred, before the body lines.
QList<LayoutLine> withHeader(
    const LabelData& label, const QList<LayoutLine>& body, int width, int maxLines)
{
    QList<LayoutLine> lines;
    for (const QString& text : LabelCommandText::headerLines(
             label.manufacturerName, label.branchName, label.manufacturerAddress, width, maxLines))
        lines.append(LayoutLine { text, false, true });
    return lines + body;
}

// Left edge of a centred piece: half the room left beside its estimated width.
int centredX(const LabelCommandLayout::ContentBox& box, qsizetype length, int charWidth)
{
    // Ten characters 12 dots wide count as 132, so in a box of 368 they start 118 from its left
    // edge. A piece wider than the box starts at the edge.
    const int used = roundedDots(double(length) * charWidth * 1.1);
    const int room = std::clamp(box.width() - used, 0, box.width());
    return box.left + room / 2;
}

} // namespace

namespace labelprint {

int LabelCommandLayout::dots(double millimetres, int dpi)
{
    return LabelMath::dots(millimetres, dpi);
}

LabelCommandLayout::FontChoice LabelCommandLayout::_tsplFont(int target)
{
    // The penalty of 3 makes a doubled font lose to a native one of the same height. For a target
    // of 28, font 1 doubled is 24 high and scores 7, fonts 3 and 4 score 4 each, and font 3 wins
    // as the earlier.
    return closestFont(tsplFonts, 2, target, [](int m) { return m == 2 ? 3 : 0; });
}

LabelCommandLayout::FontChoice LabelCommandLayout::_eplFont(int target)
{
    return closestFont(eplFonts, 3, target, [](int m) { return m > 1 ? 3 * m : 0; });
}

LabelCommandLayout::FontChoice LabelCommandLayout::_zplFont(int target)
{
    return { target, QString::number(target), 1, roundedDots(target * 0.58) };
}

int LabelCommandLayout::_margin(int width)
{
    return std::clamp(roundedDots(width * 0.04), 4, 24);
}

LabelCommandLayout::ContentBox LabelCommandLayout::_contentBox(int width, int margin, int shift)
{
    // A width of 400 with margin 16 and shift 10 gives 26 to 394; a shift of -20 gives 0 to 364.
    // The right edge stays at least one dot past the left, so the box width is never zero and both
    // clamps have ordered bounds.
    const int left = std::clamp(margin + shift, 0, std::max(width - 1, 0));
    const int right = std::clamp(width + shift - margin, left + 1, std::max(width, left + 1));
    return { left, right };
}

int LabelCommandLayout::_barcodeExtra(int margin, int dpi)
{
    const int extra = margin - dots(2, dpi);
    return extra < 1 ? 0 : extra * 2;
}

// Takes the widest module from 8 dots down to 1 that keeps the symbol within the content width
// plus spare, and within 65 mm. Thirteen digits need 123 modules: in 368 dots without spare at 203
// dpi, 3 dots each would take 369, so the module is 2 and the offset (368 - 246) / 2 = 61.
LabelCommandLayout::BarcodeFit LabelCommandLayout::_barcodeFit(
    const QString& code, int contentWidth, int spare, bool packsDigits, int dpi)
{
    if (code.isEmpty())
        return { 2, 0 };
    const int limit = std::min(contentWidth + spare, dots(65, dpi));
    const int n = int(code.size());
    int symbol = 0;
    int fit = 0;
    // The leading :: reaches the global BarcodeFit, which the nested struct of the same name hides
    // here.
    if (packsDigits && ::BarcodeFit::digitsOnly(code)) {
        symbol = 11 * (n / 2) + 35 + (n % 2 ? 22 : 0);
        fit = symbol;
    } else if (packsDigits) {
        symbol = _code128Modules(code);
        fit = int(std::ceil(symbol * 1.1));
    } else {
        symbol = 11 * n + 35;
        fit = symbol;
    }
    int module = 1;
    for (int m = 8; m >= 1; --m) {
        if (fit * m <= limit) {
            module = m;
            break;
        }
    }
    // A negative offset lets the symbol reach into the left margin, by at most half the spare
    // width.
    const int offset = std::clamp(
        (contentWidth - symbol * module) / 2, -(spare / 2), std::max(contentWidth, -(spare / 2)));
    return { module, offset };
}

// Splits the text into runs of digits and other characters, then counts symbols of 11 modules.
// AB1234 takes a start, two letters, a switch and two pairs, 6 symbols; with the check symbol and
// the 13 module stop that makes 90.
int LabelCommandLayout::_code128Modules(const QString& text)
{
    struct Run {
        bool digits;
        int length;
    };
    QList<Run> runs;
    for (const QChar c : text) {
        const bool digit = c >= u'0' && c <= u'9';
        if (!runs.isEmpty() && runs.last().digits == digit)
            ++runs.last().length;
        else
            runs.append({ digit, 1 });
    }
    int symbols = 1; // start
    bool previousPacked = false;
    for (qsizetype i = 0; i < runs.size(); ++i) {
        const Run& run = runs[i];
        // Packing a run inside other text costs switch symbols, so it needs four digits; a text of
        // digits alone packs from two.
        const bool packed
            = run.digits && (run.length >= 4 || (run.length >= 2 && runs.size() == 1));
        if (packed) {
            const bool odd = run.length % 2 != 0;
            if (odd)
                ++symbols; // the odd digit before the pairs
            if (i > 0 || odd)
                ++symbols; // switch to pairs
            symbols += run.length / 2;
        } else {
            if (previousPacked)
                ++symbols; // switch back
            symbols += run.length;
        }
        previousPacked = packed;
    }
    return (symbols + 1) * 11 + 13;
}

LabelCommandLayout::TsplPlaced LabelCommandLayout::_placeTspl(const LabelData& label, int height,
    int shift, const QString& templateId, int width, int dpi, const FontFor& fontFor,
    bool packsDigits)
{
    const FontChoice normal = fontFor(dots(2.5, dpi));
    const FontChoice large = fontFor(dots(3.5, dpi));
    const int margin = _margin(width);
    const ContentBox box = _contentBox(width, margin, shift);
    const QString code = LabelCommandText::_code(label);

    const int textRoom = dots(2.8, dpi); // the barcode's human-readable line
    const int normalPitch = normal.height + lineGap(normal.height);
    int plannedHeight = std::clamp(roundedDots(height * 0.3), dots(7, dpi), dots(11, dpi));
    // A lower barcode is tried before it is given up, since three normal lines have to fit as
    // well. At 203 dpi with a 20 dot font, a height of 140 fails with the 56 dot plan (22 + 56 +
    // 72 = 150) but passes with 40 (134); at 120 no barcode prints.
    if (height < textRoom + plannedHeight + 3 * normalPitch)
        plannedHeight = std::clamp(roundedDots(height * 0.2), dots(5, dpi), dots(11, dpi));
    const bool printsBarcode
        = !code.isEmpty() && height >= textRoom + plannedHeight + 3 * normalPitch;
    const int reserved = printsBarcode ? textRoom + plannedHeight + 4 : 0;

    const QList<LayoutLine> body = LabelCommandText::_lines(label, templateId);
    const int chars = charsPerLine(box.width(), normal.charWidth);
    const int headerRoom
        = (height - margin - reserved - margin) / normalPitch - wrappedCount(body, chars);
    const QList<LayoutLine> lines = withHeader(label, body, chars, headerRoom);

    TsplPlaced placed;
    placed.contentLeft = box.left;
    const int bottom = height - margin - reserved;
    int y = margin;
    for (const LayoutLine& line : lines) {
        const FontChoice& font = line.large ? large : normal;
        for (const QString& piece :
            LabelCommandText::_wrap(line.text, charsPerLine(box.width(), font.charWidth))) {
            if (y + font.height > bottom)
                break;
            const int x = line.centered ? centredX(box, piece.size(), font.charWidth) : box.left;
            placed.lines.append({ piece, x, y, font.name, font.multiplier,
                line.centered ? std::optional<int>(box.width()) : std::nullopt });
            y += font.height + lineGap(font.height);
        }
    }

    const BarcodeFit fit
        = _barcodeFit(code, box.width(), _barcodeExtra(margin, dpi), packsDigits, dpi);
    placed.moduleWidth = fit.moduleWidth;
    placed.barcodeHeight = plannedHeight;
    if (printsBarcode) {
        // The barcode grows into whatever height the lines left.
        placed.barcodeHeight
            = std::clamp(height - margin - textRoom - y - 6, plannedHeight, dots(15, dpi));
        // When the height is held at its planned minimum, y + 6 can be too low; the smaller value
        // keeps the barcode and its readable line above the bottom margin.
        placed.barcodeY = std::min(y + 6, height - margin - placed.barcodeHeight - textRoom);
    }
    placed.barcodeX = std::clamp(box.left + fit.offset, 0, width);
    return placed;
}

LabelCommandLayout::Placed LabelCommandLayout::_place(
    const LabelData& label, int height, int shift, const QString& templateId, int width, int dpi)
{
    const int charWidth = roundedDots(12.0 * dpi / 203);
    const int pitch = roundedDots(28.0 * dpi / 203);
    const int minBarcode = roundedDots(50.0 * dpi / 203);
    const int margin = _margin(width);
    const ContentBox box = _contentBox(width, margin, shift);
    const QString code = LabelCommandText::_code(label);

    // Unlike _placeTspl, this has no second, lower plan and keeps no room for a readable line: at
    // 203 dpi a barcode needs a label height of 50 + 84 = 134 dots.
    const bool printsBarcode = !code.isEmpty() && height >= minBarcode + 3 * pitch;
    const int reserved = printsBarcode ? minBarcode + 6 : 0;
    const int chars = box.width() / charWidth;
    const QList<LayoutLine> body = LabelCommandText::_lines(label, templateId);
    const int headerRoom
        = (height - margin - reserved - margin) / pitch - wrappedCount(body, chars);
    const QList<LayoutLine> lines = withHeader(label, body, chars, headerRoom);

    Placed placed;
    const int bottom = height - margin - reserved;
    int y = margin;
    for (const LayoutLine& line : lines) {
        for (const QString& piece : LabelCommandText::_wrap(line.text, chars)) {
            // The pitch is the same for every line, so once a piece fails here the later ones fail
            // too.
            if (y + pitch > bottom)
                break;
            const int x = line.centered ? centredX(box, piece.size(), charWidth) : box.left;
            placed.lines.append({ piece, x, y });
            y += pitch;
        }
    }

    const BarcodeFit fit = _barcodeFit(code, box.width(), _barcodeExtra(margin, dpi), true, dpi);
    placed.moduleWidth = fit.moduleWidth;
    placed.barcodeHeight = minBarcode;
    if (printsBarcode) {
        placed.barcodeHeight = std::clamp(height - margin - y - 6, minBarcode, dots(15, dpi));
        placed.barcodeY = std::min(y + 6, height - margin - placed.barcodeHeight);
    }
    placed.barcodeX = std::clamp(box.left + fit.offset, 0, width);
    return placed;
}

} // namespace labelprint
