#include "StoreInfoManager.h"

#include "AppLogger.h"
#include "BranchInfoManager.h"
#include "JsonRead.h"
#include "SaidOnChange.h"
#include "SecureAppStorage.h"

#include <QDebug>
#include <QJsonDocument>

#include <algorithm>
#include <array>
#include <optional>

namespace {

std::optional<QJsonObject> s_storeInfoCache;
std::optional<QJsonObject> s_branchSettingsCache;

QString compact(const QJsonObject& json)
{
    return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
}

QString textOf(const QJsonObject& json, const QString& key)
{
    return JsonRead::text(json.value(key));
}

// The branch cache's value when it has one, else the record's.
QString branchFirst(const QString& fromBranch, const QString& recordKey)
{
    return fromBranch.isEmpty() ? textOf(StoreInfoManager::storeInfo(), recordKey) : fromBranch;
}

bool posFlagTrue(const QString& key)
{
    const QJsonValue v = StoreInfoManager::posSettings().value(key);
    return v.isBool() && v.toBool();
}

bool present(const QJsonValue& value)
{
    return !value.isUndefined() && !value.isNull();
}

const QStringList& retailTypes()
{
    static const QStringList types { QStringLiteral("salon"), QStringLiteral("apparel"),
        QStringLiteral("dry_fruit_shop"), QStringLiteral("grocery_store"),
        QStringLiteral("electronics_store") };
    return types;
}

// A number truncated, or trimmed text parsed as a decimal integer; the
// default when there is none, or when a positive one is needed and it is
// below 1.
QJsonValue scaleInt(const QJsonValue& value, int fallback, bool positive)
{
    const auto n = JsonRead::integer(value);
    if (!n || (positive && *n < 1))
        return fallback;
    return double(*n);
}

QJsonValue scalePrefix(const QJsonValue& value, const QString& fallback)
{
    if (value.isString() && !value.toString().trimmed().isEmpty())
        return value;
    return fallback;
}

// The console is no place for credentials: a value under a key that names
// one is replaced, at any depth.
QJsonValue masked(const QJsonValue& value)
{
    static const std::array<QLatin1String, 6> secretParts { QLatin1String("key"),
        QLatin1String("secret"), QLatin1String("token"), QLatin1String("password"),
        QLatin1String("pin"), QLatin1String("otp") };
    if (value.isObject()) {
        QJsonObject out = value.toObject();
        for (auto it = out.begin(); it != out.end(); ++it) {
            const bool secret = std::any_of(secretParts.begin(), secretParts.end(),
                [&](QLatin1String part) { return it.key().contains(part, Qt::CaseInsensitive); });
            it.value() = secret ? QJsonValue(QStringLiteral("***")) : masked(it.value());
        }
        return out;
    }
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue& element : value.toArray())
            out.append(masked(element));
        return out;
    }
    return value;
}

struct ScaleIntKey {
    const char* key;
    int fallback;
    bool positive;
};

} // namespace

void StoreInfoManager::reset()
{
    s_storeInfoCache.reset();
    s_branchSettingsCache.reset();
}

void StoreInfoManager::initialize()
{
    SecureAppStorage::instance().initialize();
    s_storeInfoCache = SecureAppStorage::instance().getStoreInfo();
    qInfo().noquote() << "[StoreInfoManager] Initialized with secure storage";
}

void StoreInfoManager::refreshStoreInfo()
{
    s_storeInfoCache = SecureAppStorage::instance().getStoreInfo();
    qInfo().noquote() << "[StoreInfoManager] Store info refreshed from secure storage";
}

void StoreInfoManager::saveStoreInfo(const QJsonObject& storeInfo)
{
    // Getters keep answering with the record the secure store holds.
    if (const auto error = SecureAppStorage::instance().saveStoreInfo(storeInfo)) {
        qWarning().noquote() << QStringLiteral("Error saving store info: ") + *error;
        return;
    }
    s_storeInfoCache = storeInfo;
    qInfo().noquote() << "Store info saved successfully to secure storage";
    printStoreInfo();
}

