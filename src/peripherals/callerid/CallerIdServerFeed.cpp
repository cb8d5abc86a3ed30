// Calls from the back office's cloud phone, on the branch's calls topic.
#include "CallerIdService.h"

#include "Clock.h"
#include "EnvironmentConfig.h"
#include "MqttService.h"
#include "StoreInfoManager.h"
#include "VariantRead.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>


namespace {
// Marks a message of the wrong shape. It derives from std::exception, so handleServerMessage
// catches it, logs it and drops the message.
struct BadCallMessage : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Text, a number as its decimal text, or none for absent and null.
std::optional<QString> textOrNumber(const QJsonObject& data, const char* key)
{
    const QJsonValue value = data.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (value.isString())
        return value.toString();
    // Seventeen significant digits keep a phone number whole: 15550100199 stays as it is, where
    // the default of six would give 1.55501e+10.
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    throw BadCallMessage(std::string("\"") + key + "\" is not a text");
}

// Stricter than textOrNumber: a number is refused here, not converted.
std::optional<QString> optionalText(const QJsonObject& data, const char* key)
{
    const QJsonValue value = data.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw BadCallMessage(std::string("\"") + key + "\" is not a text");
    return value.toString();
}

// Absent or null data reads as an empty object, so each field in it then counts as absent.
QJsonObject dataOf(const QJsonObject& message)
{
    const QJsonValue data = message.value(QLatin1String("data"));
    if (data.isUndefined() || data.isNull())
        return {};
    if (!data.isObject())
        throw BadCallMessage("\"data\" is not an object");
    return data.toObject();
}
}

// Connects the client's signals first and then waits for the connection, so a client that connects
// during the wait, or after it was given up, still gets subscribed through subscribeCalls. Without
// a branch or a client nothing is set up.
QCoro::Task<> CallerIdService::subscribeToServerCalls()
{
    QPointer<CallerIdService> self(this);
    try {
        const qint64 branch = StoreInfoManager::branchId();
        if (branch == 0 || !m_mqtt)
            co_return;
        m_callsTopic = EnvironmentConfig::mqttTopicPrefix() + QStringLiteral("/%1/calls").arg(branch);
        // Every connection of the client subscribes again, a late first one
        // included: a new client after a reconnect holds no topics.
        connect(m_mqtt, &MqttService::connected, this, &CallerIdService::subscribeCalls);
        // A replaced or ended client has lost its topics. Clearing the flag lets the next
        // connection subscribe again; left set, subscribeCalls would return early.
        connect(m_mqtt, &MqttService::clientReplaced, this, [this] { m_holdsCalls = false; });
        connect(m_mqtt, &MqttService::clientEnded, this, [this] { m_holdsCalls = false; });
        connect(m_mqtt, &MqttService::messageReceived, this,
            [this](const QString& topic, const QByteArray& payload) {
                // The signal brings other topics too, so the topic is compared first; empty
                // payloads are ignored.
                if (topic == m_callsTopic && !payload.isEmpty())
                    handleServerMessage(payload);
            });
        for (int check = 0; check < mqttWaitChecks; ++check) {
            if (!self || !m_mqtt)
                co_return;
            if (m_mqtt->isReady())
                break;
            // Logs every twentieth check and counts two checks to the second: check 40 reports
            // 20s.
            if (check % 20 == 0)
                qInfo().noquote() << QStringLiteral("[CallerId] waiting for MQTT to connect (%1s)").arg(check / 2);
            co_await Clock::instance().sleep(mqttCheckMs);
        }
        // Repeats the check from the loop, because the last sleep ends without another round.
        if (!self || !m_mqtt)
            co_return;
        if (!m_mqtt->isReady()) {
            qWarning().noquote()
                << "[CallerId] MQTT not connected after 2 minutes - calls from the server unavailable";
            co_return;
        }
        // The connected signal may have subscribed already; m_holdsCalls then makes this call do
        // nothing.
        subscribeCalls();
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("[CallerId] ❌ Subscribe error: ") + QString::fromUtf8(e.what());
    }
}

