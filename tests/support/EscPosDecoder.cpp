#include "EscPosDecoder.h"

#include <QFile>

namespace {

struct Style {
    char align = 'L';
    bool bold = false;
    bool reverse = false;
    bool underline = false;
    int width = 1;
    int height = 1;
};

class Reader {
public:
    explicit Reader(const QByteArray& bytes)
        : m_bytes(bytes)
    {
    }

    QList<EscPosElement> run(QString* error)
    {
        while (m_at < m_bytes.size()) {
            if (!step()) {
                if (error)
                    *error = m_error;
                return m_out;
            }
        }
        if (!m_bands.isEmpty())
            flushPicture();
        if (!m_text.isEmpty()) {
            if (error)
                *error = QStringLiteral("text without line end at the end");
        }
        return m_out;
    }

private:
    bool fail(const QString& what)
    {
        m_error = QStringLiteral("%1 at offset %2").arg(what).arg(m_at);
        return false;
    }
    bool need(qsizetype count) { return m_at + count <= m_bytes.size(); }
    int byte(qsizetype offset) const { return quint8(m_bytes.at(m_at + offset)); }

    void push(EscPosElement element)
    {
        element.begin = m_lastEnd;
        element.end = m_at;
        m_lastEnd = m_at;
        m_out << element;
    }

    void flushPicture()
    {
        const int width = m_bandWidth;
        const int height = int(m_bands.size()) * 24;
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(Qt::white);
        for (int band = 0; band < m_bands.size(); ++band) {
            const QByteArray& data = m_bands[band];
            for (int x = 0; x < width; ++x) {
                for (int part = 0; part < 3; ++part) {
                    const int bits = quint8(data.at(x * 3 + part));
                    for (int bit = 0; bit < 8; ++bit) {
                        if (bits & (0x80 >> bit))
                            picture.setPixel(x, band * 24 + part * 8 + bit, qRgb(0, 0, 0));
                    }
                }
            }
        }
        m_bands.clear();
        EscPosElement element;
        element.kind = EscPosElement::Kind::picture;
        element.picture = picture;
        push(element);
    }

    bool step()
    {
        const int b = byte(0);
        if (!m_bands.isEmpty() && b != 0x1B)
            return fail(QStringLiteral("picture band not followed by a command"));
        if (b == 0x0A) {
            ++m_at;
            EscPosElement element;
            element.kind = EscPosElement::Kind::text;
            element.text = QString::fromLatin1(m_text);
            element.align = m_style.align;
            element.bold = m_style.bold;
            element.reverse = m_style.reverse;
            element.underline = m_style.underline;
            element.width = m_style.width;
            element.height = m_style.height;
            m_text.clear();
            push(element);
            return true;
        }
        if (b >= 0x20 && b != 0x7F) {
            m_text.append(char(b));
            ++m_at;
            return true;
        }
        if (!need(2))
            return fail(QStringLiteral("truncated command"));
        const int c = byte(1);
        if (b == 0x1C && c == 0x2E) { // FS . : no double-byte characters
            m_at += 2;
            return true;
        }
        if (b == 0x1B && c == 0x40) {
            m_at += 2;
            m_style = {};
            EscPosElement element;
            element.kind = EscPosElement::Kind::init;
            push(element);
            return true;
        }
        if (b == 0x1B && c == 0x32) { // default line spacing ends a picture
            m_at += 2;
            if (!m_bands.isEmpty())
                flushPicture();
            return true;
        }
        if (b == 0x1B && c == 0x2A) {
            if (!need(5) || byte(2) != 33)
                return fail(QStringLiteral("unknown picture mode"));
            const int width = byte(3) | (byte(4) << 8);
            if (!need(5 + width * 3 + 1) || byte(5 + width * 3) != 0x0A)
                return fail(QStringLiteral("picture band without its data and line end"));
            if (!m_bands.isEmpty() && width != m_bandWidth)
                return fail(QStringLiteral("picture bands of different widths"));
            m_bandWidth = width;
            m_bands << m_bytes.mid(m_at + 5, width * 3);
            m_at += 5 + width * 3 + 1;
            return true;
        }
        if (b == 0x1D && c == 0x56) {
            if (!need(3) || byte(2) != 0x30)
                return fail(QStringLiteral("unknown cut"));
            m_at += 3;
            EscPosElement element;
            element.kind = EscPosElement::Kind::cut;
            push(element);
            return true;
        }
        if (!need(3))
            return fail(QStringLiteral("truncated command"));
        const int n = byte(2);
        if (b == 0x1B && c == 0x24) { // absolute position: always 0 here
            if (!need(4) || n != 0 || byte(3) != 0)
                return fail(QStringLiteral("position other than 0"));
            m_at += 4;
            return true;
        }
        m_at += 3;
        if (b == 0x1B && c == 0x61) {
            const int a = n >= '0' ? n - '0' : n;
            if (a < 0 || a > 2)
                return fail(QStringLiteral("unknown alignment"));
            m_style.align = "LCR"[a];
        } else if (b == 0x1B && c == 0x45) {
            m_style.bold = n & 1;
        } else if (b == 0x1D && c == 0x42) {
            m_style.reverse = n & 1;
        } else if (b == 0x1B && c == 0x2D) {
            m_style.underline = n & 3;
        } else if (b == 0x1D && c == 0x21) {
            m_style.width = (n >> 4) + 1;
            m_style.height = (n & 0x0F) + 1;
        } else if (b == 0x1B && c == 0x33) {
            // line spacing for pictures
        } else if (b == 0x1B && c == 0x64) {
            EscPosElement element;
            element.kind = EscPosElement::Kind::feed;
            element.feedLines = n;
            push(element);
        } else {
            m_at -= 3;
            return fail(QStringLiteral("unknown byte 0x%1").arg(b, 2, 16, QLatin1Char('0')));
        }
        return true;
    }

