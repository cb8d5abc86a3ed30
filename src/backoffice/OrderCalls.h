#pragma once

// Helpers the order operations of ApiService share (internal to the client).

#include "ApiService.h"
#include "JsonKinds.h"

#include <QJsonDocument>
#include <QVariantMap>

namespace OrderCalls {

// One request of the back-office client: method, path, optional JSON body
// and time-out (0: none).
inline ApiRequest request(QByteArray method, QString path,
    std::optional<QJsonObject> body = std::nullopt, qint64 timeoutMs = 0)
{
    ApiRequest r;
    r.method = std::move(method);
    r.path = std::move(path);
    if (body)
        r.body = *body;
    r.timeoutMs = timeoutMs;
    return r;
}

// The answer's "message" as text; nothing when absent or null.
inline std::optional<QString> answerMessage(const QJsonObject& answer)
{
    return JsonKinds::textForm(answer.value(QStringLiteral("message")));
}

inline QString bodyText(const HttpAnswer& answer)
{
    return QString::fromUtf8(answer.body);
}

inline QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The answer as an object, or the reader's error (the request's own error
// when there was no answer).
struct Decoded {
    std::optional<QJsonObject> object;
    RequestError error;
    // The back office may have taken the request: it timed out, an answer
    // came that could not be read, or a server error (whose words say
    // nothing of what was done before it).
    bool outcomeUnknown = false;
};
inline Decoded decode(const HttpAnswer& answer)
{
    Decoded d;
    if (answer.failed()) {
        d.error = *answer.error;
        d.outcomeUnknown = d.error.kind == RequestError::Kind::Timeout;
    } else {
        d.object = answer.jsonObject(&d.error);
        d.outcomeUnknown = !d.object || answer.status >= 500;
    }
    return d;
}

// Reads the answer's "data" map with the reader. A failure carries the
// answer's status: the back office accepted the request all the same.
template <class T, class Reader>
ApiOutcome<T> readData(const HttpAnswer& answer, Reader&& reader, bool wholeAnswer = false)
{
    const Decoded d = decode(answer);
    if (!d.object)
        return ApiOutcome<T>::failure(d.error.text, answer.status);
    const JsonKinds::DecimalScope decimals(answer.body);
    try {
        if (wholeAnswer)
            return ApiOutcome<T>::success(reader(*d.object));
        const QJsonValue data = d.object->value(QStringLiteral("data"));
        if (!data.isObject())
            JsonKinds::fail(QStringLiteral("data"), QStringLiteral("a map"), data);
        return ApiOutcome<T>::success(
            JsonKinds::nested(QStringLiteral("data"), [&] { return reader(data.toObject()); }));
    } catch (const JsonKindError& e) {
        return ApiOutcome<T>::failure(e.text(), answer.status);
    }
}

// A result map: "success", then "message" and "data" when given.
inline QVariantMap resultMap(bool success, const std::optional<QString>& message,
    const std::optional<QJsonValue>& data = std::nullopt)
{
    QVariantMap map { { QStringLiteral("success"), success } };
    if (message)
        map.insert(QStringLiteral("message"), *message);
    if (data)
        map.insert(QStringLiteral("data"), data->toVariant());
    return map;
}

// Validation errors in the order the back office wrote them, which a JSON
// object forgets. The first text of the first list under "errors" (a
// refused split); nothing without one.
std::optional<QString> firstValidationError(const QJsonObject& answer, const QByteArray& body);
// Every text under "errors", one per line (a refused customer update).
QString validationText(const QJsonObject& answer, const QByteArray& body);
// An approval answer as the back office sent it, with "errors_order" the
// keys of its "errors" object as written; {"success": false, "message"}
// when it cannot be read. The name is the call's, for the log.
QVariantMap approvalAnswer(const HttpAnswer& answer, const QString& name);

} // namespace OrderCalls
