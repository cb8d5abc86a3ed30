/*
 * Serves a small booking list from memory and lets clients list it, search it and change a
 * booking's status. seed() builds the array once and hands the same shared pointer to its three
 * handlers, so a status written by the PATCH route shows up in later lists and searches. Dates are
 * offsets from the system date at seeding time and do not move if the program runs past midnight.
 */
#include "DemoBookings.h"

#include "FakeBackOffice.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace {

// Builds the fields common to all bookings from the id: id 3 gives code BK4103 and a phone ending
// in 0103, padded to two digits. A null end becomes JSON null, for a booking with no end time.
QJsonObject demoBooking(int id, int dayOffset, const char* time, const char* end, const char* name,
    const char* status, const QJsonObject& extra)
{
    QJsonObject b { { "id", id }, { "confirmation_code", QStringLiteral("BK%1").arg(4100 + id) },
        { "reservation_type", "dine_in" }, { "customer_name", QLatin1String(name) },
        { "customer_phone", QStringLiteral("+1 555 01%1").arg(id, 2, 10, QLatin1Char('0')) },
        { "reserved_date", QDate::currentDate().addDays(dayOffset).toString(Qt::ISODate) },
        { "reserved_time", QLatin1String(time) }, { "end_time", end ? QJsonValue(QLatin1String(end)) : QJsonValue() },
        { "status", QLatin1String(status) } };
    // Runs last so that extra can replace a default as well as add fields; the salon booking turns
    // "dine_in" into "appointment" this way.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        b.insert(it.key(), it.value());
    return b;
}

QJsonArray demoBookingList()
{
    const QJsonObject salon { { "reservation_type", "appointment" },
        { "stylist", QJsonObject { { "id", 2 }, { "name", "Anya" } } },
        { "services", QJsonArray { QJsonObject { { "id", 1 }, { "name", "Margherita Pizza" } } } } };
    return {
        demoBooking(1, 0, "12:30", "14:00", "Priya Nair", "confirmed",
            { { "guest_count", 4 }, { "occasion", "birthday_party" }, { "advance_paid", 500 },
                { "dining_table", QJsonObject { { "id", 4 }, { "name", "T4" } } } }),
        demoBooking(2, 0, "13:00", "14:30", "Tom Hale", "seated", { { "guest_count", 2 } }),
        demoBooking(3, 0, "19:30", nullptr, "Ravi Menon", "waiting", { { "guest_count", 6 } }),
        demoBooking(4, 1, "10:00", "11:00", "Mira Kapoor", "confirmed", salon),
        demoBooking(5, 1, "20:00", "21:30", "Sam Ortiz", "cancelled", { { "guest_count", 3 } }),
        demoBooking(6, 2, "18:00", "19:30", "Lena Fox", "confirmed",
            { { "guest_count", 2 }, { "staff_notes", "Window seat" } }),
        demoBooking(7, 3, "09:00", "09:45", "Omar Said", "completed", { { "guest_count", 1 } }),
    };
}

} // namespace

void DemoBookings::seed(FakeBackOffice& backOffice)
{
    // Status changes last as long as the demo back office runs.
    auto bookings = std::make_shared<QJsonArray>(demoBookingList());
    backOffice.on("GET", "/admin/appointments", [bookings](const RecordedRequest&) {
        return FakeResponse::json({ { "data", *bookings } });
    });
    backOffice.on("GET", "/admin/appointments/search", [bookings](const RecordedRequest& r) {
        // An empty or missing q matches every booking, since every string contains the empty one.
        const QString q = r.query.queryItemValue("q", QUrl::FullyDecoded).trimmed();
        QJsonArray found;
        for (const QJsonValue& b : std::as_const(*bookings)) {
            const QJsonObject o = b.toObject();
            // Any one of the three fields is enough, and part of it will do: "bk4102" finds
            // booking 2. The phone is compared as stored, spaces included.
            if (o.value("customer_name").toString().contains(q, Qt::CaseInsensitive)
                || o.value("confirmation_code").toString().contains(q, Qt::CaseInsensitive)
                || o.value("customer_phone").toString().contains(q))
                found.append(o);
        }
        return FakeResponse::json({ { "data", found } });
    });
    backOffice.on("PATCH", "/admin/appointments/{id}/status", [bookings](const RecordedRequest& r) {
        // An id that is not a number reads as 0, which no booking has, so it ends in the 404
        // below.
        const qint64 id = r.pathParams.value("id").toLongLong();
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        for (qsizetype i = 0; i < bookings->size(); ++i) {
            // This is a copy of the element; the change reaches the shared list only through
            // replace() below.
            QJsonObject o = bookings->at(i).toObject();
            if (o.value("id").toInteger() != id)
                continue;
            o.insert("status", body.value("status"));
            // Notes already on the booking survive a status change that sends none.
            if (body.contains("staff_notes"))
                o.insert("staff_notes", body.value("staff_notes"));
            bookings->replace(i, o);
            return FakeResponse::json({ { "data", o } });
        }
        return FakeResponse::failure(404, "Booking not found");
    });
}
