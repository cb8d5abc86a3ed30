#include "AppointmentModel.h"

#include "JsonKinds.h"

#include <QJsonArray>

namespace {
// Any JSON number, its fraction cut off; absent or null gives nothing, a
// number beyond what an integer holds fails.
std::optional<qint64> bookingWholeNumber(const QJsonObject& json, const QString& key)
{
    return JsonKinds::truncated(json, key);
}

qint64 bookingRequiredInteger(const QJsonObject& json, const QString& key)
{
    const std::optional<qint64> value = JsonKinds::integer(json, key);
    if (!value)
        JsonKinds::fail(key, QStringLiteral("an integer"), json.value(key));
    return *value;
}

QString bookingRequiredText(const QJsonObject& json, const QString& key)
{
    const std::optional<QString> value = JsonKinds::text(json, key);
    if (!value)
        JsonKinds::fail(key, QStringLiteral("a text"), json.value(key));
    return *value;
}

AppointmentStylist readStylist(const QJsonObject& json)
{
    JsonKinds::text(json, QStringLiteral("profile_photo_url")); // checked, not kept
    return { bookingRequiredInteger(json, QStringLiteral("id")),
        bookingRequiredText(json, QStringLiteral("name")) };
}

AppointmentService readService(const QJsonObject& json)
{
    return { bookingRequiredInteger(json, QStringLiteral("id")),
        bookingRequiredText(json, QStringLiteral("name")) };
}

AppointmentModel readBooking(const QJsonObject& json)
{
    using namespace JsonKinds;
    AppointmentModel a;
    a.id = bookingRequiredInteger(json, QStringLiteral("id"));
    a.confirmationCode = text(json, QStringLiteral("confirmation_code"), QString());
    a.reservationType = text(json, QStringLiteral("reservation_type"), a.reservationType);
    a.customerName = text(json, QStringLiteral("customer_name"), QString());
    a.customerPhone = text(json, QStringLiteral("customer_phone"), QString());
    a.guestCount = bookingWholeNumber(json, QStringLiteral("guest_count")).value_or(0);
    a.reservedDate = text(json, QStringLiteral("reserved_date"), QString());
    a.reservedTime = text(json, QStringLiteral("reserved_time"));
    a.endTime = text(json, QStringLiteral("end_time"));
    a.status = text(json, QStringLiteral("status"), a.status);
    a.occasion = text(json, QStringLiteral("occasion"));
    a.staffNotes = text(json, QStringLiteral("staff_notes"));
    a.reservationSource = text(json, QStringLiteral("reservation_source"));
    if (const auto stylist = object(json, QStringLiteral("stylist")))
        a.stylist = nested(QStringLiteral("stylist"), [&] { return readStylist(*stylist); });
    else if (!isNull(json.value(QLatin1String("stylist"))))
        fail(QStringLiteral("stylist"), QStringLiteral("a map"), json.value(QLatin1String("stylist")));
    const QJsonValue services = json.value(QLatin1String("services"));
    if (!isNull(services)) {
        if (!services.isArray())
            fail(QStringLiteral("services"), QStringLiteral("a list"), services);
        for (const QJsonValue& s : services.toArray())
            if (!s.isObject())
                fail(QStringLiteral("services"), QStringLiteral("a list of maps"), s);
        a.services = listWith(json, QStringLiteral("services"), readService);
    }
    a.advanceAmount = number(json, QStringLiteral("advance_amount"));
    a.advancePaid = number(json, QStringLiteral("advance_paid"));
    a.advanceStatus = text(json, QStringLiteral("advance_status"));
    const QJsonValue table = json.value(QLatin1String("dining_table"));
    if (table.isObject()) {
        const QJsonObject t = table.toObject();
        a.diningTableId = nested(QStringLiteral("dining_table"),
            [&] { return bookingWholeNumber(t, QStringLiteral("id")); });
        a.diningTableName = textForm(t.value(QLatin1String("name")));
    }
    a.customer = nested(QStringLiteral("customer"),
        [&] { return BookingCustomer::tryParse(json.value(QLatin1String("customer"))); });
    return a;
}

QJsonValue bookingOrNull(const std::optional<QString>& text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}
}

QJsonObject AppointmentStylist::toJson() const
{
    return { { QStringLiteral("id"), id }, { QStringLiteral("name"), name } };
}

QJsonObject AppointmentService::toJson() const
{
    return { { QStringLiteral("id"), id }, { QStringLiteral("name"), name } };
}

std::optional<AppointmentModel> AppointmentModel::fromJson(const QJsonObject& json, QString* error)
{
    return JsonKinds::attempt<AppointmentModel>([&] { return readBooking(json); }, error);
}

QJsonObject AppointmentModel::toJson() const
{
    QJsonArray serviceRows;
    for (const AppointmentService& s : services)
        serviceRows.append(s.toJson());
    QJsonValue table(QJsonValue::Null);
    if (diningTableId || diningTableName)
        table = QJsonObject { { QStringLiteral("id"),
                                  diningTableId ? QJsonValue(*diningTableId) : QJsonValue() },
            { QStringLiteral("name"), bookingOrNull(diningTableName) } };
    return QJsonObject {
        { QStringLiteral("id"), id },
        { QStringLiteral("confirmation_code"), confirmationCode },
        { QStringLiteral("reservation_type"), reservationType },
        { QStringLiteral("customer_name"), customerName },
        { QStringLiteral("customer_phone"), customerPhone },
        { QStringLiteral("guest_count"), guestCount },
        { QStringLiteral("reserved_date"), reservedDate },
        { QStringLiteral("reserved_time"), bookingOrNull(reservedTime) },
        { QStringLiteral("end_time"), bookingOrNull(endTime) },
        { QStringLiteral("status"), status },
        { QStringLiteral("occasion"), bookingOrNull(occasion) },
        { QStringLiteral("staff_notes"), bookingOrNull(staffNotes) },
        { QStringLiteral("reservation_source"), bookingOrNull(reservationSource) },
        { QStringLiteral("stylist"), stylist ? QJsonValue(stylist->toJson()) : QJsonValue() },
        { QStringLiteral("services"), serviceRows },
        { QStringLiteral("advance_amount"), advanceAmount },
        { QStringLiteral("advance_paid"), advancePaid },
        { QStringLiteral("advance_status"), bookingOrNull(advanceStatus) },
        { QStringLiteral("dining_table"), table },
        { QStringLiteral("customer"), customer ? QJsonValue(customer->toJson()) : QJsonValue() },
    };
}

AppointmentModel AppointmentModel::copyWithStatus(
    const QString& newStatus, const std::optional<QString>& notes) const
{
    AppointmentModel copy = *this;
    copy.status = newStatus;
    if (notes)
        copy.staffNotes = notes;
    return copy;
}
