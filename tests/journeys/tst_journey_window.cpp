#include "TerminalHarness.h"

#include <QQuickWindow>
#include <QScreen>
#include <QtTest>

// The terminal's window on its display. Offscreen the platform grants full
// screen by itself; under a bare X server (Xvfb, no window manager) only the
// window's own size counts. Run it there with
//   xvfb-run -s "-screen 0 1366x768x24" env QT_QPA_PLATFORM=xcb
//   build/ci/tests/journeys/tst_journey_window TestJourneyWindow
class TestJourneyWindow : public QObject {
    Q_OBJECT
private slots:
    // The window is as large as its screen, so the outlet selector shows whole.
    void windowFitsItsScreen()
    {
        TerminalHarness t;
        JOURNEY(t, t.start());
        QCOMPARE(t.window()->size(), t.window()->screen()->geometry().size());
        JOURNEY(t, t.pickOutlet());
    }
};

QTEST_MAIN(TestJourneyWindow)
#include "tst_journey_window.moc"