void StoreInfoManager::refreshBranchSettingsFromStore()
{
    const int branch = branchId();
    if (!BranchInfoManager::database() || branch == 0)
        return;
    const auto stored = BranchInfoManager::storedSettings(branch);
    if (!stored) {
        qWarning().noquote() << "[StoreInfoManager] Could not load branch settings:"
                             << stored.error;
        return;
    }
    s_branchSettingsCache = *stored;
}

void StoreInfoManager::printStoreInfo()
{
    const QJsonObject info = storeInfo();
    const QString rule(60, QLatin1Char('='));
    auto line = [](const QString& text) { qInfo().noquote() << text; };
    line(rule);
    line(QStringLiteral("STORE INFORMATION DUMP"));
    line(rule);
    line(QStringLiteral("Branch Details:"));
    line(QStringLiteral("  Branch ID: %1").arg(branchId()));
    line(QStringLiteral("  Name: %1").arg(branchName()));
    line(QStringLiteral("  Email: %1").arg(branchEmail()));
    line(QStringLiteral("  Phone: %1").arg(branchPhone()));
    line(QStringLiteral("  Address: %1").arg(branchAddress()));
    line(QStringLiteral("Device Information:"));
    line(QStringLiteral("  Device ID: %1").arg(deviceId()));
    line(QStringLiteral("  Device Type: %1").arg(deviceType()));
    line(QStringLiteral("Kiosk Settings:"));
    line(QStringLiteral("  Payment Modes: %1").arg(paymentModes().join(QStringLiteral(", "))));
    line(QStringLiteral("  KOT Print: %1").arg(kotPrint() ? "true" : "false"));
    line(QStringLiteral("  KOT Print with QR: %1").arg(kotPrintWithQr() ? "true" : "false"));
    line(QStringLiteral("License Information:"));
    line(QStringLiteral("  Food License: %1").arg(foodLicenseNumber()));
    line(QStringLiteral("  Business License: %1").arg(businessLicenseNumber()));
    line(QStringLiteral("  Alcohol License: %1").arg(alcoholLicenseNumber()));
    line(QStringLiteral("Tax Information:"));
    line(QStringLiteral("  Tax Registration Number: %1").arg(taxRegNumber()));
    QStringList taxes;
    for (const QJsonObject& tax : appliedTaxes())
        taxes.append(compact(tax));
    line(QStringLiteral("  Applied Taxes: [%1]").arg(taxes.join(QStringLiteral(", "))));
    line(QStringLiteral("  Total Tax Rate: %1%").arg(totalTaxRate()));
    line(QStringLiteral("  Total Tax Amount: %1").arg(totalTaxAmount()));
    // Gateway entries carry credentials: never printed.
    QJsonObject raw = info;
    raw.remove(QStringLiteral("payment_gateways"));
    raw.remove(QStringLiteral("razorpay_settings"));
    line(QStringLiteral("Raw Store Info: %1").arg(compact(masked(raw).toObject())));
    line(rule);
}

QJsonObject StoreInfoManager::storeInfo()
{
    if (s_storeInfoCache && !s_storeInfoCache->isEmpty())
        return *s_storeInfoCache;
    qInfo().noquote() << "[StoreInfoManager] Cache miss - data should be loaded async";
    return {};
}

QJsonObject StoreInfoManager::posSettings()
{
    if (s_branchSettingsCache && !s_branchSettingsCache->isEmpty())
        return *s_branchSettingsCache;
    const QJsonValue pos = storeInfo().value(QLatin1String("posSettings"));
    return pos.isObject() ? pos.toObject() : QJsonObject();
}

int StoreInfoManager::branchId()
{
    return JsonRead::toInt(storeInfo().value(QLatin1String("branchId")));
}

int StoreInfoManager::tenantId()
{
    return JsonRead::toInt(storeInfo().value(QLatin1String("tenantId")));
}

QString StoreInfoManager::tenantName()
{
    return textOf(storeInfo(), QStringLiteral("tenantName"));
}

QString StoreInfoManager::subdomain()
{
    return textOf(storeInfo(), QStringLiteral("subdomain"));
}

QString StoreInfoManager::branchName()
{
    return branchFirst(BranchInfoManager::branchName(), QStringLiteral("branchName"));
}

