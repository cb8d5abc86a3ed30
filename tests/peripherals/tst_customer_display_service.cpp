/*
 * Runs the customer display service on a clock that the tests move by hand, with faked office
 * replies and outputs that record each screen instead of drawing it. A test changes the cart, the
 * selected customer or a setting, moves the clock, then checks how many screens were recorded and
 * what the last one holds. The counts matter as much as the contents, since a screen too many is a
 * failure too. One rig tick stands for about 700 ms, so 40 ticks make 28 s. Screens that callers
 * ask for return coroutines, which the tests wait out before they look.
 */
#include "CustomerDisplayRig.h"

#include "Customer.h"
#include "ServiceSelectionController.h"

#include <QJsonDocument>

// The customer display service over a real cart and customer register: what
// the mirror sends and when, the callers' screens, the busy overlays, the
// thank-you screen, branding and the phone typed on the display.
namespace {
// Sets just these three fields; the others keep the defaults of Customer.
Customer displayCustomer(qint64 id, const QString& name, const QString& phone)
{
    Customer c;
    c.id = id;
    c.name = name;
    c.phone = phone;
    return c;
}
} // namespace

// Qt Test calls init() and cleanup() around each test function and each data row, so every row
// starts with a new rig and no screens recorded by the row before.
class TestCustomerDisplayService : public QObject {
    Q_OBJECT
    std::unique_ptr<CustomerDisplayRig> rig;

private slots:
    void init() { rig = std::make_unique<CustomerDisplayRig>(); }
    void cleanup() { rig.reset(); }

    // With a rig alive, instance() must hand out the rig's service. Without one it must make a
    // service itself and return that same object on the next call.
    void instanceIsTheRegisteredOne()
    {
        QCOMPARE(&CustomerDisplayService::instance(), rig->service);
        // The rig goes first so that instance() finds no service registered and has to make one.
        // The reset() in cleanup() then meets an empty pointer, which is harmless.
        rig.reset();
        {
            SignedOutTerminal terminal;
            CustomerDisplayService& made = CustomerDisplayService::instance();
            QCOMPARE(&CustomerDisplayService::instance(), &made);
            QVERIFY(ServiceRegistry::instance().remove<CustomerDisplayService>()); // not permanent
            // Empties the registry so that nothing registered in this block reaches the next test.
            ServiceRegistry::instance().reset();
        }
    }

    void mirrorSendsEachChangeOnce()
    {
        rig->selectWalkIn();
        rig->service->startCartMirror();
        rig->service->startCartMirror(); // one timer only
        rig->addLine();
        // One millisecond short of the interval nothing may be sent: the change waits for the
        // timer and is not pushed by the cart itself.
        rig->clock.advance(CustomerDisplayService::mirrorIntervalMs - 1);
        QVERIFY(rig->shown.isEmpty());
        rig->clock.advance(1);
        QCOMPARE(rig->shown.size(), 1);
        // Five more intervals with the same cart add no screen, because content equal to the last
        // one sent is skipped.
        rig->tick(5);
        QCOMPARE(rig->shown.size(), 1);
        QCOMPARE(rig->last().mode, CustomerDisplayMode::cart);
        QCOMPARE(rig->last().lines.first().name, QStringLiteral("Masala Chai"));
        // The same item again joins the existing line, so the mirror shows quantity 2 and the line
        // total, 2 × 40.00 = 80.00, and not a second line.
        rig->addLine();
        rig->tick();
        QCOMPARE(rig->shown.size(), 2);
        QCOMPARE(rig->last().lines.first().qty, QStringLiteral("2"));
        QCOMPARE(rig->last().lines.first().price, QStringLiteral("₹80.00"));

        // Only the phone status changes: the number is looked up while the
        // register's reload is held.
        FakeResponse held = FakeResponse::json(QJsonObject { { "data", QJsonArray {} } });
        // Holding the reply keeps the lookup unfinished. An immediate answer could replace
        // "searching" before the checks below see it.
        held.held = true;
        rig->office.on("GET", QStringLiteral("/admin/pos/customers"), held);
        rig->typeOnDisplay(QStringLiteral("98765 43210"));
        // The test does not tick between typing and this check, so the status goes out without
        // waiting for the next mirror interval.
        QCOMPARE(rig->shown.size(), 3);
        QCOMPARE(rig->last().phoneStatus, QStringLiteral("searching"));
        // The lines equal those of the second screen, which shows that the phone status alone
        // caused the third.
        QCOMPARE(rig->last().lines, rig->shown.at(1).lines);
        rig->tick(3);
        QCOMPARE(rig->shown.size(), 3);
        rig->office.releaseHeld();
    }

