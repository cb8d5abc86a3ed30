/*
 * Produces a map marker's picture, either as PNG bytes painted into an off-screen image or as a
 * hue for the default pin. Creation uses the draw hook when one is set and the built-in painter
 * otherwise; empty bytes or a standard exception lead to the default pin instead. An empty png
 * member is the sign by which toVariant tells the two forms apart. The hook is one static object
 * shared by the whole process, so it stays in force until it is replaced.
 */
#include "MarkerIcon.h"

#include <QBuffer>
#include <QDebug>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <exception>

namespace {
std::function<QByteArray(const QString&, const QColor&)>& markerDrawHook()
{
    static std::function<QByteArray(const QString&, const QColor&)> hook;
    return hook;
}

// A Gaussian blur of the alpha-carrying image, as three box passes each way.
QImage markerHaloBlur(const QImage& source, double sigma)
{
    // Sigma 3 gives int(3.32) = 3, a window of 7 pixels; qMax keeps at least one neighbour on each
    // side for tiny sigmas.
    const int radius = qMax(1, int(sigma * 0.94 + 0.5)); // three boxes of this half-width ≈ sigma
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    QList<QRgb> line;
    const auto pass = [&](bool horizontal) {
        const int count = horizontal ? h : w;
        const int length = horizontal ? w : h;
        line.resize(length);
        for (int n = 0; n < count; ++n) {
            const auto at = [&](int i) -> QRgb& {
                return reinterpret_cast<QRgb*>(
                    image.scanLine(horizontal ? n : i))[horizontal ? i : n];
            };
            // The line is copied first because the pass writes back in place; averaging from the
            // image itself would mix in pixels already blurred.
            for (int i = 0; i < length; ++i)
                line[i] = at(i);
            for (int i = 0; i < length; ++i) {
                int a = 0, r = 0, g = 0, b = 0;
                for (int k = -radius; k <= radius; ++k) {
                    // Past either end the edge pixel is repeated, so the divisor below stays the
                    // full span there too.
                    const QRgb p = line[qBound(0, i + k, length - 1)];
                    a += qAlpha(p), r += qRed(p), g += qGreen(p), b += qBlue(p);
                }
                const int span = 2 * radius + 1;
                // The channels are premultiplied, so transparent pixels add no colour, and the
                // same truncating division for all four keeps each colour at or below its alpha.
                at(i) = qRgba(r / span, g / span, b / span, a / span);
            }
        }
    };
    for (int i = 0; i < 3; ++i) {
        pass(true);
        pass(false);
    }
    return image;
}

QByteArray drawMarkerPng(const QString& glyph, const QColor& colour)
{
    constexpr int size = 120;
    constexpr QPointF centre(60, 60);
    constexpr double radius = 40;
    QImage halo(size, size, QImage::Format_ARGB32_Premultiplied);
    halo.fill(Qt::transparent);
    {
        // The scope ends this painter before the blur reads the image.
        QPainter p(&halo);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(centre, radius, radius);
    }
    // Three passes of 3 pixels spread the disc from 40 to about 49 from the centre, within the 60
    // the image offers.
    QImage image = markerHaloBlur(halo, 3);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The alpha is set on a copy, so the ring and the glyph keep the full colour.
    QColor tint = colour;
    tint.setAlphaF(0.2);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawEllipse(centre, radius, radius);
    p.setPen(QPen(colour, 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, radius, radius);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(40);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, glyph);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
}

const QColor& MarkerIcon::userBlue()
{
    static const QColor blue(0x21, 0x96, 0xF3);
    return blue;
}

void MarkerIcon::setDrawHook(std::function<QByteArray(const QString&, const QColor&)> hook)
{
    // An empty function brings the built-in painter back.
    markerDrawHook() = std::move(hook);
}

MarkerIcon MarkerIcon::_createCustomMarkerIcon(const QString& glyph, const QColor& colour)
{
    try {
        const QByteArray bytes
            = markerDrawHook() ? markerDrawHook()(glyph, colour) : drawMarkerPng(glyph, colour);
        if (bytes.isEmpty()) {
            qWarning().noquote() << QStringLiteral("Failed to generate custom marker bytes");
            return _createDefaultMarker(colour);
        }
        return MarkerIcon { bytes, 0 };
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Error creating custom marker: ")
                + QString::fromUtf8(e.what());
        return _createDefaultMarker(colour);
    }
}

MarkerIcon MarkerIcon::_createDefaultMarker(const QColor& colour)
{
    // The comparison is exact and includes alpha: a half-transparent userBlue gets hue 0.
    return MarkerIcon { {}, colour == userBlue() ? 210.0 : 0.0 };
}

QVariantMap MarkerIcon::toVariant() const
{
    return { { QStringLiteral("image"),
                 png.isEmpty() ? QString()
                               : QStringLiteral("data:image/png;base64,")
                         + QString::fromLatin1(png.toBase64()) },
        { QStringLiteral("hue"), hue } };
}
