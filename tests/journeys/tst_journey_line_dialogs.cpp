#include "AppRootController.h"
#include "TerminalHarness.h"

#include <QQuickItem>
#include <QtTest>

// A cart line's weight and cooking-note dialogs while the offers
// re-analysis that follows each change is still to come (half a second
// on): the free Espresso it adds, landing just after the tap or just
// before it, leaves the dialog open on its line. The clock is held so the
// journey, not the machine's speed, decides which comes first.
class TestJourneyLineDialogs : public QObject {
    Q_OBJECT
    std::unique_ptr<TerminalHarness> terminal;

private slots:
    void initTestCase()
    {
        terminal = std::make_unique<TerminalHarness>();
        JOURNEY(*terminal, terminal->startSelling());
        // The rows move the clock; the first update check, due 15 s after
        // the first frame, is met here so no row meets its dialog.
        TerminalHarness& t = *terminal;
        t.moveClockToAfterFirstFrame(AppRootController::firstUpdateCheckMs);
        JOURNEY(t, t.waitForText(QStringLiteral("You're up to date!")));
        JOURNEY(t, t.click(QStringLiteral("updatePrimary")));
        JOURNEY(t, t.waitFor([&] { return !t.find(QStringLiteral("updateDialog")); }, QStringLiteral("the dialog to go")));
    }
    void cleanupTestCase() { terminal.reset(); }

    void dialogStaysOpenAcrossTheOffers_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("inside");
        QTest::addColumn<QString>("closer");
        QTest::addColumn<bool>("offersFirst");
        QTest::newRow("weight, offers after the tap") << "weightText" << "weightField" << "weightCancel" << false;
        QTest::newRow("weight, offers before the tap") << "weightText" << "weightField" << "weightCancel" << true;
        QTest::newRow("cooking note, offers after the tap")
            << "instructionText" << "lineInstructionField" << "instructionCancel" << false;
        QTest::newRow("cooking note, offers before the tap")
            << "instructionText" << "lineInstructionField" << "instructionCancel" << true;
    }

    void dialogStaysOpenAcrossTheOffers()
    {
        QFETCH(QString, opener);
        QFETCH(QString, inside);
        QFETCH(QString, closer);
        QFETCH(bool, offersFirst);
        TerminalHarness& t = *terminal;
        JOURNEY(t, t.waitForItem(QStringLiteral("menuScreen")));
        JOURNEY(t, t.click(QStringLiteral("Coffee")));
        JOURNEY(t, t.click(QStringLiteral("House Coffee Beans")));
        JOURNEY(t, t.waitForItem(QStringLiteral("weightProductPanel")));
        JOURNEY(t, t.typeInto(QStringLiteral("weightPanelField"), QStringLiteral("350")));
        JOURNEY(t, t.click(QStringLiteral("weightPanelAdd")));
        JOURNEY(t, t.waitFor([&] { return !t.find(QStringLiteral("weightProductPanel")); },
                       QStringLiteral("the weight panel to close")));
        JOURNEY(t, t.waitForItem(QStringLiteral("cartLine_0")));

        // An Espresso: the demo's BOGO adds a free one once the offers are
        // analysed again.
        t.clock().hold();
        JOURNEY(t, t.tapItem(QStringLiteral("Coffee"), QStringLiteral("Espresso")));
        QVERIFY(t.workPending());
        const auto freeLineIn = [&] { return t.showsText(QStringLiteral("Free Item")); };
        const auto openDialog = [&] { return t.click(opener, QStringLiteral("cartLine_0")); };
        if (offersFirst) {
            t.moveClock(600);
            JOURNEY(t, t.waitFor(freeLineIn, QStringLiteral("the free Espresso")));
            t.clock().release();
            JOURNEY(t, openDialog());
        } else {
            // The tap comes inside the half second, before the free line.
            JOURNEY(t, t.whileWorkPending(openDialog));
            QVERIFY(!freeLineIn());
            t.moveClock(600);
            JOURNEY(t, t.waitFor(freeLineIn, QStringLiteral("the free Espresso")));
            t.clock().release();
        }
        JOURNEY(t, t.waitForItem(inside));
        QVERIFY(freeLineIn());
        if (inside == QLatin1String("weightField"))
            QCOMPARE(t.find(QStringLiteral("weightItemName"))->property("text").toString(),
                QStringLiteral("House Coffee Beans"));
        JOURNEY(t, t.click(closer));
        JOURNEY(t, t.waitFor([&] { return !t.find(inside); }, QStringLiteral("the dialog to close")));

        // The Espresso goes, its free one with it, then the beans.
        JOURNEY(t, t.click(QStringLiteral("deleteButton"), QStringLiteral("cartLine_1")));
        JOURNEY(t, t.waitFor([&] { return !freeLineIn(); }, QStringLiteral("the free Espresso to go")));
        JOURNEY(t, t.click(QStringLiteral("deleteButton"), QStringLiteral("cartLine_0")));
        JOURNEY(t, t.waitFor([&] { return t.objectNames(QStringLiteral("cartLine_")).isEmpty(); },
                       QStringLiteral("the cart to empty")));
    }
};

QTEST_MAIN(TestJourneyLineDialogs)
#include "tst_journey_line_dialogs.moc"
