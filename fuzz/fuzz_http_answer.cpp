// What the back-office client does to every answer body: the JSON read,
// the status, the message and error texts, the kind readers and the scan
// of the text for what Qt's reader forgets (member order, whole decimals).
// The first input byte picks the status, the rest is the body.
#include "ApiService.h"
#include "FuzzSupport.h"
#include "JsonKinds.h"
#include "JsonScan.h"
#include "OrderCalls.h"

namespace {
constexpr int kStatuses[] = { 200, 201, 204, 400, 401, 403, 404, 422, 500, 502 };

// Each kind reader on one member of a record, as the answer models read it.
void readMember(const QJsonObject& o, const QString& key)
{
    using namespace JsonKinds;
    const auto attempt = [](auto&& read) {
        try {
            (void)read();
        } catch (const JsonKindError& e) {
            (void)e.within(QStringLiteral("data")).text();
        }
    };
    attempt([&] { return integer(o, key); });
    attempt([&] { return text(o, key); });
    attempt([&] { return number(o, key); });
    attempt([&] { return flag(o, key); });
    attempt([&] { return object(o, key); });
    attempt([&] { return list(o, key); });
    attempt([&] { return objects(o, key); });
    (void)textForm(o, key);
    (void)lenientWhole(o, key);
    const QJsonValue v = o.value(key);
    (void)kindName(v);
    (void)decimalFromText(v);
    (void)lenientDecimal(v);
    (void)lenientRoundedInteger(v);
}

void readRecord(const QJsonObject& o)
{
    for (auto it = o.begin(); it != o.end(); ++it)
        readMember(o, it.key());
    const std::optional<QJsonObject> data = [&]() -> std::optional<QJsonObject> {
        try {
            return JsonKinds::object(o, QStringLiteral("data"));
        } catch (const JsonKindError&) {
            return std::nullopt;
        }
    }();
    if (data) {
        const JsonKinds::PathStep step(QStringLiteral("data"));
        for (auto it = data->begin(); it != data->end(); ++it)
            readMember(*data, it.key());
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    HttpAnswer answer;
    answer.status = kStatuses[data[0] % std::size(kStatuses)];
    answer.body = QByteArray(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));

    (void)answer.statusIn({ 200, 201 });
    (void)ApiService::preOrderReplayOutcome(answer.status);
    RequestError formatError;
    (void)answer.json(&formatError);
    (void)ApiService::_getUserFriendlyErrorMessage(formatError);
    (void)ApiService::_tryParseErrorMessage(answer.body);
    (void)OrderCalls::approvalAnswer(answer, QStringLiteral("fuzz"));

    const OrderCalls::Decoded d = OrderCalls::decode(answer);
    if (!d.object) {
        (void)ApiService::failureResponse(d.error, true);
        return 0;
    }
    const QJsonObject& object = *d.object;
    (void)ApiService::envelopeResponse(object, QStringLiteral("ok"), QStringLiteral("failed"));
    (void)OrderCalls::answerMessage(object);
    (void)OrderCalls::firstValidationError(object, answer.body);
    (void)OrderCalls::validationText(object, answer.body);
    (void)JsonScan::memberOrder(answer.body, QString());
    (void)JsonScan::memberOrder(answer.body, QStringLiteral("data"));

    const JsonKinds::DecimalScope decimals(answer.body);
    readRecord(object);
    return 0;
}
