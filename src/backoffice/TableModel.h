#pragma once

#include "BookingCustomer.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// An open order on a dining table.
struct CurrentOrder {
    qint64 id = 0; // a number; required
    QString orderNo;
    double total = 0; // its text read as a number
    std::optional<QString> createdAt;
    std::optional<QString> creatorName;
    std::optional<QString> servedByName;
    std::optional<qint64> servedByEmployeeId;
    bool billPrinted = false; // true or 1

    QJsonObject toJson() const;
    bool operator==(const CurrentOrder&) const = default;
};

// A member of a table's merge group.
struct MergedTable {
    qint64 id = 0; // a number; required
    QString name;
    bool isPrimary = false;
    qint64 capacity = 0;

    QJsonObject toJson() const;
    bool operator==(const MergedTable&) const = default;
};

// A reservation whose guests sit at the table.
struct SeatedReservation {
    qint64 id = 0;
    QString customerName;
    QString customerPhone;
    qint64 guestCount = 0;
    std::optional<BookingCustomer> customer;

    QJsonObject toJson() const;
    bool operator==(const SeatedReservation& o) const;
};

// One dining table with its open order, merge group and seated guests, as
// the back office lists it and the floor cache keeps it. Numbers are taken
// as numbers or their text, flags as true, 1 or "1".
struct TableModel {
    qint64 id = 0; // required
    QString name;
    qint64 capacity = 0;
    bool isOccupied = false;
    std::optional<QString> occupiedSince; // else the current order's created_at
    qint64 kotCount = 0;
    qint64 diningSectionId = 0;
    std::optional<CurrentOrder> currentOrder;
    QString shape = QStringLiteral("rectangle");
    std::optional<qint64> mergeGroupId;
    bool isMergePrimary = false;
    std::optional<qint64> primaryTableId;
    QList<MergedTable> mergedTables;
    QList<CurrentOrder> activeOrders; // open bills; the current order when not listed
    std::optional<SeatedReservation> seatedReservation;

    // Fails, with the key in error, on an unusable id or a nested record of
    // the wrong kind.
    static std::optional<TableModel> fromJson(const QJsonObject& json, QString* error = nullptr);
    // Throws JsonKindError instead.
    static TableModel read(const QJsonObject& json);
    // The cache form: fifteen keys, which fromJson reads back.
    QJsonObject toJson() const;
    // The same table showing another of its open bills.
    TableModel withCurrentOrder(const CurrentOrder& order) const;

    bool operator==(const TableModel&) const = default;
};
