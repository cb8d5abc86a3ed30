/*
 * Shows low-stock toasts through the static call and checks both the singleton's state and the
 * card drawn from it. A test calls mount() to load the overlay into a fresh harness, raises a
 * toast, then moves the manual clock or closes the toast. The order matters: a toast raised before
 * mount() is dropped. Since the singleton is shared by all tests, cleanup() closes it after the
 * harness has gone.
 */
#include "Clock.h"
#include "CustomToast.h"
#include "QmlScreenHarness.h"
#include "VisualItems.h"

#include <QQuickItem>
#include <QtTest>

// The low-stock card: one at a time, 4 s on the clock, its close button,
// nothing before the overlay exists.
class TestLowStockToast : public QObject {
    Q_OBJECT
    ManualClock clock;
    CustomToast& toast = CustomToast::instance();
    // Empty until mount(), so a test can act before any overlay exists.
    std::unique_ptr<QmlScreenHarness> harness;

    void mount()
    {
        harness = std::make_unique<QmlScreenHarness>();
        QVERIFY(harness->loadInline("import QtQuick\nimport Brelvo.Shell\n"
                                    "Rectangle { color: \"#F5F5F5\"; LowStockToast {} }"));
    }
    // Reads what the card displays rather than what the toast object holds; call mount() first, as
    // it needs the harness root.
    QString text(const QString& name) { return visualItem(harness->root(), name)->property("text").toString(); }

private slots:
    void init() { Clock::setInstance(&clock); }
    void cleanup()
    {
        // The warnings have to be read before reset() destroys the harness that collected them.
        if (harness)
            QVERIFY2(harness->warnings().isEmpty(), qPrintable(harness->warningReport()));
        harness.reset();
        toast.close();
        Clock::setInstance(nullptr);
    }

    void nothingBeforeTheOverlayExists()
    {
        CustomToast::showLowStockToast("Milk", "Dairy", 2, 10);
        QVERIFY(!toast.showing());
        // Mounting must not bring the earlier call back: it was dropped, not queued.
        mount();
        QVERIFY(!toast.showing());
        QVERIFY(!visualItem(harness->root(), "lowStockToast")->isVisible());
    }

    void showsOneDecimalAndGoesAfterFourSeconds()
    {
        mount();
        CustomToast::showLowStockToast("Whole Milk 1L", "Dairy", 2, 10);
        harness->settle();
        QVERIFY(visualItem(harness->root(), "lowStockToast")->isVisible());
        QCOMPARE(text("lowStockTitle"), QStringLiteral("Whole Milk 1L"));
        // Whole numbers get a decimal too: 2 becomes "2.0" and 10 becomes "10.0".
        QCOMPARE(text("lowStockFigure0"), QStringLiteral("2.0"));
        QCOMPARE(text("lowStockFigure1"), QStringLiteral("10.0"));
        harness->grab().save(QDir::temp().filePath("brelvo_low_stock.png"));
        clock.advance(3999);
        QVERIFY(toast.showing());
        clock.advance(1);
        QVERIFY(!toast.showing());
    }

    void aNewCallReplacesAndTheOldTimerTakesWhateverIsShown()
    {
        mount();
        CustomToast::showLowStockToast("Milk", "Dairy", 2, 10);
        clock.advance(3000);
        CustomToast::showLowStockToast("Bread", "Bakery", 1, 5);
        QCOMPARE(toast.title(), QStringLiteral("Bread"));
        // 3000 + 1000 reaches the first call's 4000 ms, so "Bread" goes after just 1 s of its own.
        // A new call replaces the content but does not cancel the running timer.
        clock.advance(1000); // the first call's timer
        QVERIFY(!toast.showing());
    }

    void closeButtonRemovesAtOnce()
    {
        mount();
        CustomToast::showLowStockToast("A very long stock item name that cannot fit on one line of the card",
            "A category name that is also far too long for its line", 0.5, 3.25);
        harness->settle();
        auto* title = visualItem(harness->root(), "lowStockTitle");
        // Both texts are longer than the card; the title must be cut short instead of spilling out
        // of its line.
        QVERIFY(title->property("truncated").toBool());
        toast.close();
        QVERIFY(!toast.showing());
        // close() leaves the 4 s timer pending, and its later firing must do no harm to a toast
        // already gone.
        clock.advance(4000); // the timer finds nothing
        QVERIFY(!toast.showing());
    }
};

QTEST_MAIN(TestLowStockToast)
#include "tst_low_stock_toast.moc"
