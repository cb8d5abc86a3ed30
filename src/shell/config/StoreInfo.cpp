#include "StoreInfo.h"

#include "Clock.h"
#include "JsonRead.h"

namespace {

QString textOf(const QJsonObject& json, const char* key, const QString& fallback = {})
{
    return JsonRead::text(json.value(QLatin1String(key)), fallback);
}

// The first present, non-null value of the keys.
QJsonValue firstOf(const QJsonObject& json, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        const QJsonValue v = json.value(QLatin1String(key));
        if (!v.isUndefined() && !v.isNull())
            return v;
    }
    return QJsonValue(QJsonValue::Undefined);
}

// Unreadable or absent dates become "now" rather than failing the record.
QDateTime readDate(const QJsonValue& value)
{
    QString text = JsonRead::text(value).trimmed();
    if (text.size() > 10 && text.at(10) == QLatin1Char(' '))
        text[10] = QLatin1Char('T');
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text, Qt::ISODate);
    return parsed.isValid() ? parsed : Clock::instance().now();
}

QString writeDate(const QDateTime& date)
{
    return date.toString(Qt::ISODateWithMs);
}

QStringList textList(const QJsonValue& value)
{
    QStringList out;
    const QJsonArray list = value.toArray();
    for (const QJsonValue& element : list) {
        if (element.isString() || element.isDouble() || element.isBool())
            out.append(JsonRead::text(element));
    }
    return out;
}

QJsonValue orNull(bool present, const QJsonValue& value)
{
    return present ? value : QJsonValue(QJsonValue::Null);
}

} // namespace

AppliedTax AppliedTax::fromJson(const QJsonObject& json)
{
    AppliedTax tax;
    tax.taxName = textOf(json, "tax_name");
    tax.rate = JsonRead::toReal(json.value(QLatin1String("rate")));
    tax.amount = JsonRead::toReal(json.value(QLatin1String("amount")));
    return tax;
}

QJsonObject AppliedTax::toJson() const
{
    return { { QStringLiteral("tax_name"), taxName }, { QStringLiteral("rate"), rate },
        { QStringLiteral("amount"), amount } };
}

TaxInfo TaxInfo::fromJson(const QJsonObject& json)
{
    TaxInfo info;
    info.taxRegNumber = textOf(json, "tax_reg_number");
    const QJsonArray taxes = json.value(QLatin1String("applied_taxes")).toArray();
    for (const QJsonValue& entry : taxes) {
        if (entry.isObject())
            info.appliedTaxes.append(AppliedTax::fromJson(entry.toObject()));
    }
    return info;
}

QJsonObject TaxInfo::toJson() const
{
    QJsonArray list;
    for (const AppliedTax& tax : appliedTaxes)
        list.append(tax.toJson());
    return { { QStringLiteral("tax_reg_number"), taxRegNumber },
        { QStringLiteral("applied_taxes"), list } };
}

LicenseInfo LicenseInfo::fromJson(const QJsonObject& json)
{
    return { textOf(json, "food_license_number"), textOf(json, "business_license_number"),
        textOf(json, "alcohol_license_number") };
}

QJsonObject LicenseInfo::toJson() const
{
    return { { QStringLiteral("food_license_number"), foodLicenseNumber },
        { QStringLiteral("business_license_number"), businessLicenseNumber },
        { QStringLiteral("alcohol_license_number"), alcoholLicenseNumber } };
}

KioskSettings KioskSettings::fromJson(const QJsonObject& json)
{
    KioskSettings settings;
    settings.paymentModes = textList(json.value(QLatin1String("payment_modes")));
    settings.kotPrint = JsonRead::flag(json.value(QLatin1String("kot_print")));
    settings.kotPrintWithQr = JsonRead::flag(json.value(QLatin1String("kot_print_with_qr")));
    return settings;
}

QJsonObject KioskSettings::toJson() const
{
    return { { QStringLiteral("payment_modes"), QJsonArray::fromStringList(paymentModes) },
        { QStringLiteral("kot_print"), kotPrint },
        { QStringLiteral("kot_print_with_qr"), kotPrintWithQr } };
}

