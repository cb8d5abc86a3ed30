/*
 * Runs the weight panel controller, the scale controller and their QML pages against a real cart,
 * a clock moved by hand and, where socat is installed, a serial pair that plays the scale. init()
 * sets up the shared terminal, clock, registered cart and recording state, and cleanup() takes
 * them down. The panels reach the outside through the callbacks from services(), which note what
 * was asked of them. Controller waits run on the manual clock, so a test has to advance it while
 * it waits for a connection or a reading. Screen tests load a page, let it settle, then read items
 * by object name and save pictures.
 */
#include "AppConfig.h"
#include "AppSnackbar.h"
#include "CartController.h"
#include "Clock.h"
#include "Preferences.h"
#include "QmlScreenHarness.h"
#include "ScaleController.h"
#include "SerialPair.h"
#include "ServiceRegistry.h"
#include "SignedOutTerminal.h"
#include "ScreenTheme.h"
#include "TC.h"
#include "VisualItems.h"
#include "WeightProductPanelController.h"

#include <QDir>
#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>
#include <qcoro/qcorosignal.h>
#include <QtTest>

namespace {
// The price is per whole unit: "480.00" with "kg" makes 250 typed grams cost 0.25 x 480 = 120.00.
// An empty unit leaves the field at its default instead of storing an empty string.
Product weightScreensProduct(const QString& unit, const QString& price)
{
    Product p;
    // Numeric text, because the availability callback takes the id as a qint64; the add test
    // expects to see 21 there.
    p.id = QStringLiteral("21");
    p.name = QStringLiteral("Basmati Rice");
    p.status = QStringLiteral("5");
    p.flatPrice = price;
    if (!unit.isEmpty())
        p.unit = unit;
    return p;
}

QString weightScreensPngDir()
{
    // Falls back to the temporary directory when the variable is unset. The result of mkpath is
    // not looked at, so a directory that cannot be made shows up as a failed save in the test that
    // uses it.
    const QString dir = qEnvironmentVariable("BRELVO_BINARY_DIR", QDir::tempPath()) + "/screens/peripherals";
    QDir().mkpath(dir);
    return dir;
}

// The availability answers, held until the test lets them go.
struct WeightScreensHeldCheck : QObject {
    Q_OBJECT
public:
    // Item id and quantity of the calls made, in call order.
    QList<std::pair<qint64, int>> asked;
    // While true, a new check suspends until released() is emitted. Set it before the call that
    // should wait, as it is read once at the start.
    bool hold = false;
signals:
    // Wakes the checks already waiting; an emission with nobody waiting is not remembered.
    void released();
};
}

// The weight capture panel over a real cart and the scale, and the scale's
// settings page, loaded as the terminal shows them.
class TestWeightScreens : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedOutTerminal> terminal;
    // Installed as the global clock in init(), so it must stay alive until cleanup() has cleared
    // that pointer.
    std::unique_ptr<ManualClock> clock;
    // Borrowed from the service registry; not to be used once cleanup() has reset the registry.
    CartController* cart = nullptr;
    WeightScreensHeldCheck check;
    int weightScreenOpened = 0;

    // The callbacks capture the fixture and not the cart itself, so they look up the cart pointer
    // when they are called.
    WeightPanelServices services()
    {
        WeightPanelServices s;
        // A coroutine lambda keeps its captures in the closure, not in the coroutine frame. A
        // capture used after the co_await would therefore need the closure to be still alive; here
        // nothing is read after it.
        s.checkAvailability = [this](qint64 itemId, int quantity) -> QCoro::Task<QString> {
            // Noted before any wait, so a held call is already in the list while it is suspended.
            check.asked.append({ itemId, quantity });
            if (check.hold)
                co_await qCoro(&check, &WeightScreensHeldCheck::released);
            // The answer is a refusal in all cases, which lets the add test show that the line
            // reaches the cart anyway.
            co_return QStringLiteral("🚫 Item cannot be added: Out of stock");
        };
        s.cartQuantity = [this](const QString& id) { return cart->getItemQuantity(id); };
        s.addToCart = [this](const Product& p, const QJsonObject& map, const QString& price) {
            cart->addToCartWithCustomizations(p, map, price);
        };
        // Counted instead of opening anything, so a test can check that the panel asked for the
        // screen.
        s.openWeightScreen = [this] { ++weightScreenOpened; };
        return s;
    }

    // Moves the clock in steps of 50 ms until the task is done, for at most 2000 steps, that is
    // 100 seconds of clock time, so a stuck task ends in a failure and not a hang. The steps are
    // small so that a chain of short waits can run one after another. QVERIFY returns from this
    // helper, not from the calling test.
    template <typename T>
    void runOnClock(QCoro::Task<T> task)
    {
        for (int step = 0; !task.isReady() && step < 2000; ++step)
            clock->advance(50);
        QVERIFY(task.isReady());
    }

