#include "QtPositionProvider.h"

#include <QFile>
#include <QGeoPositionInfoSource>
#include <QNmeaPositionInfoSource>

#include <QCoro/QCoroSignal>

#include <memory>

QtPositionProvider::QtPositionProvider(const QString& nmeaFile, QObject* parent)
    : QObject(parent)
{
    if (nmeaFile.isEmpty()) {
        m_source = QGeoPositionInfoSource::createDefaultSource(this);
        return;
    }
    auto* log = new QFile(nmeaFile, this);
    if (!log->open(QIODevice::ReadOnly))
        return; // no source: the location service counts as off
    auto* replay = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode, this);
    replay->setDevice(log);
    m_source = replay;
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
    // A source may answer within requestUpdate itself, before the wait.
    auto answer = std::make_shared<std::optional<PositionFix>>();
    QObject request; // ends the connections below with this call
    connect(m_source, &QGeoPositionInfoSource::positionUpdated, &request,
        [this, answer](const QGeoPositionInfo& info) {
            if (answer->has_value())
                return;
            *answer = PositionFix { info.coordinate(), {} };
            emit settled(**answer);
        });
    connect(m_source, &QGeoPositionInfoSource::errorOccurred, &request,
        [this, answer](QGeoPositionInfoSource::Error error) {
            if (answer->has_value())
                return;
            if (error == QGeoPositionInfoSource::AccessError)
                m_accessRefused = true;
            *answer = PositionFix {
                std::nullopt, QStringLiteral("position source error %1").arg(int(error)) };
            emit settled(**answer);
        });
    m_source->requestUpdate();
    if (answer->has_value())
        co_return **answer;
    const PositionFix fix = co_await qCoro(this, &QtPositionProvider::settled);
    co_return fix;
}