QString StoreInfoManager::branchEmail()
{
    return branchFirst(BranchInfoManager::branchEmail(), QStringLiteral("branchEmail"));
}

QString StoreInfoManager::branchPhone()
{
    return branchFirst(BranchInfoManager::branchPhone(), QStringLiteral("branchPhone"));
}

QString StoreInfoManager::city()
{
    return branchFirst(BranchInfoManager::city(), QStringLiteral("city"));
}

QString StoreInfoManager::state()
{
    return branchFirst(BranchInfoManager::state(), QStringLiteral("state"));
}

QString StoreInfoManager::zipCode()
{
    return branchFirst(BranchInfoManager::zipCode(), QStringLiteral("zipCode"));
}

QString StoreInfoManager::branchAddress()
{
    const QString address = textOf(storeInfo(), QStringLiteral("branchAddress"));
    if (!address.isEmpty())
        return address;
    const QJsonValue contact = posSettings().value(QLatin1String("_branch_contact"));
    return contact.isObject() ? textOf(contact.toObject(), QStringLiteral("address")) : QString();
}

QJsonObject StoreInfoManager::deviceInfo()
{
    const QJsonValue device = storeInfo().value(QLatin1String("device"));
    return device.isObject() ? device.toObject() : QJsonObject();
}

int StoreInfoManager::deviceId()
{
    return JsonRead::toInt(deviceInfo().value(QLatin1String("id")));
}

QString StoreInfoManager::deviceType()
{
    return textOf(deviceInfo(), QStringLiteral("type"));
}

std::optional<int> StoreInfoManager::terminalIndex()
{
    const auto index = JsonRead::integer(deviceInfo().value(QLatin1String("terminalIndex")));
    if (!index)
        return std::nullopt;
    return int(*index);
}

bool StoreInfoManager::isQsrMode()
{
    const QJsonObject device = deviceInfo();
    QJsonValue raw = device.value(QLatin1String("posMode"));
    if (!present(raw))
        raw = device.value(QLatin1String("pos_mode"));
    const QString mode = JsonRead::text(raw, present(raw) ? QString() : QStringLiteral("null"));
    const bool qsr = mode == QLatin1String("qsr");
    // Screens ask several times a second: the line says a mode once, again
    // only when it changes.
    static SaidOnChange<QString> said;
    if (said.isNew(mode))
        qInfo().noquote() << QStringLiteral("[StoreInfoManager] isQsrMode check: rawPosMode=%1 -> %2")
                                 .arg(mode, qsr ? QStringLiteral("true") : QStringLiteral("false"));
    return qsr;
}

QString StoreInfoManager::outletType()
{
    return textOf(storeInfo(), QStringLiteral("outletType")).toLower();
}

QJsonObject StoreInfoManager::kioskSettings()
{
    const QJsonValue kiosk = storeInfo().value(QLatin1String("kioskSettings"));
    return kiosk.isObject() ? kiosk.toObject() : QJsonObject();
}

QStringList StoreInfoManager::paymentModes()
{
    QStringList modes;
    const QJsonArray list = kioskSettings().value(QLatin1String("payment_modes")).toArray();
    for (const QJsonValue& mode : list) {
        const QString text = JsonRead::text(mode);
        if (!text.isEmpty())
            modes.append(text);
    }
    return modes;
}

bool StoreInfoManager::kotPrint()
{
    const bool value = JsonRead::flag(kioskSettings().value(QLatin1String("kot_print")), false);
    qInfo().noquote() << "[StoreInfoManager] kotPrint:" << value;
    return value;
}

bool StoreInfoManager::kotPrintWithQr()
{
    const bool value
        = JsonRead::flag(kioskSettings().value(QLatin1String("kot_print_with_qr")), true);
    qInfo().noquote() << "[StoreInfoManager] kotPrintWithQr:" << value;
    return value;
}

QJsonObject StoreInfoManager::licenses()
{
    return JsonRead::objectOrFirst(storeInfo().value(QLatin1String("licenses")));
}

QJsonObject StoreInfoManager::taxes()
{
    return JsonRead::objectOrFirst(storeInfo().value(QLatin1String("taxes")));
}

