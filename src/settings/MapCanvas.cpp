#include "MapCanvas.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cmath>

namespace {
constexpr double kMapTile = 256;
constexpr double kMaxMercatorLatitude = 85.05112878;

double mapWorldSize(double zoom)
{
    return kMapTile * std::pow(2.0, zoom);
}

QColor mapDefaultPinColour(double hue)
{
    return QColor::fromHsvF(float(hue / 360.0), 0.85f, 0.95f);
}
}

namespace MapProjection {
QPointF toWorld(double latitude, double longitude, double zoom)
{
    const double size = mapWorldSize(zoom);
    const double lat = qDegreesToRadians(qBound(-kMaxMercatorLatitude, latitude, kMaxMercatorLatitude));
    const double x = (longitude + 180.0) / 360.0 * size;
    const double y = (1.0 - std::log(std::tan(lat) + 1.0 / std::cos(lat)) / M_PI) / 2.0 * size;
    return { x, y };
}

QPointF toLatLng(const QPointF& world, double zoom)
{
    const double size = mapWorldSize(zoom);
    const double longitude = world.x() / size * 360.0 - 180.0;
    const double n = M_PI * (1.0 - 2.0 * world.y() / size);
    const double latitude = qRadiansToDegrees(std::atan(std::sinh(n)));
    return { longitude, latitude };
}

double fitZoom(double south, double west, double north, double east, QSizeF size, double padding)
{
    const QPointF sw = toWorld(south, west, 0);
    const QPointF ne = toWorld(north, east, 0);
    const double dx = std::abs(ne.x() - sw.x());
    const double dy = std::abs(sw.y() - ne.y());
    const double w = qMax(1.0, size.width() - 2 * padding);
    const double h = qMax(1.0, size.height() - 2 * padding);
    double zoom = MapCanvas::maxZoom;
    if (dx > 0)
        zoom = qMin(zoom, std::log2(w / dx));
    if (dy > 0)
        zoom = qMin(zoom, std::log2(h / dy));
    return qBound(MapCanvas::minZoom, zoom, MapCanvas::maxZoom);
}
}

MapCanvas::MapCanvas(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setAntialiasing(true);
    m_animation.setDuration(cameraMs);
    m_animation.setEasingCurve(QEasingCurve::InOutCubic);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        const double t = v.toDouble();
        const auto mix = [t](const QVariant& a, const QVariant& b) {
            return a.toDouble() + (b.toDouble() - a.toDouble()) * t;
        };
        if (m_from.size() == 3 && m_to.size() == 3)
            setView(mix(m_from[0], m_to[0]), mix(m_from[1], m_to[1]), mix(m_from[2], m_to[2]));
    });
    connect(&m_animation, &QVariantAnimation::stateChanged, this, &MapCanvas::movingChanged);
}

void MapCanvas::setCornerRadius(double radius)
{
    m_cornerRadius = radius;
    emit cornerRadiusChanged();
    update();
}

void MapCanvas::setMapStyle(const QVariantList& style)
{
    m_style = style;
    emit mapStyleChanged();
    update();
}

void MapCanvas::setMarkers(const QVariantList& markers)
{
    m_markers = markers;
    emit markersChanged();
    update();
}

void MapCanvas::setPolylines(const QVariantList& polylines)
{
    m_polylines = polylines;
    emit polylinesChanged();
    update();
}

void MapCanvas::setCamera(const QVariantMap& camera)
{
    if (camera == m_camera)
        return;
    m_camera = camera;
    emit cameraChanged();
    applyCamera(camera.value(QStringLiteral("animated")).toBool());
}

