/*
 * Runs the customer detail page and the dues screen through loading, filled, empty, offline,
 * selection, settlement and printing states, and checks what the user would see or read on paper.
 * A test first sets canned answers on the rig's fake server, then builds a controller and, except
 * in the print tests, loads its QML screen through the harness. Checks find items by object name,
 * and clicks go through the real window. Answers, cached customers, theme and locale must be in
 * place before the screen is shown. The snackbar, service registry and clock are shared by the
 * whole process, so tests reset or replace them.
 */
#include "AppSnackbar.h"
#include "CustomerDetailController.h"
#include "CustomerDuesController.h"
#include "CustomersRig.h"
#include "EscPosDecoder.h"
#include "PrinterProvider.h"
#include "PrintingRig.h"
#include "DrawnContrast.h"
#include "QmlScreenHarness.h"
#include "ScreenTheme.h"

#include <QJsonArray>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

namespace {
// The 7 in these paths has to match the customerId handed to the detail controller, or the canned
// answers would not be found.
const QString kDuesScreensOrdersPath = QStringLiteral("/pos/customer/7/orders");
const QString kDuesScreensShowPath = QStringLiteral("/admin/customer/show/7");
const QString kDuesScreensListPath = QStringLiteral("/pos/customer-dues");

// Builds one order as the customer orders endpoint sends it. The default status 1 is used for the
// unpaid orders; the one settled order in these tests passes 5. For id 12 and amount 185.5 it
// gives "A12" and "₹185.50".
QJsonObject duesScreensOrder(qint64 id, double amount, const QString& when, int status = 1)
{
    return { { "id", id }, { "order_serial_no", QStringLiteral("POS-1-%1").arg(id) },
        { "display_order_number", QStringLiteral("A%1").arg(id) }, { "order_datetime", when },
        { "total_amount_price", amount }, { "total_currency_price", QStringLiteral("₹%1").arg(amount, 0, 'f', 2) },
        { "payment_status", status }, { "order_items", 3 }, { "order_type_text", "Dine In" } };
}

// These three add up to 420 + 185.5 + 760 = 1365.5, the total the detail page and its statement
// are checked against. Two fall in February and one in January, so the dues cover two months.
QJsonArray duesScreensUnpaid()
{
    return { duesScreensOrder(11, 420, "2025-02-14 13:05:00"), duesScreensOrder(12, 185.5, "2025-02-20 19:40:00"),
        duesScreensOrder(13, 760, "2025-01-08 12:10:00") };
}

// Builds one customer's dues with the total split evenly over the orders. Order ids are id * 10 +
// i, so customer 3 gets 31, 32 and 33, dated from 11 February on. The share is sent unrounded in
// "total" and rounded in "total_formatted": 1365.5 / 3 appears as 455.17. With zero orders the
// loop does not run, so nothing is divided by zero.
QJsonObject duesScreensEntry(qint64 id, const QString& name, const QString& phone, double total, int orders)
{
    QJsonArray ids;
    QJsonArray rows;
    for (int i = 1; i <= orders; ++i) {
        ids.append(id * 10 + i);
        rows.append(QJsonObject { { "id", id * 10 + i }, { "order_serial_no", QStringLiteral("S-%1").arg(id * 10 + i) },
            { "order_datetime", QStringLiteral("2025-02-%1 13:15").arg(10 + i) }, { "total", total / orders },
            { "total_formatted", QStringLiteral("₹%1").arg(total / orders, 0, 'f', 2) }, { "order_items", i },
            { "order_type_text", "Takeaway" } });
    }
    return { { "customer_id", id }, { "customer_name", name }, { "customer_phone", phone }, { "country_code", "+91" },
        { "total_due", total }, { "order_count", orders }, { "order_ids", ids }, { "orders", rows } };
}

// The summary must agree with the entries: 1365.5 + 240 + 99 = 1704.5 over three customers. Each
// entry also covers a case: Meera has no phone and a single order, and the last name is too long
// for a printed column.
QJsonObject duesScreensAnswer()
{
    return { { "status", true },
        { "data",
            QJsonArray { duesScreensEntry(3, "Ravi Kumar", "9845012345", 1365.5, 3), duesScreensEntry(4, "Meera", "", 240, 1),
                duesScreensEntry(5, "Anil Joseph Mathew Varghese", "9000011111", 99, 2) } },
        { "summary", QJsonObject { { "total_due", 1704.5 }, { "total_customers", 3 } } } };
}

// An answer that never comes, which keeps a screen in its loading state for as long as the test
// looks at it.
FakeResponse duesScreensHeld()
{
    FakeResponse r = FakeResponse::json({});
    r.neverAnswer = true;
    return r;
}
} // namespace

