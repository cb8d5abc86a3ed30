#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct Settings;

// Request headers in the order they are sent. set() replaces a header in
// place or appends it, so "set again" keeps the header's position.
class RequestHeaders {
public:
    void set(const QString& name, const QString& value);
    void remove(const QString& name);
    bool contains(const QString& name) const;
    QString value(const QString& name) const;
    QStringList names() const;
    const QList<QPair<QString, QString>>& items() const { return m_items; }
    qsizetype size() const { return m_items.size(); }
    bool operator==(const RequestHeaders& other) const { return m_items == other.m_items; }

private:
    QList<QPair<QString, QString>> m_items;
};

// The headers of every back-office request and the tenant's company
// settings, cached in the secure store entry "secure_app_settings".
// Process-wide; GUI thread only.
class AppConfig {
public:
    // "Content-Type", "Accept", "x-api-key", "X-Tenant" ("0" without a
    // tenant), "Authorization" only with a session token, "X-Branch-Id" only
    // for a branch of 1 or more. A fresh copy on every call. Throws
    // EnvironmentNotLoaded before the environment file is loaded.
    static RequestHeaders API_HEADERS();
    // The same set for a given token instead of the session's (a request
    // that must outlive the session, like the logout notice).
    static RequestHeaders apiHeadersWithToken(const QString& token);
    static RequestHeaders withBranchHeader(const RequestHeaders& headers, qint64 branchId);
    static QString adminConsoleUrl();

    // Restores the company settings from the secure store; never fails.
    static void loadSettings();
    // Applies a fresh record and saves it; never fails.
    static void initializeSettings(const Settings& settings);

    static QString companyName();
    static QString companyEmail();
    static QString companyPhone();
    static QString companyCountryCode();
    static QString currencySymbol();
    // The currency symbol and the amount rounded to two decimals, without
    // grouping: "$45.50".
    static QString moneyText(double amount);
    static int phoneVerification();
    static QString otpDigitLimit();
    static QString otpExpireTime();
    static QString deliveryMode();
    static bool deliveryScreenEnabled();
    static bool courierBooking();
    static std::optional<QString> courierProvider();
    static QString roundingMethod();
    static bool randomOrderNumbers();

    // Where the token mode and the local order-number mode go ("random" or
    // "sequence"; empty for none). The composition root wires the offline
    // numbering services; unwired, the modes are only kept here.
    static void setTokenModeHandler(std::function<void(const QString& mode)> handler);
    static void setOrderNumberModeHandler(std::function<void(const QString& mode)> handler);

    // Back to the values before any load (tests).
    static void resetCompanySettings();
};
