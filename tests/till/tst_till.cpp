/*
 * Drives the till code from JSON parsing up to clock-out and checks what it sends, holds and
 * shows. Tests that need a back office build a TillFixture, register answers by method and path on
 * its fake, run a coroutine on the controller or a form, then compare the recorded request bodies
 * with the resulting state. The opening, petty cash and closing objects reach the same controller
 * without being handed it, so a session held through the fixture is the one they see. Singletons
 * such as the snackbar, the sheets, the branch rule and the demo till outlive a single test, which
 * is why some tests reset or settle them explicitly. Time moves only by hand on the fixture's
 * clock, so timeouts and delays are checked without waiting for them.
 */
#include "AppConfig.h"
#include "DemoSeed.h"
#include "DemoTill.h"
#include "JsonKinds.h"
#include "LoopbackPrinter.h"
#include "MoneyRounding.h"
#include "PettyCashForm.h"
#include "PrinterProvider.h"
#include "PrintingRig.h"
#include "Settings.h"
#include "TillClockOut.h"
#include "TillClosingForm.h"
#include "TillFixture.h"
#include "TillOpeningState.h"
#include "TillRuleWait.h"
#include "TillAmount.h"
#include "TillSession.h"
#include "TillSheets.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>

namespace {
// Takes the object by value, so the caller's copy stays as it was and shared bases such as
// kMinimal can be reused by any row. Inserting replaces a key that exists and adds one that does
// not: with(kMinimal, "status", "closed") keeps id 12 and changes only the status. Calls can be
// nested to change several keys.
QJsonObject with(QJsonObject o, const QString& key, const QJsonValue& value)
{
    o.insert(key, value);
    return o;
}
const QJsonObject kMinimal { { "id", 12 }, { "status", "open" } };
}

Q_DECLARE_METATYPE(QJsonObject)

// The till session, its controller against a fake back office, the
// opening, petty cash and closing forms, and the clock-out through the
// closing sheet.
class TestTill : public QObject {
    Q_OBJECT

private slots:
    // ------------------------------------------------------------ reader

    void minimalSessionReadsAsDefaults()
    {
        // Two keys are enough for a readable session. Everything else must then fall into one of
        // two groups, checked below: plain fields that take 0.0 or an empty text, and optional
        // fields that stay unset. Moving a field from one group to the other changes what the
        // forms can tell apart, for example a missing discrepancy from a discrepancy of zero.
        const TillSession s = TillSession::fromJson(kMinimal);
        QCOMPARE(s.id, 12);
        QVERIFY(s.isOpen());
        for (double n : { s.openingBalance, s.openingPettyCash, s.cashSales, s.cashRefunds,
                 s.pettyCashIn, s.pettyCashOut, s.expectedClosing })
            QCOMPARE(n, 0.0);
        for (const QString& t : { s.openingBalanceFmt, s.openingPettyCashFmt, s.cashSalesFmt,
                 s.expectedClosingFmt })
            QVERIFY(t.isEmpty());
        QVERIFY(!s.openedAt && !s.closedAt && !s.openingNote && !s.closingNote);
        QVERIFY(!s.closingBalance && !s.closingBalanceFmt && !s.closingPettyCash);
        QVERIFY(!s.discrepancy && !s.discrepancyFmt && !s.discrepancyReason);
        QVERIFY(s.pettyCashEntries.isEmpty());
        // No status counts as open.
        QVERIFY(TillSession::fromJson(QJsonObject { { "id", 1 } }).isOpen());
        // The status is compared exactly, case included, so "Open" is not open. Only a missing
        // status gets the benefit of the doubt.
        QVERIFY(!TillSession::fromJson(with(kMinimal, "status", "Open")).isOpen());
        QVERIFY(!TillSession::fromJson(with(kMinimal, "status", "closed")).isOpen());
    }

