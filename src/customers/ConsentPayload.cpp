/*
 * Works out which ticked contact channels can really be used and builds a JSON consent record from
 * them. consentPayload() relies on usableChannels(), which in turn applies the email and phone
 * checks. internationalPhone() stands apart: the record carries the phone as typed, only trimmed.
 */
#include "ConsentPayload.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace {
QString consentDigitsOf(const QString& text)
{
    QString digits;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    return digits;
}
}

bool ConsentPayload::looksLikeEmail(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]{2,}$"));
    return pattern.match(text.trimmed()).hasMatch();
}

bool ConsentPayload::looksLikePhone(const QString& text)
{
    return consentDigitsOf(text).size() >= 7;
}

QStringList ConsentPayload::usableChannels(
    const QStringList& ticked, const QString& email, const QString& phone)
{
    QStringList usable;
    // The result follows this fixed order whatever the order of the ticks, and unknown or repeated
    // ticks add nothing.
    for (const char* channel : { "whatsapp", "sms", "email" }) {
        const QString name = QString::fromLatin1(channel);
        if (!ticked.contains(name))
            continue;
        if (name == QLatin1String("email") ? looksLikeEmail(email) : looksLikePhone(phone))
            usable << name;
    }
    return usable;
}

QString ConsentPayload::internationalPhone(const QString& countryCode, const QString& phone)
{
    QString digits = consentDigitsOf(phone);
    if (digits.isEmpty())
        return {};
    const QString code = consentDigitsOf(countryCode);
    if (code.isEmpty())
        return digits;
    // The length test protects national numbers that happen to begin with the code. With code 91,
    // "919876543210" has 12 digits and loses the prefix, while "9123456789" has 10 and keeps it,
    // giving "+919123456789". In the other branch leading zeros are dropped, so "09876543210"
    // becomes "+919876543210".
    if (digits.startsWith(code) && digits.size() > 10)
        digits = digits.mid(code.size());
    else
        while (digits.startsWith(QLatin1Char('0')))
            digits.remove(0, 1);
    return QLatin1Char('+') + code + digits;
}

std::optional<QJsonObject> ConsentPayload::consentPayload(std::optional<qint64> customerId,
    const QString& email, const QString& name, const QString& phone, const QStringList& ticked)
{
    const QStringList channels = usableChannels(ticked, email, phone);
    if (channels.isEmpty())
        return std::nullopt;
    QJsonObject record;
    if (!name.trimmed().isEmpty())
        record.insert(QStringLiteral("name"), name.trimmed());
    // Phone and email are included whenever they pass their check, even if their channel was not
    // ticked.
    if (looksLikePhone(phone))
        record.insert(QStringLiteral("phone"), phone.trimmed());
    if (looksLikeEmail(email))
        record.insert(QStringLiteral("email"), email.trimmed());
    record.insert(QStringLiteral("channels"), QJsonArray::fromStringList(channels));
    // A missing, zero or negative id is left out of the record.
    if (customerId && *customerId > 0)
        record.insert(QStringLiteral("customer_id"), *customerId);
    return record;
}
