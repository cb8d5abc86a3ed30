/*
 * Runs the bookings code from the JSON record up to the drawn screen, against a fake back office
 * and a clock that moves only when a test advances it. Rows built by the helpers go out through
 * fake routes, come back through AppointmentsController, and are checked there, in
 * AppointmentsScreenController or in the loaded QML. Nearly all results are compared as short
 * strings, so a table row shows its whole expectation. The clock and the fake are made anew around
 * each test case, and all dates are relative to noon on 2025-03-07. Waits on network answers use
 * the QTRY macros, while delays in the code under test pass by advancing the clock.
 */
#include "AppConfig.h"
#include "AppointmentsController.h"
#include "AppointmentsScreenController.h"
#include "BackOfficeRig.h"
#include "BookingFormat.h"
#include "BookingLayout.h"
#include "DrawnContrast.h"
#include "QmlScreenHarness.h"
#include "ServiceRegistry.h"
#include "ScreenTheme.h"
#include "Settings.h"
#include "TC.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <QCoro/QCoroTask>

namespace {

// Text that does not parse gives an empty object and no error here, so a slip in a test row's JSON
// shows up only later, as a failed comparison.
QJsonObject bookingsJson(const QByteArray& text)
{
    return QJsonDocument::fromJson(text).object();
}

// The rows go under "data", the key the list and search answers are read from. With held set, the
// fake keeps the answer back until releaseHeld, which lets a test act while a load is still under
// way.
FakeResponse bookingsAnswer(const QJsonArray& rows, bool held = false)
{
    FakeResponse r = FakeResponse::json({ { "data", rows } });
    r.held = held;
    return r;
}

// The type is dine_in, so these rows are reservations unless a test replaces it. That matters for
// the sheet: a waiting reservation offers Seat, where an appointment offers Start & Open in POS.
// No time is set, so a test that needs a drawn block must insert reserved_time itself.
QJsonObject bookingRow(qint64 id, const QString& day, const QString& status = "confirmed")
{
    return { { "id", id }, { "reserved_date", day }, { "status", status },
        { "reservation_type", "dine_in" }, { "customer_name", QStringLiteral("Guest %1").arg(id) } };
}

// One booking as the tests compare it.
QString bookingSummary(const AppointmentModel& b)
{
    // The order is id, code, type as sent, kind as judged, status, guests, date, time, table id,
    // table name, stylist, number of services, customer id. A dash marks an absent optional value,
    // while an empty field is an empty string. A booking with only id 3 therefore reads
    // "3||appointment|appointment|confirmed|0||-|-|-|-|0|-".
    return QStringList { QString::number(b.id), b.confirmationCode, b.reservationType,
        b.isAppointment() ? "appointment" : "reservation", b.status,
        QString::number(b.guestCount), b.reservedDate, b.reservedTime.value_or("-"),
        b.diningTableId ? QString::number(*b.diningTableId) : "-", b.diningTableName.value_or("-"),
        b.stylist ? b.stylist->name : "-", QString::number(b.services.size()),
        b.customer ? QString::number(b.customer->id) : "-" }
        .join('|');
}

// The result of fromJson is dereferenced unchecked, so the arguments must make a readable booking.
AppointmentModel timedBooking(qint64 id, const QString& start, const QString& end = {})
{
    QJsonObject json { { "id", id }, { "reserved_time", start } };
    // Without an end the key is left out altogether rather than sent empty, which is the case
    // where the layout falls back to 30 minutes.
    if (!end.isEmpty())
        json.insert("end_time", end);
    return *AppointmentModel::fromJson(json);
}

// Label, target status and colour are joined into one string per action, in the order of the
// sheet. The colour is written in hex with alpha first, as in "Seat=seated:FF8E24AA".
QStringList bookingSheetLabels(const AppointmentModel& booking)
{
    QStringList out;
    for (const auto& a : AppointmentsScreenController::actionsFor(booking))
        out << QStringLiteral("%1=%2:%3").arg(a.label, a.status, QString::number(a.color, 16).toUpper());
    return out;
}

// Only the texts are kept, in display order, so a row that is missing, added or moved changes the
// list.
QStringList bookingRowTexts(const AppointmentModel& booking)
{
    QStringList out;
    for (const QVariant& row : AppointmentsScreenController::detailRows(booking))
        out << row.toMap().value("text").toString();
    return out;
}

// A reload of the floor that does not end within the test.
QCoro::Task<> bookingsFloorNeverLoads()
{
    // The sleep is on the shared clock, which is the manual one during a test. It ends once a test
    // has advanced that clock by an hour, so the coroutine can still be finished before the test
    // returns.
    co_await Clock::instance().sleep(3600 * 1000);
}

} // namespace

// Lets the list be a column type in dayLayout_data and be fetched by QFETCH. The macro specialises
// a template of Qt, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<AppointmentModel>)

// The bookings of the calendar: the record read from the back office, the
// controller's loads, searches and status changes against a fake back
// office on the manual clock, and the calendar's texts and geometry.
class TestBookings : public QObject {
    Q_OBJECT
    BackOfficeRig rig;
    // Owned here, while Clock::setInstance is given only the bare pointer. The object must
    // therefore outlive everything that asks Clock::instance() for the time.
    std::unique_ptr<ManualClock> clock;

    // Builds the list anew at each call, so a QTRY_COMPARE on its size sees requests that arrive
    // while it waits.
    QList<RecordedRequest> loads() const { return rig.fake->requestsTo("/admin/appointments"); }
    // Runs the event loop until the task has finished, so the lines after it see the final state.
    // It suits answers that are not held; with a held answer the wait would block the very line
    // that releases it.
    static void run(QCoro::Task<>&& task) { QCoro::waitFor(std::move(task)); }

private slots:
    // The style of Qt Quick Controls is fixed once the first QML using it is loaded, so it is
    // chosen here, before any test loads a screen.
    void initTestCase() { QmlScreenHarness::useMaterialStyle(); }

    // Runs before each test and each data row, so no route, recorded request or clock time carries
    // over from one to the next. Noon on 2025-03-07 is the "today" behind the expected query
    // dates, the limits of the date picker and the Today button.
    void init()
    {
        QVERIFY(rig.start(QStringLiteral("k")));
        clock = std::make_unique<ManualClock>(QDateTime(QDate(2025, 3, 7), QTime(12, 0)));
        Clock::setInstance(clock.get());
    }
    // The clock is freed last, so the pointer set in init stays valid while the registry and the
    // rig are taken down.
    void cleanup()
    {
        ServiceRegistry::instance().reset();
        rig.stop();
        clock.reset();
    }

