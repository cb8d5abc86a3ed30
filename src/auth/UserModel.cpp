#include "UserModel.h"

#include "LoginUser.h"

#include <QDebug>
#include <QJsonDocument>

namespace {
struct WrongKind {
    QString key;
};

bool present(const QJsonValue& v)
{
    return !v.isUndefined() && !v.isNull();
}

std::optional<QString> optText(const QJsonObject& json, const char* key)
{
    const QJsonValue v = json.value(QLatin1String(key));
    if (!present(v))
        return std::nullopt;
    if (!v.isString())
        throw WrongKind { QLatin1String(key) };
    return v.toString();
}

std::optional<qint64> optInteger(const QJsonObject& json, const char* key)
{
    const QJsonValue v = json.value(QLatin1String(key));
    if (!present(v))
        return std::nullopt;
    if (!v.isDouble() || v.toDouble() != double(qint64(v.toDouble())))
        throw WrongKind { QLatin1String(key) };
    return qint64(v.toDouble());
}

QJsonValue orNull(const std::optional<QString>& v)
{
    return v ? QJsonValue(*v) : QJsonValue();
}

QJsonValue orNull(const std::optional<qint64>& v)
{
    return v ? QJsonValue(double(*v)) : QJsonValue();
}
}

QString UserModel::roleText(const QJsonObject& json)
{
    for (const char* key : { "role", "role_name" }) {
        if (const auto text = optText(json, key); text && !text->isEmpty())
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
        u.name = optText(json, "name").value_or(QStringLiteral("Unknown"));
        u.email = optText(json, "email").value_or(QString());
        u.username = optText(json, "username").value_or(QString());
        u.role = roleText(json);
        u.image = optText(json, "image");
        u.phone = optText(json, "phone");
        u.countryCode = optText(json, "country_code");
        u.roleId = optInteger(json, "role_id");
        u.branchId = optInteger(json, "branch_id");
        const QJsonValue status = json.value(QLatin1String("status"));
        if (status.isDouble())
            u.status = qint64(status.toDouble());
        else if (present(status))
            throw WrongKind { QStringLiteral("status") };
        return u;
    } catch (const WrongKind& wrong) {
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
        { QStringLiteral("role"), role }, { QStringLiteral("image"), orNull(image) },
        { QStringLiteral("phone"), orNull(phone) },
        { QStringLiteral("country_code"), orNull(countryCode) },
        { QStringLiteral("role_id"), orNull(roleId) },
        { QStringLiteral("branch_id"), orNull(branchId) },
        { QStringLiteral("status"), double(status) } };
}

QVariantMap UserModel::toVariantMap() const
{
    return { { QStringLiteral("id"), id }, { QStringLiteral("name"), name },
        { QStringLiteral("email"), email }, { QStringLiteral("role"), role },
        { QStringLiteral("image"), image.value_or(QString()) } };
}
