#include "BranchMapController.h"

#include "AppSnackbar.h"
#include "BranchDetailsController.h"
#include "DirectionsService.h"

#include <QDebug>
#include <QDesktopServices>
#include <QLocale>

#include <stdexcept>

namespace {
constexpr qint64 kBranchMapSnackbarMs = 3000;

QVariantMap branchMapPoint(const QGeoCoordinate& c)
{
    return { { QStringLiteral("latitude"), c.latitude() },
        { QStringLiteral("longitude"), c.longitude() } };
}

double branchCoordinateOf(const QString& text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok)
        throw std::runtime_error(
            QStringLiteral("FormatException: Invalid double \"%1\"").arg(text).toStdString());
    return value;
}
}

BranchMapController::BranchMapController(
    BranchDetailsController* details, Services services, QObject* parent)
    : QObject(parent)
    , m_details(details)
    , m_services(std::move(services))
{
    if (m_services.directions)
        m_services.directions->setParent(this);
    if (m_details)
        connect(m_details, &BranchDetailsController::changed, this, &BranchMapController::cameraChanged);
}

BranchMapController::~BranchMapController() = default;

const QColor& BranchMapController::accent()
{
    static const QColor orange(0xFF, 0x6F, 0x00);
    return orange;
}

QVariantList BranchMapController::styleList()
{
    static const QVariantList list = [] {
        QVariantList out;
        const auto add = [&out](const char* feature, const char* element, const char* colour) {
            out << QVariantMap { { QStringLiteral("featureType"), QLatin1String(feature) },
                { QStringLiteral("elementType"), QLatin1String(element) },
                { QStringLiteral("stylers"),
                    QVariantList { QVariantMap {
                        { QStringLiteral("color"), QLatin1String(colour) } } } } };
        };
        add("administrative", "geometry.fill", "#d6e2e6");
        add("administrative", "geometry.stroke", "#cfd4d5");
        add("administrative", "labels.text.fill", "#7492a8");
        add("landscape.natural", "geometry.fill", "#f5f5f5");
        add("poi.park", "geometry.fill", "#c7e5c8");
        add("road", "geometry.fill", "#ffffff");
        add("road", "geometry.stroke", "#e6e6e6");
        add("water", "geometry.fill", "#a3c7df");
        return out;
    }();
    return list;
}

QGeoCoordinate BranchMapController::normalised(double latitude, double longitude)
{
    double wrapped = std::fmod(longitude + 180.0, 360.0);
    if (wrapped < 0)
        wrapped += 360.0;
    wrapped -= 180.0;
    if (longitude == 180.0)
        wrapped = 180.0;
    return QGeoCoordinate(qBound(-90.0, latitude, 90.0), wrapped);
}

bool BranchMapController::isKnown(const QGeoCoordinate& position)
{
    return position.latitude() != 0 && position.longitude() != 0;
}

QVariantMap BranchMapController::initialCamera() const
{
    QVariantMap camera = branchMapPoint(_getBranchLocation());
    camera.insert(QStringLiteral("kind"), QStringLiteral("position"));
    camera.insert(QStringLiteral("zoom"), 10);
    camera.insert(QStringLiteral("animated"), false);
    return camera;
}

void BranchMapController::start()
{
    if (m_started)
        return;
    m_started = true;
    _getCurrentLocation();
}

void BranchMapController::stopLocating()
{
    if (!m_locating)
        return;
    m_locating = false;
    emit locatingChanged();
}

void BranchMapController::_showErrorSnackbar(const QString& message)
{
    AppSnackbar::instance().showTitled(
        QStringLiteral("error"), QStringLiteral("Error"), message, kBranchMapSnackbarMs);
}

QCoro::Task<> BranchMapController::_getCurrentLocation()
{
    const QPointer<BranchMapController> self(this);
    PositionProvider* provider = m_services.position.get();
    // Every way that ends without a position clears the locating flag:
    // the progress over the map must not stay for good.
    if (!provider || !provider->isLocationServiceEnabled()) {
        _showErrorSnackbar(QStringLiteral("Location services are disabled"));
        stopLocating();
        co_return;
    }
    LocationPermission permission = provider->checkPermission();
    if (permission == LocationPermission::denied) {
        permission = co_await provider->requestPermission();
        if (!self)
            co_return;
        if (permission == LocationPermission::denied) {
            _showErrorSnackbar(QStringLiteral("Location permissions are denied"));
            stopLocating();
            co_return;
        }
    }
    if (permission == LocationPermission::deniedForever) {
        _showErrorSnackbar(QStringLiteral("Location permissions are permanently denied"));
        stopLocating();
        co_return;
    }
    const PositionFix fix = co_await provider->getCurrentPosition();
    if (!self)
        co_return;
    if (!fix.coordinate) {
        qWarning().noquote() << QStringLiteral("Error getting the current location: ") + fix.error;
        stopLocating();
        co_return;
    }
    m_userLocation = *fix.coordinate;
    stopLocating();
}

void BranchMapController::mapCreated()
{
    if (m_mapCreated)
        return;
    m_mapCreated = true;
    _onMapCreated();
}

QGeoCoordinate BranchMapController::_getBranchLocation() const
{
    const std::optional<BranchModel> none;
    const std::optional<BranchModel>& branch = m_details ? m_details->branch() : none;
    try {
        const double latitude = branchCoordinateOf(branch ? branch->latitude : QStringLiteral("0"));
        const double longitude = branchCoordinateOf(branch ? branch->longitude : QStringLiteral("0"));
        return normalised(latitude, longitude);
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Error parsing coordinates: ")
                + QString::fromUtf8(e.what());
        return QGeoCoordinate(0, 0);
    }
}

