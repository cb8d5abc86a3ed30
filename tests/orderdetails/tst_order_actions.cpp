/*
 * Checks what staff can do with an opened order: price, book, track and cancel a courier, print
 * the shipping label, reprint the bill and the kitchen tickets, and cancel the order with or
 * without a manager's code. init() builds a terminal around a fake back office; the tests script
 * that office's answers, open an order through OrdersController and drive the courier card, the
 * reprints or the cancellation over it. Results are read from the requests received, the bytes the
 * loopback printers captured and the shared snackbar. Answers must be scripted before the call
 * that needs them, and a held one stops a request half-way until releaseHeld().
 */
#include "ApiService.h"
#include "AppConfig.h"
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
#include "OrderCourierCard.h"
#include "OrderReprints.h"
#include "OrdersController.h"
#include "OtpApprovals.h"
#include "ApprovalCodeHost.h"
#include "DeviceController.h"
#include "Preferences.h"
#include "OrderApprovalController.h"
#include "TerminalOtpApprovals.h"
#include "PrinterProvider.h"
#include "PrintingRig.h"
#include "QmlScreenHarness.h"
#include "ServiceRegistry.h"
#include "Settings.h"
#include "SignedOutTerminal.h"
#include "StoreInfoManager.h"

#include <QClipboard>
#include <QCoro/QCoroTask>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

namespace {
// The 812 in the path is the id in orderActionsOrder(), and the two have to change together. The
// approval paths below carry no id.
const QString kOrderActionsCancelPath = QStringLiteral("/pos/orders/812/cancel");
const QString kOrderActionsApprovalPath = QStringLiteral("/waiter/orders/request-cancellation-approval");
const QString kOrderActionsVerifyPath = QStringLiteral("/waiter/orders/verify-approval-otp");

// Text that does not parse gives an empty object and no error, so a slip in a fixture shows up as
// missing fields in the test that uses it.
QJsonObject orderActionsJson(const char* text)
{
    return QJsonDocument::fromJson(text).object();
}

// A dine-in order of two kitchens' lines, part paid, with a named customer
// and creator.
QJsonObject orderActionsOrder()
{
    // Both lines carry the KOT number K-12 but belong to different kitchens. The KOT test builds
    // on this: one number means one question about earlier prints, two kitchens mean two tickets.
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

// Replaces top-level fields of the sample order. A null in the patch removes the field, which is
// how the rows express "absent": {"payment_status":null} gives an order without a status. Nested
// objects are replaced whole, so a patched "user" loses the e-mail it had.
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

// An order that cannot be read does not stop the test here. An empty one takes its place, the
// comparison that follows fails, and the warning in the log says why.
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
        // A numeric step picks from a list and another step from a map. Whatever is missing gives
        // an invalid QVariant whose text is empty, so a row can expect "" for a tax line that does
        // not exist.
        at = index ? at.toList().value(n) : at.toMap().value(step);
    }
    return at;
}

// Joins both parts so that one comparison covers them. The bar is there even when nothing is
// shown, which is why the label test looks at the message first.
QString orderActionsNotice()
{
    return AppSnackbar::instance().title() + QLatin1Char('|') + AppSnackbar::instance().message();
}

// "<missing>" keeps an item that was not found apart from one that is there with an empty text.
QString orderActionsText(QQuickItem* item)
{
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

// The expiry lies in 2099 so that the granted request does not run out by the real clock while a
// test is typing the code.
FakeResponse orderActionsGranted()
{
    return FakeResponse::json(orderActionsJson(R"({"success":true,"data":{"approval_request_id":9,
        "order_id":812,"request_type":"cancel_order","approver_name":"Asha","approver_phone":"9800000000",
        "expires_at":"2099-03-01T12:05:00.000Z","attempts_remaining":3,"otp_sent_via":["sms"]}})"));
}

// The paths carry 905, the id in orderCourierOrder(), and have to stay in step with it.
const QString kOrderCourierShow = QStringLiteral("/admin/pos-order/show/905");
const QString kOrderCourierRates = QStringLiteral("/admin/shiprocket/rates/pos-order/905");
const QString kOrderCourierBook = QStringLiteral("/admin/shiprocket/book-delivery/pos-order/905");
const QString kOrderCourierCancel = QStringLiteral("/admin/shiprocket/cancel-delivery/pos-order/905");
const QString kOrderCourierTrack = QStringLiteral("/admin/shiprocket/track/pos-order/905");
const QString kOrderCourierLabel = QStringLiteral("/admin/pos-order/shipping-label/905");

// A delivery order with no courier booked yet.
QJsonObject orderCourierOrder()
{
    // There is no "shiprocket" object in it, and this absence is what makes the order count as not
    // booked.
    return orderActionsJson(R"({"id":905,"order_serial_no":"S-905","order_type":5,"status":4,
        "payment_status":5,"total_currency_price":"₹ 480.00","order_items":[]})");
}

// With the shipment in place the card goes to "booked" and the controller asks for no rates,
// whatever the shipment's status is.
QJsonObject orderCourierBooked(const QJsonObject& shipment)
{
    QJsonObject order = orderCourierOrder();
    order.insert("shiprocket", shipment);
    return order;
}

// Air and surface couriers, one hyperlocal; the customer chose air and paid
// 80 for it.
QJsonObject orderCourierRates(double surfaceFee = 50)
{
    // A courier's "rate" and a mode's "customer_fee" are different sums. The rate is shown on the
    // button and posted as freight, 60 for surface; the fee, 50 for surface, is what the speed
    // question compares with the 80 already paid.
    QJsonObject rates = orderActionsJson(R"({"status":true,"data":{
        "normal":{"couriers":[
            {"courier_id":11,"courier_name":"BlueDart Air","rate":95,"mode":"air","estimated_days":1},
            {"courier_id":12,"courier_name":"Delhivery","rate":60,"mode":"surface","estimated_days":1}],
          "modes":{"air":{"courier_id":11,"rate":95,"customer_fee":80},
                   "surface":{"courier_id":12,"rate":60,"customer_fee":50}}},
        "hyperlocal":{"couriers":[{"courier_id":21,"courier_name":"Dunzo","rate":45}]},
        "customer_speed":"air","paid_delivery_charge":80}})");
    QJsonObject data = rates.value("data").toObject();
    QJsonObject normal = data.value("normal").toObject();
    QJsonObject modes = normal.value("modes").toObject();
    QJsonObject surface = modes.value("surface").toObject();
    // toObject() hands out copies, so the changed object has to be put back into its parent at
    // each level up to the top. With one of these inserts missing, the new fee would be lost.
    surface.insert("customer_fee", surfaceFee);
    modes.insert("surface", surface);
    normal.insert("modes", modes);
    data.insert("normal", normal);
    rates.insert("data", data);
    return rates;
}

// A group that the card does not have gives an empty list, which is what the rows without choices
// expect.
QStringList orderCourierLabels(const QVariantMap& card, const QString& group)
{
    QStringList labels;
    for (const QVariant& control : card.value(group).toList())
        labels << control.toMap().value("label").toString();
    return labels;
}

// The mode decides whether the shipment card is shown and whether a reload asks for rates, so the
// courier tests that open an order set it first.
void orderCourierMode(const QString& mode)
{
    Settings settings;
    settings.deliveryMode = mode;
    AppConfig::initializeSettings(settings);
}
} // namespace

// Records the addresses the system would open.
class OrderCourierUrlCatcher : public QObject {
    Q_OBJECT
public:
    // In the order of opening, so a test can ask for exactly one address or for none.
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by its name, so it must remain an invokable slot that takes one
    // QUrl.
    void open(const QUrl& url) { opened << url; }
};

// The order page's actions over the real print manager, printer provider,
// print tracking, orders controller and approval flow, against a fake back
// office: the bill and KOT reprints and the cancellation of the shown order.
class TestOrderActions : public QObject {
    Q_OBJECT
    std::unique_ptr<PrintingRig> printing;
    // The address of this office is known once it listens, and the API client is pointed to it in
    // init().
    std::unique_ptr<FakeBackOffice> office;
    std::unique_ptr<PrinterProvider> provider;
    std::unique_ptr<OrdersController> orders;
    AuthController* auth = nullptr; // held by the registry, as the terminal holds it
    std::unique_ptr<ApiService> api;
    std::unique_ptr<OrderReprints> reprints;
    std::unique_ptr<SignedOutTerminal> terminal;
    // Three separate printers, so that the tests can tell from the connections which of them a
    // ticket went to. They accept nothing until startPrinters() starts them.
    std::unique_ptr<LoopbackPrinter> bill, grill, bar;
    // The maps handed to the kitchen printing, recorded before any printing starts. Their number
    // also tells whether a reprint got that far at all.
    QList<QVariantMap> kotMaps;
    // Empty means the real print manager does the work. A test that sets it replaces the printing,
    // as the one with the KOT that does not end.
    std::function<QCoro::Task<QList<PrintJobResult>>(QVariantMap, int)> kotCall;
    // Held by the registry under ManagerApproval; this is just the handle through which the tests
    // type reasons.
    ApprovalFlow* flow = nullptr;
    // The flow fetches it through a getter when it needs it. cleanup() leaves it alone, and the
    // next init() replaces it after the old flow has gone.
    std::unique_ptr<TerminalOtpApprovals> approvals;

