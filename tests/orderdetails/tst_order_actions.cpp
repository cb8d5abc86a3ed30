#include "ApiService.h"
#include "AppSnackbar.h"
#include "ApprovalFlow.h"
#include "AuthController.h"
#include "BillReprintMap.h"
#include "DotEnv.h"
#include "EscPosDecoder.h"
#include "FakeBackOffice.h"
#include "KotReprintMap.h"
#include "ManagerApproval.h"
#include "OrderCancellation.h"
#include "OrderReprints.h"
#include "OrdersController.h"
#include "OtpApprovals.h"
#include "PrinterProvider.h"
#include "PrintingRig.h"
#include "QmlScreenHarness.h"
#include "ServiceRegistry.h"
#include "SignedOutTerminal.h"
#include "StoreInfoManager.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

namespace {
const QString kOrderActionsCancelPath = QStringLiteral("/pos/orders/812/cancel");
const QString kOrderActionsApprovalPath = QStringLiteral("/waiter/orders/request-cancellation-approval");
const QString kOrderActionsVerifyPath = QStringLiteral("/waiter/orders/verify-approval-otp");

QJsonObject orderActionsJson(const char* text)
{
    return QJsonDocument::fromJson(text).object();
}

// A dine-in order of two kitchens' lines, part paid, with a named customer
// and creator.
QJsonObject orderActionsOrder()
{
    return orderActionsJson(R"({"id":812,"order_serial_no":"S-812","order_type":20,"table_name":"T4",
        "order_date":"2025-01-31","order_time":"09:00:00","payment_status":20,"status":4,
        "subtotal_currency_price":"₹ 1,250.00","total_currency_price":"₹ 1,312.50",
        "total_tax_currency_price":"₹ 62.50","pos_payment_method":1,
        "user":{"id":31,"name":"Meera Shah","phone":"9800011111","email":"meera@shop.in"},
        "creator":{"id":4,"name":"Ravi Kumar"},
        "order_items":[
          {"id":5071,"item_name":"Paneer Tikka","quantity":2,"kot_no":"K-12","kitchen_name":"Grill",
           "total_currency_price":"₹ 720.00","combo_components":[{"display_label":"Coke","quantity":2}]},
          {"id":5072,"item_name":"Mojito","quantity":1,"kot_no":"K-12","kitchen_name":"Bar",
           "total_currency_price":"₹ 530.00"}]})");
}

QJsonObject orderActionsPatched(const QJsonObject& patch)
{
    QJsonObject order = orderActionsOrder();
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        if (it.value().isNull())
            order.remove(it.key());
        else
            order.insert(it.key(), it.value());
    }
    return order;
}

OrderDetails orderActionsDetails(const QJsonObject& json)
{
    QString error;
    const std::optional<OrderDetails> order = OrderDetails::fromJson(json, &error);
    if (!order)
        qWarning() << "unreadable fixture:" << error;
    return order.value_or(OrderDetails());
}

// "items.0.extras.0.name" in a print map.
QVariant orderActionsAt(const QVariant& root, const QString& path)
{
    QVariant at = root;
    for (const QString& step : path.split(QLatin1Char('.'))) {
        bool index = false;
        const int n = step.toInt(&index);
        at = index ? at.toList().value(n) : at.toMap().value(step);
    }
    return at;
}

QString orderActionsNotice()
{
    return AppSnackbar::instance().title() + QLatin1Char('|') + AppSnackbar::instance().message();
}

QString orderActionsText(QQuickItem* item)
{
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

FakeResponse orderActionsGranted()
{
    return FakeResponse::json(orderActionsJson(R"({"success":true,"data":{"approval_request_id":9,
        "order_id":812,"request_type":"cancel_order","approver_name":"Asha","approver_phone":"9800000000",
        "expires_at":"2030-03-01T12:05:00.000Z","attempts_remaining":3,"otp_sent_via":["sms"]}})"));
}
} // namespace

