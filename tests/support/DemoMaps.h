#pragma once

#include <QString>

class FakeBackOffice;

// The map service as the demo outlet plays it: driving directions from any
// origin to any destination along a believable street-like path, and the
// NMEA sentences of a device a short drive from the demo branch.
namespace DemoMaps {
constexpr auto branchLatitude = "43.0765";
constexpr auto branchLongitude = "-70.7568";
void seed(FakeBackOffice& backOffice);
// One fix near the branch, as an NMEA log Qt's "nmea" source replays.
QString deviceNmea();
// Google's encoded polyline of the points (five decimals).
QString encodePolyline(const QList<QPair<double, double>>& points);
}