    // Printers saved as the settings screen leaves them: the bill printer
    // and the Grill and Bar kitchens; none when asked.
    void startPrinters(bool withPrinters, bool barClosed = false)
    {
        // Without printers nothing is saved, and the provider below starts up with an empty list.
        // That is the state behind the "no printer" notices.
        if (withPrinters) {
            QVERIFY(bill->start() && grill->start() && bar->start());
            ThermalPrinter g = loopbackPrinter("grill", *grill, PrinterPurpose::kot, QStringLiteral("Grill"));
            ThermalPrinter b = loopbackPrinter("bar", *bar, PrinterPurpose::kot, QStringLiteral("Bar"));
            // The two kitchens must not compete with the bill printer for the role of default
            // printer.
            g.isDefault = b.isDefault = false;
            printing->save({ loopbackPrinter("bill", *bill), g, b });
            // Closed after it has been saved, so the bar stays configured and its ticket is
            // attempted and fails. A bar that was not saved would not be counted as a failure.
            if (barClosed)
                bar->refuse();
        }
        // Initialised after the printers have been saved, so that it finds them when it loads.
        provider = std::make_unique<PrinterProvider>(printing->manager.get());
        QCoro::waitFor(provider->init());
        OrderReprints::Peers peers;
        // The peers are functions and not pointers, so each is looked up at the moment of use.
        // auth, for one, is set again by every init().
        peers.printers = [this] { return provider.get(); };
        peers.api = [this] { return api.get(); };
        peers.tracking = [this] { return &printing->tracking; };
        peers.auth = [this] { return auth; };
        // Stands between the reprints and the print manager: it notes the map, then passes it on
        // unchanged or lets kotCall answer in its place.
        peers.printKotsByKitchen = [this](QVariantMap map, int copy) {
            kotMaps << map;
            return kotCall ? kotCall(map, copy) : printing->manager->printKOTsByKitchen(map, copy);
        };
        reprints = std::make_unique<OrderReprints>(orders.get(), peers);
    }

    // Registers the order under its own id and opens it. This opening is already the first request
    // to the show address, which matters to tests that count reloads.
    void show(const QJsonObject& order)
    {
        office->on("GET", QStringLiteral("/admin/pos-order/show/%1").arg(order.value("id").toInteger()),
            FakeResponse::json({ { "data", order } }));
        QCoro::waitFor(orders->fetchOrderDetails(order.value("id").toInteger()));
        // The fetch gives no result to look at, so success is read from the selection, and the
        // controller's own error text explains a failure.
        QVERIFY2(orders->hasSelectedOrder(), qPrintable(orders->detailsError()));
    }

    // The user is passed in ready-made together with a token, so no login answer has to be
    // scripted. An empty list of rights gives a user who may not cancel directly.
    void logIn(const QJsonArray& rights)
    {
        const QJsonObject user { { "id", 4 }, { "name", "Maya Fernandes" }, { "branch_id", 3 }, { "permission", rights } };
        QVERIFY(QCoro::waitFor(auth->loginWithVerifiedOtp(QStringLiteral("000"), "tok", user)).value("success").toBool());
    }

    // The right can be listed and still be refused by its access flag, and both the presence and
    // the flag have to be right for a direct cancellation.
    static QJsonArray right(bool access)
    {
        return { QJsonObject { { "id", 1 }, { "title", "cancel-order" }, { "name", "cancel-order" }, { "access", access } } };
    }

    // The printed lines of every ticket a printer received.
    static QString printedText(const LoopbackPrinter& printer)
    {
        // The captures are printer commands and not plain text. They are decoded first, and joined
        // so that one contains() looks through all tickets of the printer.
        QStringList lines;
        for (const QByteArray& capture : printer.captures())
            lines << EscPosDecoder::describe(capture);
        return lines.join(QLatin1Char('\n'));
    }

    // The picture is for people to look at and is compared with nothing; the check covers the
    // saving alone. The directory is made first because saving does not create it.
    void orderActionsPng(QmlScreenHarness& harness, const QString& name)
    {
        const QString dir = qEnvironmentVariable("BRELVO_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/screens/orderdetails");
        QDir().mkpath(dir);
        QVERIFY(harness.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

    // ------------------------------------------------------- courier card

    OrderCourierUrlCatcher courierUrls;

    // Unlike show(), this also waits until the rates are no longer loading, since fetching the
    // order does not wait for them. It cannot be used with a held rates answer, which would keep
    // the loading going until the wait runs out.
    void showCourierOrder(const QJsonObject& order)
    {
        office->on("GET", kOrderCourierShow, FakeResponse::json({ { "data", order } }));
        QCoro::waitFor(orders->fetchOrderDetails(905));
        QVERIFY2(orders->hasSelectedOrder(), qPrintable(orders->detailsError()));
        QTRY_VERIFY(!orders->shiprocketRatesLoading());
    }

private slots:
    void initTestCase()
    {
        // With these handlers no browser opens during the test. The schemes that should be refused
        // are caught as well, so that an address which got through would appear in the list.
        for (const char* scheme : { "http", "https", "file", "javascript", "ftp" })
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &courierUrls, "open");
    }
    void cleanupTestCase()
    {
        // The handler is a member of this object, so it is taken out before the object goes.
        for (const char* scheme : { "http", "https", "file", "javascript", "ftp" })
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    // When the rates are asked for: opening an order always does it for a
    // delivery order without a shipment, a reload only in "shiprocket" mode.
    void courierRatesWhenOpened_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("byOpening");
        QTest::addColumn<int>("expected");
        QTest::newRow("opened, self-managed") << "self_managed" << true << 1;
        QTest::newRow("opened, shiprocket") << "shiprocket" << true << 1;
        QTest::newRow("reloaded, shiprocket") << "shiprocket" << false << 1;
        QTest::newRow("reloaded, self-managed") << "self_managed" << false << 0;
    }
    void courierRatesWhenOpened()
    {
        QFETCH(QString, mode);
        QFETCH(bool, byOpening);
        QFETCH(int, expected);
        orderCourierMode(mode);
        office->on("GET", kOrderCourierShow, FakeResponse::json({ { "data", orderCourierOrder() } }));
        office->on("GET", kOrderCourierRates, FakeResponse::json(orderCourierRates()));
        if (byOpening) {
            Order row;
            // An opened row needs nothing but its id here; the details come from the answer to the
            // show request.
            row.id = 905;
            QCoro::waitFor(orders->viewOrderDetails(row));
        } else {
            QCoro::waitFor(orders->fetchOrderDetails(905));
        }
        QVERIFY(orders->hasSelectedOrder());
        QTRY_COMPARE(office->requestsTo(kOrderCourierRates).size(), expected);
        QTRY_VERIFY(!orders->shiprocketRatesLoading());
        // A booked order asks for none.
        office->clearRequests();
        office->on("GET", kOrderCourierShow,
            FakeResponse::json({ { "data", orderCourierBooked(QJsonObject { { "status", "booked" } }) } }));
        QCoro::waitFor(orders->fetchOrderDetails(905));
        QCOMPARE(office->requestsTo(kOrderCourierRates).size(), 0);
    }

    // The rates answers as the shipment card shows them.
    void courierRatesAnswers_data()
    {
        // The columns are the answer with its HTTP status, then the card's state, the controller's
        // error and the button texts of both lists. Without choices both lists must be empty.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("standard");
        QTest::addColumn<QStringList>("hyperlocal");
        QTest::newRow("both lists") << QJsonDocument(orderCourierRates()).toJson() << 200 << "choices" << ""
                                    << QStringList { "BlueDart Air · ₹95 · Air · 1 day", "Delhivery · ₹60 · Surface · 1 day" }
                                    << QStringList { "Dunzo · ₹45" };
        // Empty lists are not an error: the card falls back to its plain booking button.
        QTest::newRow("both empty")
            << QByteArray(R"({"status":true,"data":{"normal":{"couriers":[]},"hyperlocal":{"couriers":[]}}})")
            << 200 << "plain" << "" << QStringList() << QStringList();
        // The words "not enabled" count in any mix of capitals, and this refusal gives the plain
        // button in spite of the status 422.
        QTest::newRow("not enabled, any case")
            << QByteArray(R"({"status":false,"message":"Exception: Shiprocket is NOT Enabled for this outlet"})")
            << 422 << "plain" << "" << QStringList() << QStringList();
        // The leading "Exception: " is cut off before staff see the message.
        QTest::newRow("server error") << QByteArray(R"({"message":"Exception: Courier service down"})") << 500
                                      << "error" << "Courier service down" << QStringList() << QStringList();
        // HTTP 200 is not enough. A false "status" in the body is a failure too, and without a
        // message a fixed text takes its place.
        QTest::newRow("no message") << QByteArray(R"({"status":false})") << 200 << "error"
                                    << "Failed to get shipping rates" << QStringList() << QStringList();
    }
    void courierRatesAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        QFETCH(QString, state);
        QFETCH(QString, error);
        QFETCH(QStringList, standard);
        QFETCH(QStringList, hyperlocal);
        orderCourierMode("shiprocket");
        FakeResponse response = FakeResponse::json(QJsonDocument::fromJson(answer).object(), status);
        office->on("GET", kOrderCourierRates, response);
        // The card exists before the order is opened, so the test also covers that it follows the
        // controller from nothing to the finished state.
        OrderCourierCard card(orders.get());
        showCourierOrder(orderCourierOrder());
        // A delivery order in "shiprocket" mode shows both cards. In "self_managed" mode just the
        // label card remains.
        QVERIFY(card.labelShown() && card.shipmentShown());
        QCOMPARE(card.card().value("state").toString(), state);
        QCOMPARE(orders->shiprocketRatesError(), error);
        QCOMPARE(orderCourierLabels(card.card(), "standard"), standard);
        QCOMPARE(orderCourierLabels(card.card(), "hyperlocal"), hyperlocal);
        if (state == QLatin1String("error")) {
            // Retry asks again.
            office->on("GET", kOrderCourierRates, FakeResponse::json(orderCourierRates()));
            card.retry();
            // Read straight after the press, before the event loop has run: the state must change
            // at once and not with the answer.
            QCOMPARE(card.card().value("state").toString(), QStringLiteral("loading"));
            QTRY_COMPARE(card.card().value("state").toString(), QStringLiteral("choices"));
        }
    }

