/*
 * Runs the table, booking and till calls of ApiService against a fake back office and compares
 * what was sent, and a one-line text form of the outcome, with rows of expected values. A map from
 * operation name to a call with fixed arguments links the two: rows name an operation, so its
 * arguments and the URLs and bodies in the rows must change together. The _data slots fill the
 * rows and the shared checkCall works through them. Other slots parse models directly, test the
 * till time limit or close the port first. The rig is started before and stopped after every slot
 * and row.
 */
#include "ApiService.h"
#include "CallTable.h"

namespace {
// Expected both for a body that is not JSON and for JSON in which a field has the wrong type, such
// as "data" holding {} where a list is needed.
const QString kUnreadable = QStringLiteral("Invalid server response. Please try again.");
const QString kFloorAndTillTimeout
    = QStringLiteral("Connection timeout. Please check your internet connection and try again.");

// Each entry starts one call and lets showTask turn its outcome into text, so calls with different
// result types can share one string column. Lookups use calls[op], which yields an empty Call for
// an unknown key, so a misspelt name in a row still compiles.
QHash<QString, Call> floorAndTillAllCalls()
{
    // The arguments come back in the expected requests: getTableList(2) ends its path in /2,
    // mergeTables(1, { 2, 3 }) becomes primary_table_id 1 with secondary_table_ids [2,3], and
    // "Asha K" holds a space to show how the query is encoded.
    return {
        { "tables", [](ApiService& a) { return showTask(a.getTableList(2)); } },
        { "sections", [](ApiService& a) { return showTask(a.getDiningSections()); } },
        { "merge", [](ApiService& a) { return showTask(a.mergeTables(1, { 2, 3 })); } },
        { "unmerge", [](ApiService& a) { return showTask(a.unmergeTables(9)); } },
        { "swap", [](ApiService& a) { return showTask(a.swapTables(1, 2)); } },
        { "appointments",
            [](ApiService& a) { return showTask(a.fetchAppointments("2025-03-01", "2025-03-02")); } },
        { "search", [](ApiService& a) { return showTask(a.searchAppointments("Asha K")); } },
        { "status",
            [](ApiService& a) { return showTask(a.updateAppointmentStatus(4, "seated", std::nullopt)); } },
        { "statusNotes",
            [](ApiService& a) { return showTask(a.updateAppointmentStatus(4, "seated", "Window")); } },
        { "current", [](ApiService& a) { return showTask(a.getTillCurrent()); } },
        { "open",
            [](ApiService& a) { return showTask(a.openTill(100, 20, std::nullopt, std::nullopt)); } },
        { "openFull", [](ApiService& a) { return showTask(a.openTill(100.5, 20, "Morning", 4)); } },
        { "close",
            [](ApiService& a) { return showTask(a.closeTill(500, 20, std::nullopt, "Short")); } },
        { "petty",
            [](ApiService& a) { return showTask(a.addTillPettyCash("out", 50, "Milk", std::nullopt)); } },
    };
}

// Takes the body as plain bytes, so a row can also send text that is not JSON, as the "status" row
// does with "not read".
FakeResponse floorAndTillAnswer(int status, const QByteArray& body)
{
    return raw(status, body);
}

// Returns the row so that values can be streamed in column order: operation, answer, request line,
// authorization, request body, result. The columns must exist before the first row, which is why
// callColumns() opens each data slot that uses this.
QTestData& floorAndTillRow(const char* name)
{
    return QTest::newRow(name);
}
}

// Dining tables, bookings and the till against the fake back office.
class TestFloorAndTill : public QObject, CallRig {
    Q_OBJECT
    QHash<QString, Call> calls = floorAndTillAllCalls();

private slots:
    void init()
    {
        // A failed check ends init here, and Qt Test then skips the test function, so no row runs
        // without a rig.
        QVERIFY(startRig());
        // Branch 3 is the source of branch_id=3 in the expected sections URL. The second value is
        // the device; with 0 an openTill call without a device argument sends no device_id.
        configureStore(3, 0);
    }
    // Qt Test calls this after a failed check too, so a rig started by init is stopped before the
    // next one starts.
    void cleanup()
    {
        stopRig();
    }

