#include "ShownPictures.h"

#include "PictureCache.h"
#include "PictureProvider.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <cmath>

namespace ShownPictures {
namespace {
// Image.status and Image.fillMode as QML reads them.
enum Status { Null = 0, Ready = 1, Loading = 2 };
constexpr int kPreserveAspectFit = 1;
}

QString oversized()
{
    PictureCache::instance().clear();
    // The process's own: tests running side by side each write theirs.
    static const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("oversized.png"));
    if (!QFile::exists(path)) {
        QImage image(kOversized, QImage::Format_RGB32);
        image.fill(QColor(0x8D, 0x6E, 0x63));
        image.save(path, "PNG");
    }
    return QUrl::fromLocalFile(path).toString();
}

QString decodedAtShownSize(QQuickItem* image)
{
    if (!image)
        return QStringLiteral("no picture item");
    const auto status = [image] { return image->property("status").toInt(); };
    if (!QTest::qWaitFor([&] { return status() != Null && status() != Loading; }, 20000))
        return QStringLiteral("the picture did not load");
    const QString source = image->property("source").toUrl().toString();
    if (status() != Ready)
        return QStringLiteral("the picture did not show: ") + source;
    const QString prefix = QStringLiteral("image://") + PictureProvider::Id + QLatin1Char('/');
    if (!source.startsWith(prefix))
        return QStringLiteral("not through the capped picture cache: ") + source;
    const qreal ratio = image->window() ? image->window()->effectiveDevicePixelRatio() : 1.0;
    const QSize requested = image->property("sourceSize").toSize() * ratio;
    const auto decoded = PictureCache::instance().find(PictureProvider::cacheKey(source.mid(prefix.size()), requested));
    if (!decoded)
        return QStringLiteral("not in the capped picture cache: ") + source;
    const QSize shown(int(std::ceil(image->width() * ratio)), int(std::ceil(image->height() * ratio)));
    const bool fit = image->property("fillMode").toInt() == kPreserveAspectFit;
    const QSize expected = kOversized.scaled(shown, fit ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
    // A pixel of rounding either way.
    if (std::abs(decoded->width() - expected.width()) > 1 || std::abs(decoded->height() - expected.height()) > 1)
        return QStringLiteral("shown at %1 x %2, decoded at %3 x %4 (expected %5 x %6)")
            .arg(shown.width())
            .arg(shown.height())
            .arg(decoded->width())
            .arg(decoded->height())
            .arg(expected.width())
            .arg(expected.height());
    return {};
}

} // namespace ShownPictures
