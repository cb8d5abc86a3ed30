// What a screen left costs when it is opened again: once a page is gone the
// terminal drops the compiled types no screen uses (the engine's component
// cache), so the next opening makes them anew from the compiled code in the
// program. For each screen of the drawer, in the whole terminal (the journey
// harness, against the demo outlet), the time the navigator takes to make
// the page and its screen: the first opening, then opened again with its
// types dropped (as the terminal runs) and with them kept (the bench holds a
// component of the screen, which keeps its types and theirs in the cache).
//
//   taskset -c 2-14 build/ci/bench/bench_screen_reopen [runs, 5 by default]
// Runs offscreen on a 1920x1080 screen with software rendering, as
// bench_memory does; see docs/memory.md.

#include "AppNavigator.h"
#include "AppRoutes.h"
#include "ServiceRegistry.h"
#include "TerminalBench.h"
#include "TerminalHarness.h"
#include "WarmScreen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {
struct Opening {
    double wallMs = -1;
    double cpuMs = -1;
};

double median(QList<double> values)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Opens the route from the selling screen, timing the navigator's making of
// the page (the stack makes it and its screen at once), and goes back once
// the page is in; true when the page came and went.
bool openOnce(TerminalHarness& t, AppNavigator& navigator, const QString& route, Opening* timed)
{
    const double cpuStart = WarmScreen::threadCpuMs();
    QElapsedTimer wall;
    wall.start();
    if (!navigator.push(route))
        return false;
    timed->wallMs = wall.nsecsElapsed() / 1e6;
    timed->cpuMs = WarmScreen::threadCpuMs() - cpuStart;
    const QString shown = navigator.currentRoute();
    QPointer<QQuickItem> page;
    if (!t.waitFor(
            [&] {
                page = t.find(QStringLiteral("route:") + shown);
                QQuickItem* stack = t.find(QStringLiteral("routeStack"));
                return page && stack && !stack->property("busy").toBool();
            },
            shown + QStringLiteral(" to settle")))
        return false;
    if (!t.press(Qt::Key_Back) || !t.waitForRoute(QStringLiteral("/menu")))
        return false;
    // The page goes after its exit transition; the terminal then releases
    // what it held (one event-loop turn later).
    if (!t.waitFor([&] { return page.isNull(); }, shown + QStringLiteral(" to go")))
        return false;
    QTest::qWait(50);
    return true;
}

struct Row {
    QString route;
    Opening first;
    double droppedMs = -1, droppedCpuMs = -1;
    double keptMs = -1, keptCpuMs = -1;
};

bool measure(TerminalHarness& t, AppNavigator& navigator, QQmlEngine& engine, const QString& route, int runs, Row* row)
{
    row->route = route;
    if (!openOnce(t, navigator, route, &row->first))
        return false;
    // The medians of runs openings.
    const auto reopen = [&](double* wallMs, double* cpuMs) {
        QList<double> wall, cpu;
        for (int i = 0; i < runs; ++i) {
            Opening o;
            if (!openOnce(t, navigator, route, &o))
                return false;
            wall << o.wallMs;
            cpu << o.cpuMs;
        }
        *wallMs = median(wall);
        *cpuMs = median(cpu);
        return true;
    };
    if (!reopen(&row->droppedMs, &row->droppedCpuMs))
        return false;
    // Held while the screen opens and goes: its types stay in the cache.
    const RoutePage* page = AppRoutes::find(route);
    std::unique_ptr<QQmlComponent> holder;
    if (page)
        holder = std::make_unique<QQmlComponent>(&engine, QUrl(page->screen.url));
    return reopen(&row->keptMs, &row->keptCpuMs);
}
} // namespace

int main(int argc, char** argv)
{
    useTerminalBenchScreen();
    // The screens' log lines would bury the figures.
    qputenv("QT_LOGGING_RULES", "*.info=false;*.debug=false");

    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;

    TerminalHarness t;
    if (!t.startSelling())
        return benchStepFailed(t, "the start");
    auto* navigator = ServiceRegistry::instance().find<AppNavigator>();
    QQmlEngine* engine = qmlEngine(t.window()->contentItem());
    if (!navigator || !engine)
        return benchStepFailed(t, "the navigator");

    // The drawer's screens, and the customers of the app bar.
    const QStringList routes { "/orders", "/delivery-orders", "/appointments", "/tables-list", "/items-list",
        "/production-plans", "/stock-issues", "/reports", "/item-reports", "/counter-sales-report",
        "/location-stock-report", "/end-shift-report", "/label-printing", "/settings", "/people-screen" };
    QList<Row> rows;
    for (const QString& route : routes) {
        std::fprintf(stderr, "[bench_screen_reopen] %s\n", qPrintable(route));
        Row row;
        if (!measure(t, *navigator, *engine, route, runs, &row))
            return benchStepFailed(t, qPrintable(route));
        rows << row;
    }

    std::printf("the page and its screen made by the navigator, ms (median of %d; CPU of the GUI thread in brackets)\n",
        runs);
    std::printf("%-24s %16s %16s %16s %10s\n", "route", "first opening", "types dropped", "types kept",
        "dropped-kept");
    double first = 0, dropped = 0, kept = 0, firstCpu = 0, droppedCpu = 0, keptCpu = 0;
    for (const Row& r : rows) {
        std::printf("%-24s %8.1f (%5.1f) %8.1f (%5.1f) %8.1f (%5.1f) %+10.1f\n", qPrintable(r.route), r.first.wallMs,
            r.first.cpuMs, r.droppedMs, r.droppedCpuMs, r.keptMs, r.keptCpuMs, r.droppedMs - r.keptMs);
        first += r.first.wallMs;
        dropped += r.droppedMs;
        kept += r.keptMs;
        firstCpu += r.first.cpuMs;
        droppedCpu += r.droppedCpuMs;
        keptCpu += r.keptCpuMs;
    }
    std::printf("%-24s %8.1f (%5.0f) %8.1f (%5.0f) %8.1f (%5.0f) %+10.1f\n", "all", first, firstCpu, dropped,
        droppedCpu, kept, keptCpu, dropped - kept);
    if (!t.qmlWarnings().isEmpty())
        std::printf("QML warnings on the way:\n%s\n", qPrintable(t.qmlWarnings().join(QLatin1Char('\n'))));
    std::fflush(stdout);
    std::_Exit(0);
}
