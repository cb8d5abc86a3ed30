#include "HostilePictures.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QList>
#include <QtEndian>

namespace {
QByteArray bigEndian(quint32 value)
{
    QByteArray out(4, '\0');
    qToBigEndian(value, out.data());
    return out;
}

QByteArray littleEndian(quint32 value, int size)
{
    QByteArray out(4, '\0');
    qToLittleEndian(value, out.data());
    return out.left(size);
}

QByteArray encoded(const char* format)
{
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.fill(Qt::darkRed);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes;
}
}

namespace HostilePictures {
QByteArray png()
{
    return encoded("PNG");
}

QByteArray jpeg()
{
    return encoded("JPEG");
}

QByteArray pngDeclaring(quint32 declared, const QByteArray& data)
{
    const QByteArray whole = png();
    const qsizetype header = 8 + 25; // the signature and IHDR
    // What follows is read as the chunk's data: no CRC of its own.
    return whole.left(header) + bigEndian(declared) + "tEXt" + data + whole.mid(header);
}

QByteArray inIcon(const QByteArray& picture)
{
    const QByteArray directory = littleEndian(0, 2) + littleEndian(1, 2) + littleEndian(1, 2);
    const QByteArray entry = QByteArray("\x02\x02\x00\x00", 4) + littleEndian(1, 2) + littleEndian(32, 2)
        + littleEndian(quint32(picture.size()), 4) + littleEndian(6 + 16, 4);
    return directory + entry + picture;
}

QByteArray pdfPage(int width, int height)
{
    const QList<QByteArray> objects {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(width) + ' '
            + QByteArray::number(height) + "] >>",
    };
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets << out.size();
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype table = out.size();
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype at : offsets)
        out += QByteArray::number(at).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(table) + "\n%%EOF\n";
    return out;
}
}

qint64 addressSpacePeak()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmPeak:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}
