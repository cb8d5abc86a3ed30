#pragma once

#include "FakeBackOffice.h"
#include "JourneyClock.h"
#include "LoopbackPrinter.h"
#include "MqttBroker.h"
#include "TestEnv.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class AppStartup;
class QProcess;
class QQuickItem;
class QQuickWindow;

// The whole terminal for a journey test, started the way main() starts it:
// the real start-up sequence, composition root, root QML and routes, with
// the real stores in a fresh HOME. It runs against the demo outlet of the
// fake back office (as scripts/run serves it), with the demo's mosquitto
// broker and two loopback printers saved as the terminal's receipt and
// kitchen printers.
//
// A journey finds items by objectName or by their text, clicks, types and
// presses keys, and waits on conditions with a generous ceiling (never on
// time). It reads the screen's texts, the back office's requests and the
// printers' decoded lines. Every action and wait returns false with the
// reason in failure(); use JOURNEY(harness, step) to fail the test there.
//
// Any QML warning or error (TypeError, a binding loop, "Unable to assign",
// "Cannot instantiate bound component outside its creation context", ...)
// fails the journey: waits stop at the first one, and the harness fails
// the test when it goes, printing each with its file and line.
//
// Run one journey: ctest --test-dir build/ci -R tst_journey_sale
// Watch it on a display (a real X display or Xvfb):
//   QT_QPA_PLATFORM=xcb BRELVO_JOURNEY_SLOW=300 build/ci/tests/groups/tst_group_journeys TestJourneySale
// (the ci build's one program of every journey; the target tst_journey_sale
// builds that journey alone, with the same arguments).
// BRELVO_JOURNEY_SLOW=<ms> pauses that long after each action so a person
// can follow; with BRELVO_SCREENSHOTS=<folder> a failed step leaves the
// screen there as journey-failure.png, beside the journey's own grab()s.
// BRELVO_JOURNEY_THEME=dark runs it in the dark theme; the configfile
// tests/journeys/screen-1920x1080.json (for QT_QPA_PLATFORM=offscreen) on
// the larger screen.
//
// The terminal runs on the journey's clock (JourneyClock): its short waits
// come in real time, its long ones (the first update check 15 s after the
// first frame, request limits, periodic passes) when the journey moves the
// clock on with moveClock(). The demo's update feed is served, so that
// first check finds the terminal up to date, as a person's does.
//
// At rest, before every tap and at the end of waitForItem(), also means
// the terminal's own pending work that a person cannot see is done: the
// cart's save and the offers re-analysis that follows each change. A
// journey that must act while that work is pending says so with
// whileWorkPending(); with the clock held (clock().hold()) that work waits
// for the journey, so the journey decides whether it lands before or
// after its tap.
//
// A journey that kills the terminal runs it in a child process: the same
// journey program, run again for one test function, on this HOME and
// against this world (see startChild()). The child's harness has no world
// of its own; the test function tells the two apart by isChild().
class TerminalHarness : public QObject {
    Q_OBJECT
public:
    static constexpr int kCeilingMs = 60000;
    // What a child says comes at the end of a journey of its own (a start,
    // a login, a sale), each of whose waits has kCeilingMs.
    static constexpr int kChildCeilingMs = 4 * kCeilingMs;
    static constexpr auto kDemoOutlet = "cafe_coffee_shop";
    static constexpr auto kManagerName = "Maya Fernandes";
    static constexpr auto kManagerPin = "246810";

    explicit TerminalHarness(QObject* parent = nullptr);
    ~TerminalHarness() override;

