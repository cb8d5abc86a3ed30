#include "PettyCashForm.h"
#include "QmlScreenHarness.h"
#include "TillClosingForm.h"
#include "TillFixture.h"
#include "TillOpeningState.h"
#include "TillSheets.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Brelvo_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Brelvo_AuthPlugin)
Q_IMPORT_QML_PLUGIN(Brelvo_TillPlugin)

namespace {
const QUrl kOpeningScreen(QStringLiteral("qrc:/Brelvo/Till/qml/TillOpeningScreen.qml"));
// The application root's sheet layer over an empty page.
const QByteArray kSheetLayer = "import QtQuick\nimport Brelvo.Till\n"
                               "Item { TillSheetLayer { anchors.fill: parent } }";

// Screenshots for a person to look at, beside the test binary.
void savePng(QmlScreenHarness& harness, const QString& name)
{
    const QString dir = qEnvironmentVariable("BRELVO_BINARY_DIR", QDir::tempPath())
        + QStringLiteral("/screens/till");
    QDir().mkpath(dir);
    QVERIFY(harness.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

bool shown(QQuickItem* item)
{
    return item && item->isVisible() && item->width() > 0 && item->height() > 0;
}

void click(QmlScreenHarness& harness, const QString& objectName)
{
    QQuickItem* item = harness.findInWindow(objectName);
    QVERIFY2(item, qPrintable(objectName));
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre.toPoint());
}

// Types into a field as a person would, key by key.
void type(QmlScreenHarness& harness, const QString& objectName, const QString& text)
{
    QQuickItem* input = harness.findInWindow(objectName);
    QVERIFY2(input, qPrintable(objectName));
    input->forceActiveFocus();
    for (const QChar c : text)
        QTest::keyClick(harness.window(), c.toLatin1());
}

QString textOf(QmlScreenHarness& harness, const QString& objectName)
{
    QQuickItem* item = harness.findInWindow(objectName);
    return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(objectName);
}
}

// The till opening screen, the petty cash sheet and the till closing sheet
// as QML, without a QML warning.
class TestTillScreens : public QObject {
    Q_OBJECT

private slots:
    void openingScreen()
    {
        TillFixture f;
        f.fake->on("GET", "/pos/till/current", TillFixture::silence());
        TillOpeningState state;
        QmlScreenHarness h;
        QVERIFY2(h.load(kOpeningScreen, { { "controller", QVariant::fromValue(&state) } }),
            qPrintable(h.warningReport()));
        h.settle();
        QVERIFY(shown(h.findInWindow("tillChecking")));
        QVERIFY(!shown(h.findInWindow("tillOpeningForm")));
        savePng(h, "opening_checking");

        f.clock->advance(15000); // the check gives up: no session
        QTRY_VERIFY(!state.checking());
        h.settle();
        QVERIFY(!shown(h.findInWindow("tillChecking")));
        QVERIFY(shown(h.findInWindow("tillOpeningForm")));
        QCOMPARE(textOf(h, "openTillButton"), QStringLiteral("Open Till & Start Shift"));
        type(h, "openingBalanceInput", "12.345");
        QCOMPARE(textOf(h, "openingBalanceInput"), QStringLiteral("12.34"));
        type(h, "openingPettyCashInput", "-5a");
        QCOMPARE(textOf(h, "openingPettyCashInput"), QStringLiteral("5"));
        savePng(h, "opening_form");

        FakeResponse slow = TillFixture::answer(QJsonValue(), 500);
        slow.delayMs = 300;
        f.fake->on("POST", "/pos/till/open", slow);
        click(h, "openTillButton");
        QVERIFY(state.busy());
        h.settle();
        QVERIFY(!h.findInWindow("openTillButton")->isEnabled());
        QCOMPARE(textOf(h, "openTillButton"), QString());
        savePng(h, "opening_busy");

        QTRY_VERIFY(!state.busy());
        h.settle();
        QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("Failed to open till. Please try again."));
        QCOMPARE(textOf(h, "openingBalanceInput"), QStringLiteral("12.34")); // kept
        QVERIFY(h.findInWindow("openTillButton")->isEnabled());
        savePng(h, "opening_refused");