// The customer detail page and the customer dues screen in each state over
// the real controllers and a fake back office, with their printouts on a
// loopback receipt printer. States are grabbed (BRELVO_SCREENSHOTS names a
// folder to keep them) and must show no QML warning.
class TestCustomerDuesScreens : public QObject {
    Q_OBJECT
    std::unique_ptr<CustomersRig> rig;
    // The loaded screen holds a plain pointer to its controller, and the controller holds one to
    // the rig's api. The owners here must therefore outlive their users; cleanup() lets them go in
    // that order.
    std::unique_ptr<QmlScreenHarness> harness;
    std::unique_ptr<CustomerDetailController> detail;
    std::unique_ptr<CustomerDuesController> dues;

    // Sets up the profile and both forms of the orders request. It has to run before the
    // controller's onInit(), which starts the loading.
    void answerDetail()
    {
        rig->fake.on("GET", kDuesScreensShowPath,
            FakeResponse::json({ { "status", true },
                { "data", QJsonObject { { "id", 7 }, { "name", "Asha Rao" }, { "phone", "9845012345" },
                              { "email", "asha.rao@example.in" }, { "company_name", "Rao Traders" }, { "gstin", "29ABCDE1234F1Z5" },
                              { "loyalty", QJsonObject { { "points", QJsonObject { { "available", 1250.4 } } },
                                               { "stats", QJsonObject { { "total_orders", 38 } } } } } } } }));
        // One path serves two requests, told apart by the query: unpaid=1 gets the three unpaid
        // orders, anything else gets those plus the settled order 9 in front, four in all.
        rig->fake.on("GET", kDuesScreensOrdersPath, [](const RecordedRequest& r) {
            if (r.query.queryItemValue("unpaid") == "1")
                return FakeResponse::json({ { "data", duesScreensUnpaid() } });
            QJsonArray all = duesScreensUnpaid();
            all.prepend(duesScreensOrder(9, 310, "2025-02-25 09:30:00", 5));
            return FakeResponse::json({ { "data", all } });
        });
    }
    // Starts the controller before the screen is loaded, so the first frame already shows its
    // loading state or its data. Returns false when the QML does not load, which callers check
    // with QVERIFY.
    bool showDetail()
    {
        detail = std::make_unique<CustomerDetailController>(&rig->api, QVariantMap { { "customerId", 7 } });
        detail->onInit();
        harness = std::make_unique<QmlScreenHarness>();
        return harness->load(QUrl("qrc:/Brelvo/Customers/qml/CustomerDetailScreen.qml"),
            { { "controller", QVariant::fromValue(detail.get()) } }, { 1280, 800 });
    }
    bool showDues()
    {
        dues = std::make_unique<CustomerDuesController>(&rig->api);
        dues->onInit();
        harness = std::make_unique<QmlScreenHarness>();
        return harness->load(QUrl("qrc:/Brelvo/Customers/qml/CustomerDuesScreen.qml"),
            { { "controller", QVariant::fromValue(dues.get()) } }, { 1280, 800 });
    }
    // Lets the screen settle, grabs it and fails on any QML warning gathered so far. A failed
    // QVERIFY in a helper returns from the helper alone: the test is marked as failed, but its
    // body carries on.
    void shot(const QString& name)
    {
        harness->settle();
        QVERIFY(!harness->grabAndKeep("customer_" + name).isNull());
        QVERIFY2(harness->warnings().isEmpty(), qPrintable(harness->warningReport()));
    }
    QQuickItem* item(const QString& objectName) const { return harness->findInWindow(objectName); }
    // False both for a hidden item and for one that does not exist, so a check with !shown()
    // accepts either.
    bool shown(const QString& objectName) const
    {
        QQuickItem* found = item(objectName);
        return found && found->isVisible();
    }
    // A missing item yields a marker with its name, so a failed comparison tells which item was
    // not there. An item without a text property yields an empty string.
    QString textOf(const QString& objectName) const
    {
        QQuickItem* found = item(objectName);
        return found ? found->property("text").toString() : QStringLiteral("<missing %1>").arg(objectName);
    }
    // Clicks the centre of an item. mouseClick() takes window coordinates, so the centre is mapped
    // from the item to the scene; an item scrolled out of the window would not be hit. A missing
    // or hidden target fails the test here, and no click is sent.
    void click(const QString& objectName)
    {
        harness->grab();
        QQuickItem* target = item(objectName);
        QVERIFY2(target && target->isVisible(), qPrintable(objectName));
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(harness->window(), Qt::LeftButton, {}, centre.toPoint());
    }
    // A customer record as the local store keeps it, with the due total and order count that the
    // offline views fall back on.
    static QJsonObject owing(qint64 id, const QString& name, double due, int count)
    {
        QJsonObject c = CustomersRig::customer(id, name);
        c["total_due"] = due;
        c["due_order_count"] = count;
        return c;
    }
    // Opens the rig's store and saves the records as if an earlier sync had left them. Call it
    // before showing a screen, so the controller finds them when its request fails.
    void cacheOwing(const QList<QJsonObject>& records)
    {
        QVERIFY(rig->openStore());
        QVariantList rows;
        for (const QJsonObject& r : records)
            rows << r.toVariantMap();
        QVERIFY(rig->database->saveCustomers(rows).ok());
    }

private slots:
    // Each test, and each data row, gets a new rig. The snackbar is a singleton and would
    // otherwise carry over the message of the test before.
    void init()
    {
        AppSnackbar::instance().reset();
        rig = std::make_unique<CustomersRig>();
    }
    void cleanup()
    {
        // The screen goes first because its bindings read the controllers, then the controllers
        // because they use the rig's api. Another order would leave live objects pointing at
        // deleted ones.
        harness.reset();
        detail.reset();
        dues.reset();
        rig.reset();
        AppSnackbar::instance().reset();
    }

