// The dashboard's two charts over a year of days (365 sales points and 365
// order bars, both scrolling): the chart row built and its first frame, and
// one scroll step of both charts with its frame (offscreen; a frame includes
// reading it back). The row is built in a running engine with its types
// loaded, as the dashboard screen builds it. The goal is one frame at 60 Hz, 16.7 ms.

#include "ApiService.h"
#include "DashboardController.h"
#include "DotEnv.h"
#include "FakeBackOffice.h"
#include "MedianMs.h"
#include "QmlScreenHarness.h"
#include "ServiceRegistry.h"
#include "SignedOutTerminal.h"
#include "WarmScreen.h"

#include <QCoro/QCoroTask>
#include <QGuiApplication>
#include <QJsonArray>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    qSetMessagePattern(QStringLiteral("%{if-warning}%{message}%{endif}"));
    SignedOutTerminal terminal;
    FakeBackOffice fake;
    fake.listen();
    QJsonArray sales, orders, labels;
    for (int i = 0; i < 365; ++i) {
        sales.append(3800 + (i * 733) % 2900 + 0.25);
        orders.append(60 + (i * 37) % 70);
        labels.append(QDate(2025, 1, 1).addDays(i).toString(QStringLiteral("d MMM")));
    }
    fake.on("GET", "/admin/dashboard/sales-summary",
        FakeResponse::envelope(QJsonObject { { "per_day_sales", sales }, { "labels", labels } }));
    fake.on("GET", "/admin/dashboard/order-stats", FakeResponse::envelope(QJsonObject { { "total_orders", orders } }));
    fake.setFallback([](const RecordedRequest&) { return FakeResponse::envelope(QJsonObject {}); });
    DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(fake.apiBase()));
    auto* api = ServiceRegistry::instance().put(new ApiService);
    DashboardController controller(api);
    controller.selectDateRange(QDateTime(QDate(2025, 1, 1), QTime(0, 0)), QDateTime(QDate(2025, 12, 31), QTime(0, 0)));
    QCoro::waitFor(controller.fetchDashboardStats());
    if (controller.salesData().size() != 365 || controller.orderData().size() != 365) {
        std::printf("the year did not load\n");
        return 1;
    }

    const QByteArray row = "import QtQuick\nimport Brelvo.Till\n"
                           "Item { required property DashboardController controller\n"
                           "  ChartsScreen { x: 10; width: parent.width - 20; controller: parent.controller } }";
    const QVariantMap props { { "controller", QVariant::fromValue(&controller) } };
    // Built as the dashboard builds it: in the running engine, its types loaded.
    QmlScreenHarness warm;
    WarmScreen chartRow(warm, row, props, { 1152, 420 });
    if (!chartRow.ready()) {
        std::printf("the chart row did not load\n");
        return 1;
    }
    double buildCpuMs = 0;
    const double buildMs = chartRow.medianOpenMs(25, &buildCpuMs);

    QmlScreenHarness harness;
    harness.loadInline(row, props, { 1152, 420 });
    harness.settle();
    QQuickItem* salesScroll = harness.findInWindow(QStringLiteral("salesScroll"));
    QQuickItem* orderScroll = harness.findInWindow(QStringLiteral("orderScroll"));
    double x = 0;
    const double stepMs = medianMs(100, [&] {
        x += 50;
        salesScroll->setProperty("contentX", x);
        orderScroll->setProperty("contentX", x);
        harness.grab();
    });
    const double frameMs = medianMs(50, [&] { harness.grab(); });
    std::printf("dashboard charts, 365 sales points and 365 order bars: the row built with its first frame "
                "%.2f ms (CPU %.2f ms), one scroll step of both with its frame %.2f ms, a frame alone %.2f ms (median)\n",
        buildMs, buildCpuMs, stepMs, frameMs);
    ServiceRegistry::instance().reset();
    return 0;
}