    // A cart that holds a return line is not mirrored: the display goes from the cart to the idle
    // screen, although the sale line is still there.
    void aReturnLineShowsIdle()
    {
        rig->service->startCartMirror();
        rig->addLine();
        rig->tick();
        QCOMPARE(rig->last().mode, CustomerDisplayMode::cart);
        rig->cart->loadReturnItems({ QJsonObject { { "item_id", 4 }, { "order_item_id", 8 }, { "item_name", "Bun" },
            { "unit_price", 10 }, { "selected_qty", 1 } } });
        rig->tick();
        // The idle screen carries branding, which is asked from the office, so it may arrive only
        // after the event loop has run. A plain compare here could come too early.
        QTRY_COMPARE_WITH_TIMEOUT(rig->shown.size(), 2, 30000);
        QCOMPARE(rig->last().mode, CustomerDisplayMode::idle);
        QCOMPARE(rig->last().businessName, QStringLiteral("Brelvo Bakes"));
    }

    // With the window switched off and the serial display left at its default, each public call
    // must still finish, but without making an output or recording a screen.
    void bothOutputsOffSendNothing()
    {
        Preferences::instance().setBool(QStringLiteral("dual_screen_mode"), false);
        rig->selectWalkIn();
        rig->service->startCartMirror();
        rig->addLine();
        rig->tick(3);
        rig->service->beginPlacingOrder();
        QVERIFY(!rig->service->placingOrder()); // no cart was ever shown
        rig->service->holdForPayment();
        QCoro::waitFor(rig->service->showPayment("₹40.00", "", "A12", "upi://pay"));
        QCoro::waitFor(rig->service->showPaid("₹40.00", "A12"));
        rig->service->releasePayment();
        QCoro::waitFor(rig->service->showOrderConfirmation("₹40.00", "A12"));
        QCoro::waitFor(rig->service->clear());
        // Zero here means that the window was never even made, not just that nothing was drawn on
        // it.
        QCOMPARE(rig->secondScreens, 0);
        QVERIFY(rig->serialOutputs.isEmpty());
        QVERIFY(rig->shown.isEmpty());
    }

    // Port, speed and both on/off settings are read again at each send, so a change applies to the
    // next screen without a restart. Outputs are recorded as port@speed; "@9600" is what comes out
    // while neither value is set.
    void serialDisplayReadsItsSettingsOnEverySend()
    {
        Preferences& prefs = Preferences::instance();
        prefs.setBool(QStringLiteral("dual_screen_mode"), false);
        prefs.setBool(QStringLiteral("qr_display_enabled"), true);
        QCoro::waitFor(rig->service->showPaid("₹40.00", "A12"));
        prefs.setString(QStringLiteral("qr_display_port"), QStringLiteral("/dev/ttyUSB1"));
        prefs.setInt(QStringLiteral("qr_display_baud"), 19200);
        QCoro::waitFor(rig->service->showPaid("₹41.00", "A13"));
        QCOMPARE(rig->serialOutputs, (QStringList { "@9600", "/dev/ttyUSB1@19200" }));
        QCOMPARE(rig->serialShown.size(), 2);
        // Two screens have gone to the serial display by now and none to the window, because its
        // setting was off both times.
        QCOMPARE(rig->secondScreens, 0);
        // The window, once made, stays when its setting goes off again.
        prefs.setBool(QStringLiteral("dual_screen_mode"), true);
        // The first send with the setting on makes the window. From here both outputs receive the
        // screen, which brings the serial count to 3.
        QCoro::waitFor(rig->service->showPaid("₹42.00", "A14"));
        prefs.setBool(QStringLiteral("dual_screen_mode"), false);
        // With the setting off again only the serial display gets this screen: its count reaches
        // 4, while the window stays at one recorded screen and is not made a second time.
        QCoro::waitFor(rig->service->showPaid("₹43.00", "A15"));
        QCOMPARE(rig->secondScreens, 1);
        QCOMPARE(rig->shown.size(), 1);
        QCOMPARE(rig->serialShown.size(), 4);
    }