    // ------------------------------------------------------------ detail

    void detailLoading()
    {
        // Holds every request that has no answer of its own, so profile and orders both stay
        // loading and the title keeps its general text instead of a name.
        rig->fake.setFallback([](const RecordedRequest&) { return duesScreensHeld(); });
        QVERIFY(showDetail());
        QVERIFY(shown("profileSpinner"));
        QVERIFY(shown("ordersSpinner"));
        QCOMPARE(textOf("detailTitle"), QStringLiteral("Customer Detail"));
        shot("detail_loading");
    }

    void detailProfileOrdersAndDues()
    {
        answerDetail();
        QVERIFY(showDetail());
        // No order has the id 3, so the number is a position: with four orders answered and
        // counting from zero, this is the last row.
        QTRY_VERIFY(shown("orderRow:3"));
        QCOMPARE(textOf("detailTitle"), QStringLiteral("Asha Rao"));
        QCOMPARE(textOf("profileInitials"), QStringLiteral("AR"));
        QVERIFY(shown("profileGstin"));
        QCOMPARE(textOf("loyaltyPoints"), QString()); // a tile: its value is inside
        // The available points come as 1250.4 and are shown as a whole number.
        QCOMPARE(item("loyaltyPoints")->property("value").toString(), QStringLiteral("1250"));
        // The dues come with the second orders answer, which may land after the rows.
        QTRY_COMPARE(item("duesTotalTile")->property("value").toString(), QStringLiteral("₹1365.50"));
        QVERIFY(!shown("duesPrintButton"));
        shot("detail_orders");

        click("duesTab");
        QTRY_COMPARE(detail->currentTab(), 1);
        QTRY_VERIFY(shown("duesPrintButton"));
        QVERIFY(shown("dueRow:12"));
        QCOMPARE(textOf("selectAllButton").contains("Select All"), true);
        QVERIFY(!shown("markPaidButton"));
        // Ticking one order must bring up the button for paying and a sum of that order alone,
        // while the other button still offers to select the rest.
        click("dueRow:12");
        QTRY_COMPARE(detail->selectedDueIds(), QList<qint64>({ 12 }));
        QTRY_VERIFY(shown("markPaidButton"));
        QCOMPARE(textOf("selectionText"), QStringLiteral("1 selected — ₹185.50"));
        QVERIFY(textOf("selectAllButton").endsWith("Select All"));
        shot("detail_dues_selection");

        // The same button turns from selecting to deselecting once all three orders are ticked, so
        // its text is awaited before the sum is read.
        click("selectAllButton");
        QTRY_VERIFY(textOf("selectAllButton").endsWith("Deselect All"));
        QCOMPARE(textOf("selectionText"), QStringLiteral("3 selected — ₹1365.50"));
        click("markPaidButton");
        // A popup's "opened" turns true when its enter transition has ended, so the wait also
        // keeps the screenshot and the next click off a half-open dialog.
        QTRY_VERIFY(harness->root()->findChild<QObject*>("markPaidDialog")->property("opened").toBool());
        QCOMPARE(textOf("markPaidTotal"), QStringLiteral("Total: ₹1365.50"));
        shot("detail_mark_paid");
        click("markPaidCancel");
        // "visible" stays true until the exit transition is over, so this waits for the dialog to
        // be fully gone before the screen behind it is clicked. Cancelling must leave the three
        // orders selected.
        QTRY_VERIFY(!harness->root()->findChild<QObject*>("markPaidDialog")->property("visible").toBool());
        QCOMPARE(detail->selectedDueIds().size(), 3);
        click("selectAllButton");
        QTRY_VERIFY(!shown("markPaidButton"));
        QVERIFY(!shown("selectionText"));

        click("ordersTab");
        QTRY_VERIFY(!shown("duesPrintButton"));
    }

