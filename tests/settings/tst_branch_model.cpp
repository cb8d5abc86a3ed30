/*
 * Runs Qt Test cases over the branch record, the details controller, and the map page with its
 * position, markers, route and camera. The record and controller cases feed in JSON or route
 * arguments and compare the parsed fields, the error text and the state flags. The map cases set
 * up a BranchMapRig, register the fake service's answers, then call start() and mapCreated() in
 * that order and wait for the camera, since the final camera move comes after them, through the
 * event loop. AppSnackbar's single instance and MarkerIcon's draw hook outlive a test, so they are
 * put back around each one.
 */
#include "AppSnackbar.h"
#include "BranchMapRig.h"
#include "BranchModel.h"
#include "DemoMaps.h"
#include "LogCapture.h"
#include "MarkerIcon.h"
#include "QtPositionProvider.h"

#include <QDesktopServices>
#include <QImage>
#include <QJsonDocument>
#include <QtTest>

namespace {
// Keeps the list's own order, so a comparison with "12,user_location" checks both which markers
// exist and that the branch comes before the user.
QString markerIds(const QVariantList& markers)
{
    QStringList ids;
    for (const QVariant& m : markers)
        ids << m.toMap().value("id").toString();
    return ids.join(',');
}
}

// Receives the desktop's URL launches.
class BranchUrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls the handler by its name, "open", through the meta-object. It must
    // therefore stay a slot with one QUrl parameter; renaming it breaks the launch test at run
    // time, not at compile time.
    void open(const QUrl& url) { urls << url; }
};

