#include "DeviceController.h"

#include "BranchInfoManager.h"
#include "JsonRead.h"
#include "Preferences.h"
#include "SecureAppStorage.h"
#include "StoreInfoManager.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

#include <limits>

namespace {

QString jsonTypeName(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Array:
        return QStringLiteral("array");
    case QJsonValue::String:
        return QStringLiteral("string");
    case QJsonValue::Double:
        return QStringLiteral("number");
    case QJsonValue::Bool:
        return QStringLiteral("bool");
    case QJsonValue::Object:
        return QStringLiteral("object");
    default:
        return QStringLiteral("null");
    }
}

// Reads required fields, remembering the first one that is missing or
// unusable. Numbers sent as text (and text sent as numbers) are accepted.
class RequiredFields {
public:
    RequiredFields(const QJsonObject& json, QString where)
        : m_json(json)
        , m_where(std::move(where))
    {
    }

    QString text(const char* key)
    {
        const QJsonValue v = m_json.value(QLatin1String(key));
        if (v.isString() || v.isDouble() || v.isBool())
            return JsonRead::text(v);
        fail(key, v);
        return {};
    }

    int integer(const char* key)
    {
        const QJsonValue v = m_json.value(QLatin1String(key));
        const auto n = JsonRead::integer(v);
        if (n && *n >= std::numeric_limits<int>::min() && *n <= std::numeric_limits<int>::max())
            return int(*n);
        fail(key, v);
        return 0;
    }

    QDateTime date(const char* key)
    {
        const QJsonValue v = m_json.value(QLatin1String(key));
        QDateTime parsed = QDateTime::fromString(v.toString().trimmed(), Qt::ISODateWithMs);
        if (!parsed.isValid())
            parsed = QDateTime::fromString(v.toString().trimmed(), Qt::ISODate);
        if (!parsed.isValid())
            fail(key, v);
        return parsed;
    }

    QJsonObject object(const char* key)
    {
        const QJsonValue v = m_json.value(QLatin1String(key));
        if (!v.isObject())
            fail(key, v);
        return v.toObject();
    }

    const QString& error() const { return m_error; }

private:
    void fail(const char* key, const QJsonValue& v)
    {
        if (!m_error.isEmpty())
            return;
        m_error = v.isUndefined() || v.isNull()
            ? QStringLiteral("%1 \"%2\" is missing").arg(m_where, QLatin1String(key))
            : QStringLiteral("%1 \"%2\" has the wrong type (%3)")
                  .arg(m_where, QLatin1String(key), jsonTypeName(v));
    }

    QJsonObject m_json;
    QString m_where;
    QString m_error;
};

// JSON text decoded to its object or array; any other value as it is.
// Undecodable text logs the error line and gives nothing.
std::optional<QJsonValue> decodedText(const QJsonValue& value, const char* errorLine)
{
    if (!value.isString())
        return value;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(value.toString().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning().noquote() << errorLine << error.errorString();
        return std::nullopt;
    }
    return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
}

// A licence or tax block: an object, JSON text of one, or a list whose first
// element is one.
std::optional<QJsonObject> nestedObject(const QJsonValue& value, const char* errorLine)
{
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    const auto decoded = decodedText(value, errorLine);
    if (!decoded)
        return std::nullopt;
    const QJsonValue v = *decoded;
    const QJsonObject object = JsonRead::objectOrFirst(v);
    if (!v.isObject() && object.isEmpty()) {
        qWarning().noquote() << errorLine << "not an object (" + jsonTypeName(v) + ")";
        return std::nullopt;
    }
    return object;
}

QMap<QString, bool> pickOrderTypes(const QJsonObject& branch)
{
    const QJsonValue fromBranch = branch.value(QLatin1String("order_types"));
    const QJsonValue fromTenant
        = branch.value(QLatin1String("tenant")).toObject().value(QLatin1String("order_types"));
    QJsonValue chosen;
    if (!fromBranch.isUndefined() && !fromBranch.isNull()) {
        chosen = fromBranch;
        qInfo().noquote() << "Using branch-level order_types:"
                          << QJsonDocument(fromBranch.toObject()).toJson(QJsonDocument::Compact);
    } else if (!fromTenant.isUndefined() && !fromTenant.isNull()) {
        chosen = fromTenant;
        qInfo().noquote() << "Using tenant-level order_types:"
                          << QJsonDocument(fromTenant.toObject()).toJson(QJsonDocument::Compact);
    } else {
        qInfo().noquote()
            << "Using default order_types: {delivery: true, takeaway: true, dine_in: true}";
        return StoreInfo::allOrderTypes();
    }
    if (!chosen.isObject()) {
        qWarning().noquote() << "Error parsing order_types: not an object (" + jsonTypeName(chosen)
                + ")";
        return StoreInfo::allOrderTypes();
    }
    QMap<QString, bool> types;
    const QJsonObject map = chosen.toObject();
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QJsonValue v = it.value();
        if (v.isBool()) {
            types.insert(it.key(), v.toBool());
        } else if (v.isDouble() && (v.toDouble() == 0 || v.toDouble() == 1)) {
            types.insert(it.key(), v.toDouble() == 1);
        } else {
            qWarning().noquote() << "Error parsing order_types:" << it.key() << "is not a boolean";
            return StoreInfo::allOrderTypes();
        }
    }
    return types;
}

} // namespace

DeviceController::DeviceController(Preferences& preferences, QObject* parent)
    : QObject(parent)
    , m_preferences(preferences)
{
}

