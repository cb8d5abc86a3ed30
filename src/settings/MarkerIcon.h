#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QVariantMap>

#include <functional>

// A map marker's picture: PNG bytes drawn off-screen, or the map's default
// pin in a hue.
struct MarkerIcon {
    QByteArray png;
    double hue = 0; // of the default pin, when png is empty

    static const QColor& userBlue();
    // 120 x 120: a soft white halo, the colour at 20 % inside a 3 px ring of
    // it, the glyph in the colour at size 40 in the middle. The default pin
    // for the colour when nothing could be drawn.
    static MarkerIcon _createCustomMarkerIcon(const QString& glyph, const QColor& colour);
    // Hue 210 for the user's blue, 0 for any other colour.
    static MarkerIcon _createDefaultMarker(const QColor& colour);

    // How QML's map canvas reads it: {"image": data URL or "", "hue"}.
    QVariantMap toVariant() const;

    // Tests: draws instead of the painter (returning no bytes or throwing).
    static void setDrawHook(std::function<QByteArray(const QString&, const QColor&)> hook);
};
