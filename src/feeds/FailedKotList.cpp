#include "FailedKotList.h"

#include "Clock.h"
#include "PrintResults.h"

#include <QDebug>
#include <QLocale>
#include <QPointer>

namespace {
const QString kFailedKotTag = QStringLiteral("[OrderMqtt KOT] ");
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

void FailedKotList::add(const QString& orderNo, const QString& kitchen, const QString& reason, const QVariantMap& ticket)
{
    Entry entry;
    entry.id = m_nextId++;
    entry.orderNo = orderNo;
    entry.kitchen = kitchen;
    entry.reason = reason;
    entry.time = QLocale(QLocale::English, QLocale::UnitedStates)
                     .toString(Clock::instance().now().time(), QStringLiteral("h:mm AP"));
    entry.ticket = ticket;
    m_entries.prepend(entry);
    emit changed();
}

QVariantList FailedKotList::entries() const
{
    QVariantList list;
    list.reserve(m_entries.size());
    for (const Entry& entry : m_entries)
        list << QVariantMap { { QStringLiteral("id"), entry.id }, { QStringLiteral("orderNo"), entry.orderNo },
            { QStringLiteral("kitchen"), entry.kitchen }, { QStringLiteral("reason"), entry.reason },
            { QStringLiteral("time"), entry.time }, { QStringLiteral("canReprint"), !entry.ticket.isEmpty() },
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
    reprintTask(id); // runs on
}

QCoro::Task<bool> FailedKotList::reprintTask(int id)
{
    const qsizetype at = indexOf(id);
    if (at < 0 || m_busy.contains(id) || m_entries.at(at).ticket.isEmpty() || !m_printer)
        co_return false;
    QPointer<FailedKotList> self(this);
    m_busy.insert(id);
    emit changed();
    const Entry entry = m_entries.at(at);
    QString failure;
    try {
        auto printing = m_printer(entry.ticket);
        const QList<PrintJobResult> results = co_await std::move(printing);
        for (const PrintJobResult& result : results)
            if (!result.success && failure.isEmpty())
                failure = reasonOf(result);
        if (results.isEmpty())
            failure = QStringLiteral("not printed");
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return false;
    m_busy.remove(id);
    const qsizetype now = indexOf(id);
    if (failure.isEmpty()) {
        qInfo().noquote() << kFailedKotTag
                + QStringLiteral("✅ KOT of order #%1 for %2 reprinted").arg(entry.orderNo, entry.kitchen);
        if (now >= 0)
            m_entries.removeAt(now);
    } else {
        qWarning().noquote() << kFailedKotTag
                + QStringLiteral("❌ KOT of order #%1 for %2 not reprinted: %3").arg(entry.orderNo, entry.kitchen, failure);
        if (now >= 0)
            m_entries[now].reason = failure;
    }
    emit changed();
    co_return failure.isEmpty();
}

void FailedKotList::dismiss(int id)
{
    const qsizetype at = indexOf(id);
    if (at < 0 || m_busy.contains(id))
        return;
    const Entry entry = m_entries.takeAt(at);
    qInfo().noquote() << kFailedKotTag
            + QStringLiteral("KOT of order #%1 for %2 dismissed without printing").arg(entry.orderNo, entry.kitchen);
    emit changed();
}