std::optional<StoreInfo> DeviceController::getStoreInfo() const
{
    const QJsonValue stored = m_preferences.value(prefsKey());
    if (stored.isUndefined() || stored.isNull())
        return std::nullopt;
    const auto decoded = decodedText(stored, "[DeviceController] Error parsing stored StoreInfo:");
    if (!decoded)
        return std::nullopt;
    if (!decoded->isObject()) {
        qWarning().noquote() << "[DeviceController] Stored StoreInfo is not a Map ("
                + jsonTypeName(*decoded) + "), ignoring";
        return std::nullopt;
    }
    return StoreInfo::fromJson(decoded->toObject());
}

DeviceController::SaveResult DeviceController::saveStoreInfo(const QJsonObject& answer)
{
    qInfo().noquote() << "=== SAVING STORE INFO ===";
    qInfo().noquote() << "MQTT Data Keys:" << answer.keys().join(QStringLiteral(", "));

    QJsonObject razorpayEntry;
    bool hasRazorpay = false;
    const QJsonArray gateways = answer.value(QLatin1String("payment_gateways")).toArray();
    QJsonArray gatewayObjects;
    for (const QJsonValue& entry : gateways) {
        if (!entry.isObject())
            continue;
        gatewayObjects.append(entry);
        if (!hasRazorpay
            && JsonRead::text(entry.toObject().value(QLatin1String("slug")))
                == QLatin1String("razorpay")) {
            razorpayEntry = entry.toObject();
            hasRazorpay = true;
        }
    }

    RequiredFields top(answer, QStringLiteral("answer"));
    const QJsonObject branch = top.object("branch");
    const QJsonObject deviceJson = top.object("device");
    if (!top.error().isEmpty())
        return { false, top.error() };

    StoreInfo info;
    if (const auto licences
        = nestedObject(branch.value(QLatin1String("licenses")), "Error parsing license info:"))
        info.licenses = LicenseInfo::fromJson(*licences);
    if (const auto taxes
        = nestedObject(branch.value(QLatin1String("taxes")), "Error parsing tax info:"))
        info.taxes = TaxInfo::fromJson(*taxes);
    info.orderTypes = pickOrderTypes(branch);

    RequiredFields b(branch, QStringLiteral("branch"));
    info.branchId = b.integer("id");
    info.branchName = b.text("name");
    info.branchEmail = b.text("email");
    info.branchPhone = b.text("phone");
    info.branchAddress = b.text("address");
    info.city = b.text("city");
    info.state = b.text("state");
    info.zipCode = b.text("zip_code");
    info.tenantId = b.integer("tenant_id");
    const QJsonObject tenantJson = b.object("tenant");
    const QJsonObject kioskJson = b.object("kiosk_settings");
    if (!b.error().isEmpty())
        return { false, b.error() };
    RequiredFields t(tenantJson, QStringLiteral("tenant"));
    info.tenantName = t.text("name");
    const QJsonValue subdomain = tenantJson.value(QLatin1String("subdomain"));
    info.subdomain
        = subdomain.isUndefined() || subdomain.isNull() ? demoSubdomain() : t.text("subdomain");
    if (!t.error().isEmpty())
        return { false, t.error() };

    RequiredFields d(deviceJson, QStringLiteral("device"));
    DeviceInfo device;
    device.type = d.text("type");
    device.branchId = d.integer("branch_id");
    device.updatedAt = d.date("updated_at");
    device.createdAt = d.date("created_at");
    device.id = d.integer("id");
    if (!d.error().isEmpty())
        return { false, d.error() };
    info.device = device;

    info.kioskSettings = KioskSettings::fromJson(kioskJson);
    info.paymentGateways = gatewayObjects;
    const QJsonValue options = razorpayEntry.value(QLatin1String("options"));
    if (hasRazorpay && !options.isUndefined() && !options.isNull())
        info.razorpaySettings = RazorpaySettings::fromJson(options.toObject());

    const QJsonObject record = info.toJson();
    QString error;
    const QByteArray prefsText
        = QJsonDocument(SecureAppStorage::storeInfoForPrefs(record)).toJson(QJsonDocument::Compact);
    if (!m_preferences.setString(prefsKey(), QString::fromUtf8(prefsText)))
        error = QStringLiteral("preferences: %1").arg(m_preferences.lastError());
    const QString codeBefore = deviceCode();
    StoreInfoManager::saveStoreInfo(record);
    if (deviceCode() != codeBefore)
        emit deviceCodeChanged();

    if (BranchInfoManager::database()) {
        const BoxStatus stored
            = BranchInfoManager::updateBranchInfo(info.branchId, branchContactValues(info));
        if (!stored && error.isEmpty())
            error = QStringLiteral("branch settings: %1").arg(stored.error);
    }

    if (error.isEmpty())
        qInfo().noquote() << "Store Info Saved Successfully: Branch" << info.branchName;
    else
        qWarning().noquote() << "Store info only partly saved:" << error;
    qInfo().noquote() << QString(60, QLatin1Char('='));
    return { error.isEmpty(), error };
}

QString DeviceController::deviceCode() const
{
    const int id = StoreInfoManager::deviceId();
    return id > 0 ? QString::number(id) : QString();
}

QJsonObject DeviceController::branchContactValues(const StoreInfo& info)
{
    QJsonObject values { { QStringLiteral("_branch_contact"),
        QJsonObject { { QStringLiteral("name"), info.branchName },
            { QStringLiteral("email"), info.branchEmail },
            { QStringLiteral("phone"), info.branchPhone },
            { QStringLiteral("address"), info.branchAddress }, { QStringLiteral("city"), info.city },
            { QStringLiteral("state"), info.state }, { QStringLiteral("zip_code"), info.zipCode } } } };
    if (info.licenses)
        values.insert(QStringLiteral("_licenses"), info.licenses->toJson());
    if (info.taxes)
        values.insert(QStringLiteral("_taxes"), info.taxes->toJson());
    return values;
}