    const QByteArray& m_bytes;
    qsizetype m_at = 0;
    qsizetype m_lastEnd = 0;
    Style m_style;
    QByteArray m_text;
    QList<QByteArray> m_bands;
    int m_bandWidth = 0;
    QList<EscPosElement> m_out;
    QString m_error;
};

} // namespace

QString EscPosElement::describe() const
{
    switch (kind) {
    case Kind::init:
        return QStringLiteral("[init]");
    case Kind::cut:
        return QStringLiteral("[cut]");
    case Kind::feed:
        return QStringLiteral("[feed %1]").arg(feedLines);
    case Kind::picture:
        return QStringLiteral("[picture %1x%2]").arg(picture.width()).arg(picture.height());
    case Kind::text:
        break;
    }
    QStringList tokens { QString(QLatin1Char(align)) };
    if (bold)
        tokens << QStringLiteral("B");
    if (reverse)
        tokens << QStringLiteral("R");
    if (underline)
        tokens << QStringLiteral("U");
    if (width != 1 || height != 1)
        tokens << QStringLiteral("%1x%2").arg(width).arg(height);
    return tokens.join(u' ') + u'|' + text;
}

QList<EscPosElement> EscPosDecoder::decode(const QByteArray& bytes, QString* error)
{
    if (error)
        error->clear();
    return Reader(bytes).run(error);
}

QStringList EscPosDecoder::describe(const QByteArray& bytes)
{
    QString error;
    QStringList out;
    for (const EscPosElement& element : decode(bytes, &error))
        out << element.describe();
    if (!error.isEmpty())
        out << QStringLiteral("[error %1]").arg(error);
    return out;
}

QList<QImage> EscPosDecoder::pictures(const QByteArray& bytes)
{
    QList<QImage> out;
    for (const EscPosElement& element : decode(bytes)) {
        if (element.kind == EscPosElement::Kind::picture)
            out << element.picture;
    }
    return out;
}

QByteArray EscPosDecoder::fromHex(const QString& text, bool* ok)
{
    QByteArray digits;
    bool valid = true;
    for (const QString& line : text.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(u'#'))
            continue;
        for (QChar c : trimmed) {
            if (c.isSpace())
                continue;
            if (!isxdigit(c.toLatin1()))
                valid = false;
            digits.append(c.toLatin1());
        }
    }
    if (digits.size() % 2)
        valid = false;
    if (ok)
        *ok = valid;
    return valid ? QByteArray::fromHex(digits) : QByteArray();
}

QByteArray EscPosDecoder::readHexFile(const QString& path, bool* ok)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (ok)
            *ok = false;
        return {};
    }
    return fromHex(QString::fromUtf8(file.readAll()), ok);
}

QString EscPosDecoder::toHexFixture(const QByteArray& bytes, const QString& title)
{
    QString out = QStringLiteral("# ") + title + u'\n';
    auto hexLines = [&](qsizetype from, qsizetype to) {
        for (qsizetype at = from; at < to; at += 32) {
            const QByteArray chunk = bytes.mid(at, qMin<qsizetype>(32, to - at));
            out += QString::fromLatin1(chunk.toHex(' ')) + u'\n';
        }
    };
    qsizetype end = 0;
    for (const EscPosElement& element : decode(bytes)) {
        out += QStringLiteral("# ") + element.describe() + u'\n';
        hexLines(element.begin, element.end);
        end = element.end;
    }
    if (end < bytes.size()) {
        out += QStringLiteral("# (undecoded)\n");
        hexLines(end, bytes.size());
    }
    return out;
}
