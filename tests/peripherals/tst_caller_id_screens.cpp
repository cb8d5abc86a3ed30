// The caller ID dialogs and settings card on screen, over the real service
// and customer register: every state of the incoming-call dialog, the
// missed calls empty and full, and the card on, off and in error.
#include "CallerIdCardController.h"
#include "CallerIdRig.h"
#include "CustomerForms.h"
#include "Preferences.h"
#include "QmlScreenHarness.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUdpSocket>

namespace {
// The layer with the add-customer panel, as the application root shows them.
const QByteArray kCallerIdScreensLayer = R"(
import QtQuick
import Brelvo.Shell
import Brelvo.CallerId
import Brelvo.Customers
import Brelvo.App
Item {
    id: root
    required property CallerIdService service
    property CustomerForms forms: null
    Rectangle { anchors.fill: parent; color: "#F5F5F5" }
    CallerIdLayer { anchors.fill: parent; service: root.service }
    CallerCustomerPanel { service: root.service; forms: root.forms }
    NoticeHost { messenger: true }
}
)";

// Gives "<hidden>" both for an item that does not exist and for one that is not visible, so a
// check against "<hidden>" does not tell the two apart. isVisible() also takes the parents into
// account, so an item in a hidden container counts as hidden.
QString callerIdScreensText(QmlScreenHarness& harness, const QString& name)
{
    QQuickItem* item = harness.findInWindow(name);
    return item && item->isVisible() ? item->property("text").toString() : QStringLiteral("<hidden>");
}

// Popups are no items of the window: found among the root's children.
bool callerIdScreensPopupShown(QmlScreenHarness& harness, const char* name)
{
    QObject* popup = harness.root()->findChild<QObject*>(QLatin1String(name));
    // A popup that was not found reads as not shown. A check that one is closed therefore means
    // something only after the same name was seen open.
    return popup && popup->property("visible").toBool();
}

// Sends a real mouse click through the window, so whatever lies on top at that point receives it.
// Callers let the layout settle first, because the position is worked out once, just before the
// click. A failed check leaves only this helper: the test is marked as failed, but its next lines
// still run.
void callerIdScreensClick(QmlScreenHarness& harness, const QString& name)
{
    QQuickItem* item = harness.findInWindow(name);
    QVERIFY2(item && item->isVisible(), qPrintable(name));
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre.toPoint());
}

// Replaces the state's services with a set whose only flag is caller_id, then loads the flags and
// waits for the result. The registered answer stays true for both values of on, so the flag alone
// decides. The final comparison makes sure that the state has changed before the caller looks at
// the screen.
void callerIdScreensSwitchOn(CallerIdRig& rig, bool on)
{
    AppStateServices services;
    services.fetchFeatureFlags = [on]() -> QCoro::Task<AppStateServices::Flags> {
        AppStateServices::Flags flags;
        flags.values.insert(QStringLiteral("caller_id"), on);
        co_return flags;
    };
    services.callerIdRegistered = [] { return true; };
    rig.state->setServices(services);
    QCoro::waitFor(rig.state->loadFeatureFlags());
    QCOMPARE(rig.state->callerIdEnabled(), on);
}
}

