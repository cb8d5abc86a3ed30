/*
 * Checks the printer settings controller and the QML screen drawn from it. A ScreenRig stores
 * printers, starts a provider over them and a controller over the provider, and waits until cards
 * and kitchens have loaded. Tests then call the controller directly, or load the screen with it
 * and tap. Results are read back from the controller's cards, the provider's list and a newly
 * created PrinterStorage. Notices and connection time-outs run on the rig's clock, which a test
 * moves by hand; work left to the event loop is polled for. Tests that load the screen also
 * require that it gave no warnings.
 */
#include "DrawnContrast.h"
#include "PrinterManager.h"
#include "PrinterProvider.h"
#include "PrinterSettingsController.h"
#include "PrintingRig.h"
#include "PrintingTestSupport.h"
#include "QmlScreenHarness.h"
#include "RefusedBoxWrites.h"
#include "ScreenTheme.h"
#include "VisualItems.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

namespace {

const QUrl kScreen(QStringLiteral("qrc:/Brelvo/OrderPrint/qml/PrinterSettingsScreen.qml"));

// Two kitchens, so kitchenOptions() has three entries once the controller has put "None (All
// Orders)" in front.
ApiResponse kitchensAnswer()
{
    return ApiResponse { true, QStringLiteral("Kitchens fetched successfully"),
        QJsonArray { QJsonObject { { "name", "Bar" } }, QJsonObject { { "name", "Grill" } } } };
}

// A provider over the rig's manager, with the given printers saved and a
// kitchen list answered at once (or a failure).
struct ScreenRig {
    // The order of these three matters: members are destroyed last to first, so the controller
    // goes before the provider it points to, and the provider before the rig's manager.
    PrintingRig rig;
    std::unique_ptr<PrinterProvider> provider;
    std::unique_ptr<PrinterSettingsController> controller;

    explicit ScreenRig(const QList<ThermalPrinter>& printers, bool kitchensFail = false, bool retail = false)
    {
        // Saved before the provider exists, so that init() runs with the printers already in
        // storage.
        rig.save(printers);
        provider = std::make_unique<PrinterProvider>(rig.manager.get());
        QCoro::waitFor(provider->init());
        // The lambda is itself a coroutine, and its capture lives in the lambda object, not in the
        // coroutine's frame. The object must therefore outlive each task it starts.
        controller = std::make_unique<PrinterSettingsController>(provider.get(), retail,
            [kitchensFail]() -> QCoro::Task<ApiResponse> {
                if (kitchensFail)
                    co_return ApiResponse { false, QStringLiteral("Failed to fetch kitchens") };
                co_return kitchensAnswer();
            });
        // Both loads are finished before the constructor returns, so a test can read printers()
        // and kitchenOptions() straight away.
        QCoro::waitFor(controller->refresh());
        QCoro::waitFor(controller->loadKitchens());
    }
    // Finds a card by a linear search over the controller's list. An unknown id gives an empty
    // map, whose values read as false, 0 or an empty string.
    QVariantMap card(const QString& id) const
    {
        for (const QVariant& c : controller->printers()) {
            if (c.toMap().value("id").toString() == id)
                return c.toMap();
        }
        return {};
    }
    // Reads the provider's list, not the storage behind it. An id that is not there gives a
    // default ThermalPrinter, so its id is the field that tells a miss from a hit.
    ThermalPrinter stored(const QString& id) const
    {
        for (const ThermalPrinter& p : provider->connectedPrinters()) {
            if (p.id == id)
                return p;
        }
        return {};
    }
};

// The device name is derived from the id: "counter" becomes "counter printer". The card lookup by
// object name and the check on the disconnect question both rely on that ending. The port is kept
// as text.
ThermalPrinter printer(const QString& id, PrinterPurpose purpose, std::optional<QString> kitchen = std::nullopt,
    quint16 port = 1)
{
    return ThermalPrinter { .id = id,
        .deviceName = id + QStringLiteral(" printer"),
        .address = QStringLiteral("127.0.0.1"),
        .connectionType = PrinterConnectionType::network,
        .port = QString::number(port),
        .purpose = purpose,
        .kitchenName = kitchen };
}

// One printer for each of three purposes, with a kitchen set on the kot one only. Tests that
// really connect pass the port of their loopback device.
QList<ThermalPrinter> threePrinters(quint16 port = 1)
{
    return { printer("counter", PrinterPurpose::receipt, std::nullopt, port),
        printer("kitchen", PrinterPurpose::kot, QStringLiteral("Bar"), port),
        printer("any", PrinterPurpose::custom, std::nullopt, port) };
}

} // namespace

