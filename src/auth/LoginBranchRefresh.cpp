// The branch part of the store configuration, refreshed after a login.
#include "LoginController.h"

#include "ApiService.h"
#include "BranchInfoManager.h"
#include "DatabaseService.h"
#include "Preferences.h"
#include "SecureAppStorage.h"
#include "ServiceRegistry.h"
#include "StoreInfoManager.h"
#include "VariantRead.h"

#include <QDebug>
#include <QJsonDocument>

#include <stdexcept>

namespace {
// Thrown when a value that must be an object has another JSON kind. refreshBranchInfo catches it,
// logs the text and gives up before anything is saved, so a malformed answer leaves the stored
// configuration as it was.
struct BranchWrongKind : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A missing key reads as undefined and an explicit null as null; both mean "not said", so callers
// turn to another source. False, 0 and an empty text do count as present.
bool branchPresent(const QJsonValue& v)
{
    return !v.isUndefined() && !v.isNull();
}

// An empty text becomes JSON null rather than undefined: inserting undefined would remove the key,
// while null keeps it and clears an older value.
QJsonValue textOrNull(const QString& text)
{
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The second argument only names the value in the exception text, which ends up in the log.
QJsonObject objectOrThrow(const QJsonValue& value, const char* what)
{
    if (!value.isObject())
        throw BranchWrongKind(std::string(what) + " is not an object");
    return value.toObject();
}

// The login answer's order types: the tenant's, overlaid by the branch's,
// each value true exactly for true or 1. Nothing when the answer has none.
std::optional<QJsonObject> answerOrderTypes(const QJsonObject& answer)
{
    const QJsonValue branchValue = answer.value(QLatin1String("branch"));
    if (!branchPresent(branchValue))
        return std::nullopt;
    const QJsonObject branch = objectOrThrow(branchValue, "\"branch\"");
    const QJsonValue tenantValue = branch.value(QLatin1String("tenant"));
    const QJsonObject tenant
        = branchPresent(tenantValue) ? objectOrThrow(tenantValue, "\"tenant\"") : QJsonObject {};
    const QJsonValue tenantTypes = tenant.value(QLatin1String("order_types"));
    const QJsonValue branchTypes = branch.value(QLatin1String("order_types"));
    QJsonObject merged;
    // With tenant types {"a":1,"b":1} and branch types {"b":0,"c":true} the merge holds a=1, b=0,
    // c=true, and the last loop turns that into true, false, true. Tenant types of a wrong kind
    // are ignored here, but raise when the branch has none of its own.
    if (branchPresent(branchTypes)) {
        if (tenantTypes.isObject())
            merged = tenantTypes.toObject();
        const QJsonObject own = objectOrThrow(branchTypes, "branch \"order_types\"");
        for (auto it = own.begin(); it != own.end(); ++it)
            merged.insert(it.key(), it.value());
    } else if (branchPresent(tenantTypes)) {
        merged = objectOrThrow(tenantTypes, "tenant \"order_types\"");
    } else {
        return std::nullopt;
    }
    // Each value becomes a plain boolean, so 2 or the text "1" ends up false.
    for (auto it = merged.begin(); it != merged.end(); ++it)
        it.value() = it.value() == QJsonValue(true) || it.value() == QJsonValue(1);
    return merged;
}

// The two names are only filled in where info has none, while the other contact fields are
// overwritten each time, with null where the branch has no value. Call it only with a record that
// was really fetched, or stored details are wiped.
void setContact(QJsonObject& info, const BranchModel& branch)
{
    // A terminal set up without its names (the demo's is) takes them from
    // its branch: the bill and the KOT are headed with them.
    const auto fillName = [&info](const char* key, const QString& name) {
        if (info.value(QLatin1String(key)).toString().isEmpty() && !name.isEmpty())
            info.insert(QLatin1String(key), name);
    };
    fillName("branchName", branch.name);
    fillName("tenantName", branch.tenant ? branch.tenant->name : QString());
    info.insert(QStringLiteral("branchEmail"), textOrNull(branch.email));
    info.insert(QStringLiteral("branchPhone"), textOrNull(branch.phone));
    info.insert(QStringLiteral("branchAddress"), textOrNull(branch.address));
    info.insert(QStringLiteral("city"), textOrNull(branch.city));
    info.insert(QStringLiteral("state"), textOrNull(branch.state));
    info.insert(QStringLiteral("zipCode"), textOrNull(branch.zipCode));
}

// Reads the contact back out of info, so it must run after setContact to carry fetched values. The
// keys change on the way: branchEmail becomes email and zipCode becomes zip_code. A key that info
// lacks reads as undefined and is dropped from the result.
QJsonObject branchContact(const QString& name, const QJsonObject& info)
{
    const auto v = [&](const char* key) { return info.value(QLatin1String(key)); };
    return QJsonObject { { QStringLiteral("name"), name },
        { QStringLiteral("email"), v("branchEmail") },
        { QStringLiteral("phone"), v("branchPhone") },
        { QStringLiteral("address"), v("branchAddress") }, { QStringLiteral("city"), v("city") },
        { QStringLiteral("state"), v("state") }, { QStringLiteral("zip_code"), v("zipCode") } };
}

// Licences or taxes that are not known are left out of the values instead of being written as
// null. A failed write is raised, which makes the callers skip the preference copies that come
// after it.
void updateLocalBranchInfo(qint64 branchId, const QJsonObject& contact,
    const std::optional<QJsonValue>& licenses, const std::optional<QJsonValue>& taxes)
{
    QJsonObject values { { QStringLiteral("_branch_contact"), contact } };
    if (licenses)
        values.insert(QStringLiteral("_licenses"), *licenses);
    if (taxes)
        values.insert(QStringLiteral("_taxes"), *taxes);
    if (const BoxStatus st = BranchInfoManager::updateBranchInfo(int(branchId), values); !st)
        throw std::runtime_error(st.error.toStdString());
}

// The preferences get what storeInfoForPrefs returns for info, not info itself; keep that call in
// between when changing what is copied.
void writeStoreInfoCopy(const QJsonObject& info)
{
    Preferences::instance().setString(
        QStringLiteral("store_info"), compact(SecureAppStorage::storeInfoForPrefs(info)));
}

// Returns true only when a template was written. Without POS settings, or when their template is
// not an object, the stored one stays untouched.
bool writeReceiptConfig(const std::optional<QJsonObject>& posSettings)
{
    if (!posSettings)
        return false;
    const QJsonValue config = posSettings->value(QLatin1String("receipt_template_config"));
    if (!config.isObject())
        return false;
    Preferences::instance().setString(
        QStringLiteral("receipt_template_config"), compact(config.toObject()));
    return true;
}
}

// Zero stands for "no branch", so 0, a missing key and the text "12" all give nothing, while the
// number 12 gives 12.
std::optional<qint64> LoginController::storedBranchId(const QJsonObject& info)
{
    const QJsonValue v = info.value(QLatin1String("branchId"));
    // A whole number a qint64 holds; beyond that range it names no branch.
    const std::optional<qint64> whole
        = v.isDouble() ? VariantRead::exactInteger(v.toDouble()) : std::nullopt;
    if (!whole || *whole == 0)
        return std::nullopt;
    return whole;
}

QCoro::Task<bool> LoginController::_refreshBranchInfo(QJsonObject answer)
{
    // Hands over the client and a copy of the services, so the running refresh needs nothing from
    // this controller once it has started.
    return refreshBranchInfo(m_api, m_services, std::move(answer));
}

// The result says whether the till rule may be taken as known: true when there is nothing to ask
// or the branch's settings arrived, false when neither source gave them. The parameters are taken
// by value because the coroutine still reads them after its caller has returned.
QCoro::Task<bool> LoginController::refreshBranchInfo(
    QPointer<ApiService> api, LoginServices services, QJsonObject answer)
{
    // It may land after the login page, and its controller, are gone.
    bool learned = false;
    try {
        // Without a branch to ask, or a configuration to keep its answer,
        // the stored rule is all there is.
        if (!answer.value(QLatin1String("user")).isObject())
            co_return true;
        const int branchId = StoreInfoManager::branchId();
        if (branchId == 0 || !api)
            co_return true;
        const std::optional<BranchModel> record = co_await api->fetchBranchById(branchId);
        SecureAppStorage& storage = SecureAppStorage::instance();
        storage.initialize();
        // Read after the await, not before it: no suspension lies between this read and
        // saveStoreInfo, so a change stored while the request ran is not overwritten with an older
        // copy.
        QJsonObject info = storage.getStoreInfo();
        if (info.isEmpty())
            co_return true;
        if (record)
            setContact(info, *record);

        // Order types: the answer first; licences, taxes and POS settings:
        // the branch record first.
        std::optional<QJsonObject> orderTypes = answerOrderTypes(answer);
        if (!orderTypes && record && record->orderTypes)
            orderTypes = BranchModel::orderTypesJson(*record->orderTypes);
        if (orderTypes)
            info.insert(QStringLiteral("orderTypes"), *orderTypes);
        const QJsonObject answerBranch = answer.value(QLatin1String("branch")).toObject();
        const auto fromAnswer = [&](const char* key) -> std::optional<QJsonValue> {
            const QJsonValue v = answerBranch.value(QLatin1String(key));
            return branchPresent(v) ? std::optional<QJsonValue>(v) : std::nullopt;
        };
        // A record without licences still falls back to the answer. When neither source has them
        // the optional stays empty and the value already in info is kept; taxes and POS settings
        // follow the same pattern.
        const std::optional<QJsonValue> licenses
            = record && record->licenses ? record->licenses : fromAnswer("licenses");
        const std::optional<QJsonValue> taxes
            = record && record->taxes ? record->taxes : fromAnswer("taxes");
        std::optional<QJsonObject> posSettings = record ? record->posSettings : std::nullopt;
        if (!posSettings && answerBranch.value(QLatin1String("pos_settings")).isObject())
            posSettings = answerBranch.value(QLatin1String("pos_settings")).toObject();
        if (licenses)
            info.insert(QStringLiteral("licenses"), *licenses);
        if (taxes)
            info.insert(QStringLiteral("taxes"), *taxes);
        if (posSettings)
            info.insert(QStringLiteral("posSettings"), *posSettings);
        if (const QString outlet = StoreInfoManager::outletType(); !outlet.isEmpty())
            info.insert(QStringLiteral("outletType"), outlet);

        // Saved before learned is set, so a true result means the settings can already be read
        // from the store. A failure in the local database further down is logged but still returns
        // true.
        StoreInfoManager::saveStoreInfo(info);
        // The branch's answer tells the till rule, a setting it leaves out
        // included (off).
        learned = record.has_value() || posSettings.has_value();
        const std::optional<qint64> storedBranch = storedBranchId(info);
        if (ServiceRegistry::instance().isRegistered<DatabaseService>() && storedBranch) {
            updateLocalBranchInfo(*storedBranch,
                branchContact(info.value(QLatin1String("branchName")).toString(), info), licenses,
                taxes);
        }
        writeStoreInfoCopy(info);
        writeReceiptConfig(posSettings);
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Error refreshing branch info: ")
                + QString::fromUtf8(e.what());
        co_return learned;
    }
    // Runs after the new order types are saved. An error here is only logged and does not change
    // the result, which was settled above.
    if (services.refreshEnabledOrderTypes) {
        try {
            services.refreshEnabledOrderTypes();
        } catch (const std::exception& e) {
            qWarning().noquote() << QStringLiteral("Could not refresh the enabled order types: ")
                    + QString::fromUtf8(e.what());
        }
    } else {
        qInfo().noquote() << QStringLiteral("[LoginController] No order-type selection to refresh");
    }
    co_return learned;
}

// Fetches the branch only when the phone or the address is missing; one empty field is enough.
// With both stored it returns without a request.
QCoro::Task<> LoginController::backfillBranchContactDetailsIfNeeded(ApiService* api)
{
    try {
        const int branchId = StoreInfoManager::branchId();
        if ((!StoreInfoManager::branchPhone().isEmpty()
                && !StoreInfoManager::branchAddress().isEmpty())
            || branchId == 0 || !api)
            co_return;
        const std::optional<BranchModel> record = co_await api->fetchBranchById(branchId);
        if (!record)
            co_return;
        SecureAppStorage& storage = SecureAppStorage::instance();
        storage.initialize();
        QJsonObject info = storage.getStoreInfo();
        if (info.isEmpty())
            co_return;
        setContact(info, *record);
        StoreInfoManager::saveStoreInfo(info);
        // Licences and taxes from the record go to the local branch row only; the store info saved
        // above gets just the contact fields.
        if (ServiceRegistry::instance().isRegistered<DatabaseService>())
            updateLocalBranchInfo(branchId,
                branchContact(info.value(QLatin1String("branchName")).toString(), info),
                record->licenses, record->taxes);
        writeStoreInfoCopy(info);
        qInfo().noquote() << QStringLiteral(
            "Backfilled branch contact details (phone/address/city/state/zip)");
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("backfillBranchContactDetailsIfNeeded failed: ")
                + QString::fromUtf8(e.what());
    }
}

// Updates the receipt template alone and leaves the store info as it is. No branch, no client or
// no answer means the stored template stays in use.
QCoro::Task<> LoginController::refreshReceiptTemplateConfig(ApiService* api)
{
    try {
        const int branchId = StoreInfoManager::branchId();
        if (branchId == 0 || !api)
            co_return;
        const std::optional<BranchModel> record = co_await api->fetchBranchById(branchId);
        if (record && writeReceiptConfig(record->posSettings))
            qInfo().noquote() << QStringLiteral("Refreshed receipt_template_config from server");
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("refreshReceiptTemplateConfig failed: ")
                + QString::fromUtf8(e.what());
    }
}
