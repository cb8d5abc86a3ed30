#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The company/site settings record of the back office's settings answer.
struct Settings {
    QString companyName;
    QString companyEmail;
    QString companyPhone;
    QString companyCountryCode;
    QString companyWebsite;
    QString currencySymbol;
    int phoneVerification = 5; // 5 enabled, 10 disabled
    QString otpDigitLimit = QStringLiteral("4");
    QString otpExpireTime = QStringLiteral("15");
    QString deliveryMode = QStringLiteral("shiprocket");
    std::optional<bool> deliveryScreenEnabled;
    bool courierBooking = false;
    std::optional<QString> courierProvider;
    QString tokenMode = QStringLiteral("sequence"); // "random" or "sequence"
    QString orderNumberMode = QStringLiteral("sequence"); // "random" or "sequence"
    QString roundingMethod = QStringLiteral("none");

    // Numbers and booleans where text is expected are read by their text;
    // an object or list there fails the read (error says which key).
    static std::optional<Settings> fromJson(const QJsonObject& json, QString* error = nullptr);
};
