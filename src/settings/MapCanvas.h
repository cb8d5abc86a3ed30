#pragma once

#include <QHash>
#include <QImage>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QVariantAnimation>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// Web Mercator at 256 pixels a world at zoom 0.
namespace MapProjection {
QPointF toWorld(double latitude, double longitude, double zoom);
QPointF toLatLng(const QPointF& world, double zoom); // x: longitude, y: latitude
// The zoom and centre that show the bounds inside size less padding on
// every side.
double fitZoom(double south, double west, double north, double east, QSizeF size, double padding);
}

// The map view: markers and route lines drawn over projected coordinates,
// coloured by the map style; dragged to pan, wheel to zoom, a tap on a
// marker opens its information window. There are no map tiles.
class MapCanvas : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList mapStyle READ mapStyle WRITE setMapStyle NOTIFY mapStyleChanged)
    Q_PROPERTY(QVariantList markers READ markers WRITE setMarkers NOTIFY markersChanged)
    Q_PROPERTY(QVariantList polylines READ polylines WRITE setPolylines NOTIFY polylinesChanged)
    Q_PROPERTY(QVariantMap camera READ camera WRITE setCamera NOTIFY cameraChanged)
    Q_PROPERTY(double centerLatitude READ centerLatitude NOTIFY viewChanged)
    Q_PROPERTY(double centerLongitude READ centerLongitude NOTIFY viewChanged)
    Q_PROPERTY(double zoom READ zoom NOTIFY viewChanged)
    Q_PROPERTY(bool moving READ moving NOTIFY movingChanged)
    Q_PROPERTY(QString selectedMarker READ selectedMarker NOTIFY selectedMarkerChanged)
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)
public:
    static constexpr double minZoom = 2;
    static constexpr double maxZoom = 21;
    static constexpr int markerSize = 64;
    static constexpr int cameraMs = 600;

    explicit MapCanvas(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;

    QVariantList mapStyle() const { return m_style; }
    void setMapStyle(const QVariantList& style);
    QVariantList markers() const { return m_markers; }
    void setMarkers(const QVariantList& markers);
    QVariantList polylines() const { return m_polylines; }
    void setPolylines(const QVariantList& polylines);
    QVariantMap camera() const { return m_camera; }
    void setCamera(const QVariantMap& camera);
    double centerLatitude() const { return m_centerLat; }
    double centerLongitude() const { return m_centerLng; }
    double zoom() const { return m_zoom; }
    bool moving() const { return m_animation.state() == QAbstractAnimation::Running; }
    QString selectedMarker() const { return m_selected; }
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius); // of the lower corners

    // Where a coordinate is drawn in the item.
    Q_INVOKABLE QPointF project(double latitude, double longitude) const;

signals:
    void mapStyleChanged();
    void markersChanged();
    void polylinesChanged();
    void cameraChanged();
    void viewChanged();
    void movingChanged();
    void selectedMarkerChanged();
    void cornerRadiusChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    QColor styleColour(const QString& feature, const QString& element, const QColor& fallback) const;
    void applyCamera(bool animate);
    void setView(double latitude, double longitude, double zoom);
    QImage markerImage(const QVariantMap& marker);
    QRectF markerRect(const QVariantMap& marker, const QImage& image) const;
    QString markerAt(const QPointF& point);

    QVariantList m_style;
    QVariantList m_markers;
    QVariantList m_polylines;
    QVariantMap m_camera;
    double m_centerLat = 0;
    double m_centerLng = 0;
    double m_zoom = 10;
    QVariantAnimation m_animation;
    QVariantList m_from;
    QVariantList m_to;
    QHash<QString, QImage> m_images; // by data URL or hue
    QString m_selected;
    QPointF m_pressAt;
    QPointF m_pressWorld;
    bool m_dragged = false;
    double m_cornerRadius = 0;
};
