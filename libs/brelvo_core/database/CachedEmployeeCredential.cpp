#include "CachedEmployeeCredential.h"

#include "DatabaseServicePrivate.h"
#include "VariantRead.h"

#include "Clock.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPasswordDigestor>

namespace {
using VariantRead::isText;
using DatabaseDetail::isAbsent;

} // namespace

QVariantMap CachedEmployeeCredential::toDatabase() const
{
    return {
        { QStringLiteral("employee_id"), employeeId },
        { QStringLiteral("name"), name },
        { QStringLiteral("role"), role },
        { QStringLiteral("branch_id"), branchId },
        { QStringLiteral("pin_hash"), pinHash },
        { QStringLiteral("salt"), salt },
        { QStringLiteral("last_online_login_at"),
            lastOnlineLoginAt.toLocalTime().toString(Qt::ISODateWithMs) },
        { QStringLiteral("user_data_json"), userDataJson },
        { QStringLiteral("auth_token"), authToken },
    };
}

std::optional<CachedEmployeeCredential> CachedEmployeeCredential::fromDatabase(
    const QVariantMap& map, QString* error)
{
    auto fail = [error](const QString& key) -> std::optional<CachedEmployeeCredential> {
        if (error)
            *error = QStringLiteral("type error: \"%1\" is missing or of the wrong type").arg(key);
        return std::nullopt;
    };
    CachedEmployeeCredential c;
    const QVariant id = map.value(QStringLiteral("employee_id"));
    if (!VariantRead::isInteger(id))
        return fail(QStringLiteral("employee_id"));
    c.employeeId = id.toLongLong();
    for (auto [key, field] :
        { std::pair { "name", &c.name }, { "pin_hash", &c.pinHash }, { "salt", &c.salt } }) {
        const QVariant v = map.value(QLatin1String(key));
        if (!isText(v))
            return fail(QLatin1String(key));
        *field = v.toString();
    }
    const QVariant last = map.value(QStringLiteral("last_online_login_at"));
    if (!isText(last))
        return fail(QStringLiteral("last_online_login_at"));
    c.lastOnlineLoginAt = QDateTime::fromString(last.toString(), Qt::ISODateWithMs);
    if (!c.lastOnlineLoginAt.isValid())
        return fail(QStringLiteral("last_online_login_at"));

    const QVariant role = map.value(QStringLiteral("role"));
    if (!isAbsent(role)) {
        if (!isText(role))
            return fail(QStringLiteral("role"));
        c.role = role.toString();
    }
    const QVariant branch = map.value(QStringLiteral("branch_id"));
    if (!isAbsent(branch)) {
        if (!VariantRead::isInteger(branch))
            return fail(QStringLiteral("branch_id"));
        c.branchId = branch.toLongLong();
    }
    for (auto [key, field] :
        { std::pair { "user_data_json", &c.userDataJson }, { "auth_token", &c.authToken } }) {
        const QVariant v = map.value(QLatin1String(key));
        if (isAbsent(v))
            continue;
        if (!isText(v))
            return fail(QLatin1String(key));
        *field = v.toString();
    }
    return c;
}

bool CachedEmployeeCredential::isWithinOfflineWindow(const QDateTime& now) const
{
    if (!lastOnlineLoginAt.isValid())
        return false;
    const qint64 elapsed = lastOnlineLoginAt.msecsTo(now);
    // A login stamped in the future means the clock was moved: not trusted.
    if (elapsed < 0)
        return false;
    return elapsed / (24LL * 3600 * 1000) <= kOfflineWindowDays;
}

bool CachedEmployeeCredential::isWithinOfflineWindow() const
{
    return isWithinOfflineWindow(Clock::instance().now());
}

QVariantMap CachedEmployeeCredential::userData() const
{
    const QJsonDocument doc = QJsonDocument::fromJson(userDataJson.toUtf8());
    return doc.isObject() ? doc.object().toVariantMap() : QVariantMap {};
}

QByteArray CachedEmployeeCredential::pbkdf2Sha256(
    const QByteArray& password, const QByteArray& salt, int iterations, int length)
{
    return QPasswordDigestor::deriveKeyPbkdf2(
        QCryptographicHash::Sha256, password, salt, iterations, quint64(length));
}

QString CachedEmployeeCredential::hashPin(const QString& pin, const QByteArray& salt)
{
    return QString::fromLatin1(
        pbkdf2Sha256(pin.toUtf8(), salt, kIterations, kHashBytes).toBase64());
}

bool CachedEmployeeCredential::constantTimeEquals(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    char16_t diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= char16_t(a[i].unicode() ^ b[i].unicode());
    return diff == 0;
}
