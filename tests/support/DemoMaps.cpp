/*
 * Answers direction requests with a made-up route computed from the two end points, and writes a
 * device's position log. For directions, the query's origin and destination are parsed and bent
 * into three connected stretches, each packed by encodePolyline, which hands coordinate
 * differences to demoMapsAppendValue. The log is independent of this: deviceNmea fills in the
 * sentences and demoMapsSentence frames them with a checksum.
 */
#include "DemoMaps.h"

#include "FakeBackOffice.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <cmath>

namespace {
void demoMapsAppendValue(QString& out, qint64 value)
{
    // Doubling frees the lowest bit for the sign, and inverting negatives keeps the value
    // non-negative for the loop. Five bits go out at a time, lowest first, with 0x20 marking that
    // more follow: 100 becomes 200, sent as 8 + 32 + 63 = 'g' and 6 + 63 = 'E'.
    qint64 v = value < 0 ? ~(value << 1) : (value << 1);
    while (v >= 0x20) {
        out.append(QChar(char((0x20 | (v & 0x1f)) + 63)));
        v >>= 5;
    }
    out.append(QChar(char(v + 63)));
}

bool demoMapsPoint(const QString& text, double& lat, double& lng)
{
    const QStringList parts = text.split(QLatin1Char(','));
    bool a = false;
    bool b = false;
    if (parts.size() == 2) {
        lat = parts[0].toDouble(&a);
        lng = parts[1].toDouble(&b);
    }
    return a && b;
}

// Three legs like streets: along the latitude, across, then on to the end,
// each leg a step of its own with a small kink.
FakeResponse demoDirections(const RecordedRequest& request)
{
    double lat0 = 0, lng0 = 0, lat1 = 0, lng1 = 0;
    if (!demoMapsPoint(request.query.queryItemValue(QStringLiteral("origin")), lat0, lng0)
        || !demoMapsPoint(request.query.queryItemValue(QStringLiteral("destination")), lat1, lng1))
        return FakeResponse::json(QJsonObject { { QStringLiteral("status"), QStringLiteral("INVALID_REQUEST") } });
    const double dLat = lat1 - lat0;
    const double dLng = lng1 - lng0;
    // Each stretch starts where the one before ends, so the drawn line has no gap. In the answer
    // they become the steps of a single leg.
    const QList<QList<QPair<double, double>>> legs {
        { { lat0, lng0 }, { lat0 + dLat * 0.15, lng0 + dLng * 0.05 }, { lat0 + dLat * 0.45, lng0 + dLng * 0.08 } },
        { { lat0 + dLat * 0.45, lng0 + dLng * 0.08 }, { lat0 + dLat * 0.5, lng0 + dLng * 0.4 },
            { lat0 + dLat * 0.62, lng0 + dLng * 0.75 } },
        { { lat0 + dLat * 0.62, lng0 + dLng * 0.75 }, { lat0 + dLat * 0.9, lng0 + dLng * 0.82 }, { lat1, lng1 } },
    };
    QJsonArray steps;
    for (const auto& leg : legs)
        steps.append(QJsonObject { { QStringLiteral("polyline"),
            QJsonObject { { QStringLiteral("points"), DemoMaps::encodePolyline(leg) } } } });
    return FakeResponse::json(QJsonObject { { QStringLiteral("status"), QStringLiteral("OK") },
        { QStringLiteral("routes"),
            QJsonArray { QJsonObject { { QStringLiteral("legs"),
                QJsonArray { QJsonObject { { QStringLiteral("steps"), steps } } } } } } } });
}

QString demoMapsSentence(const QString& body)
{
    // The checksum is the XOR of the characters between $ and *, as two upper-case hex digits: AB
    // gives 41 ^ 42 = 03, so $AB*03.
    quint8 sum = 0;
    for (const QChar c : body)
        sum ^= quint8(c.toLatin1());
    return QStringLiteral("$%1*%2\r\n").arg(body, QStringLiteral("%1").arg(sum, 2, 16, QLatin1Char('0')).toUpper());
}
}

namespace DemoMaps {

QString encodePolyline(const QList<QPair<double, double>>& points)
{
    QString out;
    qint64 lastLat = 0;
    qint64 lastLng = 0;
    for (const auto& [lat, lng] : points) {
        // Rounding comes before subtracting, so rounding errors do not add up along the path.
        // Latitudes 0.001 and 0.003 are sent as 100 and then 200.
        const qint64 a = std::llround(lat * 1e5);
        const qint64 b = std::llround(lng * 1e5);
        demoMapsAppendValue(out, a - lastLat);
        demoMapsAppendValue(out, b - lastLng);
        lastLat = a;
        lastLng = b;
    }
    return out;
}

QString deviceNmea()
{
    // 43°03.540' N, 70°46.920' W: a short drive south-west of the branch.
    QString log;
    // One RMC and GGA pair for each second of a minute, 120000.00 to 120059.00, at an unchanged
    // position.
    for (int second = 0; second < 60; ++second) {
        const QString time = QStringLiteral("1200%1.00").arg(second, 2, 10, QLatin1Char('0'));
        log += demoMapsSentence(QStringLiteral("GPRMC,%1,A,4303.540,N,07046.920,W,0.0,0.0,171226,,,A").arg(time));
        log += demoMapsSentence(QStringLiteral("GPGGA,%1,4303.540,N,07046.920,W,1,08,0.9,12.0,M,-33.0,M,,").arg(time));
    }
    return log;
}

void seed(FakeBackOffice& backOffice)
{
    backOffice.on("GET", QStringLiteral("/maps/api/directions/json"), &demoDirections);
}
}