void MapCanvas::applyCamera(bool animate)
{
    if (m_camera.isEmpty())
        return;
    double lat = m_camera.value(QStringLiteral("latitude")).toDouble();
    double lng = m_camera.value(QStringLiteral("longitude")).toDouble();
    double zoom = m_camera.value(QStringLiteral("zoom"), m_zoom).toDouble();
    if (m_camera.value(QStringLiteral("kind")).toString() == QLatin1String("bounds")) {
        const double s = m_camera.value(QStringLiteral("south")).toDouble();
        const double w = m_camera.value(QStringLiteral("west")).toDouble();
        const double n = m_camera.value(QStringLiteral("north")).toDouble();
        const double e = m_camera.value(QStringLiteral("east")).toDouble();
        zoom = MapProjection::fitZoom(
            s, w, n, e, size(), m_camera.value(QStringLiteral("padding")).toDouble());
        const QPointF a = MapProjection::toWorld(s, w, zoom);
        const QPointF b = MapProjection::toWorld(n, e, zoom);
        const QPointF middle = MapProjection::toLatLng((a + b) / 2, zoom);
        lat = middle.y();
        lng = middle.x();
    }
    zoom = qBound(minZoom, zoom, maxZoom);
    m_animation.stop();
    if (!animate || width() <= 0) {
        setView(lat, lng, zoom);
        return;
    }
    m_from = { m_centerLat, m_centerLng, m_zoom };
    m_to = { lat, lng, zoom };
    m_animation.start();
}

void MapCanvas::setView(double latitude, double longitude, double zoom)
{
    m_centerLat = qBound(-kMaxMercatorLatitude, latitude, kMaxMercatorLatitude);
    m_centerLng = longitude;
    m_zoom = qBound(minZoom, zoom, maxZoom);
    emit viewChanged();
    update();
}

void MapCanvas::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // A fit depends on the size: fitted again once the size is known.
    if (oldGeometry.size() != newGeometry.size()
        && m_camera.value(QStringLiteral("kind")).toString() == QLatin1String("bounds"))
        applyCamera(false);
}

QPointF MapCanvas::project(double latitude, double longitude) const
{
    const QPointF centre = MapProjection::toWorld(m_centerLat, m_centerLng, m_zoom);
    return MapProjection::toWorld(latitude, longitude, m_zoom) - centre
        + QPointF(width() / 2, height() / 2);
}

QColor MapCanvas::styleColour(
    const QString& feature, const QString& element, const QColor& fallback) const
{
    for (const QVariant& entry : m_style) {
        const QVariantMap m = entry.toMap();
        if (m.value(QStringLiteral("featureType")).toString() == feature
            && m.value(QStringLiteral("elementType")).toString() == element) {
            const QVariantList stylers = m.value(QStringLiteral("stylers")).toList();
            if (!stylers.isEmpty())
                return QColor(stylers.first().toMap().value(QStringLiteral("color")).toString());
        }
    }
    return fallback;
}

