#include "LoginUser.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <limits>

namespace {
// Strict readers of the normal parse: a value of the wrong kind throws.
struct WrongKind {
    QString key;
};

bool fitsInt(double d)
{
    return d >= double(std::numeric_limits<int>::min())
        && d <= double(std::numeric_limits<int>::max());
}

bool present(const QJsonValue& v)
{
    return !v.isUndefined() && !v.isNull();
}

std::optional<QString> optText(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!present(v))
        return std::nullopt;
    if (!v.isString())
        throw WrongKind { QLatin1String(key) };
    return v.toString();
}

QString text(const QJsonObject& o, const char* key, const QString& fallback)
{
    return optText(o, key).value_or(fallback);
}

std::optional<int> optInt(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!present(v))
        return std::nullopt;
    const double d = v.toDouble();
    if (!v.isDouble() || std::floor(d) != d || !fitsInt(d))
        throw WrongKind { QLatin1String(key) };
    return int(d);
}

// Any value kept as its text.
std::optional<QString> anyAsText(const QJsonValue& v)
{
    if (!present(v))
        return std::nullopt;
    if (v.isString())
        return v.toString();
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.isDouble()) {
        const double d = v.toDouble();
        return std::floor(d) == d && std::abs(d) < 1e15 ? QString::number(qint64(d))
                                                        : QString::number(d);
    }
    return QString::fromUtf8(v.isArray()
            ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
            : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
}

QString usernameFrom(const QString& email)
{
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    return at < 0 ? email : email.left(at);
}

