#include "EscPosGenerator.h"

#include <QMutex>
#include <QVarLengthArray>

#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <vector>

namespace {
constexpr char ESC = 0x1B;
constexpr char GS = 0x1D;
constexpr char FS = 0x1C;

// A few command bytes gathered first and appended in one go.
class Commands {
public:
    void add(std::initializer_list<int> bytes)
    {
        for (int b : bytes)
            m_bytes[m_size++] = char(b);
    }
    void appendTo(QByteArray& out) const
    {
        EscPosGenerator::appendBytes(out, m_bytes.data(), m_size);
    }
    qsizetype size() const { return m_size; }
    // The bytes copied to write; where they end.
    char* copyTo(char* write) const { return std::copy_n(m_bytes.data(), m_size, write); }

private:
    std::array<char, 24> m_bytes {};
    qsizetype m_size = 0;
};

void command(QByteArray& out, std::initializer_list<int> bytes)
{
    Commands commands;
    commands.add(bytes);
    commands.appendTo(out);
}

// The commands from the current style to the new one; current becomes it.
void changeStyles(Commands& out, PosStyles& current, const PosStyles& to)
{
    const PosStyles from = current;
    current = to;
    if (to.align != from.align)
        out.add({ ESC, 'a', '0' + int(to.align) });
    if (to.bold != from.bold)
        out.add({ ESC, 'E', to.bold ? 1 : 0 });
    if (to.reverse != from.reverse)
        out.add({ GS, 'B', to.reverse ? 1 : 0 });
    if (to.underline != from.underline)
        out.add({ ESC, '-', to.underline ? 1 : 0 });
    if (to.width != from.width || to.height != from.height)
        out.add({ GS, '!', (to.width - 1) * 16 + (to.height - 1) });
    out.add({ FS, '.' });
}

[[noreturn]] void refuseText(QStringView text)
{
    throw EscPosError(
        QStringLiteral("Invalid argument (string): Contains invalid characters: \"%1\"").arg(text));
}

// The acute accent prints as an apostrophe, the guillemet as a quote.
char latin1Byte(char16_t u)
{
    return u == 0xB4 ? '\'' : u == 0xBB ? '"' : char(u);
}

// ASCII narrowed many units at a time (the byte-by-byte loop does not
// vectorise at -O2); false where a unit beyond ASCII stops it, read and
// write then at the block holding it.
bool appendAsciiRun(char*& write, const char16_t*& read, const char16_t* end)
{
#if defined(__SSE2__)
    const __m128i beyondAscii = _mm_set1_epi16(short(0xFF80));
    for (; end - read >= 16; read += 16, write += 16) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(read));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(read + 8));
        const __m128i beyond = _mm_and_si128(_mm_or_si128(low, high), beyondAscii);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(beyond, _mm_setzero_si128())) != 0xFFFF)
            return false;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(write), _mm_packus_epi16(low, high));
    }
#endif
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    for (; end - read >= 4; read += 4, write += 4) {
        quint64 units;
        std::memcpy(&units, read, sizeof units);
        if (units & 0xFF80FF80FF80FF80ULL)
            return false;
        const quint32 bytes = quint32(units & 0xFF) | quint32((units >> 8) & 0xFF00)
            | quint32((units >> 16) & 0xFF0000) | quint32((units >> 24) & 0xFF000000);
        std::memcpy(write, &bytes, sizeof bytes);
    }
#endif
    return read == end;
}

// The text's Latin-1 bytes written at write, one a character; false, with
// part of them written, when a character lies outside Latin-1.
bool writeLatin1(char* write, QStringView text)
{
    const char16_t* read = text.utf16();
    const char16_t* const end = read + text.size();
    if (appendAsciiRun(write, read, end))
        return true;
    char16_t all = 0;
    for (; read < end; ++read) {
        all |= *read;
        *write++ = latin1Byte(*read);
    }
    return all <= 0xFF;
}

// The same added to out.
bool appendLatin1(QByteArray& out, QStringView text)
{
    const qsizetype at = out.size();
    out.resize(at + text.size());
    return writeLatin1(out.data() + at, text);
}