QImage MapCanvas::markerImage(const QVariantMap& marker)
{
    const QString image = marker.value(QStringLiteral("image")).toString();
    const double hue = marker.value(QStringLiteral("hue")).toDouble();
    const QString key = image.isEmpty() ? QStringLiteral("hue:%1").arg(hue) : image;
    if (const auto it = m_images.constFind(key); it != m_images.constEnd())
        return *it;
    QImage out;
    const int comma = image.indexOf(QLatin1Char(','));
    if (!image.isEmpty() && comma > 0)
        out.loadFromData(QByteArray::fromBase64(image.mid(comma + 1).toLatin1()), "PNG");
    if (!out.isNull()) {
        out = out.scaled(markerSize, markerSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    } else {
        // The default pin: a drop with a white dot.
        out = QImage(28, 40, QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        QPainter p(&out);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath pin;
        pin.moveTo(14, 39);
        pin.cubicTo(4, 26, 1, 20, 1, 13.5);
        pin.arcTo(QRectF(1, 1, 26, 26), 180, -180);
        pin.cubicTo(27, 20, 24, 26, 14, 39);
        const QColor colour = mapDefaultPinColour(hue);
        p.setPen(QPen(colour.darker(130), 1));
        p.setBrush(colour);
        p.drawPath(pin);
        p.setPen(Qt::NoPen);
        p.setBrush(colour.darker(160));
        p.drawEllipse(QPointF(14, 14), 4.5, 4.5);
    }
    m_images.insert(key, out);
    return out;
}

QRectF MapCanvas::markerRect(const QVariantMap& marker, const QImage& image) const
{
    // A pin stands on its point; a round picture sits centred on it.
    const QPointF at = project(marker.value(QStringLiteral("latitude")).toDouble(),
        marker.value(QStringLiteral("longitude")).toDouble());
    const bool pin = marker.value(QStringLiteral("image")).toString().isEmpty();
    return QRectF(at.x() - image.width() / 2.0, at.y() - (pin ? image.height() : image.height() / 2.0),
        image.width(), image.height());
}

void MapCanvas::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF area = boundingRect();
    if (m_cornerRadius > 0) {
        // Rounded lower corners, like the card around the map.
        QPainterPath clip;
        const double r = m_cornerRadius;
        clip.moveTo(area.topLeft());
        clip.lineTo(area.topRight());
        clip.lineTo(area.right(), area.bottom() - r);
        clip.quadTo(area.bottomRight(), QPointF(area.right() - r, area.bottom()));
        clip.lineTo(area.left() + r, area.bottom());
        clip.quadTo(area.bottomLeft(), QPointF(area.left(), area.bottom() - r));
        clip.closeSubpath();
        painter->setClipPath(clip);
    }
    painter->fillRect(area, styleColour(QStringLiteral("landscape.natural"),
                                QStringLiteral("geometry.fill"), QColor(0xf5, 0xf5, 0xf5)));

    // A graticule in the administrative line colour, every 1, 2 or 5 of a
    // power of ten degrees, whichever first gives 80 px or more.
    const double degreesPerPixel = 360.0 / mapWorldSize(m_zoom);
    double step = 100;
    for (double scale = 1e-6; scale <= 100 && step == 100; scale *= 10) {
        for (const double s : { 1.0, 2.0, 5.0 }) {
            if (s * scale / degreesPerPixel >= 80) {
                step = s * scale;
                break;
            }
        }
    }
    painter->setPen(QPen(styleColour(QStringLiteral("administrative"),
                             QStringLiteral("geometry.stroke"), QColor(0xcf, 0xd4, 0xd5)),
        1));
    const QPointF topLeft = MapProjection::toLatLng(
        MapProjection::toWorld(m_centerLat, m_centerLng, m_zoom) - QPointF(width() / 2, height() / 2),
        m_zoom);
    const QPointF bottomRight = MapProjection::toLatLng(
        MapProjection::toWorld(m_centerLat, m_centerLng, m_zoom) + QPointF(width() / 2, height() / 2),
        m_zoom);
    for (double lng = std::floor(topLeft.x() / step) * step; lng <= bottomRight.x(); lng += step) {
        const double x = project(m_centerLat, lng).x();
        painter->drawLine(QPointF(x, 0), QPointF(x, height()));
    }
    for (double lat = std::floor(bottomRight.y() / step) * step; lat <= topLeft.y(); lat += step) {
        const double y = project(lat, m_centerLng).y();
        painter->drawLine(QPointF(0, y), QPointF(width(), y));
    }

    for (const QVariant& entry : std::as_const(m_polylines)) {
        const QVariantMap line = entry.toMap();
        if (!line.value(QStringLiteral("visible"), true).toBool())
            continue;
        QPolygonF points;
        for (const QVariant& p : line.value(QStringLiteral("points")).toList()) {
            const QVariantMap m = p.toMap();
            points << project(m.value(QStringLiteral("latitude")).toDouble(),
                m.value(QStringLiteral("longitude")).toDouble());
        }
        const double lineWidth = line.value(QStringLiteral("width"), 4).toDouble();
        QPen pen(QColor(line.value(QStringLiteral("color")).toString()), lineWidth);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        const QVariantList dashes = line.value(QStringLiteral("dashes")).toList();
        if (dashes.size() >= 2) {
            QList<qreal> pattern;
            for (const QVariant& d : dashes)
                pattern << d.toDouble() / lineWidth; // Qt counts in pen widths
            pen.setDashPattern(pattern);
        }
        painter->setPen(pen);
        painter->drawPolyline(points);
    }

    QList<QVariantMap> ordered;
    for (const QVariant& entry : std::as_const(m_markers))
        ordered << entry.toMap();
    std::stable_sort(ordered.begin(), ordered.end(), [](const QVariantMap& a, const QVariantMap& b) {
        return a.value(QStringLiteral("zIndex")).toInt() < b.value(QStringLiteral("zIndex")).toInt();
    });
    QVariantMap selected;
    for (const QVariantMap& marker : std::as_const(ordered)) {
        const QImage image = markerImage(marker);
        painter->drawImage(markerRect(marker, image), image);
        if (marker.value(QStringLiteral("id")).toString() == m_selected)
            selected = marker;
    }

    if (!selected.isEmpty()) {
        // The information window above the marker: title, then its text.
        const QImage image = markerImage(selected);
        const QRectF pin = markerRect(selected, image);
        QFont titleFont(QStringLiteral("Quicksand"));
        titleFont.setPixelSize(14);
        titleFont.setBold(true);
        QFont textFont(QStringLiteral("Quicksand"));
        textFont.setPixelSize(12);
        const QString title = selected.value(QStringLiteral("title")).toString();
        const QString text = selected.value(QStringLiteral("snippet")).toString();
        const QFontMetricsF tm(titleFont);
        const QFontMetricsF xm(textFont);
        const double w = qMin(width() - 16,
            qMax(tm.horizontalAdvance(title), text.isEmpty() ? 0 : xm.horizontalAdvance(text)) + 24);
        const double h = tm.height() + (text.isEmpty() ? 0 : xm.height() + 2) + 16;
        QRectF bubble(pin.center().x() - w / 2, pin.top() - h - 8, w, h);
        bubble.moveLeft(qBound(8.0, bubble.left(), width() - w - 8));
        painter->setPen(QPen(QColor(0, 0, 0, 40), 1));
        painter->setBrush(Qt::white);
        painter->drawRoundedRect(bubble, 6, 6);
        painter->setPen(QColor(0x1a, 0x1a, 0x1a));
        painter->setFont(titleFont);
        const QRectF inner = bubble.adjusted(12, 8, -12, -8);
        painter->drawText(inner, Qt::AlignLeft | Qt::AlignTop,
            tm.elidedText(title, Qt::ElideRight, inner.width()));
        if (!text.isEmpty()) {
            painter->setPen(QColor(0x61, 0x61, 0x61));
            painter->setFont(textFont);
            painter->drawText(inner.adjusted(0, tm.height() + 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                xm.elidedText(text, Qt::ElideRight, inner.width()));
        }
    }
}

QString MapCanvas::markerAt(const QPointF& point)
{
    for (auto it = m_markers.crbegin(); it != m_markers.crend(); ++it) {
        const QVariantMap marker = it->toMap();
        if (markerRect(marker, markerImage(marker)).contains(point))
            return marker.value(QStringLiteral("id")).toString();
    }
    return {};
}

void MapCanvas::mousePressEvent(QMouseEvent* event)
{
    m_animation.stop();
    m_pressAt = event->position();
    m_pressWorld = MapProjection::toWorld(m_centerLat, m_centerLng, m_zoom);
    m_dragged = false;
    event->accept();
}

void MapCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF delta = event->position() - m_pressAt;
    if (!m_dragged && delta.manhattanLength() < 6)
        return;
    m_dragged = true;
    const QPointF centre = MapProjection::toLatLng(m_pressWorld - delta, m_zoom);
    setView(centre.y(), centre.x(), m_zoom);
}

void MapCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragged) {
        const QString hit = markerAt(event->position());
        if (hit != m_selected) {
            m_selected = hit;
            emit selectedMarkerChanged();
            update();
        }
    }
    m_dragged = false;
}

void MapCanvas::wheelEvent(QWheelEvent* event)
{
    m_animation.stop();
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0)
        return;
    // Zooms about the pointer: the point under it stays put.
    const QPointF at = event->position();
    const QPointF before = MapProjection::toLatLng(
        MapProjection::toWorld(m_centerLat, m_centerLng, m_zoom) + at - QPointF(width() / 2, height() / 2),
        m_zoom);
    const double zoom = qBound(minZoom, m_zoom + steps * 0.5, maxZoom);
    const QPointF centreWorld = MapProjection::toWorld(before.y(), before.x(), zoom) - at
        + QPointF(width() / 2, height() / 2);
    const QPointF centre = MapProjection::toLatLng(centreWorld, zoom);
    setView(centre.y(), centre.x(), zoom);
    event->accept();
}