// The order page's actions over the real print manager, printer provider,
// print tracking, orders controller and approval flow, against a fake back
// office: the bill and KOT reprints and the cancellation of the shown order.
class TestOrderActions : public QObject {
    Q_OBJECT
    std::unique_ptr<PrintingRig> printing;
    std::unique_ptr<FakeBackOffice> office;
    std::unique_ptr<PrinterProvider> provider;
    std::unique_ptr<OrdersController> orders;
    AuthController* auth = nullptr; // held by the registry, as the terminal holds it
    std::unique_ptr<ApiService> api;
    std::unique_ptr<OrderReprints> reprints;
    std::unique_ptr<SignedOutTerminal> terminal;
    std::unique_ptr<LoopbackPrinter> bill, grill, bar;
    QList<QVariantMap> kotMaps;
    std::function<QCoro::Task<QList<PrintJobResult>>(QVariantMap, int)> kotCall;
    ApprovalFlow* flow = nullptr;
    std::unique_ptr<BackOfficeOtpApprovals> approvals;

    // Printers saved as the settings screen leaves them: the bill printer
    // and the Grill and Bar kitchens; none when asked.
    void startPrinters(bool withPrinters, bool barClosed = false)
    {
        if (withPrinters) {
            QVERIFY(bill->start() && grill->start() && bar->start());
            ThermalPrinter g = loopbackPrinter("grill", *grill, PrinterPurpose::kot, QStringLiteral("Grill"));
            ThermalPrinter b = loopbackPrinter("bar", *bar, PrinterPurpose::kot, QStringLiteral("Bar"));
            g.isDefault = b.isDefault = false;
            printing->save({ loopbackPrinter("bill", *bill), g, b });
            if (barClosed)
                bar->refuse();
        }
        provider = std::make_unique<PrinterProvider>(printing->manager.get());
        QCoro::waitFor(provider->init());
        OrderReprints::Peers peers;
        peers.printers = [this] { return provider.get(); };
        peers.api = [this] { return api.get(); };
        peers.tracking = [this] { return &printing->tracking; };
        peers.auth = [this] { return auth; };
        peers.printKotsByKitchen = [this](QVariantMap map, int copy) {
            kotMaps << map;
            return kotCall ? kotCall(map, copy) : printing->manager->printKOTsByKitchen(map, copy);
        };
        reprints = std::make_unique<OrderReprints>(orders.get(), peers);
    }

    void show(const QJsonObject& order)
    {
        office->on("GET", QStringLiteral("/admin/pos-order/show/%1").arg(order.value("id").toInteger()),
            FakeResponse::json({ { "data", order } }));
        QCoro::waitFor(orders->fetchOrderDetails(order.value("id").toInteger()));
        QVERIFY2(orders->hasSelectedOrder(), qPrintable(orders->detailsError()));
    }

    void logIn(const QJsonArray& rights)
    {
        const QJsonObject user { { "id", 4 }, { "name", "Maya Fernandes" }, { "branch_id", 3 }, { "permission", rights } };
        QVERIFY(QCoro::waitFor(auth->loginWithVerifiedOtp(QStringLiteral("000"), "tok", user)).value("success").toBool());
    }

    static QJsonArray right(bool access)
    {
        return { QJsonObject { { "id", 1 }, { "title", "cancel-order" }, { "name", "cancel-order" }, { "access", access } } };
    }

    // The printed lines of every ticket a printer received.
    static QString printedText(const LoopbackPrinter& printer)
    {
        QStringList lines;
        for (const QByteArray& capture : printer.captures())
            lines << EscPosDecoder::describe(capture);
        return lines.join(QLatin1Char('\n'));
    }