// A dot prints where the inverted picture laid over black is light: dark,
// opaque pixels. Unsigned and branch-free so that rows vectorise.
bool printsDot(QRgb p)
{
    const uint grey
        = ((255u - qRed(p)) * 299u + (255u - qGreen(p)) * 587u + (255u - qBlue(p)) * 114u) / 1000u;
    return grey * uint(qAlpha(p)) >= 128u * 255u;
}

// Adds each printing pixel's bit to its column byte.
void addRow(const QRgb* line, quint8* columns, int width, quint8 bit)
{
    for (int x = 0; x < width; ++x)
        columns[x] |= printsDot(line[x]) ? bit : 0;
}

// The same by comparison alone, for rows of one printing and one blank
// colour (a QR: opaque black and transparent). False for any other row,
// having added only some of its bits.
bool addTwoColourRow(
    const QRgb* line, quint8* columns, int width, quint8 bit, QRgb dark, QRgb light)
{
    quint8 other = 0;
    for (int x = 0; x < width; ++x) {
        const QRgb p = line[x];
        columns[x] |= p == dark ? bit : 0;
        other |= quint8(p != dark) & quint8(p != light);
    }
    return other == 0;
}

void appendBandHead(char*& write, int width)
{
    *write++ = ESC;
    *write++ = '*';
    *write++ = 33;
    *write++ = char(width & 0xFF);
    *write++ = char((width >> 8) & 0xFF);
}

// Eight rows of eight pixels (the top row in the high byte, the left pixel
// in each byte's high bit) turned so that each byte is one column, the
// left column in the high byte and the top dot in each byte's high bit.
quint64 transposed(quint64 x)
{
    quint64 t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAULL;
    x = x ^ t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCULL;
    x = x ^ t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ULL;
    return x ^ t ^ (t << 28);
}

// Which of a one-bit picture's two colours print, from its colour table.
struct MonoDots {
    bool zeroPrints;
    bool onePrints;
};

// A one-bit row as 64-pixel words, the left pixel in the high bit, the
// bits past the width cleared.
void readRowWords(const uchar* line, int width, quint64* words)
{
    const int bytes = (width + 7) / 8;
    const int count = (width + 63) / 64;
    for (int k = 0; k < count; ++k) {
        quint64 word = 0;
        if (8 * k + 8 <= bytes) {
            word = qFromBigEndian<quint64>(line + 8 * k);
        } else {
            for (int b = 8 * k; b < bytes; ++b)
                word |= quint64(line[b]) << (56 - 8 * (b - 8 * k));
        }
        words[k] = word;
    }
    if (width % 64)
        words[count - 1] &= ~0ULL << (64 - width % 64);
}

// Whether two one-bit rows have the same pixels, the bits past the width
// aside; eight bytes at a time, the last eight overlapping the ones before.
bool samePixels(const uchar* a, const uchar* b, int width)
{
    const int whole = width / 8;
    const uchar tail = uchar(0xFF00 >> (width % 8));
    if (width % 8 && ((a[whole] ^ b[whole]) & tail))
        return false;
    if (whole < 8)
        return std::memcmp(a, b, size_t(whole)) == 0;
    quint64 differ = 0;
    for (int at = 0;; at += 8) {
        const int from = qMin(at, whole - 8);
        quint64 x;
        quint64 y;
        std::memcpy(&x, a + from, sizeof x);
        std::memcpy(&y, b + from, sizeof y);
        differ |= x ^ y;
        if (from == whole - 8)
            return differ == 0;
    }
}

