#include "BranchModel.h"

namespace {
struct WrongKind {
    QString why;
};

bool present(const QJsonValue& v)
{
    return !v.isUndefined() && !v.isNull();
}

QString text(const QJsonObject& json, const char* key)
{
    const QJsonValue v = json.value(QLatin1String(key));
    if (!present(v))
        return {};
    if (!v.isString())
        throw WrongKind { QStringLiteral("branch \"%1\" is not text").arg(QLatin1String(key)) };
    return v.toString();
}

// Coordinates arrive as text or as numbers.
QString coordinate(const QJsonObject& json, const char* key)
{
    const QJsonValue v = json.value(QLatin1String(key));
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 12);
    return text(json, key);
}

qint64 integer(const QJsonObject& json, const char* key)
{
    const QJsonValue v = json.value(QLatin1String(key));
    if (!present(v))
        return 0;
    if (!v.isDouble() || v.toDouble() != double(qint64(v.toDouble())))
        throw WrongKind {
            QStringLiteral("branch \"%1\" is not an integer").arg(QLatin1String(key))
        };
    return qint64(v.toDouble());
}

std::optional<QJsonObject> object(const QJsonObject& json, const char* key)
{
    const QJsonValue v = json.value(QLatin1String(key));
    if (!present(v))
        return std::nullopt;
    if (!v.isObject())
        throw WrongKind {
            QStringLiteral("branch \"%1\" is not an object").arg(QLatin1String(key))
        };
    return v.toObject();
}
}

std::optional<BranchModel> BranchModel::fromJson(const QJsonObject& json, QString* error)
{
    try {
        BranchModel b;
        b.id = integer(json, "id");
        b.status = integer(json, "status");
        b.name = text(json, "name");
        b.email = text(json, "email");
        b.phone = text(json, "phone");
        b.latitude = coordinate(json, "latitude");
        b.longitude = coordinate(json, "longitude");
        b.city = text(json, "city");
        b.state = text(json, "state");
        b.zipCode = text(json, "zip_code");
        b.address = text(json, "address");
        b.outletType = text(json, "outlet_type");
        const QJsonValue distance = json.value(QLatin1String("distance"));
        if (distance.isDouble())
            b.distance = distance.toDouble();
        else if (present(distance))
            throw WrongKind { QStringLiteral("branch \"distance\" is not a number") };
        if (const auto tenant = object(json, "tenant")) {
            QString why;
            b.tenant = TenantModel::fromJson(*tenant, &why);
            if (!b.tenant)
                throw WrongKind { why };
        }
        if (const auto types = object(json, "order_types")) {
            QMap<QString, bool> map;
            for (auto it = types->begin(); it != types->end(); ++it)
                map.insert(it.key(), it.value() == QJsonValue(true) || it.value() == QJsonValue(1));
            b.orderTypes = map;
        }
        b.posSettings = object(json, "pos_settings");
        b.menuFilterSettings = object(json, "menu_filter_settings");
        if (const QJsonValue v = json.value(QLatin1String("licenses")); present(v))
            b.licenses = v;
        if (const QJsonValue v = json.value(QLatin1String("taxes")); present(v))
            b.taxes = v;
        return b;
    } catch (const WrongKind& wrong) {
        if (error)
            *error = wrong.why;
        return std::nullopt;
    }
}

QJsonObject BranchModel::orderTypesJson(const QMap<QString, bool>& types)
{
    QJsonObject json;
    for (auto it = types.begin(); it != types.end(); ++it)
        json.insert(it.key(), it.value());
    return json;
}
