#pragma once

#include <QGeoCoordinate>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

enum class LocationPermission { denied, deniedForever, whileInUse, always };

// One position request's outcome: the coordinate, or why there is none.
struct PositionFix {
    std::optional<QGeoCoordinate> coordinate;
    QString error;
};

// The device's geolocation as the branch details page asks it: service
// state, permission check and request, current position.
class PositionProvider {
public:
    virtual ~PositionProvider() = default;
    virtual bool isLocationServiceEnabled() = 0;
    virtual LocationPermission checkPermission() = 0;
    virtual QCoro::Task<LocationPermission> requestPermission() = 0;
    virtual QCoro::Task<PositionFix> getCurrentPosition() = 0;
};
