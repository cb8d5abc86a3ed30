/*
 * Reads a stored offer from JSON and answers whether it holds at a given moment. fromJson stops at
 * the first unreadable value and then gives no offer at all. Dates and status, weekday and time of
 * day are separate questions, so a caller needs isCurrent, isValidForDay and isValidForTime
 * together. For a window that runs over midnight the weekday test goes through serviceDay, so that
 * it agrees with the time test about which evening the offer belongs to.
 */
#include "CompleteOffer.h"

#include "OfferFields.h"
#include "StoredTime.h"

#include <QJsonArray>

#include <array>

using namespace OfferFields;

namespace {

std::optional<QDateTime> dateOf(const QJsonObject& json, const char* key)
{
    const QJsonValue v = json.value(QLatin1String(key));
    if (isAbsent(v))
        return std::nullopt;
    // A value that is not text, or text that gives no valid time, rejects the offer, so a damaged
    // end date is not taken for a missing one.
    const QDateTime t = v.isString() ? StoredTime::parse(v.toString()) : QDateTime();
    if (!t.isValid())
        throw Unreadable(key);
    return t;
}

std::optional<QJsonObject> optionalMap(const QJsonObject& json, const char* key)
{
    const QJsonValue v = json.value(QLatin1String(key));
    if (isAbsent(v))
        return std::nullopt;
    if (!v.isObject())
        throw Unreadable(key);
    return v.toObject();
}

// Minutes after midnight of "HH:MM" or "HH:MM:SS"; seconds do not count.
std::optional<int> minuteOfDay(const QString& text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    bool hourOk = false;
    bool minuteOk = false;
    const int hour = parts[0].toInt(&hourOk);
    const int minute = parts[1].toInt(&minuteOk);
    // "24:00" is refused, and "22:30" comes out as 22 * 60 + 30 = 1350.
    if (!hourOk || !minuteOk || hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return std::nullopt;
    return hour * 60 + minute;
}

// A date without a time of day runs to the end of that day.
bool isDayOnly(const QJsonValue& v)
{
    return v.isString() && !v.toString().contains(QLatin1Char('T'))
        && !v.toString().trimmed().contains(QLatin1Char(' '));
}

}

std::optional<CompleteOffer> CompleteOffer::fromJson(const QJsonObject& json, QString* error)
{
    try {
        CompleteOffer o;
        o.id = textOf(json.value(QLatin1String("id")));
        o.name = requiredText(json, "name");
        // Read but not kept; the raw value stays available in complete.
        optionalText(json, "description");
        o.type = OfferTypeExtension::fromString(optionalText(json, "type").value_or(QStringLiteral("PERCENTAGE")));
        o.couponCode = optionalText(json, "coupon_code");
        o.autoApply = trueOrOne(json.value(QLatin1String("auto_apply")));
        o.stackable = trueOrOne(json.value(QLatin1String("stackable")));
        o.applyToAllItems = trueOrOne(json.value(QLatin1String("apply_to_all_items")));
        o.discountAmount = optionalReal(json, "discount_amount");
        o.discountPercentage = optionalReal(json, "discount_percentage");
        o.maxDiscountAmount = optionalReal(json, "max_discount_amount");
        o.minimumOrderAmount = optionalReal(json, "minimum_order_amount");
        o.maximumDiscountAmount = optionalReal(json, "maximum_discount_amount");
        o.startDate = dateOf(json, "start_date");
        o.endDate = dateOf(json, "end_date");
        // Adding a day and taking off one millisecond turns midnight of the 5th into 23:59:59.999
        // of the 5th; without this the offer would end as its last day begins.
        if (o.endDate && isDayOnly(json.value(QLatin1String("end_date"))))
            o.endDate = o.endDate->addDays(1).addMSecs(-1);
        const QJsonValue days = json.value(QLatin1String("valid_days"));
        if (!isAbsent(days)) {
            if (!days.isArray())
                throw Unreadable("valid_days");
            QStringList list;
            // Each day becomes text, the form isValidForDay compares.
            for (const QJsonValue& day : days.toArray())
                list.append(textOf(day));
            o.validDays = list;
        }
        o.validTimeStart = optionalText(json, "valid_time_start");
        o.validTimeEnd = optionalText(json, "valid_time_end");
        o.customerType = CustomerTypeExtension::fromString(
            optionalText(json, "customer_type").value_or(QStringLiteral("ALL")));
        o.minCustomerOrders = optionalInteger(json, "min_customer_orders");
        for (const char* key : { "usage_limit", "usage_count", "usage_per_customer", "priority" })
            optionalInteger(json, key);
        o.status = optionalText(json, "status");
        o.publishStatus = optionalText(json, "publish_status");
        const QJsonValue items = json.value(QLatin1String("offer_items"));
        if (!isAbsent(items)) {
            if (!items.isArray())
                throw Unreadable("offer_items");
            QList<OfferItem> list;
            for (const QJsonValue& entry : items.toArray()) {
                if (!entry.isObject())
                    throw Unreadable("offer_items");
                QString why;
                const auto item = OfferItem::fromJson(entry.toObject(), &why);
                // One unreadable item rejects the whole offer; it is not kept with an item short.
                if (!item) {
                    if (error)
                        *error = QStringLiteral("offer item: ") + why;
                    return std::nullopt;
                }
                list.append(*item);
            }
            o.offerItems = list;
        }
        o.typeDetails = optionalMap(json, "type_details");
        optionalMap(json, "variation_rules");
        for (const char* key : { "display_text", "short_description", "image_url" })
            optionalText(json, key);
        o.complete = json;
        return o;
    } catch (const Unreadable& e) {
        if (error)
            *error = e.describe();
        return std::nullopt;
    }
}

QList<OfferItem> CompleteOffer::purchaseItems() const
{
    QList<OfferItem> out;
    // Without offer_items the result is empty. An item that is no purchase falls to rewardItems,
    // so the two methods split the items without overlap or gap.
    for (const OfferItem& item : offerItems.value_or(QList<OfferItem>())) {
        if (item.isPurchase())
            out.append(item);
    }
    return out;
}

QList<OfferItem> CompleteOffer::rewardItems() const
{
    QList<OfferItem> out;
    for (const OfferItem& item : offerItems.value_or(QList<OfferItem>())) {
        if (!item.isPurchase())
            out.append(item);
    }
    return out;
}

QDate CompleteOffer::serviceDay(const QDateTime& t) const
{
    if (!validTimeStart || !validTimeEnd)
        return t.date();
    // An unreadable end leaves the plain date here, while isValidForTime refuses such an offer.
    const auto start = minuteOfDay(*validTimeStart);
    const auto end = minuteOfDay(*validTimeEnd);
    // For 22:00 to 02:00 at 01:30 the figures are start 1320, end 120 and now 90: start is past
    // end and now is not, so the day before counts.
    const int now = t.time().hour() * 60 + t.time().minute();
    // After midnight, inside a window that opened the evening before.
    if (start && end && *start > *end && now <= *end)
        return t.date().addDays(-1);
    return t.date();
}

bool CompleteOffer::isValidForDay(const QDateTime& t) const
{
    if (!validDays || validDays->isEmpty())
        return true;
    static const std::array<const char*, 7> names { "monday", "tuesday", "wednesday", "thursday",
        "friday", "saturday", "sunday" };
    // t has to be valid, since an invalid date has weekday 0, which has no name here.
    const int weekday = serviceDay(t).dayOfWeek(); // 1 Monday ... 7 Sunday
    const QString name = QLatin1String(names.at(std::size_t(weekday - 1)));
    // Sunday is 7 to Qt, and 7 % 7 gives "0"; a stored "7" therefore matches no day.
    const QString number = QString::number(weekday % 7);
    for (const QString& day : *validDays) {
        const QString lower = day.toLower();
        if (lower == name || lower == number)
            return true;
    }
    return false;
}

bool CompleteOffer::isValidForTime(const QDateTime& t) const
{
    if (!validTimeStart || !validTimeEnd)
        return true;
    const auto start = minuteOfDay(*validTimeStart);
    const auto end = minuteOfDay(*validTimeEnd);
    if (!start || !end)
        return false;
    const int now = t.time().hour() * 60 + t.time().minute();
    // An equal start and end leave a window of one minute.
    if (*start <= *end)
        return now >= *start && now <= *end;
    // Over midnight the window is two stretches, so either test is enough: with 1320 and 120,
    // 23:00 (1380) passes the first, 01:30 (90) the second, and noon (720) neither.
    return now >= *start || now <= *end;
}

bool CompleteOffer::isCurrent(const QDateTime& t) const
{
    // An absent status or publish status does not hold the offer back; a present one has to match,
    // and an empty text does not.
    if (status && status->compare(QLatin1String("active"), Qt::CaseInsensitive) != 0)
        return false;
    if (publishStatus && publishStatus->compare(QLatin1String("published"), Qt::CaseInsensitive) != 0)
        return false;
    if (startDate && t < *startDate)
        return false;
    return !(endDate && t > *endDate);
}
