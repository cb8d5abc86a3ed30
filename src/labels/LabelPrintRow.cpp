/*
 * Gives one row of labels to print its value operations: copying with changes, writing and reading
 * JSON, display texts, and equality with a matching hash. toJson() and toJsonText() share the key
 * list of jsonKeys(). fromJson() stops at the first value it refuses and leaves that key's name in
 * the error. It does not fill selectedItem, as the JSON carries only the product's id. Weight and
 * date texts come from LabelData, so they follow the label's own rules.
 */
#include "LabelPrintRow.h"

#include "Clock.h"
#include "LabelData.h"
#include "OrderedJson.h"
#include "StoredTime.h"

#include <atomic>
#include <cmath>

namespace {

// Shared by the whole process and atomic, so two uids made in the same millisecond still differ.
std::atomic<quint64> rowUidSequence { 0 };

// An absent change means keep, so this cannot empty a field.
template <typename T> void takeRowChange(std::optional<T>& field, const std::optional<T>& given)
{
    if (given)
        field = given;
}

template <typename T> QJsonValue rowJsonOf(const std::optional<T>& value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

bool rowValueAbsent(const QJsonValue& value)
{
    return value.isUndefined() || value.isNull();
}

// Text or absent; anything else is the wrong kind.
bool rowText(const QJsonObject& json, const char* key, std::optional<QString>& out, QString* error)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (value.isString()) {
        out = value.toString();
        return true;
    }
    if (rowValueAbsent(value))
        return true;
    if (error)
        *error = QLatin1String(key);
    return false;
}

} // namespace