void BranchMapController::moveCamera(QVariantMap camera)
{
    camera.insert(QStringLiteral("animated"), true);
    camera.insert(QStringLiteral("serial"), m_camera.value(QStringLiteral("serial")).toInt() + 1);
    m_camera = camera;
    emit cameraChanged();
}

QCoro::Task<> BranchMapController::_onMapCreated()
{
    const QPointer<BranchMapController> self(this);
    try {
        if (!m_details || !m_details->branch())
            co_return;
        const BranchModel branch = *m_details->branch();
        const QGeoCoordinate branchLocation = _getBranchLocation();
        const MarkerIcon branchIcon
            = MarkerIcon::_createCustomMarkerIcon(QStringLiteral("\u2302"), accent());
        const MarkerIcon userIcon
            = MarkerIcon::_createCustomMarkerIcon(QStringLiteral("\u25C9"), MarkerIcon::userBlue());

        const auto marker = [](const QString& id, const QGeoCoordinate& at, const MarkerIcon& icon,
                                const QString& title, const QString& snippet) {
            QVariantMap m = icon.toVariant();
            m.insert(branchMapPoint(at));
            m.insert(QStringLiteral("id"), id);
            m.insert(QStringLiteral("title"), title);
            m.insert(QStringLiteral("snippet"), snippet);
            m.insert(QStringLiteral("zIndex"), 2);
            return m;
        };
        m_markers << marker(QString::number(branch.id), branchLocation, branchIcon, branch.name,
            branch.address);
        const QGeoCoordinate user = m_userLocation;
        const bool userKnown = isKnown(user);
        if (userKnown)
            m_markers << marker(QStringLiteral("user_location"),
                normalised(user.latitude(), user.longitude()), userIcon,
                QStringLiteral("Your Location"), QString());
        emit markersChanged();

        if (userKnown) {
            co_await _getDirections(user, branchLocation);
            if (!self)
                co_return;
            moveCamera({ { QStringLiteral("kind"), QStringLiteral("bounds") },
                { QStringLiteral("south"), qMin(user.latitude(), branchLocation.latitude()) },
                { QStringLiteral("west"), qMin(user.longitude(), branchLocation.longitude()) },
                { QStringLiteral("north"), qMax(user.latitude(), branchLocation.latitude()) },
                { QStringLiteral("east"), qMax(user.longitude(), branchLocation.longitude()) },
                { QStringLiteral("padding"), 50 } });
        } else {
            QVariantMap camera = branchMapPoint(branchLocation);
            camera.insert(QStringLiteral("kind"), QStringLiteral("position"));
            camera.insert(QStringLiteral("zoom"), 15);
            moveCamera(camera);
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Error in _onMapCreated: ")
                + QString::fromUtf8(e.what());
    }
}

QCoro::Task<> BranchMapController::_getDirections(QGeoCoordinate origin, QGeoCoordinate destination)
{
    const QPointer<BranchMapController> self(this);
    if (!m_services.directions)
        co_return;
    const DirectionsAnswer answer
        = co_await m_services.directions->getDirections(origin, destination);
    if (!self)
        co_return;
    switch (answer.outcome) {
    case DirectionsAnswer::Outcome::Route: {
        m_routePoints = answer.points;
        QVariantList points;
        for (const QGeoCoordinate& c : std::as_const(m_routePoints))
            points << branchMapPoint(normalised(c.latitude(), c.longitude()));
        m_polylines = { QVariantMap { { QStringLiteral("id"), QStringLiteral("route") },
            { QStringLiteral("points"), points }, { QStringLiteral("color"), accent().name() },
            { QStringLiteral("width"), 4 }, { QStringLiteral("dashes"), QVariantList { 20, 5 } },
            { QStringLiteral("geodesic"), false }, { QStringLiteral("visible"), true },
            { QStringLiteral("zIndex"), 0 } } };
        emit polylinesChanged();
        break;
    }
    case DirectionsAnswer::Outcome::NotOk:
        _showErrorSnackbar(QStringLiteral("Failed to get directions"));
        break;
    case DirectionsAnswer::Outcome::HttpStatus:
        break;
    case DirectionsAnswer::Outcome::Failed:
        qWarning().noquote() << QStringLiteral("Error getting directions: ") + answer.error;
        _showErrorSnackbar(QStringLiteral("Error getting directions: ") + answer.error);
        break;
    }
}

void BranchMapController::openMaps()
{
    if (m_details && m_details->branch())
        _openMaps(m_details->branch()->latitude, m_details->branch()->longitude);
}

void BranchMapController::_openMaps(const QString& latitude, const QString& longitude)
{
    if (latitude.isEmpty() || longitude.isEmpty())
        return;
    // Encoded, so a coordinate text cannot add parameters; a plain
    // coordinate goes out as it is.
    const auto part = [](const QString& text) {
        return QString::fromLatin1(QUrl::toPercentEncoding(text, "-."));
    };
    QUrl url(m_services.mapsWebHost);
    url.setPath(url.path() + QStringLiteral("/maps/search/"));
    url.setQuery(QStringLiteral("api=1&query=") + part(latitude) + QLatin1Char(',') + part(longitude));
    try {
        if (m_services.launch)
            m_services.launch(url);
        else
            QDesktopServices::openUrl(url);
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Could not launch maps: ") + QString::fromUtf8(e.what());
        _showErrorSnackbar(QStringLiteral("Could not open maps"));
    }
}
