// Customer delivery addresses, the delivery address check and the postcode
// lookup.

#include "ApiService.h"
#include "ApiServiceTag.h"

#include "OrderCalls.h"
#include "StoreInfoManager.h"

#include <QDebug>

using namespace OrderCalls;

namespace {
using ApiServiceTag::kTag;
// Handed to request() by validateDeliveryAddress as its last argument; the list, create and update
// calls pass no limit of their own.
constexpr qint64 kValidateTimeoutMs = 8000;
constexpr qint64 kLookupTimeoutMs = 10000;
// Shown by lookupAddressesByPostcode when no answer came, when the answer could not be read, and
// when a refusal brings no message of its own.
const QString kLookupUnavailable
    = QStringLiteral("Address search is not available right now. Type the address below.");

// Addresses carry names and phone numbers: console lines name the keys only.
QString keysOf(const QJsonObject& object)
{
    // QJsonObject returns its keys sorted, so the logged order is alphabetical and not the order
    // set in bodyKeyOrder.
    return object.keys().join(QLatin1Char(','));
}

// Create and update: the parsed address as data, or the answer's message.
ApiResponse addressSaved(const HttpAnswer& answer, const QString& successText,
    const QString& failureText, const QString& name)
{
    // Decoding comes before any look at the status because d.error serves two cases below: a
    // request that failed and an answer whose body is not a JSON object.
    const Decoded d = decode(answer);
    if (!answer.failed())
        qInfo().noquote() << kTag + name + QStringLiteral(" -> %1 (%2 bytes)")
                                            .arg(answer.status)
                                            .arg(answer.body.size());
    // A request that got no answer is the caller's cue to save offline; a
    // refusal is not.
    if (!d.object)
        return ApiService::failureResponse(d.error, answer.failed());
    ApiResponse response;
    // Both 200 and 201 count as saved. For another status with a readable body, say 422, the
    // answer's own message wins over failureText, and the response goes back without data.
    if (!answer.statusIn({ 200, 201 })) {
        response.message = answerMessage(*d.object).value_or(failureText);
        return response;
    }
    QString error;
    const std::optional<CustomerAddressResponse> saved
        = CustomerAddressResponse::fromJson(*d.object, &error);
    // The server has answered here, so the second argument is false: an unreadable success must
    // not look like the offline cue described above.
    if (!saved)
        return ApiService::failureResponse(RequestError::format(error), false);
    response.success = true;
    response.message = successText;
    // The data is written again from the parsed address, so callers get the fields that the
    // address type writes and not the raw body.
    response.data = saved->data.toJson();
    return response;
}

// Builds the request that create and update share; they differ only in method, path and name. The
// same name tags the request here and the log line in addressSaved, so the two can be matched.
ApiRequest addressWrite(QByteArray method, QString path, qint64 customerId,
    const CreateAddressRequest& address, const QString& name)
{
    const QJsonObject body = address.toJson();
    qInfo().noquote() << kTag + name
            + QStringLiteral(": customer %1, fields %2").arg(customerId).arg(keysOf(body));
    ApiRequest r = request(std::move(method), std::move(path), body);
    // QJsonObject keeps its keys sorted, so the wanted order of the body has to travel beside it.
    // A field added to CreateAddressRequest needs a look at this list too.
    r.bodyKeyOrder = { QStringLiteral("label"), QStringLiteral("address"),
        QStringLiteral("apartment"), QStringLiteral("city"), QStringLiteral("state"),
        QStringLiteral("post_code"), QStringLiteral("latitude"), QStringLiteral("longitude"),
        QStringLiteral("recipient_name"), QStringLiteral("phone") };
    r.tag = name;
    return r;
}
}

// Gives the raw rows of "data". Each kind of failure ends in an empty list with the reason in the
// log, so a caller cannot tell a failed call from a shop without addresses.
QCoro::Task<QList<QJsonObject>> ApiService::fetchAllCustomerAddresses() const
{
    ApiRequest r = request("GET", QStringLiteral("/admin/customer/address/all"));
    r.tag = QStringLiteral("fetchAllCustomerAddresses");
    const HttpAnswer answer = co_await send(std::move(r));
    // answer.error is dereferenced only when failed() is true; otherwise the status number stands
    // as the reason, for example "500".
    if (answer.failed() || answer.status != 200) {
        qWarning().noquote() << kTag + QStringLiteral("fetchAllCustomerAddresses failed: ")
                + (answer.failed() ? answer.error->text : QString::number(answer.status));
        co_return {};
    }
    const Decoded d = decode(answer);
    QString error = d.error.text;
    QList<QJsonObject> rows;
    if (d.object) {
        // attempt() gives back nothing when the rows cannot be read and leaves the reason in
        // error, which the warning at the end then prints.
        const auto read = JsonKinds::attempt<QList<QJsonObject>>(
            [&] { return JsonKinds::objects(*d.object, QStringLiteral("data")); }, &error);
        if (read)
            co_return *read;
    }
    qWarning().noquote() << kTag + QStringLiteral("fetchAllCustomerAddresses failed: ") + error;
    co_return rows;
}

