// The terminal's memory as a cashier's day goes on: the whole terminal
// (the journey harness, against the demo outlet) at the login screen, with
// the selling screen, after a tour of every drawer, app-bar and settings
// entry back to selling, and after five such tours. At each point it prints
// the resident set, the heap in use and the live object counts: every
// QObject, the Quick items, and the objects the QML engine made. After the
// tours it names the object types that grew most since the selling screen.
// With --actions, a newcomer's pass instead: each entry's main action too
// (an order opened, a report printed, the add-printer drawer...), and a
// census by kind after every pass (screens, delegates, objects JavaScript
// owns, pictures) with the types that grew over that pass. With --pictures
// the outlet is a store with photos: every product, the staff and the
// branch's logo are 4000x3000 JPEGs.
//
// Measured at 1920x1080 under xvfb-run with the scene graph the terminal
// starts with there, and with the software one as a second row, built by
// the bench preset: the commands are in docs/memory.md. Without a display it
// runs offscreen on a 1920x1080 screen with the software scene graph.

#include "AllocatorTuning.h"
#include "DemoSeed.h"
#include "MainHeapPages.h"
#include "ObjectCensus.h"
#include "PictureCache.h"
#include "TerminalBench.h"
#include "TerminalHarness.h"

#include <QApplication>
#include <QDir>
#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScopeGuard>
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
    int pictures = 0; // in the capped picture cache
    double picturesMb = 0;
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
// With --idle the points are read as the terminal stands idle: 5 s of its
// own event loop, nothing collected or given back by the bench.
bool g_idle = false;

void settle(TerminalHarness& t)
{
    if (g_idle) {
        QTest::qWait(5000);
        t.backOffice().clearRequests();
        return;
    }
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
    s.pictures = PictureCache::instance().count();
    s.picturesMb = double(PictureCache::instance().bytes()) / (1024.0 * 1024.0);
    saveMappings(point);
    return s;
}

void print(const Sample& s)
{
    std::printf("%-20s %8.1f %8.1f %8.1f %9lld %9lld %9lld\n", s.point.constData(), s.rssMb, s.anonMb, s.heapMb,
        qint64(s.objects.objects), qint64(s.objects.items), qint64(s.objects.qmlObjects));
    std::fflush(stdout);
}

