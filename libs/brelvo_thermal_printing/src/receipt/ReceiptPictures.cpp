// The logo and QR pictures of a parse.

#include "ReceiptTemplateParser.h"

#include "LogoCacheManager.h"

#include <QDebug>

#include <qrencode.h>

#include <memory>

namespace {

// The last few logos by the address they came from, so that brands
// sharing a kitchen each print their own logo without a download.
class RecentLogos {
public:
    static constexpr qsizetype capacity = 4;

    std::optional<QImage> find(const QString& url) const
    {
        for (const auto& [address, picture] : m_pictures) {
            if (address == url)
                return picture;
        }
        return std::nullopt;
    }
    void remember(const QString& url, const QImage& picture)
    {
        m_pictures.removeIf([&url](const auto& kept) { return kept.first == url; });
        m_pictures.prepend({ url, picture });
        if (m_pictures.size() > capacity)
            m_pictures.removeLast();
    }

private:
    QList<std::pair<QString, QImage>> m_pictures;
};

RecentLogos& recentLogos()
{
    static RecentLogos logos;
    return logos;
}

} // namespace

ReceiptPictureSources ReceiptPictureSources::standard()
{
    return { &ReceiptTemplateParser::resolveLogoImage, &ReceiptTemplateParser::generateQRImage };
}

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
    // A cached picture prints only for the address it came from: another
    // brand's logo on this bill would be wrong.
    if (cache.initializeFromDisk() && cache.logoSourceUrl() == url) {
        qDebug() << "[ReceiptTemplateParser] Logo from the cache";
        co_return cache.cachedLogo();
    }
    if (std::optional<QImage> recent = recentLogos().find(url)) {
        qDebug() << "[ReceiptTemplateParser] Logo from the recent logos";
        co_return recent;
    }
    qDebug() << "[ReceiptTemplateParser] Downloading the logo" << url;
    const std::optional<QImage> picture = co_await downloadLogoImage(url, logoTimeoutMs);
    if (!picture) {
        qWarning() << "[ReceiptTemplateParser] No logo for" << url;
        co_return std::nullopt;
    }
    recentLogos().remember(url, *picture);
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