    // The dues are kept by month and order: a tick changes its own row and
    // makes no other again, so the list keeps where it was scrolled.
    void dueTickRemakesNoOtherRow()
    {
        answerDetail();
        QVERIFY(showDetail());
        click("duesTab");
        QTRY_VERIFY(shown("dueRow:12"));
        // A QPointer turns null when its object is deleted. Checking the three again after the
        // tick therefore shows that no row was destroyed, even if a new one had taken its place
        // under the same name.
        const QPointer<QQuickItem> other = item("dueRow:11");
        const QPointer<QQuickItem> ticked = item("dueRow:12");
        const QPointer<QQuickItem> january = item("dueRow:13");
        QVERIFY(other && ticked && january);
        click("dueRow:12");
        QTRY_COMPARE(detail->selectedDueIds(), QList<qint64>({ 12 }));
        QVERIFY(other && ticked && january);
        // The name must still lead to the very same object, which rules out a second row made
        // beside the old one.
        QCOMPARE(item("dueRow:12"), ticked.data());
        QVERIFY(ticked->property("row").toMap().value("selected").toBool());
        QVERIFY(!other->property("row").toMap().value("selected").toBool());
    }

    void detailOfflineCached()
    {
        // The total and the count in the cached line come from this record, as each request loses
        // its connection and no order can be listed.
        cacheOwing({ owing(7, "Asha Rao", 1365.5, 3) });
        rig->fake.setFallback([](const RecordedRequest&) {
            FakeResponse r = FakeResponse::json({});
            r.dropConnection = true;
            return r;
        });
        QVERIFY(showDetail());
        // The tab is set on the controller instead of clicked, as this test is about the cached
        // figures and not the tab bar.
        detail->setCurrentTab(1);
        QTRY_VERIFY(shown("cachedDueLine"));
        QCOMPARE(textOf("cachedDueLine"), QStringLiteral("₹1365.50 due (3 orders)"));
        QVERIFY(textOf("duesMessage").startsWith("Offline — showing last synced total."));
        QVERIFY(shown("profileNoDues"));
        QVERIFY(!shown("duesPrintButton"));
        shot("detail_offline");
    }

