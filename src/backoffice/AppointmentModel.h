#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// One booking of the outlet: a table reservation or a salon appointment.
struct AppointmentModel {
    qint64 id = 0; // required
    std::optional<QString> confirmationCode;
    QString reservationType = QStringLiteral("appointment");
    QString customerName;
    std::optional<QString> customerPhone;
    qint64 guestCount = 0;
    std::optional<QString> reservedDate;
    std::optional<QString> reservedTime;
    std::optional<QString> endTime;
    QString status = QStringLiteral("confirmed");
    std::optional<QString> occasion;
    std::optional<QString> staffNotes;
    std::optional<QString> reservationSource;
    QJsonValue stylist; // as sent
    QJsonArray services;
    std::optional<double> advanceAmount; // a number or its text
    double advancePaid = 0;
    std::optional<QString> advanceStatus;
    std::optional<qint64> diningTableId;
    std::optional<QString> diningTableName;
    std::optional<QJsonObject> customer;

    // Fails, with the key in error, when "id" is not an integer or a field
    // holds a value of another kind.
    static std::optional<AppointmentModel> fromJson(
        const QJsonObject& json, QString* error = nullptr);
};
