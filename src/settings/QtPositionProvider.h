#pragma once

#include "PositionProvider.h"

#include <QObject>
#include <QPointer>

class QGeoPositionInfoSource;

// Geolocation through Qt Positioning: the platform's default position
// source, or an NMEA log replayed by Qt's NMEA source when the installation
// names one (POSITION_NMEA_FILE), as the demo outlet does.
// The desktop has no permission prompt: a source that refused access
// counts as refused for good.
class QtPositionProvider : public QObject, public PositionProvider {
    Q_OBJECT
public:
    explicit QtPositionProvider(const QString& nmeaFile = {}, QObject* parent = nullptr);

    bool isLocationServiceEnabled() override;
    LocationPermission checkPermission() override;
    QCoro::Task<LocationPermission> requestPermission() override;
    QCoro::Task<PositionFix> getCurrentPosition() override;

signals:
    void settled(const PositionFix& fix);

private:
    QPointer<QGeoPositionInfoSource> m_source;
    bool m_accessRefused = false;
};