class TestPrinterSettingsScreen : public QObject {
    Q_OBJECT

    void show(ScreenRig& s, const QString& png)
    {
        QmlScreenHarness harness;
        QQuickItem* root = harness.load(kScreen, { { "controller", QVariant::fromValue(s.controller.get()) } },
            { 900, 1100 });
        QVERIFY2(root, qPrintable(harness.warningReport()));
        QVERIFY(harness.waitUntilAtRest());
        // A picture is written only when this variable names a directory; without it the screen is
        // still loaded and checked.
        const QString dir = qEnvironmentVariable("BRELVO_SCREEN_DIR");
        if (!dir.isEmpty())
            harness.grab().save(dir + QLatin1Char('/') + png);
        // Checked last, so that warnings raised while loading, settling and drawing all count.
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

private slots:
    // Each row is one change of one tick box. Custom stands for both boxes ticked: receipt plus
    // KOT gives custom, and custom without receipt gives kot.
    void ticksSetThePurpose_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<int>("after");
        const int R = int(PrinterPurpose::receipt), K = int(PrinterPurpose::kot),
                  C = int(PrinterPurpose::custom), B = int(PrinterPurpose::bar);
        QTest::newRow("receipt + KOT") << R << "kot" << true << C;
        QTest::newRow("custom - receipt") << C << "receipt" << false << K;
        QTest::newRow("custom - KOT") << C << "kot" << false << R;
        QTest::newRow("kot + receipt") << K << "receipt" << true << C;
        // Unticking the only ticked box changes nothing, so a printer is not left without a
        // purpose.
        QTest::newRow("only receipt unticked") << R << "receipt" << false << R;
        QTest::newRow("only KOT unticked") << K << "kot" << false << K;
        // Bar is neither of the two boxes, so ticking one replaces it instead of combining with it
        // into custom.
        QTest::newRow("bar + receipt") << B << "receipt" << true << R;
        QTest::newRow("bar + KOT") << B << "kot" << true << K;
    }
    void ticksSetThePurpose()
    {
        QFETCH(int, before);
        QFETCH(QString, type);
        QFETCH(bool, ticked);
        QFETCH(int, after);
        // The rule is a static function, so the table runs without a rig, a provider or storage.
        QCOMPARE(int(PrinterSettingsController::purposeAfterTick(PrinterPurpose(before), type, ticked)), after);
    }

    void retailOutletTypes()
    {
        for (const char* type : { "salon", "apparel", "dry_fruit_shop", "grocery_store", "electronics_store" })
            QVERIFY(PrinterSettingsController::isRetailOutlet(QLatin1String(type)));
        QVERIFY(!PrinterSettingsController::isRetailOutlet(QStringLiteral("restaurant")));
    }

    void emptyScreen()
    {
        ScreenRig s({});
        QVERIFY(s.controller->printers().isEmpty());
        show(s, QStringLiteral("printer_settings_empty.png"));
    }

