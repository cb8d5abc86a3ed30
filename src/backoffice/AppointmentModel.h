#pragma once

#include "BookingCustomer.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The stylist of a salon appointment.
struct AppointmentStylist {
    qint64 id = 0;
    QString name;
    QJsonObject toJson() const;
};

// One service of a salon appointment; the id is the menu product's id.
struct AppointmentService {
    qint64 id = 0;
    QString name;
    QJsonObject toJson() const;
};

// One booking of the outlet: a table reservation or a salon appointment.
// Built only by fromJson and copyWithStatus.
struct AppointmentModel {
    qint64 id = 0;
    QString confirmationCode;
    QString reservationType = QStringLiteral("appointment");
    QString customerName;
    QString customerPhone;
    qint64 guestCount = 0;
    QString reservedDate;
    std::optional<QString> reservedTime;
    std::optional<QString> endTime;
    QString status = QStringLiteral("confirmed");
    std::optional<QString> occasion;
    std::optional<QString> staffNotes;
    std::optional<QString> reservationSource;
    std::optional<AppointmentStylist> stylist;
    QList<AppointmentService> services;
    double advanceAmount = 0;
    double advancePaid = 0;
    std::optional<QString> advanceStatus;
    std::optional<qint64> diningTableId;
    std::optional<QString> diningTableName;
    std::optional<BookingCustomer> customer;

    // Strict about kinds: a field of another JSON kind fails the record,
    // with the key in error.
    static std::optional<AppointmentModel> fromJson(
        const QJsonObject& json, QString* error = nullptr);
    // The back office's shape again, for route arguments.
    QJsonObject toJson() const;

    bool isAppointment() const { return reservationType == QLatin1String("appointment"); }
    bool isCancelled() const
    {
        return status == QLatin1String("cancelled") || status == QLatin1String("no_show");
    }
    // Null notes keep the old ones.
    AppointmentModel copyWithStatus(
        const QString& newStatus, const std::optional<QString>& notes = std::nullopt) const;
};
