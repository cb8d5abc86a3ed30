#pragma once

#include "MarkerIcon.h"
#include "PositionProvider.h"

#include <QGeoCoordinate>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class BranchDetailsController;
class DirectionsService;

// The branch details page's map: the device's position, the markers, the
// driving route, the camera and "Navigate". Lives as long as the page.
class BranchMapController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the branch details route")
    Q_PROPERTY(bool locating READ locating NOTIFY locatingChanged)
    Q_PROPERTY(QVariantList markers READ markers NOTIFY markersChanged)
    Q_PROPERTY(QVariantList polylines READ polylines NOTIFY polylinesChanged)
    Q_PROPERTY(QVariantMap camera READ camera NOTIFY cameraChanged)
    Q_PROPERTY(QVariantList mapStyle READ mapStyle CONSTANT)
public:
    using UrlLauncher = std::function<bool(const QUrl&)>;

    struct Services {
        std::unique_ptr<PositionProvider> position;
        DirectionsService* directions = nullptr; // owned from here on
        QString mapsWebHost = QStringLiteral("https://www.google.com");
        UrlLauncher launch; // unset: the desktop's URL handler
    };

    BranchMapController(BranchDetailsController* details, Services services, QObject* parent = nullptr);
    ~BranchMapController() override;

    static const QColor& accent();
    // The map service's JSON styling: feature type, element type, colour.
    static QVariantList styleList();

    bool locating() const { return m_locating; }
    QVariantList markers() const { return m_markers; }
    QVariantList polylines() const { return m_polylines; }
    // Where the map opens until the first move: the branch at zoom 10.
    QVariantMap camera() const { return m_camera.isEmpty() ? initialCamera() : m_camera; }
    QVariantList mapStyle() const { return styleList(); }
    QVariantMap initialCamera() const;
    QGeoCoordinate userLocation() const { return m_userLocation; }
    QList<QGeoCoordinate> routePoints() const { return m_routePoints; }

    // Starts the position fetch (once, when the page starts).
    Q_INVOKABLE void start();
    // The map view exists: markers, route and camera (once).
    Q_INVOKABLE void mapCreated();
    // "Navigate": the branch in the map service's search.
    Q_INVOKABLE void openMaps();

    QCoro::Task<> _getCurrentLocation();
    QCoro::Task<> _onMapCreated();
    QCoro::Task<> _getDirections(QGeoCoordinate origin, QGeoCoordinate destination);
    QGeoCoordinate _getBranchLocation() const;
    void _openMaps(const QString& latitude, const QString& longitude);
    // Latitude clamped to ±90, longitude wrapped into ±180.
    static QGeoCoordinate normalised(double latitude, double longitude);
    // A position with either coordinate exactly 0 counts as unknown.
    static bool isKnown(const QGeoCoordinate& position);

signals:
    void locatingChanged();
    void markersChanged();
    void polylinesChanged();
    void cameraChanged();

private:
    void stopLocating();
    void _showErrorSnackbar(const QString& message);
    void moveCamera(QVariantMap camera);

    QPointer<BranchDetailsController> m_details;
    Services m_services;
    QGeoCoordinate m_userLocation { 0, 0 };
    bool m_locating = true;
    bool m_started = false;
    bool m_mapCreated = false;
    QVariantList m_markers;
    QVariantList m_polylines;
    QList<QGeoCoordinate> m_routePoints;
    QVariantMap m_camera;
};
