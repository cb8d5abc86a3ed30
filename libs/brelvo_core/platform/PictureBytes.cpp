#include "PictureBytes.h"

#include <QtEndian>

namespace {
const QByteArray pngSignature = QByteArrayLiteral("\x89PNG\r\n\x1a\n");
// libpng takes no chunk longer than this, whatever the file holds.
constexpr quint32 longestPngChunk = 0x7FFFFFFF;

quint32 bigEndian32(const QByteArray& bytes, qsizetype at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

quint32 littleEndian32(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint16 littleEndian16(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

// The PNG in bytes[from, end): every chunk up to IEND within end. A file
// that stops inside a chunk header is left to the decoder, which reads no
// further.
QString pngRefusal(const QByteArray& bytes, qsizetype from, qsizetype end)
{
    qsizetype at = from + pngSignature.size();
    while (end - at >= 8) {
        const quint32 length = bigEndian32(bytes, at);
        const QByteArray type = bytes.mid(at + 4, 4);
        const qsizetype left = end - at - 12; // room for its data, before its CRC
        if (length > longestPngChunk || qint64(length) > left)
            return QStringLiteral("its PNG chunk \"%1\" at byte %2 declares %3 bytes, %4 are left")
                .arg(QString::fromLatin1(type))
                .arg(at - from)
                .arg(length)
                .arg(qMax<qsizetype>(left, 0));
        if (type == "IEND")
            break;
        at += 12 + qsizetype(length);
    }
    return {};
}

bool isIcon(const QByteArray& bytes)
{
    if (bytes.size() < 6 || littleEndian16(bytes, 0) != 0)
        return false;
    const quint16 type = littleEndian16(bytes, 2);
    return (type == 1 || type == 2) && littleEndian16(bytes, 4) > 0;
}

// An icon's entries, each a BMP or a PNG at its offset.
QString iconRefusal(const QByteArray& bytes)
{
    const int count = littleEndian16(bytes, 4);
    for (int i = 0; i < count; ++i) {
        const qsizetype entry = 6 + qsizetype(i) * 16;
        if (entry + 16 > bytes.size())
            break; // the reader finds no more entries either
        const qint64 size = littleEndian32(bytes, entry + 8);
        const qint64 offset = littleEndian32(bytes, entry + 12);
        if (offset + size > bytes.size())
            return QStringLiteral("its icon entry %1 declares %2 bytes at %3, the file holds %4")
                .arg(i)
                .arg(size)
                .arg(offset)
                .arg(bytes.size());
        if (QByteArray::fromRawData(bytes.constData() + offset, qsizetype(size)).startsWith(pngSignature)) {
            if (const QString why = pngRefusal(bytes, qsizetype(offset), qsizetype(offset + size)); !why.isEmpty())
                return QStringLiteral("icon entry %1: %2").arg(i).arg(why);
        }
    }
    return {};
}
}

namespace PictureBytes {
QString refusal(const QByteArray& bytes)
{
    if (bytes.startsWith(pngSignature))
        return pngRefusal(bytes, 0, bytes.size());
    if (isIcon(bytes))
        return iconRefusal(bytes);
    if (bytes.startsWith("%PDF-"))
        return QStringLiteral("it is a PDF document");
    return {};
}
}
