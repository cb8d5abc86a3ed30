/*
 * Builds the byte sequence for one screen: clear, then an optional QR code, then the text lines.
 * Nothing is sent from here; the caller gets the bytes.
 */
#include "EscPosQrDisplay.h"

namespace {
const QByteArray kClearScreen("\x1B\x40\x0C", 3); // ESC @ then FF

QByteArray qrFunction(const QByteArray& parameters)
{
    // GS ( k pL pH cn fn ...
    const int size = int(parameters.size());
    // The length goes low byte first: 303 parameter bytes give 47 and 1, as 303 = 256 + 47.
    return QByteArray("\x1D\x28\x6B", 3) + char(size % 256) + char(size / 256) + parameters;
}

QByteArray linesBytes(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += EscPosQrDisplay::asciiLine(line) + '\n';
    return bytes;
}
} // namespace

QByteArray EscPosQrDisplay::asciiLine(const QString& line)
{
    QByteArray bytes;
    bytes.reserve(line.size());
    for (const QChar unit : line) {
        const ushort code = unit.unicode();
        bytes += code >= 32 && code <= 126 ? char(code) : '?';
    }
    return bytes;
}

QByteArray EscPosQrDisplay::text(const QStringList& lines)
{
    return kClearScreen + linesBytes(lines);
}

QByteArray EscPosQrDisplay::qr(const QString& payload, const QStringList& lines)
{
    const QByteArray data = payload.toUtf8();
    // The limit counts UTF-8 bytes, not characters: "é" takes two.
    if (data.isEmpty() || data.size() > maxPayloadBytes)
        throw std::invalid_argument(QStringLiteral("QR payload must be 1..%1 bytes, got %2")
                                        .arg(maxPayloadBytes)
                                        .arg(data.size())
                                        .toStdString());
    QByteArray bytes = kClearScreen;
    // The explicit length keeps the final zero byte, which would otherwise end the string. The
    // settings and the data must precede the print command, which draws what is stored.
    bytes += qrFunction(QByteArray("\x31\x41\x32\x00", 4)); // model 2
    bytes += qrFunction(QByteArray("\x31\x43\x06", 3)); // module size 6 dots
    bytes += qrFunction(QByteArray("\x31\x45\x31", 3)); // error correction M
    bytes += qrFunction(QByteArray("\x31\x50\x30", 3) + data); // store the data
    bytes += qrFunction(QByteArray("\x31\x51\x30", 3)); // print it
    return bytes + linesBytes(lines);
}
