/*
 * Drives a pre-orders tab object through its public calls and checks what it shows, sends and
 * reports. Each test loads rows or canned answers into the shared fixture, acts on the tab, then
 * reads back its rows, dialog state, snack messages and the requests the fake server recorded. The
 * offscreen tests put the same tab object behind real QML, so a change made in C++ must appear in
 * the visible item tree. Setup builds a new tab over the fixture's controller before each run, and
 * teardown drops it before the fixture stops. Answers have to be registered before the action that
 * asks for them.
 */
#include "AppConfig.h"
#include "AuthController.h"
#include "DeliveryCourierDesk.h"
#include "DeliveryOrdersController.h"
#include "OrdersController.h"
#include "OrdersScreenController.h"
#include "PreOrderFixture.h"
#include "PreOrdersTab.h"
#include "QmlScreenHarness.h"
#include "Settings.h"
#include "StoreInfoManager.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <memory>

namespace {
// These are compiled-in resource paths, so moving either QML file or renaming its module means
// changing them here too.
const QUrl kPreOrdersTabUrl(QStringLiteral("qrc:/Brelvo/PreOrders/qml/PreOrdersTabView.qml"));
const QUrl kPreOrdersTabOrdersUrl(QStringLiteral("qrc:/Brelvo/Orders/qml/OrdersListScreen.qml"));

// Opacity is not folded into an item's own value the way visibility is, so one transparent
// ancestor hides an item that still reports itself visible. Hence the walk up to the root. A null
// item skips the loop and ends as false, which lets callers pass a failed lookup straight in.
bool preOrdersTabShown(QQuickItem* item)
{
    for (QQuickItem* i = item; i; i = i->parentItem())
        if (!i->isVisible() || i->opacity() == 0)
            return false;
    return item && item->width() > 0 && item->height() > 0;
}

// Walks depth first, parent before children, and collects the text of shown items only. A hidden
// item's children are still visited, but each one fails its own ancestor check, so no hidden text
// gets through.
QStringList preOrdersTabTexts(QQuickItem* root)
{
    QStringList out;
    if (!root)
        return out;
    // Text items are matched by class name and read through the property system, which avoids
    // needing Qt Quick's private headers.
    if (preOrdersTabShown(root) && root->inherits("QQuickText"))
        out << root->property("text").toString();
    for (QQuickItem* child : root->childItems())
        out << preOrdersTabTexts(child);
    return out;
}

// The four kinds of row the tab tells apart.
QJsonArray preOrdersTabRows()
{
    // Row 0: confirmed, with 120 still due, so it offers a collection but no second confirmation.
    QJsonObject confirmed = preOrderRow(12, "U12", 120);
    confirmed.insert("preorder_confirmed_at", "2025-03-10T09:00:00");
    confirmed.insert("customer", QJsonObject { { "name", "Anita Rao" } });
    // Row 1: nothing due, no schedule and no customer name added, so the tab has to fall back to a
    // dash for the time and balance and to "Guest" for the name.
    QJsonObject pending = preOrderRow(11, "U11", 0);
    pending.insert("payment_status", 15);
    pending.remove("scheduled_at");
    // Row 2 has 30 due but nothing to address it by on the server, which is why no collect label
    // is expected despite the balance.
    QJsonObject nameless = preOrderRow(10, "U10", 30);
    nameless.remove("id");
    nameless.remove("order_serial_no");
    return { confirmed, pending, nameless };
}
} // namespace

// The orders screen's Pre-Orders tab over the real pre-order controller, a
// fake back office and the real local stores: its rows and search, the
// confirm, status and balance dialogs, and the tab offscreen with grabs.
class TestPreOrdersTab : public QObject {
    Q_OBJECT
    PreOrderFixture f;
    AuthController* auth = nullptr;
    std::unique_ptr<PreOrdersTab> tab;
    // Routes the tab asks to open are recorded here instead of being navigated to.
    QStringList pushed;

