#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

// A staff member's credential for logging in offline, cached at each online
// login. Only the salted PIN hash is kept, inside the encrypted box.
struct CachedEmployeeCredential {
    qint64 employeeId = 0;
    QString name;
    QString role = QStringLiteral("Staff");
    qint64 branchId = 0;
    QString pinHash; // Base64 of 32 bytes
    QString salt; // Base64 of 16 bytes
    QDateTime lastOnlineLoginAt;
    QString userDataJson = QStringLiteral("{}");
    QString authToken;

    static constexpr int kIterations = 10000;
    static constexpr int kSaltBytes = 16;
    static constexpr int kHashBytes = 32;
    static constexpr int kOfflineWindowDays = 7;

    QVariantMap toDatabase() const;
    // Nothing (and the reason in *error) when a required value is missing or mistyped.
    static std::optional<CachedEmployeeCredential> fromDatabase(
        const QVariantMap& map, QString* error = nullptr);

    // Whole days since the last online login are 7 or fewer, and the login is
    // not in the future.
    bool isWithinOfflineWindow(const QDateTime& now) const;
    bool isWithinOfflineWindow() const;
    QVariantMap userData() const;

    // PBKDF2-HMAC-SHA-256 of the PIN's UTF-8 bytes, 10000 rounds, 32 bytes, Base64.
    static QString hashPin(const QString& pin, const QByteArray& salt);
    static QByteArray pbkdf2Sha256(
        const QByteArray& password, const QByteArray& salt, int iterations, int length);
    // Compares without stopping at the first difference.
    static bool constantTimeEquals(const QString& a, const QString& b);
};