// A one-bit picture made of blocks of equal pixels (a QR code's modules)
// packed a block at a time: each band is a few distinct rows, and a run of
// equal columns prints the same three bytes across its width. Empty when
// the picture has too many column runs for that to pay.
QByteArray packMonoBlocks(const QImage& picture, MonoDots dots)
{
    const int width = picture.width();
    const int height = picture.height();
    const uchar* const bits = picture.constBits();
    const qsizetype stride = picture.bytesPerLine();
    const int words = (width + 63) / 64;
    // Whether each row repeats the one above it.
    QVarLengthArray<bool, 256> repeats(height);
    // The pixels that differ from the one on their left in some row.
    QVarLengthArray<quint64, 8> edges(words, 0);
    QVarLengthArray<quint64, 8> row(words);
    for (int y = 0; y < height; ++y) {
        repeats[y] = y > 0 && samePixels(bits + y * stride, bits + (y - 1) * stride, width);
        if (repeats[y])
            continue;
        readRowWords(bits + y * stride, width, row.data());
        quint64 left = row[0] >> 63; // the first pixel has no left neighbour
        for (int k = 0; k < words; ++k) {
            edges[k] |= row[k] ^ ((row[k] >> 1) | (left << 63));
            left = row[k] & 1;
        }
    }
    if (width % 64)
        edges[words - 1] &= ~0ULL << (64 - width % 64);
    QVarLengthArray<int, 64> starts { 0 };
    for (int k = 0; k < words; ++k) {
        for (quint64 rest = edges[k]; rest;) {
            // Columns narrower than four pixels on average pack faster by eights.
            if (starts.size() * 4 > width)
                return {};
            const int lead = std::countl_zero(rest);
            rest &= ~(1ULL << (63 - lead));
            starts.append(64 * k + lead);
        }
    }
    starts.append(width);
    const qsizetype runs = starts.size() - 1;
    // Where each run's first pixel lies in a row, read the same in every band.
    QVarLengthArray<int, 64> runByte(runs);
    QVarLengthArray<int, 64> runShift(runs);
    for (qsizetype run = 0; run < runs; ++run) {
        runByte[run] = starts[run] >> 3;
        runShift[run] = 7 - (starts[run] & 7);
    }
    const quint32 one = dots.onePrints;
    const quint32 zero = dots.zeroPrints;
    QVarLengthArray<quint32, 64> runColumns(runs);

    const int bands = (height + 23) / 24;
    const qsizetype size = qsizetype(bands) * (5 + qsizetype(width) * 3 + 1);
    // Columns are written eight at a time, the last store reaching up to
    // seven columns past the end.
    QByteArray out(size + 21, Qt::Uninitialized);
    char* write = out.data();
    for (int band = 0; band < bands; ++band) {
        appendBandHead(write, width);
        // The band's runs of equal rows, each with its dots' bits (the top
        // row in bit 23); rows below the picture print nothing.
        struct Rows {
            const uchar* line;
            quint32 bits;
        };
        std::array<Rows, 24> rows;
        int count = 0;
        for (int r = 0; r < 24 && band * 24 + r < height; ++r) {
            const int y = band * 24 + r;
            if (count > 0 && repeats[y])
                rows[count - 1].bits |= 1u << (23 - r);
            else
                rows[count++] = { bits + y * stride, 1u << (23 - r) };
        }
        // Each run's column, a run of equal rows at a time, without branches.
        std::fill(runColumns.begin(), runColumns.end(), 0u);
        for (int i = 0; i < count; ++i) {
            const uchar* const line = rows[i].line;
            const quint32 rowBits = rows[i].bits;
            for (qsizetype run = 0; run < runs; ++run) {
                const quint32 dot = (line[runByte[run]] >> runShift[run]) & 1;
                const quint32 prints = (dot & one) | ((dot ^ 1) & zero);
                runColumns[run] |= rowBits & (0u - prints);
            }
        }
        for (qsizetype run = 0; run < runs; ++run) {
            const int columns = starts[run + 1] - starts[run];
            const quint32 column = runColumns[run];
            // Eight columns' bytes (top first) in three words, the first byte
            // in each word's low byte: the second and third words start two
            // and one bytes further into the repeating three.
            quint64 first = quint64(column >> 16 & 0xFF) | quint64(column & 0xFF00)
                | quint64(column & 0xFF) << 16;
            first |= first << 24 | first << 48;
            // Stored word by word from registers: an array of the three
            // read back as one would stall on its own stores.
            const quint64 second = qToLittleEndian(first >> 16 | first << 32);
            const quint64 third = qToLittleEndian(first >> 8 | first << 40);
            first = qToLittleEndian(first);
            for (int done = 0; done < columns; done += 8) {
                char* const at = write + 3 * done;
                std::memcpy(at, &first, sizeof first);
                std::memcpy(at + 8, &second, sizeof second);
                std::memcpy(at + 16, &third, sizeof third);
            }
            write += 3 * qsizetype(columns);
        }
        *write++ = '\n';
    }
    out.truncate(size);
    return out;
}

