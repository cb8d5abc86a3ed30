#include "EscPosGenerator.h"

#include <vector>

namespace {
constexpr char ESC = 0x1B;
constexpr char GS = 0x1D;
constexpr char FS = 0x1C;

void command(QByteArray& out, std::initializer_list<int> bytes)
{
    for (int b : bytes)
        out.append(char(b));
}
}

EscPosGenerator::EscPosGenerator(PaperSize paperSize)
    : m_paperSize(paperSize)
{
}

QByteArray EscPosGenerator::setStyles(const PosStyles& styles)
{
    QByteArray out;
    if (styles.align != m_styles.align)
        command(out, { ESC, 'a', '0' + int(styles.align) });
    if (styles.bold != m_styles.bold)
        command(out, { ESC, 'E', styles.bold ? 1 : 0 });
    if (styles.reverse != m_styles.reverse)
        command(out, { GS, 'B', styles.reverse ? 1 : 0 });
    if (styles.underline != m_styles.underline)
        command(out, { ESC, '-', styles.underline ? 1 : 0 });
    if (styles.width != m_styles.width || styles.height != m_styles.height)
        command(out, { GS, '!', (styles.width - 1) * 16 + (styles.height - 1) });
    command(out, { FS, '.' });
    m_styles = styles;
    return out;
}

QByteArray EscPosGenerator::encodeLatin1(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() > 0xFF)
            throw EscPosError(
                QStringLiteral("Invalid argument (string): Contains invalid characters: \"%1\"")
                    .arg(text));
    }
    QByteArray out = text.toLatin1();
    // The acute accent prints as an apostrophe, the guillemet as a quote.
    out.replace('\xB4', '\'');
    out.replace('\xBB', '"');
    return out;
}

void EscPosGenerator::appendText(QByteArray& out, const QString& text, const PosStyles& styles)
{
    const QByteArray encoded = encodeLatin1(text);
    command(out, { ESC, '$', 0, 0 });
    out += setStyles(styles);
    out += encoded;
}

QByteArray EscPosGenerator::text(const QString& text, const PosStyles& styles)
{
    QByteArray out;
    appendText(out, text, styles);
    out.append('\n');
    return out;
}

QByteArray EscPosGenerator::textWithoutLineEnd(const QString& text, const PosStyles& styles)
{
    QByteArray out;
    appendText(out, text, styles);
    return out;
}

QByteArray EscPosGenerator::emptyLines(int count) const
{
    return QByteArray(qMax(count, 0), '\n');
}

QByteArray EscPosGenerator::rule(QChar ch, int count)
{
    return text(QString(qMax(count, 0), ch));
}

QByteArray EscPosGenerator::feed(int lines)
{
    QByteArray out;
    command(out, { ESC, 'd', qBound(0, lines, 255) });
    return out;
}

QByteArray EscPosGenerator::cut()
{
    QByteArray out(5, '\n');
    command(out, { GS, 'V', 0x30 });
    return out;
}

QByteArray EscPosGenerator::image(const QImage& picture)
{
    PosStyles centred;
    centred.align = PosAlign::center;
    QByteArray out = setStyles(centred);
    command(out, { ESC, '3', 0 });

    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    const int width = argb.width();
    const int height = argb.height();
    const int bands = (height + 23) / 24;
    // A dot prints where the inverted picture laid over black is light:
    // dark, opaque pixels. One pass in row order, then packed by column.
    std::vector<quint8> dots(size_t(width) * size_t(bands * 24), 0);
    for (int y = 0; y < height; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        quint8* rowDots = dots.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            const QRgb p = row[x];
            const int alpha = qAlpha(p);
            if (alpha == 0)
                continue;
            const int grey
                = ((255 - qRed(p)) * 299 + (255 - qGreen(p)) * 587 + (255 - qBlue(p)) * 114) / 1000;
            rowDots[x] = grey * alpha >= 128 * 255; // grey over black above 127
        }
    }
    // Each band: ESC * 33 nL nH, three bytes per column (top dot in the
    // high bit), LF; written in place.
    const qsizetype bandSize = 5 + qsizetype(width) * 3 + 1;
    const qsizetype at = out.size();
    out.resize(at + bands * bandSize);
    char* write = out.data() + at;
    for (int band = 0; band < bands; ++band) {
        *write++ = ESC;
        *write++ = '*';
        *write++ = 33;
        *write++ = char(width & 0xFF);
        *write++ = char((width >> 8) & 0xFF);
        const quint8* top = dots.data() + size_t(band) * 24 * size_t(width);
        for (int x = 0; x < width; ++x) {
            for (int part = 0; part < 3; ++part) {
                const quint8* column = top + size_t(part) * 8 * size_t(width) + x;
                int byte = 0;
                for (int bit = 0; bit < 8; ++bit)
                    byte = (byte << 1) | column[size_t(bit) * size_t(width)];
                *write++ = char(byte);
            }
        }
        *write++ = '\n';
    }
    command(out, { ESC, '2' });
    return out;
}