// The branch record read strictly, its JSON form; the details controller
// from route arguments; the map page's position, markers, route and camera
// with the map service played by a fake back office.
class TestBranchModel : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() before each test function, and before each data row of one, so a notice
    // left by one row cannot satisfy or spoil the next row's showing() check.
    void init() { AppSnackbar::instance().reset(); }
    // An empty hook restores the normal drawing. Qt Test runs cleanup() after a failed test too,
    // so a hook set there cannot leak into later ones.
    void cleanup() { MarkerIcon::setDrawHook({}); }

    void readsTheRecord()
    {
        // The record mixes kinds on purpose: the order types hold numbers, a boolean and a text,
        // and the tenant carries order types of its own, which must not replace the branch's.
        const auto b = BranchModel::fromJson(QJsonDocument::fromJson(R"({
            "id": 3, "name": "Harbour", "phone": "0207", "latitude": "51.5", "zip_code": "LS1",
            "order_types": {"delivery": 1, "takeaway": 0, "dine_in": true, "kiosk": "1"},
            "tenant": {"id": 7, "order_types": {"delivery": false}}, "outlet_type": "cafe",
            "pos_settings": {"till_management_enabled": true}, "taxes": [{"rate": 5}]})")
                                                 .object());
        QVERIFY(b);
        QCOMPARE(b->id, 3);
        // Missing keys do not fail the read: a missing number becomes 0 and a missing text an
        // empty string.
        QCOMPARE(b->status, 0);
        QCOMPARE(b->email, QString());
        QCOMPARE(b->latitude, QStringLiteral("51.5"));
        QCOMPARE(b->longitude, QString());
        QCOMPARE(b->zipCode, QStringLiteral("LS1"));
        QCOMPARE(b->outletType, QStringLiteral("cafe"));
        QCOMPARE(b->distance, 0.0);
        // The number 1 and a real true both count as on and 0 as off, but the text "1" for kiosk
        // reads as false without failing the record.
        QCOMPARE(BranchModel::orderTypesJson(*b->orderTypes),
            (QJsonObject { { "delivery", true }, { "takeaway", false }, { "dine_in", true },
                { "kiosk", false } }));
        QCOMPARE(b->tenant->id, 7);
        QCOMPARE(b->posSettings->value("till_management_enabled"), QJsonValue(true));
        QVERIFY(b->taxes->isArray());
        // A missing settings key leaves its optional unset, which is different from an empty map.
        QVERIFY(!b->licenses);
        QVERIFY(!b->menuFilterSettings);
    }

    // Settings maps of another kind are dropped; the read goes on.
    void settingsOfAnotherKindAreNone()
    {
        // Each key holds a list or a text where a map is expected. The record must still come
        // back, with just those members unset.
        const auto b = BranchModel::fromJson(QJsonDocument::fromJson(R"({
            "id": 3, "pos_settings": [1, 2], "menu_filter_settings": "all",
            "order_types": ["delivery"]})")
                                                 .object());
        QVERIFY(b);
        QVERIFY(!b->posSettings);
        QVERIFY(!b->menuFilterSettings);
        QVERIFY(!b->orderTypes);
    }

    void wrongKindsFail_data()
    {
        // Each row spoils one field. The large numbers lie outside the signed 64-bit range of
        // about ±9.22e18: 9.3e18 and -1e19 are just past its ends, 1e300 far past. Coordinates
        // must be text, so even a sensible number such as 51.5 is refused.
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("id as text") << QByteArray(R"({"id": "12"})");
        QTest::newRow("id not whole") << QByteArray(R"({"id": 3.5})");
        QTest::newRow("id beyond 64 bits") << QByteArray(R"({"id": 1e300})");
        QTest::newRow("status beyond 64 bits") << QByteArray(R"({"id": 1, "status": -1e19})");
        QTest::newRow("tenant id beyond 64 bits") << QByteArray(R"({"tenant": {"id": 9.3e18}})");
        QTest::newRow("latitude as a number") << QByteArray(R"({"id": 1, "latitude": 51.5})");
        QTest::newRow("longitude as a number") << QByteArray(R"({"id": 1, "longitude": -1})");
        QTest::newRow("name not text") << QByteArray(R"({"name": 5})");
        QTest::newRow("zip code not text") << QByteArray(R"({"zip_code": 3801})");
        QTest::newRow("status as text") << QByteArray(R"({"status": "5"})");
        QTest::newRow("outlet type not text") << QByteArray(R"({"outlet_type": true})");
        QTest::newRow("tenant not an object") << QByteArray(R"({"tenant": "demo"})");
        // The tenant's order types are read more strictly than the branch's own: a text value here
        // fails the whole record, while in the branch's map it only counts as false.
        QTest::newRow("tenant order type not boolean")
            << QByteArray(R"({"tenant": {"order_types": {"takeaway": "yes"}}})");
    }
    void wrongKindsFail()
    {
        QFETCH(QByteArray, json);
        QString why;
        QVERIFY(!BranchModel::fromJson(QJsonDocument::fromJson(json).object(), &why));
        // A failed read must also give a reason through the optional second argument.
        QVERIFY(!why.isEmpty());
    }

    void distanceValues_data()
    {
        // The results are those of keeping only digits and points and then reading a number:
        // "1,250.75" gives 1250.75 and "-3" gives 3. "1.2.3" is still no number after that, so it
        // gives 0. Kinds other than text and number give 0 as well.
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<double>("km");
        QTest::newRow("text with unit") << QJsonValue("2.5 km") << 2.5;
        QTest::newRow("grouped text") << QJsonValue("1,250.75") << 1250.75;
        QTest::newRow("negative text loses its sign") << QJsonValue("-3") << 3.0;
        QTest::newRow("integer") << QJsonValue(4) << 4.0;
        QTest::newRow("double") << QJsonValue(0.35) << 0.35;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << 0.0;
        QTest::newRow("null") << QJsonValue() << 0.0;
        QTest::newRow("text without a number") << QJsonValue("near") << 0.0;
        QTest::newRow("two points") << QJsonValue("1.2.3") << 0.0;
        QTest::newRow("boolean") << QJsonValue(true) << 0.0;
        QTest::newRow("list") << QJsonValue(QJsonArray { 2 }) << 0.0;
    }
    void distanceValues()
    {
        QFETCH(QJsonValue, value);
        QFETCH(double, km);
        QCOMPARE(BranchModel::_parseDistanceValue(value), km);
        // The record reads its distance the same way, never failing on it.
        QJsonObject json { { "id", 1 } };
        // Undefined stands for a missing key, so the key is left out of the object. The null row
        // does insert its value, which tests a key that is present but null.
        if (!value.isUndefined())
            json.insert("distance", value);
        const auto b = BranchModel::fromJson(json);
        QVERIFY(b);
        QCOMPARE(b->distance, km);
    }

    void toJsonHasThirteenKeys()
    {
        // All the optional parts are filled in here, so that the key list below shows which of
        // them toJson() leaves out.
        const auto b = BranchModel::fromJson(QJsonDocument::fromJson(R"({
            "id": 12, "name": "Quay", "latitude": "50.79", "longitude": "-1.09", "status": 5,
            "distance": "2.5 km", "tenant": {"id": 4, "name": "Kavrin", "subdomain": "kv"},
            "outlet_type": "cafe", "order_types": {"delivery": true}, "pos_settings": {},
            "menu_filter_settings": {}, "licenses": {}, "taxes": []})")
                                                 .object());
        QVERIFY(b);
        const QJsonObject json = b->toJson();
        // QJsonObject returns its keys sorted, so the expected list has to be alphabetical. The
        // outlet type, order types, settings, licenses and taxes are read from the JSON but not
        // written back.
        QCOMPARE(json.keys(),
            (QStringList { "address", "city", "distance", "email", "id", "latitude", "longitude",
                "name", "phone", "state", "status", "tenant", "zip_code" }));
        QCOMPARE(json.value("id"), QJsonValue(12));
        // The text "2.5 km" was reduced to a number on reading, and the number is what gets
        // written.
        QCOMPARE(json.value("distance"), QJsonValue(2.5));
        QCOMPARE(json.value("latitude"), QJsonValue("50.79"));
        QCOMPARE(json.value("tenant").toObject().value("name"), QJsonValue("Kavrin"));
        // Without a tenant the key is there, as null; the record reads back.
        const QJsonObject bare = BranchModel().toJson();
        QCOMPARE(bare.size(), 13);
        QVERIFY(bare.value("tenant").isNull());
        const auto again = BranchModel::fromJson(json);
        QVERIFY(again);
        // Compares the JSON forms, not the records: fields that toJson() leaves out are lost on
        // the way, but a second pass changes nothing more.
        QCOMPARE(again->toJson(), json);
    }

    void tenantRoundTrip()
    {
        const auto t = TenantModel::fromJson(
            QJsonObject { { "id", 4 }, { "name", "Kavrin" }, { "subdomain", "kv" } });
        QVERIFY(t);
        // Unset order types are written as a null under their key, so the object has four entries
        // though three were given.
        QCOMPARE(t->toJson(),
            (QJsonObject { { "id", 4 }, { "name", "Kavrin" }, { "subdomain", "kv" },
                { "order_types", QJsonValue() } }));
    }

    // ---- the details controller ----

    void routeArguments_data()
    {
        // A row with an error expects no branch, so its id, name and distance are placeholders
        // that the test does not reach.
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<QString>("error");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("distance");
        // Adds id 7 unless the row brings its own, so that a row can vary one other field without
        // failing on a missing id.
        const auto args = [](QVariantMap extra) {
            extra.insert("id", extra.value("id", 7));
            return QVariant(extra);
        };
        QTest::newRow("branch_id without id") << QVariant(QVariantMap { { "branch_id", 12 } })
                                              << QString() << qint64(12) << "Unknown Branch" << 0.0;
        QTest::newRow("id wins over branch_id")
            << QVariant(QVariantMap { { "id", 3 }, { "branch_id", 12 }, { "name", "Quay" } })
            << QString() << qint64(3) << "Quay" << 0.0;
        // Two kinds of failure are told apart: an absent id gives "No branch ID provided", while a
        // value of the wrong kind gives the general loading error.
        QTest::newRow("no id") << QVariant(QVariantMap { { "name", "Quay" } })
                               << "No branch ID provided" << qint64(0) << QString() << 0.0;
        QTest::newRow("no arguments") << QVariant() << "No branch ID provided" << qint64(0)
                                      << QString() << 0.0;
        QTest::newRow("arguments not a map") << QVariant(QStringLiteral("12"))
                                             << "Error loading branch details" << qint64(0)
                                             << QString() << 0.0;
        // Route ids are not converted from text, so "12" is an error and not branch 12.
        QTest::newRow("id as text") << QVariant(QVariantMap { { "id", "12" } })
                                    << "Error loading branch details" << qint64(0) << QString()
                                    << 0.0;
        QTest::newRow("a text field not text") << args({ { "city", 5 } })
                                               << "Error loading branch details" << qint64(0)
                                               << QString() << 0.0;
        // Only an absent name is replaced by "Unknown Branch"; an empty one is a given value and
        // is kept.
        QTest::newRow("empty name stays") << args({ { "name", "" } }) << QString() << qint64(7)
                                          << QString("") << 0.0;
        QTest::newRow("distance text") << args({ { "distance", "3.75" } }) << QString() << qint64(7)
                                       << "Unknown Branch" << 3.75;
        QTest::newRow("distance not a number") << args({ { "distance", "abc" } }) << QString()
                                               << qint64(7) << "Unknown Branch" << 0.0;
        // Route distances are read differently from the record's: the whole text must be a number,
        // so "3.75" is accepted but "2.5 km" gives 0, where BranchModel would give 2.5.
        QTest::newRow("distance with a unit") << args({ { "distance", "2.5 km" } }) << QString()
                                              << qint64(7) << "Unknown Branch" << 0.0;
        QTest::newRow("distance integer") << args({ { "distance", 4 } }) << QString() << qint64(7)
                                          << "Unknown Branch" << 4.0;
        QTest::newRow("distance boolean") << args({ { "distance", true } }) << QString()
                                          << qint64(7) << "Unknown Branch" << 0.0;
    }
    void routeArguments()
    {
        QFETCH(QVariant, arguments);
        QFETCH(QString, error);
        QFETCH(qint64, id);
        QFETCH(QString, name);
        QFETCH(double, distance);
        BranchDetailsController c(arguments);
        // The controller starts out as loading, before onInit() has run, and must leave that state
        // on failure as well as on success.
        QVERIFY(c.loading());
        // The spy is attached before onInit() so that it counts every signal from the load; views
        // should get one update, not one per field.
        QSignalSpy changed(&c, &BranchDetailsController::changed);
        // Besides hiding the message, this makes the test fail if onInit() does not log it.
        QTest::ignoreMessage(QtInfoMsg, "BranchDetailsController onInit");
        c.onInit();
        QCOMPARE(changed.size(), 1);
        QVERIFY(!c.loading());
        QCOMPARE(c.errorMessage(), error);
        QCOMPARE(c.hasBranch(), error.isEmpty());
        // There is no branch after an error, so the checks below would dereference nothing.
        if (!error.isEmpty())
            return;
        QCOMPARE(c.branch()->id, id);
        QCOMPARE(c.branchName(), name);
        QCOMPARE(c.distance(), distance);
        // Only the route's keys: no tenant, order types or settings.
        QVERIFY(!c.branch()->tenant && !c.branch()->orderTypes && !c.branch()->posSettings);
    }

    void distanceText_data()
    {
        QTest::addColumn<double>("km");
        QTest::addColumn<QString>("text");
        QTest::newRow("2.349") << 2.349 << "2.3 km";
        QTest::newRow("0") << 0.0 << "0.0 km";
        // 12.25 has an exact binary form, so this is a true tie. It must round up to 12.3;
        // rounding half to even would give 12.2.
        QTest::newRow("12.25") << 12.25 << "12.3 km";
    }
    void distanceText()
    {
        QFETCH(double, km);
        QFETCH(QString, text);
        BranchDetailsController c(QVariantMap { { "id", 1 }, { "distance", km } });
        // Called directly instead of through onInit(); the load is finished when the call returns,
        // so the text can be read at once.
        c.loadBranchDetails();
        QCOMPARE(c.distanceText(), text);
    }

    // ---- the route's line ----

    void decodesPolylines()
    {
        // The points after the first are stored as differences from the one before: 38.5 + 2.2 =
        // 40.7 and 40.7 + 2.552 = 43.252 for the latitudes, -120.2 - 0.75 = -120.95 and -120.95 -
        // 5.503 = -126.453 for the longitudes.
        const QList<QGeoCoordinate> points
            = DirectionsService::_decodePolyline(QStringLiteral("_p~iF~ps|U_ulLnnqC_mqNvxq`@"));
        QCOMPARE(points.size(), 3);
        const QList<QPair<double, double>> expected { { 38.5, -120.2 }, { 40.7, -120.95 },
            { 43.252, -126.453 } };
        for (int i = 0; i < 3; ++i) {
            // The tolerance absorbs floating-point error but stays far below 1e-5, the smallest
            // step the encoding can hold.
            QVERIFY(qAbs(points[i].latitude() - expected[i].first) < 1e-9);
            QVERIFY(qAbs(points[i].longitude() - expected[i].second) < 1e-9);
        }
        QVERIFY(DirectionsService::_decodePolyline(QString()).isEmpty());
    }

    void degreesText_data()
    {
        QTest::addColumn<double>("degrees");
        QTest::addColumn<QString>("text");
        // Whole degrees keep their ".0", and others use the shortest text that reads back as the
        // same number. The directions request uses this form for its coordinates.
        QTest::newRow("integral") << 12.0 << "12.0";
        QTest::newRow("negative integral") << -1.0 << "-1.0";
        QTest::newRow("shortest") << 50.7989 << "50.7989";
        QTest::newRow("tenth") << 0.1 << "0.1";
    }
    void degreesText()
    {
        QFETCH(double, degrees);
        QFETCH(QString, text);
        QCOMPARE(DirectionsService::degreesText(degrees), text);
    }

    // ---- position, markers, route and camera ----

    void positionOutcomes_data()
    {
        // The fake provider answers firstCheck when the permission is looked up and afterRequest
        // once the user has been asked. Both travel through the table as ints and are cast back in
        // the test.
        QTest::addColumn<bool>("serviceOn");
        QTest::addColumn<int>("firstCheck");
        QTest::addColumn<int>("afterRequest");
        QTest::addColumn<QGeoCoordinate>("position");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("markers");
        using P = LocationPermission;
        const QGeoCoordinate here(50.80, -1.06);
        QTest::newRow("service off") << false << int(P::whileInUse) << int(P::whileInUse) << here
                                     << "Location services are disabled" << "12";
        QTest::newRow("refused when asked") << true << int(P::denied) << int(P::denied) << here
                                            << "Location permissions are denied" << "12";
        QTest::newRow("refused for good when asked")
            << true << int(P::denied) << int(P::deniedForever) << here
            << "Location permissions are permanently denied" << "12";
        // The answer after a request would grant access, but it must never be asked for: a refusal
        // for good ends the attempt at the first check.
        QTest::newRow("refused for good") << true << int(P::deniedForever) << int(P::whileInUse)
                                          << here << "Location permissions are permanently denied"
                                          << "12";
        QTest::newRow("granted when asked") << true << int(P::denied) << int(P::always) << here
                                            << QString() << "12,user_location";
        // A fix with either coordinate at exactly 0 counts as having no position: no user marker,
        // no route, and no notice either.
        QTest::newRow("latitude exactly 0") << true << int(P::whileInUse) << int(P::whileInUse)
                                            << QGeoCoordinate(0, -1.06) << QString() << "12";
        QTest::newRow("longitude exactly 0") << true << int(P::whileInUse) << int(P::whileInUse)
                                             << QGeoCoordinate(50.8, 0) << QString() << "12";
        QTest::newRow("a position") << true << int(P::whileInUse) << int(P::whileInUse) << here
                                    << QString() << "12,user_location";
    }
    void positionOutcomes()
    {
        QFETCH(bool, serviceOn);
        QFETCH(int, firstCheck);
        QFETCH(int, afterRequest);
        QFETCH(QGeoCoordinate, position);
        QFETCH(QString, notice);
        QFETCH(QString, markers);
        BranchMapRig rig;
        QVERIFY(rig.start());
        // The route is answered in every row, so when no line is drawn it is because no request
        // was sent, not because the service failed.
        rig.service.on("GET", "/maps/api/directions/json",
            FakeResponse::json(BranchMapRig::directions({ "_p~iF~ps|U" })));
        auto source = std::make_unique<FakePositionProvider>();
        source->serviceOn = serviceOn;
        source->firstCheck = LocationPermission(firstCheck);
        source->afterRequest = LocationPermission(afterRequest);
        source->fix = PositionFix { position, {} };
        BranchMapController* map = rig.makeMap(std::move(source));
        // The map counts as locating from the moment it is built, before start() is called.
        QVERIFY(map->locating());
        // The fake provider answers without the event loop, so locating is already over when
        // start() returns.
        map->start();
        // Every way to the end clears the locating flag.
        QVERIFY(!map->locating());
        QCOMPARE(AppSnackbar::instance().showing(), !notice.isEmpty());
        if (!notice.isEmpty()) {
            QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Error"));
            QCOMPARE(AppSnackbar::instance().message(), notice);
            QCOMPARE(AppSnackbar::instance().kind(), QStringLiteral("error"));
        }
        // The provider was moved into the map, so its call count is read through the rig.
        // Permission is requested only after a first check of denied, and then once.
        QCOMPARE(rig.position->requests, firstCheck == int(LocationPermission::denied) ? 1 : 0);

        map->mapCreated();
        // Runs the event loop until the camera makes its animated move. The markers, polylines and
        // sent requests checked below are settled only by then.
        QTRY_VERIFY(map->camera().value("animated").toBool());
        QCOMPARE(markerIds(map->markers()), markers);
        const QVariantMap branch = map->markers().first().toMap();
        QCOMPARE(branch.value("title").toString(), QStringLiteral("Harbour St"));
        QCOMPARE(branch.value("snippet").toString(), QStringLiteral("12 Harbour Street"));
        QCOMPARE(branch.value("zIndex").toInt(), 2);
        QCOMPARE(branch.value("latitude").toDouble(), 50.7989);
        if (markers.contains("user_location")) {
            const QVariantMap user = map->markers().last().toMap();
            QCOMPARE(user.value("title").toString(), QStringLiteral("Your Location"));
            QCOMPARE(user.value("latitude").toDouble(), 50.80);
            // The box spans the branch at 50.7989, -1.0912 and the user at 50.80, -1.06. The
            // branch is both further south and further west, so it gives the south and west edges
            // and the user gives north and east.
            QCOMPARE(map->camera().value("kind").toString(), QStringLiteral("bounds"));
            QCOMPARE(map->camera().value("padding").toInt(), 50);
            QCOMPARE(map->camera().value("south").toDouble(), 50.7989);
            QCOMPARE(map->camera().value("north").toDouble(), 50.80);
            QCOMPARE(map->camera().value("west").toDouble(), -1.0912);
            QCOMPARE(map->camera().value("east").toDouble(), -1.06);
            QCOMPARE(map->polylines().size(), 1);
            QCOMPARE(rig.service.requestsTo("/maps/api/directions/json").size(), 1);
        } else {
            // With no usable position there is nothing to fit, so the camera centres on the branch
            // alone and the map service is not asked for a route.
            QCOMPARE(map->camera().value("kind").toString(), QStringLiteral("position"));
            QCOMPARE(map->camera().value("zoom").toInt(), 15);
            QCOMPARE(map->camera().value("latitude").toDouble(), 50.7989);
            QCOMPARE(map->camera().value("longitude").toDouble(), -1.0912);
            QVERIFY(map->polylines().isEmpty());
            QVERIFY(rig.service.requestsTo("/maps/api/directions/json").isEmpty());
        }
        QVERIFY(map->camera().value("animated").toBool());
    }

    // A failed position fix ends the locating too (it stayed for good).
    void aFailedFixEndsTheLocating()
    {
        BranchMapRig rig;
        QVERIFY(rig.start());
        auto source = std::make_unique<FakePositionProvider>();
        // A fix without a coordinate carries the reason as text. That reason goes to the log only;
        // the user sees no notice, unlike with a refused permission.
        source->fix = PositionFix { std::nullopt, QStringLiteral("position source error 1") };
        BranchMapController* map = rig.makeMap(std::move(source));
        LogCapture log;
        map->start();
        QVERIFY(!map->locating());
        QVERIFY(log.contains("Error getting the current location: position source error 1"));
        QVERIFY(!AppSnackbar::instance().showing());
    }

    // The request to the map service, and the route it draws.
    void directionsDrawTheRoute()
    {
        BranchMapRig rig;
        // The branch's latitude is the text "12", yet the request below must say "12.0", which
        // shows that the text is parsed and formatted anew.
        QVERIFY(rig.start(QVariantMap { { "id", 12 }, { "name", "Quay" }, { "latitude", "12" },
            { "longitude", "77.5" } }));
        rig.service.on("GET", "/maps/api/directions/json",
            FakeResponse::json(BranchMapRig::directions(
                { "_p~iF~ps|U", "_ulLnnqC", "_mqNvxq`@" })));
        auto source = std::make_unique<FakePositionProvider>();
        // This position lies north and west of the branch and has no zero coordinate, so it counts
        // as usable and a route is requested.
        source->fix = PositionFix { QGeoCoordinate(12.5, 77.25), {} };
        BranchMapController* map = rig.makeMap(std::move(source));
        map->start();
        map->mapCreated();
        QTRY_COMPARE(map->camera().value("kind").toString(), QStringLiteral("bounds"));

        const auto sent = rig.service.requestsTo("/maps/api/directions/json");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("GET"));
        // Fully decoded, because the comma and the key may be percent-encoded in the address. The
        // items are compared by index, so their order is tested too.
        const auto items = sent.first().query.queryItems(QUrl::FullyDecoded);
        QCOMPARE(items.size(), 4);
        QCOMPARE(items[0], qMakePair(QStringLiteral("origin"), QStringLiteral("12.5,77.25")));
        QCOMPARE(items[1], qMakePair(QStringLiteral("destination"), QStringLiteral("12.0,77.5")));
        QCOMPARE(items[2], qMakePair(QStringLiteral("mode"), QStringLiteral("driving")));
        QCOMPARE(items[3], qMakePair(QStringLiteral("key"), QString::fromLatin1(BranchMapRig::kKey)));

        // Three steps' points joined in step order into one line.
        QCOMPARE(map->polylines().size(), 1);
        const QVariantMap line = map->polylines().first().toMap();
        QCOMPARE(line.value("id").toString(), QStringLiteral("route"));
        QCOMPARE(line.value("width").toInt(), 4);
        QCOMPARE(line.value("dashes").toList(), (QVariantList { 20, 5 }));
        QCOMPARE(line.value("color").toString(), QStringLiteral("#ff6f00"));
        QCOMPARE(line.value("geodesic").toBool(), false);
        QCOMPARE(line.value("zIndex").toInt(), 0);
        const QVariantList points = line.value("points").toList();
        QCOMPARE(points.size(), 3);
        // Each step's text is decoded on its own, from zero.
        QCOMPARE(points[0].toMap().value("latitude").toDouble(), 38.5);
        // These are the texts that decodesPolylines() reads as one line. Carrying a running total
        // from step to step would give 40.7 here and -126.453 for the third longitude.
        QCOMPARE(points[1].toMap().value("latitude").toDouble(), 2.2);
        QCOMPARE(points[2].toMap().value("longitude").toDouble(), -5.503);
        QCOMPARE(map->routePoints().size(), 3);
        QVERIFY(!AppSnackbar::instance().showing());
    }

    // Whatever the map service answers, the camera is fitted to both points.
    void directionsFailures_data()
    {
        // The kind picks the answer in the switch below. The notice is only the start of the
        // expected message, and an empty one means that nothing is shown, as for HTTP 403.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("notice");
        QTest::newRow("no route found") << 0 << "Failed to get directions";
        QTest::newRow("HTTP 403") << 1 << QString();
        QTest::newRow("not JSON") << 2 << "Error getting directions: FormatException: ";
        QTest::newRow("no steps") << 3 << "Error getting directions: ";
        QTest::newRow("connection dropped") << 4 << "Error getting directions: ";
    }
    void directionsFailures()
    {
        QFETCH(int, kind);
        QFETCH(QString, notice);
        BranchMapRig rig;
        QVERIFY(rig.start());
        FakeResponse answer;
        switch (kind) {
        case 0:
            // A valid answer whose status is not OK gives the fixed notice. Case 3 differs: its
            // status is OK but it has no route to read, so it ends in the general error notice.
            answer = FakeResponse::json(QJsonObject { { "status", "ZERO_RESULTS" }, { "routes", QJsonArray {} } });
            break;
        case 1:
            answer = FakeResponse::json(QJsonObject { { "status", "REQUEST_DENIED" } }, 403);
            break;
        case 2:
            // Only the body is set, so the answer still counts as a success and fails later, when
            // it is parsed as JSON.
            answer.body = "<html>maps</html>";
            break;
        case 3:
            answer = FakeResponse::json(QJsonObject { { "status", "OK" }, { "routes", QJsonArray {} } });
            break;
        default:
            answer.dropConnection = true;
        }
        rig.service.on("GET", "/maps/api/directions/json", answer);
        BranchMapController* map = rig.makeMap();
        LogCapture log;
        map->start();
        map->mapCreated();
        // Failures must still end in the animated fit. Waiting for it also makes sure that the
        // answer has been handled before the notice is checked.
        QTRY_COMPARE(map->camera().value("kind").toString(), QStringLiteral("bounds"));
        QVERIFY(map->polylines().isEmpty());
        QCOMPARE(markerIds(map->markers()), QStringLiteral("12,user_location"));
        QCOMPARE(AppSnackbar::instance().showing(), !notice.isEmpty());
        if (notice.isEmpty())
            return;
        // Only the start is compared, since the rest is the error's own text and varies with its
        // cause.
        QVERIFY2(AppSnackbar::instance().message().startsWith(notice),
            qPrintable(AppSnackbar::instance().message()));
        // The map service's key never reaches the screen or the console.
        const QString key = QString::fromLatin1(BranchMapRig::kKey);
        QVERIFY(!AppSnackbar::instance().message().contains(key));
        QVERIFY(!AppSnackbar::instance().message().contains("key="));
        // Goes through every captured message, not only the error, so a log line that prints the
        // request address would fail too.
        for (const QString& line : log.texts())
            QVERIFY2(!line.contains(key), qPrintable(line));
        if (kind == 4) {
            // The client's error names the address, without its query.
            QVERIFY2(AppSnackbar::instance().message().endsWith(
                         rig.service.baseUrl() + "/maps/api/directions/json"),
                qPrintable(AppSnackbar::instance().message()));
            QVERIFY(log.contains("Error getting directions: "));
        }
    }

    void errorTextsLoseTheQuery()
    {
        // The key contains "&" and "=", which would split into an extra parameter if it were
        // pasted in raw. Encoded as k%26y%3D1 it stays one value.
        DirectionsService service("https://maps.example.test", "k&y=1");
        const QUrl url = service.requestUrl(QGeoCoordinate(1, 2), QGeoCoordinate(3, 4));
        QCOMPARE(url.toString(),
            QStringLiteral("https://maps.example.test/maps/api/directions/json?origin=1.0,2.0&"
                           "destination=3.0,4.0&mode=driving&key=k%26y%3D1"));
        // The address sits in the middle of the message: its query must go, up to the space that
        // ends it, while the words on both sides stay.
        const QString error = DirectionsService::withoutQuery(
            "Error transferring " + url.toString() + " - server replied: Bad Gateway", url, "k&y=1");
        QCOMPARE(error,
            QStringLiteral("Error transferring https://maps.example.test/maps/api/directions/json "
                           "- server replied: Bad Gateway"));
        // Here the key appears by itself, without the address, so removing the query is not
        // enough; the key is replaced by an ellipsis.
        QCOMPARE(DirectionsService::withoutQuery("denied for k&y=1", url, "k&y=1"),
            QStringLiteral("denied for …"));
    }

    // Qt Positioning's NMEA source replays the demo outlet's device.
    void qtPositionReadsAnNmeaLog()
    {
        QTemporaryDir dir;
        QFile log(dir.filePath("device.nmea"));
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.write(DemoMaps::deviceNmea().toLatin1());
        // Closing writes out the buffered text, so the provider finds the complete log when it
        // opens the file by name.
        log.close();
        QtPositionProvider provider(log.fileName());
        QVERIFY(provider.isLocationServiceEnabled());
        QCOMPARE(provider.checkPermission(), LocationPermission::whileInUse);
        // Getting a position is a coroutine; waitFor() runs the event loop until it has finished
        // and hands back its result.
        const PositionFix fix = QCoro::waitFor(provider.getCurrentPosition());
        QVERIFY2(fix.coordinate, qPrintable(fix.error));
        QVERIFY(qAbs(fix.coordinate->latitude() - 43.059) < 1e-6);
        // Adding 70.782 compares with the western longitude -70.782.
        QVERIFY(qAbs(fix.coordinate->longitude() + 70.782) < 1e-6);
    }

    // ---- "Navigate" and the markers' pictures ----

    void navigateOpensTheSearch_data()
    {
        // The second row puts "&", "=", a space and "#" into the coordinates. They must come out
        // as %26, %3D, %20 and %23, while the comma between the two values stays as it is.
        QTest::addColumn<QString>("latitude");
        QTest::addColumn<QString>("longitude");
        QTest::addColumn<QString>("url");
        QTest::newRow("plain coordinates unchanged")
            << "50.79890" << "-1.0912"
            << "https://www.google.com/maps/search/?api=1&query=50.79890,-1.0912";
        QTest::newRow("a text cannot add parameters")
            << "50.7&api=2" << "-1 #x"
            << "https://www.google.com/maps/search/?api=1&query=50.7%26api%3D2,-1%20%23x";
    }
    void navigateOpensTheSearch()
    {
        QFETCH(QString, latitude);
        QFETCH(QString, longitude);
        QFETCH(QString, url);
        BranchMapRig rig;
        QVERIFY(rig.start(QVariantMap { { "id", 12 }, { "latitude", latitude }, { "longitude", longitude } }));
        BranchUrlCatcher catcher;
        QDesktopServices::setUrlHandler("https", &catcher, "open");
        BranchMapController* map = rig.makeMap();
        map->openMaps();
        // The handler is removed before the first check, because a failing QCOMPARE returns at
        // once and would leave Qt holding a pointer to the destroyed catcher.
        QDesktopServices::unsetUrlHandler("https");
        QCOMPARE(catcher.urls.size(), 1);
        QCOMPARE(QString::fromLatin1(catcher.urls.first().toEncoded()), url);
        // Decoding gives back the coordinates exactly as entered, so the encoding loses nothing
        // and "50.79890" keeps its last zero.
        QCOMPARE(catcher.urls.first().query(QUrl::FullyDecoded),
            "api=1&query=" + latitude + "," + longitude);
        QVERIFY(!AppSnackbar::instance().showing());
    }

    void aLaunchThatThrowsShowsANotice()
    {
        BranchMapRig rig;
        QVERIFY(rig.start());
        BranchMapController::Services s;
        // A launcher that throws must be caught inside openMaps(). The log gets the exception's
        // text and the user a general notice.
        s.launch = [](const QUrl&) -> bool { throw std::runtime_error("no handler"); };
        // The map is built directly, not by the rig, to pass in its own launcher. It takes the
        // rig's details controller as a bare pointer, so the rig is declared first and is
        // destroyed last.
        BranchMapController map(rig.details.get(), std::move(s));
        LogCapture log;
        map.openMaps();
        QVERIFY(log.contains("Could not launch maps: no handler"));
        QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("Could not open maps"));
        // A launch that only reports failure shows nothing.
        AppSnackbar::instance().reset();
        BranchMapController::Services quiet;
        quiet.launch = [](const QUrl&) { return false; };
        BranchMapController map2(rig.details.get(), std::move(quiet));
        map2.openMaps();
        QVERIFY(!AppSnackbar::instance().showing());
    }

    void unreadableCoordinatesPutTheBranchAtZero()
    {
        BranchMapRig rig;
        // The empty latitude cannot be read, so the longitude is dropped as well, though "-1.09"
        // is a valid number: the branch goes to 0, 0 and not to 0, -1.09.
        QVERIFY(rig.start(QVariantMap { { "id", 12 }, { "latitude", "" }, { "longitude", "-1.09" } }));
        auto source = std::make_unique<FakePositionProvider>();
        // With the location service off there is no user position, so the camera has only the
        // branch to show.
        source->serviceOn = false;
        BranchMapController* map = rig.makeMap(std::move(source));
        LogCapture log;
        QCOMPARE(map->initialCamera().value("latitude").toDouble(), 0.0);
        QCOMPARE(map->initialCamera().value("zoom").toInt(), 10);
        map->start();
        // The wide zoom of 10 is still in place after start(); the animated move follows only once
        // the map has been created.
        QCOMPARE(map->camera().value("zoom").toInt(), 10);
        map->mapCreated();
        QTRY_VERIFY(map->camera().value("animated").toBool());
        QVERIFY(log.contains("Error parsing coordinates: "));
        const QVariantMap branch = map->markers().first().toMap();
        QCOMPARE(branch.value("latitude").toDouble(), 0.0);
        QCOMPARE(branch.value("longitude").toDouble(), 0.0);
    }

    void markerPictures()
    {
        const MarkerIcon icon = MarkerIcon::_createCustomMarkerIcon("\u2302", BranchMapController::accent());
        QImage image;
        QVERIFY(image.loadFromData(icon.png, "PNG"));
        QCOMPARE(image.size(), QSize(120, 120));
        // The 3 px ring in the colour, the corners empty.
        const QColor ring = image.pixelColor(60, 60 - 40);
        // The sample point is 40 px above the centre of the 120 px picture. The colour is checked
        // by ranges, not exactly, as drawing may blend the ring's edge pixels.
        QVERIFY2(ring.red() > 200 && ring.green() < 160 && ring.blue() < 80, qPrintable(ring.name()));
        QCOMPARE(image.pixelColor(2, 2).alpha(), 0);
        // The picture travels inside the marker's map as a data URL, so no image file is needed.
        QVERIFY(icon.toVariant().value("image").toString().startsWith("data:image/png;base64,"));
    }

    void failedMarkerPicturesFallBackToPins_data()
    {
        // A drawing can fail by returning no bytes or by throwing. Each way logs its own message,
        // and both must end in the same plain pins.
        QTest::addColumn<bool>("throws");
        QTest::newRow("no bytes") << false;
        QTest::newRow("drawing throws") << true;
    }
    void failedMarkerPicturesFallBackToPins()
    {
        QFETCH(bool, throws);
        // Replaces the drawing for both markers, the branch's and the user's. It is set before the
        // map is made, so no real picture can be drawn first.
        MarkerIcon::setDrawHook([throws](const QString&, const QColor&) -> QByteArray {
            if (throws)
                throw std::runtime_error("no font");
            return {};
        });
        BranchMapRig rig;
        QVERIFY(rig.start());
        rig.service.on("GET", "/maps/api/directions/json",
            FakeResponse::json(BranchMapRig::directions({ "_p~iF~ps|U" })));
        BranchMapController* map = rig.makeMap();
        LogCapture log;
        map->start();
        map->mapCreated();
        QTRY_VERIFY(map->camera().value("animated").toBool());
        QVERIFY(log.contains(throws ? "Error creating custom marker: no font"
                               : "Failed to generate custom marker bytes"));
        QCOMPARE(markerIds(map->markers()), QStringLiteral("12,user_location"));
        // An empty image leaves the hue to tell the pins apart: 0 for the branch, 210 for the
        // user.
        QCOMPARE(map->markers()[0].toMap().value("image").toString(), QString());
        QCOMPARE(map->markers()[0].toMap().value("hue").toDouble(), 0.0);
        QCOMPARE(map->markers()[1].toMap().value("hue").toDouble(), 210.0);
    }
};

// The classes with Q_OBJECT are defined in this .cpp, so their moc code has to be included here,
// after the definitions; without it the program would not link.
QTEST_MAIN(TestBranchModel)
#include "tst_branch_model.moc"