    // Holds are counted, not a simple flag: two holds need two releases before the mirror sends
    // again.
    void holdsPauseTheMirrorUntilAllAreReleased()
    {
        rig->service->startCartMirror();
        rig->addLine();
        rig->tick();
        QCOMPARE(rig->shown.size(), 1);
        rig->service->holdForPayment();
        rig->service->holdForPayment();
        // A line added during a hold is not lost. It stays in the cart and appears in the first
        // screen after the last release.
        rig->addLine("2", "Bun", "10.00");
        rig->tick(3);
        QCOMPARE(rig->shown.size(), 1);
        rig->service->releasePayment();
        rig->tick(3);
        QCOMPARE(rig->shown.size(), 1);
        rig->service->releasePayment();
        rig->service->releasePayment(); // never below zero
        // The surplus release must leave the count at 0. At -1 the next hold would only bring it
        // back to 0, and the mirror would keep running over a payment screen.
        QCOMPARE(rig->service->paymentHolds(), 0);
        rig->tick();
        QCOMPARE(rig->shown.size(), 2);
        QCOMPARE(rig->last().lines.size(), 2);
        // Sent again after a release even when nothing changed.
        rig->service->holdForPayment();
        rig->service->releasePayment();
        rig->tick();
        // A release forgets what was sent last. A payment screen may have replaced the cart in the
        // meantime, so skipping an unchanged cart would leave that screen up.
        QCOMPARE(rig->shown.size(), 3);
        QCOMPARE(rig->shown.at(2), rig->shown.at(1));
    }

