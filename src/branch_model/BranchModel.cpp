#include "BranchModel.h"

#include "VariantRead.h"

#include <QLocale>

namespace {
struct BranchWrongKind {
    QString why;
};

bool branchValuePresent(const QJsonValue& v)
{
    return !v.isUndefined() && !v.isNull();
}

QString branchText(const QJsonObject& json, const char* key)
{
    const QJsonValue v = json.value(QLatin1String(key));
    if (!branchValuePresent(v))
        return {};
    if (!v.isString())
        throw BranchWrongKind { QStringLiteral("branch \"%1\" is not text").arg(QLatin1String(key)) };
    return v.toString();
}

qint64 branchInteger(const QJsonObject& json, const char* key)
{
    const QJsonValue v = json.value(QLatin1String(key));
    if (!branchValuePresent(v))
        return 0;
    // Beyond what a qint64 holds, a whole number is no integer either.
    const std::optional<qint64> whole
        = v.isDouble() ? VariantRead::exactInteger(v.toDouble()) : std::nullopt;
    if (!whole)
        throw BranchWrongKind {
            QStringLiteral("branch \"%1\" is not an integer").arg(QLatin1String(key))
        };
    return *whole;
}

// Settings maps that are not objects are dropped, not a failure.
std::optional<QJsonObject> branchObjectOrNone(const QJsonObject& json, const char* key)
{
    const QJsonValue v = json.value(QLatin1String(key));
    return v.isObject() ? std::optional<QJsonObject>(v.toObject()) : std::nullopt;
}

std::optional<QJsonValue> branchValueAsReceived(const QJsonObject& json, const char* key)
{
    const QJsonValue v = json.value(QLatin1String(key));
    return branchValuePresent(v) ? std::optional<QJsonValue>(v) : std::nullopt;
}
}

std::optional<BranchModel> BranchModel::fromJson(const QJsonObject& json, QString* error)
{
    try {
        BranchModel b;
        b.id = branchInteger(json, "id");
        b.name = branchText(json, "name");
        b.email = branchText(json, "email");
        b.phone = branchText(json, "phone");
        b.latitude = branchText(json, "latitude");
        b.longitude = branchText(json, "longitude");
        b.city = branchText(json, "city");
        b.state = branchText(json, "state");
        b.zipCode = branchText(json, "zip_code");
        b.address = branchText(json, "address");
        b.status = branchInteger(json, "status");
        b.distance = _parseDistanceValue(json.value(QLatin1String("distance")));
        if (const QJsonValue tenant = json.value(QLatin1String("tenant"));
            branchValuePresent(tenant)) {
            if (!tenant.isObject())
                throw BranchWrongKind { QStringLiteral("branch \"tenant\" is not an object") };
            QString why;
            b.tenant = TenantModel::fromJson(tenant.toObject(), &why);
            if (!b.tenant)
                throw BranchWrongKind { why };
        }
        b.outletType = branchText(json, "outlet_type");
        if (const auto types = branchObjectOrNone(json, "order_types")) {
            QMap<QString, bool> map;
            for (auto it = types->begin(); it != types->end(); ++it)
                map.insert(it.key(), it.value() == QJsonValue(true) || it.value() == QJsonValue(1));
            b.orderTypes = map;
        }
        b.posSettings = branchObjectOrNone(json, "pos_settings");
        b.menuFilterSettings = branchObjectOrNone(json, "menu_filter_settings");
        b.licenses = branchValueAsReceived(json, "licenses");
        b.taxes = branchValueAsReceived(json, "taxes");
        return b;
    } catch (const BranchWrongKind& wrong) {
        if (error)
            *error = wrong.why;
        return std::nullopt;
    }
}

QJsonObject BranchModel::toJson() const
{
    return QJsonObject { { QStringLiteral("id"), double(id) }, { QStringLiteral("name"), name },
        { QStringLiteral("email"), email }, { QStringLiteral("phone"), phone },
        { QStringLiteral("latitude"), latitude }, { QStringLiteral("longitude"), longitude },
        { QStringLiteral("city"), city }, { QStringLiteral("state"), state },
        { QStringLiteral("zip_code"), zipCode }, { QStringLiteral("address"), address },
        { QStringLiteral("status"), double(status) }, { QStringLiteral("distance"), distance },
        { QStringLiteral("tenant"), tenant ? QJsonValue(tenant->toJson()) : QJsonValue() } };
}

double BranchModel::_parseDistanceValue(const QJsonValue& value)
{
    if (value.isDouble())
        return value.toDouble();
    if (!value.isString())
        return 0;
    QString kept;
    for (const QChar c : value.toString()) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.'))
            kept.append(c);
    }
    bool ok = false;
    const double parsed = QLocale::c().toDouble(kept, &ok);
    return ok ? parsed : 0;
}

QJsonObject BranchModel::orderTypesJson(const QMap<QString, bool>& types)
{
    QJsonObject json;
    for (auto it = types.begin(); it != types.end(); ++it)
        json.insert(it.key(), it.value());
    return json;
}
