#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// The rules that turn the customer form's contact details and ticked
// channels ("whatsapp", "sms", "email") into one marketing consent record.
namespace ConsentPayload {
bool looksLikeEmail(const QString& text);
// At least 7 digits once everything else is dropped.
bool looksLikePhone(const QString& text);
// The ticked channels the contact details can serve, always in the order
// whatsapp, sms, email.
QStringList usableChannels(const QStringList& ticked, const QString& email, const QString& phone);
// "+", the code's digits and the national number: the code's digits are
// taken off a longer number that starts with them, else leading zeros.
QString internationalPhone(const QString& countryCode, const QString& phone);
// {"name", "phone", "email", "channels", "customer_id"}, each only when
// usable; none when no ticked channel is usable.
std::optional<QJsonObject> consentPayload(std::optional<qint64> customerId, const QString& email,
    const QString& name, const QString& phone, const QStringList& ticked);
}