RazorpaySettings RazorpaySettings::fromJson(const QJsonObject& json)
{
    return { textOf(json, "key"), textOf(json, "razorpay_key"), textOf(json, "razorpay_mode"),
        textOf(json, "razorpay_status") };
}

QJsonObject RazorpaySettings::toJson() const
{
    return { { QStringLiteral("key"), key }, { QStringLiteral("razorpay_key"), razorpayKey },
        { QStringLiteral("razorpay_mode"), razorpayMode },
        { QStringLiteral("razorpay_status"), razorpayStatus } };
}

DeviceInfo DeviceInfo::fromJson(const QJsonObject& json)
{
    DeviceInfo device;
    device.type = textOf(json, "type");
    device.branchId = JsonRead::toInt(firstOf(json, { "branch_id", "branchId" }));
    device.updatedAt = readDate(firstOf(json, { "updated_at", "updatedAt" }));
    device.createdAt = readDate(firstOf(json, { "created_at", "createdAt" }));
    device.id = JsonRead::toInt(json.value(QLatin1String("id")));
    const auto index = JsonRead::integer(firstOf(json, { "terminal_index", "terminalIndex" }));
    if (index)
        device.terminalIndex = int(*index);
    const QJsonValue mode = firstOf(json, { "pos_mode", "posMode" });
    device.posMode = mode.isUndefined() ? QStringLiteral("standard") : JsonRead::text(mode);
    return device;
}

QJsonObject DeviceInfo::toJson() const
{
    return { { QStringLiteral("type"), type }, { QStringLiteral("branchId"), branchId },
        { QStringLiteral("updated_at"), writeDate(updatedAt) },
        { QStringLiteral("created_at"), writeDate(createdAt) }, { QStringLiteral("id"), id },
        { QStringLiteral("terminalIndex"),
            terminalIndex ? QJsonValue(*terminalIndex) : QJsonValue() },
        { QStringLiteral("posMode"), posMode } };
}

QMap<QString, bool> StoreInfo::allOrderTypes()
{
    return { { QStringLiteral("delivery"), true }, { QStringLiteral("takeaway"), true },
        { QStringLiteral("dine_in"), true } };
}

std::optional<QMap<QString, bool>> StoreInfo::readOrderTypes(const QJsonValue& value)
{
    if (value.isArray())
        return allOrderTypes();
    if (!value.isObject())
        return std::nullopt;
    QMap<QString, bool> types;
    const QJsonObject map = value.toObject();
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QJsonValue v = it.value();
        types.insert(it.key(), v.isBool() ? v.toBool() : JsonRead::integer(v) == 1);
    }
    return types;
}

StoreInfo StoreInfo::fromJson(const QJsonObject& json)
{
    StoreInfo info;
    info.branchId = JsonRead::toInt(json.value(QLatin1String("branchId")));
    info.branchName = textOf(json, "branchName");
    info.branchEmail = textOf(json, "branchEmail");
    info.branchPhone = textOf(json, "branchPhone");
    info.branchAddress = textOf(json, "branchAddress");
    info.city = textOf(json, "city");
    info.state = textOf(json, "state");
    info.zipCode = textOf(json, "zipCode");
    info.tenantId = JsonRead::toInt(json.value(QLatin1String("tenantId")));
    info.tenantName = textOf(json, "tenantName");
    info.subdomain = textOf(json, "subdomain");

    const QJsonValue device = json.value(QLatin1String("device"));
    if (device.isObject())
        info.device = DeviceInfo::fromJson(device.toObject());
    const QJsonValue kiosk = json.value(QLatin1String("kioskSettings"));
    if (kiosk.isObject())
        info.kioskSettings = KioskSettings::fromJson(kiosk.toObject());
    const QJsonValue gateways = json.value(QLatin1String("payment_gateways"));
    if (gateways.isArray()) {
        QJsonArray objects;
        for (const QJsonValue& entry : gateways.toArray()) {
            if (entry.isObject())
                objects.append(entry);
        }
        info.paymentGateways = objects;
    }
    const QJsonValue razorpay = json.value(QLatin1String("razorpay_settings"));
    if (razorpay.isObject())
        info.razorpaySettings = RazorpaySettings::fromJson(razorpay.toObject());
    const QJsonValue licenses = json.value(QLatin1String("licenses"));
    if (licenses.isObject())
        info.licenses = LicenseInfo::fromJson(licenses.toObject());
    const QJsonValue taxes = json.value(QLatin1String("taxes"));
    if (taxes.isObject())
        info.taxes = TaxInfo::fromJson(taxes.toObject());
    info.orderTypes = readOrderTypes(json.value(QLatin1String("orderTypes")));
    info.outletType = textOf(json, "outletType");
    const QJsonValue pos = json.value(QLatin1String("posSettings"));
    if (pos.isObject())
        info.posSettings = pos.toObject();
    const QJsonValue filters = json.value(QLatin1String("menuFilterSettings"));
    if (filters.isObject())
        info.menuFilterSettings = filters.toObject();
    return info;
}