    // --- the terminal's life
    // Starts the terminal and waits until the demo outlet selector shows.
    bool start();
    // Before start(): a new site, with no printer saved.
    void withoutSavedPrinters() { m_savePrinters = false; }
    // Picks the demo outlet on the selector and waits for the login screen.
    bool pickOutlet(const QString& outletType = QLatin1String(kDemoOutlet));
    // Picks the staff member on the login screen, keys in the PIN on the
    // keypad and signs in; waits until the login screen is left.
    bool login(const QString& name = QLatin1String(kManagerName),
        const QString& pin = QLatin1String(kManagerPin));
    // login() up to signing in, without waiting for the login screen to go.
    bool signIn(const QString& name = QLatin1String(kManagerName),
        const QString& pin = QLatin1String(kManagerPin));
    // Opens the till with an opening balance when the till screen shows.
    bool openTillIfAsked(const QString& openingBalance = QStringLiteral("100"));
    // Opens the drawer from the app bar and taps its entry ("POS", "Orders", "Settings", ...).
    bool openFromDrawer(const QString& label);
    // start(), pickOutlet(), login(), openTillIfAsked(), then the drawer's
    // "POS" when the login led elsewhere: ends on the selling screen.
    bool startSelling(const QString& name = QLatin1String(kManagerName),
        const QString& pin = QLatin1String(kManagerPin), const QString& outletType = QLatin1String(kDemoOutlet));
    // On the selling screen: taps the category, then the item's card, and
    // waits until a cart line names the item.
    bool tapItem(const QString& category, const QString& item);
    // Ends the terminal without its close handler, as a killed process
    // would end; the stores stay in HOME. start() runs it again. The
    // process lives on, with what it keeps in memory: for a true kill,
    // run the terminal in a child (startChild()) and killChild().
    void stop();
    // The demo back office stopped and started again, as its program is:
    // down, then up on its port with the demo outlet seeded afresh and none
    // of what it was told in memory.
    bool restartBackOffice();

    // --- a terminal in a child process
    // Runs this program again for the test function, on this HOME and
    // against this world, with the printers saved as start() saves them.
    bool startChild(const QString& testFunction);
    // Until the child says the line (tellParent()); false when it ended first.
    bool waitForChild(const QString& line);
    // Says a line to the child (waitForParent()).
    void tellChild(const QString& line);
    // Ends the child with SIGKILL, as kill -9 or a power cut ends the
    // terminal: no close handler, no teardown, nothing kept in memory.
    void killChild();
    // In the child: whether this harness is one; a line to the journey's
    // process (false when a QML warning came first); a line from it; and
    // the wait for the kill, which fails when no kill comes.
    static bool isChild();
    bool tellParent(const QString& line);
    bool waitForParent(const QString& line);
    bool awaitKill();

    // --- finding
    QQuickWindow* window() const;
    QString route() const;
    // A visible item by objectName, in the window and its popups; with
    // within, only below the visible item of that objectName.
    QQuickItem* find(const QString& objectName, const QString& within = {}) const;
    // A visible item on the screen (not scrolled away) whose text (Text,
    // Label, Button, field) is exactly the text; the topmost of several.
    QQuickItem* findText(const QString& text, const QString& within = {}) const;
    // The texts of every visible item, in the order of the visual tree.
    QStringList screenTexts() const;
    bool showsText(const QString& text) const { return findText(text) != nullptr; }
    // Screen texts containing the part.
    QStringList textsContaining(const QString& part) const;
    // The objectNames of the visible items that start with the prefix
    // ("orderRow:" gives every row of the orders list).
    QStringList objectNames(const QString& prefix) const;
    // The texts of the visible item by objectName and its descendants;
    // empty when it does not show.
    QStringList textsIn(const QString& objectName) const;

    // --- acting (each waits up to the ceiling for its item to show)
    // Clicks an item found by objectName, else by text (below within when
    // given); a list holding it below its fold is scrolled to it first.
    bool click(const QString& objectNameOrText, const QString& within = {});
    bool click(QQuickItem* item);
    // Clicks the item by objectName with keys held (Ctrl, Shift).
    bool clickHolding(const QString& objectName, Qt::KeyboardModifiers modifiers);
    // Taps the window at a point of the scene once the screen is at rest,
    // wherever the item that stood there has gone.
    bool tapAt(QPoint scenePoint);
    // Clicks the item by objectName, then types into it.
    bool typeInto(const QString& objectName, const QString& text);
    // Types into the item that has the keyboard focus.
    void type(const QString& text);
    // Presses a key once nothing is on its way: a popup still closing keeps
    // the window's shortcuts (the back key) from firing.
    bool press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Clicks the middle of the window with that mouse button, once nothing
    // is on its way.
    bool clickWith(Qt::MouseButton button);

