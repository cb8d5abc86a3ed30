#pragma once

#include "BoxStore.h"
#include "Order.h"

#include <QDateTime>
#include <QVariantMap>

#include <map>
#include <optional>
#include <vector>

// The terminal's own orders that the back office does not have yet, as list
// rows, newest first, kept from one list load to the next. A record's row is
// built again only when its stored map changed (the box hands out the same
// shared map until the record is written), and nothing is walked while the
// box's version stands, so a load does not read every stored payload again.
class OfflineOrderRowIndex {
public:
    struct Row {
        BoxKey key;
        Order order;
        // What the date filter compares: the business date, else the raw
        // order date; invalid when neither reads (the row passes any range).
        QDateTime filterDate;
        QDateTime createdAt;
    };

    OfflineOrderRowIndex() = default;
    // The sorted list points into the slots: never copied, only moved.
    OfflineOrderRowIndex(const OfflineOrderRowIndex&) = delete;
    OfflineOrderRowIndex& operator=(const OfflineOrderRowIndex&) = delete;
    OfflineOrderRowIndex(OfflineOrderRowIndex&&) = default;
    OfflineOrderRowIndex& operator=(OfflineOrderRowIndex&&) = default;

    // Brings the index up to the box's entries.
    void refresh(const Box& box);
    // Reads at most `budget` records not read yet, so the first list load
    // of a run finds the work done in slices beforehand; true once every
    // record is read.
    bool warm(const Box& box, int budget);
    bool isCurrent(const Box& box) const { return m_built && m_box == &box && m_version == box.version(); }
    // Unsynced orders that are not pre-orders, newest created first; valid
    // until the next refresh.
    const std::vector<const Row*>& rows() const { return m_sorted; }
    // Every readable record of the box, synced ones too.
    int readableCount() const { return m_readable; }
    // Stored records read into slots since the index was made.
    qint64 recordsRead() const { return m_recordsRead; }

    // A date or date-time text as a local time; invalid when it does not read.
    static QDateTime parsedDate(const std::optional<QString>& text);
    static QDateTime filterDateOf(const Order& row);

private:
    struct Slot {
        QVariantMap stored;
        bool readable = false;
        std::optional<Row> row;
    };
    static Slot slotOf(const BoxKey& key, const QVariant& value);
    static bool isSame(const Slot& slot, const QVariant& value);
    // Newest created first; equal times in key order.
    static bool isBefore(const Row* a, const Row* b);
    // Follows the box's writes of these keys alone, each row moved to its
    // place: a sale costs its own record, not a walk of every key.
    void applyWrites(const Box& box, const QList<BoxKey>& keys);

    std::map<BoxKey, Slot> m_slots;
    std::vector<const Row*> m_sorted;
    const Box* m_box = nullptr;
    quint64 m_version = 0;
    bool m_built = false;
    // Slots were read by warm() since the sorted list was made.
    bool m_warmed = false;
    // Where warm() goes on reading; every record read, the sorted list due.
    std::optional<BoxKey> m_resume;
    bool m_readThrough = false;
    int m_readable = 0;
    qint64 m_recordsRead = 0;
};
