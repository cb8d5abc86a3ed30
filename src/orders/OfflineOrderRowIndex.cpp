/*
 * Keeps rows made from the offline orders of a box, sorted newest first, and reads again just the
 * records that changed. m_slots holds a slot for each key read, readable or not, and m_sorted
 * points at the rows inside those slots, so a row must leave m_sorted before its slot is erased.
 * refresh() brings the index up to date in one go, through applyWrites() when the written keys are
 * known and otherwise by a pass over the box. warm() spreads a full read over several calls of at
 * most budget records each and finishes with refresh().
 */
#include "OfflineOrderRowIndex.h"

#include "OfflineOrder.h"
#include "OfflineOrderRows.h"
#include "OfflineOrderStore.h"

#include <algorithm>

QDateTime OfflineOrderRowIndex::parsedDate(const std::optional<QString>& text)
{
    if (!text)
        return {};
    const QString t = text->trimmed();
    const QDate date = QDate::fromString(t, Qt::ISODate);
    if (date.isValid())
        return QDateTime(date, QTime(0, 0));
    QDateTime time = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(QString(t).replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODateWithMs);
    return time.isValid() ? time.toLocalTime() : QDateTime();
}

QDateTime OfflineOrderRowIndex::filterDateOf(const Order& row)
{
    // The order date serves when the business date is missing or does not parse.
    const QDateTime business = parsedDate(row.businessDate);
    return business.isValid() ? business : parsedDate(row.orderDateRaw);
}

OfflineOrderRowIndex::Slot OfflineOrderRowIndex::slotOf(const BoxKey& key, const QVariant& value)
{
    Slot slot;
    if (value.typeId() != QMetaType::QVariantMap && value.typeId() != QMetaType::QVariantHash) {
        OfflineOrderStore::skipUnreadable(key, QStringLiteral("not a map"));
        return slot;
    }
    slot.stored = value.toMap();
    const BoxResult<OfflineOrder> order = OfflineOrder::fromDatabase(slot.stored);
    // The slot keeps the stored map even when the order is unreadable, so isSame() can spare it
    // another read until it is written again.
    if (!order) {
        OfflineOrderStore::skipUnreadable(key, order.error);
        return slot;
    }
    slot.readable = true;
    // A readable order may give no row; it then counts in m_readable but is not in m_sorted.
    if (std::optional<Order> row = OfflineOrderRows::unsyncedRow(*order)) {
        const QDateTime date = filterDateOf(*row);
        slot.row = Row { key, std::move(*row), date, order->createdAt };
    }
    return slot;
}

bool OfflineOrderRowIndex::isSame(const Slot& slot, const QVariant& value)
{
    // Compares whether both maps share their data, not their contents, so the cost does not grow
    // with the record. The slot's copy keeps that data alive, and a write to either map detaches
    // it from the other.
    return value.typeId() == QMetaType::QVariantMap
        && slot.stored.isSharedWith(*static_cast<const QVariantMap*>(value.constData()));
}

bool OfflineOrderRowIndex::isBefore(const Row* a, const Row* b)
{
    // Must give the same order as the sort in refresh(), newest first and then by key, or the
    // binary search in applyWrites() would insert at a wrong place.
    if (a->createdAt != b->createdAt)
        return a->createdAt > b->createdAt;
    return a->key < b->key;
}

void OfflineOrderRowIndex::applyWrites(const Box& box, const QList<BoxKey>& keys)
{
    for (const BoxKey& key : keys) {
        const auto stored = box.entries().find(key);
        auto old = m_slots.find(key);
        if (old != m_slots.end()) {
            if (stored != box.entries().end() && isSame(old->second, stored->second))
                continue;
            if (old->second.row)
                m_sorted.erase(std::find(m_sorted.begin(), m_sorted.end(), &*old->second.row));
            m_readable -= old->second.readable ? 1 : 0;
            m_slots.erase(old);
        }
        if (stored == box.entries().end())
            continue;
        const Slot& slot = m_slots.emplace(key, slotOf(key, stored->second)).first->second;
        ++m_recordsRead;
        m_readable += slot.readable ? 1 : 0;
        if (slot.row)
            m_sorted.insert(std::upper_bound(m_sorted.begin(), m_sorted.end(), &*slot.row, isBefore), &*slot.row);
    }
    m_version = box.version();
}