QJsonValue orNull(const std::optional<QString>& v)
{
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

QJsonValue orNull(const std::optional<int>& v)
{
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

std::optional<QList<UserPermission>> parsePermissions(const QJsonValue& value)
{
    if (!present(value))
        return std::nullopt;
    if (!value.isArray()) {
        qWarning().noquote() << QStringLiteral("Error parsing permissions list: not a list");
        return std::nullopt;
    }
    const QJsonArray entries = value.toArray();
    QList<UserPermission> out;
    for (const QJsonValue& entry : entries) {
        QString error;
        if (const auto permission = UserPermission::fromJson(entry, &error))
            out << *permission;
        else
            qWarning().noquote() << QStringLiteral("Error parsing one permission entry (skipped): ")
                    + error + QLatin1Char(' ') + *anyAsText(entry);
    }
    qInfo().noquote()
        << QStringLiteral("Parsed %1 of %2 permissions").arg(out.size()).arg(entries.size());
    return out;
}
}

// ------------------------------------------------------------ UserPermission

std::optional<UserPermission> UserPermission::fromJson(const QJsonValue& json, QString* error)
{
    if (!json.isObject()) {
        if (error)
            *error = QStringLiteral("not an object");
        return std::nullopt;
    }
    const QJsonObject o = json.toObject();
    try {
        UserPermission p;
        const QJsonValue id = o.value(QLatin1String("id"));
        const double idNumber = id.toDouble();
        if (id.isDouble() && std::floor(idNumber) == idNumber && fitsInt(idNumber))
            p.id = int(idNumber);
        else
            p.id = anyAsText(id).value_or(QString()).trimmed().toInt();
        p.title = text(o, "title", {});
        p.name = text(o, "name", {});
        p.url = optText(o, "url");
        const QJsonValue access = o.value(QLatin1String("access"));
        p.access = access == QJsonValue(true) || (access.isDouble() && access.toDouble() == 1);
        return p;
    } catch (const WrongKind& wrong) {
        if (error)
            *error = QStringLiteral("\"%1\" has the wrong kind").arg(wrong.key);
        return std::nullopt;
    }
}

QJsonObject UserPermission::toJson() const
{
    return { { QStringLiteral("id"), id }, { QStringLiteral("title"), title },
        { QStringLiteral("name"), name }, { QStringLiteral("url"), orNull(url) },
        { QStringLiteral("access"), access } };
}

// ----------------------------------------------------------------- LoginUser

std::optional<QString> LoginUser::roleName(int roleId)
{
    switch (roleId) {
    case 1:
        return QStringLiteral("Admin");
    case 3:
        return QStringLiteral("Waiter");
    case 4:
        return QStringLiteral("Chef");
    case 5:
        return QStringLiteral("Branch Manager");
    case 6:
        return QStringLiteral("POS Operator");
    case 7:
        return QStringLiteral("Staff");
    default:
        return std::nullopt;
    }
}

std::optional<LoginUser> LoginUser::fromJson(const QJsonObject& o, QString* error)
{
    try {
        LoginUser u;
        u.id = optInt(o, "id").value_or(0);
        u.name = text(o, "name", QStringLiteral("Unknown User"));
        u.firstName = optText(o, "first_name");
        u.lastName = optText(o, "last_name");
        u.phone = text(o, "phone", {});
        u.email = text(o, "email", {});
        u.username = optText(o, "username").value_or(usernameFrom(u.email));
        u.balance = anyAsText(o.value(QLatin1String("balance")));
        u.currencyBalance = optText(o, "currency_balance");
        u.image = optText(o, "image");
        u.roleId = optInt(o, "role_id").value_or(0);
        u.branchId = optInt(o, "branch_id");
        u.countryCode = optText(o, "country_code");
        u.order = optInt(o, "order");
        u.createDate = optText(o, "create_date");
        u.updateDate = optText(o, "update_date");
        u.role = optText(o, "role").value_or(roleName(u.roleId).value_or(QStringLiteral("User")));
        u.permissions = parsePermissions(o.value(QLatin1String("permission")));
        return u;
    } catch (const WrongKind& wrong) {
        qWarning().noquote()
            << QStringLiteral(
                   "Error parsing user (\"%1\" has the wrong kind); using reduced user: ")
                    .arg(wrong.key)
                + QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    }
    try {
        LoginUser u;
        u.email = text(o, "email", {});
        u.name = optText(o, "name").value_or(
            u.email.isEmpty() ? QStringLiteral("Unknown User") : u.email);
        u.username
            = optText(o, "username")
                  .value_or(u.email.isEmpty() ? QStringLiteral("user") : usernameFrom(u.email));
        u.phone = text(o, "phone", {});
        u.roleId = optInt(o, "role_id").value_or(0);
        u.branchId = optInt(o, "branch_id");
        u.role = text(o, "role", QStringLiteral("User"));
        return u;
    } catch (const WrongKind& wrong) {
        if (error)
            *error = QStringLiteral("user record unreadable: \"%1\" has the wrong kind")
                         .arg(wrong.key);
        return std::nullopt;
    }
}

QJsonObject LoginUser::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("first_name"), orNull(firstName));
    o.insert(QStringLiteral("last_name"), orNull(lastName));
    o.insert(QStringLiteral("phone"), phone);
    o.insert(QStringLiteral("email"), email);
    o.insert(QStringLiteral("username"), username);
    o.insert(QStringLiteral("balance"), orNull(balance));
    o.insert(QStringLiteral("currency_balance"), orNull(currencyBalance));
    o.insert(QStringLiteral("image"), orNull(image));
    o.insert(QStringLiteral("role_id"), roleId);
    o.insert(QStringLiteral("branch_id"), orNull(branchId));
    o.insert(QStringLiteral("country_code"), orNull(countryCode));
    o.insert(QStringLiteral("order"), orNull(order));
    o.insert(QStringLiteral("create_date"), orNull(createDate));
    o.insert(QStringLiteral("update_date"), orNull(updateDate));
    o.insert(QStringLiteral("role"), role);
    if (permissions) {
        QJsonArray list;
        for (const UserPermission& p : *permissions)
            list.append(p.toJson());
        o.insert(QStringLiteral("permission"), list);
    } else {
        o.insert(QStringLiteral("permission"), QJsonValue(QJsonValue::Null));
    }
    return o;
}

bool LoginUser::hasPermission(const QString& permissionName) const
{
    if (!permissions || permissions->isEmpty())
        return false;
    return std::any_of(permissions->cbegin(), permissions->cend(),
        [&](const UserPermission& p) { return p.name == permissionName && p.access; });
}
