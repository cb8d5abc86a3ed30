#include "AppConfig.h"

#include "EnvironmentConfig.h"
#include "JsonRead.h"
#include "MoneyRounding.h"
#include "SecureAppStorage.h"
#include "SessionToken.h"
#include "Settings.h"
#include "StoreInfoManager.h"

#include <QDebug>
#include <QJsonObject>

#include <stdexcept>

// ------------------------------------------------------------ RequestHeaders

void RequestHeaders::set(const QString& name, const QString& value)
{
    for (auto& item : m_items) {
        if (item.first == name) {
            item.second = value;
            return;
        }
    }
    m_items.append({ name, value });
}

void RequestHeaders::remove(const QString& name)
{
    m_items.removeIf([&](const auto& item) { return item.first == name; });
}

bool RequestHeaders::contains(const QString& name) const
{
    return std::any_of(
        m_items.cbegin(), m_items.cend(), [&](const auto& item) { return item.first == name; });
}

QString RequestHeaders::value(const QString& name) const
{
    for (const auto& item : m_items)
        if (item.first == name)
            return item.second;
    return {};
}

QStringList RequestHeaders::names() const
{
    QStringList out;
    for (const auto& item : m_items)
        out << item.first;
    return out;
}

// ----------------------------------------------------------------- AppConfig

namespace {
struct Company {
    QString companyName;
    QString companyEmail;
    QString companyPhone;
    QString companyCountryCode;
    QString currencySymbol = QStringLiteral("₹");
    int phoneVerification = 5;
    QString otpDigitLimit = QStringLiteral("4");
    QString otpExpireTime = QStringLiteral("15");
    QString deliveryMode = QStringLiteral("shiprocket");
    bool deliveryScreenEnabled = true;
    bool courierBooking = false;
    std::optional<QString> courierProvider;
    QString roundingMethod = QStringLiteral("none");
    bool randomOrderNumbers = false;
};

Company& company()
{
    static Company c;
    return c;
}

std::function<void(const QString&)>& tokenModeHandler()
{
    static std::function<void(const QString&)> h;
    return h;
}

std::function<void(const QString&)>& orderNumberModeHandler()
{
    static std::function<void(const QString&)> h;
    return h;
}

const QString kFrameTop
    = QStringLiteral("╔══════════════════════════════════════════════════════════");
const QString kFrameBottom
    = QStringLiteral("╚══════════════════════════════════════════════════════════");

void logValues()
{
    const Company& c = company();
    qInfo().noquote() << QStringLiteral("║  Company Name: ") + c.companyName;
    qInfo().noquote() << QStringLiteral("║  Company Email: ") + c.companyEmail;
    qInfo().noquote() << QStringLiteral("║  Currency Symbol: ") + c.currencySymbol;
    qInfo().noquote() << QStringLiteral("║  Phone Verification: %1 (5=ENABLE, 10=DISABLE)")
                             .arg(c.phoneVerification);
    qInfo().noquote() << QStringLiteral("║  OTP Digit Limit: ") + c.otpDigitLimit;
    qInfo().noquote() << QStringLiteral("║  OTP Expire Time: ") + c.otpExpireTime;
    qInfo().noquote() << QStringLiteral("║  Delivery Mode: ") + c.deliveryMode;
    qInfo().noquote() << QStringLiteral("║  Rounding Method: ") + c.roundingMethod;
}

// Text of a stored scalar; a stored object or list is a broken cache.
QString storedText(const QJsonObject& stored, const char* key, const QString& fallback)
{
    const QJsonValue value = stored.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (value.isObject() || value.isArray())
        throw std::runtime_error(std::string("\"") + key + "\" has the wrong type");
    return JsonRead::text(value, fallback);
}
}

RequestHeaders AppConfig::API_HEADERS()
{
    return apiHeadersWithToken(sessionBearerToken());
}