bool OfflineOrderRowIndex::warm(const Box& box, int budget)
{
    if (isCurrent(box))
        return true;
    if (m_built && m_box == &box && !m_warmed) {
        if (const auto keys = OfflineOrderStore::keysWrittenSince(box, m_version); keys && keys->size() <= budget) {
            applyWrites(box, *keys);
            return true;
        }
    }
    if (m_box != &box) {
        m_slots.clear();
        m_sorted.clear();
        m_built = false;
        m_box = &box;
        m_resume.reset();
        m_readThrough = false;
    }
    if (!m_readThrough) {
        // On from where the last slice stopped; what changed behind it since
        // is read again by the refresh.
        const auto& entries = box.entries();
        int read = 0;
        // lower_bound also works when the key to resume at was deleted meanwhile: reading goes on
        // at the next one.
        for (auto it = m_resume ? entries.lower_bound(*m_resume) : entries.begin(); it != entries.end(); ++it) {
            auto old = m_slots.find(it->first);
            if (old != m_slots.end() && isSame(old->second, it->second))
                continue;
            // With a budget of 100 and 250 new records the calls read 100, 100 and 50. As 50 is
            // over a tenth of the budget, the third call returns false too and the fourth makes
            // the sorted list; with 10 or fewer left it is made at once.
            if (read == budget) {
                m_resume = it->first;
                return false;
            }
            m_slots.insert_or_assign(it->first, slotOf(it->first, it->second));
            ++m_recordsRead;
            ++read;
            // From here the slots run ahead of m_sorted and m_readable, and this flag shuts the
            // way through applyWrites() until refresh() has made both anew.
            m_warmed = true;
        }
        m_resume.reset();
        // After a long slice the sorted list is made in a call of its own.
        m_readThrough = read > budget / 10;
        if (m_readThrough)
            return false;
    }
    refresh(box);
    return true;
}

void OfflineOrderRowIndex::refresh(const Box& box)
{
    if (isCurrent(box) && !m_warmed)
        return;
    if (m_built && m_box == &box && !m_warmed) {
        if (const auto keys = OfflineOrderStore::keysWrittenSince(box, m_version)) {
            applyWrites(box, *keys);
            return;
        }
    }
    std::map<BoxKey, Slot> next;
    // A first build, another box or warmed slots need a new sorted list even when no record
    // differs now.
    bool changed = !m_built || m_box != &box || m_warmed;
    for (const auto& [key, value] : box.entries()) {
        auto old = m_slots.find(key);
        if (old != m_slots.end() && isSame(old->second, value)) {
            // The node moves whole, so the sorted list's pointers stay good.
            next.insert(m_slots.extract(old));
            continue;
        }
        changed = true;
        next.emplace(key, slotOf(key, value));
        ++m_recordsRead;
    }
    // What is left was removed from the box.
    changed = changed || !m_slots.empty();
    m_slots = std::move(next);
    m_box = &box;
    m_version = box.version();
    m_built = true;
    m_warmed = false;
    m_resume.reset();
    m_readThrough = false;
    if (!changed)
        return;

    m_readable = 0;
    m_sorted.clear();
    for (const auto& [key, slot] : m_slots) {
        m_readable += slot.readable ? 1 : 0;
        if (slot.row)
            m_sorted.push_back(&*slot.row);
    }
    // The slots are in key order: equal times keep it.
    std::stable_sort(m_sorted.begin(), m_sorted.end(),
        [](const Row* a, const Row* b) { return a->createdAt > b->createdAt; });
}