// A one-bit picture (a QR code) packed eight pixels at a time, without
// reading it pixel by pixel; the same bytes as the colour path.
QByteArray packMonoBands(const QImage& picture)
{
    const int width = picture.width();
    const int height = picture.height();
    const int bands = (height + 23) / 24;
    // Which of the two colours print.
    const bool zeroPrints = printsDot(picture.color(0));
    const bool onePrints = printsDot(picture.color(1));
    if (QByteArray blocks = packMonoBlocks(picture, { zeroPrints, onePrints }); !blocks.isEmpty())
        return blocks;
    const quint64 keep = onePrints ? ~0ULL : 0;
    const quint64 flip = zeroPrints ? ~0ULL : 0;
    const int blocks = (width + 7) / 8;
    // Rows below the picture are read from a blank row and print nothing.
    const std::vector<uchar> blank(size_t(picture.bytesPerLine()), 0);
    QByteArray out(qsizetype(bands) * (5 + qsizetype(width) * 3 + 1), Qt::Uninitialized);
    char* write = out.data();
    for (int band = 0; band < bands; ++band) {
        appendBandHead(write, width);
        char* const columns = write;
        for (int third = 0; third < 3; ++third) {
            const int top = band * 24 + third * 8;
            const uchar* lines[8];
            quint64 inside = 0;
            for (int r = 0; r < 8; ++r) {
                const bool in = top + r < height;
                lines[r] = in ? picture.constScanLine(top + r) : blank.data();
                inside = (inside << 8) | (in ? 0xFFu : 0u);
            }
            for (int block = 0; block < blocks; ++block) {
                // Written out: the compiler keeps short loops as loops at -O2.
                const quint64 rows = quint64(lines[0][block]) << 56 | quint64(lines[1][block]) << 48
                    | quint64(lines[2][block]) << 40 | quint64(lines[3][block]) << 32
                    | quint64(lines[4][block]) << 24 | quint64(lines[5][block]) << 16
                    | quint64(lines[6][block]) << 8 | quint64(lines[7][block]);
                const quint64 cols = transposed(((rows & keep) | (~rows & flip)) & inside);
                char* at = columns + block * 24 + third;
                if (block * 8 + 8 <= width) {
                    at[0] = char(cols >> 56);
                    at[3] = char(cols >> 48);
                    at[6] = char(cols >> 40);
                    at[9] = char(cols >> 32);
                    at[12] = char(cols >> 24);
                    at[15] = char(cols >> 16);
                    at[18] = char(cols >> 8);
                    at[21] = char(cols);
                } else {
                    for (int c = 0; c < width - block * 8; ++c)
                        at[c * 3] = char(cols >> (56 - 8 * c));
                }
            }
        }
        write += qsizetype(width) * 3;
        *write++ = '\n';
    }
    return out;
}

// Each band: ESC * 33 nL nH, three bytes per column (top dot in the high
// bit), LF.
QByteArray packBands(const QImage& picture)
{
    if (picture.format() == QImage::Format_Mono && picture.colorCount() == 2)
        return packMonoBands(picture);
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    const int width = argb.width();
    const int height = argb.height();
    const int bands = (height + 23) / 24;
    const size_t stride = size_t(width);
    QByteArray out(qsizetype(bands) * (5 + qsizetype(width) * 3 + 1), Qt::Uninitialized);
    char* write = out.data();
    // One band's column bytes, a run of width bytes for each third.
    std::vector<quint8> columns(stride * 3);
    QRgb dark = qRgba(0, 0, 0, 255);
    QRgb light = qRgba(0, 0, 0, 0);
    for (int band = 0; band < bands; ++band) {
        std::fill(columns.begin(), columns.end(), quint8(0));
        for (int row = 0; row < 24 && band * 24 + row < height; ++row) {
            const QRgb* line = reinterpret_cast<const QRgb*>(argb.constScanLine(band * 24 + row));
            quint8* third = columns.data() + size_t(row / 8) * stride;
            const quint8 bit = quint8(0x80 >> (row % 8));
            if (addTwoColourRow(line, third, width, bit, dark, light))
                continue;
            addRow(line, third, width, bit);
            // The next rows likely share this row's colours.
            for (int x = 0; x < width; ++x)
                (printsDot(line[x]) ? dark : light) = line[x];
        }
        appendBandHead(write, width);
        for (size_t x = 0; x < stride; ++x) {
            *write++ = char(columns[x]);
            *write++ = char(columns[stride + x]);
            *write++ = char(columns[2 * stride + x]);
        }
        *write++ = '\n';
    }
    return out;
}

