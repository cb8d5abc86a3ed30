// The page of one relayed order of 100 items and 6 tax rows, offscreen:
// the screen made and drawn to its first frame in an engine that already
// runs (as a route opens it). Goal: 100 ms, a reply the cashier does not
// notice.
#include "CloudKitchenOrderDetailController.h"
#include "CloudKitchenOrderPage.h"
#include "DotEnv.h"
#include "FakeBackOffice.h"
#include "OffscreenBench.h"
#include "QmlScreenHarness.h"
#include "ServiceRegistry.h"
#include "SignedOutTerminal.h"
#include "WarmScreen.h"

#include <QCoro/QCoroTask>

#include <QGuiApplication>
#include <QJsonObject>
#include <QTextStream>

namespace {
// Serves one made-up order from a loopback back office, loads it through the real controller, and
// then times how long its page takes to open at two window sizes. The load happens once and
// outside the timing, so the figures cover the screen and not the network. The controller feeds
// the page object, which the screens receive as a pointer, so both must outlive every screen. A
// failed load or a screen that is not ready ends the run with code 1.
QVariantMap benchRelayOrder()
{
    QVariantList items;
    // The prices run from 120 to 219 and add up to 16,950, which is the subtotal written below.
    // Every tenth dish also carries a weight.
    for (int i = 0; i < 100; ++i)
        items << QVariantMap { { "display_name", QStringLiteral("dish number %1").arg(i + 1) }, { "quantity", 1 + i % 3 },
            { "weight_info", i % 10 == 0 ? "500 g" : "" }, { "total_currency_price", QStringLiteral("₹%1.00").arg(120 + i) } };
    // Six rows of 42.50 make 255, which takes the subtotal of 16,950 to the order's total of
    // 17,205. These sums are typed in, so a change to the items or taxes needs them changed too.
    QVariantList taxes;
    for (const char* name : { "CGST", "SGST", "IGST", "Cess", "Service tax", "Packaging GST" })
        taxes << QVariantMap { { "name", name }, { "formatted_rate", "2.5%" }, { "tax_amount", 42.5 }, { "amount", "₹42.50" } };
    return { { "id", 901 }, { "order_serial_no", "TT-901" }, { "status", 1 }, { "requires_manual_accept", true },
        { "order_type", 5 }, { "can_book_delivery", true }, { "branch", QVariantMap { { "id", 2 }, { "name", "Tandoor Tales" } } },
        { "source_text", "Uber Eats" }, { "customer_name", "Anita Rao" }, { "customer_phone", "9800012345" },
        { "order_address", QVariantMap { { "address", "4 Park Street" }, { "city", "Kolkata" } } }, { "items", items },
        { "tax_breakdown", taxes }, { "subtotal_currency_price", "₹16,950.00" }, { "total_currency_price", "₹17,205.00" } };
}
}

int main(int argc, char** argv)
{
    // Comes before the application object because Qt chooses its platform plugin while
    // QGuiApplication is constructed.
    useOffscreenBenchScreens();
    QGuiApplication app(argc, argv);
    silenceBenchLog();
    QTextStream out(stdout);
    SignedOutTerminal terminal;
    FakeBackOffice relay;
    relay.listen();
    DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(relay.apiBase()));
    // The 901 in this path, in the order's id and in the controller must stay the same, or the
    // load finds no answer here.
    relay.on("GET", QStringLiteral("/order-relay/orders/901"),
        FakeResponse::json({ { "status", true }, { "data", QJsonObject::fromVariantMap(benchRelayOrder()) } }));
    CloudKitchenOrderDetailController controller(901);
    QCoro::waitFor(controller.load());
    if (!controller.hasDetail())
        return 1;
    CloudKitchenOrderPage page(&controller, [](const QUrl&) { return false; });
    QmlScreenHarness harness;
    const QVariantMap properties { { "page", QVariant::fromValue(&page) } };
    for (const QSize size : { QSize(1280, 800), QSize(800, 1000) }) {
        WarmScreen screen(harness, QUrl(QStringLiteral("qrc:/Brelvo/Delivery/qml/CloudKitchenOrderDetailScreen.qml")),
            properties, size);
        if (!screen.ready())
            return 1;
        double cpu = 0;
        const double wall = screen.medianOpenMs(15, &cpu);
        // The goal is only printed beside the figure. A slower run still exits with 0.
        out << QStringLiteral("order page, 100 items and 6 tax rows, %1 × %2, to its first frame: %3 ms (CPU %4 ms; goal 100 ms)\n")
                   .arg(size.width())
                   .arg(size.height())
                   .arg(wall, 0, 'f', 1)
                   .arg(cpu, 0, 'f', 1);
    }
    ServiceRegistry::instance().reset();
    return 0;
}