QJsonObject StoreInfo::toJson() const
{
    QJsonObject types;
    if (orderTypes) {
        for (auto it = orderTypes->begin(); it != orderTypes->end(); ++it)
            types.insert(it.key(), it.value());
    }
    return { { QStringLiteral("branchId"), branchId }, { QStringLiteral("branchName"), branchName },
        { QStringLiteral("branchEmail"), branchEmail },
        { QStringLiteral("branchPhone"), branchPhone },
        { QStringLiteral("branchAddress"), branchAddress }, { QStringLiteral("city"), city },
        { QStringLiteral("state"), state }, { QStringLiteral("zipCode"), zipCode },
        { QStringLiteral("tenantId"), tenantId }, { QStringLiteral("tenantName"), tenantName },
        { QStringLiteral("subdomain"), subdomain },
        { QStringLiteral("device"),
            orNull(device.has_value(), device ? device->toJson() : QJsonObject()) },
        { QStringLiteral("kioskSettings"),
            orNull(kioskSettings.has_value(),
                kioskSettings ? kioskSettings->toJson() : QJsonObject()) },
        { QStringLiteral("payment_gateways"),
            orNull(paymentGateways.has_value(), paymentGateways.value_or(QJsonArray())) },
        { QStringLiteral("razorpay_settings"),
            orNull(razorpaySettings.has_value(),
                razorpaySettings ? razorpaySettings->toJson() : QJsonObject()) },
        { QStringLiteral("licenses"),
            orNull(licenses.has_value(), licenses ? licenses->toJson() : QJsonObject()) },
        { QStringLiteral("taxes"),
            orNull(taxes.has_value(), taxes ? taxes->toJson() : QJsonObject()) },
        { QStringLiteral("orderTypes"), orNull(orderTypes.has_value(), types) },
        { QStringLiteral("outletType"), outletType },
        { QStringLiteral("posSettings"),
            orNull(posSettings.has_value(), posSettings.value_or(QJsonObject())) },
        { QStringLiteral("menuFilterSettings"),
            orNull(menuFilterSettings.has_value(), menuFilterSettings.value_or(QJsonObject())) } };
}

BranchInfo BranchInfo::fromJson(const QJsonObject& json)
{
    return { JsonRead::toInt(json.value(QLatin1String("id"))), textOf(json, "name") };
}

QrMenuSettings QrMenuSettings::fromJson(const QJsonObject& json)
{
    return { textList(json.value(QLatin1String("payment_modes"))),
        JsonRead::flag(json.value(QLatin1String("allow_open_order"))) };
}

BranchKioskSettings BranchKioskSettings::fromJson(const QJsonObject& json)
{
    return { JsonRead::flag(json.value(QLatin1String("kot_print"))),
        textList(json.value(QLatin1String("payment_modes"))),
        JsonRead::flag(json.value(QLatin1String("kot_print_with_qr"))) };
}
