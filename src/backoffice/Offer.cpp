#include "Offer.h"

#include "Clock.h"
#include "JsonRead.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <stdexcept>

namespace {
struct ReadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

bool isInteger(const QJsonValue& value)
{
    return value.isDouble() && std::trunc(value.toDouble()) == value.toDouble();
}

QString requiredText(const QJsonObject& json, const char* key)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (!value.isString())
        throw ReadError(key);
    return value.toString();
}

std::optional<double> decimal(const QJsonObject& json, const char* key)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    bool ok = false;
    const double number
        = value.isDouble() ? value.toDouble() : value.toString().trimmed().toDouble(&ok);
    if (!value.isDouble() && !ok)
        throw ReadError(key);
    return number;
}

std::optional<QList<qint64>> ids(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<qint64> list;
    for (const QJsonValue& entry : value.toArray())
        list << (isInteger(entry) ? entry.toInteger()
                                  : JsonRead::integer(JsonRead::text(entry)).value_or(0));
    return list;
}

std::optional<QDateTime> date(const QJsonValue& value)
{
    const QDateTime parsed = QDateTime::fromString(JsonRead::text(value), Qt::ISODateWithMs);
    if (parsed.isValid())
        return parsed;
    const QDate day = QDate::fromString(JsonRead::text(value), Qt::ISODate);
    return day.isValid() ? std::optional<QDateTime>(day.startOfDay()) : std::nullopt;
}

bool trueOrOne(const QJsonValue& value)
{
    return value == QJsonValue(true) || (value.isDouble() && value.toDouble() == 1);
}
}

std::optional<Offer> Offer::fromJson(const QJsonObject& json, QString* error)
{
    try {
        Offer o;
        const QJsonValue id = json.value(QLatin1String("id"));
        o.id = isInteger(id) ? id.toInteger() : JsonRead::integer(JsonRead::text(id)).value_or(0);
        o.name = requiredText(json, "name");
        o.offerType = requiredText(json, "offer_type");
        const QJsonValue description = json.value(QLatin1String("description"));
        if (description.isString())
            o.description = description.toString();
        else if (!description.isNull() && !description.isUndefined())
            throw ReadError("description");
        o.discountValue = decimal(json, "discount_value");
        o.minOrderAmount = decimal(json, "min_order_amount");
        o.applicableProducts = ids(json.value(QLatin1String("applicable_products")));
        o.applicableCategories = ids(json.value(QLatin1String("applicable_categories")));
        o.startDate = date(json.value(QLatin1String("start_date")));
        o.endDate = date(json.value(QLatin1String("end_date")));
        o.isActive = trueOrOne(json.value(QLatin1String("is_active")));
        o.stackable = trueOrOne(json.value(QLatin1String("stackable")));
        const QJsonValue conditions = json.value(QLatin1String("conditions"));
        if (conditions.isObject())
            o.conditions = conditions.toObject();
        const QJsonValue raw = json.value(QLatin1String("raw_complete_json"));
        if (raw.isString())
            o.rawCompleteJson = raw.toString();
        o.createdAt = Clock::instance().now();
        return o;
    } catch (const ReadError& e) {
        if (error)
            *error = QStringLiteral("\"%1\" has the wrong kind of value")
                         .arg(QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

QVariantMap Offer::toDatabase() const
{
    const QVariant null = QVariant::fromValue(nullptr);
    const auto idsText = [&null](const std::optional<QList<qint64>>& ids) -> QVariant {
        if (!ids)
            return null;
        QJsonArray list;
        for (const qint64 id : *ids)
            list.append(id);
        return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
    };
    const auto iso = [&null](const std::optional<QDateTime>& t) -> QVariant {
        return t ? QVariant(t->toString(Qt::ISODateWithMs)) : null;
    };
    const auto number = [&null](const std::optional<double>& v) -> QVariant {
        return v ? QVariant(*v) : null;
    };
    return {
        { QStringLiteral("id"), id },
        { QStringLiteral("name"), name },
        { QStringLiteral("description"), description ? QVariant(*description) : null },
        { QStringLiteral("offer_type"), offerType },
        { QStringLiteral("discount_value"), number(discountValue) },
        { QStringLiteral("min_order_amount"), number(minOrderAmount) },
        { QStringLiteral("applicable_products"), idsText(applicableProducts) },
        { QStringLiteral("applicable_categories"), idsText(applicableCategories) },
        { QStringLiteral("start_date"), iso(startDate) },
        { QStringLiteral("end_date"), iso(endDate) },
        { QStringLiteral("is_active"), isActive ? 1 : 0 },
        { QStringLiteral("stackable"), stackable ? 1 : 0 },
        { QStringLiteral("raw_complete_json"), rawCompleteJson ? QVariant(*rawCompleteJson) : null },
        { QStringLiteral("conditions"),
            conditions ? QVariant(QString::fromUtf8(
                             QJsonDocument(*conditions).toJson(QJsonDocument::Compact)))
                       : null },
        { QStringLiteral("last_synced_at"), Clock::instance().now().toString(Qt::ISODateWithMs) },
        { QStringLiteral("created_at"), createdAt.toString(Qt::ISODateWithMs) },
    };
}
