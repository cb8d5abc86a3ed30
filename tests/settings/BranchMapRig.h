#pragma once

#include "BranchDetailsController.h"
#include "BranchMapController.h"
#include "DirectionsService.h"
#include "FakeBackOffice.h"
#include "PositionProvider.h"

#include <QCoro/QCoroTask>
#include <QGeoCoordinate>
#include <QString>
#include <QVariantMap>

#include <memory>

// A position source that answers as scripted.
class FakePositionProvider : public PositionProvider {
public:
    bool serviceOn = true;
    // firstCheck answers the permission query and afterRequest the prompt, so a test can script a
    // refusal that turns into a grant.
    LocationPermission firstCheck = LocationPermission::whileInUse;
    LocationPermission afterRequest = LocationPermission::whileInUse;
    PositionFix fix { QGeoCoordinate(50.80, -1.06), {} };
    int requests = 0;

    bool isLocationServiceEnabled() override { return serviceOn; }
    LocationPermission checkPermission() override { return firstCheck; }
    QCoro::Task<LocationPermission> requestPermission() override
    {
        // Lets a test check whether the prompt was raised, and how often.
        ++requests;
        co_return afterRequest;
    }
    QCoro::Task<PositionFix> getCurrentPosition() override { co_return fix; }
};

// The demo branch's route arguments and a map controller over a fake back
// office standing in for the map service.
struct BranchMapRig {
    static constexpr auto kKey = "maps-key-S3CRET";
    FakeBackOffice service;
    std::unique_ptr<BranchDetailsController> details;
    // Declared after details, so it is destroyed first; it holds a plain pointer to them.
    std::unique_ptr<BranchMapController> map;
    // Not owned: makeMap() hands the provider on to the map controller.
    FakePositionProvider* position = nullptr;
    QList<QUrl> launched;

    static QVariantMap arguments()
    {
        return { { "id", 12 }, { "name", "Harbour St" }, { "address", "12 Harbour Street" },
            { "latitude", "50.7989" }, { "longitude", "-1.0912" }, { "distance", 2.349 } };
    }

    bool start(const QVariant& args = arguments())
    {
        if (!service.listen())
            return false;
        details = std::make_unique<BranchDetailsController>(args);
        details->loadBranchDetails();
        return true;
    }

    // The map controller with its position source; the fake's fix is
    // taken at once.
    BranchMapController* makeMap(std::unique_ptr<FakePositionProvider> source
        = std::make_unique<FakePositionProvider>())
    {
        // Taken before the move below, which leaves source empty.
        position = source.get();
        BranchMapController::Services s;
        s.position = std::move(source);
        s.directions = new DirectionsService(service.baseUrl(), QString::fromLatin1(kKey));
        s.mapsWebHost = QStringLiteral("https://www.google.com");
        map = std::make_unique<BranchMapController>(details.get(), std::move(s));
        return map.get();
    }

    // Each entry of steps becomes one step in a single leg of a single route.
    static QJsonObject directions(const QJsonArray& steps, const QString& status = "OK")
    {
        QJsonArray stepObjects;
        for (const QJsonValue& points : steps)
            stepObjects.append(QJsonObject { { "polyline", QJsonObject { { "points", points } } } });
        return QJsonObject { { "status", status },
            { "routes",
                QJsonArray { QJsonObject { { "legs",
                    QJsonArray { QJsonObject { { "steps", stepObjects } } } } } } } };
    }
};
