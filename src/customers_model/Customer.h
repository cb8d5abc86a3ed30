#pragma once

#include "CustomerBadgeInsights.h"
#include "CustomerTag.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

struct BookingCustomer;

// The terminal's one customer record: the back office's customer JSON, and
// the row of the local customer cache. Ids: positive on the back office, 2
// for the built-in walk-in record, negative for customers created offline
// and not yet sent. Two records are the same customer when their ids are.
struct Customer {
    qint64 id = 0;
    QString name = QStringLiteral("Unknown");
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QString> gstin;
    std::optional<QString> companyName; // "company_name"
    double totalDue = 0; // "total_due"
    qint64 dueOrderCount = 0; // "due_order_count"
    std::optional<CustomerBadgeInsights> customerInsights;
    QList<CustomerTag> tags;

    // Strict: a key holding a value of the wrong kind fails the whole read
    // (the error names it); missing and null keys take their defaults.
    static std::optional<Customer> fromJson(const QJsonObject& json, QString* error = nullptr);
    // Throws JsonKindError instead.
    static Customer read(const QJsonObject& json);
    // The register's row for a booking's guest: no dues, tags or insights.
    static Customer fromBooking(const BookingCustomer& booking);
    // All ten keys, nulls written as null.
    QJsonObject toJson() const;

    bool isB2B() const { return gstin && !gstin->isEmpty(); }
};