// Unlike fetchAllCustomerAddresses, a failure reaches the caller here: the list comes back with
// its error field filled.
QCoro::Task<CustomerAddressListResponse> ApiService::fetchCustomerAddresses(qint64 customerId) const
{
    ApiRequest r = request("GET", QStringLiteral("/admin/customer/address/") + segment(customerId));
    r.tag = QStringLiteral("fetchCustomerAddresses");
    const HttpAnswer answer = co_await send(std::move(r));
    // The reason is replaced as the reading gets further: first the request's error or the status,
    // then the decode error, and last what fromJson reports. Whatever stands at the end is logged
    // and returned.
    QString error = answer.failed() ? answer.error->text : QString::number(answer.status);
    if (!answer.failed() && answer.status == 200) {
        const Decoded d = decode(answer);
        error = d.error.text;
        if (d.object)
            if (auto list = CustomerAddressListResponse::fromJson(*d.object, &error))
                co_return *list;
    }
    qWarning().noquote() << kTag + QStringLiteral("fetchCustomerAddresses failed: ") + error;
    CustomerAddressListResponse failed;
    failed.error = error;
    co_return failed;
}

// Posts to the customer's own path. addressSaved turns the answer into the response, including the
// mark that tells the caller to save offline.
QCoro::Task<ApiResponse> ApiService::createCustomerAddress(
    qint64 customerId, CreateAddressRequest address) const
{
    ApiRequest r = addressWrite("POST", QStringLiteral("/admin/customer/address/") + segment(customerId),
        customerId, address, QStringLiteral("createCustomerAddress"));
    const HttpAnswer answer = co_await send(std::move(r));
    co_return addressSaved(answer, QStringLiteral("Address created successfully"),
        QStringLiteral("Failed to create address"), QStringLiteral("createCustomerAddress"));
}

// Same flow as createCustomerAddress, but a PUT with the address id as a further path segment
// after the customer id.
QCoro::Task<ApiResponse> ApiService::updateCustomerAddress(
    qint64 customerId, qint64 addressId, CreateAddressRequest address) const
{
    ApiRequest r = addressWrite("PUT",
        QStringLiteral("/admin/customer/address/") + segment(customerId) + QLatin1Char('/')
            + segment(addressId),
        customerId, address, QStringLiteral("updateCustomerAddress"));
    const HttpAnswer answer = co_await send(std::move(r));
    co_return addressSaved(answer, QStringLiteral("Address updated successfully"),
        QStringLiteral("Failed to update address"), QStringLiteral("updateCustomerAddress"));
}

