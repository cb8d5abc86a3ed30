#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// One unpaid order inside a customer's dues.
struct CustomerDueOrder {
    qint64 id = 0;
    QString orderSerialNo = QStringLiteral("—");
    std::optional<QString> orderDatetime; // yyyy-MM-dd HH:mm[:ss]
    double total = 0;
    QString totalFormatted = QStringLiteral("—");
    qint64 orderItems = 0;
    QString orderTypeText = QStringLiteral("POS");

    // The day part of the date ("—" without a date).
    QString dateOnly() const;

    // Throws JsonKindError on a value of the wrong kind.
    static CustomerDueOrder fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

// One customer's dues in a period.
struct CustomerDueEntry {
    qint64 customerId = 0;
    QString customerName = QStringLiteral("Unknown");
    QString customerPhone;
    QString countryCode;
    double totalDue = 0;
    qint64 orderCount = 0;
    QList<qint64> orderIds;
    QList<CustomerDueOrder> orders;

    // Empty without a phone; else the code, a blank and the phone, trimmed
    // (a phone with its own "+" alone).
    QString phoneLine() const;

    // Throws JsonKindError on a value of the wrong kind.
    static CustomerDueEntry fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

// The dues answer as the client passes it on ("data", "summary"): the
// entries with a repeated customer dropped (the first stays) and the
// back office's totals.
struct CustomerDuesAnswer {
    QList<CustomerDueEntry> entries;
    double totalDue = 0;
    qint64 totalCustomers = 0; // the entries kept when the summary has none

    // Throws JsonKindError when any part has the wrong kind.
    static CustomerDuesAnswer read(const QVariantMap& result);
    // A text, an integer or a real as a double; anything else 0.
    static double dueNumber(const QJsonValue& value);
};