    void placingOrderOverlay_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("ended by the cart screen") << "end";
        QTest::newRow("ended by a released payment") << "release";
        QTest::newRow("ended by its 60 s timer") << "timer";
    }
    // The overlay is the last cart shown plus a busy text, so it needs a cart on the display
    // first. The screens count up as cart 1, "Placing order…" 2 and "Preparing payment…" 3, and
    // each ending must then bring back a plain cart.
    void placingOrderOverlay()
    {
        QFETCH(QString, ending);
        rig->service->startCartMirror();
        rig->service->beginPlacingOrder(); // no cart shown yet
        QVERIFY(!rig->service->placingOrder());
        QVERIFY(rig->shown.isEmpty());

        rig->addLine();
        rig->tick();
        rig->service->beginPlacingOrder();
        QVERIFY(rig->service->placingOrder());
        QCOMPARE(rig->shown.size(), 2);
        QCOMPARE(rig->last().busyText, QStringLiteral("Placing order…"));
        QCOMPARE(rig->last().lines, rig->shown.first().lines);
        // A hold taken while the overlay is up changes its text at once, without a tick.
        rig->service->holdForPayment();
        QCOMPARE(rig->last().busyText, QStringLiteral("Preparing payment…"));
        rig->addLine("2", "Bun", "10.00");
        rig->tick(3);
        QCOMPARE(rig->shown.size(), 3); // paused

        if (ending == "end") {
            // Ending the overlay does not end the hold, so the release is still needed before the
            // tick below can send the cart.
            rig->service->endPlacingOrder();
            rig->service->releasePayment();
        } else if (ending == "release") {
            // The last release ends the overlay too; endPlacingOrder() is not called in this row.
            rig->service->releasePayment();
        } else {
            // This release ends the first overlay, so the timer is tested on a new one. The new
            // overlay needs a cart sent after the release, hence the extra release and tick: that
            // cart is screen 4 and the overlay screen 5.
            rig->service->releasePayment();
            rig->service->holdForPayment(); // keeps the mirror paused past the release
            rig->service->beginPlacingOrder(); // no overlay: the cart must be shown again first
            QCOMPARE(rig->shown.size(), 3);
            rig->service->releasePayment();
            rig->tick();
            rig->service->beginPlacingOrder();
            QCOMPARE(rig->shown.size(), 5);
            // The overlay must still be up 1 ms before its limit and gone exactly at it.
            rig->clock.advance(CustomerDisplayService::placingOrderMs - 1);
            QVERIFY(rig->service->placingOrder());
            rig->clock.advance(1);
        }
        QVERIFY(!rig->service->placingOrder());
        // One tick after any of the endings the mirror shows the cart without busy text, including
        // the bun added while it was paused.
        rig->tick();
        QCOMPARE(rig->last().busyText, QString());
        QCOMPARE(rig->last().lines.size(), 2);
    }

    void thankYouScreenStays_data()
    {
        QTest::addColumn<bool>("addLine");
        QTest::newRow("until the next line") << true;
        QTest::newRow("for 30 s on an empty cart") << false;
    }
    // After a sale the cart is empty, which would normally bring up the idle screen. The thank-you
    // screen must outlast that until a new line is added or 30 s have passed.
    void thankYouScreenStays()
    {
        QFETCH(bool, addLine);
        rig->service->startCartMirror();
        rig->addLine();
        rig->tick();
        rig->service->beginPlacingOrder();
        QCoro::waitFor(rig->service->showOrderConfirmation("₹40.00", "A12"));
        // The confirmation ends the busy overlay itself, so callers need no endPlacingOrder()
        // before it.
        QVERIFY(!rig->service->placingOrder());
        QCOMPARE(rig->last().mode, CustomerDisplayMode::thanks);
        QCOMPARE(rig->last().amountText, QStringLiteral("₹40.00"));
        QCOMPARE(rig->last().orderNumber, QStringLiteral("A12"));
        // Cleared after the confirmation, as at the end of a sale. This change to the cart must
        // not push the thank-you screen away.
        QCoro::waitFor(rig->cart->clearCart());
        const int sent = int(rig->shown.size());
        rig->tick(40); // 28 s
        QCOMPARE(rig->shown.size(), sent);
        if (addLine) {
            // The new line comes at 28 s, before the limit, so the cart returned because of the
            // line and not because the time ran out.
            rig->addLine("2", "Bun", "10.00");
            rig->tick();
            QCOMPARE(rig->shown.size(), sent + 1);
            QCOMPARE(rig->last().mode, CustomerDisplayMode::cart);
            QCOMPARE(rig->last().lines.first().name, QStringLiteral("Bun"));
        } else {
            // The mirror looks only once per interval. 42 ticks give 29.4 s, still short of 30 s,
            // and the 43rd gives 30.1 s, the first look past the limit.
            rig->tick(2); // 29.4 s
            QCOMPARE(rig->shown.size(), sent);
            rig->tick(); // 30.1 s
            QTRY_COMPARE_WITH_TIMEOUT(rig->shown.size(), sent + 1, 30000);
            QCOMPARE(rig->last().mode, CustomerDisplayMode::idle);
        }
    }

    // Payment and paid screens are built from the caller's arguments alone and go out even while a
    // hold pauses the mirror.
    void callersScreens()
    {
        rig->service->holdForPayment();
        QCoro::waitFor(rig->service->showPayment("₹250.00", "Pay with any UPI app", "A12", "upi://pay?am=250",
            "razorpay", QStringLiteral("data:image/png;base64,AA==")));
        // Taken as a copy, because last() will mean the paid screen once showPaid() has run.
        CustomerDisplayContent payment = rig->last();
        QCOMPARE(payment.mode, CustomerDisplayMode::payment);
        QCOMPARE(payment.caption, QStringLiteral("Scan to pay"));
        QCOMPARE(payment.amountText, QStringLiteral("₹250.00"));
        QCOMPARE(payment.hint, QStringLiteral("Pay with any UPI app"));
        QCOMPARE(payment.orderNumber, QStringLiteral("A12"));
        QCOMPARE(payment.qrData, std::optional<QString>("upi://pay?am=250"));
        QCOMPARE(payment.qrImageUrl, std::optional<QString>("data:image/png;base64,AA=="));
        QCOMPARE(payment.gateway, QStringLiteral("razorpay"));
        QVERIFY(payment.lines.isEmpty() && payment.rows.isEmpty() && payment.customerName.isEmpty());

        QCoro::waitFor(rig->service->showPaid("₹250.00", "A12"));
        // Comparing the whole message also proves that nothing of the payment before it, such as
        // hint, QR data or gateway, is carried into the paid screen.
        CustomerDisplayContent paid;
        paid.mode = CustomerDisplayMode::paid;
        paid.amountText = QStringLiteral("₹250.00");
        paid.orderNumber = QStringLiteral("A12");
        paid.caption = QStringLiteral("Payment received");
        QCOMPARE(rig->last(), paid);
        rig->service->releasePayment();
    }

    // The order is hold, show, wait, release, clear. The hold keeps the running mirror from
    // replacing the payment screen during the wait, and clear() then brings up the idle screen.
    void testButtonSequence()
    {
        rig->service->startCartMirror();
        rig->service->holdForPayment();
        QCoro::waitFor(rig->service->showPayment(
            "100.00", "This is a test of the customer display.", "TEST", "https://pay.example/test"));
        // 14 ticks of 700 ms make 9.8 s, in which the paused mirror must add nothing.
        rig->tick(14); // 10 s
        QCOMPARE(rig->shown.size(), 1);
        rig->service->releasePayment();
        QCoro::waitFor(rig->service->clear());
        QTRY_COMPARE_WITH_TIMEOUT(rig->shown.size(), 2, 30000);
        QCOMPARE(rig->shown.first().caption, QStringLiteral("Scan to pay"));
        QCOMPARE(rig->shown.first().hint, QStringLiteral("This is a test of the customer display."));
        QCOMPARE(rig->last().mode, CustomerDisplayMode::idle);
        QCOMPARE(rig->service->paymentHolds(), 0);
    }

    // Both a walk-in and an empty selection are greeted as "Guest", but only the walk-in is asked
    // for a phone number. A balance of 0 gives an empty text and not "0 points".
    void cartMessageCustomer_data()
    {
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("points");
        QTest::addColumn<bool>("asksPhone");
        QTest::newRow("walk-in") << "walk-in" << "Guest" << "" << true;
        QTest::newRow("nobody selected") << "none" << "Guest" << "" << false;
        QTest::newRow("named with points") << "Asha:120" << "Asha Rao" << "120 points" << false;
        QTest::newRow("named with no points") << "Asha:0" << "Asha Rao" << "" << false;
    }
    void cartMessageCustomer()
    {
        QFETCH(QString, selection);
        QFETCH(QString, name);
        QFETCH(QString, points);
        QFETCH(bool, asksPhone);
        if (selection == "none") {
            // The old rig is destroyed before the new one is built. Assigning make_unique()
            // directly would build the second while the first still lives, and both work with the
            // same global registry.
            rig.reset();
            rig = std::make_unique<CustomerDisplayRig>(QJsonArray {}, false);
        } else if (selection == "walk-in") {
            rig->selectWalkIn();
        } else {
            // Takes the part after the colon: "Asha:120" gives 120.
            const int balance = selection.section(':', 1).toInt();
            // The reply has to be in place before the customer is selected, because the balance is
            // fetched after the selection.
            rig->office.on("GET", QStringLiteral("/admin/customers/41/loyalty/summary"),
                FakeResponse::json(QJsonObject { { "status", true },
                    { "data", QJsonObject { { "loyalty", QJsonObject { { "points", QJsonObject { { "available", balance } } } } } } } }));
            rig->customers->setSelectedCustomer(displayCustomer(41, "Asha Rao", "9876543210"));
            // The balance must have arrived before the mirror starts. Otherwise the first cart
            // would go out without points and the check for a single screen could fail.
            if (balance > 0)
                QTRY_COMPARE_WITH_TIMEOUT(rig->customers->loyaltyPoints(), double(balance), 30000);
        }
        rig->service->startCartMirror();
        rig->addLine();
        rig->tick();
        QCOMPARE(rig->shown.size(), 1);
        QCOMPARE(rig->last().customerName, name);
        QCOMPARE(rig->last().pointsText, points);
        QCOMPARE(rig->last().askPhone, asksPhone);
        if (selection == "none")
            QVERIFY(!rig->customers->selectedCustomer());
    }

    // A counter sale, "POS", reads as takeaway. Without a registered selector the text stays empty
    // rather than falling back to a type.
    void cartMessageOrderTypeAndTotal_data()
    {
        QTest::addColumn<QString>("orderType");
        QTest::addColumn<QString>("text");
        QTest::newRow("dine-in") << "DINEIN" << "Dine-in";
        QTest::newRow("delivery") << "DELIVERY" << "Delivery";
        QTest::newRow("takeaway") << "TAKEAWAY" << "Takeaway";
        QTest::newRow("counter") << "POS" << "Takeaway";
        QTest::newRow("no selector") << "" << "";
    }
    void cartMessageOrderTypeAndTotal()
    {
        QFETCH(QString, orderType);
        QFETCH(QString, text);
        // The row with an empty type registers no controller at all, so it tests a missing service
        // and not an empty setting.
        if (!orderType.isEmpty())
            ServiceRegistry::instance().put(new ServiceSelectionController)->setOrderType(orderType);
        Settings settings;
        settings.currencySymbol = QStringLiteral("₹");
        settings.roundingMethod = QStringLiteral("nearest_1");
        AppConfig::initializeSettings(settings);
        rig->service->startCartMirror();
        rig->addLine("1", "Masala Chai", "40.30");
        // 40.30 less the 5.00 offer leaves 35.30, which rounding to the nearest 1 turns into
        // 35.00. The display must show the rounded amount that is collected.
        rig->cart->applyOfferDiscount(3, "Happy hour", 5);
        rig->tick();
        QCOMPARE(rig->shown.size(), 1);
        QCOMPARE(rig->last().orderTypeText, text);
        QCOMPARE(rig->last().amountText, QStringLiteral("₹35.00")); // 35.30 collected as 35
        QCOMPARE(rig->last().savingsText.isEmpty(), false);
    }

    // The logo is asked for when an idle screen is sent, and an answer without one is asked again
    // only after the retry time. The business name is read anew for each idle screen.
    void brandingNameAndLogo()
    {
        int brandingAsks = 0;
        QString logo;
        // The handler captures by reference, so changing the local logo later changes the next
        // reply, and each request is counted.
        rig->office.on("GET", QStringLiteral("/admin/setting/branding"), [&](const RecordedRequest&) {
            ++brandingAsks;
            return FakeResponse::json(QJsonObject { { "data",
                QJsonObject { { "brand_assets", QJsonObject { { "primary_logo", logo } } } } } });
        });
        QCoro::waitFor(rig->service->clear());
        QCOMPARE(brandingAsks, 1);
        QCOMPARE(rig->last().businessName, QStringLiteral("Brelvo Bakes"));
        QCOMPARE(rig->last().logoUrl, QString());
        // Exactly logoRetryMs after the first request is still too early; the extra millisecond
        // further down makes it due.
        rig->clock.advance(CustomerDisplayService::logoRetryMs);
        QCoro::waitFor(rig->service->clear());
        QCOMPARE(brandingAsks, 1); // not yet 300 s
        logo = QStringLiteral("https://cdn.example/logo.png");
        rig->clock.advance(1);
        QCoro::waitFor(rig->service->clear());
        QCOMPARE(brandingAsks, 2);
        QCOMPARE(rig->last().logoUrl, logo);
        // Found: never asked again; other screens carry no branding.
        rig->clock.advance(3 * CustomerDisplayService::logoRetryMs);
        QCoro::waitFor(rig->service->clear());
        QCoro::waitFor(rig->service->showPaid("₹1.00", "A1"));
        QCOMPARE(brandingAsks, 2);
        // The last screen is the paid one, so the idle screen from clear() is the one before it.
        // It shows the logo found earlier without a new request.
        QCOMPARE(rig->shown.at(rig->shown.size() - 2).logoUrl, logo);
        QCOMPARE(rig->last().businessName, QString());
        // The branch's name when the tenant has none.
        StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 12 }, { "branchName", "MG Road" } });
        QCoro::waitFor(rig->service->clear());
        QCOMPARE(rig->last().businessName, QStringLiteral("MG Road"));
    }

    // Only digits count. Two numbers of at least ten digits match on their last ten, so a leading
    // 0 or country code does not matter; shorter ones must be equal in full, and six digits never
    // match, even when equal.
    void findCustomerByPhone_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("matches");
        QTest::newRow("same ten") << "9876543210" << "9876543210" << true;
        QTest::newRow("11 stored, 12 typed, same last 10") << "09876543210" << "919876543210" << true;
        QTest::newRow("blanks and plus dropped") << "+91 98765 43210" << "+91 9876543210" << true;
        QTest::newRow("other last 10") << "9876543210" << "9876543211" << false;
        QTest::newRow("7 typed never picks a longer number") << "9876543210" << "6543210" << false;
        QTest::newRow("9 typed never picks a longer number") << "9876543210" << "876543210" << false;
        QTest::newRow("short numbers equal in full") << "6543210" << "6543210" << true;
        QTest::newRow("short numbers differ") << "6543210" << "6543219" << false;
        QTest::newRow("stored 6 digits") << "543210" << "543210" << false;
        QTest::newRow("typed 6 digits") << "9876543210" << "543210" << false;
    }
    void findCustomerByPhone()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, matches);
        // The searched number is stored twice, behind a customer who does not match, so the result
        // shows both that the search goes past a miss and that it stops at the first hit.
        const QList<Customer> list { displayCustomer(5, "Other", "1112223334"), displayCustomer(7, "Asha", stored),
            displayCustomer(9, "Later", stored) };
        const std::optional<Customer> found = CustomerDisplayService::findCustomerByPhone(list, typed);
        QCOMPARE(found.has_value(), matches);
        if (found)
            QCOMPARE(found->id, qint64(7)); // the first match
    }

    // Country codes match in either case, and "UK" counts as "GB". Digits are taken as a dial
    // code, with a plus added if needed, but four digits are refused and fall back to +91 just as
    // an empty value does.
    void dialCodes_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("dial");
        QTest::newRow("GB") << "GB" << "+44";
        QTest::newRow("gb") << "gb" << "+44";
        QTest::newRow("UK") << "UK" << "+44";
        QTest::newRow("US") << "US" << "+1";
        QTest::newRow("CA") << "CA" << "+1";
        QTest::newRow("CN") << "CN" << "+86";
        QTest::newRow("44") << "44" << "+44";
        QTest::newRow("IN") << "IN" << "+91";
        QTest::newRow("in") << "in" << "+91";
        QTest::newRow("empty") << "" << "+91";
        QTest::newRow("four digits") << "1234" << "+91";
        QTest::newRow("plus kept, trimmed") << "  +971 " << "+971";
    }
    void dialCodes()
    {
        QFETCH(QString, country);
        QFETCH(QString, dial);
        QCOMPARE(CustomerDisplayService::dialCode(country), dial);
    }
};

QTEST_MAIN(TestCustomerDisplayService)
#include "tst_customer_display_service.moc"