    void courierControlTexts_data()
    {
        QTest::addColumn<QByteArray>("courier");
        QTest::addColumn<bool>("standard");
        QTest::addColumn<QString>("text");
        // One day is written without the plural "s".
        QTest::newRow("surface, a day") << QByteArray(R"({"courier_name":"X","rate":60,"mode":"surface","estimated_days":1})")
                                        << true << "X · ₹60 · Surface · 1 day";
        // The rate is not padded to two decimals, and a missing number of days leaves its part of
        // the text out.
        QTest::newRow("rate as received") << QByteArray(R"({"courier_name":"X","rate":45.5,"mode":"air"})") << true
                                          << "X · ₹45.5 · Air";
        // 2.7 days are cut to 2 and not rounded to 3.
        QTest::newRow("days cut") << QByteArray(R"({"courier_name":"X","rate":70,"estimated_days":2.7})") << true
                                  << "X · ₹70 · 2 days";
        QTest::newRow("no name, no rate") << QByteArray(R"({"mode":"ground","estimated_days":0})") << true << "Courier";
        // The mode is sent but not shown, because the hyperlocal text consists of name and rate
        // alone.
        QTest::newRow("hyperlocal") << QByteArray(R"({"courier_name":"Dunzo","rate":45,"mode":"air"})") << false
                                    << "Dunzo · ₹45";
    }
    void courierControlTexts()
    {
        QFETCH(QByteArray, courier);
        QFETCH(bool, standard);
        QFETCH(QString, text);
        const QJsonObject c = QJsonDocument::fromJson(courier).object();
        QCOMPARE(standard ? OrderCourierCard::standardLabel(c) : OrderCourierCard::hyperlocalLabel(c), text);
    }

    // The speed check of a standard courier: customer chose air, paid 80.
    void courierSpeedCheck_data()
    {
        // "courier" is the position in the standard list: 0 is the air courier, 1 the surface one.
        // The fee is put into the surface mode.
        QTest::addColumn<double>("surfaceFee");
        QTest::addColumn<int>("courier");
        QTest::addColumn<QString>("message");
        const QString head = QStringLiteral("The customer chose Air and paid ₹80.00 for delivery. Surface costs the customer ");
        // 80 paid less a fee of 50 leaves 30 in the customer's favour. The courier's rate of 60
        // plays no part in this.
        QTest::newRow("refund") << 50.0 << 1
                                << head + "₹50.00. The customer paid ₹30.00 more than this option — refund or credit that difference.";
        // A fee of 100 less the 80 paid leaves 20 to collect.
        QTest::newRow("collect") << 100.0 << 1 << head + "₹100.00. Collect ₹20.00 more from the customer.";
        // The difference is 0.004, less than half a paisa, and counts as none. Compared exactly,
        // it would ask staff to collect ₹0.00.
        QTest::newRow("within half a paisa") << 80.004 << 1 << head + "₹80.00. There is no fee difference.";
        // The air courier has the speed the customer chose. An empty message means that there is
        // nothing to ask.
        QTest::newRow("the customer's speed") << 50.0 << 0 << QString();
    }
    void courierSpeedCheck()
    {
        QFETCH(double, surfaceFee);
        QFETCH(int, courier);
        QFETCH(QString, message);
        const QJsonObject data = orderCourierRates(surfaceFee).value("data").toObject();
        const QJsonObject chosen = data.value("normal").toObject().value("couriers").toArray().at(courier).toObject();
        QCOMPARE(OrderCourierCard::speedChangeMessage(data, chosen), message);
    }

