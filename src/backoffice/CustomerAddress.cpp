#include "CustomerAddress.h"

#include "JsonKinds.h"

#include <QJsonArray>

namespace {
using Field = std::optional<QString> AddressDetails::*;
struct NamedField {
    const char* key;
    Field field;
};
// The JSON order of the optional keys.
constexpr NamedField kFields[] = {
    { "apartment", &AddressDetails::apartment },
    { "city", &AddressDetails::city },
    { "state", &AddressDetails::state },
    { "post_code", &AddressDetails::postCode },
    { "latitude", &AddressDetails::latitude },
    { "longitude", &AddressDetails::longitude },
    { "recipient_name", &AddressDetails::recipientName },
    { "phone", &AddressDetails::phone },
};

AddressDetails readDetails(const QJsonObject& json)
{
    AddressDetails details;
    for (const NamedField& f : kFields)
        details.*(f.field) = JsonKinds::text(json, QLatin1String(f.key));
    return details;
}

// The request writes only the texts present and not empty. The record
// always writes the six place keys (null when absent) and the two contact
// keys only when present and not empty, so its cached form reads back alike.
enum class Write { Request, Record };

void writeDetails(const AddressDetails& details, QJsonObject& json, Write how)
{
    for (const NamedField& f : kFields) {
        const std::optional<QString>& value = details.*(f.field);
        const bool contact = f.field == &AddressDetails::recipientName || f.field == &AddressDetails::phone;
        if (value && !value->isEmpty())
            json.insert(QLatin1String(f.key), *value);
        else if (how == Write::Record && !contact)
            json.insert(QLatin1String(f.key), value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null));
    }
}

CustomerAddress readAddress(const QJsonObject& json)
{
    CustomerAddress a;
    a.id = JsonKinds::integer(json, QStringLiteral("id")).value_or(0);
    a.customerId = JsonKinds::integer(json, QStringLiteral("user_id")).value_or(0);
    a.label = JsonKinds::text(json, QStringLiteral("label"), QString());
    a.address = JsonKinds::text(json, QStringLiteral("address"), QString());
    a.details = readDetails(json);
    return a;
}

}

QJsonObject CreateAddressRequest::toJson() const
{
    QJsonObject json { { QStringLiteral("label"), label }, { QStringLiteral("address"), address } };
    writeDetails(details, json, Write::Request);
    return json;
}

std::optional<CreateAddressRequest> CreateAddressRequest::fromJson(
    const QJsonObject& json, QString* error)
{
    return JsonKinds::attempt<CreateAddressRequest>(
        [&] {
            CreateAddressRequest r;
            r.label = JsonKinds::text(json, QStringLiteral("label"), QString());
            r.address = JsonKinds::text(json, QStringLiteral("address"), QString());
            r.details = readDetails(json);
            return r;
        },
        error);
}

std::optional<CustomerAddress> CustomerAddress::fromJson(const QJsonObject& json, QString* error)
{
    return JsonKinds::attempt<CustomerAddress>([&] { return readAddress(json); }, error);
}

QJsonObject CustomerAddress::toJson() const
{
    QJsonObject json { { QStringLiteral("id"), id }, { QStringLiteral("user_id"), customerId },
        { QStringLiteral("label"), label }, { QStringLiteral("address"), address } };
    writeDetails(details, json, Write::Record);
    return json;
}

std::optional<CustomerAddressListResponse> CustomerAddressListResponse::fromJson(
    const QJsonObject& answer, QString* error)
{
    return JsonKinds::attempt<CustomerAddressListResponse>(
        [&] {
            return CustomerAddressListResponse {
                JsonKinds::listWith(answer, QStringLiteral("data"), readAddress)
            };
        },
        error);
}

std::optional<CustomerAddressResponse> CustomerAddressResponse::fromJson(
    const QJsonObject& answer, QString* error)
{
    return JsonKinds::attempt<CustomerAddressResponse>(
        [&] {
            const QJsonValue data = answer.value(QLatin1String("data"));
            if (!data.isObject())
                JsonKinds::fail(QStringLiteral("data"), QStringLiteral("a map"), data);
            return CustomerAddressResponse {
                JsonKinds::nested(QStringLiteral("data"), [&] { return readAddress(data.toObject()); })
            };
        },
        error);
}

QString CustomerAddress::getFullAddress() const
{
    // The street line leads even when empty; the other parts only when set.
    QStringList parts { address };
    for (const QString& part : { details.apartment.value_or(QString()),
             details.city.value_or(QString()), details.state.value_or(QString()),
             details.postCode.value_or(QString()) })
        if (!part.isEmpty())
            parts.append(part);
    return parts.join(QStringLiteral(", "));
}
