// KOT firing (F5): which lines go, the order made online or locally, one
// numbered KOT per kitchen on loopback printers, print records, what is
// marked as sent, and the cashier's messages.
#include "AppSnackbar.h"
#include "KitchenTestKit.h"
#include "KotSelection.h"
#include "OfflineTokens.h"

namespace {
// Day part of the expected KOT numbers, as in KOT-003-<day>-001. It is taken from the fixed start
// of the test clock, not from the machine's date, so the expectation holds on any day.
QString today()
{
    return paymentTestStart().date().toString("yyyyMMdd");
}
}

// Most tests go through handleFireKOT or handleDineInProgressiveKOT on a KitchenFixture. Some
// print to loopback printers and read the paper text; others swap printKots for a lambda that
// records its arguments and reports success, which keeps sockets out of tests about numbering,
// copies or binding. Results are then read from the stored orders, the line tracking, the recorded
// requests and the snackbar.
class TestKotFiring : public QObject {
    Q_OBJECT

private slots:
    // Clears the shared snackbar, which matters most where a test expects no message at all.
    void init() { AppSnackbar::instance().reset(); }

    void lineSelection_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("kitchen");
        QTest::addColumn<int>("stored"); // -1: nothing stored
        QTest::addColumn<double>("fired"); // -1: untracked
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("sent"); // -1: the line does not go
        QTest::addColumn<qint64>("itemId");
        // Three in the cart less two already fired leaves one to send.
        QTest::newRow("added quantity of a sent line")
            << "17" << 1 << 1 << 2.0 << 3.0 << 1.0 << 17LL;
        // The line's own mark says sent, but with no stored status and no tracked quantity there
        // is nothing to subtract, so the full 3 go.
        QTest::newRow("sent elsewhere, nothing stored or tracked")
            << "17" << 1 << -1 << -1.0 << 3.0 << 3.0 << 17LL;
        // The tracked 1 is not subtracted while the line itself is unmarked: all 3 go, not 2.
        QTest::newRow("not sent, tracked lower") << "17" << 0 << 1 << 1.0 << 3.0 << 3.0 << 17LL;
        // Three fired out of three leaves nothing, so the line is dropped from the selection.
        QTest::newRow("confirmed") << "17" << 1 << 1 << 3.0 << 3.0 << -1.0 << 17LL;
        // An id that does not parse as a number still fires, with item id 0.
        QTest::newRow("id not a number") << "open-5" << 0 << -1 << -1.0 << 2.0 << 2.0 << 0LL;
    }
    void lineSelection()
    {
        QFETCH(QString, id);
        QFETCH(int, kitchen);
        QFETCH(int, stored);
        QFETCH(double, fired);
        QFETCH(double, quantity);
        QFETCH(double, sent);
        QFETCH(qint64, itemId);
        KitchenCartLine line { kitchenLine(id, "Paneer Tikka", quantity, 120, "Grill", kitchen),
            "k", {}, {}, 0 };
        QMap<qint64, int> statuses;
        // A negative value leaves the map empty, which is a different case from a stored status of
        // 0.
        if (stored >= 0)
            statuses.insert(id.toLongLong(), stored);
        // The callback plays the tracking lookup: nullopt means the line was never tracked, while
        // a number is the quantity already fired.
        const KotSelection selection
            = KotSelection::select({ line }, statuses, [&](const QString&) {
                  return fired < 0 ? std::nullopt : std::optional<double>(fired);
              });
        // The row where nothing goes has no first item to read, so the test must end here.
        if (sent < 0) {
            QVERIFY(selection.items.isEmpty());
            return;
        }
        // Indexes refer to positions in the list passed to select, which lets the caller find the
        // cart line behind an item.
        QCOMPARE(selection.lineIndexes, QList<int> { 0 });
        const QVariantMap item = selection.items.first().toMap();
        QCOMPARE(item.value("quantity").toDouble(), sent);
        // The price follows the quantity sent, not the one in the cart: the first row gives 120
        // for its single added portion, not 360.
        QCOMPARE(item.value("total_price").toDouble(), 120 * sent);
        QCOMPARE(item.value("item_id").toLongLong(), itemId);
        QCOMPARE(item.value("kitchen_name").toString(), "Grill");
    }

    void allConfirmedLinesFireNothing()
    {
        KitchenFixture f;
        // The line counts as confirmed because three sources agree: its own mark of 1, the status
        // stored under order 812, and a tracked quantity of 2 that equals the cart's.
        f.cart.cartLines = { kitchenLine("17", "Paneer Tikka", 2, 120, "Grill", 1) };
        f.context.table.orderId = "812";
        f.orders->saveKotItemStatus("812", 17);
        f.kitchenCart.tracking.insert("17", { "KOT-003-x-001", 2 });
        auto& payment = f.makeKitchenController(f.onlineServices());
        // False here means there was nothing to fire, not that something failed, which is why the
        // snackbar stays empty and the cart is kept.
        QCOMPARE(QCoro::waitFor(payment.handleFireKOT()), false);
        QVERIFY(f.office.requests().isEmpty());
        QCOMPARE(f.orders->getAllOfflineOrders()->size(), 0);
        QCOMPARE(f.cart.clears, 0);
        QVERIFY(AppSnackbar::instance().message().isEmpty());
    }

    // Offline: the order is stored, one KOT per kitchen prints on its own
    // printer, and each line is recorded as sent.
    void offlineFiringPrintsOneKotPerKitchen()
    {
        KitchenFixture f;
        f.startPrinters();
        // The Grill lines are split by a Bar line on purpose, so that grouping has to gather lines
        // that are not neighbours.
        f.cart.cartLines = { kitchenLine("17", "Paneer Tikka", 2, 120, "Grill"),
            kitchenLine("23", "Mojito", 1, 90, "Bar"),
            kitchenLine("18", "Kebab", 1, 150, "Grill") };
        auto& payment = f.makeKitchenController(f.offlineServices());
        QVERIFY(QCoro::waitFor(payment.handleFireKOT()));

        const QString number = payment.orderSerialNo();
        // Offline the order gets a local number, which then serves as the key for its payload,
        // print history and line statuses.
        QVERIFY(number.startsWith("POS-9-"));
        QCOMPARE(f.orders->getAllOfflineOrders()->size(), 1);
        // Kitchens are numbered in the order the cart first names them: Grill takes 001 and Bar
        // 002, although Bar comes first by name.
        const QString grillKot = "KOT-003-" + today() + "-001";
        const QString barKot = "KOT-003-" + today() + "-002";
        // The text is read once each printer's connection has closed; reading earlier could catch
        // a half-sent ticket.
        QVERIFY(f.grill.waitForClosed(1) && f.bar.waitForClosed(1));
        const QString grillText = KitchenFixture::printed(f.grill);
        const QString barText = KitchenFixture::printed(f.bar);
        // Checks both what belongs on the ticket and what must stay off it; the printed text is
        // shown when the check fails.
        QVERIFY2(grillText.contains("Kitchen: Grill") && grillText.contains("Paneer Tikka")
                && grillText.contains("Kebab") && !grillText.contains("Mojito"),
            qPrintable(grillText));
        QVERIFY2(barText.contains("Kitchen: Bar") && barText.contains("Mojito")
                && !barText.contains("Kebab"),
            qPrintable(barText));

        const auto records = *f.tracking.getPrintHistory(number);
        QCOMPARE(records.size(), 2);
        // Records are looked up by KOT number so that the test does not depend on the order the
        // history returns them in.
        QMap<QString, PrintRecord> byKot;
        for (const PrintRecord& r : records)
            byKot.insert(r.kotNumber.value_or(""), r);
        const PrintRecord grill = byKot.value(grillKot);
        QCOMPARE(grill.printType, "kot");
        QCOMPARE(grill.printStatus, "success");
        QCOMPARE(grill.printedBy.value_or(""), "Asha");
        QCOMPARE(grill.printerName.value_or(""), "grill printer");
        QCOMPARE(grill.printerPurpose.value_or(""), "kot");
        QCOMPARE(grill.metadata->value("kitchen_name").toString(), "Grill");
        // This counts lines, not portions: two Paneer Tikka and one Kebab are 2 here, not 3.
        QCOMPARE(grill.metadata->value("items_count").toInt(), 2);
        QCOMPARE(byKot.value(barKot).metadata->value("items_count").toInt(), 1);

        QCOMPARE(f.kitchenCart.tracking.value("17").kot, grillKot);
        QCOMPARE(f.kitchenCart.tracking.value("23").kot, barKot);
        // The fired quantity is kept beside the KOT number, so that a later firing can send just
        // what was added since.
        QCOMPARE(f.kitchenCart.tracking.value("17").fired, 2.0);
        const auto stored = *f.orders->getKotItemStatuses(number);
        // The ids are expected in ascending order, not in the cart's order of 17, 23, 18.
        QCOMPARE(stored.keys(), QList<qint64>({ 17, 18, 23 }));
        // The items are held as JSON text inside the payload, so they need a second parse before
        // the kitchen status can be read.
        const QJsonArray items
            = QJsonDocument::fromJson(f.storedPayload(number).value("items").toString().toUtf8())
                  .array();
        for (const QJsonValue& item : items)
            QCOMPARE(item.toObject().value("kitchen_status").toInt(), 1);
        const auto order = **f.orders->getOfflineOrder(number);
        QVERIFY(order.kotFired);
        QVERIFY(order.kotNumbers->contains(barKot));

        QCOMPARE(f.cart.clears, 1);
        // Once the lines have gone to the kitchen the table binding is released, so the next cart
        // does not land on this order.
        QCOMPARE(f.bindingResets, 1);
        QCOMPARE(AppSnackbar::instance().kind(), "success");
        // The message also counts lines: the quantities add up to 4, yet it says 3 item(s).
        QCOMPARE(AppSnackbar::instance().message(),
            "Order " + number + " for TAKEAWAY — 3 item(s) sent to kitchen");
    }

    // The order with its numbers, token and the firing's journal with the
    // KOTs' tried marks; the print records with the line statuses and sent
    // marks; the journal's drop once the cart is cleared: three commits,
    // however many kitchens, and nothing written to the preferences.
    void anOfflineFiringIsThreeCommits()
    {
        KitchenFixture f;
        f.startPrinters();
        f.cart.cartLines = { kitchenLine("17", "Paneer Tikka", 2, 120, "Grill"),
            kitchenLine("23", "Mojito", 1, 90, "Bar"),
            kitchenLine("18", "Kebab", 1, 150, "Grill") };
        auto& payment = f.makeKitchenController(f.offlineServices());
        // Both counters are read after the fixture and controller are set up, so that their own
        // writes stay out of the difference.
        const quint64 before = BoxStore::instance().commits();
        const int preferenceWrites = f.preferences->writeCount();
        QVERIFY(QCoro::waitFor(payment.handleFireKOT()));
        // The count is exact, so an extra commit per kitchen or per line would show up: this cart
        // has two kitchens and three lines.
        QCOMPARE(BoxStore::instance().commits() - before, quint64(3));
        QCOMPARE(f.preferences->writeCount(), preferenceWrites);
        // An entry left in the journal would make a later start resume a firing that is already
        // complete.
        QVERIFY(BoxStore::instance().box("kot_firing_journal")->isEmpty());
        const QString number = payment.orderSerialNo();
        const auto order = **f.orders->getOfflineOrder(number);
        // The KOT flag and the token are part of the stored order, so they must both survive in
        // the few commits counted above.
        QVERIFY(order.kotFired && order.tokenNumber);
        QCOMPARE(f.storedPayload(number).value("local_order_number").toString(), number);
        QCOMPARE(f.tracking.getPrintHistory(number)->size(), 2);
        QCOMPARE(f.orders->getKotItemStatuses(number)->size(), 3);
    }

    void kotNumbersUseTheStoresBranch_data()
    {
        QTest::addColumn<int>("branch");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("branch 3") << 3 << "KOT-003-";
        // With branch 0 the number falls back to 001 instead of printing 000.
        QTest::newRow("no branch") << 0 << "KOT-001-";
    }
    void kotNumbersUseTheStoresBranch()
    {
        QFETCH(int, branch);
        QFETCH(QString, prefix);
        KitchenFixture f;
        // The existing store info is read, changed in one field and saved back, so the rest of it
        // stays as the fixture set it.
        QJsonObject info = StoreInfoManager::storeInfo();
        info.insert("branchId", branch);
        StoreInfoManager::saveStoreInfo(info);
        f.cart.cartLines = { kitchenLine("17", "Paneer Tikka", 1, 120, "Grill") };
        QStringList kots;
        auto& payment = f.makeKitchenController(f.offlineServices());
        KitchenServices k = f.kitchen();
        // Takes the place of the printers and keeps the number it was handed. The success result
        // is needed, since a kitchen that did not print is not treated as sent.
        k.printKots = [&](QVariantMap data, int) -> QCoro::Task<QList<KitchenPrintResult>> {
            kots << data.value("kot_number").toString();
            co_return QList<KitchenPrintResult> { { true, "Grill", "grill printer" } };
        };
        payment.setKitchenServices(k);
        QVERIFY(QCoro::waitFor(payment.handleFireKOT()));
        // Comparing the whole list also proves that one kitchen led to a single print call.
        QCOMPARE(kots, QStringList { prefix + today() + "-001" });
    }

    // Copy number: 1 + the back office's count of prints of the KOT; 0 when
    // it fails or passes its 4 s limit.
    void copyNumberFollowsThePrintCount_data()
    {
        QTest::addColumn<int>("answer"); // -1 failure, -2 no answer
        QTest::addColumn<int>("copy");
        // The count covers earlier prints, so 2 makes this the third copy and 0 the first.
        QTest::newRow("printed twice") << 2 << 3;
        QTest::newRow("never printed") << 0 << 1;
        QTest::newRow("count fails") << -1 << 1;
        // A count that cannot be had is treated as 0, so the ticket still prints, as copy 1.
        QTest::newRow("count passes 4 s") << -2 << 1;
    }
    void copyNumberFollowsThePrintCount()
    {
        QFETCH(int, answer);
        QFETCH(int, copy);
        KitchenFixture f;
        // The negative answers are markers for the test, not counts: the branches below turn them
        // into a failure or into silence.
        FakeResponse count = FakeResponse::envelope(QJsonObject { { "count", answer } });
        if (answer == -1)
            count = FakeResponse::failure(500, "down");
        if (answer == -2)
            count.neverAnswer = true;
        f.office.on("GET", "/api/print-records/count", count);
        f.cart.cartLines = { kitchenLine("17", "Paneer Tikka", 1, 120, "Grill") };
        QList<int> copies;
        auto& payment = f.makeKitchenController(f.offlineServices());
        KitchenServices k = f.kitchen();
        k.printKots = [&](QVariantMap, int c) -> QCoro::Task<QList<KitchenPrintResult>> {
            copies << c;
            co_return QList<KitchenPrintResult> { { true, "Grill", "grill printer" } };
        };
        payment.setKitchenServices(k);
        // A reply that never comes would hold the firing up for good on a still clock, so this row
        // has to push the clock past 4000 ms once the count was asked for.
        if (answer == -2)
            QCOMPARE(
                runPastLimit(f, payment.handleFireKOT(), "/api/print-records/count", 4000), true);
        else
            QVERIFY(QCoro::waitFor(payment.handleFireKOT()));
        QCOMPARE(copies, QList<int> { copy });
        // The count is requested even though the services report offline, and it is looked up by
        // the order's number.
        const RecordedRequest asked = f.office.requestsTo("/api/print-records/count").first();
        QCOMPARE(asked.query.queryItemValue("order_serial_no"), payment.orderSerialNo());
    }

    void refusals_data()
    {
        QTest::addColumn<bool>("emptyCart");
        QTest::addColumn<bool>("withKotService");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty cart") << true << true << "Please add items to cart before firing KOT";
        QTest::newRow("no KOT service")
            << false << false << "KOT Service not available. Please restart the app.";
    }
    void refusals()
    {
        QFETCH(bool, emptyCart);
        QFETCH(bool, withKotService);
        QFETCH(QString, message);
        KitchenFixture f;
        f.cart.cartLines = { kitchenLine("17", "Paneer Tikka", 1, 120, "Grill") };
        // The line stays in the fake cart while the flag calls it empty, so the two rows differ in
        // nothing but what they are meant to test.
        f.cart.empty = emptyCart;
        auto& payment = f.makeKitchenController(f.offlineServices());
        KitchenServices k = f.kitchen();
        // A null KOT service must be noticed before the order is saved; otherwise an order would
        // be stored that no ticket could be numbered for.
        if (!withKotService)
            k.kot = nullptr;
        payment.setKitchenServices(k);
        QCOMPARE(QCoro::waitFor(payment.handleFireKOT()), false);
        QCOMPARE(AppSnackbar::instance().message(), message);
        // Both refusals come before the first side effect: no order is stored and the cart is kept
        // for another press.
        QCOMPARE(f.orders->getAllOfflineOrders()->size(), 0);
        QCOMPARE(f.cart.clears, 0);
    }

    // F5 pressed while a firing (one resumed after a restart) still prints:
    // it waits, then finds nothing left, so the kitchen gets each line once.
    void aPressWhileAFiringRunsWaitsForIt()
    {
        KitchenFixture f;
        f.cart.cartLines = { kitchenLine("17", "Paneer Tikka", 1, 120, "Grill") };
        auto& payment = f.makeKitchenController(f.offlineServices());
        KitchenServices k = f.kitchen();
        QStringList kots;
        k.printKots = [&](QVariantMap data, int) -> QCoro::Task<QList<KitchenPrintResult>> {
            // Even a zero sleep suspends the coroutine, which leaves the first firing unfinished
            // inside its print when the second press arrives.
            co_await Clock::instance().sleep(0);
            kots << data.value("kot_number").toString();
            co_return QList<KitchenPrintResult> { { true, "Grill", "grill printer" } };
        };
        payment.setKitchenServices(k);
        // Both tasks are started before either is awaited; waiting for the first one here would
        // remove the overlap under test.
        auto first = payment.handleFireKOT();
        auto second = payment.handleFireKOT();
        QVERIFY(QCoro::waitFor(std::move(first)));
        // By the time the second press gets its turn the first has cleared the cart, so it ends
        // with false and the empty-cart message checked below.
        QCOMPARE(QCoro::waitFor(std::move(second)), false);
        QCOMPARE(kots.size(), 1);
        QCOMPARE(f.orders->getAllOfflineOrders()->size(), 1);
        QCOMPARE(AppSnackbar::instance().message(), "Please add items to cart before firing KOT");
    }

    // A failed placement saves the order locally under the key the request carried.
    void aFailedPlacementIsSavedLocallyWithItsKey()
    {
        KitchenFixture f;
        // The 422 is an answer, not a lost connection, and still leads to the local save.
        f.office.on("POST", "/admin/pos",
            FakeResponse::json(QJsonObject { { "message", "Kitchen closed" } }, 422));
        f.cart.cartLines = { kitchenLine("17", "Paneer Tikka", 1, 120, "Grill") };
        auto& payment = f.makeKitchenController(f.onlineServices());
        // The firing succeeds although the placement failed, since the kitchen can work from the
        // locally saved order.
        QVERIFY(QCoro::waitFor(payment.handleFireKOT()));
        const QString sentKey
            = f.office.requestsTo("/admin/pos").first().json().value("client_order_key").toString();
        QVERIFY(!sentKey.isEmpty());
        // Sharing the key lets the saved order be matched with the attempt that already went out,
        // should both reach the back office.
        QCOMPARE(
            f.storedPayload(payment.orderSerialNo()).value("client_order_key").toString(), sentKey);
        QVERIFY(payment.orderSerialNo().startsWith("POS-9-"));
    }

    // A new order placed online: bound to the table, details read for the
    // token, the kitchen statuses sent for the printed lines.
    void anOnlineOrderIsBoundAndItsKitchenStatusesSent()
    {
        KitchenFixture f;
        f.office.on("POST", "/admin/pos",
            FakeResponse::envelope(QJsonObject { { "id", 901 }, { "order_serial_no", "SN-901" } }));
        // The token is in this reply and not in the one to the POST, so the ticket's T-44 proves
        // that the details were read before printing.
        f.office.on("GET", "/admin/pos-order/show/901",
            FakeResponse::envelope(QJsonObject {
                { "id", 901 }, { "order_serial_no", "SN-901" }, { "token", "T-44" } }));
        f.office.on("POST", "/pos/orders/901/update-kitchen-status",
            FakeResponse::envelope(QJsonObject {}));
        // Two lines for one kitchen, one of them with an id that is not a number, so that printing
        // and marking as sent give different counts.
        f.cart.cartLines = { kitchenLine("17", "Paneer Tikka", 1, 120, "Grill"),
            kitchenLine("open-1", "Special", 1, 50, "Grill") };
        QList<QVariantMap> printed;
        auto& payment = f.makeKitchenController(f.onlineServices());
        KitchenServices k = f.kitchen();
        k.printKots = [&](QVariantMap data, int) -> QCoro::Task<QList<KitchenPrintResult>> {
            printed << data;
            co_return QList<KitchenPrintResult> { { true, "Grill", "grill printer" } };
        };
        payment.setKitchenServices(k);
        QVERIFY(QCoro::waitFor(payment.handleFireKOT()));
        QCOMPARE(f.bindingCalls, QStringList({ "id 901", "number SN-901" }));
        // Both lines become originals of the bound order, the open item too, although its kitchen
        // status is never sent.
        QCOMPARE(f.kitchenCart.originals.size(), 2);
        // The two Grill lines share one ticket.
        QCOMPARE(printed.size(), 1);
        QCOMPARE(printed.first().value("token_number").toString(), "T-44");
        QCOMPARE(printed.first().value("order_number").toString(), "SN-901");
        const QJsonArray statuses = f.office.requestsTo("/pos/orders/901/update-kitchen-status")
                                        .first()
                                        .json()
                                        .value("items")
                                        .toArray();
        // The open item has no product id: it is never marked as sent.
        QCOMPARE(
            statuses, QJsonArray({ QJsonObject { { "item_id", 17 }, { "kitchen_status", 1 } } }));
        // For an order placed online the statuses are kept under its back office id, 901, where an
        // offline order uses its local number.
        QCOMPARE(f.orders->getKotItemStatuses("901")->keys(), QList<qint64> { 17 });
        QCOMPARE(f.orders->getAllOfflineOrders()->size(), 0);
    }

    // A kitchen whose printer failed is not marked as sent, and the
    // message names it.
    void aFailedKitchenStaysUnsent()
    {
        KitchenFixture f;
        // With this argument the Bar printer fails while the Grill one works, which gives a firing
        // that is half done.
        f.startPrinters(true);
        f.cart.cartLines = { kitchenLine("17", "Paneer Tikka", 2, 120, "Grill"),
            kitchenLine("23", "Mojito", 1, 90, "Bar") };
        auto& payment = f.makeKitchenController(f.offlineServices());
        // One kitchen that printed is enough for the firing to count as done; the failure is told
        // through the message instead.
        QVERIFY(QCoro::waitFor(payment.handleFireKOT()));
        const QString number = payment.orderSerialNo();
        QVERIFY(f.kitchenCart.tracking.contains("17"));
        // The missing entry is what keeps the line eligible: a later firing finds no tracked
        // quantity for 23 and can send it again.
        QVERIFY(!f.kitchenCart.tracking.contains("23"));
        QCOMPARE(f.orders->getKotItemStatuses(number)->keys(), QList<qint64> { 17 });
        QCOMPARE(AppSnackbar::instance().kind(), "warning");
        // The two counts cover different lines: the first those that printed, the second those of
        // the kitchen that did not.
        QCOMPARE(AppSnackbar::instance().message(),
            "Order " + number
                + " for TAKEAWAY — 1 item(s) sent to kitchen; not printed: Bar (1 item(s))");
    }

    // New lines of a bound order go to it on every service; a refusal
    // keeps the cart for another try.
    void newLinesOfABoundOrderAreAddedFirst_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("takeaway, accepted") << "TAKEAWAY" << true;
        QTest::newRow("dine-in, accepted") << "DINEIN" << true;
        QTest::newRow("takeaway, refused") << "TAKEAWAY" << false;
    }
    void newLinesOfABoundOrderAreAddedFirst()
    {
        QFETCH(QString, service);
        QFETCH(bool, accepted);
        KitchenFixture f;
        f.context.service = service;
        f.context.table.orderId = "812";
        f.context.table.orderNumber = "SN-812";
        // A table number is set for the takeaway rows as well, which is why both accepted rows
        // expect the message to name Table T4 and not the service.
        f.context.table.tableNumber = "T4";
        f.office.on("POST", "/pos/orders/812/add-items",
            accepted ? FakeResponse::envelope(
                QJsonObject { { "id", 812 }, { "order_serial_no", "SN-812" } })
                     : FakeResponse::failure(500, "down"));
        f.office.on("GET", "/admin/pos-order/show/812",
            FakeResponse::envelope(QJsonObject { { "id", 812 }, { "order_serial_no", "SN-812" } }));
        f.office.on("POST", "/pos/orders/812/update-kitchen-status",
            FakeResponse::envelope(QJsonObject {}));
        // This line must look like part of the order already: it is marked as sent, entered as an
        // original with quantity 1 and has a stored status under 812. That leaves Mojito as the
        // single new line.
        const CheckoutCartLine old = kitchenLine("17", "Paneer Tikka", 1, 120, "Grill", 1);
        f.cart.cartLines = { old, kitchenLine("23", "Mojito", 1, 90, "Bar") };
        f.kitchenCart.originals.insert(
            FakeKitchenCart::keyOf(old), QJsonObject { { "quantity", 1 } });
        f.orders->saveKotItemStatus("812", 17);
        f.cart.itemsJson = R"([{"item_id":23,"quantity":1}])";
        auto& payment = f.makeKitchenController(f.onlineServices());
        KitchenServices k = f.kitchen();
        k.printKots = [](QVariantMap, int) -> QCoro::Task<QList<KitchenPrintResult>> {
            co_return QList<KitchenPrintResult> { { true, "Bar", "bar printer" } };
        };
        payment.setKitchenServices(k);
        // The result follows the add: lines the order did not accept must not reach the kitchen.
        QCOMPARE(QCoro::waitFor(payment.handleFireKOT()), accepted);
        const auto added = f.office.requestsTo("/pos/orders/812/add-items");
        QCOMPARE(added.size(), 1);
        // One item in the request shows that the old line was not added to the order a second
        // time.
        QCOMPARE(added.first().json().value("items").toArray().size(), 1);
        if (!accepted) {
            // The cart still holds the unsent line, so the cashier can press again without
            // entering it anew.
            QCOMPARE(f.cart.clears, 0);
            QCOMPARE(AppSnackbar::instance().kind(), "error");
            // The rest of the message depends on the error, so the comparison stops at the fixed
            // part.
            QVERIFY(AppSnackbar::instance().message().startsWith("Failed to sync items: "));
            return;
        }
        QCOMPARE(f.cart.clears, 1);
        // The count is 1 because the Paneer Tikka line was confirmed before and is not fired
        // again.
        QCOMPARE(AppSnackbar::instance().message(),
            "Order SN-812 for Table T4 — 1 item(s) sent to kitchen");
    }

    // The cart panel's dine-in KOT: a bound order gets the new lines (an
    // empty list included); offline nothing is sent and the panel goes on;
    // a refused add stops the panel before it prints and clears.
    void dineInKotOfABoundOrder_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("adds");
        QTest::newRow("online") << false << true << true << 1;
        QTest::newRow("offline") << true << true << true << 0;
        QTest::newRow("refused") << false << false << false << 1;
    }
    void dineInKotOfABoundOrder()
    {
        QFETCH(bool, offline);
        QFETCH(bool, accepted);
        QFETCH(bool, result);
        QFETCH(int, adds);
        KitchenFixture f;
        f.context.service = "DINEIN";
        f.context.table.orderId = "812";
        // An empty list is still sent when online, so the add request goes out even with nothing
        // new in the cart.
        f.cart.itemsJson = "[]";
        f.office.on("POST", "/pos/orders/812/add-items",
            accepted ? FakeResponse::envelope(
                QJsonObject { { "id", 812 }, { "order_serial_no", "SN-812" } })
                     : FakeResponse::failure(500, "down"));
        auto& payment = f.makeKitchenController(offline ? f.offlineServices() : f.onlineServices());
        // The result tells the panel whether to go on: true online and offline, false after a
        // refusal.
        QCOMPARE(QCoro::waitFor(payment.handleDineInProgressiveKOT()), result);
        const auto sent = f.office.requestsTo("/pos/orders/812/add-items");
        QCOMPARE(sent.size(), adds);
        // On this path the items travel as JSON text, so the value is read as a string and not as
        // an array.
        if (adds)
            QCOMPARE(sent.first().json().value("items").toString(), "[]");
        // The order id is checked for the online row alone, as the other two get no accepted reply
        // to take it from.
        if (accepted && !offline)
            QCOMPARE(payment.orderIds(), QList<qint64> { 812 });
        // A bound order is not copied to the local store even when the add is refused, since that
        // would make a second order out of its lines.
        QCOMPARE(f.orders->getAllOfflineOrders()->size(), 0);
    }

    // A back office started again numbers its orders from the start: the
    // new table order comes back under the serial of a takeaway printed
    // before. Its KOT is headed by this order's type and table, not by
    // what was kept for that serial.
    void newDineInOrderUnderASerialSeenBeforeHeadsItsOwnKot()
    {
        KitchenFixture f;
        f.office.on("POST", "/pos/orders",
            FakeResponse::envelope(QJsonObject { { "id", 6001 }, { "order_serial_no", "1006001" } }));
        auto& payment = f.makeKitchenController(f.onlineServices());
        // Sets up the earlier order: its serial, its token 3 and its receipt data must be in place
        // before the service changes, so that they are kept as a takeaway.
        payment.setOrderSerialNo("1006001");
        payment.tokens()->remember("1006001", "3");
        QVERIFY(payment.captureReceiptDataFromCart());
        f.context.service = "DINEIN";
        f.context.table.tableValue = "T1";
        QVERIFY(QCoro::waitFor(payment.handleDineInProgressiveKOT()));
        // The serial is the same as before, so it cannot tell the two orders apart; the values
        // below have to come from the new order.
        QCOMPARE(payment.orderSerialNo(), QStringLiteral("1006001"));
        const std::optional<QJsonObject> printed = QCoro::waitFor(payment.resolveOrderDataForPrint());
        QVERIFY(printed);
        QCOMPARE(printed->value("order_type").toString(), QStringLiteral("Dine In"));
        QCOMPARE(printed->value("table_name").toString(), QStringLiteral("T1"));
        // Only the old token is ruled out, because the test has no fixed value for the new one.
        QVERIFY(printed->value("token").toString() != QStringLiteral("3"));
    }

    // A new dine-in order the back office refuses is saved locally and bound.
    void dineInKotOfANewOrderFallsBackToTheLocalStore()
    {
        KitchenFixture f;
        f.context.service = "DINEIN";
        f.office.on("POST", "/pos/orders", FakeResponse::failure(500, "down"));
        auto& payment = f.makeKitchenController(f.onlineServices());
        QVERIFY(QCoro::waitFor(payment.handleDineInProgressiveKOT()));
        QVERIFY(payment.orderSerialNo().startsWith("POS-9-"));
        // The table is bound by number alone: a locally saved order has no back office id to give,
        // unlike the online case with its id and number.
        QCOMPARE(f.bindingCalls, QStringList { "number " + payment.orderSerialNo() });
        // The stored key is compared with the one in the refused request, as a fresh key would
        // make the saved order look like a different one.
        QCOMPARE(f.storedPayload(payment.orderSerialNo()).value("client_order_key").toString(),
            f.office.requestsTo("/pos/orders").first().json().value("client_order_key").toString());
    }
};

// Starts the tests with an event loop but without a GUI; the loopback printers and the fake back
// office need that loop to exchange data.
QTEST_GUILESS_MAIN(TestKotFiring)
#include "tst_kot_firing.moc"