QList<QJsonObject> StoreInfoManager::appliedTaxes()
{
    QList<QJsonObject> out;
    const QJsonArray list = taxes().value(QLatin1String("applied_taxes")).toArray();
    for (const QJsonValue& tax : list) {
        if (tax.isObject())
            out.append(tax.toObject());
    }
    return out;
}

double StoreInfoManager::totalTaxRate()
{
    double sum = 0;
    for (const QJsonObject& tax : appliedTaxes())
        sum += JsonRead::toReal(tax.value(QLatin1String("rate")));
    return sum;
}

double StoreInfoManager::totalTaxAmount()
{
    double sum = 0;
    for (const QJsonObject& tax : appliedTaxes())
        sum += JsonRead::toReal(tax.value(QLatin1String("amount")));
    return sum;
}

QString StoreInfoManager::taxRegNumber()
{
    const QString cached = BranchInfoManager::taxRegistrationNumber();
    if (!cached.isEmpty())
        return cached;
    const QString fromLicenses = textOf(licenses(), QStringLiteral("tax_registration_number"));
    if (!fromLicenses.isEmpty())
        return fromLicenses;
    return textOf(taxes(), QStringLiteral("tax_reg_number"));
}

QString StoreInfoManager::foodLicenseNumber()
{
    const QString cached = BranchInfoManager::foodLicenseNumber();
    return cached.isEmpty() ? textOf(licenses(), QStringLiteral("food_license_number")) : cached;
}

QString StoreInfoManager::businessLicenseNumber()
{
    const QString cached = BranchInfoManager::businessLicenseNumber();
    return cached.isEmpty() ? textOf(licenses(), QStringLiteral("business_license_number"))
                            : cached;
}

QString StoreInfoManager::alcoholLicenseNumber()
{
    const QString cached = BranchInfoManager::alcoholLicenseNumber();
    return cached.isEmpty() ? textOf(licenses(), QStringLiteral("alcohol_license_number")) : cached;
}

QString StoreInfoManager::logoUrl()
{
    const QJsonObject info = storeInfo();
    for (const char* key : { "logo_url", "logo" }) {
        const QJsonValue v = info.value(QLatin1String(key));
        if (present(v))
            return JsonRead::text(v);
    }
    for (const char* owner : { "restaurant", "tenant" }) {
        const QJsonObject nested = info.value(QLatin1String(owner)).toObject();
        for (const char* key : { "logo_url", "logo" }) {
            const QJsonValue v = nested.value(QLatin1String(key));
            if (present(v))
                return JsonRead::text(v);
        }
    }
    return {};
}

QJsonObject StoreInfoManager::branchData()
{
    const QJsonValue branch = storeInfo().value(QLatin1String("branch"));
    return branch.isObject() ? branch.toObject() : QJsonObject();
}

QJsonObject StoreInfoManager::printTrackingSettings()
{
    const QJsonValue settings = branchData().value(QLatin1String("print_tracking_settings"));
    if (settings.isObject())
        return settings.toObject();
    return { { QStringLiteral("enabled"), true } };
}

QJsonObject StoreInfoManager::menuFilterSettings()
{
    const QJsonValue fromPos = posSettings().value(QLatin1String("_menu_filter_settings"));
    if (fromPos.isObject())
        return fromPos.toObject();
    const QJsonValue fromRecord = storeInfo().value(QLatin1String("menuFilterSettings"));
    return fromRecord.isObject() ? fromRecord.toObject() : QJsonObject();
}

bool StoreInfoManager::isRetailType(const QString& type)
{
    return retailTypes().contains(type.toLower());
}

bool StoreInfoManager::isRetail()
{
    return isRetailType(outletType());
}

bool StoreInfoManager::isFnB()
{
    return !isRetail();
}

bool StoreInfoManager::isSalon()
{
    return outletType() == QLatin1String("salon");
}

bool StoreInfoManager::isRestaurant()
{
    return outletType() == QLatin1String("restaurant");
}

bool StoreInfoManager::isBarRestaurant()
{
    return outletType() == QLatin1String("bar_restaurant");
}