// What a pass leaves, by kind: screens, delegates, JavaScript's objects, pictures.
void printKinds(const Sample& s)
{
    std::printf("%-20s pages %lld, delegates %lld, JavaScript-owned %lld, Image items %lld, cached pictures %d "
                "(%.1f MB)\n",
        s.point.constData(), qint64(s.objects.pages), qint64(s.objects.delegates),
        qint64(s.objects.javaScriptOwned), qint64(s.objects.images), s.pictures, s.picturesMb);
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

// Each entry's main action, as a newcomer tries it: taps by objectName or
// text ("name*#n": the n-th item whose objectName starts so; "what@within":
// below that item), or "close:name": the Escape key closes the popup that
// item is in.
const QHash<QString, QStringList>& mainActions()
{
    static const QHash<QString, QStringList> actions {
        { QStringLiteral("Orders"), { QStringLiteral("orderRow:*") } },
        { QStringLiteral("Delivery Orders"), { QStringLiteral("tab:*#1"), QStringLiteral("tab:*#0") } },
        { QStringLiteral("Reservations"),
            { QStringLiteral("nextDay"), QStringLiteral("searchBookings"), QStringLiteral("closeSearch") } },
        { QStringLiteral("Tables"), { QStringLiteral("table-*") } },
        { QStringLiteral("Items"), { QStringLiteral("View@itemLine_*"), QStringLiteral("closeDetailsButton") } },
        { QStringLiteral("Production Plans"), { QStringLiteral("plan:*"), QStringLiteral("close:detailCard") } },
        { QStringLiteral("Stock Receiving"), { QStringLiteral("transfersTab"), QStringLiteral("issuesTab") } },
        { QStringLiteral("Sales Report"), { QStringLiteral("printButton") } },
        { QStringLiteral("Item Report"), { QStringLiteral("filterButton"), QStringLiteral("filterButton") } },
        { QStringLiteral("Counter Report"), { QStringLiteral("printButton") } },
        { QStringLiteral("Stock Report"), { QStringLiteral("loadButton") } },
        { QStringLiteral("End Shift Report"), { QStringLiteral("refreshButton") } },
        { QStringLiteral("Print Labels"), { QStringLiteral("addRowButton") } },
        { QStringLiteral("Language"), { QStringLiteral("languageRadio") } },
        { QStringLiteral("settingsEntry:Appearance"),
            { QStringLiteral("themeCard:Dark"), QStringLiteral("themeCard:Light") } },
        { QStringLiteral("settingsEntry:Data Sync"), { QStringLiteral("syncButton") } },
        { QStringLiteral("settingsEntry:Printer Settings"),
            { QStringLiteral("addPrinter"), QStringLiteral("close:connectionType") } },
        { QStringLiteral("settingsEntry:About"), { QStringLiteral("aboutRefresh") } },
        { QStringLiteral("appBarItem:Customers"), { QStringLiteral("rowView") } },
        { QStringLiteral("appBarItem:Orders"), { QStringLiteral("orderRow:*") } },
        { QStringLiteral("appBarItem:Tables"), { QStringLiteral("table-*") } },
    };
    return actions;
}

// "name*#n": the n-th visible item whose objectName starts with name.
QString resolved(TerminalHarness& t, const QString& name)
{
    if (!name.contains(QLatin1Char('*')))
        return name;
    const QString prefix = name.section(QLatin1Char('*'), 0, 0);
    const int index = name.section(QLatin1Char('#'), 1).toInt();
    QString found;
    t.waitFor(
        [&] {
            found = t.objectNames(prefix).value(index);
            return !found.isEmpty();
        },
        name);
    return found;
}

// Runs the entry's main action; a step that cannot be done is said, and the
// pass goes on. A newcomer spends half a minute on each screen: the
// terminal's time moves on as much, so its periodic work runs as it would.
void mainAction(TerminalHarness& t, const QString& entry)
{
    const auto spent = qScopeGuard([&t] { t.moveClock(30000); });
    for (const QString& action : mainActions().value(entry)) {
        bool done = false;
        if (action.startsWith(QLatin1String("close:"))) {
            const QString popup = action.section(QLatin1Char(':'), 1);
            done = t.waitForItem(popup) && t.press(Qt::Key_Escape)
                && t.waitFor([&] { return !t.find(popup); }, popup + QStringLiteral(" to close"));
        } else {
            const QString what = resolved(t, action.section(QLatin1Char('@'), 0, 0));
            const QString within = action.contains(QLatin1Char('@')) ? resolved(t, action.section(QLatin1Char('@'), 1)) : QString();
            done = !what.isEmpty() && t.click(what, within);
        }
        if (!done || !waitSettled(t, action))
            step(entry + QStringLiteral(": ") + action + QStringLiteral(" not done: ") + t.failure().section(QLatin1Char('\n'), 0, 0));
        QTest::qWait(300);
    }
}

bool tour(TerminalHarness& t, bool actions)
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
                if (actions)
                    mainAction(t, name);
                // An action that left the settings comes back to them.
                if (t.route() != QLatin1String("/settings")
                    && (!t.openFromDrawer(label) || !t.waitForRoute(QStringLiteral("/settings"))
                        || !t.waitForItem(QStringLiteral("settingsList"))))
                    return false;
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
            if (actions)
                mainAction(t, label);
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
        if (actions) {
            // A notice passing over the bar can take the tap: tap again.
            const auto left = [&] { return t.route() != QLatin1String("/menu"); };
            for (int tries = 1; !t.waitFor(left, name, 3000); ++tries) {
                if (tries == 3 || !t.click(name))
                    return false;
            }
            if (!waitSettled(t, name))
                return false;
            mainAction(t, name);
        }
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
    const QStringList args = QCoreApplication::arguments().mid(1);
    const bool actions = args.contains(QStringLiteral("--actions"));
    g_idle = args.contains(QStringLiteral("--idle"));
    const QStringList counts = QStringList(args).filter(QRegularExpression(QStringLiteral("^[0-9]+$")));
    const int tours = counts.isEmpty() ? 5 : counts.first().toInt();
    // The points' names, which bench/memory-maps reads for the tours.
    const QString one = actions ? QStringLiteral("after one pass") : QStringLiteral("after one tour");
    const QString many = actions ? QStringLiteral("after %1 passes") : QStringLiteral("after %1 tours");

    TerminalHarness t;
    if (args.contains(QStringLiteral("--pictures")))
        DemoSeed::servePictures(t.backOffice());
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
        if (!tour(t, actions))
            return benchStepFailed(t, "the tour");
        samples << sample(t, census, (i == 1 ? one : many.arg(i)).toUtf8());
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
    for (const Sample& s : samples)
        printKinds(s);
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
        if (actions) {
            for (qsizetype i = 3; i < samples.size(); ++i)
                printGrowth(samples.at(i - 1), samples.at(i));
        } else if (tours > 1) {
            printGrowth(first, last);
        }
    }
    if (!t.qmlWarnings().isEmpty())
        std::printf("QML warnings on the way:\n%s\n", qPrintable(t.qmlWarnings().join(QLatin1Char('\n'))));
    std::fflush(stdout);
    std::fflush(stderr);
    // Ends as a killed terminal would: what a heap profile reports as
    // leaked is then what was live at the last point.
    std::_Exit(0);
}