    // The result column has three shapes. Table and section calls give state|message|data,
    // appointment lists give ok| followed by id:status:name for each booking or fail| with a
    // reason, and status updates give just true or false.
    void floorCalls_data()
    {
        callColumns();
        const QString b = "Bearer"; // "Bearer " without a token, trimmed by the HTTP reader
        // Expected body where nothing is sent: the GET calls, and the unmerge POST, whose id
        // travels in the path.
        const QByteArray none;
        const QString tables = "GET /waiter/tables-by-section/2";
        const QString sections = "GET /waiter/dining-sections?branch_id=3";
        // An empty list is a success, unlike the missing "data" key two rows further on.
        floorAndTillRow("tables empty") << "tables" << floorAndTillAnswer(200, R"({"data":[]})") << tables << b << none
                            << "ok|Successfully fetched tables|tables[]";
        // Table calls accept 201 as well as 200, and table ids are read leniently: the text "7"
        // becomes 7 and the number 8.0 becomes 8.
        floorAndTillRow("tables") << "tables"
                      << floorAndTillAnswer(201, R"({"data":[{"id":"7","is_occupied":"1"},{"id":8.0}]})")
                      << tables << b << none << "ok|Successfully fetched tables|tables[7,8]";
        // The back office's own message "x" is not shown; the client's text for missing data takes
        // its place.
        floorAndTillRow("tables without data") << "tables" << floorAndTillAnswer(200, R"({"message":"x"})") << tables << b
                                   << none << "fail|No tables data in response|null";
        floorAndTillRow("tables 500") << "tables" << floorAndTillAnswer(500, "{}") << tables << b << none
                          << "fail|Failed to load tables: 500|null";
        floorAndTillRow("tables data not a list") << "tables" << floorAndTillAnswer(200, R"({"data":{}})") << tables << b
                                      << none << "fail|" + kUnreadable + "|null";
        // A row it cannot read is left out (and logged); the list stands.
        floorAndTillRow("table without id") << "tables" << floorAndTillAnswer(200, R"({"data":[{"name":"T1"},{"id":8}]})")
                                << tables << b << none << "ok|Successfully fetched tables|tables[8]";
        floorAndTillRow("tables HTML") << "tables" << html(200) << tables << b << none
                           << "fail|" + kUnreadable + "|null";
        floorAndTillRow("sections") << "sections"
                        << floorAndTillAnswer(200, R"({"data":[{"id":1,"name":"Hall","branch_id":3}],"meta":{"total":1}})")
                        << sections << b << none
                        << "ok|Successfully fetched dining sections|sections[1]";
        // A JSON null counts as no data and fails; it is not taken for an empty list.
        floorAndTillRow("sections without data") << "sections" << floorAndTillAnswer(200, R"({"data":null})") << sections
                                     << b << none << "fail|No sections data in response|null";
        floorAndTillRow("sections 404") << "sections" << floorAndTillAnswer(404, "{}") << sections << b << none
                            << "fail|Failed to load dining sections: 404|null";
        // Section ids are stricter than table ids: "1" as text makes the row unreadable, so it is
        // left out and the call still succeeds with an empty list.
        floorAndTillRow("section id as text") << "sections" << floorAndTillAnswer(200, R"({"data":[{"id":"1"}]})")
                                  << sections << b << none << "ok|Successfully fetched dining sections|sections[]";
        const QString merge = "POST /waiter/tables/merge";
        const QByteArray mergeBody = R"({"primary_table_id":1,"secondary_table_ids":[2,3]})";
        // The answer carries no message, so the client's own "Tables merged" is used; "data" is
        // passed through as it came.
        floorAndTillRow("merge") << "merge" << floorAndTillAnswer(200, R"({"data":{"merge_group_id":9}})") << merge << b
                     << mergeBody << R"(ok|Tables merged|{"merge_group_id":9})";
        // A message in the answer takes precedence over the client's text, and absent data shows
        // as null.
        floorAndTillRow("merge with message") << "merge" << floorAndTillAnswer(201, R"({"message":"Done"})") << merge << b
                                  << mergeBody << "ok|Done|null";
        floorAndTillRow("merge 422 message") << "merge" << floorAndTillAnswer(422, R"({"message":"Busy"})") << merge << b
                                 << mergeBody << "fail|Busy|null";
        // There is no fallback text for a refused merge without a message: the message stays null,
        // so a caller has to cope with that.
        floorAndTillRow("merge 422 bare") << "merge" << floorAndTillAnswer(422, "{}") << merge << b << mergeBody
                              << "fail|null|null";
        // A message of the wrong type fails the whole call although the status is 200, so a merge
        // the back office answered with success is reported as failed.
        floorAndTillRow("merge message not text") << "merge" << floorAndTillAnswer(200, R"({"message":5})") << merge << b
                                      << mergeBody << "fail|" + kUnreadable + "|null";
        floorAndTillRow("merge HTML") << "merge" << html(502) << merge << b << mergeBody
                          << "fail|" + kUnreadable + "|null";
        floorAndTillRow("unmerge") << "unmerge" << floorAndTillAnswer(201, "{}") << "POST /waiter/tables/unmerge/9" << b
                       << none << "ok|Tables unmerged|null";
        floorAndTillRow("swap") << "swap" << floorAndTillAnswer(200, R"({"data":[]})") << "POST /waiter/tables/swap" << b
                    << QByteArray(R"({"table_a_id":1,"table_b_id":2})") << "ok|Tables swapped|[]";
        const QString dates = "GET /admin/appointments?date_from=2025-03-01&date_to=2025-03-02";
        // A booking without a status is shown as confirmed and one without a name has an empty
        // last part: id 4 lacks the status, id 5 lacks the name.
        floorAndTillRow("appointments") << "appointments"
                            << floorAndTillAnswer(200, R"({"data":[{"id":4,"customer_name":"Asha"},{"id":5,"status":"seated"}]})")
                            << dates << b << none << "ok|4:confirmed:Asha,5:seated:";
        // Here a missing "data" key is an empty list and a success, where the table and section
        // calls fail.
        floorAndTillRow("appointments without data") << "appointments" << floorAndTillAnswer(200, "{}") << dates << b
                                         << none << "ok|";
        floorAndTillRow("appointments 500") << "appointments" << floorAndTillAnswer(500, "{}") << dates << b << none
                                << "fail|HTTP 500";
        // Appointment lists accept 200 alone of the success codes tried; a 201 with a good body is
        // still a failure.
        floorAndTillRow("appointments 201") << "appointments" << floorAndTillAnswer(201, R"({"data":[]})") << dates << b
                                << none << "fail|HTTP 201";
        // The booking with a text id is dropped and the rest of the list is kept, giving only id
        // 5.
        floorAndTillRow("appointment id as text")
            << "appointments" << floorAndTillAnswer(200, R"({"data":[{"id":"4"},{"id":5}]})") << dates << b << none
            << "ok|5:confirmed:";
        floorAndTillRow("search") << "search" << floorAndTillAnswer(200, R"({"data":[{"id":6}]})")
                      << "GET /admin/appointments/search?q=Asha+K" << b << none // a space goes as "+"
                      << "ok|6:confirmed:";
        const QString status = "PATCH /admin/appointments/4/status";
        // The body is no JSON and the result is still true, so the status code alone decides.
        floorAndTillRow("status") << "status" << floorAndTillAnswer(200, "not read") << status << b
                      << QByteArray(R"({"status":"seated"})") << "true";
        // A 201 counts as not updated, even though it is a success code in HTTP terms.
        floorAndTillRow("status 201") << "status" << floorAndTillAnswer(201, "{}") << status << b
                          << QByteArray(R"({"status":"seated"})") << "false";
        // Notes go out as staff_notes; with std::nullopt, as in the "status" row, the key is left
        // out and not sent as null.
        floorAndTillRow("status with notes") << "statusNotes" << floorAndTillAnswer(200, "{}") << status << b
                                 << QByteArray(R"({"status":"seated","staff_notes":"Window"})")
                                 << "true";
    }
    void floorCalls() { checkCall(fake(), api, calls); }

