/*
 * Converts an offer between the downloaded JSON, the stored database row and the JSON handed out
 * again. The helpers read one value each and either return it, return nothing, or throw ReadError
 * with the key as its text; fromJson and fromDatabase catch that and turn it into an error message
 * and an empty result. The two readers differ in strictness: downloaded amounts that cannot be
 * read are dropped, while a stored amount or id list of the wrong kind rejects the row. toDatabase
 * writes the forms that fromDatabase expects, so a change to one needs the matching change in the
 * other.
 */
#include "Offer.h"

#include "Clock.h"
#include "JsonRead.h"
#include "StoredTime.h"
#include "VariantRead.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <stdexcept>

namespace {
// what() holds nothing but the offending key; the two catch blocks build the full sentence around
// it.
struct ReadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// 5 and 5.0 pass and 5.5 does not; the text "5" fails too, so callers try JsonRead::integer on the
// text form next.
bool isInteger(const QJsonValue& value)
{
    return value.isDouble() && std::trunc(value.toDouble()) == value.toDouble();
}

// A missing key reads as undefined and throws just as a wrong kind does, but an empty text is
// accepted.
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
    // Absent and null both give nothing, which keeps "no amount" distinct from an amount of 0.
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    // A text that is no number is no amount; the offer is still read.
    return JsonRead::real(value.isDouble() ? value : QJsonValue(JsonRead::text(value)));
}

// A value that is not an array gives nothing, while an empty array gives an empty list. An entry
// that cannot be read as an integer becomes 0 and is not dropped, so the list keeps its length.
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

// Text that does not parse as a date with time is tried as a plain date, which stands for the
// start of that day in local time. If both fail the result is nothing, not an error, so a bad date
// never rejects an offer.
std::optional<QDateTime> date(const QJsonValue& value)
{
    const QDateTime parsed = QDateTime::fromString(JsonRead::text(value), Qt::ISODateWithMs);
    if (parsed.isValid())
        return parsed;
    const QDate day = QDate::fromString(JsonRead::text(value), Qt::ISODate);
    return day.isValid() ? std::optional<QDateTime>(day.startOfDay()) : std::nullopt;
}

QJsonArray idArray(const QList<qint64>& ids)
{
    QJsonArray list;
    for (const qint64 id : ids)
        list.append(id);
    return list;
}

QString compactJson(const QJsonDocument& doc)
{
    return QString::fromUtf8(doc.toJson(QJsonDocument::Compact));
}

// Stored rows keep their kinds: texts, integers, numbers, or null.
std::optional<QString> storedText(const QVariantMap& row, const char* key, bool required)
{
    // With required set, this either returns a text or throws, which is why fromDatabase can
    // dereference the result unchecked. Without it, only a value that is not present gives
    // nothing; one of another kind still throws.
    const QVariant value = row.value(QLatin1String(key));
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    if (required || VariantRead::present(value))
        throw ReadError(key);
    return std::nullopt;
}

// Stricter than decimal(): a number stored as text is refused here, because toDatabase writes
// amounts as numbers.
std::optional<double> storedNumber(const QVariantMap& row, const char* key)
{
    const QVariant value = row.value(QLatin1String(key));
    if (!VariantRead::present(value))
        return std::nullopt;
    if (!VariantRead::isNumber(value))
        throw ReadError(key);
    return value.toDouble();
}

// The column holds JSON text such as "[3,7]", which gives 3 and 7. Broken JSON parses to a null
// document, which is no array, and so rejects the row; a bad entry inside a valid array only
// becomes 0 in ids().
std::optional<QList<qint64>> storedIds(const QVariantMap& row, const char* key)
{
    const QVariant value = row.value(QLatin1String(key));
    if (!VariantRead::present(value))
        return std::nullopt;
    if (!VariantRead::isText(value))
        throw ReadError(key);
    const QJsonDocument doc = QJsonDocument::fromJson(value.toString().toUtf8());
    if (!doc.isArray())
        throw ReadError(key);
    return ids(doc.array());
}

std::optional<QDateTime> storedDate(const QVariantMap& row, const char* key)
{
    const QVariant value = row.value(QLatin1String(key));
    if (!VariantRead::present(value))
        return std::nullopt;
    // Shares the lenient date(), so a stored text that is no date leaves the field empty and does
    // not throw.
    return date(QJsonValue::fromVariant(value));
}

// A flag that is not present is false, and so is any integer other than 1; a value that is not an
// integer throws.
bool storedFlag(const QVariantMap& row, const char* key)
{
    const QVariant value = row.value(QLatin1String(key));
    if (!VariantRead::present(value))
        return false;
    if (!VariantRead::isInteger(value))
        throw ReadError(key);
    return value.toLongLong() == 1;
}

