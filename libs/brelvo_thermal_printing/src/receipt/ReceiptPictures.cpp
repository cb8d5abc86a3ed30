// The logo and QR pictures of a parse.

#include "ReceiptTemplateParser.h"

#include "LogoCacheManager.h"

#include <QDebug>
#include <QMutex>

#include <qrencode.h>

#include <algorithm>
#include <array>
#include <cstring>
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

// Pixels from up to (not including) to of a one-bit row, the left pixel in
// each byte's high bit, made dark.
void setPixels(uchar* row, int from, int to)
{
    if (from >= to)
        return;
    const int first = from >> 3;
    const int last = (to - 1) >> 3;
    const uchar head = uchar(0xFF >> (from & 7));
    const uchar tail = uchar(0xFF << (7 - ((to - 1) & 7)));
    if (first == last) {
        row[first] |= head & tail;
        return;
    }
    row[first] |= head;
    for (int at = first + 1; at < last; ++at)
        row[at] = 0xFF;
    row[last] |= tail;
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
    // The bill and the KOTs of one order, and its reprints, draw the same
    // code: the same picture comes back, so its packed bands do too.
    static QMutex mutex;
    static std::array<std::pair<QString, QImage>, 4> recent; // most recently used first
    {
        const QMutexLocker lock(&mutex);
        const auto hit = std::find_if(recent.begin(), recent.end(),
            [&text](const auto& kept) { return !kept.second.isNull() && kept.first == text; });
        if (hit != recent.end()) {
            std::rotate(recent.begin(), hit, hit + 1);
            return recent.front().second;
        }
    }
    const QByteArray utf8 = text.toUtf8();
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_L, QR_MODE_8, 1), &QRcode_free);
    if (!code) {
        qWarning() << "[ReceiptTemplateParser] No QR code for a text of" << utf8.size() << "bytes";
        return std::nullopt;
    }
    // One bit a pixel, light transparent and dark opaque black: an eighth
    // of the memory of a colour picture to fill and to pack into bands.
    QImage picture(qrSize, qrSize, QImage::Format_Mono);
    picture.setColorTable({ qRgba(0, 0, 0, 0), qRgba(0, 0, 0, 255) });
    const qsizetype rowBytes = picture.bytesPerLine();
    uchar* const bits = picture.bits();
    std::array<uchar, (qrSize + 31) / 32 * 4> row {};
    Q_ASSERT(qsizetype(row.size()) == rowBytes);
    const int modules = code->width;
    // The symbol fills the picture; module edges fall on whole pixels:
    // module i starts at pixel i * qrSize / modules, found by adding rather
    // than by a division for each edge.
    constexpr int mostModules = 177;
    Q_ASSERT(modules <= mostModules);
    std::array<int, mostModules + 1> edge {};
    const int step = qrSize / modules;
    const int extra = qrSize % modules;
    for (int i = 0, rest = 0; i < modules; ++i) {
        rest += extra;
        const bool carry = rest >= modules;
        rest -= carry ? modules : 0;
        edge[size_t(i) + 1] = edge[size_t(i)] + step + int(carry);
    }
    // Each module row is drawn once, then copied to the pixel rows it covers.
    for (int y = 0; y < modules; ++y) {
        row.fill(0);
        const unsigned char* const dark = code->data + y * modules;
        // A run of dark modules is one run of pixels, set a byte at a time.
        for (int x = 0; x < modules; ++x) {
            if (!(dark[x] & 1))
                continue;
            const int first = x;
            while (x + 1 < modules && (dark[x + 1] & 1))
                ++x;
            setPixels(row.data(), edge[size_t(first)], edge[size_t(x) + 1]);
        }
        for (int line = edge[size_t(y)]; line < edge[size_t(y) + 1]; ++line)
            std::memcpy(bits + line * rowBytes, row.data(), size_t(rowBytes));
    }
    const QMutexLocker lock(&mutex);
    std::rotate(recent.begin(), recent.end() - 1, recent.end());
    recent.front() = { text, picture };
    return picture;
}
