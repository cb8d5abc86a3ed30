#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// The customer object carried by bookings and seated reservations.
struct BookingCustomer {
    qint64 id = 0; // at least 1
    QString name;
    std::optional<QString> phone;
    std::optional<QString> email; // trimmed; none when blank

    // None unless an object whose numeric "id" is at least 1; an "id" that
    // is present but not a number throws JsonKindError.
    static std::optional<BookingCustomer> tryParse(const QJsonValue& value);
    QJsonObject toJson() const;
};