private slots:
    // Qt Quick Controls fixes its style when the first controls are loaded, so this has to run
    // before any test loads a page.
    void initTestCase() { QmlScreenHarness::useMaterialStyle(); }

    // The clock is installed before the cart is built, so any time the cart reads is the fixed
    // one. The snackbar, the check record and the counter outlive a single test and are cleared
    // here, or a message or count from the test before could satisfy the next one.
    void init()
    {
        terminal = std::make_unique<SignedOutTerminal>();
        clock = std::make_unique<ManualClock>(QDateTime(QDate(2026, 3, 2), QTime(14, 7, 9)));
        Clock::setInstance(clock.get());
        cart = ServiceRegistry::instance().put<CartController>(new CartController);
        AppSnackbar::instance().reset();
        check.asked.clear();
        check.hold = false;
        weightScreenOpened = 0;
    }
    // Runs in the reverse order of init(): the registry is emptied while the clock is still
    // installed, and the global clock pointer is cleared before the clock it points to is freed.
    void cleanup()
    {
        ServiceRegistry::instance().reset();
        Clock::setInstance(nullptr);
        clock.reset();
        terminal.reset();
    }

    // Grams and millilitres are divided by 1000 before they meet the price: 250 g gives 0.25 x 480
    // = 120.00. Whole weights are shown without decimals, others with two.
    void pricing_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("weight");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("helper");
        QTest::addColumn<QString>("hint");
        QTest::newRow("kg product, 250 typed") << "kg" << "480.00" << "250" << 250.0 << "120.00" << "250 grams"
                                               << "Enter weight in grams (Priced per kilograms)" << "e.g., 200, 250, 500";
        // Text that is not a number counts as weight 0, so the total is 0.00 and the weight is
        // shown as a dash.
        QTest::newRow("two points read as 0") << "kg" << "480.00" << "1.2.3" << 0.0 << "0.00" << "-"
                                              << "Enter weight in grams (Priced per kilograms)" << "e.g., 200, 250, 500";
        // The fraction is kept in the price: 0.0125 x 480 = 6.00.
        QTest::newRow("a fraction of a gram") << "kg" << "480.00" << "12.5" << 12.5 << "6.00" << "12.50 grams"
                                              << "Enter weight in grams (Priced per kilograms)" << "e.g., 200, 250, 500";
        // 750 ml is 0.75 l, and 0.75 x 200 = 150.00.
        QTest::newRow("litre product") << "l" << "200" << "750" << 750.0 << "150.00" << "750 milliliters"
                                       << "Enter weight in milliliters (Priced per liters)" << "e.g., 250, 500, 1000";
        // Pieces have no smaller unit to type in, so nothing is divided: 3 x 15 = 45.00. The
        // helper leaves out the "Priced per" part and the hint is the general one.
        QTest::newRow("pieces priced directly") << "pc" << "15" << "3" << 3.0 << "45.00" << "3 pieces"
                                                << "Enter weight in pieces" << "Enter weight value";
    }
    void pricing()
    {
        QFETCH(QString, unit);
        QFETCH(QString, price);
        QFETCH(QString, typed);
        // Built without a scale, so the typed text is the one source of the weight.
        WeightProductPanelController panel(weightScreensProduct(unit, price), services());
        panel.setFieldText(typed);
        QTEST(panel.weight(), "weight");
        // Taken from the configuration, so the expected totals hold whatever currency is set.
        const QString symbol = AppConfig::currencySymbol();
        QFETCH(QString, total);
        QCOMPARE(panel.totalText(), symbol + total);
        QCOMPARE(panel.addText(), QStringLiteral("Add to Cart - ") + symbol + total);
        QTEST(panel.weightShown(), "shown");
        QTEST(panel.helperText(), "helper");
        QTEST(panel.hintText(), "hint");
    }

    // A quick choice is written into the field like typed text, and the choice equal to the field
    // is the one marked selected.
    void quickChoices()
    {
        WeightProductPanelController panel(weightScreensProduct("kg", "480.00"), services());
        QCOMPARE(panel.flatPriceText(), AppConfig::currencySymbol() + QStringLiteral("480.00 per kilograms"));
        panel.quickSelect(500);
        QCOMPARE(panel.fieldText(), QStringLiteral("500"));
        const QVariantList choices = panel.quickChoices();
        // The choices are folded into strings such as "500g=240.00*", the star marking the
        // selected one, so a single comparison covers labels, prices, order and selection. The
        // prices follow from 480 per kg: 0.25, 0.5 and 1 kg give 120, 240 and 480.
        QStringList shown;
        for (const QVariant& c : choices) {
            const QVariantMap m = c.toMap();
            shown << m.value("label").toString() + "=" + m.value("priceText").toString().remove(AppConfig::currencySymbol())
                    + (m.value("selected").toBool() ? "*" : "");
        }
        QCOMPARE(shown, (QStringList { "250g=120.00", "500g=240.00*", "1kg=480.00" }));
    }

    // At most three decimals are kept and trailing zeros are dropped: 1.5 stays "1.5" and 0.12345
    // becomes "0.123".
    void weightInfoNumber_data()
    {
        QTest::addColumn<double>("weight");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 250.0 << "250";
        QTest::newRow("a quarter") << 0.25 << "0.25";
        QTest::newRow("one and a half") << 1.5 << "1.5";
        QTest::newRow("three decimals at most") << 0.12345 << "0.123";
    }
    void weightInfoNumber()
    {
        QFETCH(double, weight);
        QTEST(WeightProductPanelController::weightInfoNumber(weight), "text");
    }

    // The line carries the weight in kilograms and the typed grams; a
    // refused availability answer does not stop it; one press adds one line.
    void addsOneLineWhateverTheAnswer()
    {
        WeightProductPanelController panel(weightScreensProduct("kg", "480.00"), services());
        // Watches from before the first press, so the count at the end also covers the refused
        // press, which must not close the panel.
        QSignalSpy closed(&panel, &WeightProductPanelController::closed);
        // This text reads as weight 0, so add() stops with the snackbar message before it asks for
        // availability or touches the cart.
        panel.setFieldText(QStringLiteral("1.2.3"));
        panel.add();
        QCOMPARE(AppSnackbar::instance().message(), WeightProductPanelController::invalidWeightText);
        QCOMPARE(cart->lineCount(), 0);
        QVERIFY(check.asked.isEmpty());

        // The same product is already in the cart at 2 kg for 2 x 480 = 960.00. The new weight
        // must become a line of its own and not merge, hence the count of 2 further down.
        cart->addToCartWithCustomizations(weightScreensProduct("kg", "480.00"), { { "weight", 2.0 } }, QStringLiteral("960.00"));
        panel.setFieldText(QStringLiteral("250.4"));
        panel.setFieldText(QStringLiteral("250"));
        // Set before the add starts, so that the task is still suspended in the check when
        // checking() is read and the second press comes.
        check.hold = true;
        auto first = panel.addTask();
        QVERIFY(panel.checking());
        panel.add(); // the button rests while the back office answers
        emit check.released();
        QTRY_VERIFY(first.isReady());
        // A single pair proves that the second press asked nothing.
        QCOMPARE(check.asked, (QList<std::pair<qint64, int>> { { 21, 251 } }));
        QCOMPARE(cart->lineCount(), 2);
        const CartItem& line = cart->items().last();
        // The 250 typed grams are stored as 250 / 1000 = 0.25 in the product's own unit, while
        // weight_info keeps the text in grams. The line's flatPrice is the price of the whole
        // portion, 0.25 x 480, not the price per kg.
        QCOMPARE(line.customizations.value("weight").toDouble(), 0.25);
        QCOMPARE(line.customizations.value("weight_info").toString(), QStringLiteral("250 grams"));
        QCOMPARE(line.customizations.value("unit").toString(), QStringLiteral("kg"));
        QCOMPARE(line.flatPrice, QStringLiteral("120.00"));
        QCOMPARE(closed.size(), 1);
    }

    // Readings of a connected scale fill the panel; a reading of 0 keeps the
    // weight. The panel connects the saved scale and disconnects only what it connected.
    void scaleFillsThePanel()
    {
        if (!SerialPair::available())
            QSKIP("socat is not installed (scripts/install-deps)");
        SerialPair pair;
        QVERIFY(pair.start());
        // opened() takes the port to connect from this preference, so it must be stored before the
        // panel opens.
        QVERIFY(Preferences::instance().setString(ScaleController::savedPortKey, pair.scaleEnd()));
        ScaleController scale;
        // The lister refers to the pair, which is declared before the scale and so outlives it.
        scale.setPortLister([&pair](ScaleController&) -> QCoro::Task<QStringList> { co_return QStringList { pair.scaleEnd() }; });
        {
            WeightProductPanelController panel(weightScreensProduct("kg", "480.00"), services(), &scale);
            QVERIFY(!panel.scaleConnected());
            // A weight other than 0, so that the reading of 0 below has something it could wrongly
            // overwrite.
            panel.setFieldText(QStringLiteral("250"));
            panel.opened();
            // The comma expression advances the clock on each retry and then tests the connection,
            // while QTRY_VERIFY runs the event loop in between. Both are needed: the connection
            // waits on the clock and on real serial events.
            QTRY_VERIFY((clock->advance(50), scale.isConnected()));
            QVERIFY(panel.scaleConnected());
            QVERIFY(pair.send("ST,GS,+0000.000kg\r\n"));
            // Waits until the scale itself shows 0, so the field is compared after the reading has
            // arrived and not before.
            QTRY_VERIFY((clock->advance(ScaleController::readPeriodMs), scale.weightText() == QLatin1String("0")));
            QCOMPARE(panel.fieldText(), QStringLiteral("250"));
            QVERIFY(pair.send("ST,GS,+0000.300kg\r\n"));
            // 0.300 kg on the wire fills the field with 300 grams, and 0.3 x 480 = 144.00.
            QTRY_VERIFY((clock->advance(ScaleController::readPeriodMs), panel.fieldText() == QLatin1String("300")));
            QCOMPARE(panel.totalText(), AppConfig::currencySymbol() + QStringLiteral("144.00"));
            QCOMPARE(panel.scaleWeightText(), QStringLiteral("300 grams"));
            panel.close();
            // Runs the disconnect to its end, so the second half starts with the port closed.
            runOnClock(scale.disconnectDeviceTask());
            QVERIFY(!scale.isConnected());
        }
        // This time the test makes the connection before a panel exists, so closing the panel has
        // to leave it open.
        scale.connectDevice();
        QTRY_VERIFY((clock->advance(50), scale.isConnected()));
        {
            WeightProductPanelController panel(weightScreensProduct("kg", "480.00"), services(), &scale);
            panel.opened();
            panel.close();
        }
        // Gives a disconnect started by the panel the time to take effect before the connection is
        // checked.
        clock->advance(500);
        QVERIFY(scale.isConnected());
        runOnClock(scale.disconnectDeviceTask());
    }

    void panelScreens_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("png");
        QTest::newRow("empty") << "" << "weight-panel-empty.png";
        QTest::newRow("typed") << "250" << "weight-panel-typed.png";
    }
    void panelScreens()
    {
        QFETCH(QString, typed);
        QFETCH(QString, png);
        ScaleController scale;
        // The panel is declared before the harness, so the page is torn down first and its
        // bindings do not outlive their controller.
        auto panelOwner = std::make_unique<WeightProductPanelController>(weightScreensProduct("kg", "480.00"), services(), &scale);
        WeightProductPanelController* panel = panelOwner.get();
        QmlScreenHarness harness;
        QVERIFY2(harness.load(QUrl(QStringLiteral("qrc:/Brelvo/Peripherals/qml/WeightProductPanel.qml")),
                     { { "controller", QVariant::fromValue(panel) } }, { 448, 800 }),
            qPrintable(harness.warningReport()));
        // Set after loading, so the page has to follow the controller's change and not just its
        // first value.
        if (!typed.isEmpty())
            panel->setFieldText(typed);
        harness.settle();
        QCOMPARE(harness.findInWindow("weightPanelScaleStatus")->property("text").toString(), QStringLiteral("Scale Not Connected"));
        QVERIFY(harness.findInWindow("weightPanelConnect")->isVisible());
        QCOMPARE(harness.findInWindow("weightPanelField")->property("placeholderText").toString(), QStringLiteral("e.g., 200, 250, 500"));
        QCOMPARE(harness.findInWindow("weightPanelAdd")->property("text").toString(), panel->addText());
        QVERIFY(harness.findInWindow("quickSelect250g"));
        QVERIFY(harness.grab().save(weightScreensPngDir() + "/" + png));
        // Emits the button's own signal, which needs no pointer position. It must ask for the
        // weight screen once and close the panel.
        QMetaObject::invokeMethod(harness.findInWindow("weightPanelConnect"), "clicked");
        QCOMPARE(weightScreenOpened, 1);
        QVERIFY(panel->isClosed());
    }

    void panelWithTheScaleConnected()
    {
        if (!SerialPair::available())
            QSKIP("socat is not installed (scripts/install-deps)");
        SerialPair pair;
        QVERIFY(pair.start());
        ScaleController scale;
        scale.setPortLister([&pair](ScaleController&) -> QCoro::Task<QStringList> { co_return QStringList { pair.scaleEnd() }; });
        // The device list has to be filled first, as selectDevice(0) picks from it by index.
        runOnClock(scale.refreshDevicesTask());
        scale.selectDevice(0);
        runOnClock(scale.connectDeviceTask());
        QVERIFY(pair.send("ST,GS,+0000.425kg\r\n"));
        QTRY_VERIFY((clock->advance(ScaleController::readPeriodMs), scale.weightText() == QLatin1String("425")));
        // Built after the reading arrived and with no other sent, so 425 in the field shows that
        // the panel takes the weight the scale already holds.
        auto panelOwner = std::make_unique<WeightProductPanelController>(weightScreensProduct("kg", "480.00"), services(), &scale);
        WeightProductPanelController* panel = panelOwner.get();
        QmlScreenHarness harness;
        QVERIFY2(harness.load(QUrl(QStringLiteral("qrc:/Brelvo/Peripherals/qml/WeightProductPanel.qml")),
                     { { "controller", QVariant::fromValue(panel) } }, { 448, 800 }),
            qPrintable(harness.warningReport()));
        harness.settle();
        QCOMPARE(harness.findInWindow("weightPanelScaleStatus")->property("text").toString(), QStringLiteral("Scale Connected"));
        QVERIFY(!harness.findInWindow("weightPanelConnect")->isVisible());
        QCOMPARE(harness.findInWindow("weightPanelField")->property("text").toString(), QStringLiteral("425"));
        QVERIFY(harness.grab().save(weightScreensPngDir() + "/weight-panel-scale.png"));
        panel->close();
        QVERIFY(scale.isConnected()); // it was connected before the panel opened
        runOnClock(scale.disconnectDeviceTask());
    }

    // The settings page and the panel take the theme's colours, and their
    // switches and fields the brand accent, in the Material style.
    void scaleScreensFollowTheTheme_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void scaleScreensFollowTheTheme()
    {
        QFETCH(bool, dark);
        // Declared first, so it outlives both pages and their harnesses.
        const ScreenTheme theme(dark);
        const auto near = &QmlScreenHarness::sameColour;
        const QString suffix = dark ? "-dark" : "-light";
        ScaleController scale;
        // Turns the auto connect switch on before the page loads; the accent is looked for on a
        // checked switch.
        scale.setAutoConnect(true);
        {
            QmlScreenHarness harness;
            QQuickItem* page = harness.load(QUrl(QStringLiteral("qrc:/Brelvo/Peripherals/qml/WeightScaleReaderView.qml")),
                { { "controller", QVariant::fromValue(&scale) } }, { 1366, 768 });
            QVERIFY2(page, qPrintable(harness.warningReport()));
            harness.settle();
            const QImage shot = harness.grabAndKeep("weight-screen" + suffix);
            // Sampled 4 pixels from the left edge, where the bare page background is expected.
            const QColor background = QmlScreenHarness::colourAt(shot, page, { 4, 200 });
            QVERIFY2(near(background, TC::page()), qPrintable(background.name()));
            // The checked switch's track: the brand accent at half strength over
            // its row, never Material's pink.
            QQuickItem* row = harness.findInWindow("scaleAutoConnectRow");
            QQuickItem* toggle = harness.findInWindow("scaleAutoConnectRowSwitch");
            QVERIFY(row && toggle && toggle->property("checked").toBool());
            auto* indicator = toggle->property("indicator").value<QQuickItem*>();
            QVERIFY(indicator);
            // The row's colour beside the switch, needed because the track is see-through and its
            // final colour depends on what lies below.
            const QColor under = QmlScreenHarness::colourAt(shot, row, { 6, row->height() / 2 });
            const QColor accent("#FF6F00");
            const QColor track = QmlScreenHarness::colourAt(shot, indicator, { indicator->width() / 2, indicator->height() / 2 });
            // Half strength is the average of the two colours per channel: over white, (255, 111,
            // 0) gives (255, 183, 127).
            const QColor expected((accent.red() + under.red()) / 2, (accent.green() + under.green()) / 2,
                (accent.blue() + under.blue()) / 2);
            QVERIFY2(near(track, expected), qPrintable(track.name() + " over " + under.name()));
        }
        auto panelOwner = std::make_unique<WeightProductPanelController>(weightScreensProduct("kg", "480.00"), services(), &scale);
        QmlScreenHarness harness;
        QQuickItem* panel = harness.load(QUrl(QStringLiteral("qrc:/Brelvo/Peripherals/qml/WeightProductPanel.qml")),
            { { "controller", QVariant::fromValue(panelOwner.get()) } }, { 448, 768 });
        QVERIFY2(panel, qPrintable(harness.warningReport()));
        harness.settle();
        const QImage shot = harness.grabAndKeep("weight-panel" + suffix);
        const QColor card = QmlScreenHarness::colourAt(shot, panel, { panel->width() / 2, 8 });
        QVERIFY2(near(card, TC::card()), qPrintable(card.name()));
        panelOwner->close();
    }

    // A line logged is one row more on top: the rows shown keep their
    // delegates, also when the oldest line drops off the end.
    void logLineKeepsShownRows_data()
    {
        QTest::addColumn<int>("lines");
        QTest::newRow("a few lines") << 3;
        // The log is at its limit here, so the added line pushes the oldest one out.
        QTest::newRow("a full log") << ScaleController::maxLogLines;
    }
    void logLineKeepsShownRows()
    {
        QFETCH(int, lines);
        ScaleController scale;
        QmlScreenHarness harness;
        QVERIFY2(harness.load(QUrl(QStringLiteral("qrc:/Brelvo/Peripherals/qml/WeightScaleReaderView.qml")),
                     { { "controller", QVariant::fromValue(&scale) } }, { 1280, 800 }),
            qPrintable(harness.warningReport()));
        scale.clearLogs();
        // Starts at 1 because the cleared log is taken to hold one entry already: with 3 lines,
        // that entry, two logged here and the one added later make the expected 4.
        for (int i = 1; i < lines; ++i)
            scale.log(QStringLiteral("Line %1").arg(i));
        harness.settle();
        QQuickItem* list = harness.findInWindow("scaleLogList");
        QVERIFY(list);
        const auto rowOf = [list](const QString& message) { return visualItemWith(list, "row", "message", message); };
        const QString newest = QStringLiteral("Line %1").arg(lines - 1);
        const QString before = QStringLiteral("Line %1").arg(lines - 2);
        // A QPointer turns null when its item is destroyed, so the checks after the new line catch
        // a delegate that was rebuilt, even if an equal one took its place.
        const QPointer<QQuickItem> top = rowOf(newest);
        const QPointer<QQuickItem> next = rowOf(before);
        QVERIFY(top && next);
        scale.log(QStringLiteral("Scale settings saved successfully"), ScaleLogEntry::Type::Success);
        QCOMPARE(scale.logEntries().size(), std::min(lines + 1, int(ScaleController::maxLogLines)));
        harness.settle();
        QVERIFY(top && next);
        QCOMPARE(rowOf(newest), top.data());
        QCOMPARE(rowOf(before), next.data());
        QQuickItem* added = rowOf(QStringLiteral("Scale settings saved successfully"));
        QVERIFY(added);
        // A smaller y means the new row sits above the one that was on top.
        QVERIFY(added->y() < top->y());
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    void readerPage()
    {
        if (!SerialPair::available())
            QSKIP("socat is not installed (scripts/install-deps)");
        SerialPair pair;
        QVERIFY(pair.start());
        ScaleController scale;
        // The lister reads this list by reference, so assigning it anew changes what the next
        // refresh finds, as plugging in a device would.
        QStringList ports;
        scale.setPortLister([&ports](ScaleController&) -> QCoro::Task<QStringList> { co_return ports; });
        QmlScreenHarness harness;
        QVERIFY2(harness.load(QUrl(QStringLiteral("qrc:/Brelvo/Peripherals/qml/WeightScaleReaderView.qml")),
                     { { "controller", QVariant::fromValue(&scale) } }, { 1280, 800 }),
            qPrintable(harness.warningReport()));
        harness.settle();
        // No devices before a scan.
        QQuickItem* devices = harness.findInWindow("scaleDeviceBox");
        QCOMPARE(devices->property("displayText").toString(), QStringLiteral("No devices found"));
        QQuickItem* connect = harness.findInWindow("scaleConnectButton");
        QCOMPARE(connect->property("text").toString(), QStringLiteral("Connect"));
        QVERIFY(!connect->isEnabled());
        QVERIFY(!harness.findInWindow("scaleTareButton")->isEnabled());
        QCOMPARE(harness.findInWindow("scaleStatusBadge")->property("text").toString(), QStringLiteral("Disconnected"));
        QVERIFY(harness.grab().save(weightScreensPngDir() + "/weight-screen-no-devices.png"));

        // A rate chosen and left is not stored.
        QQuickItem* baud = harness.findInWindow("scaleBaudBox");
        QCOMPARE(baud->property("count").toInt(), 7);
        QCOMPARE(baud->property("currentText").toString(), QStringLiteral("9600"));
        // Emits the signal a user's choice would send; index 3 in the box is 19200. The preference
        // must stay unset here and is found stored once the scale is connected.
        QMetaObject::invokeMethod(baud, "activated", Q_ARG(int, 3));
        QCOMPARE(scale.baudRate(), 19200);
        QVERIFY(!Preferences::instance().contains(ScaleController::baudRateKey));

        // A missing port: the error dialog.
        ports = QStringList { QDir::tempPath() + "/brelvo-no-such-scale-port" };
        runOnClock(scale.refreshDevicesTask());
        QCOMPARE(devices->property("displayText").toString(), QStringLiteral("Select Device"));
        QMetaObject::invokeMethod(devices, "activated", Q_ARG(int, 0));
        QVERIFY(connect->isEnabled());
        QMetaObject::invokeMethod(connect, "clicked");
        QTRY_VERIFY((clock->advance(50), !scale.errorDialogMessage().isEmpty()));
        QQuickItem* dialogText = nullptr;
        // The dialog may not exist yet, so the lookup is repeated until it is found and visible.
        QTRY_VERIFY((dialogText = harness.findInWindow("scaleErrorMessage")) && dialogText->isVisible());
        QVERIFY(dialogText->property("text").toString().startsWith("Unable to connect to the scale.\nPossible reasons:"));
        harness.settle();
        QVERIFY(harness.grab().save(weightScreensPngDir() + "/weight-screen-error.png"));
        QMetaObject::invokeMethod(harness.findInWindow("scaleErrorOk"), "clicked");
        QTRY_VERIFY(scale.errorDialogMessage().isEmpty());

        // Connected: selectors locked, "Disconnect", tare on, the live weight.
        ports = QStringList { pair.scaleEnd() };
        runOnClock(scale.refreshDevicesTask());
        // The device is chosen again, since the refresh has replaced the list the earlier choice
        // came from.
        QMetaObject::invokeMethod(devices, "activated", Q_ARG(int, 0));
        QCOMPARE(devices->property("displayText").toString(), pair.scaleEnd() + " (COM Port)");
        QMetaObject::invokeMethod(connect, "clicked");
        QTRY_VERIFY((clock->advance(50), scale.isConnected()));
        QCOMPARE(Preferences::instance().getInt(ScaleController::baudRateKey), 19200);
        QVERIFY(pair.send("ST,GS,+0001.250kg\r\n"));
        // 1.250 kg is held as 1250 grams in weightText, while the page shows it in kilograms with
        // three decimals.
        QTRY_VERIFY((clock->advance(ScaleController::readPeriodMs), scale.weightText() == QLatin1String("1250")));
        harness.settle();
        QCOMPARE(connect->property("text").toString(), QStringLiteral("Disconnect"));
        QVERIFY(!devices->isEnabled());
        QVERIFY(!baud->isEnabled());
        QVERIFY(harness.findInWindow("scaleTareButton")->isEnabled());
        QCOMPARE(harness.findInWindow("scaleDisplayWeight")->property("text").toString(), QStringLiteral("1.250 kg"));
        QCOMPARE(harness.findInWindow("scaleStatusBadge")->property("text").toString(), QStringLiteral("Connected"));
        QVERIFY(harness.grab().save(weightScreensPngDir() + "/weight-screen-connected.png"));
        runOnClock(scale.disconnectDeviceTask());
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }
};

// The moc include below is needed because the Q_OBJECT classes are defined in this .cpp and not in
// a header.
QTEST_MAIN(TestWeightScreens)
#include "tst_weight_screens.moc"
