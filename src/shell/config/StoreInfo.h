#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The store configuration record and its parts. Readers are lenient: a
// number that arrives as text (or text as a number) is taken by its value,
// a value of an unusable type reads as the default, so one odd field from
// the back office never makes the whole record unreadable.

struct AppliedTax {
    QString taxName;
    double rate = 0;
    double amount = 0;

    static AppliedTax fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

struct TaxInfo {
    QString taxRegNumber;
    QList<AppliedTax> appliedTaxes;

    static TaxInfo fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

// Regulatory licence numbers printed on bills.
struct LicenseInfo {
    QString foodLicenseNumber;
    QString businessLicenseNumber;
    QString alcoholLicenseNumber;

    static LicenseInfo fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

struct KioskSettings {
    QStringList paymentModes;
    bool kotPrint = false;
    bool kotPrintWithQr = false;

    static KioskSettings fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

// Payment gateway credentials: kept only in the secure-store copy.
struct RazorpaySettings {
    QString key;
    QString razorpayKey;
    QString razorpayMode;
    QString razorpayStatus;

    static RazorpaySettings fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

// This terminal. Reads the back office's snake-case keys and its own
// camel-case ones (snake case first).
struct DeviceInfo {
    QString type;
    int branchId = 0;
    QDateTime updatedAt;
    QDateTime createdAt;
    int id = 0;
    std::optional<int> terminalIndex;
    QString posMode = QStringLiteral("standard"); // "qsr": quick-service layout

    static DeviceInfo fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

struct StoreInfo {
    int branchId = 0;
    QString branchName;
    QString branchEmail;
    QString branchPhone;
    QString branchAddress;
    QString city;
    QString state;
    QString zipCode;
    int tenantId = 0;
    QString tenantName;
    QString subdomain;
    std::optional<DeviceInfo> device;
    std::optional<KioskSettings> kioskSettings;
    std::optional<QJsonArray> paymentGateways;
    std::optional<RazorpaySettings> razorpaySettings;
    std::optional<LicenseInfo> licenses;
    std::optional<TaxInfo> taxes;
    std::optional<QMap<QString, bool>> orderTypes; // service key -> enabled
    QString outletType;
    std::optional<QJsonObject> posSettings;
    std::optional<QJsonObject> menuFilterSettings;

    static StoreInfo fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    // An array (the older form) enables every service.
    static std::optional<QMap<QString, bool>> readOrderTypes(const QJsonValue& value);
    static QMap<QString, bool> allOrderTypes();
};

// The branch block of an order answer; only the id and name are used.
struct BranchInfo {
    int id = 0;
    QString name;

    static BranchInfo fromJson(const QJsonObject& json);
};

struct QrMenuSettings {
    QStringList paymentModes;
    bool allowOpenOrder = false;

    static QrMenuSettings fromJson(const QJsonObject& json);
};

// The kiosk settings as the branch block of an order answer carries them.
struct BranchKioskSettings {
    bool kotPrint = false;
    QStringList paymentModes;
    bool kotPrintWithQr = false;

    static BranchKioskSettings fromJson(const QJsonObject& json);
};