namespace labelprint {

QString LabelPrintRow::_newUid()
{
    // Clock milliseconds times 1000, so the first part ends in 000: at 1700000000123 ms with the
    // counter at 7 the uid is "1700000000123000-7".
    const qint64 micros = Clock::instance().epochMs() * 1000;
    return QString::number(micros) + u'-' + QString::number(rowUidSequence.fetch_add(1));
}

LabelPrintRow LabelPrintRow::copyWith(const Changes& changes) const
{
    LabelPrintRow row = *this;
    takeRowChange(row.selectedItem, changes.selectedItem);
    takeRowChange(row.weight, changes.weight);
    takeRowChange(row.weightUnit, changes.weightUnit);
    takeRowChange(row.expiryDate, changes.expiryDate);
    takeRowChange(row.batchNumber, changes.batchNumber);
    if (changes.quantity)
        row.quantity = *changes.quantity;
    if (changes.isWeightEnabled)
        row.isWeightEnabled = *changes.isWeightEnabled;
    takeRowChange(row.packQuantity, changes.packQuantity);
    // Runs after the change is taken, so clearing wins when both are given.
    if (changes.clearPackQuantity)
        row.packQuantity.reset();
    return row;
}

// toJson() picks these by position and toJsonText() writes in this order, so moving a key means
// moving its value too.
QStringList LabelPrintRow::jsonKeys()
{
    return { QStringLiteral("item_id"), QStringLiteral("weight"), QStringLiteral("weight_unit"),
        QStringLiteral("expiry_date"), QStringLiteral("batch_number"), QStringLiteral("quantity"),
        QStringLiteral("pack_quantity") };
}

QJsonObject LabelPrintRow::toJson() const
{
    const QStringList keys = jsonKeys();
    return QJsonObject {
        { keys[0], selectedItem ? QJsonValue(selectedItem->id) : QJsonValue(QJsonValue::Null) },
        { keys[1], rowJsonOf(weight) },
        { keys[2], rowJsonOf(weightUnit) },
        { keys[3],
            expiryDate ? QJsonValue(expiryDate->toString(Qt::ISODateWithMs))
                       : QJsonValue(QJsonValue::Null) },
        { keys[4], rowJsonOf(batchNumber) },
        { keys[5], quantity },
        { keys[6], rowJsonOf(packQuantity) },
    };
}

QByteArray LabelPrintRow::toJsonText() const
{
    // QJsonObject sorts its keys, so the order has to be handed over separately.
    return OrderedJson::write(toJson(), jsonKeys());
}

std::optional<LabelPrintRow> LabelPrintRow::fromJson(const QJsonObject& json, QString* error)
{
    auto fail = [error](const char* key) {
        if (error)
            *error = QLatin1String(key);
        return std::nullopt;
    };
    LabelPrintRow row;

    const QJsonValue weight = json.value(QLatin1String("weight"));
    if (weight.isDouble())
        row.weight = weight.toDouble();
    else if (!rowValueAbsent(weight))
        return fail("weight");

    if (!rowText(json, "weight_unit", row.weightUnit, error)
        || !rowText(json, "batch_number", row.batchNumber, error))
        return std::nullopt;

    const QJsonValue expiry = json.value(QLatin1String("expiry_date"));
    if (!rowValueAbsent(expiry)) {
        // A value that is not text becomes an invalid date here and so fails like unparsable text.
        const QDateTime parsed
            = expiry.isString() ? StoredTime::parse(expiry.toString()) : QDateTime();
        if (!parsed.isValid())
            return fail("expiry_date");
        row.expiryDate = parsed;
    }

    const QJsonValue quantity = json.value(QLatin1String("quantity"));
    if (quantity.isDouble()) {
        const double n = quantity.toDouble();
        // Whole numbers only: 2.0 reads as 2 and 2.5 is refused. The 2e9 limit keeps the cast
        // within a 32-bit int, whose maximum is 2147483647.
        if (n != std::trunc(n) || std::abs(n) > 2e9)
            return fail("quantity");
        row.quantity = int(n);
    } else if (!rowValueAbsent(quantity)) {
        return fail("quantity");
    }

    const QJsonValue weighed = json.value(QLatin1String("is_weight_enabled"));
    if (weighed.isBool())
        row.isWeightEnabled = weighed.toBool();
    else if (!rowValueAbsent(weighed))
        return fail("is_weight_enabled");

    // Anything but a number reads as no pack quantity.
    const QJsonValue pack = json.value(QLatin1String("pack_quantity"));
    // More lenient than quantity: 12.7 is cut to 12, and a number of 2e9 or beyond in size reads
    // as none instead of failing the row.
    if (pack.isDouble() && std::abs(pack.toDouble()) < 2e9)
        row.packQuantity = int(std::trunc(pack.toDouble()));
    return row;
}

QString LabelPrintRow::formattedWeight() const
{
    // The label's own weight text: the same rule on the same two values.
    return LabelData { .netWeight = weight, .weightUnit = weightUnit }.formattedWeight();
}

QString LabelPrintRow::formattedExpiryDate() const
{
    return expiryDate ? LabelData::dayMonthYear(*expiryDate) : QString();
}

QString LabelPrintRow::expiryText(bool monthYearOnly) const
{
    if (!expiryDate)
        return {};
    return monthYearOnly ? LabelData::monthYear(*expiryDate) : formattedExpiryDate();
}

QString LabelPrintRow::toString() const
{
    // The texts go in through one arg() call, so a "%2" inside an item name is not replaced in
    // turn.
    return QStringLiteral("LabelPrintRow(item: %1, weight: %2, qty: %3)")
        .arg(selectedItem ? selectedItem->name : QStringLiteral("null"), formattedWeight(),
            QString::number(quantity));
}

// Compares product by id, weight, quantity and pack quantity; rows that differ only in unit,
// expiry or batch are equal.
bool LabelPrintRow::operator==(const LabelPrintRow& other) const
{
    const auto productId = [](const LabelPrintRow& row) {
        return row.selectedItem ? std::optional<QString>(row.selectedItem->id) : std::nullopt;
    };
    return productId(*this) == productId(other) && weight == other.weight
        && quantity == other.quantity && packQuantity == other.packQuantity;
}

size_t qHash(const LabelPrintRow& row, size_t seed)
{
    // Draws on the same four values as operator==, as equal rows must hash alike. The has_value()
    // flags set a weight of 0 apart from no weight.
    return qHashMulti(seed, row.selectedItem ? row.selectedItem->id : QString(),
        row.weight.value_or(0), row.weight.has_value(), row.quantity, row.packQuantity.value_or(0),
        row.packQuantity.has_value());
}

} // namespace labelprint
