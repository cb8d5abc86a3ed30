#include "QtPositionProvider.h"

#include <QGeoPositionInfoSource>
#include <QVariantMap>

#include <QCoro/QCoroSignal>


QtPositionProvider::QtPositionProvider(const QString& nmeaFile, QObject* parent)
    : QObject(parent)
{
    m_source = nmeaFile.isEmpty()
        ? QGeoPositionInfoSource::createDefaultSource(this)
        : QGeoPositionInfoSource::createSource(QStringLiteral("nmea"),
              QVariantMap { { QStringLiteral("nmea.source"), nmeaFile } }, this);
}

bool QtPositionProvider::isLocationServiceEnabled()
{
    return m_source
        && m_source->supportedPositioningMethods() != QGeoPositionInfoSource::NoPositioningMethods;
}

LocationPermission QtPositionProvider::checkPermission()
{
    return m_accessRefused ? LocationPermission::deniedForever : LocationPermission::whileInUse;
}

QCoro::Task<LocationPermission> QtPositionProvider::requestPermission()
{
    co_return checkPermission();
}

QCoro::Task<PositionFix> QtPositionProvider::getCurrentPosition()
{
    if (!m_source)
        co_return PositionFix { std::nullopt, QStringLiteral("no position source") };
    QObject request; // ends the connections below with this call
    connect(m_source, &QGeoPositionInfoSource::positionUpdated, &request,
        [this](const QGeoPositionInfo& info) {
            emit settled(PositionFix { info.coordinate(), {} });
        });
    connect(m_source, &QGeoPositionInfoSource::errorOccurred, &request,
        [this](QGeoPositionInfoSource::Error error) {
            if (error == QGeoPositionInfoSource::AccessError)
                m_accessRefused = true;
            emit settled(PositionFix {
                std::nullopt, QStringLiteral("position source error %1").arg(int(error)) });
        });
    m_source->requestUpdate();
    const PositionFix fix = co_await qCoro(this, &QtPositionProvider::settled);
    co_return fix;
}