    // A booking with few fields still parses, and the absent ones take fixed defaults.
    // advance_amount is given and advance_paid is not, which shows that the two are kept apart.
    void bookingDefaults()
    {
        const auto booking = AppointmentModel::fromJson({ { "id", 4 },
            { "dining_table", QJsonObject { { "id", 2 }, { "name", "T2" } } },
            { "advance_amount", 150.5 } });
        // Has to pass before the arrows below, since the result is an optional that may be empty.
        QVERIFY(booking);
        QCOMPARE(booking->reservationType, QStringLiteral("appointment"));
        QCOMPARE(booking->status, QStringLiteral("confirmed"));
        QCOMPARE(booking->customerName, QString());
        QCOMPARE(booking->guestCount, 0);
        QCOMPARE(booking->advancePaid, 0.0);
        QCOMPARE(booking->advanceAmount, 150.5);
        QCOMPARE(booking->diningTableName, std::optional<QString>("T2"));
        // A field that is present must have the right type: an absent guest_count gives 0, but "2"
        // as text rejects the whole booking. The amount as text on the next line does the same.
        QVERIFY(!AppointmentModel::fromJson({ { "id", 4 }, { "guest_count", "2" } }));
        QVERIFY(!AppointmentModel::fromJson({ { "id", 4 }, { "advance_amount", "150.50" } }));
        // The id has no default, so a booking without one is refused.
        QVERIFY(!AppointmentModel::fromJson({ { "customer_name", "Asha" } }));
    }