    // Each row pairs raw JSON with the summary it must give, or "fail" where fromJson must return
    // nothing. The rows mark the line between lenient and strict: a fractional guest count is cut,
    // a numeric table name becomes text and a table that is not a map is ignored, but a wrong type
    // for the id, code or advance rejects the whole booking.
    void readsABooking_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("only an id") << QByteArray(R"({"id":3})")
                                    << "3||appointment|appointment|confirmed|0||-|-|-|-|0|-";
        // The kind is decided by a comparison that heeds case. "Appointment" is kept as the type
        // but does not equal "appointment", so the booking counts as a reservation.
        QTest::newRow("capital A is a reservation")
            << QByteArray(R"({"id":3,"reservation_type":"Appointment"})")
            << "3||Appointment|reservation|confirmed|0||-|-|-|-|0|-";
        // 2.7 guests become 2, not 3. The table id 4.0 reads as 4 and the number 12 as the name
        // "12", so all of these load without failing the record.
        QTest::newRow("guest count cut, table read") << QByteArray(
            R"({"id":3,"guest_count":2.7,"dining_table":{"id":4.0,"name":12},"reserved_time":"19:30"})")
                                                     << "3||appointment|appointment|confirmed|2||19:30|4|12|-|0|-";
        QTest::newRow("table as text") << QByteArray(R"({"id":3,"dining_table":"T4"})")
                                       << "3||appointment|appointment|confirmed|0||-|-|-|-|0|-";
        QTest::newRow("stylist, services, customer") << QByteArray(
            R"({"id":3,"confirmation_code":"AB12","stylist":{"id":2,"name":"Mira","profile_photo_url":null},
                "services":[{"id":11,"name":"Cut"},{"id":12,"name":"Wash"}],"customer":{"id":9,"name":"Priya"}})")
                                                     << "3|AB12|appointment|appointment|confirmed|0||-|-|-|Mira|2|9";
        // A customer whose id is 0 is read as no customer at all, hence the dash in the last
        // field.
        QTest::newRow("customer id 0") << QByteArray(R"({"id":3,"customer":{"id":0}})")
                                       << "3||appointment|appointment|confirmed|0||-|-|-|-|0|-";
        QTest::newRow("numeric code") << QByteArray(R"({"id":3,"confirmation_code":77})") << "fail";
        QTest::newRow("id as text") << QByteArray(R"({"id":"3"})") << "fail";
        QTest::newRow("stylist without name") << QByteArray(R"({"id":3,"stylist":{"id":2}})") << "fail";
        QTest::newRow("services not maps") << QByteArray(R"({"id":3,"services":[4]})") << "fail";
        QTest::newRow("advance as text") << QByteArray(R"({"id":3,"advance_paid":"150"})") << "fail";
        // 1e300 is valid JSON but fits no integer type, and converting it unchecked would be
        // undefined behaviour in C++. The record is refused instead of cut as 2.7 is.
        QTest::newRow("guest count beyond an integer")
            << QByteArray(R"({"id":3,"guest_count":1e300})") << "fail";
        QTest::newRow("table id beyond an integer")
            << QByteArray(R"({"id":3,"dining_table":{"id":-1e300}})") << "fail";
    }
    // A readable booking is checked twice: as first read, and again after going through toJson and
    // fromJson. A field that toJson forgets or writes in another form fails the second comparison
    // even when the first one passes.
    void readsABooking()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        const auto booking = AppointmentModel::fromJson(bookingsJson(json));
        QCOMPARE(booking ? bookingSummary(*booking) : QStringLiteral("fail"), expected);
        if (booking) // what the floor is handed reads back the same
            QCOMPARE(bookingSummary(*AppointmentModel::fromJson(booking->toJson())), expected);
    }

    // The notes argument is optional, and leaving it out means "keep what is there", not "clear
    // it". The last two checks fix that a no-show counts as cancelled, while a completed booking
    // does not.
    void statusCopyKeepsOrReplacesNotes()
    {
        const auto booking = AppointmentModel::fromJson(bookingsJson(R"({"id":3,"staff_notes":"old"})"));
        QCOMPARE(booking->copyWithStatus("no_show").staffNotes, std::optional<QString>("old"));
        QCOMPARE(booking->copyWithStatus("seated", QString("window")).staffNotes,
            std::optional<QString>("window"));
        QVERIFY(booking->copyWithStatus("no_show").isCancelled());
        QVERIFY(!booking->copyWithStatus("completed").isCancelled());
    }

    // One load covers the selected day and the three after it, both ends included, so 2025-03-07
    // asks up to 2025-03-10. The grouping holds entries only for days that have bookings: three
    // bookings on two dates give two groups, not four.
    void loadsFourDaysGroupedAndCounted()
    {
        rig.fake->on("GET", "/admin/appointments",
            bookingsAnswer({ bookingRow(1, "2025-03-07"), bookingRow(2, "2025-03-08", "seated"),
                bookingRow(3, "2025-03-07", "in_progress") }));
        AppointmentsController bookings;
        run(bookings.fetchAppointments());
        QCOMPARE(loads().size(), 1);
        QCOMPARE(loads()[0].query.toString(), QStringLiteral("date_from=2025-03-07&date_to=2025-03-10"));
        QCOMPARE(bookings.error(), QString());
        QCOMPARE(bookings.byDate().size(), 2);
        QCOMPARE(bookings.byDate()[0].first, QStringLiteral("2025-03-07"));
        QCOMPARE(bookings.byDate()[0].second.size(), 2);
        const QVariantMap counts = bookings.statusCountsForQml();
        // The three bookings have three different statuses, which with the total would make four
        // entries. Eight shows that statuses without a booking have entries as well.
        QCOMPARE(counts.size(), 8);
        QCOMPARE(counts.value("total").toInt(), 3);
        QCOMPARE(counts.value("seated").toInt(), 1);
        QCOMPARE(counts.value("no_show").toInt(), 0);

        // One unreadable booking is left out (and logged); the others show.
        rig.fake->on("GET", "/admin/appointments",
            bookingsAnswer({ bookingRow(4, "2025-03-07"),
                QJsonObject { { "id", 5 }, { "confirmation_code", 77 } } }));
        // The message is expected, not just silenced: QtTest fails the test if it never comes. The
        // index counts from zero, so data[1] is the second row, the one with the numeric code.
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(R"(^\[ApiService\] \[fetchAppointments\] Skipping unreadable entry "data\[1\]")"));
        run(bookings.fetchAppointments());
        QCOMPARE(bookings.error(), QString());
        QCOMPARE(bookings.appointments().size(), 1);
        QCOMPARE(bookings.appointments().first().id, 4);
        QVERIFY(!bookings.isLoading());
    }

    // Three reloads asked for during a running load are folded into a single follow-up, giving two
    // requests and not four. Both answers are held, because the route keeps its held flag, so each
    // needs its own release.
    void callsDuringALoadGiveOneMoreLoad()
    {
        rig.fake->on("GET", "/admin/appointments", bookingsAnswer({ bookingRow(1, "2025-03-07") }, true));
        AppointmentsController bookings;
        bookings.reload();
        QTRY_COMPARE(loads().size(), 1);
        bookings.reload();
        bookings.reload();
        bookings.reload();
        rig.fake->releaseHeld();
        QTRY_COMPARE(loads().size(), 2);
        rig.fake->releaseHeld();
        QTRY_VERIFY(!bookings.isLoading());
        QCOMPARE(loads().size(), 2);
    }

    // The day is changed while the first answer is held. When that answer arrives it belongs to
    // 2025-03-07, no longer the selected day, so it must not be shown even briefly; a load for
    // 2025-03-08 follows. The booking's id tells which answer was used: 1 for the old day, 2 for
    // the new.
    void anAnswerForADayLeftBehindIsDropped()
    {
        rig.fake->on("GET", "/admin/appointments", [](const RecordedRequest& r) {
            return bookingsAnswer({ bookingRow(r.query.queryItemValue("date_from") == "2025-03-07" ? 1 : 2,
                                      r.query.queryItemValue("date_from")) },
                true);
        });
        AppointmentsController bookings;
        QSignalSpy changed(&bookings, &AppointmentsController::appointmentsChanged);
        bookings.reload();
        QTRY_COMPARE(loads().size(), 1);
        bookings.stepDays(1);
        rig.fake->releaseHeld();
        QTRY_COMPARE(loads().size(), 2);
        QCOMPARE(loads()[1].query.queryItemValue("date_from"), QStringLiteral("2025-03-08"));
        // The signal has not fired although the first answer is already in. Checking only the
        // final list would miss a short flash of the wrong day's bookings.
        QCOMPARE(changed.count(), 0);
        rig.fake->releaseHeld();
        QTRY_VERIFY(!bookings.isLoading());
        QCOMPARE(bookings.appointments().size(), 1);
        QCOMPARE(bookings.appointments()[0].id, 2);
    }

    // The length is judged after trimming: " a " is three characters long but leaves one, so
    // nothing is sent, while " ab " is sent as "ab".
    void searchSendsTrimmedTextsOfTwoOrMore()
    {
        rig.fake->on("GET", "/admin/appointments/search", bookingsAnswer({ bookingRow(8, "2025-04-01") }));
        AppointmentsController bookings;
        run(bookings.search(" a "));
        QVERIFY(rig.fake->requestsTo("/admin/appointments/search").isEmpty());
        QVERIFY(bookings.searchResults().isEmpty());
        run(bookings.search(" ab "));
        QCOMPARE(rig.fake->requestsTo("/admin/appointments/search").size(), 1);
        QCOMPARE(rig.fake->requestsTo("/admin/appointments/search")[0].query.queryItemValue("q"),
            QStringLiteral("ab"));
        QCOMPARE(bookings.searchResults().size(), 1);
        rig.fake->on("GET", "/admin/appointments/search", FakeResponse::failure(500, "down"));
        // The earlier search left one result. A failed search empties the list, so old hits do not
        // stand under a query that got no answer, and the searching flag is cleared on this path
        // too.
        run(bookings.search("ab"));
        QVERIFY(bookings.searchResults().isEmpty());
        QVERIFY(!bookings.isSearching());
    }

    // Of the answers tried only 200 counts as accepted; 201 is refused although it is a success in
    // HTTP. In the last row booking 99 is not among those loaded: the change is sent and accepted,
    // and the loaded booking 5 stays as it was.
    void statusChange_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<int>("answerStatus");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("localStatus");
        QTest::newRow("loaded, accepted") << qint64(5) << 200 << true << "seated";
        QTest::newRow("loaded, 201 is a refusal") << qint64(5) << 201 << false << "confirmed";
        QTest::newRow("loaded, refused") << qint64(5) << 500 << false << "confirmed";
        QTest::newRow("not loaded") << qint64(99) << 200 << true << "confirmed";
    }
    // The status is checked in the flat list, in the grouping by day and in the counts, since a
    // change must reach all three. The list route still answers "confirmed", so "seated" can only
    // come from the local update and not from a reload.
    void statusChange()
    {
        QFETCH(qint64, id);
        QFETCH(int, answerStatus);
        QFETCH(bool, accepted);
        QFETCH(QString, localStatus);
        rig.fake->on("GET", "/admin/appointments", bookingsAnswer({ bookingRow(5, "2025-03-07") }));
        rig.fake->on("PATCH", "/admin/appointments/{id}/status", FakeResponse::json({}, answerStatus));
        AppointmentsController bookings;
        run(bookings.fetchAppointments());
        const bool answer = QCoro::waitFor(bookings.updateStatus(id, "seated", QString("window")));
        QCOMPARE(answer, accepted);
        const auto sent = rig.fake->requestsTo(QStringLiteral("/admin/appointments/%1/status").arg(id));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].body, QByteArray(R"({"status":"seated","staff_notes":"window"})"));
        QCOMPARE(bookings.appointments()[0].status, localStatus);
        QCOMPARE(bookings.byDate()[0].second[0].status, localStatus);
        QCOMPARE(bookings.statusCountsForQml().value("seated").toInt(), localStatus == "seated" ? 1 : 0);
    }

    // The texts are computed while the table is built, so the test function only compares them.
    // The time cases cover both ends of the 12-hour clock: hour 0 becomes 12 AM and hour 12 stays
    // 12 PM. Text without a colon comes back unchanged.
    void texts_data()
    {
        QTest::addColumn<QString>("got");
        QTest::addColumn<QString>("expected");
        using namespace BookingFormat;
        QTest::newRow("afternoon") << fmtTime(QString("14:05:00")) << "2:05 PM";
        QTest::newRow("after midnight") << fmtTime(QString("00:30")) << "12:30 AM";
        QTest::newRow("noon") << fmtTime(QString("12:00")) << "12:00 PM";
        // Only the hour is read as a number. The minutes are passed on as text and not padded, so
        // "9:5" gives "9:5 AM".
        QTest::newRow("minutes as sent") << fmtTime(QString("9:5")) << "9:5 AM";
        QTest::newRow("no colon") << fmtTime(QString("7")) << "7";
        QTest::newRow("empty") << fmtTime(QString()) << "";
        // The label spans four days, the given one and three more: 30 January runs to 2 February.
        // The month is written twice only when the two ends differ.
        QTest::newRow("across months") << dateRangeLabel(QDate(2025, 1, 30)) << "Thu 30 \u2013 Sun 2 Jan \u2013 Feb 2025";
        QTest::newRow("one month") << dateRangeLabel(QDate(2025, 3, 3)) << "Mon 3 \u2013 Thu 6 Mar 2025";
        QTest::newRow("across a year") << dateRangeLabel(QDate(2025, 12, 30)) << "Tue 30 \u2013 Fri 2 Dec \u2013 Jan 2025";
        QTest::newRow("short date") << formatDateShort("2025-03-07") << "7 Mar";
        QTest::newRow("short date unread") << formatDateShort("soon") << "soon";
        QTest::newRow("hour 7") << hourLabel(7) << "7 AM";
        QTest::newRow("hour 12") << hourLabel(12) << "12 PM";
        QTest::newRow("hour 22") << hourLabel(22) << "10 PM";
        QTest::newRow("day text") << dayText(QDate(2025, 3, 7)) << "2025-03-07";
    }
    void texts()
    {
        QFETCH(QString, got);
        QFETCH(QString, expected);
        QCOMPARE(got, expected);
    }

    // The numbers follow from 80 px an hour starting at 07:00. The top is the offset plus 1, and
    // the height is the duration less 2. Of the 404 px day, 400 are shared among the columns, and
    // each block is 2 px narrower than its share: 398 for one column, 198 for two.
    void dayLayout_data()
    {
        QTest::addColumn<QList<AppointmentModel>>("day");
        // Per drawn booking: id, column/columns, x, top, width, drawn height
        // on a 404 px day; "-" when not drawn.
        QTest::addColumn<QStringList>("expected");
        // 09:30 is 2.5 hours after 07:00, so the top is 2.5 * 80 + 1 = 201, and one hour gives 80
        // - 2 = 78 px of height.
        QTest::newRow("one hour at 09:30") << QList { timedBooking(1, "09:30", "10:30") }
                                            << QStringList { "1 0/1 2 201 398 78" };
        QTest::newRow("no end lasts 30 minutes") << QList { timedBooking(1, "10:00") }
                                                 << QStringList { "1 0/1 2 241 398 38" };
        // Booking 2 overlaps both others, but 1 ends at 11:00 just as 3 begins, so 3 takes column
        // 0 again. The three still form one group and share its two columns. The input is out of
        // order on purpose: the result comes sorted by start.
        QTest::newRow("chain of three in two columns")
            << QList { timedBooking(3, "11:00", "12:00"), timedBooking(1, "10:00", "11:00"),
                   timedBooking(2, "10:30", "11:30") }
            << QStringList { "1 0/2 2 241 198 78", "2 1/2 202 281 198 78", "3 0/2 2 321 198 78" };
        // Fifteen minutes would be 20 - 2 = 18 px, but 36 is drawn, so short bookings keep a
        // minimum height. The first block then reaches from 241 to 277, past the second's top at
        // 261, and both still get the full width: grouping goes by times, not by drawn heights.
        QTest::newRow("touching are two groups")
            << QList { timedBooking(1, "10:00", "10:15"), timedBooking(2, "10:15", "10:30") }
            << QStringList { "1 0/1 2 241 398 36", "2 0/1 2 261 398 36" };
        // The booking from 06:30 gets no rectangle, yet it holds column 0 until 08:00. The one at
        // 07:30 therefore sits in column 1 of 2 with half the width.
        QTest::newRow("before 07:00 not drawn but overlaps")
            << QList { timedBooking(1, "06:30", "08:00"), timedBooking(2, "07:30", "08:30") }
            << QStringList { "1 -", "2 1/2 202 41 198 78" };
        // The last start drawn lies before 22:00. A booking at 21:45 starts at 14.75 * 80 + 1 =
        // 1181 and keeps its full 78 px, beyond the 22:00 line at 1200. The one at 22:00 still
        // counts for the columns.
        QTest::newRow("22:00 not drawn, 21:45 reaches below")
            << QList { timedBooking(1, "22:00"), timedBooking(2, "21:45", "22:45") }
            << QStringList { "2 0/2 2 1181 198 78", "1 -" };
        QTest::newRow("no time neither drawn nor placed")
            << QList { *AppointmentModel::fromJson({ { "id", 1 } }) } << QStringList {};
    }
    void dayLayout()
    {
        QFETCH(QList<AppointmentModel>, day);
        QFETCH(QStringList, expected);
        QStringList got;
        // The layout returns placements in its own order, and p.index leads back to the booking in
        // the list passed in. blockRect gives nothing for a booking that has a column but is not
        // drawn, which is written as "-".
        for (const BookingLayout::Placed& p : BookingLayout::layout(day)) {
            const auto rect = BookingLayout::blockRect(day[p.index], p, 0, 404);
            got << (rect ? QStringLiteral("%1 %2/%3 %4 %5 %6 %7")
                               .arg(day[p.index].id)
                               .arg(p.column)
                               .arg(p.columns)
                               .arg(rect->x())
                               .arg(rect->y())
                               .arg(rect->width())
                               .arg(rect->height())
                         : QStringLiteral("%1 -").arg(day[p.index].id));
        }
        QCOMPARE(got, expected);
    }

    // The screen: typing debounced to one search, the no-show shortcut, the
    // click that opens one sheet, and the sheet's actions.
    void screenSearchesOnceAfterTyping()
    {
        // The answer carries the query in capitals as its confirmation code. The code shown in the
        // no-show prompt thus proves which search the row came from.
        rig.fake->on("GET", "/admin/appointments/search", [](const RecordedRequest& r) {
            QJsonObject row = bookingRow(8, "2025-04-01", "waiting");
            row.insert("confirmation_code", r.query.queryItemValue("q").toUpper());
            return bookingsAnswer({ row });
        });
        rig.fake->on("PATCH", "/admin/appointments/{id}/status", FakeResponse::json({}));
        AppointmentsController bookings;
        AppointmentsScreenController screen(bookings, {});
        screen.enterSearch();
        screen.setSearchText("a");
        QVERIFY(!screen.showSearchPanel());
        // 200 ms pass before the second letter. If typing did not restart the delay, the search
        // would go out 150 ms after "ab", inside the 349 ms step below, and the empty check would
        // fail.
        clock->advance(200);
        screen.setSearchText("ab");
        QVERIFY(screen.showSearchPanel());
        clock->advance(349);
        QVERIFY(rig.fake->requestsTo("/admin/appointments/search").isEmpty());
        clock->advance(1);
        QTRY_COMPARE(screen.searchRows().size(), 1);
        QCOMPARE(rig.fake->requestsTo("/admin/appointments/search").size(), 1);
        QCOMPARE(rig.fake->requestsTo("/admin/appointments/search")[0].query.queryItemValue("q"), QStringLiteral("ab"));
        QVERIFY(screen.searchRows()[0].toMap().value("canNoShow").toBool());

        // Booking 8 is known from the search results alone, so the prompt must find it there and
        // not in the calendar. Confirming sends the status without a staff_notes key and then
        // repeats the search, which is the second request counted below.
        screen.askNoShow(8);
        QCOMPARE(screen.noShowPrompt().value("code").toString(), QStringLiteral("AB"));
        screen.confirmNoShow();
        QVERIFY(screen.noShowPrompt().isEmpty());
        QTRY_COMPARE(rig.fake->requestsTo("/admin/appointments/search").size(), 2);
        QCOMPARE(rig.fake->requestsTo("/admin/appointments/8/status")[0].body, QByteArray(R"({"status":"no_show"})"));
    }

    // The search panel is kept by booking: a letter typed remakes no row, the
    // next answer keeps the rows of the bookings it finds again, and a
    // no-show changes its own row in place.
    void searchPanelKeepsTheRowsThatStay()
    {
        // Collects the ids that were marked as no-shows, one after another in a single string. The
        // substring test in the search route works because the ids here are single digits; with
        // longer ids "12" would also match 1 and 2.
        QString noShows;
        rig.fake->on("GET", "/admin/appointments", bookingsAnswer({}));
        rig.fake->on("GET", "/admin/appointments/search", [&noShows](const RecordedRequest& r) {
            // "gu" finds bookings 1 and 2, and any other text finds 2 and 3. Booking 2 is the one
            // in both answers, so its row is the one that has to survive.
            const QString q = r.query.queryItemValue("q");
            QJsonArray rows;
            for (qint64 id : q == "gu" ? QList<qint64> { 1, 2 } : QList<qint64> { 2, 3 })
                rows.append(bookingRow(id, "2025-03-07", noShows.contains(QString::number(id)) ? "no_show" : "confirmed"));
            return bookingsAnswer(rows);
        });
        rig.fake->on("PATCH", "/admin/appointments/{id}/status", [&noShows](const RecordedRequest& r) {
            noShows += r.pathParams.value("id");
            return FakeResponse::json({});
        });
        AppointmentsController bookings;
        AppointmentsScreenController screen(bookings, {});
        // Declared after the controllers, so it is destroyed before them and the QML never
        // outlives the object it is bound to.
        QmlScreenHarness harness;
        QVERIFY(harness.load(QUrl("qrc:/Brelvo/Tables/qml/AppointmentsScreen.qml"),
            { { "controller", QVariant::fromValue(&screen) } }));
        QTRY_VERIFY(!bookings.isLoading());
        screen.enterSearch();
        screen.setSearchText("gu");
        clock->advance(AppointmentsScreenController::kSearchDelayMs);
        QTRY_COMPARE(screen.searchRows().size(), 2);
        harness.settle();
        // QPointer turns null when its item is deleted. That makes the later "!first" a real check
        // that the row is gone, and avoids comparing with an address a new item may have taken
        // over.
        const QPointer<QQuickItem> first = harness.findInWindow("searchRow:1");
        const QPointer<QQuickItem> second = harness.findInWindow("searchRow:2");
        QVERIFY(first && second && second->isVisible());

        // No time is advanced after this letter, so the search has not gone out yet. The rows of
        // the previous answer must remain on screen as the same items.
        screen.setSearchText("gue");
        harness.settle();
        QCOMPARE(harness.findInWindow("searchRow:1"), first.data());
        QCOMPARE(harness.findInWindow("searchRow:2"), second.data());
        clock->advance(AppointmentsScreenController::kSearchDelayMs);
        QTRY_VERIFY(!bookings.isSearching());
        harness.settle();
        QCOMPARE(harness.findInWindow("searchRow:2"), second.data());
        // Row 2 was second and is now first, since booking 1 dropped out. The item is moved to
        // index 0 and not rebuilt there.
        QCOMPARE(second->property("index").toInt(), 0);
        QVERIFY(harness.findInWindow("searchRow:3"));
        QTRY_VERIFY(!first);

        // A plain pointer is enough for the button because its row is shown to be the same item
        // before the button is read again.
        QQuickItem* noShow = harness.findInWindow("searchRow:2")->findChild<QQuickItem*>("rowNoShow");
        QVERIFY(noShow && noShow->isVisible());
        screen.askNoShow(2);
        screen.confirmNoShow();
        QTRY_COMPARE(rig.fake->requestsTo("/admin/appointments/search").size(), 3);
        QTRY_VERIFY(!bookings.isSearching());
        harness.settle();
        QCOMPARE(harness.findInWindow("searchRow:2"), second.data());
        QVERIFY(!noShow->isVisible());
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // The limits are counted from the manual clock's today, 2025-03-07, and both are included: the
    // same date a year earlier or later can be picked, one day beyond cannot.
    void pickedDatesStayWithinAYear_data()
    {
        QTest::addColumn<QDate>("picked");
        QTest::addColumn<bool>("moves");
        QTest::newRow("a year back") << QDate(2024, 3, 7) << true;
        QTest::newRow("a day more than a year back") << QDate(2024, 3, 6) << false;
        QTest::newRow("a year ahead") << QDate(2026, 3, 7) << true;
        QTest::newRow("a day more than a year ahead") << QDate(2026, 3, 8) << false;
        QTest::newRow("no date") << QDate() << false;
    }
    // A refused date leaves the selection as it was; it is not moved to the nearest allowed day.
    // An invalid QDate takes the same path.
    void pickedDatesStayWithinAYear()
    {
        QFETCH(QDate, picked);
        QFETCH(bool, moves);
        rig.fake->on("GET", "/admin/appointments", bookingsAnswer({}));
        AppointmentsController bookings;
        AppointmentsScreenController screen(bookings, {});
        QCOMPARE(screen.firstPickableDate().date(), QDate(2024, 3, 7));
        QCOMPARE(screen.lastPickableDate().date(), QDate(2026, 3, 7));
        const QDate before = bookings.selectedDate().date();
        screen.pickDate(picked);
        QCOMPARE(screen.isPickable(picked), moves);
        QCOMPARE(bookings.selectedDate().date(), moves ? picked : before);
    }

    // The rows sit on both sides of two limits. 699 ms and 11.9 px still make a click, while
    // exactly 700 ms or exactly 12 px do not, and either one alone is enough to refuse it.
    void clickOpensOneSheet_data()
    {
        QTest::addColumn<qint64>("heldMs");
        QTest::addColumn<double>("moved");
        QTest::addColumn<bool>("opens");
        QTest::newRow("short and still") << qint64(699) << 11.9 << true;
        QTest::newRow("held 700 ms") << qint64(700) << 0.0 << false;
        QTest::newRow("moved 12 px") << qint64(100) << 12.0 << false;
    }
    // The press goes to the screen controller as plain coordinates, with no QML loaded. The day
    // width has to be set first, since the controller needs it to work out which block lies under
    // the point.
    void clickOpensOneSheet()
    {
        QFETCH(qint64, heldMs);
        QFETCH(double, moved);
        QFETCH(bool, opens);
        QJsonObject first = bookingRow(1, "2025-03-07");
        first.insert("reserved_time", "09:30");
        first.insert("end_time", "10:30");
        QJsonObject second = bookingRow(2, "2025-03-07");
        second.insert("reserved_time", "12:00");
        rig.fake->on("GET", "/admin/appointments", bookingsAnswer({ first, second }));
        AppointmentsController bookings;
        AppointmentsScreenController screen(bookings, {});
        screen.setDayWidth(300);
        run(bookings.fetchAppointments());
        QCOMPARE(screen.blocks().size(), 2);
        // The booking from 09:30 to 10:30 covers y 201 to 279 in the first 300 px wide day, so
        // (50, 220) is inside it. The one at 12:00 starts at 401, well clear of the point.
        screen.pointerDown(50, 220);
        clock->advance(heldMs);
        screen.pointerUp(50 + moved, 220, true);
        QCOMPARE(screen.sheetOpen(), opens);
        if (!opens)
            return;
        QCOMPARE(screen.sheet().value("id").toLongLong(), 1);
        // While a sheet is open a second request is ignored and does not replace the first.
        // Booking 2 can be shown only after closeSheet.
        screen.showDetail(2); // one sheet at a time
        QCOMPARE(screen.sheet().value("id").toLongLong(), 1);
        screen.closeSheet();
        screen.showDetail(2);
        QCOMPARE(screen.sheet().value("id").toLongLong(), 2);
    }

    // Confirmed and waiting bookings get a starting action in front and No Show at the end. Seated
    // and in-progress ones keep Complete and Cancel alone, and completed or unknown statuses offer
    // nothing. The order matters because the sheet runs its actions by index.
    void sheetActions_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("actions");
        const QStringList tail { "Complete=completed:FF43A047", "Cancel=cancelled:FFE53935" };
        QTest::newRow("confirmed appointment")
            << QByteArray(R"({"id":1})")
            << QStringList { "Start & Open in POS=in_progress:FF8E24AA" } + tail + QStringList { "No Show=no_show:FF9E9E9E" };
        QTest::newRow("waiting reservation")
            << QByteArray(R"({"id":1,"reservation_type":"dine_in","status":"waiting"})")
            << QStringList { "Seat=seated:FF8E24AA" } + tail + QStringList { "No Show=no_show:FF9E9E9E" };
        QTest::newRow("seated") << QByteArray(R"({"id":1,"reservation_type":"dine_in","status":"seated"})") << tail;
        QTest::newRow("in progress") << QByteArray(R"({"id":1,"status":"in_progress"})") << tail;
        QTest::newRow("completed") << QByteArray(R"({"id":1,"status":"completed"})") << QStringList {};
        QTest::newRow("unknown word") << QByteArray(R"({"id":1,"status":"late"})") << QStringList {};
    }
    void sheetActions()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, actions);
        QCOMPARE(bookingSheetLabels(*AppointmentModel::fromJson(bookingsJson(json))), actions);
    }

    // The rows come in a fixed order: phone, times, table, guests, occasion, advance, notes.
    // Missing values give no row, except the phone, which leaves an empty first text. Underscores
    // in the occasion become spaces, one guest is written in the singular, and 1250.6 is rounded
    // to 1251.
    void sheetRows_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("symbol"); // the outlet's; empty: none configured
        QTest::newRow("reservation") << QByteArray(
            R"({"id":1,"reservation_type":"dine_in","customer_phone":"98450","reserved_time":"19:30","end_time":"21:00",
                "dining_table":{"id":4,"name":12},"guest_count":1,"occasion":"birthday_party","advance_paid":1250.6,
                "staff_notes":"window"})")
                                     << QStringList { "98450", "7:30 PM – 9:00 PM", "Table 12", "1 guest",
                                            "birthday party", "₹1251 advance paid", "window" }
                                     << QString();
        QTest::newRow("advance in a dollar outlet")
            << QByteArray(R"({"id":1,"reservation_type":"dine_in","customer_phone":"98450","reserved_time":"19:30",
                "end_time":"21:00","dining_table":{"id":4,"name":12},"guest_count":1,"advance_paid":40})")
            << QStringList { "98450", "7:30 PM – 9:00 PM", "Table 12", "1 guest", "$40 advance paid" }
            << QStringLiteral("$");
        // The record does carry a table and three guests, but an appointment shows its stylist and
        // services instead. An advance of 0 gives no row, and neither do the absent times.
        QTest::newRow("appointment keeps no table or guests") << QByteArray(
            R"({"id":1,"guest_count":3,"dining_table":{"id":4,"name":"T4"},"stylist":{"id":2,"name":"Mira"},
                "services":[{"id":11,"name":"Cut"},{"id":12,"name":"Wash"}],"advance_paid":0})")
                                                              << QStringList { "", "Mira", "Cut, Wash" } << QString();
    }
    void sheetRows()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, rows);
        QFETCH(QString, symbol);
        // Company settings are global. QCOMPARE returns from the function when it fails, so the
        // reset sits in a guard that runs on that path too; otherwise a dollar sign could leak
        // into later rows.
        const auto restore = qScopeGuard([] { AppConfig::resetCompanySettings(); });
        if (!symbol.isEmpty()) {
            Settings outlet;
            outlet.currencySymbol = symbol;
            AppConfig::initializeSettings(outlet);
        }
        QCOMPARE(bookingRowTexts(*AppointmentModel::fromJson(bookingsJson(json))), rows);
    }

    // Seating a guest must lead to the floor plan even if the floor's reload hangs. The test first
    // has the back office refuse the change, then accept it, and then moves the clock to the exact
    // millisecond at which the route opens.
    void seatOpensTheFloorEvenWhenItCannotLoad()
    {
        QJsonObject row = bookingRow(5, "2025-03-07");
        row.insert("reserved_time", "19:30");
        rig.fake->on("GET", "/admin/appointments", bookingsAnswer({ row }));
        // The route reads this variable at each request, so changing it later turns the refusal
        // into an acceptance without registering the route again.
        int status = 500;
        rig.fake->on("PATCH", "/admin/appointments/{id}/status",
            [&status](const RecordedRequest&) { return FakeResponse::json({}, status); });
        AppointmentsController bookings;
        QVariantList opened;
        AppointmentsScreenController::Peers peers;
        // Stands in for the floor's own reload with one that is still pending when the route
        // should open, so opening cannot depend on it finishing.
        peers.reloadFloor = &bookingsFloorNeverLoads;
        peers.openRoute = [&](const QString& route, const QVariantMap& arguments) {
            opened << QVariantMap { { "route", route }, { "arguments", arguments } };
        };
        AppointmentsScreenController screen(bookings, peers);
        run(bookings.fetchAppointments());
        screen.showDetail(5);

        // Refused: the sheet stays with its buttons; nothing opens.
        QCOMPARE(QCoro::waitFor(screen.runSheetAction(0, "  ")), false);
        QVERIFY(screen.sheetOpen());
        QVERIFY(!screen.sheetBusy());
        // Index 0 is Seat, the first action of a confirmed reservation. The note was only blanks,
        // so staff_notes is left out of the body; the later " window " is sent trimmed.
        QCOMPARE(rig.fake->requestsTo("/admin/appointments/5/status")[0].body, QByteArray(R"({"status":"seated"})"));

        status = 200;
        screen.runAction(0, " window ");
        QTRY_VERIFY(!screen.sheetOpen());
        QCOMPARE(rig.fake->requestsTo("/admin/appointments/5/status")[1].body,
            QByteArray(R"({"status":"seated","staff_notes":"window"})"));
        // The route opens 5150 ms after the change is accepted. One millisecond earlier nothing
        // may have opened, which shows that the hanging reload is waited for up to a limit and not
        // skipped at once.
        clock->advance(5000 + 149);
        QVERIFY(opened.isEmpty());
        clock->advance(1);
        QCOMPARE(opened.size(), 1);
        const QVariantMap open = opened[0].toMap();
        QCOMPARE(open.value("route").toString(), QStringLiteral("/tables-list"));
        const QVariantMap booking = open.value("arguments").toMap().value("reservation").toMap();
        QCOMPARE(booking.value("id").toLongLong(), 5);
        QCOMPARE(booking.value("status").toString(), QStringLiteral("confirmed")); // as it was given
        clock->advance(3600 * 1000); // the reload the test held ends
    }

    // In the Material style the terminal runs, each status button of the
    // sheet and the calendar's Retry and Today show their own colour, in
    // either theme. The colours are read from what the style draws with:
    // the offscreen renderer of the tests leaves out Material's raised
    // button backgrounds (their shadow is a shader effect).
    void buttonsShowTheirColours_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void buttonsShowTheirColours()
    {
        QFETCH(bool, dark);
        const ScreenTheme theme(dark);
        const QString suffix = dark ? "-dark" : "-light";
        // Reads the colour of a control's background or content item. Without such an item it
        // returns an invalid colour, so the comparison fails with a message instead of the test
        // crashing on a null pointer.
        const auto drawn = [](QQuickItem* control, const char* part) {
            auto* item = control->property(part).value<QQuickItem*>();
            return item ? item->property("color").value<QColor>() : QColor();
        };
        QJsonObject waiting = bookingRow(1, "2025-03-07", "waiting");
        waiting.insert("reserved_time", "10:00");
        int loadStatus = 200;
        rig.fake->on("GET", "/admin/appointments", [&](const RecordedRequest&) {
            return loadStatus == 200 ? bookingsAnswer({ waiting }) : FakeResponse::failure(loadStatus, "down");
        });
        AppointmentsController bookings;
        AppointmentsScreenController screen(bookings, {});
        QmlScreenHarness harness;
        QVERIFY(harness.load(QUrl("qrc:/Brelvo/Tables/qml/AppointmentsScreen.qml"),
            { { "controller", QVariant::fromValue(&screen) } }, { 1366, 768 }));
        QTRY_COMPARE(screen.blocks().size(), 1);
        screen.pickDate(QDate(2025, 3, 9)); // Today shows on another day
        QQuickItem* today = harness.findInWindow("todayButton");
        QVERIFY(today);
        QTRY_VERIFY(today->isVisible());
        QCOMPARE(drawn(today, "contentItem"), QColor("#FF6F00"));
        screen.pickDate(QDate(2025, 3, 7));
        // Going back to the 7th starts another load. The sheet can open only for a booking that is
        // loaded, so the block is awaited before showDetail.
        QTRY_COMPARE(screen.blocks().size(), 1);
        screen.showDetail(1);
        harness.settle();
        const QImage sheetGrab = harness.grabAndKeep("bookings-sheet-actions" + suffix);
        QList<QQuickItem*> buttons;
        // The action buttons share one object name, so a lookup that returns a single item is not
        // enough. The walk goes through childItems, the visual tree, and takes parents before
        // children, so the buttons come in the sheet's order and can be paired with the actions by
        // index. It is a std::function because it calls itself.
        std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
            if (item->objectName() == QLatin1String("sheetAction"))
                buttons << item;
            for (QQuickItem* child : item->childItems())
                collect(child);
        };
        collect(harness.window()->contentItem());
        const QVariantList actions = screen.sheet().value("actions").toList();
        QCOMPARE(actions.size(), 4); // Seat, Complete, Cancel, No Show
        QCOMPARE(buttons.size(), actions.size());
        for (qsizetype i = 0; i < buttons.size(); ++i) {
            QCOMPARE(drawn(buttons.at(i), "background"), actions.at(i).toMap().value("color").value<QColor>());
            QCOMPARE(drawn(buttons.at(i), "contentItem"), QColor(Qt::white));
            // What is drawn, not only what the style was told.
            const double contrast = drawnContrast(sheetGrab, buttons.at(i));
            QVERIFY2(contrast >= kReadableContrast,
                qPrintable(buttons.at(i)->property("text").toString() + ": " + QString::number(contrast)));
        }
        screen.closeSheet();
        harness.settle();

        loadStatus = 500;
        // The next load is answered with 500, which replaces the calendar by the error body
        // holding the Retry button.
        screen.refresh();
        QTRY_COMPARE(screen.body(), QStringLiteral("error"));
        harness.settle();
        const QImage errorGrab = harness.grabAndKeep("bookings-error" + suffix);
        QCOMPARE(drawn(harness.findInWindow("retryBookings"), "background"), QColor("#FF6F00"));
        QVERIFY2(drawnContrast(errorGrab, harness.findInWindow("retryBookings")) >= kReadableContrast,
            qPrintable(QString::number(drawnContrast(errorGrab, harness.findInWindow("retryBookings")))));
    }

    // The blocks are kept by booking: a status changed on one booking, or a
    // reload that brings another, changes or adds that block and leaves the
    // others the same items.
    void blocksKeptByBooking_data()
    {
        QTest::addColumn<bool>("reload");
        QTest::newRow("a status changed") << false;
        QTest::newRow("a reload with one more") << true;
    }
    // Both cases start from the same two blocks. A status change must alter block 1 in place, and
    // a reload must add block 3; in each case the first two stay the very same QML items.
    void blocksKeptByBooking()
    {
        QFETCH(bool, reload);
        QJsonObject early = bookingRow(1, "2025-03-07", "waiting");
        early.insert("reserved_time", "10:00");
        QJsonObject late = bookingRow(2, "2025-03-08");
        late.insert("reserved_time", "13:00");
        // The list route captures this array by reference, so a row appended later is part of the
        // next answer.
        QJsonArray rows { early, late };
        rig.fake->on("GET", "/admin/appointments", [&](const RecordedRequest&) { return bookingsAnswer(rows); });
        rig.fake->on("PATCH", "/admin/appointments/{id}/status", FakeResponse::json({}));
        AppointmentsController bookings;
        AppointmentsScreenController screen(bookings, {});
        QmlScreenHarness harness;
        QVERIFY(harness.load(QUrl("qrc:/Brelvo/Tables/qml/AppointmentsScreen.qml"),
            { { "controller", QVariant::fromValue(&screen) } }, { 1366, 768 }));
        QTRY_COMPARE(screen.blocks().size(), 2);
        harness.settle();
        const QPointer<QQuickItem> first = harness.findInWindow("bookingBlock:1");
        const QPointer<QQuickItem> second = harness.findInWindow("bookingBlock:2");
        QVERIFY(first && second);
        const QColor waiting = first->property("color").value<QColor>();
        if (reload) {
            QJsonObject another = bookingRow(3, "2025-03-07");
            another.insert("reserved_time", "15:00");
            rows.append(another);
            screen.refresh();
            QTRY_COMPARE(screen.blocks().size(), 3);
        } else {
            // The returned flag is checked first, since a refused change would leave the colour
            // alone and the failure below would then point at the drawing.
            QVERIFY(QCoro::waitFor(bookings.updateStatus(1, "seated", std::nullopt)));
        }
        harness.settle();
        QVERIFY(first && second);
        QCOMPARE(harness.findInWindow("bookingBlock:1"), first.data());
        QCOMPARE(harness.findInWindow("bookingBlock:2"), second.data());
        // One comparison serves both cases: the colour differs from the waiting colour after the
        // status change, and is unchanged after the reload.
        QCOMPARE(first->property("color").value<QColor>() != waiting, !reload);
        if (reload)
            QVERIFY(harness.findInWindow("bookingBlock:3"));
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // Takes one screen through its states in order: loading, calendar, date picker, four kinds of
    // sheet, search with and without hits, error, and an empty calendar. Each step starts from the
    // state the previous one left, so sheets are closed and the search is left before going on.
    // settle comes before the grabs of a changed screen so that the picture shows its finished
    // state.
    void screenGrabs()
    {
        // Bookings a and b overlap between 10:30 and 11:00, so the calendar picture shows two
        // columns side by side.
        QJsonObject a = bookingRow(1, "2025-03-07");
        a.insert("reserved_time", "10:00");
        a.insert("end_time", "11:00");
        a.insert("guest_count", 4);
        QJsonObject b = bookingRow(2, "2025-03-07", "seated");
        b.insert("reserved_time", "10:30");
        b.insert("end_time", "11:30");
        QJsonObject c = bookingRow(3, "2025-03-08", "cancelled");
        c.insert("reserved_time", "13:00");
        // Has no reservation_type and is therefore read as an appointment, which gives one sheet
        // with a stylist instead of a table.
        QJsonObject d { { "id", 4 }, { "reserved_date", "2025-03-09" }, { "reserved_time", "15:00" },
            { "end_time", "16:30" }, { "customer_name", "Mira K" }, { "status", "in_progress" },
            { "stylist", QJsonObject { { "id", 2 }, { "name", "Anya" } } } };
        int loadStatus = 200;
        FakeResponse loaded = bookingsAnswer({ a, b, c, d }, true); // the first load waits for the grab
        rig.fake->on("GET", "/admin/appointments", [&](const RecordedRequest&) {
            return loadStatus == 200 ? loaded : FakeResponse::failure(loadStatus, "down");
        });
        rig.fake->on("GET", "/admin/appointments/search", bookingsAnswer({ a }));
        AppointmentsController bookings;
        AppointmentsScreenController screen(bookings, {});
        QmlScreenHarness harness;
        QQuickItem* root = harness.load(QUrl("qrc:/Brelvo/Tables/qml/AppointmentsScreen.qml"),
            { { "controller", QVariant::fromValue(&screen) } });
        QVERIFY(root);
        QTRY_COMPARE(rig.fake->requestsTo("/admin/appointments").size(), 1);
        harness.settle();
        QVERIFY(harness.findInWindow("bookingsSpinner")->isVisible());
        harness.grabAndKeep("bookings-loading");
        // The flag is cleared before the release, so the loads that follow each change of day are
        // answered at once. Releasing alone would free only the answer already waiting.
        loaded.held = false;
        rig.fake->releaseHeld();
        QTRY_VERIFY(!bookings.isLoading());
        harness.settle();
        QCOMPARE(harness.findInWindow("bookingsTitle")->property("text").toString(), QStringLiteral("Reservations"));
        QTRY_COMPARE(screen.blocks().size(), 4);
        harness.grabAndKeep("bookings-calendar");
        // The picker opens on the shown day's month, not on the wall clock's.
        screen.pickDate(QDate(2024, 11, 20));
        QObject* popup = root->findChild<QObject*>("bookingDatePicker");
        QVERIFY(popup);
        QMetaObject::invokeMethod(popup, "open");
        QTRY_VERIFY(popup->property("opened").toBool());
        // The picker counts months from zero, so 10 is November.
        QCOMPARE(popup->property("shownMonth").toInt(), 10);
        QCOMPARE(popup->property("shownYear").toInt(), 2024);
        harness.grabAndKeep("bookings-date-picker");
        // A tap on a day shows it and closes the picker.
        QQuickItem* day = harness.findInWindow("bookingDay:2024-11-28");
        QVERIFY(day);
        // The click needs window coordinates, so the centre of the day's cell is mapped from the
        // item to the scene first.
        QTest::mouseClick(harness.window(), Qt::LeftButton, {},
            day->mapToScene(QPointF(day->width() / 2, day->height() / 2)).toPoint());
        QTRY_VERIFY(!popup->property("visible").toBool());
        QCOMPARE(bookings.selectedDate().date(), QDate(2024, 11, 28));
        screen.pickDate(QDate(2025, 3, 7));
        QTRY_COMPARE(screen.blocks().size(), 4);
        QStringList chips;
        for (const QVariant& chip : screen.chips())
            chips << chip.toMap().value("text").toString();
        // Booking a is the confirmed one; b (seated) and d (in progress) make up the two active.
        // The cancelled booking c appears in neither chip.
        QCOMPARE(chips, (QStringList { "1 confirmed", "2 active" }));

        screen.showDetail(1);
        harness.settle();
        harness.grabAndKeep("bookings-sheet-confirmed");
        screen.closeSheet();
        screen.showDetail(2);
        harness.settle();
        harness.grabAndKeep("bookings-sheet-seated");
        screen.closeSheet();
        screen.showDetail(3);
        harness.settle();
        harness.grabAndKeep("bookings-sheet-cancelled");
        screen.closeSheet();
        screen.showDetail(4);
        harness.settle();
        harness.grabAndKeep("bookings-sheet-appointment");
        screen.closeSheet();
        harness.settle();

        screen.enterSearch();
        screen.setSearchText("Guest");
        clock->advance(350);
        QTRY_COMPARE(screen.searchRows().size(), 1);
        harness.settle();
        harness.grabAndKeep("bookings-search");
        rig.fake->on("GET", "/admin/appointments/search", bookingsAnswer({}));
        screen.setSearchText("zz");
        clock->advance(350);
        QTRY_COMPARE(screen.searchRows().size(), 0);
        harness.settle();
        QVERIFY(harness.findInWindow("noSearchResults")->isVisible());
        harness.grabAndKeep("bookings-search-none");
        screen.exitSearch();

        loadStatus = 500;
        screen.refresh();
        QTRY_COMPARE(screen.body(), QStringLiteral("error"));
        harness.settle();
        QCOMPARE(harness.findInWindow("bookingsErrorText")->property("text").toString(),
            QStringLiteral("Could not load appointments. Tap to retry."));
        harness.grabAndKeep("bookings-error");
        // Both variables are set before Retry is pressed, because the route reads them when the
        // request arrives. An answer without bookings leads back to the calendar body, not to the
        // error.
        loaded = bookingsAnswer({});
        loadStatus = 200;
        QMetaObject::invokeMethod(harness.findInWindow("retryBookings"), "clicked");
        QTRY_COMPARE(screen.body(), QStringLiteral("calendar"));
        harness.settle();
        harness.grabAndKeep("bookings-empty");
    }
};

// Supplies main with a Qt application object and runs the private slots. The class has Q_OBJECT in
// a .cpp file, so its generated code is included after the class definition it refers to.
QTEST_MAIN(TestBookings)
#include "tst_bookings.moc"
