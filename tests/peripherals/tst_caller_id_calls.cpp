// Calls from the back office's call events over a real customer register
// and a fake back office, on a manual clock: repeats, the lookup filling the
// open dialog, the dialog's life, and unanswered calls.
#include "CallerIdRig.h"

#include <limits>

namespace {
// Returns the numbers in the order their calls were shown. The spy keeps pointers and not copies,
// so the calls must still be alive when this runs; serverMessages() uses it straight after its
// batch.
QStringList callerIdCallsShownPhones(QSignalSpy& shown)
{
    QStringList phones;
    // Without std::as_const the range-for would take mutable iterators, which can make a Qt list
    // detach and copy itself.
    for (const QList<QVariant>& args : std::as_const(shown))
        phones << qvariant_cast<CallerIdCall*>(args.at(0))->phone();
    return phones;
}
}

// Qt Test runs a slot once for each row of its "_data" partner. Each run builds its own rig, so
// clock, service and missed calls start anew, while AppSnackbar is reached through a shared
// instance().
class TestCallerIdCalls : public QObject {
    Q_OBJECT

private slots:
    // The same digits within 20 s repeat a call already shown; test calls
    // are never dropped nor looked up, but do record their time.
    void repeats_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<bool>("firstTest");
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("secondTest");
        QTest::addColumn<int>("shownCount");
        QTest::addColumn<int>("lookupCount");
        QTest::newRow("5 s apart") << "5550100123" << false << 5000 << "5550100123" << false << 1 << 1;
        // This row and the next pin the edge of the window: at 19900 ms the second call is still a
        // repeat, at exactly 20000 ms it is a new call with its own lookup.
        QTest::newRow("19.9 s apart") << "5550100123" << false << 19900 << "5550100123" << false << 1 << 1;
        QTest::newRow("20 s apart") << "5550100123" << false << 20000 << "5550100123" << false << 2 << 2;
        // Both spellings reduce to the digits 5550100123, so punctuation cannot turn a repeat into
        // a new call.
        QTest::newRow("same digits written otherwise") << "555-010-0123" << false << 3000 << "(555) 0100123" << false << 1 << 1;
        // Here the digits are 5550100123 and 15550100123. The repeat check compares them as they
        // are, so the country code makes this a second call, although call results match the two
        // forms.
        QTest::newRow("other digits of the same number") << "5550100123" << false << 3000 << "+1 555 010 0123" << false << 2 << 2;
        QTest::newRow("test calls") << "5550100123" << true << 5000 << "5550100123" << true << 2 << 0;
        // The test call is shown and records its time, so the real call 5 s later counts as a
        // repeat: one call shown, and no lookup at all.
        QTest::newRow("a real call after a test call") << "5550100123" << true << 5000 << "5550100123" << false << 1 << 0;
    }
    void repeats()
    {
        QFETCH(QString, first);
        QFETCH(bool, firstTest);
        QFETCH(int, gapMs);
        QFETCH(QString, second);
        QFETCH(bool, secondTest);
        QFETCH(int, shownCount);
        QFETCH(int, lookupCount);
        CallerIdRig rig;
        rig.make();
        rig.call(first, { { "is_test", firstTest } });
        // Lets the first lookup reach the fake back office before the second call arrives. The
        // wait runs in real time and leaves the rig's manual clock alone, so the gap stays exactly
        // gapMs.
        QTRY_COMPARE(rig.lookups(), firstTest ? 0 : 1);
        rig.clock.advance(gapMs);
        rig.call(second, { { "is_test", secondTest } });
        // Compared without waiting, because a call has to be shown or dropped before rig.call()
        // returns.
        QCOMPARE(rig.shown->count(), shownCount);
        QTRY_COMPARE(rig.lookups(), lookupCount);
        QTRY_VERIFY(!rig.service->currentCall()->lookingUp());
        // The wait above passes as soon as the count is reached. Comparing again once the lookup
        // is over catches a surplus request that came later.
        QCOMPARE(rig.lookups(), lookupCount);
    }

    // Envelopes are opened; a bad message is dropped on its own.
    void serverMessages()
    {
        CallerIdRig rig;
        rig.make();
        // Only the first and last messages give a call. The last one shows that a numeric phone, a
        // fractional count and a null name are accepted, so in the third it is the text "yes" for
        // is_test that spoils the message.
        const QList<QByteArray> batch {
            R"({"data":{"event":"incoming_call","data":{"phone":"5550100111","line_label":"Shop"}}})",
            R"({"event":"incoming_call","data":{"phone":"5550100222","name":42}})",
            R"({"event":"incoming_call","data":{"phone":5550100333,"order_count":2.7,"is_test":"yes"}})",
            R"({"event":"incoming_call","data":{"phone":""}})",
            R"({"event":"incoming_call"})",
            R"({"event":"ringing","data":{"phone":"5550100444"}})",
            R"([1,2])",
            R"({"event":"incoming_call","data":{"phone":5550100555,"order_count":2.7,"name":null}})",
        };
        for (const QByteArray& payload : batch)
            rig.service->handleServerMessage(payload);
        QCOMPARE(callerIdCallsShownPhones(*rig.shown), QStringList({ "5550100111", "5550100555" }));
        // Six of the eight messages are dropped, but only three of them print this line; the
        // others are passed over without it.
        QCOMPARE(rig.printed("[CallerId] ❌ Bad call message: "), 3);
        QCOMPARE(rig.service->currentCall()->orderCount(), 2);
        // The count came with the message, so it is shown at once in place of "Looking up
        // customer…". With no last order there is no date part.
        QCOMPARE(rig.service->currentCall()->statusText(), "2 past orders");
    }

    // The past orders a call message counts, truncated and held within an int.
    void serverOrderCount_data()
    {
        // The count is raw JSON text and not a number, so that 1e300 goes through the service's
        // own parsing.
        QTest::addColumn<QByteArray>("count");
        QTest::addColumn<int>("expected");
        QTest::newRow("fraction") << QByteArray("2.7") << 2;
        // Converting a double beyond the int range is undefined in C++, so the value has to be
        // limited before the conversion; 1e300 must end as 2147483647.
        QTest::newRow("beyond an int") << QByteArray("1e300") << std::numeric_limits<int>::max();
    }
    void serverOrderCount()
    {
        QFETCH(QByteArray, count);
        QFETCH(int, expected);
        CallerIdRig rig;
        rig.make();
        rig.service->handleServerMessage(
            R"({"event":"incoming_call","data":{"phone":"5550100111","order_count":)" + count + "}}");
        // QVERIFY leaves the test when it fails, so a dropped message is reported here and the
        // next line does not dereference a null call.
        QVERIFY(rig.service->currentCall());
        QCOMPARE(rig.service->currentCall()->orderCount(), expected);
    }

    // The lookup fills in the open dialog: name, history, and the customer
    // once the reloaded register lists the number.
    void lookupFillsTheOpenDialog_data()
    {
        QTest::addColumn<QJsonObject>("answer"); // empty: nothing found
        QTest::addColumn<bool>("registered");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("customer");
        // The register lists +15550100123 while the call says 5550100123, and the two must still
        // match. The ISO date 2025-03-01 is shown day first, as 01/03/2025.
        QTest::newRow("found and registered")
            << QJsonObject { { "name", "Nora Castellano" }, { "order_count", 3 }, { "last_order", "2025-03-01" } }
            << true << "Nora Castellano" << "3 past orders · last on 01/03/2025" << true;
        // A null last_order only removes the date part, and a count of 1 takes the singular
        // "order".
        QTest::newRow("known to the back office only")
            << QJsonObject { { "name", "Nora Castellano" }, { "order_count", 1 }, { "last_order", QJsonValue::Null } }
            << false << "Nora Castellano" << "1 past order" << false;
        QTest::newRow("nothing found") << QJsonObject {} << false << "New caller"
                                       << "Not in your customer list yet." << false;
        // A count sent as text fails the lookup, which is printed once, yet the name from the same
        // answer is kept and the status is left empty.
        QTest::newRow("count as text") << QJsonObject { { "name", "Nora" }, { "order_count", "3" } } << false << "Nora"
                                       << "" << false;
        QTest::newRow("count beyond an int")
            << QJsonObject { { "name", "Nora" }, { "order_count", 1e300 } } << false << "Nora"
            << "2147483647 past orders" << false;
    }
    void lookupFillsTheOpenDialog()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(bool, registered);
        QFETCH(QString, name);
        QFETCH(QString, status);
        QFETCH(bool, customer);
        CallerIdRig rig;
        rig.loadCustomers();
        if (!answer.isEmpty())
            rig.answerLookup(answer);
        // Set after loadCustomers(), so the register does not know the number when the call
        // arrives. The call then has to go through the lookup, and only the reload finds customer
        // 319.
        if (registered)
            rig.answerCustomers({ CallerIdRig::customer(319, "Nora Castellano", "+15550100123") });
        rig.make();
        rig.call("5550100123");
        CallerIdCall* call = rig.service->currentCall();
        // Read before the event loop turns again, so the answer cannot have arrived yet and the
        // waiting state is still visible.
        QCOMPARE(call->statusText(), "Looking up customer…");
        QVERIFY(call->showSpinner());
        QTRY_VERIFY(!call->lookingUp());
        QCOMPARE(call->nameText(), name);
        QCOMPARE(call->statusText(), status);
        QCOMPARE(call->hasCustomer(), customer);
        QCOMPARE(rig.service->currentCall(), call); // the same dialog, updated
        const auto asked = rig.office.requestsTo("/pos/caller-lookup");
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().query.queryItemValue("phone"), "5550100123");
        // The QLatin1String makes this compare the text of the row's tag; two plain char pointers
        // would compare addresses.
        QCOMPARE(rig.printed("[CallerId] background lookup failed: "), QTest::currentDataTag() == QLatin1String("count as text") ? 1 : 0);
    }

    // The register matches the number despite its country code, and its name wins over the "N.
    // Castellano" sent with the call.
    void aRegisteredCallerNeedsNoLookup()
    {
        CallerIdRig rig({ CallerIdRig::customer(319, "Nora Castellano", "+15550100123") });
        rig.loadCustomers();
        rig.make();
        rig.call("5550100123", { { "name", "N. Castellano" } });
        CallerIdCall* call = rig.service->currentCall();
        QVERIFY(call->hasCustomer());
        QCOMPARE(call->nameText(), "Nora Castellano");
        QVERIFY(!call->lookingUp());
        QCOMPARE(rig.lookups(), 0);
    }

    // One dialog at a time: a newer call replaces it and counts its own
    // 45 s; only the newest dialog's closing clears the state.
    void dialogLife()
    {
        CallerIdRig rig;
        rig.make();
        QSignalSpy changed(rig.service.get(), &CallerIdService::dialogChanged);
        rig.call("5550100111");
        QVERIFY(rig.service->dialogOpen());
        const int firstSeq = rig.service->dialogSeq();
        rig.clock.advance(30000);
        rig.call("5550100222");
        // Each dialog gets the next sequence number, which lets the service tell a late close of
        // the old dialog from a close of the current one.
        QCOMPARE(rig.service->dialogSeq(), firstSeq + 1);
        QCOMPARE(rig.service->currentCall()->phone(), "5550100222");
        rig.service->callDialogClosed(firstSeq); // the replaced dialog reports late
        QVERIFY(rig.service->dialogOpen());
        QCOMPARE(rig.service->currentCall()->phone(), "5550100222");
        // This is 30 s plus almost 45 s after the first call, so a timer left over from the first
        // dialog would already have closed the second.
        rig.clock.advance(CallerIdService::dialogMs - 1);
        QVERIFY(rig.service->dialogOpen());
        rig.clock.advance(1);
        QVERIFY(!rig.service->dialogOpen());
        QVERIFY(!rig.service->currentCall());
        rig.call("5550100333");
        rig.service->closeCallDialog();
        QVERIFY(!rig.service->dialogOpen());
    }

    // A call that rings while the cashier cannot act on it ("Open Till" on
    // screen) waits: shown once the cashier can, with its own 45 s; listed
    // as missed when it waited that long, when a newer call took its place,
    // or when the back office says it was missed; an answered one goes.
    void callsWaitForTheCashier_data()
    {
        QTest::addColumn<qint64>("waitMs"); // until the cashier can act
        QTest::addColumn<QString>("meanwhile"); // a second call, or a result for the first
        QTest::addColumn<QString>("shown"); // the number on screen after; empty: none
        QTest::addColumn<QStringList>("missed"); // title|subtitle
        QTest::newRow("shown when the cashier can act") << 30000ll << "" << "5550100123" << QStringList {};
        // Waiting exactly dialogMs is already too long: the call goes to the missed list and is
        // not shown.
        QTest::newRow("waited too long") << qint64(CallerIdService::dialogMs) << "" << ""
                                         << QStringList { "Nora|+5550100123 · 14:05" };
        QTest::newRow("a newer call") << 1000ll << "call 5550100999" << "5550100999"
                                      << QStringList { "Nora|+5550100123 · 14:05" };
        // The result names +15550100123 but still matches the held 5550100123. The entry takes its
        // name from the held call and its number from the result.
        QTest::newRow("missed meanwhile") << 1000ll << "missed +15550100123" << ""
                                          << QStringList { "Nora|+15550100123 · 14:05" };
        QTest::newRow("answered elsewhere") << 1000ll << "answered 5550100123" << "" << QStringList {};
        // A result for another number leaves the held call waiting. That caller has no name, so
        // the number becomes the title and the subtitle holds only the time.
        QTest::newRow("another number missed") << 1000ll << "missed 5550100999" << "5550100123"
                                               << QStringList { "+5550100999|14:05" };
    }
    void callsWaitForTheCashier()
    {
        QFETCH(qint64, waitMs);
        QFETCH(QString, meanwhile);
        QFETCH(QString, shown);
        QFETCH(QStringList, missed);
        CallerIdRig rig;
        bool canAct = false;
        CallerIdPeers peers;
        // Captured by reference, so setting canAct later changes the service's answer without a
        // new rig.
        peers.canTakeCall = [&canAct] { return canAct; };
        rig.make(nullptr, std::move(peers));
        rig.call("5550100123", { { "name", "Nora" } });
        QVERIFY(!rig.service->dialogOpen());
        rig.service->offerHeldCall(); // a screen change that still allows none
        QVERIFY(!rig.service->dialogOpen());
        // Splits "missed 5550100999" into verb and number. For an empty string the list is empty,
        // and value(0) then gives an empty string where at(0) would assert.
        const QStringList act = meanwhile.split(' ', Qt::SkipEmptyParts);
        if (act.value(0) == "call")
            rig.call(act.value(1));
        else if (!act.isEmpty())
            rig.service->handleServerMessage(CallerIdRig::result(act.value(1), act.value(0)));
        rig.clock.advance(waitMs);
        QVERIFY(!rig.service->dialogOpen());
        canAct = true;
        // canAct is a plain bool that announces nothing, so the service has to be told to look at
        // the held call again.
        rig.service->offerHeldCall();
        QCOMPARE(rig.service->dialogOpen(), !shown.isEmpty());
        if (!shown.isEmpty()) {
            QCOMPARE(rig.service->currentCall()->phone(), shown);
            // The 45 s count from the moment of showing: in the first row the dialog is still open
            // 74999 ms after the call rang.
            rig.clock.advance(CallerIdService::dialogMs - 1);
            QVERIFY(rig.service->dialogOpen());
        }
        QStringList rows;
        for (const MissedCall& call : rig.missed())
            rows << call.title() + "|" + call.subtitle();
        QCOMPARE(rows, missed);
        rig.service->offerHeldCall(); // nothing is shown twice
        QCOMPARE(rig.missed().size(), missed.size());
    }

    // "call_result": any status closes the dialog of that number; only
    // "missed" records the call.
    void callResults_data()
    {
        QTest::addColumn<QString>("onScreen");
        QTest::addColumn<QString>("resultPhone");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("stillOpen");
        QTest::addColumn<QStringList>("missed"); // title|subtitle
        QTest::newRow("answered on screen") << "5550100123" << "+15550100123" << "answered" << false << QStringList {};
        QTest::newRow("answered elsewhere") << "5550100123" << "5550100999" << "answered" << true << QStringList {};
        QTest::newRow("missed on screen, named")
            << "5550100123" << "+1 555 010 0123" << "missed" << false << QStringList { "Nora|+15550100123 · 14:05" };
        // The entry must not borrow the name "Nora" from the dialog on screen, which belongs to
        // another number and stays open.
        QTest::newRow("missed elsewhere")
            << "5550100123" << "5550100999" << "missed" << true << QStringList { "+5550100999|14:05" };
        // A result without digits matches no call, so even "missed" neither closes the dialog nor
        // adds an entry.
        QTest::newRow("no digits") << "5550100123" << "unknown" << "missed" << true << QStringList {};
    }
    void callResults()
    {
        QFETCH(QString, onScreen);
        QFETCH(QString, resultPhone);
        QFETCH(QString, status);
        QFETCH(bool, stillOpen);
        QFETCH(QStringList, missed);
        CallerIdRig rig;
        rig.make();
        rig.call(onScreen, { { "name", "Nora" } });
        rig.service->handleServerMessage(CallerIdRig::result(resultPhone, status));
        QCOMPARE(rig.service->dialogOpen(), stillOpen);
        QStringList rows;
        for (const MissedCall& call : rig.missed())
            rows << call.title() + "|" + call.subtitle();
        QCOMPARE(rows, missed);
        // The notice appears just when a call was recorded. The "no digits" row follows one that
        // shows a notice, so this also needs the shared snackbar to start each row empty.
        QCOMPARE(AppSnackbar::instance().showing(), !missed.isEmpty());
    }

    // The same number missed three times is one entry, first, counted; a
    // 21st number pushes the oldest out.
    void missedCallsList()
    {
        CallerIdRig rig({ CallerIdRig::customer(319, "Nora Castellano", "+15550100123") });
        rig.loadCustomers();
        rig.make();
        QSignalSpy opened(rig.service.get(), &CallerIdService::missedCallsRequested);
        rig.service->handleServerMessage(CallerIdRig::result("5550100123", "missed"));
        QCOMPARE(AppSnackbar::instance().title(), "Missed call");
        QCOMPARE(AppSnackbar::instance().message(), "Nora Castellano called and nobody answered.");
        QCOMPARE(AppSnackbar::instance().actionLabel(), "View");
        QCOMPARE(AppSnackbar::instance().durationMs(), CallerIdService::missedNoticeMs);
        AppSnackbar::instance().runAction();
        QCOMPARE(opened.count(), 1);
        rig.service->handleServerMessage(CallerIdRig::result("5550100777", "missed"));
        QCOMPARE(AppSnackbar::instance().message(), "+5550100777 called and nobody answered.");
        rig.clock.advance(60000);
        // The three spellings of this number, with and without the country code, must merge into
        // one entry, which moves back above 5550100777.
        rig.service->handleServerMessage(CallerIdRig::result("+1 555 010 0123", "missed"));
        rig.clock.advance(60000);
        rig.service->handleServerMessage(CallerIdRig::result("15550100123", "missed"));
        QList<MissedCall> list = rig.missed();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.first().title(), "Nora Castellano");
        // The entry carries the latest spelling and time: two advances of 60 s take 14:05 to
        // 14:07.
        QCOMPARE(list.first().subtitle(), "+15550100123 · 14:07 · 3 calls");
        QCOMPARE(list.at(1).title(), "+5550100777");
        // Adds 4477009000 to 4477009018, with the index padded to two digits. Together with the
        // two entries already there that makes 21 numbers, one more than the list holds.
        for (int i = 0; i < 19; ++i)
            rig.service->handleServerMessage(CallerIdRig::result(QStringLiteral("44770090%1").arg(i, 2, 10, QLatin1Char('0')), "missed"));
        list = rig.missed();
        QCOMPARE(list.size(), MissedCall::maxEntries);
        QCOMPARE(list.first().phone, "4477009018");
        // Age goes by the latest call: this number was missed first of all, but its repeat at
        // 14:07 keeps it in the list.
        QCOMPARE(list.last().phone, "15550100123"); // 5550100777 dropped out
        QCOMPARE(rig.service->missedCallRows().size(), MissedCall::maxEntries);
        // Rows count from the newest, so index 0 removes 4477009018 and the one before it moves
        // up.
        rig.service->removeMissedCall(0);
        QCOMPARE(rig.missed().first().phone, "4477009017");
        rig.service->clearMissedCalls();
        QVERIFY(rig.state->missedCalls().isEmpty());
    }
};

QTEST_MAIN(TestCallerIdCalls)
#include "tst_caller_id_calls.moc"
