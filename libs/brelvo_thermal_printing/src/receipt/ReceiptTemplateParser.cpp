#include "ReceiptTemplateParser.h"

#include "LogoCacheManager.h"

#include <QDebug>

#include <qrencode.h>

#include <memory>

QCoro::Task<std::optional<QImage>> ReceiptTemplateParser::downloadLogoImage(
    QString url, qint64 limitMs)
{
    co_return co_await LogoCacheManager::instance().download(url, limitMs);
}

QCoro::Task<std::optional<QImage>> ReceiptTemplateParser::resolveLogoImage(QString url)
{
    if (url.isEmpty())
        co_return std::nullopt;
    LogoCacheManager& cache = LogoCacheManager::instance();
    if (cache.cachedLogo() && cache.cachedLogoUrl() == url)
        co_return cache.cachedLogo();
    // Any stored logo beats waiting for the network.
    if (cache.initializeFromDisk())
        co_return cache.cachedLogo();
    const std::optional<QImage> picture = co_await downloadLogoImage(url, logoTimeoutMs);
    if (!picture)
        co_return std::nullopt;
    co_await cache.cacheLogo(url);
    co_return picture;
}

std::optional<QImage> ReceiptTemplateParser::generateQRImage(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_L, QR_MODE_8, 1), &QRcode_free);
    if (!code) {
        qWarning() << "[ReceiptTemplateParser] No QR code for a text of" << utf8.size() << "bytes";
        return std::nullopt;
    }
    const int modules = code->width;
    QImage picture(qrSize, qrSize, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    // The symbol fills the picture; module edges fall on whole pixels.
    for (int y = 0; y < modules; ++y) {
        const int top = y * qrSize / modules;
        const int bottom = (y + 1) * qrSize / modules;
        for (int x = 0; x < modules; ++x) {
            if (!(code->data[y * modules + x] & 1))
                continue;
            const int left = x * qrSize / modules;
            const int right = (x + 1) * qrSize / modules;
            for (int row = top; row < bottom; ++row) {
                QRgb* line = reinterpret_cast<QRgb*>(picture.scanLine(row));
                std::fill(line + left, line + right, qRgba(0, 0, 0, 255));
            }
        }
    }
    return picture;
}