    // "Add Your First Printer" opens the form, with a fresh drawer
    // controller at each opening and the previous one gone.
    void addFirstPrinterOpensTheForm()
    {
        ScreenRig s({});
        QmlScreenHarness harness;
        QQuickItem* root = harness.load(kScreen, { { "controller", QVariant::fromValue(s.controller.get()) } },
            { 900, 1100 });
        QVERIFY2(root, qPrintable(harness.warningReport()));
        // A QPointer turns null when its object is deleted, which is how the end of this test sees
        // that the old drawer controller is gone. It has to be taken before the tap replaces that
        // controller.
        QPointer<AddPrinterController> before = s.controller->addPrinterDrawer();
        QVERIFY(harness.tap(QStringLiteral("addFirstPrinter")));
        // The form's items may not exist yet right after the tap, so the lookup is repeated at
        // each poll instead of being done once.
        QVERIFY(QTest::qWaitFor(
            [&] {
                QQuickItem* connection = harness.findInWindow(QStringLiteral("connectionType"));
                return connection && connection->isVisible();
            },
            QmlScreenHarness::kCeilingMs));
        QVERIFY(harness.waitUntilAtRest());
        // The popup's own state is checked only if the lookup finds it by name. Otherwise the
        // visible connectionType item is the proof that the form opened.
        QObject* popup = harness.findInWindow(QStringLiteral("addPrinterPopup"));
        QVERIFY(!popup || popup->property("opened").toBool());
        AddPrinterController* first = s.controller->addPrinterDrawer();
        QVERIFY(first && first != before);
        // An object given to deleteLater() lives on until its deferred delete event is handled.
        // Sending those events here makes the check below independent of when the event loop would
        // get to them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!before);
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    void threePrintersWithKitchens()
    {
        ScreenRig s(threePrinters());
        QCOMPARE(s.controller->printers().size(), 3);
        QCOMPARE(s.controller->kitchenOptions(), (QStringList { "None (All Orders)", "Bar", "Grill" }));
        // Only the kot card offers a kitchen. The custom printer does not, although custom
        // includes KOT in the tick table above.
        QVERIFY(s.card("kitchen").value("showKitchen").toBool());
        QVERIFY(!s.card("any").value("showKitchen").toBool());
        QVERIFY(!s.card("counter").value("showKitchen").toBool());
        show(s, QStringLiteral("printer_settings_three.png"));
    }

    // The kitchen list stands on its own background under the software
    // renderer, in both themes, and its kitchens read on it.
    void kitchenListIsDrawnWhole_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void kitchenListIsDrawnWhole()
    {
        QFETCH(bool, dark);
        // Declared before the rig and the harness, so it is in place when the screen loads and is
        // destroyed after both.
        const ScreenTheme theme(dark);
        ScreenRig s(threePrinters());
        QmlScreenHarness harness;
        QQuickItem* root = harness.load(kScreen, { { "controller", QVariant::fromValue(s.controller.get()) } },
            { 900, 1100 });
        QVERIFY2(root, qPrintable(harness.warningReport()));
        QVERIFY(harness.waitUntilAtRest());
        QQuickItem* selector = nullptr;
        // Walks the whole visual tree and keeps the last visible match. With these printers
        // showKitchen is set on one card only, so hidden selectors must not be picked up. It is a
        // std::function because a lambda has no name by which to call itself.
        const std::function<void(QQuickItem*)> look = [&](QQuickItem* item) {
            if (item->objectName() == QLatin1String("kitchenSelector") && item->isVisible())
                selector = item;
            for (QQuickItem* child : item->childItems())
                look(child);
        };
        look(harness.window()->contentItem());
        QVERIFY(selector);
        // The list is reached through the selector's popup property and opened by name, without a
        // click. invokeMethod returns false if there is no such method, which fails the test here
        // and not later at the picture.
        QObject* list = selector->property("popup").value<QObject*>();
        QVERIFY(list && QMetaObject::invokeMethod(list, "open"));
        harness.settle();
        // Grabbed only after settling, so that the picture shows the open list and not a stage of
        // its opening.
        const QImage drawn = harness.grabAndKeep(QStringLiteral("printer_settings_kitchen_list_") + (dark ? "dark" : "light"));
        QString why;
        QVERIFY2(drawnWhole(drawn, list, &why), qPrintable(why));
        // The kitchens' text is the style's, light or dark with the
        // terminal's window; this window is the style's light one.
        if (!dark) {
            const double contrast = drawnContrast(drawn, list->property("contentItem").value<QQuickItem*>());
            QVERIFY2(contrast >= kReadableContrast, qPrintable(QString::number(contrast)));
        }
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // A failed fetch is silent: the list falls back to its one fixed entry and no notice appears.
    void kitchenFetchFailed()
    {
        ScreenRig s(threePrinters(), true);
        QCOMPARE(s.controller->kitchenOptions(), QStringList { "None (All Orders)" });
        QVERIFY(!s.controller->notice()->shown());
        show(s, QStringLiteral("printer_settings_no_kitchens.png"));
    }

    void retailOutletHasNoKotTick()
    {
        // The kitchen fetch is set to succeed here, so it is the retail flag alone that empties
        // the options and hides the kitchen on the kot card.
        ScreenRig s(threePrinters(), false, true);
        for (const QVariant& card : s.controller->printers())
            QVERIFY(!card.toMap().value("showKitchen").toBool());
        QVERIFY(s.controller->kitchenOptions() == QStringList { "None (All Orders)" });
    }

    void fieldChangesAreStored()
    {
        ScreenRig s(threePrinters());
        // change() hands over the stored printer and saves what the function returns. Ticking KOT
        // on the receipt printer makes it custom, so from here on both "counter" and "any" have
        // that purpose.
        QVERIFY(QCoro::waitFor(s.controller->change(QStringLiteral("counter"), [](ThermalPrinter p) {
            return p.copyWith({ .purpose = PrinterSettingsController::purposeAfterTick(p.purpose, "kot", true) });
        })));
        QVERIFY(s.stored("counter").purpose == PrinterPurpose::custom);
        // An empty name clears the kitchen. The setters used from here on give nothing to await,
        // so each result is polled for while the event loop runs.
        s.controller->setKitchen(QStringLiteral("kitchen"), QString());
        QTRY_VERIFY(!s.stored("kitchen").kitchenName);
        s.controller->setPrintWidth(QStringLiteral("any"), 44);
        QTRY_COMPARE(s.stored("any").charsPerLine, std::optional<int>(44));
        s.controller->setPaperSize(QStringLiteral("any"), 58);
        QTRY_VERIFY(s.stored("any").paperSize == PaperSize::mm58);
        // Changing the paper size must leave a width chosen earlier alone: 44 is still there after
        // the change to 58 mm.
        QCOMPARE(s.stored("any").charsPerLine, std::optional<int>(44));
        // A width of 48 is stored as no value at all, not as the number 48.
        s.controller->setPrintWidth(QStringLiteral("any"), 48);
        QTRY_VERIFY(!s.stored("any").charsPerLine);
        // Saved across a new storage object too.
        QVERIFY(PrinterStorage::create()->getPrinterForJob(PrinterPurpose::custom)->paperSize == PaperSize::mm58);
    }

    void saveShowsItsNoticeForThreeSeconds()
    {
        ScreenRig s(threePrinters());
        QCoro::waitFor(s.controller->saveTask(QStringLiteral("counter")));
        QVERIFY(s.controller->notice()->shown());
        QVERIFY(s.controller->notice()->success());
        QCOMPARE(s.controller->notice()->text(), QStringLiteral("Printer settings saved successfully"));
        // Tests the boundary exactly: one millisecond short of shownMs the notice still stands,
        // and at shownMs it is gone. No real time passes.
        s.rig.time.clock.advance(TimedNotice::shownMs - 1);
        QVERIFY(s.controller->notice()->shown());
        s.rig.time.clock.advance(1);
        QVERIFY(!s.controller->notice()->shown());
    }

    // Two ways to fail, a refused write and an id that matches no printer, over two entry points,
    // saveTask() and setPaperSize(). All rows must end in the same notice.
    void failedSavesSayNothingWasSaved_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("fieldChange");
        QTest::addColumn<bool>("refuseWrites");
        QTest::newRow("save, write refused") << "counter" << false << true;
        QTest::newRow("save, printer gone") << "gone" << false << false;
        QTest::newRow("paper size, write refused") << "counter" << true << true;
    }
    void failedSavesSayNothingWasSaved()
    {
        QFETCH(QString, id);
        QFETCH(bool, fieldChange);
        QFETCH(bool, refuseWrites);
        ScreenRig s(threePrinters());
        // Refused only after the rig is built, since the rig has to write its own printers first.
        if (refuseWrites)
            QVERIFY(refuseBoxWrites(BoxStore::instance(), PrinterStorage::boxName));
        // setPaperSize() returns before its save has ended, so its notice is polled for;
        // saveTask() can be awaited.
        if (fieldChange) {
            s.controller->setPaperSize(id, 58);
            QTRY_VERIFY(s.controller->notice()->shown());
        } else {
            QCoro::waitFor(s.controller->saveTask(id));
        }
        QVERIFY(s.controller->notice()->shown());
        QVERIFY(!s.controller->notice()->success());
        QCOMPARE(s.controller->notice()->text(), QStringLiteral("Failed to save printer settings"));
        // In the paper size row 58 was asked for, and the card must still say 80: a value that
        // could not be saved is not shown.
        QCOMPARE(s.card(QStringLiteral("counter")).value("paperMm").toInt(), 80);
    }

    void testPrintRunningAndDone()
    {
        // Started before the rig, because the printers are saved with the port the device got.
        LoopbackPrinter device;
        QVERIFY(device.start());
        ScreenRig s(threePrinters(device.port()));
        QVERIFY(device.stall());
        // The controller is passed as an argument and not captured: arguments are copied into the
        // coroutine's frame, while captures would die with this temporary lambda at the end of the
        // statement. The returned true only gives has_value() something to report once the print
        // is over.
        auto running = startTask([](PrinterSettingsController* c) -> QCoro::Task<bool> {
            co_await c->testPrintTask(QStringLiteral("counter"));
            co_return true;
        }(s.controller.get()));
        // The flag is already set when startTask() returns, with no event loop turn in between,
        // and it is set on the printing card alone.
        QVERIFY(s.card("counter").value("testPrinting").toBool());
        QVERIFY(!s.card("kitchen").value("testPrinting").toBool());
        show(s, QStringLiteral("printer_settings_test_print.png"));
        // The connection gives up after 5 s on the clock: the page fails with its message.
        s.rig.time.clock.advance(5000);
        QTRY_VERIFY(running->has_value());
        QVERIFY(!s.card("counter").value("testPrinting").toBool());
        QVERIFY(!s.controller->notice()->success());
        QCOMPARE(s.controller->notice()->text(), QStringLiteral("Failed to connect: Network connection failed"));
        // Those 5 s also started the page's printer discovery: its window
        // runs out, so no discovery waits when the program ends.
        QVERIFY(s.provider->isDiscovering());
        s.rig.time.clock.advance(PrinterManager::discoveryWindowMs);
        QTRY_VERIFY(!s.provider->isDiscovering());
    }

    // The cards are kept by printer id: another card's test print starting
    // and ending leaves a selector open on this card open, on the same card.
    void selectorStaysOpenWhileAnotherCardChanges()
    {
        LoopbackPrinter device;
        QVERIFY(device.start());
        ScreenRig s(threePrinters(device.port()));
        QmlScreenHarness harness;
        QQuickItem* root = harness.load(kScreen, { { "controller", QVariant::fromValue(s.controller.get()) } },
            { 900, 1600 });
        QVERIFY2(root, qPrintable(harness.warningReport()));
        QVERIFY(harness.waitUntilAtRest());
        // Guarded pointers, since the point is whether these very objects survive. A card that was
        // rebuilt would leave them null or make the later lookup return another item.
        QPointer<QQuickItem> card = harness.findInWindow(QStringLiteral("printerCard:counter printer"));
        QPointer<QQuickItem> selector = visualItem(card, QStringLiteral("paperSelector"));
        QVERIFY(selector);
        // The click is given in window coordinates, so the selector's centre is mapped out of its
        // own coordinate system first.
        const QPointF centre = selector->mapToScene(QPointF(selector->width() / 2, selector->height() / 2));
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre.toPoint());
        QVERIFY(harness.waitUntilAtRest());
        QPointer<QObject> popup = qvariant_cast<QObject*>(selector->property("popup"));
        QVERIFY(popup && popup->property("visible").toBool());

        QVERIFY(device.stall());
        auto running = startTask([](PrinterSettingsController* c) -> QCoro::Task<bool> {
            co_await c->testPrintTask(QStringLiteral("kitchen"));
            co_return true;
        }(s.controller.get()));
        // Lets the screen take up the changed card list before the open selector is looked at
        // again.
        harness.settle();
        QVERIFY(s.card("kitchen").value("testPrinting").toBool());
        QVERIFY(selector && popup && popup->property("visible").toBool());
        QCOMPARE(harness.findInWindow(QStringLiteral("printerCard:counter printer")), card.data());

        // Ends the stalled print, which changes the other card a second time; the selector has to
        // survive that change as well.
        s.rig.time.clock.advance(5000);
        QTRY_VERIFY(running->has_value());
        harness.settle();
        QVERIFY(selector && popup && popup->property("visible").toBool());
        // Runs out the discovery that the 5 s started, as in the test above.
        s.rig.time.clock.advance(PrinterManager::discoveryWindowMs);
        QTRY_VERIFY(!s.provider->isDiscovering());
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
        // Closed before the screen goes: a combo box torn down with its list
        // open runs its exit transition over objects already gone.
        QMetaObject::invokeMethod(popup, "close");
        // The popup stays visible while its exit transition runs, so the test waits here before
        // the screen is torn down.
        QTRY_VERIFY(!popup->property("visible").toBool());
    }