void CallerIdService::subscribeCalls()
{
    if (!m_mqtt || m_callsTopic.isEmpty() || m_holdsCalls)
        return;
    QString error;
    // A failure leaves m_holdsCalls false, so the next connection tries again.
    if (!m_mqtt->subscribe(m_callsTopic, &error)) {
        qWarning().noquote() << QStringLiteral("[CallerId] ❌ Subscribe error: ") + error;
        return;
    }
    m_holdsCalls = true;
    qInfo().noquote() << QStringLiteral("[CallerId] ✅ Subscribed to ") + m_callsTopic;
}

// Turns a payload into a typed message in stages: strict UTF-8, JSON object, optional wrapper,
// then the fields of the event. Wrong types throw BadCallMessage instead of being guessed at. An
// unknown event fills in nothing, and handleServerMessage acts on the two known kinds only.
CallerIdServerMessage CallerIdService::readServerMessage(const QByteArray& payload)
{
    // QString::fromUtf8 would replace broken bytes silently; the decoder reports them, so a
    // damaged name is refused, not shown.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(payload);
    if (decoder.hasError())
        throw BadCallMessage("not UTF-8");
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw BadCallMessage(parseError.errorString().toStdString());
    if (!document.isObject())
        throw BadCallMessage("not a JSON object");
    QJsonObject message = document.object();
    const QJsonValue event = message.value(QLatin1String("event"));
    // Some messages may come wrapped: with no event outside but one inside data, the inner object
    // becomes the message, and its own data field is read next. An event on the outside always
    // wins.
    if (event.isUndefined() || event.isNull()) {
        const QJsonValue inner = message.value(QLatin1String("data"));
        if (inner.isObject() && !inner.toObject().value(QLatin1String("event")).isNull()
            && !inner.toObject().value(QLatin1String("event")).isUndefined())
            message = inner.toObject();
    }
    CallerIdServerMessage read;
    // An event that isn't a text reads as empty and so matches neither kind.
    const QString kind = message.value(QLatin1String("event")).toString();
    if (kind == QLatin1String("incoming_call")) {
        const QJsonObject data = dataOf(message);
        read.kind = CallerIdServerMessage::Kind::IncomingCall;
        read.phone = textOrNumber(data, "phone");
        CallOptions& options = read.options;
        options.serverName = optionalText(data, "name");
        const QJsonValue count = data.value(QLatin1String("order_count"));
        if (!count.isUndefined() && !count.isNull()) {
            if (!count.isDouble())
                throw BadCallMessage("\"order_count\" is not a number");
            // Held within an int: a count beyond it must not overflow the conversion.
            options.orderCount = VariantRead::clampedInt(count.toDouble());
        }
        options.lastOrder = optionalText(data, "last_order");
        options.lineLabel = optionalText(data, "line_label").value_or(QString());
        const QJsonValue test = data.value(QLatin1String("is_test"));
        // The text "true" is refused here; toBool alone would quietly turn it into false.
        if (!test.isUndefined() && !test.isNull() && !test.isBool())
            throw BadCallMessage("\"is_test\" is not a boolean");
        options.isTest = test.toBool(false);
    } else if (kind == QLatin1String("call_result")) {
        const QJsonObject data = dataOf(message);
        read.kind = CallerIdServerMessage::Kind::CallResult;
        // Missing values become empty texts, so a result has both keys in every case.
        read.result.insert(QStringLiteral("phone"), textOrNumber(data, "phone").value_or(QString()));
        read.result.insert(QStringLiteral("status"), optionalText(data, "status").value_or(QString()));
    }
    return read;
}

// Catches everything derived from std::exception, from the reading and from the call handling, so
// that none escapes into the signal that delivered the payload. A call without a number is dropped
// without a log line.
void CallerIdService::handleServerMessage(const QByteArray& payload)
{
    try {
        const CallerIdServerMessage message = readServerMessage(payload);
        if (message.kind == CallerIdServerMessage::Kind::IncomingCall) {
            if (!message.phone || message.phone->isEmpty())
                return;
            onCall(*message.phone, message.options);
        } else if (message.kind == CallerIdServerMessage::Kind::CallResult) {
            onCallResult(message.result);
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("[CallerId] ❌ Bad call message: ") + QString::fromUtf8(e.what());
    }
}
