#include "Settings.h"

#include "JsonRead.h"

namespace {
// Text of a scalar; false for an object or a list.
bool readText(const QJsonObject& json, const char* key, QString* out, QString* error)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return true;
    if (value.isObject() || value.isArray()) {
        if (error)
            *error = QStringLiteral("\"%1\" is not text").arg(QLatin1String(key));
        return false;
    }
    *out = JsonRead::text(value);
    return true;
}

QString modeOf(const QJsonValue& value)
{
    return JsonRead::text(value) == QLatin1String("random") ? QStringLiteral("random")
                                                            : QStringLiteral("sequence");
}
}

std::optional<Settings> Settings::fromJson(const QJsonObject& json, QString* error)
{
    Settings s;
    QString address; // checked, not kept
    if (!readText(json, "company_name", &s.companyName, error)
        || !readText(json, "company_email", &s.companyEmail, error)
        || !readText(json, "company_phone", &s.companyPhone, error)
        || !readText(json, "company_address", &address, error)
        || !readText(json, "company_country_code", &s.companyCountryCode, error)
        || !readText(json, "company_website", &s.companyWebsite, error)
        || !readText(json, "site_default_currency_symbol", &s.currencySymbol, error)
        || !readText(json, "otp_digit_limit", &s.otpDigitLimit, error)
        || !readText(json, "otp_expire_time", &s.otpExpireTime, error)
        || !readText(json, "order_setup_delivery_mode", &s.deliveryMode, error)
        || !readText(json, "site_rounding_method", &s.roundingMethod, error))
        return std::nullopt;

    s.phoneVerification
        = int(JsonRead::integer(json.value(QLatin1String("site_phone_verification"))).value_or(5));
    const QJsonValue screen = json.value(QLatin1String("delivery_screen_enabled"));
    if (screen.isBool())
        s.deliveryScreenEnabled = screen.toBool();
    s.courierBooking = json.value(QLatin1String("courier_booking")) == QJsonValue(true);
    const QJsonValue provider = json.value(QLatin1String("courier_provider"));
    if (!provider.isUndefined() && !provider.isNull())
        s.courierProvider = JsonRead::text(provider);
    s.tokenMode = modeOf(json.value(QLatin1String("order_setup_token_mode")));
    s.orderNumberMode = modeOf(json.value(QLatin1String("order_setup_order_number_mode")));
    return s;
}