bool StoreInfoManager::isSweetShop()
{
    return outletType() == QLatin1String("sweet_shop");
}

bool StoreInfoManager::isDryFruitShop()
{
    return outletType() == QLatin1String("dry_fruit_shop");
}

bool StoreInfoManager::isElectronicsStore()
{
    return outletType() == QLatin1String("electronics_store");
}

bool StoreInfoManager::isApparel()
{
    return outletType() == QLatin1String("apparel");
}

bool StoreInfoManager::hidesReservationsMenu()
{
    static const QStringList types { QStringLiteral("apparel"), QStringLiteral("electronics_store"),
        QStringLiteral("dry_fruit_shop"), QStringLiteral("sweet_shop") };
    return types.contains(outletType());
}

QString StoreInfoManager::seatLabel()
{
    return isSalon() ? QStringLiteral("Chair") : QStringLiteral("Table");
}

QString StoreInfoManager::seatLabelPlural()
{
    return isSalon() ? QStringLiteral("Chairs") : QStringLiteral("Tables");
}

bool StoreInfoManager::isFilterEnabled(const QString& key)
{
    const QJsonObject filters = menuFilterSettings();
    if (filters.contains(key)) {
        const QJsonValue v = filters.value(key);
        return v.isBool() && v.toBool();
    }
    return key == QLatin1String("veg_non_veg") ? isFnB() : isRetail();
}

bool StoreInfoManager::inventoryStockCheckEnabled()
{
    return posFlagTrue(QStringLiteral("inventory_stock_check_enabled"));
}

bool StoreInfoManager::tillManagementEnabled()
{
    // The branch settings box can hold the contact document alone (a login
    // writes it while the box's pull has not come): the rule is read from
    // the record that carries it, the configuration each online login
    // refreshes first.
    const QString key = QStringLiteral("till_management_enabled");
    const QJsonValue configured = storeInfo().value(QLatin1String("posSettings")).toObject().value(key);
    const QJsonValue v = configured.isUndefined() && s_branchSettingsCache
        ? s_branchSettingsCache->value(key)
        : configured;
    return v.isBool() && v.toBool();
}

bool StoreInfoManager::hasStoredPosSettings()
{
    if (!storeInfo().value(QLatin1String("posSettings")).toObject().isEmpty())
        return true;
    if (!s_branchSettingsCache)
        return false;
    const QStringList keys = s_branchSettingsCache->keys();
    // "_branch_contact", "_licenses", ...: documents beside the settings.
    return std::any_of(keys.begin(), keys.end(),
        [](const QString& key) { return !key.startsWith(QLatin1Char('_')); });
}

bool StoreInfoManager::preOrderEnabled()
{
    return posFlagTrue(QStringLiteral("pre_order_enabled"));
}

bool StoreInfoManager::openItemRequirePin()
{
    return posFlagTrue(QStringLiteral("open_item_require_pin"));
}

bool StoreInfoManager::openItemEnabled()
{
    const QJsonValue v = posSettings().value(QLatin1String("open_item_enabled"));
    return !(v.isBool() && !v.toBool());
}

double StoreInfoManager::openItemMaxPrice()
{
    return JsonRead::toReal(posSettings().value(QLatin1String("open_item_max_price")), 50);
}

int StoreInfoManager::openItemMaxPerOrder()
{
    return JsonRead::toInt(posSettings().value(QLatin1String("open_item_max_per_order")), 1);
}

double StoreInfoManager::packagingChargeValue()
{
    return JsonRead::toReal(posSettings().value(QLatin1String("packaging_charge_value")), 0);
}

QString StoreInfoManager::packagingChargeType()
{
    return JsonRead::text(
        posSettings().value(QLatin1String("packaging_charge_type")), QStringLiteral("none"));
}

QStringList StoreInfoManager::packagingChargeApplicableTo()
{
    const QJsonValue v = posSettings().value(QLatin1String("packaging_charge_applicable_to"));
    if (!v.isArray())
        return { QStringLiteral("delivery"), QStringLiteral("takeaway") };
    QStringList out;
    for (const QJsonValue& entry : v.toArray())
        out.append(JsonRead::text(entry));
    return out;
}