    // Saves a grab under the build directory named by the environment, or the temp directory when
    // that is unset. The pictures are not compared with anything; the check is only that writing
    // them succeeds.
    void preOrdersTabPng(QmlScreenHarness& harness, const QString& name)
    {
        const QString dir = qEnvironmentVariable("BRELVO_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/screens/preorders");
        QDir().mkpath(dir);
        QVERIFY(harness.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

    // Signs in through the real controller with exactly the given rights, each marked as granted.
    // A right left out of the list counts as missing: with "view-order" alone the "Canceled"
    // choice is disabled.
    void logIn(const QStringList& permissions)
    {
        QJsonArray rights;
        for (const QString& p : permissions)
            rights.append(QJsonObject { { "id", 1 }, { "title", p }, { "name", p }, { "access", true } });
        const QJsonObject user { { "id", 4 }, { "name", "Maya Fernandes" }, { "branch_id", 3 }, { "permission", rights } };
        const QVariantMap result = QCoro::waitFor(auth->loginWithVerifiedOtp(QStringLiteral("000"), "tok", user));
        QVERIFY(result.value("success").toBool());
    }

    // Returns a copy of the row as it stands now, so call it again after a reload or search. The
    // index must exist, because at() does not accept one out of range.
    QVariantMap row(int i) const { return tab->rows().at(i).toMap(); }
    QList<RecordedRequest> sent(const QString& path) const { return f.rig.fake->requestsTo(path); }

    // Spins the event loop until the coroutine ends. A task that waits on the fixture's clock ends
    // only if something advances that clock, so such a test must do that before calling this.
    template <class T> T run(QCoro::Task<T>&& task) { return QCoro::waitFor(std::move(task)); }

    // Returns null when the QML fails to load, and callers then print the harness's warnings. The
    // view gets a bare pointer to the tab, so the harness must be gone before the tab is; a
    // harness local to the test ensures that.
    QQuickItem* load(QmlScreenHarness& h)
    {
        QQuickItem* root = h.load(kPreOrdersTabUrl, { { "tab", QVariant::fromValue(tab.get()) } }, { 1400, 640 });
        if (root)
            h.settle();
        return root;
    }

private slots:
    // Runs before each test function and again for each data row, so no rows, routes or dialog
    // state carry over in the tab. The fixture must start first, since the tab is built on its
    // controller.
    void init()
    {
        QVERIFY(f.start());
        auth = ServiceRegistry::instance().put(new AuthController);
        ServiceRegistry::instance().put(new OrdersController);
        pushed.clear();
        PreOrdersTab::Peers peers;
        peers.push = [this](const QString& route) { pushed << route; };
        // Looked up at call time, so the tab uses whichever controller is registered then.
        peers.orders = [] { return ServiceRegistry::instance().find<OrdersController>(); };
        peers.auth = [this] { return auth; };
        tab = std::make_unique<PreOrdersTab>(&f.c(), peers);
    }

    void cleanup()
    {
        // The tab points at the fixture's controller, so it has to go before the fixture is
        // stopped.
        tab.reset();
        StoreInfoManager::reset();
        f.stop();
    }

    // The delivery desk's courier control on delivery pre-orders: priced
    // while the tab shows, only the missing ones again; "Book" opens the
    // desk's weight confirmation and a booking or a cancel reloads the
    // pre-orders.
    void courierControlOfDeliveryPreOrders()
    {
        Settings settings;
        settings.deliveryMode = QStringLiteral("shiprocket");
        AppConfig::initializeSettings(settings);
        // Three cases: a delivery still to be booked, one already booked with a tracking code, and
        // one without the delivery order type set here, which must get no courier control.
        QJsonObject open = preOrderRow(21, "U21");
        open.insert("order_type", 5);
        QJsonObject booked = preOrderRow(22, "U22");
        booked.insert("order_type", 5);
        booked.insert("shiprocket_status", "booked");
        booked.insert("shiprocket_awb_code", "AWB22");
        const QJsonObject takeaway = preOrderRow(23, "U23");
        const QString rates = QStringLiteral("/admin/shiprocket/rates/pos-order/21");
        // The answer carries a weight of 1.2 and a rate of 45. The rate should come back as "Book
        // ₹45.00" on the row, and the weight as the starting value of the confirmation.
        f.fake().on("GET", rates,
            FakeResponse::json(QJsonDocument::fromJson(R"({"status":true,"data":{"weight_kg":1.2,
                "normal":{"serviceable":true,"couriers":[{"courier_id":12,"courier_name":"Delhivery","rate":45}]}}})")
                    .object()));
        DeliveryOrdersController desk([](const QUrl&) { return true; });
        DeliveryCourierDesk courier(&desk);
        tab->setCourierDesk(&courier);
        // Not shown: nothing is priced.
        f.load({ open, booked, takeaway });
        QCOMPARE(sent(rates).size(), 0);
        // Finds the row by key rather than by position. The odd fallback text keeps a missing row
        // apart from a row whose label is empty, which is what order 23 expects.
        const auto control = [this](const QString& key) {
            for (const QVariant& r : tab->rows())
                if (r.toMap().value("key").toString() == key)
                    return r.toMap().value("courier").toMap().value("label").toString();
            return QStringLiteral("<no row>");
        };
        QCOMPARE(control("21"), QStringLiteral("Book"));
        QCOMPARE(control("22"), QStringLiteral("Cancel Delivery"));
        QCOMPARE(control("23"), QString());
        // Showing comes before the second load, so the load finds the tab visible and asks for the
        // price. The label changes only when the answer arrives, so the check polls.
        tab->setShown(true);
        f.load({ open, booked, takeaway });
        QTRY_COMPARE(control("21"), QStringLiteral("Book ₹45.00"));
        f.load({ open, booked, takeaway });
        // Still one request after two loads while shown: the price already fetched for order 21 is
        // kept across reloads.
        QCOMPARE(sent(rates).size(), 1);

        // Book: the desk's weight confirmation, then the list again.
        tab->pressCourier("21");
        QVERIFY(desk.weightModal().open);
        QCOMPARE(desk.weightModal().weightKg, 1.2);
        f.fake().on("POST", "/admin/shiprocket/book-delivery/pos-order/21",
            FakeResponse::json(QJsonObject { { "status", true } }));
        // The count before booking is the baseline: the booking must add one list request and the
        // later cancel a second, hence +1 and then +2.
        const qsizetype lists = sent("/admin/pre-order").size();
        QCoro::waitFor(desk.confirmBooking());
        QTRY_COMPARE(sent("/admin/pre-order").size(), lists + 1);
        QVERIFY(!desk.weightModal().open);

        // Cancel: asked first, then posted, then the list again.
        QSignalSpy asked(&courier, &DeliveryCourierDesk::cancelAsked);
        f.fake().on("POST", "/admin/shiprocket/cancel-delivery/pos-order/22",
            FakeResponse::json(QJsonObject { { "status", true } }));
        // Pressing the control of a booked row only raises the question. No request may go out
        // until confirmCancel() is called.
        tab->pressCourier("22");
        QCOMPARE(asked.size(), 1);
        QVERIFY(sent("/admin/shiprocket/cancel-delivery/pos-order/22").isEmpty());
        courier.confirmCancel();
        QTRY_COMPARE(sent("/admin/pre-order").size(), lists + 2);
        QCOMPARE(sent("/admin/shiprocket/cancel-delivery/pos-order/22").size(), 1);
        // The courier desk lives on this test's stack while the tab lasts until cleanup, so the
        // tab must let go of it here.
        tab->setCourierDesk(nullptr);
    }

