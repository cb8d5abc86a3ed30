#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

// How a route's screen comes in.
enum class RouteTransition { Default, Fade, RightToLeft };

// What a route shows: the QML screen and the initial properties built from
// the navigation's arguments (each entry of the route builds a new screen).
struct RouteScreen {
    QString url;
    std::function<QVariantMap(const QVariant& arguments)> properties;
    // True for the arguments whose screen may not be left by going back.
    std::function<bool(const QVariant& arguments)> refusesBack;
    // Asked before another route opens over or in place of this screen;
    // false keeps it. Unset: it gives way to any.
    std::function<bool(const QString& route)> givesWayTo;
};

// One entry of the route table.
struct RoutePage {
    QString name;
    RouteScreen screen;
    RouteTransition transition = RouteTransition::Default;
    std::optional<int> durationMs; // none: the default duration
    bool dashboardGuard = false;
};

// The terminal's one route table. A screen whose subsystem is not built yet
// shows a named placeholder page; its subsystem swaps placeholder("X") for
// screen("qrc:/Brelvo/<Module>/qml/X.qml") in its row.
namespace AppRoutes {
constexpr int defaultDurationMs = 300;

const QList<RoutePage>& pages();
const RoutePage* find(const QString& name);

RouteScreen screen(const QString& url,
    std::function<QVariantMap(const QVariant&)> properties = {});
RouteScreen placeholder(const QString& screenName);
QString placeholderUrl();

// The transition's name for QML ("fade" or "slide") and its duration.
QString transitionName(const RoutePage& page);
int durationOf(const RoutePage& page);

// {"clockOutMode": true} and nothing else opens the report in clock-out mode.
bool clockOutModeOf(const QVariant& arguments);
}
