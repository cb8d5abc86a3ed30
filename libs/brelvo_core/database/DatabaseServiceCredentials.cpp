/*
 * Keeps one record per employee in the credentials box so that staff can log in with a PIN while
 * offline. A login writes the record with a salted hash of the PIN, the listing offers the records
 * of one branch that are still within their offline window, and the check hashes the typed PIN
 * again with the stored salt. When a roster comes in, records of staff it no longer carries are
 * removed. All of them share the employee id as decimal text for the key, so 42 is stored under
 * "42".
 */
#include "DatabaseService.h"
#include "DatabaseServicePrivate.h"

#include "Clock.h"
#include "Crypto.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

using namespace DatabaseDetail;

namespace {

constexpr qint64 kDeactivatedStatus = 10;

} // namespace

// ------------------------------------------------------------- credentials

BoxStatus DatabaseService::cacheEmployeeCredential(const QString& authToken, qint64 branchId,
    qint64 employeeId, const QString& name, const QString& pin, const QString& role,
    const QVariantMap& userRecord)
{
    const BoxResult<Box*> b = box(kCredentialsBox);
    if (!b)
        return b.status();
    const QByteArray salt = Crypto::randomBytes(CachedEmployeeCredential::kSaltBytes);
    // Checked before the record is built, so a short salt leaves what the box already holds
    // untouched.
    if (salt.size() != CachedEmployeeCredential::kSaltBytes)
        return BoxStatus::failure(QStringLiteral("No secure random source for the PIN salt"));
    CachedEmployeeCredential c;
    c.employeeId = employeeId;
    c.name = name;
    c.role = role;
    c.branchId = branchId;
    // The hash takes the raw salt bytes while the record keeps them as base64 text.
    // verifyOfflinePin decodes that text before hashing, so the two must change together or no
    // stored PIN will match.
    c.pinHash = CachedEmployeeCredential::hashPin(pin, salt);
    c.salt = QString::fromLatin1(salt.toBase64());
    c.lastOnlineLoginAt = Clock::instance().now();
    c.userDataJson = QString::fromUtf8(
        QJsonDocument(QJsonObject::fromVariantMap(userRecord)).toJson(QJsonDocument::Compact));
    c.authToken = authToken;
    return (*b)->put(QString::number(employeeId), c.toDatabase());
}

BoxResult<QList<CachedEmployeeCredential>> DatabaseService::getCachedEmployeesForOfflineLogin(
    qint64 branchId)
{
    using R = BoxResult<QList<CachedEmployeeCredential>>;
    const BoxResult<Box*> b = box(kCredentialsBox);
    if (!b)
        return R::failure(b.error);
    // Taken once, so that all records are judged against the same moment.
    const QDateTime now = Clock::instance().now();
    QList<CachedEmployeeCredential> out;
    for (const auto& [key, value] : (*b)->entries()) {
        QString why;
        const auto c = CachedEmployeeCredential::fromDatabase(value.toMap(), &why);
        if (!c) {
            // One unreadable record is left out with its reason and does not fail the whole list.
            skipped(kCredentialsBox, key, why);
            continue;
        }
        if (c->branchId == branchId && c->isWithinOfflineWindow(now))
            out.append(*c);
    }
    std::stable_sort(out.begin(), out.end(),
        [](const CachedEmployeeCredential& x, const CachedEmployeeCredential& y) {
            // Compares by character code, so "Zoe" comes before "adam"; equal names keep the box's
            // order.
            return x.name < y.name;
        });
    return out;
}

// Fails only when the box cannot be had. An unknown employee, an unreadable record, a passed
// offline window and a wrong PIN all come back as success with no credential.
BoxResult<std::optional<CachedEmployeeCredential>> DatabaseService::verifyOfflinePin(
    qint64 employeeId, const QString& pin)
{
    using R = BoxResult<std::optional<CachedEmployeeCredential>>;
    const BoxResult<Box*> b = box(kCredentialsBox);
    if (!b)
        return R::failure(b.error);
    const BoxKey key(QString::number(employeeId));
    const QVariant stored = (*b)->get(key);
    if (!stored.isValid())
        return R(std::nullopt);
    QString why;
    const auto c = CachedEmployeeCredential::fromDatabase(stored.toMap(), &why);
    if (!c) {
        skipped(kCredentialsBox, key, why);
        return R(std::nullopt);
    }
    if (!c->isWithinOfflineWindow())
        return R(std::nullopt);
    const QByteArray salt = QByteArray::fromBase64(c->salt.toLatin1());
    const QString hash = CachedEmployeeCredential::hashPin(pin, salt);
    if (!CachedEmployeeCredential::constantTimeEquals(hash, c->pinHash))
        return R(std::nullopt);
    return R(c);
}

void DatabaseService::dropCredentialsNotIn(const QVariantList& employees)
{
    // Does not go through box(), so a closed box ends the call quietly.
    Box* credentials = openedBox(kCredentialsBox);
    if (!credentials)
        return;
    // An empty roster is more likely a bad answer than an outlet without
    // staff: it must not take offline login away from everyone.
    if (employees.isEmpty()) {
        if (!credentials->isEmpty())
            info(
                QStringLiteral("DatabaseService: Empty employee roster — cached credentials kept"));
        return;
    }
    // Only status 10 (deactivated) takes offline login away; a status we do
    // not know, or none, must not lock staff out.
    QSet<QString> kept;
    // With "7", "8" and "9" stored, a roster of 7 with status 10 and 8 with another status keeps
    // only "8"; 7 and 9 go.
    for (const QVariant& item : employees) {
        const QVariantMap map = asMap(item).value_or(QVariantMap {});
        const QVariant id = map.value(QStringLiteral("id"));
        if (isAbsent(id))
            continue;
        if (!isIntegerEqual(map.value(QStringLiteral("status")), kDeactivatedStatus))
            kept.insert(idText(id));
    }
    // Keys are gathered first, so the box does not change while its entries are being walked.
    QList<BoxKey> gone;
    for (const auto& entry : credentials->entries()) {
        if (!kept.contains(entry.first.toString()))
            gone.append(entry.first);
    }
    if (gone.isEmpty())
        return;
    if (const BoxStatus st = credentials->removeAll(gone); !st) {
        error(QStringLiteral(
            "DatabaseService: Could not remove cached credentials of inactive staff: %1")
                  .arg(st.error));
        return;
    }
    for (const BoxKey& key : gone)
        info(QStringLiteral("DatabaseService: Removed cached credential of employee %1 (inactive "
                            "or off the roster)")
                 .arg(key.toString()));
}
