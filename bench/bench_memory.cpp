// The terminal's memory as a cashier's day goes on: the whole terminal
// (the journey harness, against the demo outlet) at the login screen, with
// the selling screen, after a tour of every drawer, app-bar and settings
// entry back to selling, and after five such tours. At each point it prints
// the resident set, the heap in use and the live object counts: every
// QObject, the Quick items, and the objects the QML engine made. After the
// tours it names the object types that grew most since the selling screen.
//
// Measured at 1920x1080 under xvfb-run with the scene graph the terminal
// starts with there, and with the software one as a second row, built by
// the bench preset: the commands are in docs/memory.md. Without a display it
// runs offscreen on a 1920x1080 screen with the software scene graph.

#include "AllocatorTuning.h"
#include "MainHeapPages.h"
#include "ObjectCensus.h"
#include "TerminalBench.h"
#include "TerminalHarness.h"

#include <QApplication>
#include <QDir>
#include <QByteArray>
#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {
struct Sample {
    QByteArray point;
    double rssMb = 0;
    double anonMb = 0; // of the resident set: the heaps, not mapped files (code, fonts)
    double heapMb = 0;
    ObjectCensus::Counts objects;
};

// A field of /proc/self/status in MB ("VmRSS", "RssAnon").
double statusMb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Let the screen settle: images load, pages that left are deleted, the
// JavaScript heap collects what nothing holds.
void settle(TerminalHarness& t)
{
    for (int round = 0; round < 3; ++round) {
        QTest::qWait(400);
        if (QQuickWindow* w = t.window()) {
            if (QQmlEngine* engine = qmlEngine(w->contentItem()))
                engine->collectGarbage();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The fake back office keeps every request the terminal sent, which a
    // counter PC does not hold; what it freed goes back as the terminal's does.
    t.backOffice().clearRequests();
    AllocatorTuning::giveBackFreedMemory();
}

// With BRELVO_MEMORY_SMAPS naming a folder, the process's mappings at each
// point ("<point>.smaps", with malloc's arenas in "<point>.malloc"), for
// bench/memory-maps to sum by what holds the pages.
void saveMappings(const QByteArray& point)
{
    const QString dir = qEnvironmentVariable("BRELVO_MEMORY_SMAPS");
    if (dir.isEmpty())
        return;
    QFile from(QStringLiteral("/proc/self/smaps"));
    QFile to(QDir(dir).filePath(QString::fromUtf8(point).replace(QLatin1Char(' '), QLatin1Char('-')) + QStringLiteral(".smaps")));
    if (from.open(QIODevice::ReadOnly) && to.open(QIODevice::WriteOnly))
        to.write(from.readAll());
    // And malloc's arenas: what each holds free, beside what it hands out.
    const QByteArray arenas = QFile::encodeName(to.fileName().replace(QStringLiteral(".smaps"), QStringLiteral(".malloc")));
    if (FILE* out = std::fopen(arenas.constData(), "w")) {
        malloc_info(0, out);
        std::fclose(out);
    }
    // And the blocks in use on the main heap, to tell what keeps its free pages.
    MainHeapPages::save(to.fileName().replace(QStringLiteral(".smaps"), QStringLiteral(".blocks")));
}

Sample sample(TerminalHarness& t, const ObjectCensus& census, const QByteArray& point)
{
    settle(t);
    Sample s;
    s.point = point;
    s.rssMb = statusMb("VmRSS");
    s.anonMb = statusMb("RssAnon");
    const struct mallinfo2 heap = mallinfo2();
    s.heapMb = double(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0);
    s.objects = census.counts();
    saveMappings(point);
    return s;
}

void print(const Sample& s)
{
    std::printf("%-20s %8.1f %8.1f %8.1f %9lld %9lld %9lld\n", s.point.constData(), s.rssMb, s.anonMb, s.heapMb,
        qint64(s.objects.objects), qint64(s.objects.items), qint64(s.objects.qmlObjects));
    std::fflush(stdout);
}

void printGrowth(const Sample& from, const Sample& to)
{
    QList<QPair<int, QString>> grown;
    for (auto it = to.objects.byType.cbegin(); it != to.objects.byType.cend(); ++it) {
        const int delta = it.value() - from.objects.byType.value(it.key());
        if (delta != 0)
            grown.append({ delta, it.key() });
    }
    std::sort(grown.begin(), grown.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::printf("object types grown from \"%s\" to \"%s\":\n", from.point.constData(), to.point.constData());
    for (qsizetype i = 0; i < std::min<qsizetype>(grown.size(), 12); ++i)
        std::printf("  %+6d  %s\n", grown[i].first, qPrintable(grown[i].second));
}

// Back to the selling screen the way the screen offers: the drawer's POS
// where the app bar shows, else the back key.
bool backToSelling(TerminalHarness& t)
{
    for (int step = 0; step < 6 && t.route() != QLatin1String("/menu"); ++step) {
        if (t.find(QStringLiteral("appBarDrawerButton"))) {
            if (!t.openFromDrawer(QStringLiteral("POS")))
                return false;
        } else {
            const QString from = t.route();
            t.press(Qt::Key_Back);
            t.waitFor([&] { return t.route() != from; }, QStringLiteral("going back from ") + from, 5000);
        }
    }
    return t.waitForRoute(QStringLiteral("/menu")) && t.waitForItem(QStringLiteral("menuScreen"));
}

// The drawer's entries that open a screen or a sheet. The admin console
// opens the system's browser, outside the terminal.
QStringList drawerEntries(TerminalHarness& t)
{
    if (!t.click(QStringLiteral("appBarDrawerButton")) || !t.waitForItem(QStringLiteral("drawerEntries")))
        return {};
    QStringList labels;
    for (const QString& name : t.objectNames(QStringLiteral("drawerEntry:"))) {
        const QString label = name.section(QLatin1Char(':'), 1);
        if (!label.isEmpty() && label != QLatin1String("POS") && label != QLatin1String("Admin Console"))
            labels << label;
    }
    if (!t.click(QStringLiteral("drawerClose"))
        || !t.waitFor([&] { return !t.find(QStringLiteral("drawerEntries")); }, QStringLiteral("the drawer to close")))
        return {};
    return labels;
}

bool waitSettled(TerminalHarness& t, const QString& what)
{
    return t.waitFor(
        [&] {
            QQuickItem* stack = t.find(QStringLiteral("routeStack"));
            return stack && !stack->property("busy").toBool();
        },
        what);
}

void step(const QString& what)
{
    std::fprintf(stderr, "[bench_memory] %s\n", qPrintable(what));
}

bool tour(TerminalHarness& t)
{
    const QStringList drawer = drawerEntries(t);
    step(QStringLiteral("drawer: ") + drawer.join(QStringLiteral(", ")));
    for (const QString& label : drawer) {
        step(label);
        if (label == QLatin1String("Settings")) {
            if (!t.openFromDrawer(label) || !t.waitForRoute(QStringLiteral("/settings"))
                || !t.waitForItem(QStringLiteral("settingsList")))
                return false;
            for (const QString& name : t.objectNames(QStringLiteral("settingsEntry:"))) {
                step(name);
                if (!t.click(name) || !waitSettled(t, name))
                    return false;
                QTest::qWait(200);
            }
        } else {
            const QString from = t.route();
            if (!t.openFromDrawer(label) || !waitSettled(t, label))
                return false;
            // The petty cash sheet opens over the selling screen.
            if (label == QLatin1String("Petty Cash")) {
                if (!t.click(QStringLiteral("pettyCashCancel"))
                    || !t.waitFor([&] { return !t.find(QStringLiteral("pettyCashCancel")); },
                        QStringLiteral("the petty cash sheet to close")))
                    return false;
            } else if (!t.waitFor([&] { return t.route() != from; }, label)) {
                return false;
            }
            QTest::qWait(200);
        }
        if (!backToSelling(t))
            return false;
    }
    // The app bar's entries, each from the selling screen.
    const QStringList bar = t.objectNames(QStringLiteral("appBarItem:"));
    for (const QString& name : bar) {
        if (name == QLatin1String("appBarItem:POS"))
            continue;
        step(name);
        if (!t.click(name) || !waitSettled(t, name))
            return false;
        QTest::qWait(200);
        if (!backToSelling(t))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    useTerminalBenchScreen();

    // As main() tunes the allocator.
    AllocatorTuning::keepFramesSteady();
    ObjectCensus census;

    QApplication app(argc, argv);
    chooseTerminalRenderer();
    // 0 tours ends at the selling screen (for a heap profile of it).
    const int tours = argc > 1 ? std::max(0, QString::fromLocal8Bit(argv[1]).toInt()) : 5;

    TerminalHarness t;
    QList<Sample> samples;
    if (!t.start())
        return benchStepFailed(t, "the start");
    // On a display without a window manager the window takes the keyboard itself.
    t.window()->requestActivate();
    if (!t.pickOutlet())
        return benchStepFailed(t, "the login screen");
    samples << sample(t, census, "login");
    if (!t.login() || !t.openTillIfAsked())
        return benchStepFailed(t, "the login");
    if (t.route() != QLatin1String("/menu") && !t.openFromDrawer(QStringLiteral("POS")))
        return benchStepFailed(t, "the selling screen");
    if (!t.openTillIfAsked() || !t.waitForItem(QStringLiteral("menuScreen")))
        return benchStepFailed(t, "the selling screen");
    samples << sample(t, census, "selling screen");
    for (int i = 1; i <= tours; ++i) {
        if (!tour(t))
            return benchStepFailed(t, "the tour");
        samples << sample(t, census, i == 1 ? QByteArray("after one tour") : QStringLiteral("after %1 tours").arg(i).toUtf8());
    }
    const QSize size = t.window()->size();

    const QSGRendererInterface::GraphicsApi api = t.window()->rendererInterface()->graphicsApi();
    std::printf("window %dx%d, %s, %s rendering\n", size.width(), size.height(),
        qPrintable(QGuiApplication::platformName()),
        api == QSGRendererInterface::Software ? "software"
            : api == QSGRendererInterface::OpenGL ? "OpenGL"
                                                  : "other");
    std::printf("%-20s %8s %8s %8s %9s %9s %9s\n", "point", "RSS MB", "anon MB", "heap MB", "QObjects", "items",
        "QML objs");
    for (const Sample& s : samples)
        print(s);
    if (samples.size() > 2) {
        const Sample& selling = samples.at(1);
        const Sample& first = samples.at(2);
        const Sample& last = samples.last();
        std::printf("after the tours: %+.1f %% of the selling screen; from the first tour to the last: %+.1f MB\n",
            (last.rssMb / selling.rssMb - 1) * 100, last.rssMb - first.rssMb);
        // Growth is read at every tour: a cap that holds levels off.
        double largest = 0;
        for (qsizetype i = 3; i < samples.size(); ++i)
            largest = std::max(largest, samples.at(i).rssMb - samples.at(i - 1).rssMb);
        if (samples.size() > 3)
            std::printf("largest growth of one tour after the first: %+.1f MB\n", largest);
        printGrowth(selling, first);
        if (tours > 1)
            printGrowth(first, last);
    }
    if (!t.qmlWarnings().isEmpty())
        std::printf("QML warnings on the way:\n%s\n", qPrintable(t.qmlWarnings().join(QLatin1Char('\n'))));
    std::fflush(stdout);
    std::fflush(stderr);
    // Ends as a killed terminal would: what a heap profile reports as
    // leaked is then what was live at the last point.
    std::_Exit(0);
}
