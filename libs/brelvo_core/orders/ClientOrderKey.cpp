#include "ClientOrderKey.h"

#include "Clock.h"

#include <QRandomGenerator>

#include <atomic>

namespace {
const QString kKey = QStringLiteral("client_order_key");

// The last transaction number given (or seen in use) by this process.
std::atomic<qint64> lastTransactionNumber { 0 };

void raiseLastNumber(qint64 number)
{
    qint64 last = lastTransactionNumber.load();
    while (number > last && !lastTransactionNumber.compare_exchange_weak(last, number)) {
    }
}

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

QString newTransactionNumber(const QString& prefix)
{
    const qint64 now = Clock::instance().epochMs();
    qint64 last = lastTransactionNumber.load();
    qint64 number = 0;
    do {
        number = now > last ? now : last + 1;
    } while (!lastTransactionNumber.compare_exchange_weak(last, number));
    return prefix + QString::number(number);
}

void transactionNumberUsed(const QString& key)
{
    // "CASH_<digits>", "DUES-12-<digits>": an upper-case prefix; a client
    // order key is lower-case base 36, its digits no number of ours.
    const qsizetype cut = qMax(key.lastIndexOf(QLatin1Char('_')), key.lastIndexOf(QLatin1Char('-')));
    const QString prefix = key.left(cut);
    if (cut < 1 || prefix.toLower() == prefix)
        return;
    bool ok = false;
    const qint64 number = key.mid(cut + 1).toLongLong(&ok);
    if (ok)
        raiseLastNumber(number);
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
