#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QQuickItem>
#include <QRect>

#include <algorithm>
#include <cmath>

// What a person sees of a control in a grab: the colour that covers most of
// its area (what its label stands on) against the drawn pixel that differs
// most from it (the label's strokes), as the contrast ratio of the two
// (1: nothing to read, 21: black on white). A background the renderer left
// undrawn shows as the page behind it, and a white label on it reads 1.
namespace drawncontrast_detail {
inline double luminance(QRgb rgb)
{
    const auto channel = [](int c) {
        const double s = c / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}
inline double ratio(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
}

// Enough to read a label by: the terminal's orange under white reads 2.8,
// a label on a background left undrawn near 1.
constexpr double kReadableContrast = 2.5;

inline double drawnContrast(const QImage& grab, const QRect& area)
{
    const QImage image = grab.convertToFormat(QImage::Format_RGB32);
    const QRect inside = area.intersected(image.rect());
    QHash<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y)];
    if (counts.isEmpty())
        return 1;
    const QRgb behind = std::max_element(counts.keyValueBegin(), counts.keyValueEnd(),
        [](const auto& a, const auto& b) { return a.second < b.second; })->first;
    double best = 1;
    for (auto it = counts.keyBegin(); it != counts.keyEnd(); ++it)
        best = std::max(best, drawncontrast_detail::ratio(*it, behind));
    return best;
}

// The same for an item of the grabbed window, over its label's area: the
// control's own rectangle, less the edges where its corners round off.
inline double drawnContrast(const QImage& grab, const QQuickItem* control)
{
    const QQuickItem* label = control->property("contentItem").value<QQuickItem*>();
    const QQuickItem* over = label ? label : control;
    const qreal scale = grab.devicePixelRatio();
    const QRectF scene = over->mapRectToScene(QRectF(0, 0, over->width(), over->height()));
    return drawnContrast(grab, QRectF(scene.topLeft() * scale, scene.size() * scale).toAlignedRect());
}