    // -------------------------------------------------------------- dues

    void duesStates_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("loading") << "loading";
        QTest::newRow("empty") << "empty";
        QTest::newRow("cards") << "cards";
        QTest::newRow("offline") << "offline";
    }
    // Brings the dues screen into one state per data row. The answer is chosen first, since
    // showDues() starts the request; states that depend on an answer are awaited, while loading
    // can be checked at once.
    void duesStates()
    {
        QFETCH(QString, state);
        if (state == "loading")
            rig->fake.on("GET", kDuesScreensListPath, duesScreensHeld());
        else if (state == "empty")
            rig->fake.on("GET", kDuesScreensListPath,
                FakeResponse::json({ { "status", true }, { "data", QJsonArray() },
                    { "summary", QJsonObject { { "total_due", 0 }, { "total_customers", 0 } } } }));
        else if (state == "cards")
            rig->fake.on("GET", kDuesScreensListPath, FakeResponse::json(duesScreensAnswer()));
        else {
            // Saved with the smaller debt first, so finding "Big Owner" at the front further down
            // shows that the cached list is put in order of the amount due.
            cacheOwing({ owing(21, "Small Owner", 20, 1), owing(22, "Big Owner", 300, 4) });
            // A server error, and not just a lost connection, must also lead to the cached
            // customers and the offline note.
            rig->fake.on("GET", kDuesScreensListPath, FakeResponse::failure(500, "down"));
        }
        QVERIFY(showDues());
        // The last ten characters are the date, whatever label stands before it. The period at the
        // start runs over 30 days, from 30 January to 1 March 2025.
        QCOMPARE(textOf("fromChip").right(10), QStringLiteral("30/01/2025"));
        QCOMPARE(textOf("toChip").right(10), QStringLiteral("01/03/2025"));
        if (state == "loading") {
            QVERIFY(shown("duesSpinner"));
            QVERIFY(!shown("summaryBar"));
        } else if (state == "empty") {
            QTRY_VERIFY(shown("duesEmpty"));
            QVERIFY(!shown("summaryBar"));
            QVERIFY(!shown("printReportButton"));
        } else if (state == "cards") {
            QTRY_VERIFY(shown("dueCard:3"));
            QCOMPARE(textOf("summaryText"), QStringLiteral("3 customers with outstanding dues"));
            QCOMPARE(textOf("summaryTotal"), QStringLiteral("Total Due: ₹1704.50"));
            QVERIFY(shown("printReportButton"));
            QVERIFY(!shown("offlineNote"));
            // Customer 4 checks the singular and the missing phone: the entry still has the
            // country code "+91", but without a number the line must be empty instead of showing
            // the code alone.
            QCOMPARE(dues->card(4).value("badge").toString(), QStringLiteral("1 order"));
            QCOMPARE(dues->card(4).value("phoneLine").toString(), QString());
            QCOMPARE(dues->card(3).value("footer").toString(), QStringLiteral("3 unpaid orders"));
            QCOMPARE(dues->card(3).value("phoneLine").toString(), QStringLiteral("+91 9845012345"));
        } else {
            QTRY_VERIFY(shown("offlineNote"));
            QCOMPARE(dues->entries().first().customerName, QStringLiteral("Big Owner"));
            QCOMPARE(textOf("summaryText"), QStringLiteral("2 customers with outstanding dues"));
            QVERIFY(!dues->card(22).value("expanded").toBool());
        }
        shot("dues_" + state);
    }

    // Its filled buttons read in the light and the dark theme, as drawn
    // (the style ignores a palette, and the software renderer leaves its
    // raised background undrawn).
    void duesButtonsRead_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void duesButtonsRead()
    {
        QFETCH(bool, dark);
        // Made before the screen and kept to the end of the test, so the screen is loaded and
        // drawn under this theme.
        const ScreenTheme theme(dark);
        rig->fake.on("GET", kDuesScreensListPath, FakeResponse::json(duesScreensAnswer()));
        QVERIFY(showDues());
        QTRY_VERIFY(shown("dueCard:3"));
        harness->settle();
        const QImage drawn = harness->grabAndKeep(QStringLiteral("customer_dues_buttons_") + (dark ? "dark" : "light"));
        // Measures the contrast in the grabbed picture at each button's place, so it judges the
        // pixels and not the colours the QML asks for.
        for (const char* name : { "applyButton", "markPaid:3" }) {
            QVERIFY2(shown(name), name);
            const double contrast = drawnContrast(drawn, item(name));
            QVERIFY2(contrast >= kReadableContrast, qPrintable(QStringLiteral("%1: %2").arg(name).arg(contrast)));
        }
    }

    // The period's picker opens on the chip's month; a day after today does
    // not close it, a day in range becomes the chip's date. In a Sunday-first
    // locale the grid starts on the Sunday before the 1st.
    void duesPeriodPicker()
    {
        // Restores the system locale in its destructor, because a failed QVERIFY returns early and
        // later tests would otherwise run with the US one. It must be in force before the screen
        // is loaded.
        struct LocaleScope {
            LocaleScope() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
            ~LocaleScope() { QLocale::setDefault(QLocale::system()); }
        } sundayFirst;
        rig->fake.on("GET", kDuesScreensListPath, FakeResponse::json(duesScreensAnswer()));
        QVERIFY(showDues());
        QTRY_VERIFY(shown("dueCard:3"));
        QObject* picker = harness->root()->findChild<QObject*>("datePicker");
        click("toChip");
        QTRY_VERIFY(picker->property("opened").toBool());
        // 1 March 2025 is a Saturday, so a Sunday-first grid starts on 23 February. Six weeks of
        // seven days then end on 5 April: 6 days of February, 31 of March and 5 of April make 42.
        // The day before the first cell must not exist at all.
        QVERIFY(shown("pickDay:2025-2-23"));
        QVERIFY(!item("pickDay:2025-2-22"));
        QVERIFY(shown("pickDay:2025-4-5"));
        shot("dues_date_picker");
        // 2 March is the day after the rig's today, so the picker must stay open; 27 February is
        // in range and closes it.
        click("pickDay:2025-3-2");
        QVERIFY(picker->property("opened").toBool());
        click("pickDay:2025-2-27");
        QTRY_VERIFY(!picker->property("visible").toBool());
        QCOMPARE(textOf("toChip").right(10), QStringLiteral("27/02/2025"));
    }

    // Follows one settlement from the dialog to the snackbar, with the server's answer held back
    // so that the state in between can be seen.
    void duesSettlementSpinner()
    {
        rig->fake.on("GET", kDuesScreensListPath, FakeResponse::json(duesScreensAnswer()));
        FakeResponse held = FakeResponse::json({ { "status", true } });
        // Unlike an answer that never comes, a held one is sent once releaseHeld() is called,
        // which lets the test finish the settlement.
        held.held = true;
        rig->fake.on("POST", QStringLiteral("/frontend/customer/order/payment-update"), held);
        QVERIFY(showDues());
        QTRY_VERIFY(shown("dueCard:4"));
        // Cards start expanded here, so one toggle closes them. With customers 3 and 5 folded the
        // list is shorter, which matters because click() needs the button of card 4 inside the
        // window.
        dues->toggleExpanded(3);
        dues->toggleExpanded(5);
        QTRY_VERIFY(!dues->card(3).value("expanded").toBool());
        click("markPaid:4");
        QTRY_VERIFY(harness->root()->findChild<QObject*>("payDialog")->property("opened").toBool());
        click("payMethod:UPI");
        shot("dues_pay_dialog");
        click("payConfirm");
        QTRY_COMPARE(dues->markingIds(), QSet<qint64>({ 4 }));
        // Just the card being settled swaps its button for a spinner; the others can still be
        // used.
        QTRY_VERIFY(shown("markingSpinner:4"));
        QVERIFY(!shown("markPaid:4"));
        QVERIFY(shown("markPaid:3"));
        shot("dues_settling");
        // Only an answer already held is let go: the request must be in first.
        QTRY_COMPARE(rig->fake.requestsTo("/frontend/customer/order/payment-update").size(), 1);
        rig->fake.releaseHeld();
        QTRY_VERIFY(dues->markingIds().isEmpty());
        QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("Meera's dues marked as paid via UPI"));
    }

    // ------------------------------------------------------------ prints

    void prints_data()
    {
        QTest::addColumn<QString>("print");
        QTest::addColumn<int>("paper");
        QTest::addColumn<QString>("setup"); // "receipt", "custom", "kitchen only", "refused"
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("lines");
        // Expected alike on 58 and 80 mm paper for the detail statement. A11 stands for the rows:
        // 14 February, 420.00.
        const QStringList summary { "DUES STATEMENT", "Customer: Asha Rao", "Phone: 9845012345",
            "Order #        Date      Amount", "A11           14/02     420.00", "Total Due: 1365.50", "Thank you!" };
        // The long name is cut to 15 characters and a full stop, "Anil Joseph Mat.", to keep the
        // columns in line.
        const QStringList report { "CUSTOMER DUES REPORT", "Period: 30/01/2025 - 01/03/2025", "Customer            Orders   Due",
            " 3. Anil Joseph Mat.  2        99.00", "Total Customers: 3", "Grand Total Due: 1704.50" };
        QTest::newRow("detail 58") << "detail" << 58 << "receipt" << "Printed" << "Dues statement sent to printer" << summary;
        QTest::newRow("detail 80 custom") << "detail" << 80 << "custom" << "Printed" << "Dues statement sent to printer" << summary;
        QTest::newRow("report 58") << "report" << 58 << "receipt" << "Printed" << "Dues report sent to printer" << report;
        QTest::newRow("report 80") << "report" << 80 << "receipt" << "Printed" << "Dues report sent to printer" << report;
        // Customer 3's first order is 31, at 13:15 on 11 February for a third of 1365.5. On the
        // narrow paper the time column has room for "01:15 P" only; on 80 mm the header is spaced
        // wider, which the next row checks.
        QTest::newRow("statement 58") << "statement" << 58 << "receipt" << "Printed" << "Statement sent to printer"
                                      << QStringList { "DUES STATEMENT", "Customer: Ravi Kumar", "Phone   : +91 9845012345",
                                             "Order #   Date & Time     Amount", "S-31      11-Feb 01:15 P  455.17", "Thank you!" };
        QTest::newRow("statement 80") << "statement" << 80 << "receipt" << "Printed" << "Statement sent to printer"
                                      << QStringList { "Order #     Date & Time                   Amount" };
        QTest::newRow("no receipt printer") << "report" << 80 << "kitchen only" << "No Printer"
                                            << "No receipt printer configured" << QStringList();
        QTest::newRow("refused") << "detail" << 58 << "refused" << "Print Error" << "" << QStringList();
    }
    // Prints straight from the controllers with no screen loaded. Both are filled first, then a
    // loopback printer is registered, the print is started and the snackbar awaited, and at last
    // the captured bytes are decoded and searched.
    void prints()
    {
        QFETCH(QString, print);
        QFETCH(int, paper);
        QFETCH(QString, setup);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QStringList, lines);
        answerDetail();
        rig->fake.on("GET", kDuesScreensListPath, FakeResponse::json(duesScreensAnswer()));
        detail = std::make_unique<CustomerDetailController>(&rig->api, QVariantMap { { "customerId", 7 } });
        detail->onInit();
        dues = std::make_unique<CustomerDuesController>(&rig->api);
        QCoro::waitFor(dues->load());
        // The detail controller loads in the background after onInit(), so the test waits for both
        // its parts; a print started earlier could miss the customer or the orders.
        QTRY_VERIFY(!detail->isLoadingDues() && !detail->isLoadingCustomer());
        QCOMPARE(detail->dueOrders().size(), 3);
        QCOMPARE(dues->entries().size(), 3);

        PrintingRig printing;
        LoopbackPrinter device;
        QVERIFY(device.start());
        // A custom printer must serve for receipts as well, while one for kitchen tickets must
        // not, which leads to the "No Printer" message.
        ThermalPrinter printer = loopbackPrinter("counter", device,
            setup == "custom" ? PrinterPurpose::custom : setup == "kitchen only" ? PrinterPurpose::kot : PrinterPurpose::receipt);
        printer.paperSize = paper == 58 ? PaperSize::mm58 : PaperSize::mm80;
        printing.save({ printer });
        ServiceRegistry& registry = ServiceRegistry::instance();
        auto* provider = registry.put(new PrinterProvider(printing.manager.get()));
        QCoro::waitFor(provider->init());
        // The wait further down moves the rig's clock forward, so that clock has to be the one in
        // force before a print starts.
        Clock::setInstance(&rig->clock); // the printing rig installed its own
        // Declared after the printing rig and the device, so it is destroyed before them: the
        // provider leaves the registry while the manager it points to still exists. This also
        // holds when a failed check returns early.
        struct DropDuesPrinter {
            ~DropDuesPrinter() { ServiceRegistry::instance().remove<PrinterProvider>({}, true); }
        } dropPrinter;
        if (setup == "refused")
            device.refuse();
        // Clears anything shown during loading, as the first title to appear is taken as the
        // result of the print.
        AppSnackbar::instance().reset();
        if (print == "detail")
            detail->printStatement();
        else if (print == "report")
            dues->printReport();
        else
            dues->printStatement(3);
        // The printer's own waits run on the test's clock.
        QVERIFY(QTest::qWaitFor([&] {
            if (!AppSnackbar::instance().title().isEmpty())
                return true;
            rig->clock.advance(50);
            return false;
        }));
        QCOMPARE(AppSnackbar::instance().title(), title);
        QVERIFY(AppSnackbar::instance().atTop());
        if (!message.isEmpty())
            QCOMPARE(AppSnackbar::instance().message(), message);
        else
            QVERIFY(!AppSnackbar::instance().message().isEmpty());
        if (lines.isEmpty()) {
            // For the refused printer as well as the missing one, the device must have counted no
            // connection.
            QCOMPARE(device.connectionCount(), 0);
            return;
        }
        // The job is complete once the connection has closed; decoding earlier could search half a
        // receipt.
        QVERIFY(device.waitForClosed(1));
        const QString text = EscPosDecoder::describe(device.captures().first()).join('\n');
        // Each line is searched for on its own, so neither the order nor the text in between is
        // checked. A failure prints the whole receipt below the line that was not found.
        for (const QString& line : lines)
            QVERIFY2(text.contains(line), qPrintable(line + "\n---\n" + text));
    }
};

// Supplies main() and runs the private slots, pairing a slot with the one of the same name ending
// in _data. The class is declared in a .cpp, so the moc output has to be included after it.
QTEST_MAIN(TestCustomerDuesScreens)
#include "tst_customer_dues_screens.moc"