    // Checks the text and the allowed actions of each sample row, then the search, then opening
    // the details. The row maps are snapshots taken before any search is set.
    void rowsCountAndSearch()
    {
        f.load(preOrdersTabRows());
        QCOMPARE(tab->countText(), QStringLiteral("3 pre-orders"));
        const QVariantMap confirmed = row(0);
        QCOMPARE(confirmed.value("number").toString(), QStringLiteral("#PO-12"));
        QCOMPARE(confirmed.value("confirmed").toBool(), true);
        QCOMPARE(confirmed.value("customer").toString(), QStringLiteral("Anita Rao"));
        QCOMPARE(confirmed.value("advance").toString(), QStringLiteral("\u20B960.00"));
        QCOMPARE(confirmed.value("balance").toString(), QStringLiteral("\u20B9120.00"));
        QCOMPARE(confirmed.value("collectLabel").toString(), QStringLiteral("Collect Balance \u20B9120.00"));
        QCOMPARE(confirmed.value("payment").toMap().value("text").toString(), QStringLiteral("Partial"));
        // A pre-order that is already confirmed cannot be confirmed again, but its status can
        // still be changed.
        QCOMPARE(confirmed.value("canConfirm").toBool(), false);
        QCOMPARE(confirmed.value("canChangeStatus").toBool(), true);
        const QVariantMap pending = row(1);
        QCOMPARE(pending.value("confirmed").toBool(), false);
        QCOMPARE(pending.value("customer").toString(), QStringLiteral("Guest"));
        // A balance of zero is shown as a dash, not as ₹0.00, and leaves the collect label empty.
        QCOMPARE(pending.value("balance").toString(), QStringLiteral("\u2014"));
        QCOMPARE(pending.value("collectLabel").toString(), QString());
        QCOMPARE(pending.value("payment").toMap().value("text").toString(), QStringLiteral("Unpaid"));
        QCOMPARE(pending.value("scheduled").toStringList(), QStringList { QStringLiteral("\u2014") });
        QCOMPARE(pending.value("canConfirm").toBool(), true);
        // No server id and no local number: only "View Details".
        const QVariantMap nameless = row(2);
        QCOMPARE(nameless.value("canConfirm").toBool(), false);
        QCOMPARE(nameless.value("collectLabel").toString(), QString());
        QCOMPARE(nameless.value("canChangeStatus").toBool(), false);

        // Outer spaces and letter case are ignored, so this finds "#PO-12" alone. A search of
        // spaces only counts as no search and brings all three rows back.
        tab->setSearch(QStringLiteral("  po-12 "));
        QCOMPARE(tab->countText(), QStringLiteral("1 pre-order"));
        tab->setSearch(QStringLiteral("   "));
        QCOMPARE(tab->countText(), QStringLiteral("3 pre-orders"));
        tab->setSearch(QStringLiteral("zz"));
        QCOMPARE(tab->countText(), QStringLiteral("0 pre-orders"));
        // Emptiness refers to the loaded list, not the filtered one, so a search without hits does
        // not lead to the "No Pre-Orders" state.
        QVERIFY(!tab->listEmpty());
        QCOMPARE(f.c().preOrders().size(), 3); // the filter leaves the list alone

        // The search must be cleared first, or there would be no row 0 to open.
        tab->setSearch(QString());
        f.rig.fake->on("GET", "/admin/pos-order/show/{id}", FakeResponse::json({ { "data", preOrderRow(12, "U12") } }));
        tab->openDetails(row(0).value("key").toString());
        // The route is pushed at once, while the order itself is still being fetched. That is why
        // the next check polls for the selected order.
        QCOMPARE(pushed, QStringList { "/order-details" });
        QTRY_VERIFY(ServiceRegistry::instance().find<OrdersController>()->hasSelectedOrder());
    }

