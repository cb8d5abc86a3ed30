#include "TenantModel.h"

#include "VariantRead.h"

#include <QJsonValue>

namespace {
bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

bool readText(const QJsonObject& json, const char* key, QString& out, QString* error)
{
    const QJsonValue v = json.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return true;
    if (!v.isString())
        return fail(error, QStringLiteral("tenant \"%1\" is not text").arg(QLatin1String(key)));
    out = v.toString();
    return true;
}
}

std::optional<TenantModel> TenantModel::fromJson(const QJsonObject& json, QString* error)
{
    TenantModel t;
    const QJsonValue id = json.value(QLatin1String("id"));
    if (!id.isUndefined() && !id.isNull()) {
        // Beyond what a qint64 holds, a whole number is no id either.
        const std::optional<qint64> whole
            = id.isDouble() ? VariantRead::exactInteger(id.toDouble()) : std::nullopt;
        if (!whole)
            return fail(error, QStringLiteral("tenant \"id\" is not an integer")), std::nullopt;
        t.id = *whole;
    }
    if (!readText(json, "name", t.name, error) || !readText(json, "subdomain", t.subdomain, error))
        return std::nullopt;
    const QJsonValue types = json.value(QLatin1String("order_types"));
    if (!types.isUndefined() && !types.isNull()) {
        if (!types.isObject())
            return fail(error, QStringLiteral("tenant \"order_types\" is not an object")),
                   std::nullopt;
        QMap<QString, bool> map;
        const QJsonObject object = types.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!it.value().isBool())
                return fail(error,
                           QStringLiteral("tenant order type \"%1\" is not a boolean")
                               .arg(it.key())),
                       std::nullopt;
            map.insert(it.key(), it.value().toBool());
        }
        t.orderTypes = map;
    }
    return t;
}

QJsonObject TenantModel::toJson() const
{
    QJsonObject json { { QStringLiteral("id"), double(id) }, { QStringLiteral("name"), name },
        { QStringLiteral("subdomain"), subdomain } };
    if (orderTypes) {
        QJsonObject types;
        for (auto it = orderTypes->begin(); it != orderTypes->end(); ++it)
            types.insert(it.key(), it.value());
        json.insert(QStringLiteral("order_types"), types);
    } else {
        json.insert(QStringLiteral("order_types"), QJsonValue());
    }
    return json;
}
