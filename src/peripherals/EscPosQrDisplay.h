#pragma once

#include <QByteArray>
#include <QStringList>

#include <stdexcept>

// The ESC/POS bytes of one screen of a serial customer display: a few text
// lines, optionally under a QR code the device draws itself.
class EscPosQrDisplay {
public:
    EscPosQrDisplay() = delete;

    static constexpr int maxPayloadBytes = 7000;

    // Throws std::invalid_argument when the payload's UTF-8 form is empty or
    // longer than maxPayloadBytes.
    static QByteArray qr(const QString& payload, const QStringList& lines);
    static QByteArray text(const QStringList& lines);

    // Printable ASCII as is, every other UTF-16 unit as "?": the devices
    // know no other characters.
    static QByteArray asciiLine(const QString& line);
};