    void confirmTellsOnlyASuccess_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("title");
        QTest::newRow("confirmed") << 200 << "Confirmed";
        QTest::newRow("refused") << 500 << "Error";
    }
    // The returned value must be true only for the 200 answer. A refusal is reported with an error
    // title and is not sent a second time.
    void confirmTellsOnlyASuccess()
    {
        QFETCH(int, status);
        QFETCH(QString, title);
        f.load(preOrdersTabRows());
        f.fake().on("POST", "/admin/pre-order/11/confirm", raw(status, R"({"message":"Failed to confirm"})"));
        QCOMPARE(run(tab->confirmRow(row(1).value("key").toString())), status == 200);
        QCOMPARE(sent("/admin/pre-order/11/confirm").size(), 1);
        QCOMPARE(f.snackTitle(), title);
        if (status == 200)
            QCOMPARE(f.snackMessage(), QStringLiteral("Pre-order confirmed successfully"));
    }

    // The seven statuses, the current one marked; "Canceled" only with the
    // right to cancel orders.
    void statusDialogOptions_data()
    {
        QTest::addColumn<bool>("withStatus");
        QTest::addColumn<QStringList>("rights");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("cancelEnabled");
        QTest::newRow("pending, may cancel") << true << QStringList { "cancel-order" } << "Pending" << true;
        QTest::newRow("pending, may not cancel") << true << QStringList { "view-order" } << "Pending" << false;
        // Without a status the order counts as "Pre-Order", so that choice is the marked one and
        // "Pending" becomes selectable.
        QTest::newRow("no status") << false << QStringList { "cancel-order" } << "Pre-Order" << true;
    }
    void statusDialogOptions()
    {
        QFETCH(bool, withStatus);
        QFETCH(QStringList, rights);
        QFETCH(QString, current);
        QFETCH(bool, cancelEnabled);
        logIn(rights);
        // The login comes before the dialog opens, because the rights decide whether "Canceled" is
        // enabled.
        QJsonObject order = preOrderRow(7, "U7");
        if (!withStatus)
            order.remove("status");
        f.load({ order });
        tab->openStatusDialog(QStringLiteral("7"));
        QCOMPARE(tab->dialog(), QStringLiteral("status"));
        QStringList labels;
        for (const QVariant& v : tab->statusOptions()) {
            const QVariantMap o = v.toMap();
            labels << o.value("label").toString();
            // The current status is marked and always disabled, so it cannot be chosen again. Of
            // the others, only "Canceled" depends on the user's rights.
            const bool isCurrent = o.value("label").toString() == current;
            QCOMPARE(o.value("current").toBool(), isCurrent);
            if (isCurrent)
                QVERIFY(!o.value("enabled").toBool());
            else if (o.value("label").toString() == QLatin1String("Canceled"))
                QCOMPARE(o.value("enabled").toBool(), cancelEnabled);
            else
                QVERIFY(o.value("enabled").toBool());
        }
        // Compared as a list, so the order of the choices matters as well as their names.
        QCOMPARE(labels, QStringList({ "Pre-Order", "Pending", "Accept", "Processing", "Ready", "Delivered", "Canceled" }));
        // A disabled choice sends nothing and keeps the dialog.
        if (!cancelEnabled) {
            QVERIFY(!run(tab->changeRowStatus(16)));
            QCOMPARE(tab->dialog(), QStringLiteral("status"));
            QVERIFY(sent("/admin/pre-order/7/change-status").isEmpty());
        }
    }

    void statusChangeAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("changed") << 200 << "Updated" << "Order status updated successfully";
        // A conflict counts as a failure for the caller, yet the dialog still closes and the user
        // is told that the order was refreshed.
        QTest::newRow("changed elsewhere") << 409 << "Order Changed" << "This order was changed elsewhere \u2014 refreshed.";
    }
    void statusChangeAnswers()
    {
        QFETCH(int, status);
        QFETCH(QString, title);
        QFETCH(QString, message);
        f.load({ preOrderRow(7, "U7") });
        f.fake().on("POST", "/admin/pre-order/7/change-status", raw(status, "{}"));
        tab->openStatusDialog(QStringLiteral("7"));
        QCOMPARE(run(tab->changeRowStatus(31)), status == 200);
        QCOMPARE(tab->dialog(), QString());
        // The chosen status code must reach the server unchanged.
        QCOMPARE(sent("/admin/pre-order/7/change-status").constFirst().json().value("status").toInt(), 31);
        QCOMPARE(f.snackTitle(), title);
        QCOMPARE(f.snackMessage(), message);
    }

    void rejectedAmountsKeepTheDialog_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::newRow("zero") << "0";
        QTest::newRow("not a number") << "abc";
        QTest::newRow("empty") << "";
    }
    // Zero, text and an empty field all end in the same message. The dialog stays open for a
    // correction and nothing is sent.
    void rejectedAmountsKeepTheDialog()
    {
        QFETCH(QString, amount);
        f.load({ preOrderRow(7, "U7", 120) });
        tab->openBalanceDialog(QStringLiteral("7"));
        // The field starts with the full balance due, so collecting everything needs no typing.
        QCOMPARE(tab->balanceAmount(), QStringLiteral("120.00"));
        QCOMPARE(tab->balanceDueText(), QStringLiteral("Balance Due: \u20B9120.00"));
        QCOMPARE(tab->balanceNumber(), QStringLiteral("Order #PO-7"));
        QVERIFY(!run(tab->collectRow(amount, 1, QString())));
        QCOMPARE(tab->dialog(), QStringLiteral("balance"));
        QCOMPARE(tab->balanceError(), QStringLiteral("Enter a valid amount greater than zero"));
        QVERIFY(sent("/admin/pre-order/7/collect-balance").isEmpty());
    }

    // A part payment goes to the back office as entered; an answer after
    // the 10 s limit is queued and counts as collected.
    void serverCollection_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("answered") << false;
        QTest::newRow("no answer within 10 s") << true;
    }
    void serverCollection()
    {
        QFETCH(bool, silent);
        f.load({ preOrderRow(7, "U7", 120) });
        if (silent)
            f.fake().on("POST", "/admin/pre-order/7/collect-balance", silence());
        else
            f.fake().on("POST", "/admin/pre-order/7/collect-balance",
                FakeResponse::json({ { "data", preOrderRow(7, "U8", 70) } }));
        tab->openBalanceDialog(QStringLiteral("7"));
        // The task is started here but awaited only at the end, so the steps in between can look
        // at the collection while it is running. The dialog is already closed by then. The padded
        // amount and reference must arrive trimmed, as 50 and "UPI-9".
        auto collecting = tab->collectRow(QStringLiteral(" 50 "), 2, QStringLiteral(" UPI-9 "));
        QCOMPARE(tab->dialog(), QString());
        QTRY_COMPARE(sent("/admin/pre-order/7/collect-balance").size(), 1);
        const QJsonObject body = sent("/admin/pre-order/7/collect-balance").constFirst().json();
        QCOMPARE(body.value("amount").toDouble(), 50.0);
        QCOMPARE(body.value("payment_method").toInt(), 2);
        QCOMPARE(body.value("transaction_no").toString(), QStringLiteral("UPI-9"));
        if (silent) {
            QVERIFY(tab->busy());
            // Has to be registered before the clock moves, since the warning comes out when the
            // limit passes. The test also fails if the warning never appears.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("collectBalance offline"));
            // The limit runs on the fixture's clock, so the wait is skipped rather than sat
            // through.
            f.clock->advance(PreOrderController::kCollectTimeoutMs);
        }
        // Each poll that still finds the progress showing moves the clock on by 10 ms, and the
        // comma expression then yields false so that polling goes on. Once the progress is hidden,
        // the first half is true and the clock stays put.
        QTRY_VERIFY(!f.c().collectProgressShown() || (f.clock->advance(10), false));
        // Both cases end in success: with no answer, the collection is queued and the user sees
        // the same message.
        QVERIFY(run(std::move(collecting)));
        QCOMPARE(f.snackTitle(), QStringLiteral("Success"));
        QCOMPARE(f.snackMessage(), QStringLiteral("Balance collected successfully"));
    }

    void localPreOrderUsesTheLocalCollection()
    {
        // With the port closed the server cannot be reached, so the one row must come from the
        // local store.
        f.rig.closePort();
        const QString number = f.saveLocal(100, 60);
        QCoro::waitFor(f.c().fetchPreOrders());
        QCOMPARE(tab->rows().size(), 1);
        const QVariantMap local = row(0);
        // A total of 100 with 60 paid in advance leaves 40 to collect.
        QCOMPARE(local.value("collectLabel").toString(), QStringLiteral("Collect Balance \u20B940.00"));
        // Confirming is a server action, so a pre-order that exists only locally does not offer
        // it.
        QCOMPARE(local.value("canConfirm").toBool(), false);
        tab->openBalanceDialog(local.value("key").toString());
        QVERIFY(run(tab->collectRow(QStringLiteral("40"), 1, QString())));
        // The collection must leave exactly one entry in the queue, to be sent later.
        QCOMPARE(f.queued().size(), 1);
        QCOMPARE(f.snackMessage(), QStringLiteral("Balance collected successfully"));
        Q_UNUSED(number)
    }

    // ------------------------------------------------------------ offscreen

    void tabStates()
    {
        // The server never answers, so the fetch stays open and the loading view can be checked.
        // The task is deliberately not awaited here, as that would block.
        f.fake().on("GET", "/admin/pre-order", silence());
        auto loading = f.c().fetchPreOrders();
        QmlScreenHarness h;
        QVERIFY2(load(h), qPrintable(h.warningReport()));
        QVERIFY(preOrdersTabShown(h.findInWindow("preOrdersLoading")));
        preOrdersTabPng(h, "tab_loading");

        f.load({});
        // An empty list replaces the loading view, and the polling gives the QML time to switch.
        QTRY_VERIFY(preOrdersTabShown(h.findInWindow("preOrdersEmpty")));
        QStringList texts = preOrdersTabTexts(h.root());
        QVERIFY(texts.contains("No Pre-Orders"));
        QVERIFY(texts.contains("Pre-orders placed from the POS will appear here."));
        QVERIFY(texts.contains("Refresh"));
        preOrdersTabPng(h, "tab_empty");

        f.load(preOrdersTabRows());
        h.settle();
        texts = preOrdersTabTexts(h.root());
        QVERIFY(texts.contains("3 pre-orders"));
        QVERIFY(texts.contains("PENDING"));
        QVERIFY(texts.contains("CONFIRMED"));
        QVERIFY(texts.contains("Unpaid"));
        QVERIFY(texts.contains("Balance Due"));
        preOrdersTabPng(h, "tab_full");

        tab->setSearch(QStringLiteral("nothing"));
        h.settle();
        // A search without hits keeps the table header and shows a count of zero, unlike the empty
        // state above.
        QVERIFY(preOrdersTabShown(h.findInWindow("preOrdersHeader")));
        QVERIFY(preOrdersTabTexts(h.root()).contains("0 pre-orders"));
        preOrdersTabPng(h, "tab_searched_to_nothing");
        // Checked last, so a QML warning from any of the states passed through fails the test.
        QVERIFY2(h.warningReport().isEmpty(), qPrintable(h.warningReport()));
    }

    void dialogsOffscreen()
    {
        logIn({ "view-order" });
        f.load(preOrdersTabRows());
        QmlScreenHarness h;
        QVERIFY2(load(h), qPrintable(h.warningReport()));
        tab->openStatusDialog(QStringLiteral("12"));
        h.settle();
        QVERIFY(preOrdersTabShown(h.findInWindow("preOrderStatusDialog")));
        // Without the right to cancel, the choice is still drawn; it is disabled rather than left
        // out.
        QVERIFY(preOrdersTabShown(h.findInWindow("statusChoice:Canceled")));
        preOrdersTabPng(h, "status_dialog");
        tab->closeDialog();
        tab->openBalanceDialog(QStringLiteral("12"));
        h.settle();
        QVERIFY(preOrdersTabShown(h.findInWindow("preOrderBalanceDialog")));
        // The result is not needed here: the rejected amount is entered only to make the dialog
        // show its error.
        run(tab->collectRow(QStringLiteral("abc"), 1, QString()));
        h.settle();
        QVERIFY(preOrdersTabTexts(h.root()).contains("Enter a valid amount greater than zero"));
        preOrdersTabPng(h, "balance_dialog_error");
        QVERIFY2(h.warningReport().isEmpty(), qPrintable(h.warningReport()));
    }

    // The orders screen has the tab only when "pre_order_enabled" is
    // exactly true.
    void ordersScreenTab_data()
    {
        QTest::addColumn<QJsonValue>("setting");
        QTest::addColumn<bool>("shown");
        QTest::newRow("true") << QJsonValue(true) << true;
        // The text "true" must not switch the tab on; only a JSON boolean does.
        QTest::newRow("text") << QJsonValue("true") << false;
        QTest::newRow("absent") << QJsonValue() << false;
    }
    void ordersScreenTab()
    {
        QFETCH(QJsonValue, setting);
        QFETCH(bool, shown);
        QJsonObject pos;
        // A default QJsonValue is null and stands for the missing setting, so the key is left out
        // altogether instead of being stored as null.
        if (!setting.isNull())
            pos.insert("pre_order_enabled", setting);
        StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 3 }, { "posSettings", pos } });
        logIn({ "view-order" });
        f.fake().on("GET", "/pos/orders", FakeResponse::json({ { "data", QJsonArray() } }));
        f.serveList(preOrdersTabRows());
        OrdersScreenController::Navigation navigation;
        OrdersScreenController screen(ServiceRegistry::instance().find<OrdersController>(), auth, nullptr, navigation);
        // The screen borrows the tab and is destroyed at the end of this function, before cleanup
        // drops the tab.
        screen.setPreOrderTab(tab.get());
        QCOMPARE(screen.preOrdersOn(), shown);
        QmlScreenHarness h;
        QVERIFY2(h.load(kPreOrdersTabOrdersUrl, { { "controller", QVariant::fromValue(&screen) } }, { 1400, 800 }),
            qPrintable(h.warningReport()));
        h.settle();
        QCOMPARE(preOrdersTabShown(h.findInWindow("tab:pre")), shown);
        // The remaining steps need the tab button, so the rows that expect it hidden end here.
        if (!shown)
            return;
        screen.openPreOrders();
        QTRY_VERIFY(preOrdersTabShown(h.findInWindow("preOrdersTabView")));
        QTRY_VERIFY(preOrdersTabTexts(h.root()).contains("3 pre-orders"));
        // The two views take turns: opening the pre-orders hides the order list, and going back
        // must show it again.
        QVERIFY(!preOrdersTabShown(h.findInWindow("ordersView")));
        preOrdersTabPng(h, "orders_screen_pre_orders_tab");
        screen.showAllOrders();
        h.settle();
        QVERIFY(preOrdersTabShown(h.findInWindow("ordersView")));
        QVERIFY2(h.warningReport().isEmpty(), qPrintable(h.warningReport()));
    }
};

// Supplies main() and runs the private slots, pairing each one with the slot of the same name
// ending in _data. The .moc include has to follow the class, because a Q_OBJECT class declared in
// a .cpp file gets its meta-object code that way.
QTEST_MAIN(TestPreOrdersTab)
#include "tst_pre_orders_tab.moc"
