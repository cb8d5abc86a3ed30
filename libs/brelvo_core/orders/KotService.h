#pragma once

#include "BoxStore.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

#include <optional>

class DatabaseService;

// The lines of one kitchen, in the order given.
struct KitchenGroup {
    std::optional<qint64> kitchenId; // null for lines without "kitchen_id"
    QString kitchenName;
    QVariantList items;
};

// One issued ticket number, stored in "kot_numbers" under the number.
struct KotNumber {
    std::optional<qint64> id;
    qint64 branchId = 0;
    std::optional<qint64> kitchenId;
    QString kotNumber;
    QString localOrderNumber;
    std::optional<qint64> serverOrderId;
    QDateTime createdAt;
    bool isSynced = false;

    QVariantMap toMap() const;
    QString toString() const;
};

// What assignKotNumbersToItems hands back.
struct KotAssignment {
    QStringList kotNumbers; // one per kitchen group, in group order
    QMap<qint64, QString> itemKotMapping; // line id -> KOT number
    QVariantList kitchenGroups; // maps as from generateKotNumbersByKitchen

    // "kot_numbers", "item_kot_mapping" (keys as text), "kitchen_groups".
    QVariantMap toMap() const;
};

// Numbers kitchen order tickets without the back office: one counter per
// branch per local day, kept in the box "kot_counters" so a restart on the
// same day continues the sequence. A number is written to the box before it
// is handed out, so a failed write and a restart can never repeat it; inside
// an open box transaction (a firing's local save) it is used only once that
// commits. Synchronous on the GUI thread; failures come back as results.
class KotService : public QObject {
    Q_OBJECT
public:
    explicit KotService(DatabaseService* database, QObject* parent = nullptr);

    // Loads today's counters (console line on failure); returns this service.
    KotService* init();

    // "KOT-<branch, 3+ digits>-<yyyyMMdd>-<counter, 3+ digits>". Fails, and
    // hands out nothing, when the counter cannot be stored.
    BoxResult<QString> generateKotNumber(qint64 branchId);

    // Groups by "kitchen_id" (null lines share the group "unassigned"), in the
    // order of each kitchen's first line.
    static QList<KitchenGroup> groupItemsByKitchen(const QVariantList& items);

    // One map per kitchen group: "kitchen_id", "kitchen_name", "kot_number", "items".
    BoxResult<QVariantList> generateKotNumbersByKitchen(const QVariantList& items, qint64 branchId);

    // Numbers the kitchen groups, writes "kot_no" into each line of items (in
    // place) and stores one KotNumber per ticket. A line without an integer
    // "item_id", "id" or "product_id" fails the call (type error); groups
    // numbered before it keep their numbers and counters.
    BoxResult<KotAssignment> assignKotNumbersToItems(
        qint64 branchId, const QString& localOrderNumber, QVariantList& items);

    // The text form "KOT-007-20260101-005".
    static QString formatKotNumber(qint64 branchId, const QDate& day, qint64 counter);

    static inline const QString CountersBox = QStringLiteral("kot_counters");
    static inline const QString NumbersBox = QStringLiteral("kot_numbers");

private:
    QPointer<DatabaseService> m_database;
    QHash<qint64, qint64> m_counters; // branch -> last counter given today
    QHash<qint64, QString> m_resetDates; // branch -> "yyyyMMdd" of its counter
};
