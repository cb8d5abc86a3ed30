#include "BranchInfoManager.h"

#include "DatabaseService.h"
#include "JsonRead.h"

#include <QPointer>

namespace {

QJsonObject s_cache;
QPointer<DatabaseService> s_database;
std::optional<int> s_lastBranchId;

QJsonObject contact()
{
    const QJsonValue v = s_cache.value(QLatin1String("_branch_contact"));
    return v.isObject() ? v.toObject() : QJsonObject();
}

QString contactText(const char* key)
{
    return JsonRead::text(contact().value(QLatin1String(key)));
}

QString licenceText(const char* key)
{
    return JsonRead::text(BranchInfoManager::licenses().value(QLatin1String(key)));
}

} // namespace

void BranchInfoManager::setDatabase(DatabaseService* database)
{
    s_database = database;
}

DatabaseService* BranchInfoManager::database()
{
    return s_database.data();
}

std::optional<int> BranchInfoManager::lastBranchId()
{
    return s_lastBranchId;
}

BoxResult<std::optional<QJsonObject>> BranchInfoManager::storedSettings(int branchId)
{
    if (!s_database)
        return std::optional<QJsonObject>();
    const auto stored = s_database->getBranchSettings(branchId);
    if (!stored)
        return BoxResult<std::optional<QJsonObject>>::failure(stored.error);
    if (!stored->has_value())
        return std::optional<QJsonObject>();
    return std::optional<QJsonObject>(
        QJsonObject::fromVariantMap(DatabaseService::deepConvertToStringKeyedMap(**stored)));
}

BoxStatus BranchInfoManager::refresh(int branchId)
{
    s_lastBranchId = branchId;
    const auto stored = storedSettings(branchId);
    if (!stored)
        return stored.status();
    if (stored->has_value())
        s_cache = **stored;
    return BoxStatus::success();
}

BoxStatus BranchInfoManager::updateBranchInfo(int branchId, const QJsonObject& values)
{
    s_lastBranchId = branchId;
    for (auto it = values.begin(); it != values.end(); ++it)
        s_cache.insert(it.key(), it.value());
    if (!s_database)
        return BoxStatus::success();
    return s_database->saveBranchSettings(branchId, s_cache.toVariantMap());
}

QString BranchInfoManager::branchName()
{
    return contactText("name");
}

QString BranchInfoManager::branchEmail()
{
    return contactText("email");
}

QString BranchInfoManager::branchPhone()
{
    return contactText("phone");
}

QString BranchInfoManager::city()
{
    return contactText("city");
}

QString BranchInfoManager::state()
{
    return contactText("state");
}

QString BranchInfoManager::zipCode()
{
    return contactText("zip_code");
}

QString BranchInfoManager::taxRegistrationNumber()
{
    const QString fromLicences = licenceText("tax_registration_number");
    if (!fromLicences.isEmpty())
        return fromLicences;
    return JsonRead::text(taxes().value(QLatin1String("tax_reg_number")));
}

QString BranchInfoManager::alcoholLicenseNumber()
{
    return licenceText("alcohol_license_number");
}

QString BranchInfoManager::businessLicenseNumber()
{
    return licenceText("business_license_number");
}

QString BranchInfoManager::foodLicenseNumber()
{
    return licenceText("food_license_number");
}

QJsonObject BranchInfoManager::taxes()
{
    return JsonRead::objectOrFirst(s_cache.value(QLatin1String("_taxes")));
}

QJsonObject BranchInfoManager::licenses()
{
    return JsonRead::objectOrFirst(s_cache.value(QLatin1String("_licenses")));
}

QJsonObject BranchInfoManager::cache()
{
    return s_cache;
}

void BranchInfoManager::reset()
{
    s_cache = {};
    s_database = nullptr;
    s_lastBranchId.reset();
}
