/*
 * Decodes the messages of a brand's topic in two steps: read() turns the text into a map, then
 * newOrder() or statusUpdate() takes from that map what its kind of message needs. Each gives none
 * when the message cannot be used, so a caller has to test the result before acting on it.
 */
#include "RelayFeedMessage.h"

#include "VariantRead.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {
// Qt rounds a double to a whole number but, beyond the 64-bit range, gives
// the lowest one and calls it read.
qint64 messageNumber(const QVariant& value, bool* ok)
{
    if (VariantRead::isReal(value)) {
        const double rounded = std::round(value.toDouble());
        // The upper bound is exclusive because 2^63 itself does not fit a qint64. The condition is
        // written as a negation so that NaN, for which both comparisons are false, is refused as
        // well.
        if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0)) {
            *ok = false;
            return 0;
        }
    }
    return value.toLongLong(ok);
}
}

namespace RelayFeedMessage {
std::optional<QVariantMap> read(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // False both for text that does not parse and for valid JSON of another kind, such as an
    // array; the log line tells the two apart.
    if (!doc.isObject()) {
        qDebug().noquote() << QStringLiteral("[CloudKitchen] could not read a message: ")
                + (error.error != QJsonParseError::NoError ? error.errorString()
                                                           : QStringLiteral("not an object"));
        return std::nullopt;
    }
    return doc.object().toVariantMap();
}

std::optional<RelayOrder> newOrder(qint64 brandId, const QVariantMap& message)
{
    const QVariant orderValue = message.value(QStringLiteral("order"));
    if (orderValue.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    QVariantMap map = orderValue.toMap();
    // A branch named by the order itself is kept; the brand only fills an absent or null one.
    const QVariant branch = map.value(QStringLiteral("branch_id"));
    if (!branch.isValid() || branch.isNull())
        map.insert(QStringLiteral("branch_id"), brandId);
    const QVariant count = map.value(QStringLiteral("items_count"));
    if (!count.isValid() || count.isNull()) {
        const QVariant items = message.value(QStringLiteral("items"));
        // The lines lie beside the order in the message, not inside it: with three entries in
        // "items" the count is 3. Without a list an invalid value goes in, which leaves
        // RelayOrder::fromJson free to fall back to "item_count".
        map.insert(QStringLiteral("items_count"),
            items.typeId() == QMetaType::QVariantList ? QVariant(items.toList().size())
                                                      : QVariant());
    }
    RelayOrder order = RelayOrder::fromJson(map);
    // fromJson gives 0 for an id that is missing or no number.
    if (order.id == 0)
        return std::nullopt;
    return order;
}

std::optional<std::pair<qint64, qint64>> statusUpdate(const QVariantMap& message)
{
    const QVariant id = message.value(QStringLiteral("order_id"));
    const QVariant status = message.value(QStringLiteral("status"));
    // A missing or null member is passed over without a log line; only values that are no numbers
    // are logged below.
    if (!id.isValid() || id.isNull() || !status.isValid() || status.isNull())
        return std::nullopt;
    bool idOk = false;
    bool statusOk = false;
    const qint64 orderId = messageNumber(id, &idOk);
    const qint64 newStatus = messageNumber(status, &statusOk);
    if (!idOk || !statusOk) {
        qDebug().noquote() << QStringLiteral(
            "[CloudKitchen] could not read a message: order_id or status is not a number");
        return std::nullopt;
    }
    return std::pair { orderId, newStatus };
}
}
