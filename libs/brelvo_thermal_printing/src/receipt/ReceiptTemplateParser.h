#pragma once

#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>

#include <optional>

// The pictures a receipt template resolves: the logo and the QR code.
class ReceiptTemplateParser {
public:
    static constexpr qint64 logoTimeoutMs = 5000;
    static constexpr int qrSize = 250;

    // The logo at url scaled to at most 200 pixels wide, or nothing; no
    // time-out of its own unless limitMs is given. The cache is untouched.
    static QCoro::Task<std::optional<QImage>> downloadLogoImage(QString url, qint64 limitMs = 0);
    // The logo picture of a receipt whose data names url: the cached one
    // (from url, else any cached or stored one), else a download within
    // 5 s that is then cached. Nothing when url is empty or all fail.
    static QCoro::Task<std::optional<QImage>> resolveLogoImage(QString url);
    // A 250 x 250 QR picture of text (level L, no quiet zone, transparent
    // background), or nothing when the text fits no QR version.
    static std::optional<QImage> generateQRImage(const QString& text);
};
