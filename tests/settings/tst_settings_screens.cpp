/*
 * Shows the branch details page offscreen in its loading, error and loaded states and checks
 * texts, map contents and pixels. Each test sets up a BranchMapRig with its details controller
 * first and its map controller second, then open() hands both to the page. The rig is declared
 * before the harness, so it is destroyed after it and the page does not outlive its controllers.
 * Map tests wait for the camera to come to rest before they measure or grab, because positions on
 * the canvas change while it moves.
 */
#include "AppSnackbar.h"
#include "BranchMapRig.h"
#include "DemoMaps.h"
#include "MapCanvas.h"
#include "QmlScreenHarness.h"
#include "ScreenGrabs.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

namespace {
const QUrl kBranchDetailsScreen("qrc:/Brelvo/Settings/qml/BranchDetailsScreen.qml");

void saveBranchPng(QmlScreenHarness& harness, const QString& name)
{
    QVERIFY(saveScreenGrab(harness, QStringLiteral("settings"), name));
}

// Lists the visible, non-empty texts below an item, parents before children. A null or hidden root
// gives an empty list, so a contains() check on it fails instead of crashing.
QStringList branchTextsUnder(QQuickItem* root)
{
    QStringList out;
    if (!root || !root->isVisible())
        return out;
    const QVariant text = root->property("text");
    if (text.isValid() && !text.toString().isEmpty())
        out << text.toString();
    for (QQuickItem* child : root->childItems())
        out << branchTextsUnder(child);
    return out;
}

// The item must not be null, and its centre must lie inside the window, since the click is sent to
// the window at that point.
void tapBranchItem(QmlScreenHarness& harness, QQuickItem* item)
{
    const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, at);
}
}

// The branch details page offscreen over its real controllers, the map
// service played by the demo outlet's fake; grabs go to build/screens/settings.
class TestSettingsScreens : public QObject {
    Q_OBJECT

    QQuickItem* open(QmlScreenHarness& harness, BranchMapRig& rig)
    {
        // Passes raw pointers, so rig.details and rig.map must both be set by now. It does not
        // settle the page: the map tests first wait for states of their own.
        return harness.load(kBranchDetailsScreen,
            { { "controller", QVariant::fromValue(rig.details.get()) },
                { "mapController", QVariant::fromValue(rig.map.get()) } },
            { 1024, 768 });
    }

private slots:
    // The snackbar is one instance shared by the whole process, and a message from an earlier test
    // would otherwise still be there when a later one reads it.
    void init() { AppSnackbar::instance().reset(); }

    void loadingPage()
    {
        BranchMapRig rig;
        QVERIFY(rig.service.listen());
        // The controller is only constructed here, without the rig.start() used by the other
        // tests, and the page stays in its loading state.
        rig.details = std::make_unique<BranchDetailsController>(BranchMapRig::arguments());
        rig.makeMap();
        QmlScreenHarness harness;
        QVERIFY(open(harness, rig));
        harness.settle();
        QVERIFY(shownOnScreen(harness.find("branchLoading")));
        QVERIFY(branchTextsUnder(harness.find("branchLoading")).contains("Loading Details..."));
        QVERIFY(!shownOnScreen(harness.find("branchPage")));
        QVERIFY(!shownOnScreen(harness.find("branchError")));
        saveBranchPng(harness, "branch_details_loading");
    }

    void errorPage()
    {
        BranchMapRig rig;
        // The arguments hold a name but no branch id, which is what leads to the error page. The
        // name alone does not help.
        QVERIFY(rig.start(QVariantMap { { "name", "Quay" } }));
        rig.makeMap();
        QmlScreenHarness harness;
        QVERIFY(open(harness, rig));
        harness.settle();
        QVERIFY(shownOnScreen(harness.find("branchError")));
        const QStringList texts = branchTextsUnder(harness.find("branchError"));
        QVERIFY(texts.contains("Oops!"));
        QVERIFY(texts.contains("No branch ID provided"));
        QVERIFY(texts.contains("Return to Home"));
        QVERIFY(!shownOnScreen(harness.find("branchPage")));
        // The spy has to be connected before the tap, as it records only signals sent after that.
        // The first argument of the signal is the route to open.
        QSignalSpy home(rig.details.get(), &BranchDetailsController::navigationRequested);
        tapBranchItem(harness, harness.find("returnHomeButton"));
        QCOMPARE(home.size(), 1);
        QCOMPARE(home.first().first().toString(), QStringLiteral("/home"));
        saveBranchPng(harness, "branch_details_error");
    }