        h.findInWindow("openingBalanceInput")->setProperty("text", QString());
        click(h, "openTillButton");
        h.settle();
        QCOMPARE(textOf(h, "openingBalanceError"), QStringLiteral("Enter the opening cash balance"));
        QVERIFY(shown(h.findInWindow("openingBalanceError")));
        savePng(h, "opening_invalid");
    }

    void pettyCashSheet()
    {
        TillFixture f;
        f.holdSession();
        FakeResponse slow = FakeResponse::json(QJsonObject { { "status", true } }, 201);
        slow.delayMs = 300;
        f.fake->on("POST", "/pos/till/petty-cash", slow);
        QmlScreenHarness h;
        QVERIFY2(h.loadInline(kSheetLayer), qPrintable(h.warningReport()));
        QSignalSpy requested(&TillSheets::instance(), &TillSheets::pettyCashRequested);
        TillSheets::instance().showPettyCash();
        h.settle(400);
        QVERIFY(shown(h.findInWindow("pettyCashRecord")));
        QCOMPARE(textOf(h, "pettyCashRecord"), QStringLiteral("Record Petty Cash Out"));
        savePng(h, "petty_cash_out");

        click(h, "pettyCashRecord"); // nothing typed
        h.settle();
        QCOMPARE(textOf(h, "pettyCashAmountError"), QStringLiteral("Enter an amount"));
        QCOMPARE(textOf(h, "pettyCashReasonError"), QStringLiteral("Enter a reason"));
        savePng(h, "petty_cash_invalid");

        click(h, "pettyCashIn");
        QCOMPARE(textOf(h, "pettyCashRecord"), QStringLiteral("Record Petty Cash In"));
        type(h, "pettyCashAmountInput", "12.5");
        type(h, "pettyCashReasonInput", "typed first");
        click(h, "pettyCashChip:Other");
        QCOMPARE(textOf(h, "pettyCashReasonInput"), QStringLiteral("Other"));
        h.settle();
        savePng(h, "petty_cash_in");

        click(h, "pettyCashRecord");
        click(h, "pettyCashRecord"); // a second tap while it is sent
        h.settle();
        QVERIFY(!h.findInWindow("pettyCashRecord")->isEnabled());
        QVERIFY(!h.findInWindow("pettyCashCancel")->isEnabled());
        savePng(h, "petty_cash_waiting");

        QTRY_COMPARE(AppSnackbar::instance().title(), QStringLiteral("Petty Cash Recorded"));
        QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("In: ₹12.5 — Other"));
        QCOMPARE(f.fake->requestsTo("/pos/till/petty-cash").size(), 1);
        QTRY_VERIFY(!h.findInWindow("pettyCashRecord"));
    }

    // A tap outside closes the sheet while it waits; its answer is untold.
    void pettyCashTapOutside()
    {
        TillFixture f;
        f.holdSession();
        FakeResponse slow = FakeResponse::json(QJsonObject { { "status", true } });
        slow.delayMs = 200;
        f.fake->on("POST", "/pos/till/petty-cash", slow);
        QmlScreenHarness h;
        QVERIFY2(h.loadInline(kSheetLayer), qPrintable(h.warningReport()));
        TillSheets::instance().showPettyCash();
        h.settle(400);
        type(h, "pettyCashAmountInput", "5");
        type(h, "pettyCashReasonInput", "Milk");
        click(h, "pettyCashRecord");
        QTest::mouseClick(h.window(), Qt::LeftButton, {}, QPoint(20, 20));
        QTRY_VERIFY(!h.findInWindow("pettyCashRecord"));
        QTRY_COMPARE(f.fake->requestsTo("/pos/till/petty-cash").size(), 1);
        QTRY_VERIFY(!f.till->isLoading());
        QVERIFY2(!AppSnackbar::instance().showing(), qPrintable(AppSnackbar::instance().message()));
    }

    void closingSheet()
    {
        TillFixture f;
        f.holdSession(TillFixture::session(1000, 50));
        FakeResponse slow = TillFixture::answer(
            with(with(with(TillFixture::session(1000), "status", "closed"), "discrepancy", -0.01),
                "discrepancy_fmt", "₹0.01"));
        slow.delayMs = 300;
        f.fake->on("POST", "/pos/till/close", slow);
        QmlScreenHarness h;
        QVERIFY2(h.loadInline(kSheetLayer), qPrintable(h.warningReport()));
        QSignalSpy requested(&TillSheets::instance(), &TillSheets::closingRequested);
        auto sheet = TillSheets::instance().showClosing([] {});
        h.settle(400);
        QVERIFY(shown(h.findInWindow("tillInfo:Opening petty cash")));
        QVERIFY(!shown(h.findInWindow("discrepancyReason")));
        savePng(h, "closing_form");

        // Neither a tap outside nor a drag closes it.
        QTest::mouseClick(h.window(), Qt::LeftButton, {}, QPoint(20, 20));
        h.settle(300);
        QVERIFY(shown(h.findInWindow("tillClosingRecord")));

        type(h, "closingBalanceInput", "999.99");
        h.settle();
        QVERIFY(shown(h.findInWindow("discrepancyReason")));
        type(h, "discrepancyReasonInput", "One coin short");
        savePng(h, "closing_reason");

        click(h, "tillClosingRecord");
        h.settle();
        QVERIFY(!h.findInWindow("tillClosingRecord")->isEnabled());
        QVERIFY(!h.findInWindow("tillClosingSkip")->isEnabled());
        savePng(h, "closing_busy");

        QTRY_VERIFY(shown(h.findInWindow("tillClosingSummary")));
        h.settle(300);
        QCOMPARE(textOf(h, "tillClosingStatusText"), QStringLiteral("Short by ₹0.01"));
        QCOMPARE(f.fake->requestsTo("/pos/till/close").first().json().value("discrepancy_reason"),
            QJsonValue("One coin short"));
        savePng(h, "closing_summary_short");

        click(h, "tillClosingContinue");
        QTRY_VERIFY(sheet.isReady());
        QTRY_VERIFY(!h.findInWindow("tillClosingContinue"));
    }

    void closingSheetWithoutSession()
    {
        TillFixture f;
        QmlScreenHarness h;
        QVERIFY2(h.loadInline(kSheetLayer), qPrintable(h.warningReport()));
        bool continued = false;
        auto sheet = TillSheets::instance().showClosing([&continued] { continued = true; });
        h.settle(400);
        QVERIFY(!shown(h.findInWindow("tillClosingFigures")));
        type(h, "closingBalanceInput", "5");
        h.settle();
        QVERIFY(!shown(h.findInWindow("discrepancyReason")));
        savePng(h, "closing_no_session");
        click(h, "tillClosingSkip");
        QTRY_VERIFY(sheet.isReady());
        QVERIFY(!continued);
        f.clock->advance(TillSheets::continueDelayMs);
        QVERIFY(continued);
    }

    void closedSummaries_data()
    {
        QTest::addColumn<QJsonObject>("closed");
        QTest::addColumn<QString>("name");
        const QJsonObject base = with(TillFixture::session(1000), "status", "closed");
        QTest::newRow("exact") << with(with(base, "discrepancy", 0), "closing_balance_fmt", "₹1000.00") << "exact";
        QTest::newRow("over") << with(with(with(base, "discrepancy", 25), "discrepancy_fmt", "₹25.00"),
                                     "closing_balance_fmt", "₹1025.00")
                              << "over";
    }
    void closedSummaries()
    {
        QFETCH(QJsonObject, closed);
        QFETCH(QString, name);
        TillFixture f;
        f.holdSession();
        f.fake->on("POST", "/pos/till/close", TillFixture::answer(closed));
        QmlScreenHarness h;
        QVERIFY2(h.loadInline(kSheetLayer), qPrintable(h.warningReport()));
        QSignalSpy requested(&TillSheets::instance(), &TillSheets::closingRequested);
        auto sheet = TillSheets::instance().showClosing([] {});
        auto* form = requested.first().first().value<TillClosingForm*>();
        QCoro::waitFor(form->close("1000", "", "", ""));
        h.settle(400);
        QVERIFY(shown(h.findInWindow("tillClosingSummary")));
        QVERIFY(!shown(h.findInWindow("tillClosingFormView")));
        savePng(h, "closing_summary_" + name);
        form->proceed();
        QTRY_VERIFY(sheet.isReady());
    }

private:
    static QJsonObject with(QJsonObject o, const QString& key, const QJsonValue& value)
    {
        o.insert(key, value);
        return o;
    }
};

QTEST_MAIN(TestTillScreens)
#include "tst_till_screens.moc"
