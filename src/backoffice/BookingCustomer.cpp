#include "BookingCustomer.h"

#include "JsonKinds.h"

std::optional<BookingCustomer> BookingCustomer::tryParse(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject json = value.toObject();
    const qint64 whole = JsonKinds::truncated(json, QStringLiteral("id")).value_or(0);
    if (whole < 1)
        return std::nullopt;
    BookingCustomer b;
    b.id = whole;
    b.name = JsonKinds::textForm(json.value(QLatin1String("name"))).value_or(QString());
    b.phone = JsonKinds::textForm(json.value(QLatin1String("phone")));
    if (const auto email = JsonKinds::textForm(json.value(QLatin1String("email")))) {
        const QString trimmed = email->trimmed();
        if (!trimmed.isEmpty())
            b.email = trimmed;
    }
    return b;
}

QJsonObject BookingCustomer::toJson() const
{
    const auto orNull = [](const std::optional<QString>& t) {
        return t ? QJsonValue(*t) : QJsonValue(QJsonValue::Null);
    };
    return QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("name"), name },
        { QStringLiteral("phone"), orNull(phone) }, { QStringLiteral("email"), orNull(email) } };
}