// In each test the harness is declared after the rig and the controllers that its QML uses. Locals
// are destroyed in reverse order, so the screen goes first and its bindings never read a deleted
// object. Keep that order when adding a test.
class TestCallerIdScreens : public QObject {
    Q_OBJECT

private slots:
    // Each state of the dialog, with the lookup filling it in live.
    void incomingCallDialog()
    {
        // The only customer at the start has another number, so the first call begins as an
        // unknown caller.
        CallerIdRig rig({ CallerIdRig::customer(311, "Eleanor Whitfield", "6035550142") });
        rig.loadCustomers();
        FakeResponse slow = FakeResponse::json(QJsonObject { { "status", true },
            { "data", QJsonObject { { "name", "Nora Castellano" }, { "order_count", 3 }, { "last_order", "2025-03-01" } } } });
        slow.held = true; // answered once the lookup was seen
        rig.office.on("GET", "/pos/caller-lookup", slow);
        rig.make();
        QmlScreenHarness harness;
        QVERIFY(harness.loadInline(kCallerIdScreensLayer, { { "service", QVariant::fromValue(rig.service.get()) } }));

        rig.call("5550100123");
        harness.settle();
        QCOMPARE(callerIdScreensText(harness, "callHeader"), "Incoming call");
        QCOMPARE(callerIdScreensText(harness, "callName"), "New caller");
        QCOMPARE(callerIdScreensText(harness, "callPhone"), "+5550100123");
        QCOMPARE(callerIdScreensText(harness, "callStatus"), "Looking up customer…");
        // The button is already offered while the lookup runs: the cashier does not have to wait
        // for the answer.
        QCOMPARE(callerIdScreensText(harness, "callAction"), "Add customer");
        QVERIFY(harness.findInWindow("callSpinner")->isVisible());
        harness.grabAndKeep("caller-id-looking-up");
        // The request is awaited before the answer is released, so the checks above surely saw the
        // state without an answer.
        QTRY_VERIFY(!rig.office.requestsTo("/pos/caller-lookup").isEmpty());
        rig.office.releaseHeld();

        // Found and then listed: the same dialog switches to "Start order".
        rig.answerCustomers({ CallerIdRig::customer(319, "Nora Castellano", "+15550100123") });
        // The new customer has +15550100123 and the call came as 5550100123. They match although
        // only one has the country code, and the open dialog changes without a new call.
        QTRY_COMPARE(callerIdScreensText(harness, "callAction"), "Start order");
        QCOMPARE(callerIdScreensText(harness, "callName"), "Nora Castellano");
        // This status comes from the lookup's answer: order_count 3 and last_order 2025-03-01,
        // written with the day first.
        QCOMPARE(callerIdScreensText(harness, "callStatus"), "3 past orders · last on 01/03/2025");
        harness.settle();
        harness.grabAndKeep("caller-id-known");

        callerIdScreensClick(harness, "callClose");
        // The service's state and the popup's visibility are waited for separately, because the
        // popup may still be closing when the service already counts the dialog as closed.
        QTRY_VERIFY(!rig.service->dialogOpen());
        QTRY_VERIFY(!callerIdScreensPopupShown(harness, "incomingCallDialog"));

        // The same route now answers 404 at once, for a number that no customer has.
        rig.office.on("GET", "/pos/caller-lookup", FakeResponse::json(QJsonObject { { "status", false } }, 404));
        rig.clock.advance(1000); // calls come seconds apart, as at a real counter
        rig.call("5550100777");
        // A failed lookup must also end the looking-up state, or the spinner would stay for as
        // long as the dialog is open.
        QTRY_VERIFY(!rig.service->currentCall()->lookingUp());
        harness.settle();
        QCOMPARE(callerIdScreensText(harness, "callStatus"), "Not in your customer list yet.");
        QCOMPARE(callerIdScreensText(harness, "callAction"), "Add customer");
        harness.grabAndKeep("caller-id-new-caller");

        // A test call replaces it: no button.
        rig.clock.advance(1000); // calls come seconds apart, as at a real counter
        // The dialog of the previous call is still open here, so this shows one call taking the
        // place of another without a close in between.
        rig.call("+15550100999", { { "is_test", true }, { "line_label", "Main line (cloud phone)" } });
        harness.settle();
        QCOMPARE(callerIdScreensText(harness, "callHeader"), "Test call");
        QCOMPARE(callerIdScreensText(harness, "callLine"), "· Main line (cloud phone)");
        QCOMPARE(callerIdScreensText(harness, "callPhone"), "+15550100999");
        QCOMPARE(callerIdScreensText(harness, "callAction"), "<hidden>");
        harness.grabAndKeep("caller-id-test-call");

        // A tap outside closes it; 45 s would have too.
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, QPoint(20, 20));
        // The click at 20, 20 lands near the window's corner, outside the dialog.
        QTRY_VERIFY(!rig.service->dialogOpen());
        rig.clock.advance(1000); // calls come seconds apart, as at a real counter
        rig.call("5550100555", { { "name", "Walk-up" } });
        // The dialog must be seen open before the clock moves. Otherwise the last check could pass
        // simply because it had not opened yet.
        QTRY_VERIFY(callerIdScreensPopupShown(harness, "incomingCallDialog"));
        // Moves the rig's clock by the whole display time at once, so the test does not wait for
        // it in real time.
        rig.clock.advance(CallerIdService::dialogMs);
        QTRY_VERIFY(!callerIdScreensPopupShown(harness, "incomingCallDialog"));
    }

    void missedCalls()
    {
        // The register knows this caller, which is why the list further down can show a name for a
        // result that carries only the number.
        CallerIdRig rig({ CallerIdRig::customer(319, "Nora Castellano", "+15550100123") });
        rig.loadCustomers();
        rig.make();
        QmlScreenHarness harness;
        QVERIFY(harness.loadInline(kCallerIdScreensLayer, { { "service", QVariant::fromValue(rig.service.get()) } }));
        rig.service->showMissedCalls();
        harness.settle();
        QCOMPARE(callerIdScreensText(harness, "missedEmpty"), "No missed calls.");
        // With nothing in the list there is nothing to clear, so the button is hidden and not just
        // disabled.
        QCOMPARE(callerIdScreensText(harness, "missedClearAll"), "<hidden>");
        harness.grabAndKeep("caller-id-missed-empty");
        callerIdScreensClick(harness, "missedClose");
        QTRY_VERIFY(!callerIdScreensPopupShown(harness, "missedCallsDialog"));

        // Three missed calls from one number at the same clock time must end up as one row with a
        // count of 3.
        for (int i = 0; i < 3; ++i)
            rig.service->handleServerMessage(CallerIdRig::result("+15550100123", "missed"));
        // 90 seconds later the next call falls into another minute: 14:06 instead of 14:05.
        rig.clock.advance(90000);
        rig.service->handleServerMessage(CallerIdRig::result("5550100188", "missed"));
        harness.settle();
        QCOMPARE(callerIdScreensText(harness, "noticeTitle"), "Missed call");
        // The notice speaks of the latest call only, not of the three before it.
        QCOMPARE(callerIdScreensText(harness, "noticeText"), "+5550100188 called and nobody answered.");
        QCOMPARE(callerIdScreensText(harness, "noticeAction"), "View");
        harness.grabAndKeep("caller-id-missed-notice");
        callerIdScreensClick(harness, "noticeAction");
        QTRY_VERIFY(callerIdScreensPopupShown(harness, "missedCallsDialog"));
        harness.settle();
        // The newest call is on top. This caller is not in the register, so the number is the
        // title and the subtitle holds just the time, with no count for a single call.
        QCOMPARE(callerIdScreensText(harness, "missedTitle:0"), "+5550100188");
        QCOMPARE(callerIdScreensText(harness, "missedSubtitle:0"), "14:06");
        QCOMPARE(callerIdScreensText(harness, "missedTitle:1"), "Nora Castellano");
        QCOMPARE(callerIdScreensText(harness, "missedSubtitle:1"), "+15550100123 · 14:05 · 3 calls");
        harness.grabAndKeep("caller-id-missed-full");

        // Row 1 is titled with the customer's name, but the copy button must copy the number.
        callerIdScreensClick(harness, "missedCopy:1");
        QCOMPARE(QGuiApplication::clipboard()->text(), "+15550100123");
        QCOMPARE(AppSnackbar::instance().title(), "Copied");
        QCOMPARE(AppSnackbar::instance().message(), "+15550100123");
        callerIdScreensClick(harness, "missedClearAll");
        QTRY_COMPARE(callerIdScreensText(harness, "missedEmpty"), "No missed calls.");
        // The screen could be empty while the entries were still kept, so the stored list is
        // checked too.
        QVERIFY(rig.state->missedCalls().isEmpty());
    }

    // The list is kept by number: a call coming in while it is open adds
    // its own row or moves the caller's, and a removal takes only its row;
    // every other row keeps its delegate.
    void missedCallsKeepTheirRowsWhileOpen()
    {
        CallerIdRig rig;
        rig.make();
        QmlScreenHarness harness;
        QVERIFY(harness.loadInline(kCallerIdScreensLayer, { { "service", QVariant::fromValue(rig.service.get()) } }));
        // Each call comes a minute after the one before, which gives the rows distinct times and a
        // clear order with the newest on top.
        const auto missed = [&rig](const char* phone) {
            rig.clock.advance(60000);
            rig.service->handleServerMessage(CallerIdRig::result(QLatin1String(phone), "missed"));
        };
        missed("5550100111");
        missed("5550100222");
        rig.service->showMissedCalls();
        QTRY_VERIFY(callerIdScreensPopupShown(harness, "missedCallsDialog"));
        harness.settle();
        // The variables are named by the order of the calls, not by the rows: the second call,
        // 5550100222, is on top at index 0, and the first, 5550100111, is below it. A QPointer
        // turns null when its item is deleted, so a rebuilt delegate can't pass for the old one
        // through a stale address.
        const QPointer<QQuickItem> second = harness.findInWindow("missedEntry:0");
        const QPointer<QQuickItem> first = harness.findInWindow("missedEntry:1");
        QVERIFY(first && second);

        missed("5550100333");
        harness.settle();
        QCOMPARE(callerIdScreensText(harness, "missedTitle:0"), "+5550100333");
        // The new row pushes the others down by one. Their index-based names change, but the items
        // behind them must be the same two objects.
        QCOMPARE(harness.findInWindow("missedEntry:1"), second.data());
        QCOMPARE(harness.findInWindow("missedEntry:2"), first.data());

        missed("5550100111"); // again: its row comes to the top
        harness.settle();
        // The order is now 0111, 0333, 0222. The repeated caller's old delegate moved from index 2
        // to 0 instead of a second row appearing.
        QCOMPARE(harness.findInWindow("missedEntry:0"), first.data());
        QVERIFY(callerIdScreensText(harness, "missedSubtitle:0").endsWith(" · 2 calls"));
        QCOMPARE(harness.findInWindow("missedEntry:2"), second.data());

        // Index 1 is the 0333 row, between the two whose delegates are being tracked.
        callerIdScreensClick(harness, "missedRemove:1");
        harness.settle();
        QCOMPARE(rig.state->missedCalls().size(), 2);
        QCOMPARE(harness.findInWindow("missedEntry:0"), first.data());
        QCOMPARE(harness.findInWindow("missedEntry:1"), second.data());
        // Removing a row must not count as a reason to close the dialog.
        QVERIFY(callerIdScreensPopupShown(harness, "missedCallsDialog"));
    }

    // The hold question, and the add-customer form for an unknown caller
    // with the caller's digits filled in.
    void holdQuestionAndCustomerForm()
    {
        CallerIdRig rig;
        // Declared before the harness because the QML receives a plain pointer to it, and it has
        // to outlive the screen.
        CustomerForms forms(ServiceRegistry::instance().find<ApiService>());
        rig.make();
        QmlScreenHarness harness;
        QVERIFY(harness.loadInline(kCallerIdScreensLayer, { { "service", QVariant::fromValue(rig.service.get()) },
            { "forms", QVariant::fromValue(&forms) } }));
        // The spy collects the answers of the whole test, so the counts below run 1, 2, 3. Each
        // count is awaited before an answer is read, since the list may still be empty right after
        // a click.
        QSignalSpy answers(rig.service.get(), &CallerIdService::holdAnswered);
        // The question is raised by emitting the service's signal directly, so the test needs no
        // real order with items in it.
        emit rig.service->holdQuestionRequested(QStringLiteral(
            "The current order has 2 items.\n\nPut it on hold and start a new order for Nora Castellano? You can "
            "open the held order again from Orders."));
        harness.settle();
        QVERIFY(callerIdScreensPopupShown(harness, "holdOrderQuestion"));
        QCOMPARE(callerIdScreensText(harness, "holdKeep"), "Keep current order");
        QCOMPARE(callerIdScreensText(harness, "holdYes"), "Hold it & start new order");
        harness.grabAndKeep("caller-id-hold-question");
        callerIdScreensClick(harness, "holdKeep");
        QTRY_COMPARE(answers.count(), 1);
        QCOMPARE(answers.first().at(0).toBool(), false);
        // Dismissed by a tap outside: no.
        emit rig.service->holdQuestionRequested(QStringLiteral("The current order has 1 item."));
        harness.settle();
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, QPoint(20, 20));
        QTRY_COMPARE(answers.count(), 2);
        QCOMPARE(answers.last().at(0).toBool(), false);
        emit rig.service->holdQuestionRequested(QStringLiteral("The current order has 1 item."));
        harness.settle();
        callerIdScreensClick(harness, "holdYes");
        QTRY_COMPARE(answers.count(), 3);
        QCOMPARE(answers.last().at(0).toBool(), true);

        // With no customer given, the number alone leads to the add-customer form.
        QCoro::waitFor(rig.service->startOrFor(std::nullopt, QStringLiteral("+1 555 010 0188")));
        QTRY_VERIFY(harness.findInWindow("phoneField"));
        harness.settle();
        // The form takes the country code off into its own box.
        QCOMPARE(harness.findInWindow("phoneField")->property("text").toString(), "5550100188");
        harness.grabAndKeep("caller-id-add-customer");
    }

    void hiddenWhileTheAddOnIsOff()
    {
        CallerIdRig rig;
        rig.make();
        // release() gives up the rig's ownership, so rig.service is empty from here on. The card
        // controller is created only afterwards and is given no service of its own.
        ServiceRegistry::instance().put(rig.service.release());
        CallerIdCardController card;
        // Waiting for the load first makes the next check count: a card that is still loading
        // could be hidden for that reason alone.
        QTRY_VERIFY(card.loaded());
        QVERIFY(!card.shown());
        QmlScreenHarness harness;
        QVERIFY(harness.load(QUrl("qrc:/Brelvo/CallerId/qml/CallerIdSettingsScreen.qml"),
            { { "controller", QVariant::fromValue(&card) } }));
        QVERIFY(!harness.findInWindow("callerIdCard")->isVisible());
        // The flag is turned on and off again with the screen open, and the card must follow both
        // ways without being loaded anew.
        callerIdScreensSwitchOn(rig, true);
        QTRY_VERIFY(harness.findInWindow("callerIdCard")->isVisible());
        callerIdScreensSwitchOn(rig, false);
        QTRY_VERIFY(!harness.findInWindow("callerIdCard")->isVisible());
    }

    // On, off and in error, with Save checking the port first.
    void settingsCard()
    {
        CallerIdRig rig;
        callerIdScreensSwitchOn(rig, true);
        // The test keeps the returned pointer to look at the listener that the card controls.
        auto* service = ServiceRegistry::instance().put(new CallerIdService(nullptr));
        QUdpSocket holder;
        // Port 0 lets the system choose a port. The holder keeps it without sharing until the test
        // ends, so the service can't bind it later on.
        QVERIFY(holder.bind(QHostAddress::AnyIPv4, 0, QUdpSocket::DontShareAddress));
        QUdpSocket probe;
        QVERIFY(probe.bind(QHostAddress::AnyIPv4, 0, QUdpSocket::DontShareAddress));
        // The port is read before close(), because a closed socket no longer reports it. The
        // holder is still bound, so this is a different port from the holder's.
        const quint16 free = probe.localPort();
        probe.close();
        CallerIdCardController card;
        QTRY_VERIFY(card.shown());
        // 3520 is the port offered when none has been saved.
        QCOMPARE(card.portText(), "3520");
        QVERIFY(!card.enabled());
        QmlScreenHarness harness;
        QVERIFY(harness.load(QUrl("qrc:/Brelvo/CallerId/qml/CallerIdSettingsScreen.qml"),
            { { "controller", QVariant::fromValue(&card) } }, { 900, 600 }));
        harness.settle();
        QCOMPARE(callerIdScreensText(harness, "callerIdStatus"), "Off");
        harness.grabAndKeep("caller-id-card-off");

        card.setEnabled(true);
        // The blanks around the number are deliberate: Save must accept them and store the plain
        // number.
        card.setPortText(QStringLiteral(" %1 ").arg(free));
        callerIdScreensClick(harness, "callerIdSave");
        QTRY_VERIFY(service->boxListening());
        QCOMPARE(Preferences::instance().getInt("caller_id_box_port"), free);
        QVERIFY(Preferences::instance().getBool("caller_id_box_enabled"));
        QTRY_COMPARE(callerIdScreensText(harness, "callerIdStatus"), QStringLiteral("Listening on port  %1 ").arg(free));
        harness.grabAndKeep("caller-id-card-on");

        // The first two lie just outside the range, one below 1 and one above 65535, and the third
        // is not a number at all.
        for (const QString& bad : { QStringLiteral("0"), QStringLiteral("65536"), QStringLiteral("abc") }) {
            // Cleared in each round, so that the message of the round before can't satisfy the
            // checks.
            AppSnackbar::instance().reset();
            card.setPortText(bad);
            card.save();
            QCOMPARE(AppSnackbar::instance().title(), "Caller ID");
            QCOMPARE(AppSnackbar::instance().message(), "Enter a port between 1 and 65535.");
            // A refused port changes nothing: the saved port stays and the box listener keeps
            // running on it.
            QCOMPARE(Preferences::instance().getInt("caller_id_box_port"), free);
            QVERIFY(service->boxListening());
        }

        // This port is within the range, so it passes the check of the text and fails only when
        // the service tries to bind it.
        card.setPortText(QString::number(holder.localPort()));
        QCoro::waitFor(card.saveNow());
        // A port that can't be bound also ends the earlier listening. The service does not stay on
        // the old port.
        QVERIFY(!service->boxListening());
        harness.settle();
        QCOMPARE(callerIdScreensText(harness, "callerIdStatus"), "Off");
        // Only the start is compared. The reason after the colon is left open, as its wording may
        // differ between systems.
        QVERIFY(callerIdScreensText(harness, "callerIdError")
                    .startsWith(QStringLiteral("Could not listen on port %1: ").arg(holder.localPort())));
        harness.grabAndKeep("caller-id-card-error");
    }
};

QTEST_MAIN(TestCallerIdScreens)
#include "tst_caller_id_screens.moc"