    // --- the terminal's clock and its pending work
    static JourneyClock& clock() { return JourneyClock::instance(); }
    // Moves the terminal's time on by ms (held or not); what was due by
    // then runs, the long waits included.
    void moveClock(qint64 ms);
    // Moves it on to ms after the terminal's first frame (the moment its
    // update checks count from), or runs what is due at once when that
    // moment has passed: no further, so the check's own time limit is not
    // passed with it.
    void moveClockToAfterFirstFrame(qint64 ms);
    // The cart's save or the offers re-analysis is still to come.
    bool workPending() const;
    // Runs the journey's acts without waiting for that work: a tap meant
    // for the moment the re-analysis is pending.
    bool whileWorkPending(const std::function<bool()>& acts);

    // --- waiting
    bool waitFor(const std::function<bool()>& condition, const QString& what, int ceilingMs = kCeilingMs);
    bool waitForRoute(const QString& route);
    bool waitForText(const QString& text);
    // Until the item shows and the screen is at rest (no popup opening or
    // closing, no page sliding in, every item laid out), so where it
    // stands holds.
    bool waitForItem(const QString& objectName);

    // --- the world around the terminal
    FakeBackOffice& backOffice() { return *m_backOffice; }
    MqttBroker& broker() { return *m_broker; }
    LoopbackPrinter& receiptPrinter() { return *m_receipt; }
    LoopbackPrinter& kitchenPrinter() { return *m_kitchen; }
    // The printed text lines of everything the printer received, or of its
    // jobs from the one of that index on.
    static QStringList printedLines(const LoopbackPrinter& printer, qsizetype fromJob = 0);
    // The order bodies posted to the back office, first to last.
    QList<QJsonObject> postedOrders() const;
    QString home() const;

    // With BRELVO_SCREENSHOTS naming a folder, the screen as it is now
    // goes there as <name>.png, for a person to look at.
    void grab(const QString& name) const;

    // What went wrong last, with every QML warning so far.
    QString failure() const;
    QStringList qmlWarnings() const { return m_warnings; }

private:
    // The window's content, or the visible item of that objectName.
    QQuickItem* searchRoot(const QString& within) const;
    bool fail(const QString& why);
    // Before the first start here or in a child: the application's identity,
    // and the printers saved as an earlier set-up would have.
    void prepare();
    void readChild();
    // Taps the item locate() gives once it shows, is enabled and nothing is
    // on its way; locate() is asked again at each look.
    bool tap(const std::function<QQuickItem*()>& locate, const QString& what,
        Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Once items made since the last frame have been laid out.
    bool laidOut();
    // No page or popup on its way and, unless the journey acts during it,
    // no pending work of the terminal's own.
    bool atRest() const;
    // Until atRest(); fails at once when the held clock keeps the work.
    bool waitForRest(const QString& what);
    QString restNote() const;
    void pace() const;
    void record(const QString& message);
    static void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message);

    std::optional<TestEnv> m_env; // none in a child: it has its parent's
    std::unique_ptr<FakeBackOffice> m_backOffice;
    std::unique_ptr<MqttBroker> m_broker;
    std::unique_ptr<LoopbackPrinter> m_receipt;
    std::unique_ptr<LoopbackPrinter> m_kitchen;
    std::unique_ptr<AppStartup> m_startup;
    QStringList m_warnings;
    QString m_failure;
    QtMessageHandler m_previousHandler = nullptr;
    bool m_savePrinters = true;
    int m_starts = 0;
    bool m_stopping = false;
    bool m_prepared = false;
    int m_actingDuringWork = 0;
    std::optional<qint64> m_firstFrameMs; // on the clock, of this start
    std::unique_ptr<QProcess> m_child;
    QByteArray m_childOutput;
    QByteArray m_fromParent;
};

// Fails the test at a journey step that did not happen, with its reason.
#define JOURNEY(harness, step) QVERIFY2((step), qPrintable((harness).failure()))