// Returns the texts of the delivery warnings. An empty list means either no warnings or a check
// that could not be done, so callers must not take it as proof that the address was checked. Note
// that postcode comes before state in the parameters, and all four are strings, so a swap would
// still compile.
QCoro::Task<QStringList> ApiService::validateDeliveryAddress(
    QString address, QString city, QString postcode, QString state) const
{
    // The postcode is sent under the key "pincode", and the branch is read from StoreInfoManager
    // when the request is built.
    ApiRequest r = request("POST", QStringLiteral("/admin/shiprocket/validate-address"),
        QJsonObject { { QStringLiteral("address"), address }, { QStringLiteral("city"), city },
            { QStringLiteral("state"), state }, { QStringLiteral("pincode"), postcode },
            { QStringLiteral("branch_id"), StoreInfoManager::branchId() } },
        kValidateTimeoutMs);
    r.bodyKeyOrder = { QStringLiteral("address"), QStringLiteral("city"), QStringLiteral("state"),
        QStringLiteral("pincode"), QStringLiteral("branch_id") };
    r.tag = QStringLiteral("validateDeliveryAddress");
    const HttpAnswer answer = co_await send(std::move(r));
    // An answer with another status ends the check without a log line. A failed request goes on
    // instead, so that its error reaches the warning at the end.
    if (!answer.failed() && answer.status != 200)
        co_return QStringList();
    const Decoded d = decode(answer);
    QString error = d.error.text;
    if (d.object) {
        // All reading of "data", "warnings" and "message" happens inside attempt(), so one value
        // of the wrong kind gives up the whole list and is logged, rather than returning part of
        // the warnings.
        const auto warnings = JsonKinds::attempt<QStringList>(
            [&] {
                QStringList texts;
                const auto data = JsonKinds::object(*d.object, QStringLiteral("data"));
                // An answer without "data" gives no rows and so counts as having no warnings.
                const QList<QJsonObject> rows = data
                    ? JsonKinds::nested(QStringLiteral("data"),
                          [&] { return JsonKinds::objects(*data, QStringLiteral("warnings")); })
                    : QList<QJsonObject>();
                for (const QJsonObject& warning : rows) {
                    const QString text
                        = JsonKinds::text(warning, QStringLiteral("message"), QString());
                    // A warning without a message reads as the empty default and is dropped, so
                    // the caller gets no blank lines.
                    if (!text.isEmpty())
                        texts << text;
                }
                return texts;
            },
            &error);
        if (warnings)
            co_return *warnings;
    }
    qWarning().noquote() << QStringLiteral("Address validation check skipped: ") + error;
    co_return QStringList();
}

// The result map holds "available" and "addresses" on each path; "error" is added only when this
// search failed. The postcode is trimmed before it is sent.
QCoro::Task<QVariantMap> ApiService::lookupAddressesByPostcode(QString postcode) const
{
    ApiRequest r = request("POST", QStringLiteral("/admin/address-lookup"),
        QJsonObject { { QStringLiteral("postcode"), postcode.trimmed() } }, kLookupTimeoutMs);
    r.tag = QStringLiteral("lookupAddressesByPostcode");
    const HttpAnswer answer = co_await send(std::move(r));
    // "available" stays true here: the search exists but did not work this time, which callers can
    // tell apart from the 404 and 405 case below.
    const QVariantMap unavailable { { QStringLiteral("available"), true },
        { QStringLiteral("addresses"), QVariantList() },
        { QStringLiteral("error"), kLookupUnavailable } };
    // These two statuses mean that the server offers no such lookup. They are tested before the
    // body is read, since the body has no say in it, and no error text is given.
    if (answer.statusIn({ 404, 405 }))
        co_return QVariantMap { { QStringLiteral("available"), false },
            { QStringLiteral("addresses"), QVariantList() } };
    RequestError error;
    // json() is called only when an answer came, so exactly one of answer.error and error holds
    // the reason for the warning.
    const std::optional<QJsonValue> body = answer.failed() ? std::nullopt : answer.json(&error);
    if (!body) {
        qWarning().noquote() << QStringLiteral("Address lookup skipped: ")
                + (answer.failed() ? answer.error->text : error.text);
        co_return unavailable;
    }
    if (answer.status != 200) {
        // Starts from the unavailable map and replaces only its text. A 422 with the message "Bad
        // postcode" shows those words; without a usable message the general text stays.
        QVariantMap refused = unavailable;
        const QString message = body->isObject()
            ? JsonKinds::textForm(body->toObject().value(QLatin1String("message"))).value_or(QString())
            : QString();
        if (!message.isEmpty())
            refused.insert(QStringLiteral("error"), message);
        co_return refused;
    }
    const QJsonValue data = body->toObject().value(QLatin1String("data"));
    // toObject() on something that is not an object gives an empty one, so the body's own kind is
    // tested as well. A null "data" is accepted and ends as not available with no addresses.
    if (!body->isObject() || !(data.isObject() || JsonKinds::isNull(data))) {
        qWarning().noquote() << QStringLiteral("Address lookup skipped: the answer's data is not a map");
        co_return unavailable;
    }
    const QJsonObject found = data.toObject();
    const QJsonValue addresses = found.value(QLatin1String("addresses"));
    // Only the JSON value true counts as available; 1 or the text "true" does not. Addresses that
    // are not an array become an empty list.
    co_return QVariantMap { { QStringLiteral("available"),
                                found.value(QLatin1String("available")) == QJsonValue(true) },
        { QStringLiteral("addresses"),
            addresses.isArray() ? addresses.toArray().toVariantList() : QVariantList() } };
}