RequestHeaders AppConfig::apiHeadersWithToken(const QString& token)
{
    RequestHeaders headers;
    headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    headers.set(QStringLiteral("Accept"), QStringLiteral("application/json"));
    headers.set(QStringLiteral("x-api-key"), EnvironmentConfig::apiKey());
    headers.set(QStringLiteral("X-Tenant"), QString::number(StoreInfoManager::tenantId()));
    if (!token.isEmpty())
        headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token);
    return withBranchHeader(headers, StoreInfoManager::branchId());
}

RequestHeaders AppConfig::withBranchHeader(const RequestHeaders& headers, qint64 branchId)
{
    if (branchId < 1)
        return headers;
    RequestHeaders copy = headers;
    copy.set(QStringLiteral("X-Branch-Id"), QString::number(branchId));
    return copy;
}

QString AppConfig::adminConsoleUrl()
{
    return QStringLiteral("https://") + EnvironmentConfig::adminConsoleDomain();
}

void AppConfig::initializeSettings(const Settings& settings)
{
    Company& c = company();
    try {
        qInfo().noquote() << kFrameTop;
        qInfo().noquote() << QStringLiteral("║  APP CONFIG - INITIALIZING SETTINGS");
        c.companyName = settings.companyName;
        c.companyEmail = settings.companyEmail;
        c.companyPhone = settings.companyPhone;
        c.companyCountryCode = settings.companyCountryCode;
        if (!settings.currencySymbol.isEmpty())
            c.currencySymbol = settings.currencySymbol;
        c.phoneVerification = settings.phoneVerification;
        c.otpDigitLimit = settings.otpDigitLimit;
        c.otpExpireTime = settings.otpExpireTime;
        c.deliveryMode = settings.deliveryMode;
        c.deliveryScreenEnabled = settings.deliveryScreenEnabled.value_or(
            c.deliveryMode == QLatin1String("shiprocket"));
        c.courierBooking = settings.courierBooking;
        c.courierProvider = settings.courierProvider;
        c.roundingMethod = settings.roundingMethod;
        const bool random = settings.orderNumberMode == QLatin1String("random");
        c.randomOrderNumbers = random;
        if (tokenModeHandler())
            tokenModeHandler()(settings.tokenMode);
        if (orderNumberModeHandler())
            orderNumberModeHandler()(
                random ? QStringLiteral("random") : QStringLiteral("sequence"));
        logValues();

        QJsonObject stored;
        stored.insert(QStringLiteral("companyName"), c.companyName);
        stored.insert(QStringLiteral("companyEmail"), c.companyEmail);
        stored.insert(QStringLiteral("companyPhone"), c.companyPhone);
        stored.insert(QStringLiteral("companyCountryCode"), c.companyCountryCode);
        stored.insert(QStringLiteral("currencySymbol"), c.currencySymbol);
        stored.insert(QStringLiteral("phoneVerification"), c.phoneVerification);
        stored.insert(QStringLiteral("otpDigitLimit"), c.otpDigitLimit);
        stored.insert(QStringLiteral("otpExpireTime"), c.otpExpireTime);
        stored.insert(QStringLiteral("deliveryMode"), c.deliveryMode);
        stored.insert(QStringLiteral("deliveryScreenEnabled"), c.deliveryScreenEnabled);
        stored.insert(QStringLiteral("courierBooking"), c.courierBooking);
        stored.insert(QStringLiteral("courierProvider"),
            c.courierProvider ? QJsonValue(*c.courierProvider) : QJsonValue(QJsonValue::Null));
        stored.insert(QStringLiteral("roundingMethod"), c.roundingMethod);
        stored.insert(QStringLiteral("orderNumberMode"), settings.orderNumberMode);
        SecureAppStorage::instance().saveAppSettings(stored);
        qInfo().noquote() << QStringLiteral("║  ✅ Settings saved to secure storage");
        qInfo().noquote() << kFrameBottom;
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("[AppConfig] ❌ Error initializing settings: ")
                + QString::fromUtf8(e.what());
    }
}

