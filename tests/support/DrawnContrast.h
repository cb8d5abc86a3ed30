#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QQuickItem>
#include <QRect>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdlib>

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

namespace drawncontrast_detail {
inline QHash<QRgb, int> colourCounts(const QImage& grab, const QRect& area)
{
    const QImage image = grab.convertToFormat(QImage::Format_RGB32);
    const QRect inside = area.intersected(image.rect());
    QHash<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y)];
    return counts;
}
inline QRgb mostOf(const QHash<QRgb, int>& counts)
{
    return std::max_element(counts.keyValueBegin(), counts.keyValueEnd(),
        [](const auto& a, const auto& b) { return a.second < b.second; })->first;
}
inline QRect inGrab(const QImage& grab, const QQuickItem* item)
{
    const qreal scale = grab.devicePixelRatio();
    const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return QRectF(scene.topLeft() * scale, scene.size() * scale).toAlignedRect();
}
}

inline double drawnContrast(const QImage& grab, const QRect& area)
{
    const QHash<QRgb, int> counts = drawncontrast_detail::colourCounts(grab, area);
    if (counts.isEmpty())
        return 1;
    const QRgb behind = drawncontrast_detail::mostOf(counts);
    double best = 1;
    for (auto it = counts.keyBegin(); it != counts.keyEnd(); ++it)
        best = std::max(best, drawncontrast_detail::ratio(*it, behind));
    return best;
}

// What a popup's content stands on in a grab: the colour that covers most
// of its background item, less the edges where its corners round off. A
// background the renderer left undrawn shows the screen behind (dimmed
// under a modal popup) instead of the background's own colour.
inline QColor drawnBehind(const QImage& grab, const QQuickItem* background)
{
    const int inset = int(background->property("radius").toReal() * grab.devicePixelRatio()) + 2;
    const QHash<QRgb, int> counts = drawncontrast_detail::colourCounts(
        grab, drawncontrast_detail::inGrab(grab, background).adjusted(inset, inset, -inset, -inset));
    return counts.isEmpty() ? QColor() : QColor(drawncontrast_detail::mostOf(counts));
}

// The same for an item of the grabbed window, over its label's area: the
// control's own rectangle, less the edges where its corners round off.
inline double drawnContrast(const QImage& grab, const QQuickItem* control)
{
    const QQuickItem* label = control->property("contentItem").value<QQuickItem*>();
    return drawnContrast(grab, drawncontrast_detail::inGrab(grab, label ? label : control));
}

// A popup drawn whole in a grab: what it holds stands on its background's
// own colour, and the background's edge line (its border, standing in for
// a shadow) shows along its left or right side. Why not, in why.
inline bool drawnWhole(const QImage& grab, const QObject* popup, QString* why)
{
    const auto* frame = popup ? popup->property("background").value<QQuickItem*>() : nullptr;
    if (!frame) {
        *why = QStringLiteral("no background");
        return false;
    }
    const QColor own = frame->property("color").value<QColor>();
    const QColor behind = drawnBehind(grab, frame);
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3
            && std::abs(a.blue() - b.blue()) <= 3;
    };
    if (!near(behind, own)) {
        *why = QStringLiteral("stands on %1, its background is %2").arg(behind.name(), own.name());
        return false;
    }
    const QObject* border = frame->property("border").value<QObject*>();
    const QColor line = border ? border->property("color").value<QColor>() : QColor();
    const QRect area = drawncontrast_detail::inGrab(grab, frame);
    const QImage image = grab.convertToFormat(QImage::Format_RGB32);
    // A side counts when most of it, corners left out, is the line (a list's
    // highlighted row may cover a stretch of it).
    const auto sideDrawn = [&](int x) {
        int on = 0;
        int all = 0;
        const int inset = int(frame->property("radius").toReal() * grab.devicePixelRatio()) + 2;
        for (int y = area.top() + inset; y <= area.bottom() - inset; ++y) {
            if (!image.rect().contains(x, y))
                continue;
            ++all;
            on += near(image.pixelColor(x, y), line) ? 1 : 0;
        }
        return all > 0 && on * 2 > all;
    };
    const bool edge = border && border->property("width").toReal() > 0
        && (sideDrawn(area.left()) || sideDrawn(area.right()));
    if (!edge) {
        *why = QStringLiteral("no edge line");
        return false;
    }
    return true;
}