    // A section written with toJson must come back unchanged through fromJson, also when one of
    // its dates was filled in from the clock.
    void sectionReadsBackItsCacheForm()
    {
        const auto floorAndTillAnswer = DiningSectionResponse::fromJson(QJsonObject { { "data",
            QJsonArray { QJsonObject { { "id", 1 }, { "name", "Hall" }, { "order", 2 },
                { "updated_at", "2025-02-01T09:00:00.000Z" } } } } });
        QVERIFY(floorAndTillAnswer);
        const DiningSection hall = floorAndTillAnswer->data.first();
        // The exact comparison needs the parser to read the same clock as this line, and that
        // clock to stand still in between.
        QCOMPARE(hall.createdAt, clock->now()); // no date: now
        QCOMPARE(hall.updatedAt, QDateTime(QDate(2025, 2, 1), QTime(9, 0), Qt::UTC));
        const auto again = DiningSection::fromJson(hall.toJson());
        QVERIFY(again);
        // Comparing the JSON forms covers all fields that toJson writes, and shows any that
        // fromJson cannot read back.
        QCOMPARE(again->toJson(), hall.toJson());
        QVERIFY(!DiningSection::fromJson({ { "created_at", "yesterday" } }));
        // The data list is fine here; a "meta" that is a number is enough to refuse the response.
        QVERIFY(!DiningSectionResponse::fromJson({ { "data", QJsonArray {} }, { "meta", 5 } }));
    }

    // Opening, closing and petty cash need a good HTTP status and "status": true in the body,
    // while the current-session call succeeds without that flag. The codes accepted differ by
    // call: 201 is good for open and petty cash but not for current or close.
    void tillCalls_data()
    {
        callColumns();
        const QString b = "Bearer";
        const QByteArray none;
        const QString current = "GET /pos/till/current";
        // No open session is a normal answer, shown as success with null data, so callers can tell
        // it from a failed check.
        floorAndTillRow("no session") << "current" << floorAndTillAnswer(200, R"({"data":null})") << current << b << none
                          << "ok||null";
        floorAndTillRow("open session") << "current" << floorAndTillAnswer(200, R"({"data":{"id":1}})") << current << b
                            << none << R"(ok||{"id":1})";
        // The body holds a session, yet the 201 turns the answer into a failure.
        floorAndTillRow("current 201") << "current" << floorAndTillAnswer(201, R"({"data":{"id":1}})") << current << b
                           << none << "fail|Failed to check till status";
        floorAndTillRow("current 500") << "current" << floorAndTillAnswer(500, R"({"message":"x"})") << current << b << none
                           << "fail|Failed to check till status";
        const QString open = "POST /pos/till/open";
        // The note and device arguments are std::nullopt in the "open" call, so neither key
        // appears.
        const QByteArray openBody = R"({"opening_balance":100,"opening_petty_cash":20})";
        floorAndTillRow("open 201") << "open" << floorAndTillAnswer(201, R"({"status":true,"message":"Opened","data":{"id":1}})")
                        << open << b << openBody << R"(ok|Opened|{"id":1})";
        // Both optional arguments add their keys, and 100.5 keeps its fraction while whole amounts
        // go out without one. The answer has no message or data, so the result ends after the bar.
        floorAndTillRow("open with note and device") << "openFull" << floorAndTillAnswer(200, R"({"status":true})") << open
                                         << b
                                         << QByteArray(R"({"opening_balance":100.5,"opening_petty_cash":20,"opening_note":"Morning","device_id":4})")
                                         << "ok|";
        // HTTP 200 is not enough: a false status flag fails the call and its message is passed on.
        floorAndTillRow("open status false") << "open" << floorAndTillAnswer(200, R"({"status":false,"message":"No float"})")
                                 << open << b << openBody << "fail|No float";
        floorAndTillRow("open 422") << "open" << floorAndTillAnswer(422, R"({"message":"Already open"})") << open << b
                        << openBody << "fail|Already open";
        // An HTML error page gives the fixed text of the call here, where a merge would report an
        // unreadable answer.
        floorAndTillRow("open 500 HTML") << "open" << html(500) << open << b << openBody
                             << "fail|Failed to open till";
        floorAndTillRow("open message not text") << "open" << floorAndTillAnswer(200, R"({"status":true,"message":5})")
                                     << open << b << openBody << "fail|" + kUnreadable;
        const QString close = "POST /pos/till/close";
        // The third argument of closeTill is std::nullopt and leaves no key; the fourth arrives as
        // discrepancy_reason.
        const QByteArray closeBody
            = R"({"closing_balance":500,"closing_petty_cash":20,"discrepancy_reason":"Short"})";
        // Even with "status": true a 201 fails, unlike for opening the till.
        floorAndTillRow("close 201") << "close" << floorAndTillAnswer(201, R"({"status":true})") << close << b << closeBody
                         << "fail|Failed to close till";
        floorAndTillRow("close 201 message") << "close" << floorAndTillAnswer(201, R"({"message":"No"})") << close << b
                                 << closeBody << "fail|No";
        floorAndTillRow("close 200") << "close" << floorAndTillAnswer(200, R"({"status":true,"data":{"id":1}})") << close << b
                         << closeBody << R"(ok||{"id":1})";
        const QString petty = "POST /pos/till/petty-cash";
        const QByteArray pettyBody = R"({"type":"out","amount":50,"reason":"Milk"})";
        // The message "Recorded" is not part of a petty cash result, so success shows nothing
        // after the bar.
        floorAndTillRow("petty cash 201") << "petty"
                              << floorAndTillAnswer(201, R"({"status":true,"message":"Recorded","data":{}})")
                              << petty << b << pettyBody << "ok|";
        // A missing status flag counts as not true. No text is given either, neither the answer's
        // message nor the fallback seen at 400.
        floorAndTillRow("petty cash status missing") << "petty" << floorAndTillAnswer(200, R"({"message":"Recorded"})")
                                         << petty << b << pettyBody << "fail|";
        floorAndTillRow("petty cash 400") << "petty" << floorAndTillAnswer(400, "{}") << petty << b << pettyBody
                              << "fail|Failed to record petty cash";
    }
    void tillCalls() { checkCall(fake(), api, calls); }

