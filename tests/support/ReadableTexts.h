#pragma once

#include <QColor>
#include <QQuickItem>
#include <QStringList>

#include <cmath>
#include <functional>

namespace readabletexts_detail {
// What a rectangle is filled with: its gradient's first stop when it has
// one (the gradient hides its colour), else its colour.
inline QColor fillOf(const QQuickItem* rectangle)
{
    for (const QObject* child : rectangle->children()) {
        if (!child->inherits("QQuickGradient"))
            continue;
        for (const QObject* stop : child->children()) {
            if (stop->inherits("QQuickGradientStop"))
                return stop->property("color").value<QColor>();
        }
    }
    return rectangle->property("color").value<QColor>();
}

// An opaque rectangle drawn under the point (a field's underline is not).
inline bool opaqueUnder(const QQuickItem* item, QPointF scenePoint)
{
    return item && item->isVisible() && item->inherits("QQuickRectangle") && fillOf(item).alphaF() > 0.5
        && item->contains(item->mapFromScene(scenePoint));
}

// The colour drawn behind the text's middle: the nearest enclosing
// rectangle, or a control's own background, that is opaque there.
inline QColor colourBehind(const QQuickItem* text, const QColor& window)
{
    const QPointF centre = text->mapToScene(QPointF(text->width() / 2, text->height() / 2));
    for (const QQuickItem* up = text->parentItem(); up; up = up->parentItem()) {
        const auto* background = up->property("background").value<QQuickItem*>();
        if (background != text && opaqueUnder(background, centre))
            return fillOf(background);
        if (opaqueUnder(up, centre))
            return fillOf(up);
    }
    return window;
}
}

// Every visible text below root whose colour is too close in lightness to
// the colour behind it to be read.
inline QStringList unreadableTexts(const QQuickItem* root, const QColor& window)
{
    QStringList found;
    const std::function<void(const QQuickItem*)> walk = [&](const QQuickItem* item) {
        if (!item->isVisible() || item->opacity() == 0.0)
            return;
        const bool isText = item->inherits("QQuickText") || item->inherits("QQuickTextInput")
            || item->inherits("QQuickTextEdit");
        const QString text = item->property("text").toString().trimmed();
        if (isText && !text.isEmpty()) {
            const QColor colour = item->property("color").value<QColor>();
            const QColor behind = readabletexts_detail::colourBehind(item, window);
            if (colour.alphaF() > 0.0 && std::abs(colour.lightnessF() - behind.lightnessF()) < 0.2)
                found << QStringLiteral("\"%1\" %2 on %3").arg(text, colour.name(), behind.name());
        }
        for (const QQuickItem* child : item->childItems())
            walk(child);
    };
    walk(root);
    return found;
}