    // "Disconnect" on a card asks first: the printer stays until the
    // question is answered, and goes only on "Disconnect".
    void disconnectAsksFirst_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("left");
        QTest::newRow("confirmed") << "disconnectConfirm" << 2;
        QTest::newRow("cancelled") << "disconnectCancel" << 3;
    }
    void disconnectAsksFirst()
    {
        QFETCH(QString, answer);
        QFETCH(int, left);
        ScreenRig s(threePrinters());
        QmlScreenHarness harness;
        QQuickItem* root = harness.load(kScreen, { { "controller", QVariant::fromValue(s.controller.get()) } },
            { 900, 1100 });
        QVERIFY2(root, qPrintable(harness.warningReport()));
        // The tap does not say which card it meets. The test therefore asks the controller for the
        // name and checks only the ending that printer() gives every name.
        QVERIFY(harness.tap(QStringLiteral("disconnectPrinter")));
        harness.settle();
        // Storage and cards are both still complete at this point; the tap has only raised the
        // question.
        QCOMPARE(PrinterStorage::create()->getConnectedPrinters().size(), 3);
        QCOMPARE(s.controller->printers().size(), 3);
        const QQuickItem* message = harness.findInWindow(QStringLiteral("disconnectMessage"));
        QVERIFY(message && message->isVisible());
        const QString asked = s.controller->removalName();
        QVERIFY(asked.endsWith(QLatin1String(" printer")));
        QVERIFY2(message->property("text").toString().contains(asked), qPrintable(message->property("text").toString()));
        harness.grabAndKeep(QStringLiteral("printer_settings_disconnect_question"));

        QVERIFY(harness.tap(answer));
        // Removal after "Disconnect" takes some event loop turns, hence the polling. After a
        // cancel the count is 3 from the start and this passes at once.
        QTRY_COMPARE(s.controller->printers().size(), left);
        QCOMPARE(PrinterStorage::create()->getConnectedPrinters().size(), left);
        // Either answer must clear the pending removal.
        QVERIFY(s.controller->removalId().isEmpty());
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // disconnectTask() removes at once, without the question, and a successful removal shows no
    // notice.
    void disconnectRemovesTheCard()
    {
        ScreenRig s(threePrinters());
        QCoro::waitFor(s.controller->disconnectTask(QStringLiteral("kitchen")));
        QCOMPARE(s.controller->printers().size(), 2);
        QCOMPARE(PrinterStorage::create()->getConnectedPrinters().size(), 2);
        QVERIFY(!s.controller->notice()->shown());
    }
};

// The Q_OBJECT class is declared in a .cpp, so its moc file has to be included after it, or the
// program does not link.
QTEST_MAIN(TestPrinterSettingsScreen)
#include "tst_printer_settings_screen.moc"