void AppConfig::loadSettings()
{
    Company& c = company();
    try {
        qInfo().noquote() << kFrameTop;
        qInfo().noquote() << QStringLiteral("║  APP CONFIG - LOADING CACHED SETTINGS");
        const QJsonObject stored = SecureAppStorage::instance().getAppSettings();
        if (stored.isEmpty()) {
            qWarning().noquote() << QStringLiteral(
                "║  ⚠️ No saved settings found - using defaults");
            qInfo().noquote()
                << QStringLiteral("║  Phone Verification: %1 (default)").arg(c.phoneVerification);
            qInfo().noquote() << kFrameBottom;
            return;
        }
        c.companyName = storedText(stored, "companyName", {});
        c.companyEmail = storedText(stored, "companyEmail", {});
        c.companyPhone = storedText(stored, "companyPhone", {});
        c.companyCountryCode = storedText(stored, "companyCountryCode", {});
        c.currencySymbol = storedText(stored, "currencySymbol", QStringLiteral("₹"));
        c.phoneVerification
            = int(JsonRead::integer(stored.value(QLatin1String("phoneVerification"))).value_or(0));
        c.otpDigitLimit = storedText(stored, "otpDigitLimit", QStringLiteral("6"));
        c.otpExpireTime = storedText(stored, "otpExpireTime", QStringLiteral("5"));
        c.deliveryMode = storedText(stored, "deliveryMode", QStringLiteral("shiprocket"));
        const QJsonValue screen = stored.value(QLatin1String("deliveryScreenEnabled"));
        c.deliveryScreenEnabled
            = screen.isBool() ? screen.toBool() : c.deliveryMode == QLatin1String("shiprocket");
        c.courierBooking = stored.value(QLatin1String("courierBooking")) == QJsonValue(true);
        const QJsonValue provider = stored.value(QLatin1String("courierProvider"));
        c.courierProvider = provider.isUndefined() || provider.isNull()
            ? std::nullopt
            : std::optional<QString>(JsonRead::text(provider));
        c.roundingMethod = storedText(stored, "roundingMethod", QStringLiteral("none"));
        const QString mode = storedText(stored, "orderNumberMode", {});
        c.randomOrderNumbers = mode == QLatin1String("random");
        if (orderNumberModeHandler())
            orderNumberModeHandler()(mode);
        qInfo().noquote() << QStringLiteral("║  Loaded from cache:");
        logValues();
        qInfo().noquote() << QStringLiteral("║  ✅ Settings loaded from secure storage");
        qInfo().noquote() << kFrameBottom;
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("[AppConfig] ❌ Error loading settings: ")
                + QString::fromUtf8(e.what());
    }
}

QString AppConfig::companyName()
{
    return company().companyName;
}
QString AppConfig::companyEmail()
{
    return company().companyEmail;
}
QString AppConfig::companyPhone()
{
    return company().companyPhone;
}
QString AppConfig::companyCountryCode()
{
    return company().companyCountryCode;
}
QString AppConfig::currencySymbol()
{
    return company().currencySymbol;
}
QString AppConfig::moneyText(double amount)
{
    return currencySymbol() + QString::number(MoneyRounding::round(amount), 'f', 2);
}
int AppConfig::phoneVerification()
{
    return company().phoneVerification;
}
QString AppConfig::otpDigitLimit()
{
    return company().otpDigitLimit;
}
QString AppConfig::otpExpireTime()
{
    return company().otpExpireTime;
}
QString AppConfig::deliveryMode()
{
    return company().deliveryMode;
}
bool AppConfig::deliveryScreenEnabled()
{
    return company().deliveryScreenEnabled;
}
bool AppConfig::courierBooking()
{
    return company().courierBooking;
}
std::optional<QString> AppConfig::courierProvider()
{
    return company().courierProvider;
}
QString AppConfig::roundingMethod()
{
    return company().roundingMethod;
}
bool AppConfig::randomOrderNumbers()
{
    return company().randomOrderNumbers;
}

void AppConfig::setTokenModeHandler(std::function<void(const QString&)> handler)
{
    tokenModeHandler() = std::move(handler);
}

void AppConfig::setOrderNumberModeHandler(std::function<void(const QString&)> handler)
{
    orderNumberModeHandler() = std::move(handler);
}

void AppConfig::resetCompanySettings()
{
    company() = Company {};
}