    // Not marked as a connectivity failure, also after a time-out.
    void tillWaitsFifteenSeconds_data()
    {
        QTest::addColumn<QString>("op");
        for (const char* op : { "current", "open", "close", "petty" })
            QTest::newRow(op) << op;
    }
    void tillWaitsFifteenSeconds()
    {
        QFETCH(QString, op);
        // All four till calls share the limit of 15000 ms, and the expected text is the time-out
        // wording alone.
        checkTimeLimit(fake(), api, *clock, calls[op], 15000, "fail|" + kFloorAndTillTimeout);
    }

    void noNetwork_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("result");
        // Just the part before the first bar is compared below: "fail|Cannot reach..." is cut to
        // "fail", and "false" has no bar and stays whole.
        const QString refused = "Cannot reach server. Please check your internet connection.";
        QTest::newRow("tables") << "tables" << "fail|" + refused + "|null";
        QTest::newRow("merge") << "merge" << "fail|" + refused + "|null";
        QTest::newRow("status") << "status" << "false";
        QTest::newRow("till") << "open" << "fail|" + refused;
    }
    void noNetwork()
    {
        QFETCH(QString, op);
        QFETCH(QString, result);
        // Closed only now, after init has started the rig and set up the store, so the call itself
        // is what meets the closed port.
        rig.closePort();
        const QString got = QCoro::waitFor(calls[op](api));
        // The words differ by how the socket failed; never a connectivity mark.
        QVERIFY2(got.startsWith(result.section(QLatin1Char('|'), 0, 0)), qPrintable(got));
        QVERIFY(!got.contains("connectivity"));
        QVERIFY(!got.startsWith("ok"));
    }

    // Calls the API directly because the text form used elsewhere does not show the parts of
    // interest: requestError is set, and httpStatus is 0 because no HTTP answer came.
    void appointmentNetworkFailureIsRaised()
    {
        rig.closePort();
        const auto outcome = QCoro::waitFor(api.fetchAppointments("2025-03-01", "2025-03-02"));
        QVERIFY(!outcome);
        QVERIFY(outcome.requestError.has_value());
        QCOMPARE(outcome.httpStatus, 0);
    }
};

// Creates a QCoreApplication, which gives the network code its event loop without needing a
// display. The moc file is included because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestFloorAndTill)
#include "tst_floor_and_till.moc"