    void branchWithTheRoute()
    {
        BranchMapRig rig;
        QVariantMap args = BranchMapRig::arguments();
        // The coordinates go in as strings, not as numbers.
        args.insert("latitude", QLatin1String(DemoMaps::branchLatitude));
        args.insert("longitude", QLatin1String(DemoMaps::branchLongitude));
        args.insert("name", "Brelvo Demo Kitchen - Harbour St");
        QVERIFY(rig.start(args));
        // The fake service gets its answers before the map controller exists, so they are ready
        // for whatever it asks first.
        DemoMaps::seed(rig.service);
        auto source = std::make_unique<FakePositionProvider>();
        source->fix = PositionFix { QGeoCoordinate(43.059, -70.782), {} };
        rig.makeMap(std::move(source));
        QmlScreenHarness harness;
        QVERIFY(open(harness, rig));
        // The waits follow the data: the controller gets the route, the canvas then fits its
        // camera to bounds, and at last the movement ends. Projecting or grabbing any earlier
        // would measure a map still on its way.
        QTRY_COMPARE(rig.map->polylines().size(), 1);
        auto* canvas = qobject_cast<MapCanvas*>(harness.find("branchMap"));
        QVERIFY(canvas);
        QTRY_COMPARE(canvas->camera().value("kind").toString(), QStringLiteral("bounds"));
        QTRY_VERIFY(!canvas->moving());
        harness.settle();

        QVERIFY(shownOnScreen(harness.find("branchPage")));
        QCOMPARE(harness.find("branchGreeting")->property("text").toString(),
            QStringLiteral("Hey foodie! You're just <b><font color=\"#ff6f00\">2.3 km</font></b> "
                           "away from <b><font color=\"#ff6f00\">Brelvo Demo Kitchen - Harbour "
                           "St</font></b>. Why not stop by and treat yourself to something "
                           "delicious? 😋"));
        QVERIFY(shownOnScreen(harness.find("branchMapHint")));
        QCOMPARE(harness.find("locationDetailsTitle")->property("text").toString(),
            QStringLiteral("Location Details"));
        QCOMPARE(harness.find("branchHeaderTitle")->property("text").toString(),
            QStringLiteral("Brelvo Demo Kitchen - Harbour St"));
        QVERIFY(!shownOnScreen(harness.find("branchLocating")));
        QCOMPARE(canvas->markers().size(), 2);
        QCOMPARE(canvas->polylines().size(), 1);
        QCOMPARE(canvas->mapStyle().size(), 8);
        // Both points inside the map, 50 px in from its edges.
        for (const QVariant& m : canvas->markers()) {
            const QPointF at = canvas->project(
                m.toMap().value("latitude").toDouble(), m.toMap().value("longitude").toDouble());
            // The limit is 49 and not 50 to leave one pixel for rounding. On a canvas 600 wide, x
            // may run from 49 to 551.
            QVERIFY2(at.x() >= 49 && at.x() <= canvas->width() - 49 && at.y() >= 49
                    && at.y() <= canvas->height() - 49,
                qPrintable(QStringLiteral("%1,%2").arg(at.x()).arg(at.y())));
        }
        // The route is drawn in the accent colour.
        const QImage picture = harness.grab();
        // Counts samples close to #ff6f00, which is 255, 111, 0. The ranges leave room for
        // smoothed line edges, and sampling every second pixel both ways looks at about a quarter
        // of the area.
        int orange = 0;
        // Scene coordinates serve directly as pixel positions in the picture, which holds only
        // while the grab has one pixel per scene unit.
        const QRectF area = canvas->mapRectToScene(canvas->boundingRect());
        for (int y = int(area.top()); y < int(area.bottom()); y += 2)
            for (int x = int(area.left()); x < int(area.right()); x += 2) {
                const QColor c = picture.pixelColor(x, y);
                orange += c.red() > 240 && c.green() > 90 && c.green() < 130 && c.blue() < 40;
            }
        QVERIFY2(orange > 50, qPrintable(QString::number(orange)));
        saveBranchPng(harness, "branch_details_route");

        // "Navigate" opens the branch in the map service's search.
        BranchMapController::Services s;
        // Records the address instead of opening a browser, and returns true to report success. It
        // captures the rig by reference, which is fine as the rig outlives the controller below.
        s.launch = [&rig](const QUrl& url) {
            rig.launched << url;
            return true;
        };
        QList<QUrl>& launched = rig.launched;
        // A second map controller on the same branch details, with just the launch service filled
        // in. The address it builds carries the branch coordinates from the arguments, latitude
        // first.
        BranchMapController other(rig.details.get(), std::move(s));
        other.openMaps();
        QCOMPARE(launched.size(), 1);
        QCOMPARE(launched.first().toString(),
            QStringLiteral("https://www.google.com/maps/search/?api=1&query=43.0765,-70.7568"));
    }

    void branchWithoutPosition()
    {
        BranchMapRig rig;
        QVERIFY(rig.start());
        auto source = std::make_unique<FakePositionProvider>();
        // With location services off there is no position to draw a route from, so the camera
        // centres on the branch at zoom 15, with one marker and no line.
        source->serviceOn = false;
        rig.makeMap(std::move(source));
        QmlScreenHarness harness;
        QVERIFY(open(harness, rig));
        auto* canvas = qobject_cast<MapCanvas*>(harness.find("branchMap"));
        QVERIFY(canvas);
        QTRY_COMPARE(canvas->camera().value("kind").toString(), QStringLiteral("position"));
        QTRY_VERIFY(!canvas->moving());
        harness.settle();
        QCOMPARE(canvas->zoom(), 15.0);
        // The tolerance of 1e-6 degrees of latitude is about 11 cm on the ground, enough to absorb
        // floating-point error in the projection.
        QVERIFY(qAbs(canvas->centerLatitude() - 50.7989) < 1e-6);
        QCOMPARE(canvas->markers().size(), 1);
        QVERIFY(canvas->polylines().isEmpty());
        // The notice, and no progress left over the map.
        QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("Location services are disabled"));
        QVERIFY(!shownOnScreen(harness.find("branchLocating")));
        QVERIFY(shownOnScreen(harness.find("navigateButton")));
        QVERIFY(branchTextsUnder(harness.find("navigateButton")).contains("Navigate"));
        // A tap on the branch marker opens its information window.
        const QPointF pin = canvas->mapToScene(canvas->project(50.7989, -1.0912) + QPointF(0, 10));
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, pin.toPoint());
        QTRY_COMPARE(canvas->selectedMarker(), QStringLiteral("12"));
        harness.settle();
        saveBranchPng(harness, "branch_details_no_position");
    }
};

QTEST_MAIN(TestSettingsScreens)
#include "tst_settings_screens.moc"