// Accepts true and the number 1. Everything else, including the texts "1" and "true", null and a
// missing key, is false and raises no error.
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
        // An id that cannot be read becomes 0 and the offer is still returned, whereas
        // fromDatabase rejects a row whose id is not an integer.
        o.id = isInteger(id) ? id.toInteger() : JsonRead::integer(JsonRead::text(id)).value_or(0);
        o.name = requiredText(json, "name");
        o.offerType = requiredText(json, "offer_type");
        // Text, null or a missing key are fine; any other kind rejects the whole offer.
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
        // Conditions of another kind than an object are passed over without an error.
        const QJsonValue conditions = json.value(QLatin1String("conditions"));
        if (conditions.isObject())
            o.conditions = conditions.toObject();
        const QJsonValue raw = json.value(QLatin1String("raw_complete_json"));
        if (raw.isString())
            o.rawCompleteJson = raw.toString();
        // The creation time is the moment of reading and is not taken from the JSON; storing the
        // row and reading it back preserves it.
        o.createdAt = Clock::instance().now();
        return o;
    } catch (const ReadError& e) {
        // A missing name is reported in the same words as one of the wrong kind: "name" has the
        // wrong kind of value.
        if (error)
            *error = QStringLiteral("\"%1\" has the wrong kind of value")
                         .arg(QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

QVariantMap Offer::toDatabase() const
{
    // A valid QVariant holding a null pointer, so an unset field still has its key in the row,
    // with a null value.
    const QVariant null = QVariant::fromValue(nullptr);
    // An unset list is stored as null and an empty one as "[]", so storedIds can tell the two
    // apart when reading back.
    const auto idsText = [&null](const std::optional<QList<qint64>>& ids) -> QVariant {
        return ids ? QVariant(compactJson(QJsonDocument(idArray(*ids)))) : null;
    };
    // Milliseconds are written because date() parses with the same format.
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
            conditions ? QVariant(compactJson(QJsonDocument(*conditions))) : null },
        { QStringLiteral("last_synced_at"), Clock::instance().now().toString(Qt::ISODateWithMs) },
        { QStringLiteral("created_at"), createdAt.toString(Qt::ISODateWithMs) },
    };
}

std::optional<Offer> Offer::fromDatabase(const QVariantMap& row, QString* error)
{
    try {
        Offer o;
        const QVariant id = row.value(QStringLiteral("id"));
        if (!VariantRead::isInteger(id))
            throw ReadError("id");
        o.id = id.toLongLong();
        o.name = *storedText(row, "name", true);
        o.offerType = *storedText(row, "offer_type", true);
        o.description = storedText(row, "description", false);
        o.rawCompleteJson = storedText(row, "raw_complete_json", false);
        o.discountValue = storedNumber(row, "discount_value");
        o.minOrderAmount = storedNumber(row, "min_order_amount");
        o.applicableProducts = storedIds(row, "applicable_products");
        o.applicableCategories = storedIds(row, "applicable_categories");
        o.startDate = storedDate(row, "start_date");
        o.endDate = storedDate(row, "end_date");
        o.isActive = storedFlag(row, "is_active");
        o.stackable = storedFlag(row, "stackable");
        const QVariant conditions = row.value(QStringLiteral("conditions"));
        // Conditions that do not parse to an object are left unset, while a broken id list rejects
        // the row.
        if (VariantRead::isText(conditions)) {
            const QJsonDocument doc = QJsonDocument::fromJson(conditions.toString().toUtf8());
            if (doc.isObject())
                o.conditions = doc.object();
        }
        const QVariant created = row.value(QStringLiteral("created_at"));
        // A row without a creation time counts as created now; one whose time is present but
        // unreadable is rejected.
        if (VariantRead::present(created)) {
            o.createdAt = StoredTime::parse(created);
            if (!o.createdAt.isValid())
                throw ReadError("created_at");
        } else {
            o.createdAt = Clock::instance().now();
        }
        return o;
    } catch (const ReadError& e) {
        if (error)
            *error = QStringLiteral("\"%1\" has the wrong kind of value")
                         .arg(QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

QJsonObject Offer::toJson() const
{
    // A default QJsonValue is null, so unset fields appear as explicit nulls and their keys are
    // not left out.
    const auto iso = [](const std::optional<QDateTime>& t) {
        return t ? QJsonValue(t->toString(Qt::ISODateWithMs)) : QJsonValue();
    };
    const auto ids = [](const std::optional<QList<qint64>>& list) {
        return list ? QJsonValue(idArray(*list)) : QJsonValue();
    };
    const auto number = [](const std::optional<double>& v) { return v ? QJsonValue(*v) : QJsonValue(); };
    // Unlike the stored row, lists and conditions are real JSON values here and the flags are
    // booleans, a form trueOrOne() also accepts.
    return {
        { QStringLiteral("id"), id },
        { QStringLiteral("name"), name },
        { QStringLiteral("description"), description ? QJsonValue(*description) : QJsonValue() },
        { QStringLiteral("offer_type"), offerType },
        { QStringLiteral("discount_value"), number(discountValue) },
        { QStringLiteral("min_order_amount"), number(minOrderAmount) },
        { QStringLiteral("applicable_products"), ids(applicableProducts) },
        { QStringLiteral("applicable_categories"), ids(applicableCategories) },
        { QStringLiteral("start_date"), iso(startDate) },
        { QStringLiteral("end_date"), iso(endDate) },
        { QStringLiteral("is_active"), isActive },
        { QStringLiteral("stackable"), stackable },
        { QStringLiteral("conditions"), conditions ? QJsonValue(*conditions) : QJsonValue() },
    };
}