    void lenientNumbers_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        // The "none" column separates an unset optional from a value that happens to be zero. A
        // null discrepancy is unset, while a discrepancy of "x" is present and reads as 0.0.
        // Comparing numbers alone would not show the difference.
        QTest::addColumn<bool>("none");
        QTest::addColumn<double>("expected");
        // Numbers are read leniently: text holding a number is converted, so "150" gives 150.0,
        // and anything else that is no number gives 0.0 instead of an error. Identifiers and texts
        // are treated strictly, see unreadableAnswers.
        QTest::newRow("petty cash as text") << "opening_petty_cash" << QJsonValue("150") << false << 150.0;
        QTest::newRow("petty cash abc") << "opening_petty_cash" << QJsonValue("abc") << false << 0.0;
        QTest::newRow("petty cash true") << "opening_petty_cash" << QJsonValue(true) << false << 0.0;
        QTest::newRow("integer") << "expected_closing" << QJsonValue(1000) << false << 1000.0;
        QTest::newRow("discrepancy null") << "discrepancy" << QJsonValue() << true << 0.0;
        QTest::newRow("discrepancy x") << "discrepancy" << QJsonValue("x") << false << 0.0;
        QTest::newRow("discrepancy -2.5") << "discrepancy" << QJsonValue(-2.5) << false << -2.5;
        QTest::newRow("closing balance text") << "closing_balance" << QJsonValue("99.5") << false << 99.5;
    }
    void lenientNumbers()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, none);
        QFETCH(double, expected);
        const TillSession s = TillSession::fromJson(with(kMinimal, key, value));
        // Plain and optional fields go through one optional, so a single check serves both. For a
        // plain field such as openingPettyCash the optional is filled by the assignment, and
        // "none" has to be false in its rows.
        std::optional<double> read;
        if (key == QLatin1String("opening_petty_cash"))
            read = s.openingPettyCash;
        else if (key == QLatin1String("expected_closing"))
            read = s.expectedClosing;
        else if (key == QLatin1String("discrepancy"))
            read = s.discrepancy;
        else
            read = s.closingBalance;
        QCOMPARE(!read.has_value(), none);
        if (read)
            QCOMPARE(*read, expected);
    }

    void unreadableAnswers_data()
    {
        // Each row breaks one thing in an otherwise readable session. The id must be a number
        // (even "12" is refused), a status or opening time must be text, and the petty cash
        // entries must be an array of objects. An empty object in place of the array is refused
        // too, rather than read as no entries.
        QTest::addColumn<QJsonObject>("json");
        QTest::newRow("id as text") << with(kMinimal, "id", "12");
        QTest::newRow("id null") << with(kMinimal, "id", QJsonValue());
        QTest::newRow("no id") << QJsonObject { { "status", "open" } };
        QTest::newRow("opened_at a number") << with(kMinimal, "opened_at", 5);
        QTest::newRow("status a boolean") << with(kMinimal, "status", true);
        QTest::newRow("entries an object") << with(kMinimal, "petty_cash_entries", QJsonObject {});
        QTest::newRow("an entry no object") << with(kMinimal, "petty_cash_entries", QJsonArray { 1 });
    }
    void unreadableAnswers()
    {
        QFETCH(QJsonObject, json);
        QVERIFY_THROWS_EXCEPTION(JsonKindError, TillSession::fromJson(json));
    }

    void entriesAreCopiedInOrder()
    {
        // The "out" entry comes first on purpose: finding "in" at index 1 shows that the entries
        // keep the order they were sent in and are not sorted by type.
        const QJsonArray entries { QJsonObject { { "type", "out" }, { "amount", 50 } },
            QJsonObject { { "type", "in" }, { "amount", 20 } } };
        const TillSession s = TillSession::fromJson(with(kMinimal, "petty_cash_entries", entries));
        QCOMPARE(s.pettyCashEntries.size(), 2);
        QCOMPARE(s.pettyCashEntries.at(1).value("type").toString(), QStringLiteral("in"));
        // Writing a session, reading it back and writing it again must give the same JSON. A field
        // that toJson writes but fromJson ignores or changes would break this.
        QCOMPARE(TillSession::fromJson(s.toJson()).toJson(), s.toJson());
    }

    // -------------------------------------------------------- controller

    void failedCheckLeavesNoSession_data()
    {
        QTest::addColumn<FakeResponse>("response");
        // A warning is logged only for answers that arrive but cannot be read. Null data means
        // there is no session, and a 500 or a silent server is an ordinary failure, so these stay
        // quiet.
        QTest::addColumn<bool>("logged");
        QTest::newRow("null data") << TillFixture::answer(QJsonValue()) << false;
        QTest::newRow("500") << FakeResponse::failure(500, "down") << false;
        QTest::newRow("silence") << TillFixture::silence() << false;
        QTest::newRow("unreadable") << TillFixture::answer(with(kMinimal, "id", "12")) << true;
        QTest::newRow("data no object") << TillFixture::answer(QJsonArray {}) << true;
    }
    void failedCheckLeavesNoSession()
    {
        QFETCH(FakeResponse, response);
        QFETCH(bool, logged);
        TillFixture f;
        // A session is held first so that the check has something to drop. Without it the last two
        // assertions would pass even if a failed check left the old session in place.
        f.holdSession();
        f.fake->on("GET", "/pos/till/current", response);
        // The spy is created after holdSession, which runs a check of its own. The two changes
        // counted below are therefore this check's flag going up once and coming down once.
        QSignalSpy loading(f.till, &TillController::isLoadingChanged);
        auto check = f.till->checkCurrentSession();
        QVERIFY(f.till->isLoading());
        if (logged)
            QTest::ignoreMessage(QtWarningMsg,
                QRegularExpression(QStringLiteral("^\\[TillController\\] checkCurrentSession error: .+")));
        if (response.neverAnswer) {
            // The first of the two requests was made by holdSession and the second belongs to this
            // check. The clock may only jump once that second request is out, because the 15000 ms
            // have to pass while the check is waiting for its answer.
            QTRY_COMPARE(f.fake->requestsTo("/pos/till/current").size(), 2);
            f.clock->advance(15000);
        }
        QCoro::waitFor(std::move(check));
        QVERIFY(!f.till->isLoading());
        QCOMPARE(loading.size(), 2);
        QVERIFY(!f.till->currentSession());
        QVERIFY(!f.till->hasActiveSession());
    }

    void checkHoldsWhatTheBackOfficeReports()
    {
        TillFixture f;
        // The three steps follow one controller through open, closed and open again. They keep two
        // questions apart: currentSession tells whether anything is held, hasActiveSession whether
        // what is held is open.
        f.holdSession(kMinimal);
        QCOMPARE(f.till->currentSession()->id, 12);
        // A session reported with another status is held, but not active.
        f.fake->on("GET", "/pos/till/current", TillFixture::answer(with(kMinimal, "status", "closed")));
        QCoro::waitFor(f.till->checkCurrentSession());
        QVERIFY(f.till->currentSession());
        QVERIFY(!f.till->hasActiveSession());
        // A 200 whose "status" is false still counts for the check.
        f.fake->on("GET", "/pos/till/current", TillFixture::answer(kMinimal, 200, false));
        QCoro::waitFor(f.till->checkCurrentSession());
        QVERIFY(f.till->hasActiveSession());
    }

    void opening_data()
    {
        QTest::addColumn<int>("device");
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<bool>("opened");
        const QJsonObject s = TillFixture::session();
        // Opening succeeds only with a 200 or 201, a true "status" and readable data, all
        // together. Each failing row breaks just one of these; 202 is refused although it is a
        // success code in HTTP.
        QTest::newRow("200") << 9 << TillFixture::answer(s) << true;
        QTest::newRow("201, no device") << 0 << TillFixture::answer(s, 201) << true;
        QTest::newRow("status false") << 9 << TillFixture::answer(s, 200, false) << false;
        QTest::newRow("no data") << 9 << TillFixture::answer(QJsonValue()) << false;
        QTest::newRow("202") << 9 << TillFixture::answer(s, 202) << false;
        QTest::newRow("500") << 9 << FakeResponse::failure(500, "refused") << false;
        QTest::newRow("unreadable") << 9 << TillFixture::answer(with(s, "id", "12")) << false;
    }
    void opening()
    {
        QFETCH(int, device);
        QFETCH(FakeResponse, response);
        QFETCH(bool, opened);
        TillFixture f(device);
        f.fake->on("POST", "/pos/till/open", response);
        // Only the "unreadable" row carries the id as text, so finding "12" in quotes in the
        // answer picks out the row that logs. The expectation must not be set for other rows,
        // since Qt Test fails a test whose announced message never comes.
        if (response.body.contains("\"12\""))
            QTest::ignoreMessage(QtWarningMsg,
                QRegularExpression(QStringLiteral("^\\[TillController\\] openTill error: ")));
        // The coroutine runs up to its first wait as soon as it is called, so the loading flag can
        // be seen here, before waitFor lets the answer in.
        auto open = f.till->openTill(500, 50, QStringLiteral("float counted"));
        QVERIFY(f.till->isLoading());
        QCOMPARE(QCoro::waitFor(std::move(open)), opened);
        QVERIFY(!f.till->isLoading());
        QCOMPARE(f.till->hasActiveSession(), opened);
        const QJsonObject body = f.fake->requestsTo("/pos/till/open").first().json();
        QJsonObject expected { { "opening_balance", 500 }, { "opening_petty_cash", 50 },
            { "opening_note", "float counted" } };
        // A device number of 0 means none is known, and the key is then left out rather than sent
        // as 0. The whole body is compared, so an extra key would fail as well.
        if (device > 0)
            expected.insert("device_id", device);
        QCOMPARE(body, expected);
    }

    void failedOpeningKeepsTheHeldSession()
    {
        TillFixture f;
        // The id 3 marks the held session, so the check below shows that this very session
        // survived. A failed opening differs here from a failed check, which drops what is held
        // (failedCheckLeavesNoSession).
        f.holdSession(with(TillFixture::session(), "id", 3));
        f.fake->on("POST", "/pos/till/open", FakeResponse::failure(500, "refused"));
        QVERIFY(!QCoro::waitFor(f.till->openTill(1, 0, std::nullopt)));
        QCOMPARE(f.till->currentSession()->id, 3);
        // A note that is not set leaves no key in the body, neither null nor an empty text.
        QVERIFY(!f.fake->requestsTo("/pos/till/open").first().json().contains("opening_note"));
    }

    // A petty cash record keeps the busy flag up while it is sent, so the
    // sheet's buttons are off and a second tap cannot record it again.
    void pettyCashRaisesLoading_data()
    {
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<bool>("recorded");
        // As with opening, 201 is accepted, and an answer of 200 with a false "status" still
        // counts as a refusal.
        QTest::newRow("201") << FakeResponse::json(QJsonObject { { "status", true } }, 201) << true;
        QTest::newRow("status false") << FakeResponse::json(QJsonObject { { "status", false } }) << false;
        QTest::newRow("422") << FakeResponse::failure(422, "no session") << false;
    }
    void pettyCashRaisesLoading()
    {
        QFETCH(FakeResponse, response);
        QFETCH(bool, recorded);
        TillFixture f;
        f.holdSession();
        f.fake->on("POST", "/pos/till/petty-cash", response);
        auto add = f.till->addPettyCash("out", 250, "Cleaning supplies", std::nullopt);
        QVERIFY(f.till->isLoading());
        QCOMPARE(QCoro::waitFor(std::move(add)), recorded);
        QVERIFY(!f.till->isLoading());
        QVERIFY(f.till->hasActiveSession()); // not re-read
        QCOMPARE(f.fake->requestsTo("/pos/till/petty-cash").first().json(),
            (QJsonObject { { "type", "out" }, { "amount", 250 }, { "reason", "Cleaning supplies" } }));
    }

    void closing_data()
    {
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<bool>("closed");
        QJsonObject done = TillFixture::session();
        done.insert("status", "closed");
        done.insert("discrepancy", 0);
        QTest::newRow("200") << TillFixture::answer(done) << true;
        // Closing accepts 200 only. The same answer with 201 is a failure here, unlike for opening
        // and petty cash.
        QTest::newRow("201") << TillFixture::answer(done, 201) << false;
        QTest::newRow("status false") << TillFixture::answer(done, 200, false) << false;
        QTest::newRow("500") << FakeResponse::failure(500, "refused") << false;
        QTest::newRow("unreadable") << TillFixture::answer(with(done, "opened_at", 5)) << false;
    }
    void closing()
    {
        QFETCH(FakeResponse, response);
        QFETCH(bool, closed);
        TillFixture f;
        f.holdSession();
        f.fake->on("POST", "/pos/till/close", response);
        if (response.body.contains("\"opened_at\":5"))
            QTest::ignoreMessage(QtWarningMsg,
                QRegularExpression(QStringLiteral("^\\[TillController\\] closeTill error: ")));
        auto close = f.till->closeTill(1000, 0, std::nullopt, QStringLiteral("short change"));
        QVERIFY(f.till->isLoading());
        const std::optional<TillSession> result = QCoro::waitFor(std::move(close));
        QVERIFY(!f.till->isLoading());
        QCOMPARE(result.has_value(), closed);
        // Only a successful close drops the held session. After a failure it stays active, so the
        // cashier can try again. That also holds for the unreadable answer, where the request
        // itself went through.
        QCOMPARE(f.till->hasActiveSession(), !closed);
        QCOMPARE(f.fake->requestsTo("/pos/till/close").first().json(),
            (QJsonObject { { "closing_balance", 1000 }, { "closing_petty_cash", 0 },
                { "discrepancy_reason", "short change" } }));
    }

    // ----------------------------------------------------------- opening

    void openSessionPassesStraightThrough_data()
    {
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<QString>("route");
        // The target depends on the permissions given at login: with "dashboard" the user lands
        // there, without it on the menu.
        QTest::newRow("dashboard") << QStringList { "dashboard" } << "/dashboard";
        QTest::newRow("no dashboard") << QStringList {} << "/menu";
    }
    void openSessionPassesStraightThrough()
    {
        QFETCH(QStringList, permissions);
        QFETCH(QString, route);
        TillFixture f;
        f.login(permissions);
        f.fake->on("GET", "/pos/till/current", TillFixture::answer(TillFixture::session()));
        TillOpeningState state;
        QSignalSpy navigation(&state, &TillOpeningState::navigationRequested);
        state.start();
        QVERIFY(state.checking());
        QTRY_COMPARE(navigation.size(), 1);
        QCOMPARE(navigation.first().first().toString(), route);
        QVERIFY(state.checking()); // the form never shows
    }

    void noOpenSessionShowsTheForm_data()
    {
        QTest::addColumn<FakeResponse>("response");
        // Three different answers lead to the same form: no session at all, a session that is held
        // but not open, and a failed request. An unreachable back office therefore does not lock
        // the cashier out of the opening screen.
        QTest::newRow("none") << TillFixture::answer(QJsonValue());
        QTest::newRow("not open") << TillFixture::answer(with(kMinimal, "status", "closed"));
        QTest::newRow("unreachable") << FakeResponse::failure(503, "down");
    }
    void noOpenSessionShowsTheForm()
    {
        QFETCH(FakeResponse, response);
        TillFixture f;
        f.fake->on("GET", "/pos/till/current", response);
        TillOpeningState state;
        QSignalSpy navigation(&state, &TillOpeningState::navigationRequested);
        state.start();
        QTRY_VERIFY(!state.checking());
        QVERIFY(navigation.isEmpty());
    }

    // Opened while the branch has not said whether it manages its till, the
    // screen asks nothing until it has (Retry asks the branch again); then
    // it opens the till as usual or goes on to selling. The answer may land
    // before the screen starts.
    void waitsForTheBranchRule_data()
    {
        QTest::addColumn<bool>("managed");
        QTest::addColumn<bool>("knownBeforeStart");
        QTest::addColumn<QString>("route"); // empty: the form shows
        QTest::newRow("managed") << true << false << "";
        QTest::newRow("not managed") << false << false << "/menu";
        QTest::newRow("not managed, known before the start") << false << true << "/menu";
    }
    void waitsForTheBranchRule()
    {
        QFETCH(bool, managed);
        QFETCH(bool, knownBeforeStart);
        QFETCH(QString, route);
        // The first fixture argument is the device, the second whether the branch manages its
        // till.
        TillFixture f(9, managed);
        f.login();
        f.fake->on("GET", "/pos/till/current", TillFixture::answer(QJsonValue()));
        TillRuleWait& rule = TillRuleWait::instance();
        int asked = 0;
        // The callback is what a retry runs. It counts its calls and answers false, which leaves
        // the rule unsettled, so the test alone decides when the waiting ends by calling settle.
        rule.begin([&asked]() -> QCoro::Task<bool> {
            ++asked;
            co_return false;
        });
        // The rule is a singleton. Settling it on the way out, also when a failed check returns
        // early, keeps a wait begun here from reaching the next row or test.
        const auto noWait = qScopeGuard([&rule] { rule.settle(); });
        TillOpeningState state;
        QSignalSpy navigation(&state, &TillOpeningState::navigationRequested);
        // The loading flag changes when the controller starts a session check, so an empty spy
        // shows that no check has begun.
        QSignalSpy checked(f.till, &TillController::isLoadingChanged);
        QVERIFY(state.waitingForRule());
        if (!knownBeforeStart) {
            state.start();
            state.retry();
            QCOMPARE(asked, 1);
            QVERIFY(state.waitingForRule());
            QVERIFY(state.checking());
            QVERIFY(checked.isEmpty()); // the session is not asked for yet
        }
        // Settling continues a started screen at once: for an unmanaged branch the navigation is
        // counted below without waiting. In the row known beforehand nothing is listening yet, and
        // start must find the rule already settled.
        rule.settle();
        if (knownBeforeStart)
            state.start();
        QVERIFY(!state.waitingForRule());
        if (route.isEmpty()) {
            QTRY_VERIFY(!state.checking());
            QCOMPARE(f.fake->requestsTo("/pos/till/current").size(), 1);
            QVERIFY(navigation.isEmpty());
        } else {
            QCOMPARE(navigation.size(), 1);
            QCOMPARE(navigation.first().first().toString(), route);
            // An unmanaged branch goes to selling without asking for a session at all.
            QVERIFY(checked.isEmpty());
        }
    }

    void openingForm_data()
    {
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QString>("pettyCash");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QJsonObject>("body");
        // An empty body in a row means that nothing may be sent. Blank text counts as empty and
        // gets the "Enter" message, while "." contains something but no number and gets the "valid
        // amount" message.
        QTest::newRow("empty") << "" << "" << "" << "Enter the opening cash balance" << QJsonObject {};
        QTest::newRow("blank") << "  " << "" << "" << "Enter the opening cash balance" << QJsonObject {};
        QTest::newRow("no number") << "." << "" << "" << "Enter a valid amount" << QJsonObject {};
        // Zero is a valid opening balance, an empty petty cash field is sent as 0, and a note of
        // spaces is left out of the body. The device_id 9 is the fixture's default device.
        QTest::newRow("zero, empty float, blank note")
            << "0" << "" << "   " << ""
            << QJsonObject { { "opening_balance", 0 }, { "opening_petty_cash", 0 }, { "device_id", 9 } };
        QTest::newRow("all three")
            << " 1500.50 " << "200" << " Counted twice " << ""
            << QJsonObject { { "opening_balance", 1500.5 }, { "opening_petty_cash", 200 },
                   { "opening_note", "Counted twice" }, { "device_id", 9 } };
    }
    void openingForm()
    {
        QFETCH(QString, balance);
        QFETCH(QString, pettyCash);
        QFETCH(QString, note);
        QFETCH(QString, error);
        QFETCH(QJsonObject, body);
        TillFixture f;
        f.login();
        f.fake->on("POST", "/pos/till/open", TillFixture::answer(TillFixture::session()));
        TillOpeningState state;
        QSignalSpy navigation(&state, &TillOpeningState::navigationRequested);
        QCoro::waitFor(state.open(balance, pettyCash, note));
        QCOMPARE(state.balanceError(), error);
        const auto sent = f.fake->requestsTo("/pos/till/open");
        QCOMPARE(sent.size(), body.isEmpty() ? 0 : 1);
        if (!body.isEmpty()) {
            QCOMPARE(sent.first().json(), body);
            QCOMPARE(navigation.size(), 1);
            QCOMPARE(navigation.first().first().toString(), QStringLiteral("/menu"));
        }
    }

    void refusedOpeningStays()
    {
        TillFixture f;
        // The answer is a 200 with null data, so the failure comes from the missing session and
        // not from an HTTP error. The screen must stay and say so.
        f.fake->on("POST", "/pos/till/open", TillFixture::answer(QJsonValue()));
        TillOpeningState state;
        QSignalSpy navigation(&state, &TillOpeningState::navigationRequested);
        QCoro::waitFor(state.open("100", "", ""));
        QVERIFY(navigation.isEmpty());
        QCOMPARE(f.snackTitle(), QStringLiteral("Error"));
        QCOMPARE(f.snackMessage(), QStringLiteral("Failed to open till. Please try again."));
        QCOMPARE(AppSnackbar::instance().kind(), QStringLiteral("error"));
    }

    void openingKicksTheDrawer_data()
    {
        QTest::addColumn<bool>("printer");
        QTest::addColumn<bool>("drawerOn");
        QTest::newRow("drawer on") << true << true;
        QTest::newRow("drawer off") << true << false;
        QTest::newRow("no printer") << false << true;
    }
    void openingKicksTheDrawer()
    {
        QFETCH(bool, printer);
        QFETCH(bool, drawerOn);
        TillFixture f;
        PrintingRig rig; // over its own folders, with its own clock
        LoopbackPrinter device;
        QVERIFY(device.start());
        if (printer)
            rig.save({ loopbackPrinter("counter", device) });
        auto* provider = new PrinterProvider(rig.manager.get());
        QCoro::waitFor(provider->init());
        ServiceRegistry::instance().put<PrinterProvider>(provider);
        // Declared after the rig, so it runs before the rig is destroyed. The registry is thus
        // emptied while the manager that the provider was built on still exists.
        const auto unregister = qScopeGuard([] { ServiceRegistry::instance().reset(); });
        QCOMPARE(provider->connectedPrinters().isEmpty(), !printer);
        rig.manager->storage()->setCashDrawerEnabled(drawerOn);
        f.fake->on("POST", "/pos/till/open", TillFixture::answer(TillFixture::session()));
        // With a printer but the drawer switched off, the kick is attempted and refused, which
        // logs this exact text. Without a printer no warning is announced, so the kick has to be
        // skipped quietly.
        if (printer && !drawerOn)
            QTest::ignoreMessage(
                QtWarningMsg, "[TillOpening] Cash drawer kick failed: Cash drawer is disabled");
        TillOpeningState state;
        QSignalSpy navigation(&state, &TillOpeningState::navigationRequested);
        QCoro::waitFor(state.open("100", "", ""));
        // Checked in all three rows: the drawer is an extra, and neither a refused kick nor a
        // missing printer may hold up the opening.
        QCOMPARE(navigation.size(), 1);
        if (printer && drawerOn) {
            QVERIFY(device.waitForClosed(1));
            // The kick's job ends before the printing goes.
            QTRY_VERIFY(rig.events.join('\n').contains(QStringLiteral("|Print completed")));
            // The length 7 is given explicitly because the fifth byte is zero. Built from the
            // literal alone, the array would end after four bytes. The comparison also demands a
            // single captured job with nothing before or after these bytes.
            QCOMPARE(device.captures(), (QList<QByteArray> { QByteArray("\x1B\x40\x1B\x70\x00\x19\xFA", 7) }));
        } else {
            // Nothing was sent: a refused kick fails before any printing.
            QCOMPARE(device.connectionCount(), 0);
        }
    }

    // -------------------------------------------------------- petty cash

    void pettyCashChecks_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("amountError");
        QTest::addColumn<QString>("reasonError");
        // Both fields are checked in one pass, so an empty sheet shows two errors at once. Zero is
        // refused here although it is a valid opening balance, because a petty cash record has to
        // move some money.
        QTest::newRow("empty") << "" << "" << "Enter an amount" << "Enter a reason";
        QTest::newRow("zero") << "0.00" << "Other" << "Enter a valid positive amount" << "";
        QTest::newRow("no number") << "." << "Other" << "Enter a valid positive amount" << "";
        QTest::newRow("blank reason") << "5" << "   " << "" << "Enter a reason";
    }
    void pettyCashChecks()
    {
        QFETCH(QString, amount);
        QFETCH(QString, reason);
        QFETCH(QString, amountError);
        QFETCH(QString, reasonError);
        TillFixture f;
        PettyCashForm form;
        QCoro::waitFor(form.record(amount, reason, ""));
        QCOMPARE(form.amountError(), amountError);
        QCOMPARE(form.reasonError(), reasonError);
        QVERIFY(f.fake->requestsTo("/pos/till/petty-cash").isEmpty());
    }

    void pettyCashRecords_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("note");
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        // The reason and note are trimmed, and a note that ends up empty is left out. The success
        // message uses the trimmed reason and the amount as recordedText writes it, so "250"
        // appears as 250.0.
        QTest::newRow("out") << "out" << "250" << "Cleaning supplies" << "  " << 200
                             << QJsonObject { { "type", "out" }, { "amount", 250 }, { "reason", "Cleaning supplies" } }
                             << "Petty Cash Recorded" << "Out: ₹250.0 — Cleaning supplies";
        QTest::newRow("in") << "in" << "12.5" << " Other " << "float top-up" << 201
                            << QJsonObject { { "type", "in" }, { "amount", 12.5 }, { "reason", "Other" },
                                   { "note", "float top-up" } }
                            << "Petty Cash Recorded" << "In: ₹12.5 — Other";
        QTest::newRow("refused") << "out" << "5" << "Other" << "" << 500
                                 << QJsonObject { { "type", "out" }, { "amount", 5 }, { "reason", "Other" } }
                                 << "Error" << "Failed to record petty cash";
    }
    void pettyCashRecords()
    {
        QFETCH(QString, type);
        QFETCH(QString, amount);
        QFETCH(QString, reason);
        QFETCH(QString, note);
        QFETCH(int, status);
        QFETCH(QJsonObject, body);
        QFETCH(QString, title);
        QFETCH(QString, message);
        TillFixture f;
        f.fake->on("POST", "/pos/till/petty-cash",
            FakeResponse::json(QJsonObject { { "status", status < 300 } }, status));
        PettyCashForm form;
        QSignalSpy closing(&form, &PettyCashForm::closeRequested);
        form.setType(type);
        auto record = form.record(amount, reason, note);
        QVERIFY(form.busy());
        QCoro::waitFor(std::move(record));
        QVERIFY(!form.busy());
        // The sheet asks to be closed exactly once in every row, the refused one included. The
        // failure is told by the snackbar, not by keeping the sheet open as the closing form does.
        QCOMPARE(closing.size(), 1);
        QCOMPARE(f.fake->requestsTo("/pos/till/petty-cash").size(), 1);
        QCOMPARE(f.fake->requestsTo("/pos/till/petty-cash").first().json(), body);
        QCOMPARE(f.snackTitle(), title);
        QCOMPARE(f.snackMessage(), message);
        QCOMPARE(AppSnackbar::instance().durationMs(), 3000);
    }

    void sheetClosedWhileWaitingTellsNothing()
    {
        TillFixture f;
        f.fake->on("POST", "/pos/till/petty-cash", FakeResponse::json(QJsonObject { { "status", true } }));
        PettyCashForm form;
        QSignalSpy closing(&form, &PettyCashForm::closeRequested);
        auto record = form.record("20", "Other", "");
        // Closing the sheet does not cancel the record: the request goes through and is counted
        // below. Only the feedback is dropped, since there is no sheet left to close and no one
        // waiting for the message.
        form.sheetClosed();
        QCoro::waitFor(std::move(record));
        QCOMPARE(f.fake->requestsTo("/pos/till/petty-cash").size(), 1);
        QVERIFY(closing.isEmpty());
        QVERIFY(!AppSnackbar::instance().showing());
    }

    void recordedText_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        // The amount keeps at least one decimal but is neither padded to two nor grouped by
        // thousands: 250 becomes 250.0, 12.5 stays 12.5 and 123456.78 gets no separator. The
        // closing form writes its figures differently, with two decimals.
        QTest::newRow("whole") << "out" << 250.0 << "Out: ₹250.0 — X";
        QTest::newRow("half") << "in" << 12.5 << "In: ₹12.5 — X";
        QTest::newRow("cents") << "in" << 0.1 << "In: ₹0.1 — X";
        QTest::newRow("large") << "out" << 123456.78 << "Out: ₹123456.78 — X";
    }
    void recordedText()
    {
        QFETCH(QString, type);
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(PettyCashForm::recordedText(type, amount, "X"), text);
    }

    // A dollar outlet's till speaks dollars: the fields' prefix and the
    // petty cash message.
    void tillTextsInTheOutletsCurrency()
    {
        // The company settings are global. Without this reset, later tests that expect rupees,
        // such as the closing figures, would see dollars.
        const auto restore = qScopeGuard([] { AppConfig::resetCompanySettings(); });
        Settings dollars;
        dollars.currencySymbol = QStringLiteral("$");
        AppConfig::initializeSettings(dollars);
        QCOMPARE(TillAmount().prefix(), QStringLiteral("$ "));
        QCOMPARE(PettyCashForm::recordedText("in", 12.5, "Other"), QStringLiteral("In: $12.5 — Other"));
    }

    void amountFilter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // What is kept is the leading part that still reads as digits, an optional point and at
        // most two decimals; the text is cut at the first character that does not fit. So "1.2.3"
        // becomes "1.2", and "-5" becomes empty rather than "5". "7." must survive, otherwise no
        // one could type on to "7.50".
        QTest::newRow("three decimals") << "12.345" << "12.34";
        QTest::newRow("minus") << "-5" << "";
        QTest::newRow("letter") << "5a" << "5";
        QTest::newRow("second point") << "1.2.3" << "1.2";
        QTest::newRow("leading point") << ".5" << "";
        QTest::newRow("trailing point") << "7." << "7.";
    }
    void amountFilter()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QCOMPARE(TillAmount::keep(typed), kept);
    }

    // ----------------------------------------------------------- closing

    void discrepancyFollowsTheCount_data()
    {
        QTest::addColumn<QString>("count");
        QTest::addColumn<bool>("differs");
        QTest::newRow("1000") << "1000" << false;
        // The count is compared as a number and not as text, so trailing zeros make no difference,
        // while a single cent either way does. An empty field is no count yet and shows no
        // discrepancy.
        QTest::newRow("1000.00") << "1000.00" << false;
        QTest::newRow("1000.01") << "1000.01" << true;
        QTest::newRow("999.99") << "999.99" << true;
        QTest::newRow("cleared") << "" << false;
    }
    void discrepancyFollowsTheCount()
    {
        QFETCH(QString, count);
        QFETCH(bool, differs);
        TillFixture f;
        f.holdSession(TillFixture::session(1000));
        TillClosingForm form;
        form.balanceEdited("5"); // shown first, so clearing must hide it
        QVERIFY(form.hasDiscrepancy());
        form.balanceEdited(count);
        QCOMPARE(form.hasDiscrepancy(), differs);
    }

    void figuresOfTheHeldSession()
    {
        TillFixture f;
        TillClosingForm form;
        QVERIFY(form.infoRows().isEmpty());
        form.balanceEdited("5"); // without a session no reason field
        QVERIFY(!form.hasDiscrepancy());

        // The form was created before any session was held, yet it must show this one: the rows
        // are read from the controller when asked for. With a petty cash float of 0 there are four
        // rows.
        f.holdSession(TillFixture::session(1000, 0));
        QStringList labels;
        for (const QVariant& r : form.infoRows())
            labels << r.toMap().value("label").toString();
        QCOMPARE(labels, (QStringList { "Opened at", "Opening cash", "Cash sales today", "Expected closing" }));
        QVERIFY(form.infoRows().at(3).toMap().value("bold").toBool());

        // A float of 50 adds a fifth row at the end, so "Expected closing" keeps index 3. An
        // opening time that is null shows a dash instead of removing its row.
        f.holdSession(with(TillFixture::session(1000, 50), "opened_at", QJsonValue()));
        const QVariantList rows = form.infoRows();
        QCOMPARE(rows.size(), 5);
        QCOMPARE(rows.first().toMap().value("value").toString(), QStringLiteral("—"));
        QCOMPARE(rows.last().toMap().value("label").toString(), QStringLiteral("Opening petty cash"));
        QCOMPARE(rows.last().toMap().value("value").toString(), QStringLiteral("₹50.00"));
    }

    void formatTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // Times are shown in the given zone, here a fixed offset of 19800 seconds, or 5 h 30 min,
        // so the result does not depend on the machine. 03:35 UTC becomes 09:05 and 16:10 becomes
        // 21:40, while 09:05+05:30 is already in that zone. Text that is no time is shown as it
        // came.
        QTest::newRow("UTC") << "2025-03-05T03:35:00Z" << "09:05";
        QTest::newRow("milliseconds") << "2025-03-05T16:10:00.000Z" << "21:40";
        QTest::newRow("offset") << "2025-03-05T09:05:00+05:30" << "09:05";
        QTest::newRow("unreadable") << "yesterday" << "yesterday";
    }
    void formatTime()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(TillClosingForm::formatTime(text, QTimeZone(19800)), shown);
        QCOMPARE(TillClosingForm::formatTime(std::nullopt), QStringLiteral("—"));
    }

    void closingSendsTheReasonTypedBefore()
    {
        TillFixture f;
        f.holdSession(TillFixture::session(1000));
        f.fake->on("POST", "/pos/till/close", TillFixture::answer(with(TillFixture::session(), "status", "closed")));
        TillClosingForm form;
        form.balanceEdited("990");
        QVERIFY(form.hasDiscrepancy());
        form.balanceEdited("1000"); // corrected: the field goes, its text stays
        QVERIFY(!form.hasDiscrepancy());
        // The reason is sent although the count now matches and its field is hidden: close goes by
        // the text it is given, not by hasDiscrepancy. The text is trimmed, the blank note is left
        // out and the empty petty cash is sent as 0.
        QCoro::waitFor(form.close("1000", "", " ", " Miscounted "));
        QCOMPARE(f.fake->requestsTo("/pos/till/close").first().json(),
            (QJsonObject { { "closing_balance", 1000 }, { "closing_petty_cash", 0 },
                { "discrepancy_reason", "Miscounted" } }));
        QVERIFY(form.closed());
        QVERIFY(!f.till->currentSession());
    }

    void closingChecksAndFailure()
    {
        TillFixture f;
        f.holdSession();
        f.fake->on("POST", "/pos/till/close", FakeResponse::failure(500, "refused"));
        TillClosingForm form;
        QCoro::waitFor(form.close(" ", "", "", ""));
        QCOMPARE(form.balanceError(), QStringLiteral("Enter the closing cash amount"));
        QCoro::waitFor(form.close(".", "", "", ""));
        QCOMPARE(form.balanceError(), QStringLiteral("Enter a valid amount"));
        QVERIFY(f.fake->requestsTo("/pos/till/close").isEmpty());
        // Zero is a valid count for an empty drawer. It also clears the error left by the attempts
        // before, and it is the first of the three to reach the back office.
        QCoro::waitFor(form.close("0", "", "", ""));
        QCOMPARE(form.balanceError(), QString());
        QCOMPARE(f.fake->requestsTo("/pos/till/close").size(), 1);
        QVERIFY(!form.closed());
        QVERIFY(f.till->hasActiveSession());
        QCOMPARE(f.snackTitle(), QStringLiteral("Error"));
        QCOMPARE(f.snackMessage(), QStringLiteral("Failed to close till. Please try again."));
    }

    void closedSummary_data()
    {
        QTest::addColumn<QJsonObject>("closed");
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("status");
        const QJsonObject base = with(TillFixture::session(), "status", "closed");
        // The sign of the discrepancy picks the kind: above zero is over, below is short, and zero
        // or a missing value is an exact match. The amount in the text is the back office's
        // formatted string, which carries no sign, so -0.5 with "₹0.50" reads "Short by ₹0.50".
        QTest::newRow("no discrepancy, no actual") << base << "—" << "exact" << "Exact match";
        QTest::newRow("zero") << with(with(base, "discrepancy", 0), "closing_balance_fmt", "₹1,000.00")
                              << "₹1,000.00" << "exact" << "Exact match";
        QTest::newRow("over") << with(with(base, "discrepancy", 20), "discrepancy_fmt", "₹20.00")
                              << "—" << "over" << "Over by ₹20.00";
        QTest::newRow("short") << with(with(base, "discrepancy", -0.5), "discrepancy_fmt", "₹0.50")
                               << "—" << "short" << "Short by ₹0.50";
    }
    void closedSummary()
    {
        QFETCH(QJsonObject, closed);
        QFETCH(QString, actual);
        QFETCH(QString, kind);
        QFETCH(QString, status);
        TillFixture f;
        f.holdSession();
        f.fake->on("POST", "/pos/till/close", TillFixture::answer(closed));
        TillClosingForm form;
        QCoro::waitFor(form.close("1000", "", "", ""));
        QVERIFY(form.closed());
        QCOMPARE(form.expectedText(), QStringLiteral("₹1000.00"));
        // The actual figure comes from the answer and not from the 1000 typed above; without a
        // formatted closing balance it is a dash.
        QCOMPARE(form.actualText(), actual);
        QCOMPARE(form.statusKind(), kind);
        QCOMPARE(form.statusText(), status);
    }

    // --------------------------------------------------------- clock-out

    void clockOutThroughTheClosingSheet_data()
    {
        QTest::addColumn<bool>("salesReport");
        QTest::addColumn<bool>("closeIt");
        QTest::newRow("report, skipped") << true << false;
        QTest::newRow("report, closed") << true << true;
        QTest::newRow("no report, skipped") << false << false;
        QTest::newRow("no report, closed") << false << true;
    }
    void clockOutThroughTheClosingSheet()
    {
        QFETCH(bool, salesReport);
        QFETCH(bool, closeIt);
        TillFixture f;
        f.login(salesReport ? QStringList { "sales-report" } : QStringList {});
        AuthSessionServices services;
        // TillClockOut fills in the services that clockOut calls, and they have to be set before
        // it starts. They are what brings the closing sheet into the clock-out.
        TillClockOut::fill(services);
        f.auth->setServices(services);
        f.holdSession(TillFixture::session(1000));
        // The sheet starts from fresh figures.
        f.fake->on("GET", "/pos/till/current", TillFixture::answer(TillFixture::session(1250)));
        f.fake->on("POST", "/pos/till/close", TillFixture::answer(with(TillFixture::session(1250), "status", "closed")));
        QSignalSpy sheets(&TillSheets::instance(), &TillSheets::closingRequested);

        auto clockOut = f.auth->clockOut();
        QTRY_COMPARE(sheets.size(), 1);
        // One request came from holdSession with 1000 and one from the clock-out, which reads the
        // session again before showing the sheet. That is why the form shows 1250 below.
        QCOMPARE(f.fake->requestsTo("/pos/till/current").size(), 2);
        auto* form = sheets.first().first().value<TillClosingForm*>();
        QVERIFY(form);
        QCOMPARE(form->infoRows().at(3).toMap().value("value").toString(), QStringLiteral("₹1250.00"));
        QSignalSpy closeRequested(form, &TillClosingForm::closeRequested);
        if (closeIt) {
            QCoro::waitFor(form->close("1250", "", "", ""));
            QVERIFY(form->closed());
        }
        // Proceeding only asks the view to close the sheet. The clock-out goes on when the view
        // reports back through sheetClosed, whether the till was closed or skipped, so a view that
        // never reports would leave it waiting.
        form->proceed();
        QCOMPARE(closeRequested.size(), 1);
        QVERIFY(!clockOut.isReady());
        form->sheetClosed(); // the sheet's items are gone
        QCoro::waitFor(std::move(clockOut));
        QCOMPARE(f.till->hasActiveSession(), !closeIt); // "Skip" leaves it open
        // Checks the delay on both sides of its edge: one millisecond early nothing has been
        // navigated, and the last one sets it off.
        f.clock->advance(TillSheets::continueDelayMs - 1);
        QVERIFY(f.navigations.isEmpty());
        f.clock->advance(1);
        // With the sales report permission the report comes first and the clock-out request is not
        // sent yet. Without it the employee is clocked out directly and ends at the login.
        if (salesReport) {
            QCOMPARE(f.navigations.size(), 1);
            QCOMPARE(f.navigations.first().route, QStringLiteral("/end-shift-report"));
            QCOMPARE(f.navigations.first().arguments, (QVariantMap { { "clockOutMode", true } }));
            QVERIFY(f.fake->requestsTo("/pos/employee/session/clock-out").isEmpty());
        } else {
            QTRY_COMPARE(f.fake->requestsTo("/pos/employee/session/clock-out").size(), 1);
            QCOMPARE(f.navigations.last().route, QStringLiteral("/login"));
            QVERIFY(!f.auth->isLoggedIn());
        }
    }

    void clockOutWithoutSheet_data()
    {
        QTest::addColumn<bool>("tillManagement");
        QTest::addColumn<bool>("session");
        QTest::newRow("till off") << false << true;
        QTest::newRow("no session") << true << false;
    }
    void clockOutWithoutSheet()
    {
        QFETCH(bool, tillManagement);
        QFETCH(bool, session);
        TillFixture f(9, tillManagement);
        f.login();
        AuthSessionServices services;
        TillClockOut::fill(services);
        f.auth->setServices(services);
        if (session)
            f.holdSession();
        QSignalSpy sheets(&TillSheets::instance(), &TillSheets::closingRequested);
        // Runs to its end without the clock being moved, so the delay after the closing sheet does
        // not apply when there is no sheet.
        QCoro::waitFor(f.auth->clockOut());
        QVERIFY(sheets.isEmpty());
        // The one request in the first row is holdSession's own. With the till switched off or no
        // session held, the clock-out does not ask for the session again.
        QCOMPARE(f.fake->requestsTo("/pos/till/current").size(), session ? 1 : 0);
        QCOMPARE(f.fake->requestsTo("/pos/employee/session/clock-out").size(), 1);
        QCOMPARE(f.navigations.last().route, QStringLiteral("/login"));
    }

    // The demo outlet: a new staff member opens, tops up and closes the
    // till. The drawer holds the float and the shift's cash sales (the
    // report's Cash row), so an honest count matches; texts in the outlet's
    // dollars.
    void demoOutletTill_data()
    {
        QTest::addColumn<double>("counted");
        QTest::addColumn<double>("discrepancy");
        QTest::addColumn<QString>("discrepancyFmt");
        QTest::addColumn<QString>("closingFmt");
        // 1000 + 268.40 + 50 - 20.50
        QTest::newRow("honest count") << 1297.9 << 0.0 << "$0.00" << "$1,297.90";
        // 1288.40 counted against 1297.90 expected gives -9.50. The formatted text drops the sign,
        // as the closing summary expects.
        QTest::newRow("short") << 1288.4 << -9.5 << "$9.50" << "$1,288.40";
    }
    void demoOutletTill()
    {
        QFETCH(double, counted);
        TillFixture f;
        // The demo till keeps its session outside the fixture, so it is reset before seeding. A
        // session left by an earlier row would otherwise turn up in the first check, and the
        // opening below would be refused.
        DemoTill::reset();
        DemoSeed::seed(*f.fake);
        QCoro::waitFor(f.till->checkCurrentSession());
        QVERIFY(!f.till->currentSession());
        QVERIFY(QCoro::waitFor(f.till->openTill(1000, 200, std::nullopt)));
        QCOMPARE(f.till->currentSession()->cashSalesFmt, QStringLiteral("$268.40"));
        // 1000 of opening cash plus 268.40 of cash sales. The petty cash float of 200 is not part
        // of the expected closing; only the entries recorded later move it.
        QCOMPARE(f.till->currentSession()->expectedClosingFmt, QStringLiteral("$1,268.40"));
        QVERIFY(!QCoro::waitFor(f.till->openTill(5, 0, std::nullopt))); // one at a time
        QVERIFY(QCoro::waitFor(f.till->addPettyCash("in", 50, "Customer change", std::nullopt)));
        QVERIFY(QCoro::waitFor(f.till->addPettyCash("out", 20.5, "Cleaning supplies", "mop")));
        // Recording petty cash does not refresh the held session, so the new figure and the two
        // entries appear only after another check.
        QCoro::waitFor(f.till->checkCurrentSession());
        QCOMPARE(f.till->currentSession()->expectedClosing, 1297.9);
        QCOMPARE(f.till->currentSession()->pettyCashEntries.size(), 2);
        QCOMPARE(DemoTill::session()->value("id"), QJsonValue(1));

        // The 150 of closing petty cash does not enter the discrepancy: the honest count of
        // 1297.90 still gives 0.00.
        const std::optional<TillSession> closed
            = QCoro::waitFor(f.till->closeTill(counted, 150, std::nullopt, "Coins missing"));
        QVERIFY(closed);
        // QTEST compares with the column of that name in the current row, which is why only
        // "counted" is fetched above.
        QTEST(*closed->discrepancy, "discrepancy");
        QTEST(*closed->discrepancyFmt, "discrepancyFmt");
        QTEST(*closed->closingBalanceFmt, "closingFmt");
        QVERIFY(!f.till->currentSession());
        QCOMPARE(DemoTill::session()->value("status"), QJsonValue("closed"));
        QVERIFY(!QCoro::waitFor(f.till->addPettyCash("in", 1, "Other", std::nullopt)));
    }

    // The demo outlet counts into the open till the cash of the sales it
    // receives, once per order or payment, and the cash it pays back for a
    // refund or a return, so an honest count after them matches.
    void demoTillCountsTheCashOfItsSales_data()
    {
        QTest::addColumn<QJsonArray>("sent"); // {"to" ("%1": the last order placed), "put", "body"}, in order
        // "cash" and "refunds" are what the row adds to the seeded figures, 268.40 of sales and
        // 1268.40 expected after opening with 1000.
        QTest::addColumn<double>("cash");
        QTest::addColumn<double>("refunds");
        const auto order = [](int method, int paymentStatus, const QJsonValue& total, const QString& key) {
            return QJsonObject { { "to", "/pos/orders" },
                { "body",
                    QJsonObject { { "pos_payment_method", method }, { "payment_status", paymentStatus },
                        { "total", total }, { "client_order_key", key }, { "items", QJsonArray {} } } } };
        };
        // The nested body is a copy, so it has to be taken out, changed and put back. Changing the
        // copy alone would leave the request as it was.
        const auto withBody = [](QJsonObject sent, const QString& key, const QJsonValue& value) {
            QJsonObject body = sent.value("body").toObject();
            body.insert(key, value);
            sent.insert("body", body);
            return sent;
        };
        // The parts add up to 15.50, the total of the split order, but only the 10 paid by method
        // 1 counts as cash.
        const QJsonArray cashAndCard { QJsonObject { { "method", 1 }, { "amount", 10 } },
            QJsonObject { { "method", 2 }, { "amount", 5.5 } } };
        const QJsonObject split = withBody(order(1, 5, "15.50", "k-split"), "payments", cashAndCard);
        // The held order and its later payment share a total and a key. The second request is a
        // PUT to the first one's id, and the 7.00 must be counted when it is paid and not twice.
        const QJsonObject held = withBody(order(1, 10, "7.00", "k-held"), "order_status", 34);
        QJsonObject paidLater = order(1, 5, "7.00", "k-held");
        paidLater.insert("to", "/pos/orders/%1/update-draft");
        paidLater.insert("put", true);
        // The transaction number identifies the payment. Sent twice with the same number, it is
        // counted once, just as an order sent again with its key is.
        const auto payment = [](const QString& method, double amount, const QString& transaction) {
            return QJsonObject { { "to", "/frontend/customer/order/payment-update" },
                { "body",
                    QJsonObject { { "order_ids", QJsonArray { "%1" } }, { "payment_status", "success" },
                        { "transaction_no", transaction }, { "amount", amount }, { "payment_method", method } } } };
        };
        const QJsonObject refund { { "to", "/pos/orders/%1/process-refund" }, { "body", QJsonObject {} } };
        const auto giveBack = [](const QString& type, const QString& method) {
            return QJsonObject { { "to", "/pos/returns" },
                { "body",
                    QJsonObject { { "order_id", 7001 }, { "return_type", type }, { "refund_method", method },
                        { "items", QJsonArray { QJsonObject { { "order_item_id", 9001 }, { "quantity", 1 } } } } } } };
        };
        const QJsonObject unpaid = order(1, 10, "9.00", "k-1");
        QTest::newRow("cash") << QJsonArray { order(1, 5, "12.50", "k-1") } << 12.5 << 0.0;
        QTest::newRow("card") << QJsonArray { order(2, 5, 30, "k-1") } << 0.0 << 0.0;
        QTest::newRow("split: its cash part") << QJsonArray { split } << 10.0 << 0.0;
        QTest::newRow("unpaid") << QJsonArray { unpaid } << 0.0 << 0.0;
        QTest::newRow("sent again with its key")
            << QJsonArray { order(1, 5, 20, "k-1"), order(1, 5, 20, "k-1") } << 20.0 << 0.0;
        QTest::newRow("held, then paid") << QJsonArray { held, paidLater } << 7.0 << 0.0;
        QTest::newRow("paid in cash later") << QJsonArray { unpaid, payment("CASH", 9, "CASH_1") } << 9.0 << 0.0;
        QTest::newRow("paid later, sent twice")
            << QJsonArray { unpaid, payment("CASH", 9, "CASH_1"), payment("CASH", 9, "CASH_1") } << 9.0 << 0.0;
        QTest::newRow("paid later by card") << QJsonArray { unpaid, payment("CARD", 9, "CARD_1") } << 0.0 << 0.0;
        QTest::newRow("paid later split: its cash part")
            << QJsonArray { unpaid, withBody(payment("CASH", 15.5, "CASH_1"), "payments", cashAndCard) } << 10.0 << 0.0;
        // A refund leaves the cash sales at 12.50 and is taken off the expected closing instead,
        // so both columns are filled. Asking twice pays back once, and a card refund takes nothing
        // from the drawer.
        QTest::newRow("cash refund") << QJsonArray { order(1, 5, "12.50", "k-1"), refund } << 12.5 << 12.5;
        QTest::newRow("refund asked twice") << QJsonArray { order(1, 5, "12.50", "k-1"), refund, refund } << 12.5 << 12.5;
        QTest::newRow("card refund") << QJsonArray { order(2, 5, 30, "k-1"), refund } << 0.0 << 0.0;
        QTest::newRow("paid later, then refunded")
            << QJsonArray { unpaid, payment("CASH", 9, "CASH_1"), refund } << 9.0 << 9.0;
        // Returns refer to an order and item that the demo data already holds, so no sale is sent
        // first. Only the refund method "cash" takes the 50 out of the drawer; a return to the
        // card or an exchange does not.
        QTest::newRow("cash return") << QJsonArray { giveBack("return", "cash") } << 0.0 << 50.0;
        QTest::newRow("return to the card") << QJsonArray { giveBack("return", "card") } << 0.0 << 0.0;
        QTest::newRow("exchange") << QJsonArray { giveBack("exchange", "store_credit") } << 0.0 << 0.0;
    }
    void demoTillCountsTheCashOfItsSales()
    {
        QFETCH(QJsonArray, sent);
        QFETCH(double, cash);
        QFETCH(double, refunds);
        TillFixture f;
        DemoTill::reset();
        DemoSeed::seed(*f.fake);
        QVERIFY(QCoro::waitFor(f.till->openTill(1000, 0, std::nullopt)));
        QNetworkAccessManager nam;
        // Only a placed order updates the id, so the payments and refunds that follow refer to the
        // last order, however many requests come between.
        QString lastId;
        for (const QJsonValue& each : sent) {
            const QJsonObject one = each.toObject();
            const bool put = one.value("put").toBool();
            QNetworkRequest request(QUrl(f.fake->apiBase() + one.value("to").toString().arg(lastId)));
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
            // The quotes are replaced together with the marker, so the id goes in as a number:
            // with an order id of 15, ["%1"] becomes [15].
            const QByteArray body = QJsonDocument(one.value("body").toObject())
                                        .toJson()
                                        .replace("\"%1\"", lastId.toUtf8()); // an order id list
            // The caller owns a reply, hence the unique_ptr. It is declared inside the loop and so
            // is gone before the network manager. Each reply is awaited before the next request,
            // since the rows depend on their order.
            std::unique_ptr<QNetworkReply> reply(put ? nam.put(request, body) : nam.post(request, body));
            QTRY_VERIFY(reply->isFinished());
            QVERIFY2(reply->error() == QNetworkReply::NoError, qPrintable(reply->errorString()));
            const QJsonObject data = QJsonDocument::fromJson(reply->readAll()).object().value("data").toObject();
            if (one.value("to") == QLatin1String("/pos/orders"))
                lastId = QString::number(data.value("id").toInt());
        }
        QCoro::waitFor(f.till->checkCurrentSession());
        QVERIFY(f.till->currentSession());
        // The sum is rounded before comparing because adding amounts such as 268.40 and 12.50 as
        // doubles can miss the exact cents. For the cash refund row the sales are 280.90 and the
        // expected closing is back at 1268.40.
        QCOMPARE(f.till->currentSession()->cashSales, MoneyRounding::round(268.40 + cash));
        QCOMPARE(f.till->currentSession()->expectedClosing, MoneyRounding::round(1268.40 + cash - refunds));
        // The count is passed unrounded, with any binary remainder of the sum, and the discrepancy
        // must still come out as exactly zero.
        const std::optional<TillSession> closed
            = QCoro::waitFor(f.till->closeTill(1268.40 + cash - refunds, 0, std::nullopt, std::nullopt));
        QVERIFY(closed);
        QCOMPARE(*closed->discrepancy, 0.0);
    }
};

// Runs the private slots as tests, a slot with a matching _data slot once per row. The class is
// declared in a .cpp file, so the moc output has to be included after it.
QTEST_MAIN(TestTill)
#include "tst_till.moc"
