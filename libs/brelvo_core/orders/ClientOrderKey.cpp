#include "ClientOrderKey.h"

#include "Clock.h"

#include <QRandomGenerator>

namespace {
const QString kKey = QStringLiteral("client_order_key");

QString base36(quint64 value)
{
    return QString::number(value, 36);
}

QString trimmedText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
        return value.toString().trimmed();
    default:
        return {};
    }
}
}

QString newClientOrderKey()
{
    // The clock keeps milliseconds; the key's time part is written in
    // microseconds all the same so its length and order stay as specified.
    const quint64 micros = quint64(Clock::instance().epochMs()) * 1000;
    QRandomGenerator* random = QRandomGenerator::system();
    const quint32 first = random->generate();
    const quint32 second = random->generate();
    return base36(micros) + QLatin1Char('-') + base36(first) + base36(second);
}

void ensureClientOrderKey(QVariantMap& payload)
{
    if (!payload.contains(kKey))
        payload.insert(kKey, newClientOrderKey());
}

std::optional<QString> stableClientOrderKey(const QVariantMap& payload)
{
    const QString number = trimmedText(payload.value(QStringLiteral("local_order_number")));
    const QString when = trimmedText(payload.value(QStringLiteral("order_datetime")));
    if (number.isEmpty() || when.isEmpty())
        return std::nullopt;
    return (QStringLiteral("L-") + number + QLatin1Char('-') + when).left(64);
}

std::optional<QString> stableClientOrderKey(const QJsonObject& payload)
{
    return stableClientOrderKey(payload.toVariantMap());
}
