#include "UserModel.h"

#include "JsonKinds.h"
#include "LoginUser.h"

#include <QDebug>
#include <QJsonDocument>

namespace {
struct UserWrongKind {
    QString key;
};

bool userPresent(const QJsonValue& v)
{
    return !v.isUndefined() && !v.isNull();
}

std::optional<QString> userOptText(const QJsonObject& json, const char* key)
{
    const QJsonValue v = json.value(QLatin1String(key));
    if (!userPresent(v))
        return std::nullopt;
    if (!v.isString())
        throw UserWrongKind { QLatin1String(key) };
    return v.toString();
}

std::optional<qint64> optInteger(const QJsonObject& json, const char* key)
{
    const QJsonValue v = json.value(QLatin1String(key));
    if (!userPresent(v))
        return std::nullopt;
    const std::optional<qint64> whole
        = v.isDouble() ? JsonKinds::wholePart(v.toDouble()) : std::nullopt;
    if (!whole || v.toDouble() != double(*whole))
        throw UserWrongKind { QLatin1String(key) };
    return *whole;
}

QJsonValue userOrNull(const std::optional<QString>& v)
{
    return v ? QJsonValue(*v) : QJsonValue();
}

QJsonValue userOrNull(const std::optional<qint64>& v)
{
    return v ? QJsonValue(double(*v)) : QJsonValue();
}
}

QString UserModel::roleText(const QJsonObject& json)
{
    for (const char* key : { "role", "role_name" }) {
        if (const auto text = userOptText(json, key); text && !text->isEmpty())
            return *text;
    }
    const auto roleId = optInteger(json, "role_id");
    if (!roleId)
        return QStringLiteral("Unknown Role");
    return LoginUser::roleName(int(*roleId)).value_or(QStringLiteral("User"));
}

std::optional<UserModel> UserModel::fromJson(const QJsonObject& json, QString* error)
{
    try {
        UserModel u;
        u.id = optInteger(json, "id").value_or(0);
        u.name = userOptText(json, "name").value_or(QStringLiteral("Unknown"));
        u.email = userOptText(json, "email").value_or(QString());
        u.username = userOptText(json, "username").value_or(QString());
        u.role = roleText(json);
        u.image = userOptText(json, "image");
        u.phone = userOptText(json, "phone");
        u.countryCode = userOptText(json, "country_code");
        u.roleId = optInteger(json, "role_id");
        u.branchId = optInteger(json, "branch_id");
        const QJsonValue status = json.value(QLatin1String("status"));
        const std::optional<qint64> whole
            = status.isDouble() ? JsonKinds::wholePart(status.toDouble()) : std::nullopt;
        if (whole)
            u.status = *whole;
        else if (userPresent(status))
            throw UserWrongKind { QStringLiteral("status") };
        return u;
    } catch (const UserWrongKind& wrong) {
        const QString why = QStringLiteral("employee \"%1\" has the wrong kind").arg(wrong.key);
        qWarning().noquote() << QStringLiteral("Error parsing employee: ") + why
                + QStringLiteral(": ")
                + QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
        if (error)
            *error = why;
        return std::nullopt;
    }
}

QJsonObject UserModel::toJson() const
{
    return QJsonObject { { QStringLiteral("id"), double(id) }, { QStringLiteral("name"), name },
        { QStringLiteral("email"), email }, { QStringLiteral("username"), username },
        { QStringLiteral("role"), role }, { QStringLiteral("image"), userOrNull(image) },
        { QStringLiteral("phone"), userOrNull(phone) },
        { QStringLiteral("country_code"), userOrNull(countryCode) },
        { QStringLiteral("role_id"), userOrNull(roleId) },
        { QStringLiteral("branch_id"), userOrNull(branchId) },
        { QStringLiteral("status"), double(status) } };
}

QVariantMap UserModel::toVariantMap() const
{
    return { { QStringLiteral("id"), id }, { QStringLiteral("name"), name },
        { QStringLiteral("email"), email }, { QStringLiteral("role"), role },
        { QStringLiteral("image"), image.value_or(QString()) } };
}