    void orderActionsPng(QmlScreenHarness& harness, const QString& name)
    {
        const QString dir = qEnvironmentVariable("BRELVO_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/screens/orderdetails");
        QDir().mkpath(dir);
        QVERIFY(harness.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

private slots:
    void init()
    {
        terminal = std::make_unique<SignedOutTerminal>();
        printing = std::make_unique<PrintingRig>();
        terminal->useSecureStore(printing->db.secure);
        QVERIFY(printing->db.open());
        bill = std::make_unique<LoopbackPrinter>();
        grill = std::make_unique<LoopbackPrinter>();
        bar = std::make_unique<LoopbackPrinter>();
        office = std::make_unique<FakeBackOffice>();
        QVERIFY(office->listen());
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(office->apiBase()));
        StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 3 }, { "branchName", "Main Street" },
            { "tenantName", "Brelvo Test" }, { "device", QJsonObject { { "id", 9 }, { "terminalIndex", 1 } } } });
        AppSnackbar::instance().reset();
        api = std::make_unique<ApiService>();
        orders = std::make_unique<OrdersController>();
        auth = ServiceRegistry::instance().put(new AuthController);
        kotMaps.clear();
        kotCall = {};
        approvals = std::make_unique<BackOfficeOtpApprovals>([this] { return api.get(); });
        flow = new ApprovalFlow([this] { return static_cast<OtpApprovals*>(approvals.get()); });
        ServiceRegistry::instance().put<ManagerApproval>(flow);
    }

    void cleanup()
    {
        ServiceRegistry::instance().remove<ManagerApproval>({}, true);
        flow = nullptr;
        reprints.reset();
        provider.reset();
        orders.reset();
        ServiceRegistry::instance().reset();
        auth = nullptr;
        api.reset();
        office.reset();
        AppSnackbar::instance().reset();
        StoreInfoManager::reset();
        printing.reset();
        terminal.reset();
        bill.reset();
        grill.reset();
        bar.reset();
    }

    // ----------------------------------------------------------- bill map

    void billMap_data()
    {
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<QString>("firstPrinter");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("amount with rupee sign") << QByteArray("{}") << "" << "subtotal" << "1250.00";
        QTest::newRow("absent amount") << QByteArray(R"({"subtotal_currency_price":null})") << "" << "subtotal" << "0.00";
        QTest::newRow("status 20") << QByteArray("{}") << "" << "payment_status" << "Partially Paid";
        QTest::newRow("status 15") << QByteArray(R"({"payment_status":15})") << "" << "payment_status" << "Refunded";
        QTest::newRow("status absent") << QByteArray(R"({"payment_status":null})") << "" << "payment_status" << "Pending";
        QTest::newRow("quantity 2") << QByteArray("{}") << "" << "items.0.quantity" << "2.0";
        QTest::newRow("combo component") << QByteArray("{}") << "" << "items.0.extras.0.name" << "2 x Coke";
        QTest::newRow("dine-in table") << QByteArray("{}") << "" << "table_name" << "T4";
        QTest::newRow("takeaway, no table") << QByteArray(R"({"order_type":10})") << "" << "table_name" << "";
        QTest::newRow("named customer") << QByteArray("{}") << "" << "customer_name" << "Meera Shah";
        QTest::newRow("walk-in customer") << QByteArray(R"({"user":{"name":"Walking Customer","phone":"0"}})") << ""
                                          << "customer_phone" << "";
        const QByteArray delivery = R"({"order_type":5,"order_address":{"recipient_name":"Asha Rao",
            "phone":"9811122222","address":"12 Hill Road","city":"Pune"}})";
        QTest::newRow("recipient is the customer") << delivery << "" << "customer_name" << "Asha Rao";
        QTest::newRow("recipient's phone") << delivery << "" << "customer_phone" << "9811122222";
        QTest::newRow("delivery address") << delivery << "" << "delivery_address" << "12 Hill Road, Pune";
        QTest::newRow("first printer generic") << QByteArray("{}") << "Cashier" << "cashier_name" << "Ravi Kumar";
        QTest::newRow("first printer named") << QByteArray("{}") << "Maya" << "cashier_name" << "Maya";
        QTest::newRow("neither") << QByteArray(R"({"creator":null})") << "" << "cashier_name" << "Staff";
    }
    void billMap()
    {
        QFETCH(QByteArray, patch);
        QFETCH(QString, firstPrinter);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        BillReprintMap::Extras extras;
        if (!firstPrinter.isEmpty())
            extras.firstBillPrinter = firstPrinter;
        const QVariantMap map
            = BillReprintMap::build(orderActionsDetails(orderActionsPatched(QJsonDocument::fromJson(patch).object())), extras);
        QCOMPARE(orderActionsAt(map, key).toString(), expected);
    }

    void billMapFreeItemsOfAnOffer()
    {
        QJsonObject order = orderActionsOrder();
        QJsonArray items = order.value("order_items").toArray();
        QJsonObject free = items.at(1).toObject();
        free.insert("total_currency_price", "₹ 0.00");
        items.replace(1, free);
        order.insert("order_items", items);
        order.insert("applied_offers", QJsonArray { orderActionsJson(R"({"offer_id":3,"offer_name":"Mojito on us",
            "free_items":[{"item_name":"Mojito","quantity":1,"total_discount":530},
                          {"item_name":"Straw","quantity":1,"total_discount":0}]})") });
        const QVariantList lines = BillReprintMap::build(orderActionsDetails(order), {}).value("items").toList();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(orderActionsAt(lines, "0.item_name").toString(), QStringLiteral("Paneer Tikka"));
        const QVariantMap line = lines.at(1).toMap();
        QCOMPARE(line.value("item_name").toString(), QStringLiteral("Mojito"));
        QCOMPARE(line.value("is_free"), QVariant(true));
        QCOMPARE(line.value("total_currency_price").toString(), QStringLiteral("0.00"));
        QCOMPARE(line.value("offer_info").toString(), QStringLiteral("Mojito on us"));
    }

    // ---------------------------------------------------------- bill print

    void billPrintsOnlyTheBill()
    {
        startPrinters(true);
        show(orderActionsOrder());
        office->on("GET", "/admin/setting/branding",
            FakeResponse::json({ { "data",
                QJsonObject { { "brand_assets", QJsonObject { { "primary_logo", "https://cdn.example/brand.png" } } } } } }));
        const QVariantMap map = QCoro::waitFor(reprints->billMap(*orders->selectedOrder()));
        QCOMPARE(map.value("logo_url").toString(), QStringLiteral("https://cdn.example/brand.png"));

        // Printed without the logo, so nothing is fetched from outside.
        office->on("GET", "/admin/setting/branding", FakeResponse::json(orderActionsJson(R"({"data":{}})")));
        QCoro::waitFor(reprints->printBill());
        QVERIFY2(!AppSnackbar::instance().showing(), qPrintable(orderActionsNotice()));
        QTRY_COMPARE(bill->connectionCount(), 1);
        QCOMPARE(grill->connectionCount(), 0);
        QCOMPARE(bar->connectionCount(), 0);
        const QString text = printedText(*bill);
        QVERIFY2(text.contains("Meera Shah") && text.contains("Paneer Tikka"), qPrintable(text));
        const QList<PrintRecord> records = printing->records(QStringLiteral("S-812"));
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().printType, QStringLiteral("receipt"));
    }

    void billPrintFailures_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("printers");
        QTest::addColumn<QString>("notice");
        QTest::newRow("no order") << false << true << "Error|No order details available to print";
        QTest::newRow("no printer") << true << false << "Error|Failed to print receipt: No printer configured";
    }
    void billPrintFailures()
    {
        QFETCH(bool, selected);
        QFETCH(bool, printers);
        QFETCH(QString, notice);
        startPrinters(printers);
        if (selected)
            show(orderActionsOrder());
        QCoro::waitFor(reprints->printBill());
        QCOMPARE(orderActionsNotice(), notice);
    }

    void billWithMalformedOfferBlockStillPrints()
    {
        startPrinters(true);
        show(orderActionsPatched(orderActionsJson(R"({"applied_offers":[{"offer_name":"Odd","free_items":"none",
            "offer_details":"broken","discount_value":{"x":1}}],"offer_summary":{"has_offers":true}})")));
        QCoro::waitFor(reprints->printBill());
        QVERIFY2(!AppSnackbar::instance().showing(), qPrintable(orderActionsNotice()));
        QTRY_COMPARE(bill->connectionCount(), 1);
    }

    // ---------------------------------------------------------- KOT reprint

    void kotCopyNumberFromTheBackOffice_data()
    {
        QTest::addColumn<bool>("withKot");
        QTest::addColumn<QString>("copy");
        QTest::addColumn<int>("countRequests");
        QTest::newRow("two prints on record") << true << "3" << 1;
        QTest::newRow("no KOT number") << false << "1" << 0;
    }
    void kotCopyNumberFromTheBackOffice()
    {
        QFETCH(bool, withKot);
        QFETCH(QString, copy);
        QFETCH(int, countRequests);
        startPrinters(true);
        office->on("GET", "/api/print-records/count", FakeResponse::json(orderActionsJson(R"({"data":{"count":2}})")));
        QJsonObject order = orderActionsOrder();
        if (!withKot) {
            QJsonArray items = order.value("order_items").toArray();
            for (int i = 0; i < items.size(); ++i) {
                QJsonObject line = items.at(i).toObject();
                line.remove("kot_no");
                items.replace(i, line);
            }
            order.insert("order_items", items);
        }
        show(order);
        QCoro::waitFor(reprints->printKot());
        QVERIFY2(!AppSnackbar::instance().showing(), qPrintable(orderActionsNotice()));
        QVERIFY(!reprints->busy());
        const QList<RecordedRequest> asked = office->requestsTo("/api/print-records/count");
        QCOMPARE(asked.size(), countRequests);
        if (countRequests) {
            QCOMPARE(asked.first().query.queryItemValue("order_serial_no"), QStringLiteral("S-812"));
            QCOMPARE(asked.first().query.queryItemValue("kot_number"), QStringLiteral("K-12"));
        }
        QCOMPARE(kotMaps.size(), 1);
        QCOMPARE(kotMaps.first().value("print_copy_number").toString(), copy);
        QCOMPARE(kotMaps.first().value("table_name").toString(), QStringLiteral("T4"));
        QCOMPARE(kotMaps.first().value("customer_name").toString(), QStringLiteral("Meera Shah"));
        // One ticket per kitchen, each with the copy number.
        QTRY_COMPARE(grill->connectionCount(), 1);
        QTRY_COMPARE(bar->connectionCount(), 1);
        QCOMPARE(bill->connectionCount(), 0);
        QVERIFY2(printedText(*grill).contains("Paneer Tikka") && !printedText(*grill).contains("Mojito"),
            qPrintable(printedText(*grill)));
    }

    void kotProblems_data()
    {
        QTest::addColumn<bool>("printers");
        QTest::addColumn<bool>("barClosed");
        QTest::addColumn<QString>("notice");
        QTest::newRow("no connected printer") << false << false
                                              << "Error|No printer connected. Please connect a printer first.";
        QTest::newRow("one kitchen closed") << true << true << "Print problem|KOT printed to 1 kitchen(s), 1 failed";
    }
    void kotProblems()
    {
        QFETCH(bool, printers);
        QFETCH(bool, barClosed);
        QFETCH(QString, notice);
        startPrinters(printers, barClosed);
        show(orderActionsOrder());
        QCoro::waitFor(reprints->printKot());
        QCOMPARE(orderActionsNotice(), notice);
        QCOMPARE(kotMaps.size(), printers ? 1 : 0);
    }

    void kotThatNeverEndsTimesOutAt30Seconds()
    {
        startPrinters(true);
        show(orderActionsOrder());
        auto never = std::make_shared<Settle<int>>();
        kotCall = [never](QVariantMap, int) -> QCoro::Task<QList<PrintJobResult>> {
            co_await *never;
            co_return QList<PrintJobResult>();
        };
        auto reprinting = reprints->printKot();
        QTRY_COMPARE(kotMaps.size(), 1);
        QVERIFY(reprints->busy());
        printing->time.clock.advance(29999);
        QVERIFY(reprints->busy());
        printing->time.clock.advance(1);
        QCoro::waitFor(std::move(reprinting));
        QVERIFY(!reprints->busy());
        QCOMPARE(orderActionsNotice(), QStringLiteral("Error|Failed to print KOT: Print operation timed out after 30 seconds"));
        never->set(0);
    }

    void kotTimes_data()
    {
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<QString>("time");
        QTest::newRow("pre-order") << QByteArray(R"({"is_pre_order":true,"scheduled_at":"2025-03-04T18:30:00"})")
                                   << "4 Mar 2025, 6:30 PM";
        QTest::newRow("placed order") << QByteArray(R"({"order_time":"00:05:00"})") << "31 Jan 2025, 12:05 AM";
        QTest::newRow("date from the date-time") << QByteArray(R"({"order_date":null,"order_datetime":"2025-02-01 13:40:00"})")
                                                 << "1 Feb 2025, 9:00 AM";
    }
    void kotTimes()
    {
        QFETCH(QByteArray, patch);
        QFETCH(QString, time);
        const QVariantMap map = KotReprintMap::build(
            orderActionsDetails(orderActionsPatched(QJsonDocument::fromJson(patch).object())), {});
        QCOMPARE(map.value("order_time").toString(), time);
    }

    // -------------------------------------------------------- cancellation

    void directCancelFromThePage()
    {
        startPrinters(false);
        logIn(right(true));
        show(orderActionsOrder());
        office->on("POST", kOrderActionsCancelPath,
            FakeResponse::json(orderActionsJson(R"({"status":true,"message":"Order cancelled successfully"})")));
        OrderCancellation cancellation(orders.get(), auth);
        auto cancelling = cancellation.cancelFromDetails(*orders->selectedOrder());
        QVERIFY(cancellation.reasonOpen());
        cancellation.confirmReason(QStringLiteral("  abcd  "));
        QCOMPARE(cancellation.reasonError(), QStringLiteral("Please enter a reason"));
        QVERIFY(cancellation.reasonOpen());
        // The reload shows the order as the back office now has it.
        office->on("GET", "/admin/pos-order/show/812",
            FakeResponse::json({ { "data", orderActionsPatched(orderActionsJson(R"({"status":16,"cancellation_reason":"Guest left"})")) } }));
        cancellation.confirmReason(QStringLiteral("  Guest left  "));
        QCoro::waitFor(std::move(cancelling));
        QCOMPARE(office->requestsTo(kOrderActionsCancelPath).size(), 1);
        QCOMPARE(office->requestsTo(kOrderActionsCancelPath).first().json(), orderActionsJson(R"({"reason":"Guest left"})"));
        QCOMPARE(orderActionsNotice(), QStringLiteral("Cancelled|Order cancelled successfully"));
        QTRY_COMPARE(orders->selectedOrder()->status.value_or(0), 16);
        QVERIFY(office->requestsTo(kOrderActionsApprovalPath).isEmpty());
    }

    void refusedCancelKeepsTheOrder()
    {
        startPrinters(false);
        logIn(right(true));
        show(orderActionsOrder());
        office->on("POST", kOrderActionsCancelPath, FakeResponse::failure(422, QStringLiteral("Order already delivered")));
        OrderCancellation cancellation(orders.get(), auth);
        auto cancelling = cancellation.cancelFromDetails(*orders->selectedOrder());
        cancellation.confirmReason(QStringLiteral("Guest left"));
        QCoro::waitFor(std::move(cancelling));
        QCOMPARE(orderActionsNotice(), QStringLiteral("Error|Order already delivered"));
        QCOMPARE(office->requestsTo("/admin/pos-order/show/812").size(), 1);
    }

    void approvalRoad_data()
    {
        QTest::addColumn<int>("who"); // 0 nobody, 1 no right, 2 the right without access
        QTest::newRow("nobody logged in") << 0;
        QTest::newRow("no right") << 1;
        QTest::newRow("right without access") << 2;
    }
    void approvalRoad()
    {
        QFETCH(int, who);
        startPrinters(false);
        if (who == 1)
            logIn({});
        else if (who == 2)
            logIn(right(false));
        show(orderActionsOrder());
        office->on("POST", kOrderActionsApprovalPath, orderActionsGranted());
        office->on("POST", kOrderActionsVerifyPath, FakeResponse::json(orderActionsJson(R"({"success":true})")));
        OrderCancellation cancellation(orders.get(), auth);
        auto cancelling = cancellation.cancelFromDetails(*orders->selectedOrder());
        QVERIFY(!cancellation.reasonOpen());
        QVERIFY(flow->reasonOpen());
        QCOMPARE(flow->title(), QStringLiteral("Cancel Order - Admin Approval Required"));
        QCOMPARE(flow->subject(), QStringLiteral("Order #S-812"));
        flow->submitReason(QStringLiteral("     "));
        QCOMPARE(flow->reasonError(), QStringLiteral("Please enter a reason"));
        flow->submitReason(QStringLiteral("abc"));
        QCOMPARE(flow->reasonError(), QStringLiteral("Reason must be at least 5 characters"));
        flow->submitReason(QStringLiteral("  Guest changed mind "));
        QTRY_VERIFY(flow->otp()->isOpen());
        QCOMPARE(office->requestsTo(kOrderActionsApprovalPath).first().json().value("reason").toString(),
            QStringLiteral("  Guest changed mind "));
        office->on("GET", "/admin/pos-order/show/812",
            FakeResponse::json({ { "data", orderActionsPatched(orderActionsJson(R"({"status":16})")) } }));
        QCoro::waitFor(flow->otp()->submitTask(QStringLiteral("123456")));
        QCoro::waitFor(std::move(cancelling));
        QCOMPARE(orderActionsNotice(), QStringLiteral("Cancelled|Order cancelled successfully"));
        QTRY_COMPARE(orders->selectedOrder()->status.value_or(0), 16);
        QVERIFY2(office->requestsTo(kOrderActionsCancelPath).isEmpty(), "the back office cancels it itself");
    }

    // The reason dialog of a cancellation without a manager, as the cashier
    // types into it.
    void directReasonDialogOnScreen()
    {
        startPrinters(false);
        logIn(right(true));
        show(orderActionsOrder());
        office->on("POST", kOrderActionsCancelPath,
            FakeResponse::json(orderActionsJson(R"({"status":true,"message":"Order cancelled successfully"})")));
        OrderCancellation cancellation(orders.get(), auth);
        QmlScreenHarness harness;
        QVERIFY(harness.loadInline(R"(
            import QtQuick
            import Brelvo.Orders
            Rectangle {
                id: host
                required property OrderCancellation cancellation
                color: "#EEEEEE"
                CancelReasonDialog {
                    visible: host.cancellation.reasonOpen
                    cancellation: host.cancellation
                }
            })",
            { { "cancellation", QVariant::fromValue(&cancellation) } }, { 640, 480 }));
        auto cancelling = cancellation.cancelFromDetails(*orders->selectedOrder());
        harness.settle(200);
        QQuickItem* field = harness.findInWindow("cancelReasonField");
        QVERIFY(field);
        field->forceActiveFocus();
        for (const char c : QByteArray(" abcd "))
            QTest::keyClick(harness.window(), c);
        QQuickItem* accept = harness.findInWindow("dialogAccept");
        QVERIFY(accept);
        QTest::mouseClick(harness.window(), Qt::LeftButton, {},
            accept->mapToScene(QPointF(accept->width() / 2, accept->height() / 2)).toPoint());
        harness.settle(100);
        QCOMPARE(orderActionsText(harness.findInWindow("cancelReasonError")), QStringLiteral("Please enter a reason"));
        QVERIFY(office->requestsTo(kOrderActionsCancelPath).isEmpty());
        orderActionsPng(harness, QStringLiteral("cancel_reason_error"));
        for (const char c : QByteArray("left"))
            QTest::keyClick(harness.window(), c);
        QTest::mouseClick(harness.window(), Qt::LeftButton, {},
            accept->mapToScene(QPointF(accept->width() / 2, accept->height() / 2)).toPoint());
        QCoro::waitFor(std::move(cancelling));
        QCOMPARE(office->requestsTo(kOrderActionsCancelPath).first().json(), orderActionsJson(R"({"reason":"abcd left"})"));
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // The approval dialog as the cashier sees it: both panels, the reason's
    // errors and the request under way.
    void approvalDialogOnScreen()
    {
        startPrinters(false);
        show(orderActionsOrder());
        FakeResponse held = orderActionsGranted();
        held.held = true;
        office->on("POST", kOrderActionsApprovalPath, held);
        QmlScreenHarness harness;
        QVERIFY(harness.loadInline(R"(
            import QtQuick
            import Brelvo.CartPanel
            Rectangle {
                required property ApprovalFlow flow
                color: "#EEEEEE"
                ApprovalDialogs { flow: parent.flow }
            })",
            { { "flow", QVariant::fromValue(flow) } }, { 640, 620 }));
        auto approving = flow->approveOrderCancellation(*orders->selectedOrder());
        harness.settle(300);
        QCOMPARE(orderActionsText(harness.findInWindow("approvalTitle")), QStringLiteral("Cancel Order - Admin Approval Required"));
        QCOMPARE(orderActionsText(harness.findInWindow("approvalSubject")), QStringLiteral("Order #S-812"));
        QVERIFY(harness.findInWindow("approvalOtpNote"));
        orderActionsPng(harness, QStringLiteral("cancel_approval"));
        flow->submitReason(QStringLiteral("abc"));
        harness.settle(100);
        QCOMPARE(orderActionsText(harness.findInWindow("approvalReasonError")),
            QStringLiteral("Reason must be at least 5 characters"));
        orderActionsPng(harness, QStringLiteral("cancel_approval_error"));
        flow->submitReason(QStringLiteral("Customer changed mind"));
        harness.settle(100);
        QCOMPARE(orderActionsText(harness.findInWindow("approvalRequest")), QStringLiteral("Requesting..."));
        QVERIFY(harness.findInWindow("approvalRequesting")->isVisible());
        orderActionsPng(harness, QStringLiteral("cancel_approval_requesting"));
        office->releaseHeld();
        QTRY_VERIFY(flow->otp()->isOpen());
        flow->otp()->cancel();
        QVERIFY(!QCoro::waitFor(std::move(approving)));
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }
};

QTEST_MAIN(TestOrderActions)
#include "tst_order_actions.moc"
