#include "AppointmentModel.h"

#include "JsonKinds.h"

namespace {
AppointmentModel readBooking(const QJsonObject& json)
{
    using namespace JsonKinds;
    AppointmentModel a;
    const std::optional<qint64> id = integer(json, QStringLiteral("id"));
    if (!id)
        fail(QStringLiteral("id"), QStringLiteral("an integer"), json.value(QLatin1String("id")));
    a.id = *id;
    a.confirmationCode = text(json, QStringLiteral("confirmation_code"));
    a.reservationType = text(json, QStringLiteral("reservation_type"), a.reservationType);
    a.customerName = text(json, QStringLiteral("customer_name"), QString());
    a.customerPhone = text(json, QStringLiteral("customer_phone"));
    a.guestCount = integer(json, QStringLiteral("guest_count")).value_or(0);
    a.reservedDate = text(json, QStringLiteral("reserved_date"));
    a.reservedTime = text(json, QStringLiteral("reserved_time"));
    a.endTime = text(json, QStringLiteral("end_time"));
    a.status = text(json, QStringLiteral("status"), a.status);
    a.occasion = text(json, QStringLiteral("occasion"));
    a.staffNotes = text(json, QStringLiteral("staff_notes"));
    a.reservationSource = text(json, QStringLiteral("reservation_source"));
    a.stylist = json.value(QLatin1String("stylist"));
    a.services = list(json, QStringLiteral("services")).value_or(QJsonArray());
    const QJsonValue amount = json.value(QLatin1String("advance_amount"));
    if (!isNull(amount)) {
        a.advanceAmount = lenientDecimal(amount);
        if (!a.advanceAmount)
            fail(QStringLiteral("advance_amount"), QStringLiteral("a number"), amount);
    }
    a.advancePaid = number(json, QStringLiteral("advance_paid"));
    a.advanceStatus = text(json, QStringLiteral("advance_status"));
    if (const auto table = object(json, QStringLiteral("dining_table"))) {
        a.diningTableId = integer(*table, QStringLiteral("id"));
        a.diningTableName = text(*table, QStringLiteral("name"));
    }
    a.customer = object(json, QStringLiteral("customer"));
    return a;
}
}

std::optional<AppointmentModel> AppointmentModel::fromJson(const QJsonObject& json, QString* error)
{
    return JsonKinds::attempt<AppointmentModel>([&] { return readBooking(json); }, error);
}