    // Booking from the card: what is posted, the controls while it runs and
    // what a failure shows.
    void courierBooking_data()
    {
        // The list is called "normal" when a courier is chosen and "standard" when the card is
        // read. An empty group stands for the plain booking, where the index is not used.
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("failure");
        QTest::addColumn<QString>("error");
        // The plain booking sends courier_id as an explicit null and leaves freight out.
        QTest::newRow("plain") << "" << -1 << QByteArray(R"({"courier_id":null,"delivery_type":"normal"})")
                               << QByteArray() << "";
        // A hyperlocal courier is booked without the speed question; freight is the rate from the
        // list, 45.
        QTest::newRow("hyperlocal at once") << "hyperlocal" << 0
                                            << QByteArray(R"({"courier_id":21,"delivery_type":"hyperlocal","freight":45})")
                                            << QByteArray() << "";
        QTest::newRow("the customer's speed") << "normal" << 0
                                              << QByteArray(R"({"courier_id":11,"delivery_type":"normal","freight":95})")
                                              << QByteArray() << "";
        // Refusals arrive with HTTP 200 and a false status, and the message loses its "Exception:
        // " as it does for the rates.
        QTest::newRow("refused with a message") << "hyperlocal" << 0
                                                << QByteArray(R"({"courier_id":21,"delivery_type":"hyperlocal","freight":45})")
                                                << QByteArray(R"({"status":false,"message":"Exception: Pincode not serviceable"})")
                                                << "Pincode not serviceable";
        QTest::newRow("refused bare") << "hyperlocal" << 0
                                      << QByteArray(R"({"courier_id":21,"delivery_type":"hyperlocal","freight":45})")
                                      << QByteArray(R"({"status":false})") << "Failed to book delivery";
    }
    void courierBooking()
    {
        QFETCH(QString, group);
        QFETCH(int, index);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, failure);
        QFETCH(QString, error);
        orderCourierMode("shiprocket");
        // Data with no lists in it brings the card to the plain button, the state in which
        // bookPlain() is offered.
        office->on("GET", kOrderCourierRates,
            group.isEmpty() ? FakeResponse::json(orderActionsJson(R"({"status":true,"data":{}})"))
                            : FakeResponse::json(orderCourierRates()));
        OrderCourierCard card(orders.get());
        showCourierOrder(orderCourierOrder());
        FakeResponse answer = failure.isEmpty() ? FakeResponse::json(orderActionsJson(R"({"status":true})"))
                                                : FakeResponse::json(QJsonDocument::fromJson(failure).object());
        // Held, so that the card can be examined between the press and the answer. Otherwise the
        // booking could be over before the first check.
        answer.held = true;
        office->on("POST", kOrderCourierBook, answer);
        if (group.isEmpty())
            card.bookPlain();
        else
            card.chooseCourier(group, index);
        QTRY_COMPARE(office->requestsTo(kOrderCourierBook).size(), 1);
        // Compared as JSON objects, so the order of the keys does not matter, but an extra or a
        // missing key does.
        QCOMPARE(office->requestsTo(kOrderCourierBook).first().json(), QJsonDocument::fromJson(body).object());
        // While it runs every control rests and the chosen one says so.
        QVERIFY(orders->shiprocketBooking());
        if (group.isEmpty()) {
            QCOMPARE(card.card().value("plainText").toString(), QStringLiteral("Booking…"));
        } else {
            for (const QString& g : { QStringLiteral("standard"), QStringLiteral("hyperlocal") }) {
                const QVariantList controls = card.card().value(g).toList();
                for (int i = 0; i < controls.size(); ++i) {
                    const QVariantMap control = controls.at(i).toMap();
                    // The first comparison translates between the two names of the list, the
                    // second picks the button. For a hyperlocal booking at index 0, "standard"
                    // gives true == false, so its first button is not the chosen one.
                    const bool chosen = (g == QLatin1String("standard")) == (group == QLatin1String("normal")) && i == index;
                    QVERIFY2(!control.value("enabled").toBool(), qPrintable(g));
                    QCOMPARE(control.value("label").toString() == QStringLiteral("Booking…"), chosen);
                }
            }
        }
        card.chooseCourier("hyperlocal", 0); // nothing while one runs
        // Scripted before the booking is released, because a successful booking reloads the order
        // at once and must then find the shipment.
        office->on("GET", kOrderCourierShow,
            FakeResponse::json({ { "data", orderCourierBooked(QJsonObject { { "status", "booked" } }) } }));
        office->releaseHeld();
        QTRY_VERIFY(!orders->shiprocketBooking());
        // Still one request, so the second press during the booking sent nothing.
        QCOMPARE(office->requestsTo(kOrderCourierBook).size(), 1);
        QCOMPARE(orders->shiprocketBookingCourierId(), 0);
        QCOMPARE(orders->shiprocketBookError(), error);
        // After a refusal the choices are offered again, so that staff can try another courier.
        QCOMPARE(card.card().value("state").toString(), error.isEmpty() ? QStringLiteral("booked") : QStringLiteral("choices"));
        // One request comes from opening the order and a second from the reload after a booking
        // that succeeded. A refused booking does not reload.
        QCOMPARE(office->requestsTo(kOrderCourierShow).size(), error.isEmpty() ? 2 : 1);
    }

    // Another speed than the customer's asks first; "Go back" leaves all as
    // it was, "Confirm & Book" books the courier.
    void courierSpeedQuestion()
    {
        orderCourierMode("shiprocket");
        office->on("GET", kOrderCourierRates, FakeResponse::json(orderCourierRates()));
        office->on("POST", kOrderCourierBook, FakeResponse::json(orderActionsJson(R"({"status":true})")));
        OrderCourierCard card(orders.get());
        showCourierOrder(orderCourierOrder());
        // The whole card is kept, so the comparison after "Go back" covers the texts, the enabled
        // flags and the state together.
        const QVariantMap before = card.card();
        card.chooseCourier("normal", 1);
        QVERIFY(card.speedQuestion().endsWith(
            "refund or credit that difference.\n\nConfirm that the customer agrees, then book."));
        card.dismissSpeedChange();
        QVERIFY(card.speedQuestion().isEmpty());
        QCOMPARE(card.card(), before);
        QVERIFY(!orders->shiprocketBooking());
        // Going back forgets the courier, so it has to be chosen again before it can be confirmed.
        card.chooseCourier("normal", 1);
        card.confirmSpeedChange();
        QTRY_VERIFY(!orders->shiprocketBooking());
        // One booking for two choices: the one that was dismissed sent nothing.
        QCOMPARE(office->requestsTo(kOrderCourierBook).size(), 1);
        // The freight is the courier's rate of 60 and not the 50 that the customer is charged for
        // surface.
        QCOMPARE(office->requestsTo(kOrderCourierBook).first().json(),
            orderActionsJson(R"({"courier_id":12,"delivery_type":"normal","freight":60})"));
    }

    // The booked shipment's rows, badge and whether it may be cancelled.
    void courierBookedShipment_data()
    {
        QTest::addColumn<QByteArray>("shipment");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("colour");
        // A row is written as label=value, followed by /kind where the card gives one, so that a
        // single list checks the order, the texts and the kinds.
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("canCancel");
        // There is no awb_code yet, so the number reads "Yet to Assign" with the kind "pending". A
        // whole freight of 60 gets two decimals here, unlike on the courier buttons.
        QTest::newRow("finding rider")
            << QByteArray(R"({"status":"awb_pending","order_id":"SR-77","courier_name":"Delhivery","freight":60,"booked_at":"2025-06-02 10:00"})")
            << "Finding Rider" << "#2196F3"
            << QStringList { "SR Order #=SR-77", "AWB No.=Yet to Assign/pending", "Carrier=Delhivery",
                   "Delivery Cost=60.00", "Booked At=2025-06-02 10:00" }
            << true;
        // A missing status does not hide the shipment or block its cancellation. Fields that were
        // not sent, such as the order number and the carrier, get no row.
        QTest::newRow("no status") << QByteArray(R"({"awb_code":"AWB123","freight":45.5})") << "Unknown" << "#757575"
                                   << QStringList { "AWB No.=AWB123/awb", "Delivery Cost=45.50" } << true;
        // A status without a text of its own is shown as it came, in the same colour as "Unknown".
        QTest::newRow("as sent") << QByteArray(R"({"status":"rto_initiated","awb_code":"A1"})") << "rto_initiated"
                                 << "#757575" << QStringList { "AWB No.=A1/awb" } << true;
        // A shipment that is delivered can no longer be cancelled; the same goes for one that is
        // cancelled already.
        QTest::newRow("delivered") << QByteArray(R"({"status":"delivered","awb_code":"A1"})") << "Delivered" << "#4CAF50"
                                   << QStringList { "AWB No.=A1/awb" } << false;
        QTest::newRow("cancelled") << QByteArray(R"({"status":"cancelled","dispatched_at":"11:30"})") << "Cancelled"
                                   << "#F44336" << QStringList { "AWB No.=Yet to Assign/pending", "Dispatched At=11:30" }
                                   << false;
    }
    void courierBookedShipment()
    {
        QFETCH(QByteArray, shipment);
        QFETCH(QString, badge);
        QFETCH(QString, colour);
        QFETCH(QStringList, rows);
        QFETCH(bool, canCancel);
        orderCourierMode("shiprocket");
        OrderCourierCard card(orders.get());
        showCourierOrder(orderCourierBooked(QJsonDocument::fromJson(shipment).object()));
        // No rates answer is scripted here, since the opening of a booked order must not ask for
        // one.
        QCOMPARE(office->requestsTo(kOrderCourierRates).size(), 0);
        const QVariantMap c = card.card();
        QCOMPARE(c.value("state").toString(), QStringLiteral("booked"));
        QCOMPARE(c.value("badge").toMap().value("text").toString(), badge);
        QCOMPARE(c.value("badge").toMap().value("color").toString(), colour);
        QStringList shown;
        for (const QVariant& row : c.value("rows").toList()) {
            const QVariantMap r = row.toMap();
            const QString kind = r.value("kind").toString();
            shown << r.value("label").toString() + "=" + r.value("value").toString() + (kind.isEmpty() ? QString() : "/" + kind);
        }
        QCOMPARE(shown, rows);
        QCOMPARE(c.value("canCancel").toBool(), canCancel);
        // None of these shipments has a tracking_url, so there is nothing to track, whatever the
        // status.
        QVERIFY(!c.value("canTrack").toBool());
    }

    // Cancel asks first, posts a null reason, drops the rates and reloads,
    // which prices the order again; Refresh shows four of the events and a
    // failed one changes nothing.
    void courierCancelAndTracking()
    {
        orderCourierMode("shiprocket");
        const QJsonObject booked = orderCourierBooked(orderActionsJson(R"({"status":"booked","awb_code":"AWB9"})"));
        OrderCourierCard card(orders.get());
        showCourierOrder(booked);
        QJsonArray events;
        // Six events, two more than the card shows. The second has its text under "status" and not
        // under "activity", which must serve as well.
        for (int i = 1; i <= 6; ++i)
            events.append(QJsonObject { { i == 2 ? "status" : "activity", QStringLiteral("Event %1").arg(i) },
                { "location", i == 1 ? "Hub A" : "" }, { "date", QStringLiteral("2025-06-0%1").arg(i) } });
        office->on("GET", kOrderCourierTrack,
            FakeResponse::json({ { "status", true }, { "data", QJsonObject { { "activities", events } } } }));
        QCoro::waitFor(orders->refreshShiprocketTracking(905));
        // The opening made the first request, and the successful tracking refresh reloads the
        // order with the second.
        QCOMPARE(office->requestsTo(kOrderCourierShow).size(), 2);
        const QVariantList shown = card.card().value("activities").toList();
        QCOMPARE(shown.size(), 4);
        // The full map is compared, so a further field in an event would be noticed too.
        QCOMPARE(shown.at(0).toMap(), (QVariantMap { { "text", "Event 1" }, { "location", "Hub A" }, { "date", "2025-06-01" } }));
        QCOMPARE(shown.at(1).toMap().value("text").toString(), QStringLiteral("Event 2"));
        // A failed refresh: no message, no reload, the events stay.
        office->on("GET", kOrderCourierTrack, FakeResponse::failure(500, "down"));
        QCoro::waitFor(orders->refreshShiprocketTracking(905));
        // Still two, so the failed refresh did not reload the order.
        QCOMPARE(office->requestsTo(kOrderCourierShow).size(), 2);
        QCOMPARE(card.card().value("activities").toList().size(), 4);
        QVERIFY(AppSnackbar::instance().message().isEmpty());

        // "No, Keep It" sends nothing.
        card.askCancel();
        QVERIFY(card.cancelAsked());
        // A "no" closes the question without a request. It is checked before a cancel answer is
        // scripted.
        card.answerCancel(false);
        QVERIFY(!card.cancelAsked());
        QVERIFY(office->requestsTo(kOrderCourierCancel).isEmpty());
        // A refused cancel keeps the shipment and says why.
        office->on("POST", kOrderCourierCancel, FakeResponse::json(orderActionsJson(R"({"status":false})")));
        card.askCancel();
        card.answerCancel(true);
        QTRY_VERIFY(!orders->shiprocketCancelling());
        // The refusal has no message, so the fixed text appears. It is shown on the card, which
        // stays at "booked".
        QCOMPARE(card.card().value("cancelError").toString(), QStringLiteral("Failed to cancel delivery"));
        QCOMPARE(card.card().value("state").toString(), QStringLiteral("booked"));
        // Yes, Cancel.
        office->on("POST", kOrderCourierCancel, FakeResponse::json(orderActionsJson(R"({"status":true})")));
        // The reload after the cancellation finds an order without a shipment and asks for its
        // rates. Both answers must be there before the "yes" is given.
        office->on("GET", kOrderCourierShow, FakeResponse::json({ { "data", orderCourierOrder() } }));
        office->on("GET", kOrderCourierRates, FakeResponse::json(orderCourierRates()));
        card.askCancel();
        card.answerCancel(true);
        // Read before the event loop runs, so the button has to change with the press itself.
        QCOMPARE(card.card().value("cancelText").toString(), QStringLiteral("Cancelling…"));
        QTRY_VERIFY(!orders->shiprocketCancelling());
        // The refused attempt was the first request, so the successful one is the last. The reason
        // is sent as an explicit null.
        QCOMPARE(office->requestsTo(kOrderCourierCancel).last().json(), orderActionsJson(R"({"reason":null})"));
        // The first rates request of this test: while the order was booked, none was made.
        QTRY_COMPARE(office->requestsTo(kOrderCourierRates).size(), 1);
        QTRY_COMPARE(card.card().value("state").toString(), QStringLiteral("choices"));
        // The events belonged to the cancelled shipment and must not reappear under the new
        // choices.
        QVERIFY(card.card().value("activities").toList().isEmpty());
    }

    // The copy control puts exactly the code on the system clipboard.
    void courierAwbCopied()
    {
        orderCourierMode("shiprocket");
        OrderCourierCard card(orders.get());
        showCourierOrder(orderCourierBooked(orderActionsJson(R"({"status":"booked","awb_code":"14327690021"})")));
        // Sets a known text first, so that a code left over on the clipboard cannot make the test
        // pass.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        card.copyAwb();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("14327690021"));
    }

    // The label's outcomes, and back-office addresses other than web ones
    // refused for the label and the tracking link alike.
    void courierLabelAndLinks_data()
    {
        // For each answer, the address that must be opened and the notice that must appear. An
        // empty text means that nothing of the kind happens.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("notice");
        QTest::newRow("opened") << QJsonDocument(QJsonObject { { "status", true }, { "type", "pdf" },
                                       { "label_url", "https://labels.example/905.pdf" } }).toJson()
                                << "https://labels.example/905.pdf" << "";
        // Success without an address passes silently: nothing is opened and no error is shown.
        QTest::newRow("no address") << QByteArray(R"({"status":true,"type":"pdf"})") << "" << "";
        QTest::newRow("refused, no message") << QByteArray(R"({"status":false})") << ""
                                             << "Error|Failed to generate shipping label";
        QTest::newRow("refused with message") << QByteArray(R"({"status":false,"message":"No AWB yet"})") << ""
                                              << "Error|No AWB yet";
        // An address with another scheme than http or https is treated like a label that could not
        // be made. Its text goes to the log and not to the notice.
        QTest::newRow("file address") << QJsonDocument(QJsonObject { { "status", true }, { "label_url", "file:///etc/passwd" } }).toJson() << ""
                                      << "Error|Failed to generate shipping label";
        QTest::newRow("script address") << QJsonDocument(QJsonObject { { "status", true }, { "label_url", "javascript:alert(1)" } }).toJson() << ""
                                        << "Error|Failed to generate shipping label";
    }
    void courierLabelAndLinks()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, opened);
        QFETCH(QString, notice);
        // In this mode the rates and the shipment card are off, but the label can still be
        // printed.
        orderCourierMode("self_managed");
        courierUrls.opened.clear();
        OrderCourierCard card(orders.get());
        // (an address in a raw string would stop moc: it reads "//" as a comment)
        showCourierOrder(orderCourierBooked(
            QJsonObject { { "status", "booked" }, { "tracking_url", "ftp://track.example/1" } }));
        QVERIFY(card.labelShown() && !card.shipmentShown());
        FakeResponse held = FakeResponse::json(QJsonDocument::fromJson(answer).object());
        // Held, so that "Generating…" can be seen before the answer ends it.
        held.held = true;
        office->on("GET", kOrderCourierLabel, held);
        const QString sent = QJsonDocument::fromJson(answer).object().value("label_url").toString();
        // The expected warning is announced before the call that logs it. It is announced just for
        // the refused addresses, because Qt Test fails a test whose ignored message does not come.
        if (!sent.isEmpty() && !sent.startsWith("https://"))
            QTest::ignoreMessage(QtWarningMsg, qPrintable("[OrderCourier] Refused to open a non-web address: " + sent));
        // The task is kept, which lets the test look at the card while the label is being made and
        // wait for the end afterwards.
        auto printing = card.printLabelNow();
        QTRY_COMPARE(office->requestsTo(kOrderCourierLabel).size(), 1);
        QVERIFY(card.labelLoading());
        QCOMPARE(card.card().value("labelText").toString(), QStringLiteral("Generating…"));
        office->releaseHeld();
        QCoro::waitFor(std::move(printing));
        QVERIFY(!card.labelLoading());
        QCOMPARE(card.card().value("labelText").toString(), QStringLiteral("Print Shipping Label"));
        QCOMPARE(courierUrls.opened.isEmpty() ? QString() : courierUrls.opened.first().toString(), opened);
        QCOMPARE(AppSnackbar::instance().message().isEmpty() ? QString() : orderActionsNotice(), notice);
        // The ftp tracking link goes nowhere.
        courierUrls.opened.clear();
        QTest::ignoreMessage(QtWarningMsg, "[OrderCourier] Refused to open a non-web address: ftp://track.example/1");
        card.track();
        QVERIFY(courierUrls.opened.isEmpty());
        // The scheme is right but there is no host, and that alone is enough to refuse the
        // address.
        QTest::ignoreMessage(QtWarningMsg, "[OrderCourier] Refused to open a non-web address: https:nohost");
        QVERIFY(!OrderCourierCard::openExternal(QStringLiteral("https:nohost")));
        QVERIFY(OrderCourierCard::openExternal(QStringLiteral("http://track.example/1")));
        // Plain http is accepted as well, and the list holds this one address, so the refused
        // calls before it opened nothing.
        QCOMPARE(courierUrls.opened, QList<QUrl> { QUrl("http://track.example/1") });
    }

    // The courier cards as staff see them, step by step: fetching, failed
    // with Retry, the choices, booking, the speed question, the booked
    // shipment with its activity, the label generating.
    void courierCardsOnScreen()
    {
        orderCourierMode("shiprocket");
        OrderCourierCard card(orders.get());
        // The answer is a failure and it is held, so one request serves for two pictures: fetching
        // first, then failed.
        FakeResponse heldRates = FakeResponse::failure(500, "Exception: Courier service down");
        heldRates.held = true;
        office->on("GET", kOrderCourierRates, heldRates);
        office->on("GET", kOrderCourierShow, FakeResponse::json({ { "data", orderCourierOrder() } }));
        // showCourierOrder() would wait for the rates to end loading, which a held answer
        // prevents. The order is therefore fetched directly.
        QCoro::waitFor(orders->fetchOrderDetails(905));
        QmlScreenHarness harness;
        // The card is handed in as a required property when the QML is loaded. It is declared
        // before the harness and so outlives the screen that is bound to it.
        QVERIFY(harness.loadInline(R"(
            import QtQuick
            import QtQuick.Layouts
            import Brelvo.OrderDetails
            Rectangle {
                id: host
                required property OrderCourierCard courier
                color: "#F5F5F5"
                ColumnLayout {
                    x: 16
                    y: 16
                    width: 460
                    spacing: 24
                    OrderShippingLabelCard {
                        Layout.fillWidth: true
                        courier: host.courier
                    }
                    OrderShipmentCard {
                        Layout.fillWidth: true
                        courier: host.courier
                    }
                }
                OrderCourierDialogs {
                    anchors.fill: parent
                    courier: host.courier
                }
            })",
            { { "courier", QVariant::fromValue(&card) } }, { 492, 720 }));
        // A button keeps its text in a child named "buttonText"; for other items the text is their
        // own. An item that is hidden or does not exist gives "<hidden>", so it cannot be mistaken
        // for an empty text.
        const auto shownText = [&harness](const QString& name) {
            QQuickItem* item = harness.findInWindow(name);
            return item && item->isVisible() ? item->findChild<QQuickItem*>("buttonText") ? item->findChild<QQuickItem*>("buttonText")->property("text").toString()
                                                                                             : item->property("text").toString()
                                             : QStringLiteral("<hidden>");
        };
        // Lets the scene take over the state of the card; without this, the checks and the picture
        // could show what was there before. The same goes for the later calls.
        harness.settle();
        QVERIFY(harness.findInWindow("ratesLoading")->isVisible());
        QCOMPARE(shownText("ratesRetry"), QStringLiteral("<hidden>"));
        orderActionsPng(harness, "shipment_fetching");
        QTRY_VERIFY(!office->requestsTo(kOrderCourierRates).isEmpty()); // the request is in
        office->releaseHeld();
        QTRY_VERIFY(!orders->shiprocketRatesLoading());
        harness.settle();
        QCOMPARE(shownText("ratesError"), QStringLiteral("Courier service down"));
        QCOMPARE(shownText("ratesRetry"), QStringLiteral("Retry"));
        orderActionsPng(harness, "shipment_failed");

        // The good answer has to be in place before Retry is pressed, since the press sends a new
        // request.
        office->on("GET", kOrderCourierRates, FakeResponse::json(orderCourierRates()));
        QQuickItem* retry = harness.findInWindow("ratesRetry");
        // mouseClick() takes a position in the window, so the centre of the button is mapped from
        // its own coordinates to those of the scene.
        QTest::mouseClick(harness.window(), Qt::LeftButton, {},
            retry->mapToScene(QPointF(retry->width() / 2, retry->height() / 2)).toPoint());
        QTRY_COMPARE(card.card().value("state").toString(), QStringLiteral("choices"));
        harness.settle();
        QCOMPARE(shownText("normalCourier:1"), QStringLiteral("Delhivery · ₹60 · Surface · 1 day"));
        QCOMPARE(shownText("hyperlocalCourier:0"), QStringLiteral("Dunzo · ₹45"));
        orderActionsPng(harness, "shipment_choices");

        // The surface courier asks first.
        QQuickItem* surface = harness.findInWindow("normalCourier:1");
        QTest::mouseClick(harness.window(), Qt::LeftButton, {},
            surface->mapToScene(QPointF(surface->width() / 2, surface->height() / 2)).toPoint());
        harness.settle();
        QVERIFY(harness.findInWindow("speedDialog")->isVisible());
        QVERIFY(shownText("speedQuestion").startsWith("The customer chose Air and paid ₹80.00"));
        orderActionsPng(harness, "shipment_speed_dialog");
        QQuickItem* goBack = harness.findInWindow("speedGoBack");
        // "Go back" is pressed in the dialog itself, so this covers its connection to the card as
        // well as the button's place on the screen.
        QTest::mouseClick(harness.window(), Qt::LeftButton, {},
            goBack->mapToScene(QPointF(goBack->width() / 2, goBack->height() / 2)).toPoint());
        harness.settle();
        QVERIFY(card.speedQuestion().isEmpty());
        // Neither the choice nor the way back has posted a booking.
        QVERIFY(office->requestsTo(kOrderCourierBook).isEmpty());

        // The hyperlocal courier books at once; held, every control rests.
        FakeResponse heldBook = FakeResponse::json(orderActionsJson(R"({"status":true})"));
        // Keeps the booking running for the picture with the resting controls.
        heldBook.held = true;
        office->on("POST", kOrderCourierBook, heldBook);
        QQuickItem* dunzo = harness.findInWindow("hyperlocalCourier:0");
        QTest::mouseClick(harness.window(), Qt::LeftButton, {},
            dunzo->mapToScene(QPointF(dunzo->width() / 2, dunzo->height() / 2)).toPoint());
        QTRY_VERIFY(orders->shiprocketBooking());
        harness.settle();
        QCOMPARE(shownText("hyperlocalCourier:0"), QStringLiteral("Booking…"));
        // A courier of the other list rests too, not just the one that was pressed.
        QVERIFY(!harness.findInWindow("normalCourier:0")->isEnabled());
        orderActionsPng(harness, "shipment_booking");

        QJsonArray events;
        for (int i = 1; i <= 6; ++i)
            events.append(QJsonObject { { "activity", QStringLiteral("Shipment scan %1").arg(i) },
                { "location", "Andheri Hub" }, { "date", QStringLiteral("02 Jun, 1%1:00").arg(i) } });
        // The order for the reload after the booking. It is scripted while the booking is still
        // held, because the reload follows the release directly.
        office->on("GET", kOrderCourierShow,
            FakeResponse::json({ { "data", orderCourierBooked(QJsonObject { { "status", "in_transit" },
                                                { "order_id", "SR-5521" }, { "awb_code", "14327690021" },
                                                { "courier_name", "Dunzo" }, { "freight", 45 },
                                                { "booked_at", "02 Jun 2025, 10:05" },
                                                { "tracking_url", "https://track.example/14327690021" } }) } }));
        office->on("GET", kOrderCourierTrack,
            FakeResponse::json({ { "status", true }, { "data", QJsonObject { { "activities", events } } } }));
        QTRY_VERIFY(!office->requestsTo(kOrderCourierBook).isEmpty()); // the request is in
        office->releaseHeld();
        QTRY_VERIFY(!orders->shiprocketBooking());
        // The events do not come with the order; they are fetched by the tracking refresh, after
        // which the card can show them.
        QCoro::waitFor(orders->refreshShiprocketTracking(905));
        harness.settle();
        QCOMPARE(harness.findInWindow("shipmentBadge")->findChild<QQuickItem*>("markText")->property("text").toString(),
            QStringLiteral("In Transit"));
        // Four events have the positions 0 to 3, so position 4 must not exist although six were
        // sent.
        QVERIFY(harness.findInWindow("activity:3"));
        QVERIFY(!harness.findInWindow("activity:4"));
        QCOMPARE(shownText("cancelDelivery"), QStringLiteral("Cancel Delivery"));
        orderActionsPng(harness, "shipment_booked");

        // What the answer says does not matter here, since just the time before it is looked at.
        FakeResponse heldLabel = FakeResponse::json(orderActionsJson(R"({"status":false})"));
        heldLabel.held = true;
        office->on("GET", kOrderCourierLabel, heldLabel);
        // Started without a task to wait for, unlike printLabelNow(), so its beginning and its end
        // are awaited through labelLoading().
        card.printLabel();
        QTRY_VERIFY(card.labelLoading());
        harness.settle();
        QCOMPARE(shownText("printShippingLabel"), QStringLiteral("Generating…"));
        orderActionsPng(harness, "shipping_label_generating");
        QTRY_VERIFY(!office->requestsTo(kOrderCourierLabel).isEmpty()); // the request is in
        office->releaseHeld();
        QTRY_VERIFY(!card.labelLoading());
        // Warnings from QML, such as a failed binding, do not stop the screen, so they are
        // collected and checked at the end.
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // Runs before every test and every data row, so none of them sees the orders, prints or
    // requests of another.
    void init()
    {
        terminal = std::make_unique<SignedOutTerminal>();
        printing = std::make_unique<PrintingRig>(true, DbFixture::Boxes::OnFirstUse);
        // Terminal and database share one secure store, and this is set up before the database is
        // opened.
        terminal->useSecureStore(printing->db.secure);
        QVERIFY(printing->db.open(DbFixture::Boxes::OnFirstUse));
        bill = std::make_unique<LoopbackPrinter>();
        grill = std::make_unique<LoopbackPrinter>();
        bar = std::make_unique<LoopbackPrinter>();
        office = std::make_unique<FakeBackOffice>();
        QVERIFY(office->listen());
        // The port is known once the office listens, and the address has to be set before the API
        // client and the controllers are built.
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(office->apiBase()));
        // Branch 3 is also the branch of the user in logIn(), so the user belongs to this outlet.
        StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 3 }, { "branchName", "Main Street" },
            { "tenantName", "Brelvo Test" }, { "device", QJsonObject { { "id", 9 }, { "terminalIndex", 1 } } } });
        // The snackbar is one object for the whole process. Without the reset, a notice from the
        // test before could be taken for one of this test.
        AppSnackbar::instance().reset();
        api = std::make_unique<ApiService>();
        orders = std::make_unique<OrdersController>();
        auth = ServiceRegistry::instance().put(new AuthController);
        kotMaps.clear();
        // Back to the real print manager, in case the test before replaced it.
        kotCall = {};
        ServiceRegistry::instance().put<DeviceController>(new DeviceController(Preferences::instance()));
        ServiceRegistry::instance().put<OrderApprovalController>(new OrderApprovalController);
        approvals = std::make_unique<TerminalOtpApprovals>();
        // The flow gets a getter and not the object, and asks for it when an approval is wanted.
        flow = new ApprovalFlow([this] { return static_cast<OtpApprovals*>(approvals.get()); });
        ServiceRegistry::instance().put<ManagerApproval>(flow);
    }

    // Users go before what they use: the flow first, then the reprints, which hold the orders
    // controller and reach the provider through the peers, and after these the provider, which
    // holds the print manager of the rig.
    void cleanup()
    {
        ServiceRegistry::instance().remove<ManagerApproval>({}, true);
        flow = nullptr;
        reprints.reset();
        provider.reset();
        orders.reset();
        // The registry lets go of what init() put into it, the AuthController among them, so the
        // plain pointer is cleared right after.
        ServiceRegistry::instance().reset();
        auth = nullptr;
        api.reset();
        office.reset();
        AppSnackbar::instance().reset();
        StoreInfoManager::reset();
        // The print manager goes before the loopback printers below, so that it does not lose them
        // while it still exists.
        printing.reset();
        terminal.reset();
        bill.reset();
        grill.reset();
        bar.reset();
    }

    // ----------------------------------------------------------- bill map

    void billMap_data()
    {
        // "patch" changes the sample order and "key" is a path into the finished map, as
        // orderActionsAt() reads it. "firstPrinter" is the name of the first bill printer, empty
        // for none.
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<QString>("firstPrinter");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // The currency sign and the thousands comma are taken off: "₹ 1,250.00" becomes "1250.00".
        QTest::newRow("amount with rupee sign") << QByteArray("{}") << "" << "subtotal" << "1250.00";
        QTest::newRow("absent amount") << QByteArray(R"({"subtotal_currency_price":null})") << "" << "subtotal" << "0.00";
        QTest::newRow("status 20") << QByteArray("{}") << "" << "payment_status" << "Partially Paid";
        QTest::newRow("status 15") << QByteArray(R"({"payment_status":15})") << "" << "payment_status" << "Refunded";
        // A missing status prints as "Pending" and does not leave the field empty.
        QTest::newRow("status absent") << QByteArray(R"({"payment_status":null})") << "" << "payment_status" << "Pending";
        // The quantity of a line is printed with a decimal, "2.0", while the quantity in front of
        // a combo component is written as a whole number.
        QTest::newRow("quantity 2") << QByteArray("{}") << "" << "items.0.quantity" << "2.0";
        QTest::newRow("combo component") << QByteArray("{}") << "" << "items.0.extras.0.name" << "2 x Coke";
        // 1e20 is above the largest signed 64-bit integer, about 9.2e18, so it cannot be turned
        // into a whole number. It is printed as the floating-point value with its ".0".
        QTest::newRow("combo quantity beyond 64 bits")
            << QByteArray(R"({"order_items":[{"id":5071,"item_name":"Paneer Tikka","quantity":2,
                "combo_components":[{"display_label":"Coke","quantity":1e20}]}]})")
            << ""
            << "items.0.extras.0.name"
            << "100000000000000000000.0 x Coke";
        QTest::newRow("dine-in table") << QByteArray("{}") << "" << "table_name" << "T4";
        // The order still has its table T4 here; the type alone decides that it is not printed.
        QTest::newRow("takeaway, no table") << QByteArray(R"({"order_type":10})") << "" << "table_name" << "";
        QTest::newRow("named customer") << QByteArray("{}") << "" << "customer_name" << "Meera Shah";
        QTest::newRow("walk-in customer") << QByteArray(R"({"user":{"name":"Walking Customer","phone":"0"}})") << ""
                                          << "customer_phone" << "";
        // The order keeps its customer Meera Shah, and on a delivery the recipient of the address
        // takes precedence over her, for the name as well as for the phone.
        const QByteArray delivery = R"({"order_type":5,"order_address":{"recipient_name":"Asha Rao",
            "phone":"9811122222","address":"12 Hill Road","city":"Pune"}})";
        QTest::newRow("recipient is the customer") << delivery << "" << "customer_name" << "Asha Rao";
        QTest::newRow("recipient's phone") << delivery << "" << "customer_phone" << "9811122222";
        QTest::newRow("delivery address") << delivery << "" << "delivery_address" << "12 Hill Road, Pune";
        // "Cashier" is no person's name, so the creator of the order is used. A real name such as
        // "Maya" in the next row wins over the creator.
        QTest::newRow("first printer generic") << QByteArray("{}") << "Cashier" << "cashier_name" << "Ravi Kumar";
        QTest::newRow("first printer named") << QByteArray("{}") << "Maya" << "cashier_name" << "Maya";
        QTest::newRow("neither") << QByteArray(R"({"creator":null})") << "" << "cashier_name" << "Staff";
        // With no breakdown but a total, a single tax line is made from the total.
        const QByteArray totalTaxOnly = R"({"tax_breakdown":null,"total_tax_currency_price":"₹ 62.50"})";
        // A reprint's tax lines are the order's own, as the back office stored them.
        QTest::newRow("total tax without breakdown") << totalTaxOnly << "" << "tax_breakdown.0.tax_amount_formatted"
                                                     << "₹ 62.50";
        QTest::newRow("tax line's formatted amount") << QByteArray(R"({"tax_breakdown":[{"tax_name":"GST","tax_rate":5,
            "tax_type":10,"tax_amount_formatted":"₹ 62.50"}]})") << "" << "tax_breakdown.0.tax_amount_formatted" << "₹ 62.50";
        // A total of zero makes no line. The path then leads to nothing and gives the empty text
        // expected here.
        QTest::newRow("no tax, no row") << QByteArray(R"({"tax_breakdown":null,"total_tax_currency_price":"₹ 0.00"})")
                                        << "" << "tax_breakdown.0.tax_name" << "";
    }
    void billMap()
    {
        QFETCH(QByteArray, patch);
        QFETCH(QString, firstPrinter);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        // The printer's name is set just when there is one, so that the rows without it test an
        // unset value and not an empty name.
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
        // The line stays in the order with a total of zero, and the offer below names it as free.
        free.insert("total_currency_price", "₹ 0.00");
        items.replace(1, free);
        order.insert("order_items", items);
        // The straw has no line in the order and no discount. The two lines expected below show
        // that it adds none, and that the Mojito appears once, as the free line, and not a second
        // time as an ordered one.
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
        // The logo is checked in the map alone, before the branding is changed to one without a
        // logo for the real print.
        const QVariantMap map = QCoro::waitFor(reprints->billMap(*orders->selectedOrder()));
        QCOMPARE(map.value("logo_url").toString(), QStringLiteral("https://cdn.example/brand.png"));

        // Printed without the logo, so nothing is fetched from outside.
        office->on("GET", "/admin/setting/branding", FakeResponse::json(orderActionsJson(R"({"data":{}})")));
        QCoro::waitFor(reprints->printBill());
        QVERIFY2(!AppSnackbar::instance().showing(), qPrintable(orderActionsNotice()));
        QTRY_COMPARE(bill->connectionCount(), 1);
        // The kitchens have printers ready too, so their silence shows that a bill reprint does
        // not send a KOT along.
        QCOMPARE(grill->connectionCount(), 0);
        QCOMPARE(bar->connectionCount(), 0);
        const QString text = printedText(*bill);
        QVERIFY2(text.contains("Meera Shah") && text.contains("Paneer Tikka"), qPrintable(text));
        // The reprint is entered in the print records once, as a receipt under the order's serial
        // number.
        const QList<PrintRecord> records = printing->records(QStringLiteral("S-812"));
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().printType, QStringLiteral("receipt"));
    }

    void billPrintFailures_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("printers");
        QTest::addColumn<QString>("notice");
        // Printers are there in this row, so the notice can come from the missing order alone.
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

    // The offer block has text where a list or an object belongs and an object where a number
    // belongs. Such a block may cost the offer its lines, but it must not keep the customer from
    // getting the bill.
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
        // Two prints are on record, so this one is number 3.
        QTest::newRow("two prints on record") << true << "3" << 1;
        // Without a KOT number there is nothing to ask about. The copy counts as the first and no
        // request is made, although the office would have answered 2.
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
                // The line is a copy, so it has to be put back into the array, and the array into
                // the order, for the change to take effect.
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
        // Two lines with the same KOT number lead to one question, not to one for each line.
        QCOMPARE(asked.size(), countRequests);
        if (countRequests) {
            QCOMPARE(asked.first().query.queryItemValue("order_serial_no"), QStringLiteral("S-812"));
            QCOMPARE(asked.first().query.queryItemValue("kot_number"), QStringLiteral("K-12"));
        }
        // A single map goes to the printing; it is divided among the kitchens further on.
        QCOMPARE(kotMaps.size(), 1);
        QCOMPARE(kotMaps.first().value("print_copy_number").toString(), copy);
        QCOMPARE(kotMaps.first().value("table_name").toString(), QStringLiteral("T4"));
        QCOMPARE(kotMaps.first().value("customer_name").toString(), QStringLiteral("Meera Shah"));
        // One ticket per kitchen, each with the copy number.
        QTRY_COMPARE(grill->connectionCount(), 1);
        QTRY_COMPARE(bar->connectionCount(), 1);
        QCOMPARE(bill->connectionCount(), 0);
        // Each kitchen gets its own lines: the Mojito belongs to the bar and must not be on the
        // grill's ticket.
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
        // One kitchen that cannot be reached does not hold up the other. The notice counts both,
        // so staff know that a ticket is missing.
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
        // Without a printer the reprint ends before the map is handed over, so nothing was
        // recorded.
        QCOMPARE(kotMaps.size(), printers ? 1 : 0);
    }

    void kotThatNeverEndsTimesOutAt30Seconds()
    {
        startPrinters(true);
        show(orderActionsOrder());
        // Shared with the lambda, so that the test can still let the waiting print go at the end.
        auto never = std::make_shared<Settle<int>>();
        // A coroutine's captures live in the lambda and not in its frame. This lambda is kept in
        // kotCall, so "never" is still valid while the coroutine is suspended.
        kotCall = [never](QVariantMap, int) -> QCoro::Task<QList<PrintJobResult>> {
            co_await *never;
            co_return QList<PrintJobResult>();
        };
        auto reprinting = reprints->printKot();
        // Waits until the printing has begun. If the clock were moved earlier, the 30 seconds
        // might not have started.
        QTRY_COMPARE(kotMaps.size(), 1);
        QVERIFY(reprints->busy());
        // One millisecond short of the limit the reprint is still busy, and the next one ends it.
        // The rig's clock is moved, so the test does not take half a minute.
        printing->time.clock.advance(29999);
        QVERIFY(reprints->busy());
        printing->time.clock.advance(1);
        QCoro::waitFor(std::move(reprinting));
        QVERIFY(!reprints->busy());
        QCOMPARE(orderActionsNotice(), QStringLiteral("Error|Failed to print KOT: Print operation timed out after 30 seconds"));
        // Lets the abandoned print finish, so that no suspended coroutine is left behind when the
        // test ends.
        never->set(0);
    }

    void kotTimes_data()
    {
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<QString>("time");
        // A pre-order shows the time it is wanted for and not the time it was placed, which is
        // 09:00 on 31 January in the sample.
        QTest::newRow("pre-order") << QByteArray(R"({"is_pre_order":true,"scheduled_at":"2025-03-04T18:30:00"})")
                                   << "4 Mar 2025, 6:30 PM";
        // Five past midnight is 12:05 AM on the twelve-hour clock, and not 0:05.
        QTest::newRow("placed order") << QByteArray(R"({"order_time":"00:05:00"})") << "31 Jan 2025, 12:05 AM";
        // Just the date is taken from the date-time. The time remains the order_time of 09:00, not
        // the 13:40 in the other field.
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
        // Runs up to the reason and waits there; the task goes on when confirmReason() accepts a
        // text.
        auto cancelling = cancellation.cancelFromDetails(*orders->selectedOrder());
        QVERIFY(cancellation.reasonOpen());
        // The spaces are cut off first, which leaves four letters, too few for a reason. The
        // dialog stays open and nothing is sent.
        cancellation.confirmReason(QStringLiteral("  abcd  "));
        QCOMPARE(cancellation.reasonError(), QStringLiteral("Please enter a reason"));
        QVERIFY(cancellation.reasonOpen());
        // The reload shows the order as the back office now has it.
        office->on("GET", "/admin/pos-order/show/812",
            FakeResponse::json({ { "data", orderActionsPatched(orderActionsJson(R"({"status":16,"cancellation_reason":"Guest left"})")) } }));
        cancellation.confirmReason(QStringLiteral("  Guest left  "));
        QCoro::waitFor(std::move(cancelling));
        QCOMPARE(office->requestsTo(kOrderActionsCancelPath).size(), 1);
        // The reason is posted without the spaces around it.
        QCOMPARE(office->requestsTo(kOrderActionsCancelPath).first().json(), orderActionsJson(R"({"reason":"Guest left"})"));
        QCOMPARE(orderActionsNotice(), QStringLiteral("Cancelled|Order cancelled successfully"));
        // The notice can be up before the reload has arrived, so the new status is waited for.
        QTRY_COMPARE(orders->selectedOrder()->status.value_or(0), 16);
        // With the right to cancel, no manager is asked.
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
        // The opening is the one request: after a refusal there is nothing new to load.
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
        // For 0 nobody is logged in, and the road must still lead to the manager.
        if (who == 1)
            logIn({});
        else if (who == 2)
            logIn(right(false));
        show(orderActionsOrder());
        office->on("POST", kOrderActionsApprovalPath, orderActionsGranted());
        office->on("POST", kOrderActionsVerifyPath, FakeResponse::json(orderActionsJson(R"({"success":true})")));
        OrderCancellation cancellation(orders.get(), auth);
        auto cancelling = cancellation.cancelFromDetails(*orders->selectedOrder());
        // The cashier's own reason dialog must stay closed, since the manager's flow asks for the
        // reason itself.
        QVERIFY(!cancellation.reasonOpen());
        QVERIFY(flow->reasonOpen());
        QCOMPARE(flow->title(), QStringLiteral("Cancel Order - Admin Approval Required"));
        QCOMPARE(flow->subject(), QStringLiteral("Order #S-812"));
        // Blanks alone count as no reason, while three letters are a reason that is too short.
        // Each has its own message, unlike in the direct cancellation.
        flow->submitReason(QStringLiteral("     "));
        QCOMPARE(flow->reasonError(), QStringLiteral("Please enter a reason"));
        flow->submitReason(QStringLiteral("abc"));
        QCOMPARE(flow->reasonError(), QStringLiteral("Reason must be at least 5 characters"));
        flow->submitReason(QStringLiteral("  Guest changed mind "));
        QTRY_VERIFY(ApprovalCodeHost::instance().dialog());
        // The reason is sent as it was typed, with its spaces, whereas the direct cancellation
        // trims it.
        QCOMPARE(office->requestsTo(kOrderActionsApprovalPath).first().json().value("reason").toString(),
            QStringLiteral("  Guest changed mind "));
        // Scripted before the digits are typed, because the reload follows as soon as the code has
        // been accepted.
        office->on("GET", "/admin/pos-order/show/812",
            FakeResponse::json({ { "data", orderActionsPatched(orderActionsJson(R"({"status":16})")) } }));
        // Six digits, 1 to 6. The test presses nothing after the last one, so the full code is
        // checked without a further step.
        for (int i = 0; i < 6; ++i)
            ApprovalCodeHost::instance().dialog()->typeDigit(i, QString::number(i + 1));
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
        // Declared before the harness, so the screen that is bound to it goes first.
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
        harness.settle();
        QQuickItem* field = harness.findInWindow("cancelReasonField");
        QVERIFY(field);
        field->forceActiveFocus();
        // Typed key by key so that the text passes through the real field. Of the six characters,
        // four remain after trimming.
        for (const char c : QByteArray(" abcd "))
            QTest::keyClick(harness.window(), c);
        QQuickItem* accept = harness.findInWindow("dialogAccept");
        QVERIFY(accept);
        QTest::mouseClick(harness.window(), Qt::LeftButton, {},
            accept->mapToScene(QPointF(accept->width() / 2, accept->height() / 2)).toPoint());
        harness.settle();
        QCOMPARE(orderActionsText(harness.findInWindow("cancelReasonError")), QStringLiteral("Please enter a reason"));
        // The press on the button reached the check of the reason but sent nothing.
        QVERIFY(office->requestsTo(kOrderActionsCancelPath).isEmpty());
        orderActionsPng(harness, QStringLiteral("cancel_reason_error"));
        // The refused text is still in the field, with its trailing space. "left" is added to it
        // and gives "abcd left" once trimmed.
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
        // Keeps the request for approval open, so that "Requesting..." can be seen and
        // photographed.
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
        // Calls the flow directly, without OrderCancellation, so the result is a plain yes or no
        // and no cancellation notice is involved.
        auto approving = flow->approveOrderCancellation(*orders->selectedOrder());
        harness.settle();
        QCOMPARE(orderActionsText(harness.findInWindow("approvalTitle")), QStringLiteral("Cancel Order - Admin Approval Required"));
        QCOMPARE(orderActionsText(harness.findInWindow("approvalSubject")), QStringLiteral("Order #S-812"));
        // The note about the code has to be in the first panel, before a code has been asked for.
        QVERIFY(harness.findInWindow("approvalOtpNote"));
        orderActionsPng(harness, QStringLiteral("cancel_approval"));
        flow->submitReason(QStringLiteral("abc"));
        harness.settle();
        QCOMPARE(orderActionsText(harness.findInWindow("approvalReasonError")),
            QStringLiteral("Reason must be at least 5 characters"));
        orderActionsPng(harness, QStringLiteral("cancel_approval_error"));
        flow->submitReason(QStringLiteral("Customer changed mind"));
        harness.settle();
        QCOMPARE(orderActionsText(harness.findInWindow("approvalRequest")), QStringLiteral("Requesting..."));
        QVERIFY(harness.findInWindow("approvalRequesting")->isVisible());
        orderActionsPng(harness, QStringLiteral("cancel_approval_requesting"));
        QTRY_VERIFY(!office->requestsTo(kOrderActionsApprovalPath).isEmpty()); // the request is in
        office->releaseHeld();
        QTRY_VERIFY(ApprovalCodeHost::instance().dialog());
        // Closing the code dialog ends the approval with "no"; without that, the task awaited
        // below would not finish.
        ApprovalCodeHost::instance().dialog()->close();
        QVERIFY(!QCoro::waitFor(std::move(approving)));
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }
};

// The class is declared in this .cpp and uses Q_OBJECT, so the generated moc file has to be
// included at the end or the signals and slots would not link.
QTEST_MAIN(TestOrderActions)
#include "tst_order_actions.moc"