QStringList StoreInfoManager::seatScreens()
{
    QStringList out;
    const QJsonArray list = posSettings().value(QLatin1String("seat_screens")).toArray();
    for (const QJsonValue& entry : list) {
        const QString name = JsonRead::text(entry).trimmed();
        if (!name.isEmpty())
            out.append(name);
    }
    return out;
}

bool StoreInfoManager::seatServiceEnabled()
{
    return posFlagTrue(QStringLiteral("seat_service_enabled")) && !seatScreens().isEmpty();
}

std::optional<SeatRange> StoreInfoManager::seatRangeFor(const QString& screen)
{
    const QJsonValue ranges = posSettings().value(QLatin1String("seat_screen_ranges"));
    if (!ranges.isObject())
        return std::nullopt;
    return SeatRange::fromJson(ranges.toObject().value(screen).toVariant());
}

QString StoreInfoManager::halfHalfPriceRule()
{
    const QJsonValue v = posSettings().value(QLatin1String("half_half_price_rule"));
    return v.isString() && v.toString() == QLatin1String("average") ? QStringLiteral("average")
                                                                    : QStringLiteral("highest");
}

QJsonObject StoreInfoManager::scaleBarcodeFormat()
{
    const QJsonValue rawValue = posSettings().value(QLatin1String("scale_barcode_format"));
    const QJsonObject raw = rawValue.isObject() ? rawValue.toObject() : QJsonObject();

    static const std::array<ScaleIntKey, 9> weighed { { { "total_digits", 17, true },
        { "plu_start", 0, false }, { "plu_length", 7, true }, { "weight_start", 7, false },
        { "weight_length", 4, true }, { "weight_divisor", 1, false }, { "price_start", 11, false },
        { "price_length", 6, true }, { "price_divisor", 100, false } } };
    static const std::array<ScaleIntKey, 8> pieces { { { "piece_total_digits", 16, true },
        { "piece_plu_start", 0, false }, { "piece_plu_length", 7, true },
        { "piece_qty_start", 7, false }, { "piece_qty_length", 3, true },
        { "piece_price_start", 10, false }, { "piece_price_length", 6, true },
        { "piece_price_divisor", 100, false } } };

    QJsonObject out;
    QStringList ordered; // "key: value" in the layout's own order, for the log
    auto put = [&](const QString& key, const QJsonValue& value) {
        out.insert(key, value);
        ordered.append(QStringLiteral("%1: %2").arg(key, JsonRead::text(value)));
    };

    const QJsonValue preset = raw.value(QLatin1String("preset"));
    put(QStringLiteral("preset"),
        present(preset) ? preset : QJsonValue(QStringLiteral("essae_er")));
    put(QStringLiteral("prefix"),
        scalePrefix(raw.value(QLatin1String("prefix")), QStringLiteral("#W")));
    for (const ScaleIntKey& k : weighed)
        put(QLatin1String(k.key),
            scaleInt(raw.value(QLatin1String(k.key)), k.fallback, k.positive));
    const QJsonValue mode = raw.value(QLatin1String("price_mode"));
    const bool essae = out.value(QLatin1String("preset")) == QJsonValue(QStringLiteral("essae_er"));
    put(QStringLiteral("price_mode"),
        present(mode) ? mode
                      : QJsonValue(essae ? QStringLiteral("unit_rate") : QStringLiteral("none")));
    put(QStringLiteral("piece_prefix"),
        scalePrefix(raw.value(QLatin1String("piece_prefix")), QStringLiteral("#P")));
    for (const ScaleIntKey& k : pieces)
        put(QLatin1String(k.key),
            scaleInt(raw.value(QLatin1String(k.key)), k.fallback, k.positive));

    AppLogger::log(
        QStringLiteral("[StoreInfoManager] scale_barcode_format raw (from synced pos_settings): %1")
            .arg(compact(raw)));
    AppLogger::log(QStringLiteral("[StoreInfoManager] scale_barcode_format resolved: {%1}")
                       .arg(ordered.join(QStringLiteral(", "))));
    return out;
}
