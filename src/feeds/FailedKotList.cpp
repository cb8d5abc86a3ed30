/*
 * Holds the kitchen tickets that failed to print and mirrors them to a box, so that they outlive
 * the process. add, reprintTask and dismiss change m_entries, pass the change on to the box
 * through keep or forget, and then emit changed. restore merges the stored entries in once, and
 * add calls it first because new ids must lie above the stored ones. While reprintTask waits for
 * the printer its id stands in m_busy, which holds off a second reprint or a dismissal of that
 * entry.
 */
#include "FailedKotList.h"

#include "BoxStore.h"
#include "Clock.h"
#include "PrintResults.h"
#include "VariantRead.h"

#include <QDebug>
#include <QLocale>
#include <QPointer>

#include <algorithm>
#include <limits>

namespace {
const QString kFailedKotTag = QStringLiteral("[OrderMqtt KOT] ");

// The kitchen a line goes to, as the print manager groups lines.
std::optional<QString> lineKitchen(const QVariant& line)
{
    const QVariant name = line.toMap().value(QStringLiteral("kitchen_name"));
    // Blank names count as none, but a real name is returned untrimmed and is later compared
    // exactly.
    if (VariantRead::present(name) && !name.toString().trimmed().isEmpty())
        return name.toString();
    return std::nullopt;
}
}

FailedKotList::FailedKotList(QObject* parent)
    : QObject(parent)
{
}

FailedKotList::~FailedKotList() = default;

QString FailedKotList::reasonOf(const PrintJobResult& result)
{
    return result.message.isEmpty() ? QStringLiteral("not printed") : result.message;
}

QVariantMap FailedKotList::ticketForKitchen(
    const QVariantMap& ticket, const std::optional<QString>& kitchen)
{
    const QVariant items = ticket.value(QStringLiteral("order_items"));
    if (items.typeId() != QMetaType::QVariantList)
        return ticket;
    QVariantList lines;
    // Two empty optionals compare equal, so a failure without a kitchen gathers the lines that
    // name none. Of two Grill lines and one Bar line, a Bar failure keeps just the one.
    for (const QVariant& line : items.toList())
        if (lineKitchen(line) == kitchen)
            lines << line;
    // A failure that names none of the ticket's kitchens stands for all of it.
    if (lines.isEmpty())
        return ticket;
    QVariantMap narrowed = ticket;
    // Both keys are replaced, so a reader of either one gets only this kitchen's lines.
    narrowed.insert(QStringLiteral("order_items"), lines);
    narrowed.insert(QStringLiteral("items"), lines);
    return narrowed;
}

Box* FailedKotList::box()
{
    // Asked anew at each use, as the store may appear after this list was made.
    return m_store ? m_store() : nullptr;
}

void FailedKotList::keep(const Entry& entry)
{
    Box* b = box();
    if (!b) {
        qWarning().noquote() << kFailedKotTag
                + QStringLiteral(
                    "No local store: the failed KOT of order #%1 is kept until the terminal stops")
                      .arg(entry.orderNo);
        return;
    }
    // The field names must match those restore reads, or tickets already stored come back with
    // empty fields. A failed write is only logged; the entry stays in memory.
    const BoxStatus status = b->put(entry.id,
        QVariantMap { { QStringLiteral("orderNo"), entry.orderNo },
            { QStringLiteral("kitchen"), entry.kitchen },
            { QStringLiteral("reason"), entry.reason }, { QStringLiteral("time"), entry.time },
            { QStringLiteral("ticket"), entry.ticket } });
    if (!status)
        qWarning().noquote() << kFailedKotTag
                + QStringLiteral("Could not keep the failed KOT of order #%1: %2")
                      .arg(entry.orderNo, status.error);
}

void FailedKotList::forget(int id)
{
    if (Box* b = box())
        if (const BoxStatus status = b->remove(id); !status)
            qWarning().noquote() << kFailedKotTag
                    + QStringLiteral("Could not drop a failed KOT from the store: ") + status.error;
}

void FailedKotList::restore()
{
    if (m_restored)
        return;
    Box* b = box();
    if (!b)
        return;
    // Set only once a box is there, so a call that came too early does not use up the one restore.
    m_restored = true;
    QList<Entry> kept;
    int highest = 0;
    for (const auto& [key, value] : b->entries()) {
        const QVariantMap stored = value.toMap();
        // Ids are positive ints. A record with another key or no content is logged and skipped,
        // and the rest still load.
        if (!key.isInt() || key.toInt() <= 0 || key.toInt() > std::numeric_limits<int>::max()
            || stored.isEmpty()) {
            qWarning().noquote() << kFailedKotTag
                    + QStringLiteral("A stored failed KOT could not be read: ") + key.toString();
            continue;
        }
        Entry entry;
        entry.id = int(key.toInt());
        entry.orderNo = stored.value(QStringLiteral("orderNo")).toString();
        entry.kitchen = stored.value(QStringLiteral("kitchen")).toString();
        entry.reason = stored.value(QStringLiteral("reason")).toString();
        entry.time = stored.value(QStringLiteral("time")).toString();
        entry.ticket = stored.value(QStringLiteral("ticket")).toMap();
        highest = std::max(highest, entry.id);
        kept.prepend(entry); // keys ascend: newest first
    }
    // Entries of this run so far take ids after the kept ones.
    for (Entry& entry : m_entries) {
        entry.id = ++highest;
        // These were added while there was no box, so this is their first write to it.
        keep(entry);
    }
    // Set before the early return, as it is needed even when nothing was kept. With stored ids 3
    // and 5 and two entries of this run, those take 6 and 7 and the next new entry gets 8.
    m_nextId = highest + 1;
    if (kept.isEmpty())
        return;
    m_entries += kept;
    qInfo().noquote() << kFailedKotTag
            + QStringLiteral("%1 failed KOTs kept from before").arg(kept.size());
    emit changed();
}