// The logo, and often the QR, come back on every receipt. A picture's
// cacheKey changes whenever its pixels do.
QByteArray bandsOf(const QImage& picture)
{
    if (picture.isNull())
        return {};
    struct Packed {
        qint64 key = 0;
        QByteArray bands;
    };
    static QMutex mutex;
    static std::array<Packed, 4> recent; // most recently used first
    const qint64 key = picture.cacheKey();
    {
        const QMutexLocker lock(&mutex);
        const auto hit = std::find_if(
            recent.begin(), recent.end(), [key](const Packed& p) { return p.key == key; });
        if (hit != recent.end()) {
            std::rotate(recent.begin(), hit, hit + 1);
            return recent.front().bands;
        }
    }
    const QByteArray bands = packBands(picture);
    const QMutexLocker lock(&mutex);
    std::rotate(recent.begin(), recent.end() - 1, recent.end());
    recent.front() = { key, bands };
    return bands;
}
} // namespace

EscPosGenerator::EscPosGenerator(PaperSize paperSize)
    : m_paperSize(paperSize)
{
}

QByteArray EscPosGenerator::setStyles(const PosStyles& styles)
{
    Commands commands;
    changeStyles(commands, m_styles, styles);
    QByteArray out;
    commands.appendTo(out);
    return out;
}

QByteArray EscPosGenerator::encodeLatin1(const QString& text)
{
    QByteArray out;
    if (!appendLatin1(out, text))
        refuseText(text);
    return out;
}

void EscPosGenerator::appendTextBytes(
    QByteArray& out, QStringView text, const PosStyles& styles, bool lineEnd)
{
    const qsizetype start = out.size();
    const PosStyles before = m_styles;
    Commands commands;
    commands.add({ ESC, '$', 0, 0 });
    changeStyles(commands, m_styles, styles);
    // The commands, the text and its line end in one resize.
    out.resize(start + commands.size() + text.size() + (lineEnd ? 1 : 0));
    char* const write = commands.copyTo(out.data() + start);
    // Checked while written: a failed text leaves no trace.
    if (!writeLatin1(write, text)) {
        out.truncate(start);
        m_styles = before;
        refuseText(text);
    }
    if (lineEnd)
        write[text.size()] = '\n';
}

void EscPosGenerator::appendText(QByteArray& out, QStringView text, const PosStyles& styles)
{
    appendTextBytes(out, text, styles, true);
}

QByteArray EscPosGenerator::text(const QString& text, const PosStyles& styles)
{
    QByteArray out;
    appendTextBytes(out, text, styles, true);
    return out;
}

QByteArray EscPosGenerator::textWithoutLineEnd(const QString& text, const PosStyles& styles)
{
    QByteArray out;
    appendTextBytes(out, text, styles, false);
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
    appendFeed(out, lines);
    return out;
}

void EscPosGenerator::appendBytes(QByteArray& out, const char* bytes, qsizetype count)
{
    // A resize and a copy: append() takes the general insert path.
    const qsizetype at = out.size();
    out.resize(at + count);
    std::memcpy(out.data() + at, bytes, size_t(count));
}

void EscPosGenerator::appendFeed(QByteArray& out, int lines)
{
    command(out, { ESC, 'd', qBound(0, lines, 255) });
}

QByteArray EscPosGenerator::cut()
{
    QByteArray out(5, '\n');
    command(out, { GS, 'V', 0x30 });
    return out;
}

QByteArray EscPosGenerator::image(const QImage& picture)
{
    QByteArray out;
    appendImage(out, picture);
    return out;
}

void EscPosGenerator::appendImage(QByteArray& out, const QImage& picture)
{
    PosStyles centred;
    centred.align = PosAlign::center;
    Commands commands;
    changeStyles(commands, m_styles, centred);
    commands.add({ ESC, '3', 0 });
    commands.appendTo(out);
    out += bandsOf(picture);
    command(out, { ESC, '2' });
}
