/*
 * Queues text blocks, then measures or paints them as one column, with y growing downwards. Adding
 * a block computes nothing; wrapping happens when height or paint receives a width. Both walk the
 * same list with the same fonts, wrapping and gaps, so a spacing change in one must be repeated in
 * the other, or callers will fit the column by a wrong height.
 */
#include "LabelPdfBlocks.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace labelprint {

// The device is not owned and must outlive this object. Text is measured at the device's
// resolution while gaps use unitsPerPoint, so the two must describe the same page.
LabelPdfBlocks::LabelPdfBlocks(const QPaintDevice* device, double unitsPerPoint)
    : m_device(device)
    , m_unit(unitsPerPoint)
{
}

void LabelPdfBlocks::text(
    const QString& text, double sizePt, bool bold, int maxLines, Align align, double spaceAbovePt)
{
    m_blocks << Block { .text = text,
        .sizePt = sizePt,
        .bold = bold,
        .maxLines = maxLines,
        .align = align,
        .spaceAbovePt = spaceAbovePt };
}

void LabelPdfBlocks::space(double heightPt)
{
    // A space block reuses sizePt for its height.
    m_blocks << Block { .kind = Block::Kind::space, .sizePt = heightPt };
}

void LabelPdfBlocks::ends(
    const QString& left, double leftSizePt, bool leftBold, const QString& right, double rightSizePt)
{
    m_blocks << Block { .kind = Block::Kind::ends,
        .text = left,
        .sizePt = leftSizePt,
        .bold = leftBold,
        .right = right,
        .rightSizePt = rightSizePt };
}

QFont LabelPdfBlocks::fontOf(double sizePt, bool bold) const
{
    // The document's default font, at the asked size.
    QFont font;
    // Qt rejects point sizes of zero or less, so a small positive floor keeps the asked size from
    // being ignored.
    font.setPointSizeF(std::max(sizePt, 0.5));
    font.setBold(bold);
    return font;
}

double LabelPdfBlocks::lineHeight(const QFont& font) const
{
    return QFontMetricsF(font, m_device).height();
}

// Fills lines greedily, word by word. Runs of spaces survive only in the shortcut for text that
// fits; otherwise words are rejoined with single spaces.
QStringList LabelPdfBlocks::wrap(
    const QString& text, const QFont& font, const QPaintDevice* device, double width, int maxLines)
{
    const QFontMetricsF metrics(font, device);
    // A text that fits keeps its own spacing.
    if (!text.contains(QLatin1Char('\n')) && metrics.horizontalAdvance(text) <= width)
        return { text };
    QStringList lines;
    QString current;
    const auto push = [&](const QString& line) { lines << line; };
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString joined = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
        if (metrics.horizontalAdvance(joined) <= width) {
            current = joined;
            continue;
        }
        if (!current.isEmpty())
            push(current);
        current.clear();
        // A word wider than the line is cut where it reaches the edge.
        QString rest = word;
        while (metrics.horizontalAdvance(rest) > width && rest.size() > 1) {
            // Starting at one character guarantees progress even when the width is narrower than a
            // single glyph.
            qsizetype fit = 1;
            while (fit < rest.size() && metrics.horizontalAdvance(rest.left(fit + 1)) <= width)
                ++fit;
            push(rest.left(fit));
            rest = rest.mid(fit);
        }
        // The tail stays open for the next word: with room for four equal characters, a
        // ten-character word gives two full lines and leaves two characters here.
        current = rest;
    }
    // Text made only of spaces and too wide for the line still yields one empty line, so it keeps
    // its height.
    if (!current.isEmpty() || lines.isEmpty())
        push(current);
    // Lines past the limit are dropped without an ellipsis.
    if (maxLines > 0 && lines.size() > maxLines)
        lines = lines.mid(0, maxLines);
    return lines;
}

double LabelPdfBlocks::height(double width) const
{
    double total = 0;
    for (const Block& block : m_blocks) {
        switch (block.kind) {
        case Block::Kind::space:
            total += block.sizePt * m_unit;
            break;
        case Block::Kind::ends:
            // The row is as tall as its taller font. An empty right text adds nothing, but the
            // left font counts even when its text is empty.
            total += std::max(lineHeight(fontOf(block.sizePt, block.bold)),
                block.right.isEmpty() ? 0.0 : lineHeight(fontOf(block.rightSizePt, false)));
            break;
        case Block::Kind::text: {
            const QFont font = fontOf(block.sizePt, block.bold);
            // Empty text still wraps to one line, so a blank paragraph takes up a full line of
            // height.
            total += block.spaceAbovePt * m_unit
                + lineHeight(font) * wrap(block.text, font, m_device, width, block.maxLines).size();
            break;
        }
        }
    }
    return total;
}

void LabelPdfBlocks::paint(QPainter& painter, double left, double top, double width) const
{
    double y = top;
    painter.setPen(Qt::black);
    for (const Block& block : m_blocks) {
        switch (block.kind) {
        case Block::Kind::space:
            y += block.sizePt * m_unit;
            break;
        case Block::Kind::ends: {
            const QFont leftFont = fontOf(block.sizePt, block.bold);
            const QFont rightFont = fontOf(block.rightSizePt, false);
            const double h = std::max(
                lineHeight(leftFont), block.right.isEmpty() ? 0.0 : lineHeight(rightFont));
            const QFontMetricsF leftMetrics(leftFont, m_device);
            painter.setFont(leftFont);
            // drawText places the baseline, so the ascent is added to make the text start at y.
            painter.drawText(QPointF(left, y + leftMetrics.ascent()), block.text);
            if (!block.right.isEmpty()) {
                const QFontMetricsF rightMetrics(rightFont, m_device);
                painter.setFont(rightFont);
                // Subtracting the text's own width sets it flush with the right edge of the
                // column.
                painter.drawText(QPointF(left + width - rightMetrics.horizontalAdvance(block.right),
                                     y + rightMetrics.ascent()),
                    block.right);
            }
            y += h;
            break;
        }
        case Block::Kind::text: {
            const QFont font = fontOf(block.sizePt, block.bold);
            const QFontMetricsF metrics(font, m_device);
            painter.setFont(font);
            y += block.spaceAbovePt * m_unit;
            const bool centred = m_centerAll || block.align == Align::center;
            for (const QString& line : wrap(block.text, font, m_device, width, block.maxLines)) {
                const double x
                    = centred ? left + (width - metrics.horizontalAdvance(line)) / 2 : left;
                painter.drawText(QPointF(x, y + metrics.ascent()), line);
                // The same metric as lineHeight, which keeps the painted column in step with the
                // measured one.
                y += metrics.height();
            }
            break;
        }
        }
    }
}

} // namespace labelprint