void FailedKotList::add(const QString& orderNo, const QString& kitchen, const QString& reason,
    const QVariantMap& ticket)
{
    restore(); // ids follow the kept ones
    Entry entry;
    entry.id = m_nextId++;
    entry.orderNo = orderNo;
    entry.kitchen = kitchen;
    entry.reason = reason;
    // Stored as finished text in a fixed locale, such as "2:05 PM", so it reads the same after a
    // restart under other system settings.
    entry.time = QLocale(QLocale::English, QLocale::UnitedStates)
                     .toString(Clock::instance().now().time(), QStringLiteral("h:mm AP"));
    entry.ticket = ticket;
    m_entries.prepend(entry);
    keep(entry);
    emit changed();
}

// Builds a fresh copy on each read, so a change to m_entries or m_busy shows only after changed is
// emitted. canReprint uses the same empty-ticket test by which reprintTask refuses.
QVariantList FailedKotList::entries() const
{
    QVariantList list;
    list.reserve(m_entries.size());
    for (const Entry& entry : m_entries)
        list << QVariantMap { { QStringLiteral("id"), entry.id },
            { QStringLiteral("orderNo"), entry.orderNo },
            { QStringLiteral("kitchen"), entry.kitchen },
            { QStringLiteral("reason"), entry.reason }, { QStringLiteral("time"), entry.time },
            { QStringLiteral("canReprint"), !entry.ticket.isEmpty() },
            { QStringLiteral("busy"), m_busy.contains(entry.id) } };
    return list;
}

qsizetype FailedKotList::indexOf(int id) const
{
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        if (m_entries.at(i).id == id)
            return i;
    return -1;
}

void FailedKotList::reprint(int id)
{
    // A QCoro task starts at once and runs on after the returned object is dropped. The result is
    // lost here, so the outcome shows through changed and the entry's reason.
    reprintTask(id); // runs on
}

QCoro::Task<bool> FailedKotList::reprintTask(int id)
{
    const qsizetype at = indexOf(id);
    if (at < 0 || m_busy.contains(id) || m_entries.at(at).ticket.isEmpty() || !m_printer)
        co_return false;
    // The list may be destroyed while the printer works; this pointer turns null then, and no
    // member may be touched after the await until it is checked.
    QPointer<FailedKotList> self(this);
    m_busy.insert(id);
    emit changed();
    // A copy, because m_entries can change during the await.
    const Entry entry = m_entries.at(at);
    QString failure;
    try {
        auto printing = m_printer(entry.ticket);
        const QList<PrintJobResult> results = co_await std::move(printing);
        // The first failed copy gives the reason, and one failure is enough to keep the entry.
        for (const PrintJobResult& result : results)
            if (!result.success && failure.isEmpty())
                failure = reasonOf(result);
        // No result at all counts as a failure, since nothing says the ticket printed.
        if (results.isEmpty())
            failure = QStringLiteral("not printed");
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return false;
    m_busy.remove(id);
    // Looked up again: an entry at index 0 before the await is at 1 if another was added in front
    // meanwhile.
    const qsizetype now = indexOf(id);
    if (failure.isEmpty()) {
        qInfo().noquote() << kFailedKotTag
                + QStringLiteral("✅ KOT of order #%1 for %2 reprinted")
                      .arg(entry.orderNo, entry.kitchen);
        if (now >= 0)
            m_entries.removeAt(now);
        forget(id);
    } else {
        qWarning().noquote() << kFailedKotTag
                + QStringLiteral("❌ KOT of order #%1 for %2 not reprinted: %3")
                      .arg(entry.orderNo, entry.kitchen, failure);
        if (now >= 0) {
            m_entries[now].reason = failure;
            // Writes the new reason to the box as well, so a restart shows the latest one.
            keep(m_entries.at(now));
        }
    }
    emit changed();
    co_return failure.isEmpty();
}

void FailedKotList::dismiss(int id)
{
    const qsizetype at = indexOf(id);
    // A busy entry is left alone: its ticket is with the printer, and reprintTask decides what
    // becomes of it.
    if (at < 0 || m_busy.contains(id))
        return;
    const Entry entry = m_entries.takeAt(at);
    forget(id);
    qInfo().noquote() << kFailedKotTag
            + QStringLiteral("KOT of order #%1 for %2 dismissed without printing")
                  .arg(entry.orderNo, entry.kitchen);
    emit changed();
}
