/*
 * Keeps the published groups of the configured branch in step with its stored snapshot. A refresh
 * evaluates what is stored first, then syncs if that is due and evaluates again, while reevaluate
 * repeats the evaluation without a sync. Evaluation reads the snapshot, reuses the parsed groups
 * of the same fetch and hands the active ones to publish, which signals when something differs. A
 * generation number lets a refresh that was suspended in its sync find out that it has been
 * overtaken.
 */
#include "SpecialGroupsService.h"

#include "Clock.h"
#include "DatabaseService.h"
#include "ServiceRegistry.h"
#include "SpecialGroupsSnapshot.h"
#include "StoreInfoManager.h"
#include "SyncService.h"

#include <QJsonObject>
#include <QPointer>

#include <QCoro/QCoroSignal>

namespace {

void specialGroupsLog(const QString& text)
{
    qInfo().noquote() << "[SpecialGroupsService]" << text;
}

} // namespace

QCoro::Task<> SpecialGroupsService::refresh()
{
    const qint64 branchId = StoreInfoManager::branchId();
    if (branchId < 1) {
        // The raised generation makes a refresh still suspended in its sync stale, so its second
        // evaluation publishes nothing.
        ++m_generation;
        clear();
        co_return;
    }
    // A second caller for the same branch waits for the running refresh to end and starts no sync
    // of its own.
    if (m_runningBranch == branchId) {
        co_await qCoro(this, &SpecialGroupsService::runningRefreshEnded);
        co_return;
    }
    // Groups of another branch go at once rather than staying up until the new branch is read.
    if (m_publishedBranch && *m_publishedBranch != branchId)
        clear();
    const qint64 nowMs = Clock::instance().monotonicMs();
    // Exactly 120 s counts as due: after a sync at 500000 ms, a refresh at 619999 does not sync
    // and one at 620000 does. A branch other than the last one synced is due at once.
    const bool syncDue = !(m_lastSyncBranch == branchId && nowMs - m_lastSyncMs < kSyncIntervalMs);
    const quint64 generation = ++m_generation;
    m_runningBranch = branchId;
    QPointer<SpecialGroupsService> self(this);
    try {
        evaluate(branchId, generation);
        auto* sync = ServiceRegistry::instance().find<SyncService>();
        // Publishing runs directly connected handlers, which may have started another refresh, so
        // the generation is compared again.
        if (syncDue && sync && generation == m_generation) {
            // Noted before the await, so a failed sync also holds off the next one for the full
            // interval.
            m_lastSyncBranch = branchId;
            m_lastSyncMs = nowMs;
            co_await sync->syncSpecialGroups();
            // The service may have been destroyed during the await; no member may be touched
            // before this test.
            if (!self)
                co_return;
            evaluate(branchId, generation);
        }
    } catch (...) {
        specialGroupsLog(
            QStringLiteral("Refresh failed: ") + SyncFailure::of(std::current_exception()).text);
    }
    if (!self)
        co_return;
    if (generation == m_generation)
        m_runningBranch.reset();
    emit runningRefreshEnded();
}

void SpecialGroupsService::reevaluate()
{
    const qint64 branchId = StoreInfoManager::branchId();
    if (branchId > 0)
        evaluate(branchId, m_generation);
    else
        clear();
}

bool SpecialGroupsService::isStale(qint64 branchId, quint64 generation) const
{
    // The branch is compared too because the configuration can change before another refresh
    // raises the generation.
    return generation != m_generation || StoreInfoManager::branchId() != branchId;
}

void SpecialGroupsService::evaluate(qint64 branchId, quint64 generation)
{
    auto* database = ServiceRegistry::instance().find<DatabaseService>();
    if (!database)
        return;
    try {
        const std::optional<SpecialGroupsSnapshot> snapshot
            = database->getSpecialGroupsSnapshot(branchId);
        if (isStale(branchId, generation))
            return;
        if (!snapshot) {
            publish(branchId, QString(), QStringLiteral("bottom"), 0, {});
            return;
        }
        // Parsing depends on the fetch alone; with the same branch and fetch time just the choice
        // of active groups is made anew.
        if (m_parsedBranch != branchId || m_parsedFetchedAt != snapshot->fetchedAt) {
            m_parsed = parseAll(*snapshot);
            m_parsedBranch = snapshot->branchId;
            m_parsedFetchedAt = snapshot->fetchedAt;
        }
        QList<SpecialGroup> active;
        for (const SpecialGroupRecord& record : snapshot->activeGroups()) {
            if (auto it = m_parsed.constFind(record.id); it != m_parsed.constEnd())
                active.append(*it);
        }
        const qint64 fetchedUs = snapshot->fetchedAt.toMSecsSinceEpoch() * 1000;
        publish(branchId, QString::number(fetchedUs), snapshot->position,
            int(std::max<qint64>(snapshot->afterCount, 0)), active);
    } catch (...) {
        // The groups published last stay in place after a failure.
        specialGroupsLog(
            QStringLiteral("Evaluation failed: ") + SyncFailure::of(std::current_exception()).text);
    }
}

QHash<QString, SpecialGroup> SpecialGroupsService::parseAll(const SpecialGroupsSnapshot& snapshot)
{
    QHash<QString, SpecialGroup> parsed;
    for (const SpecialGroupRecord& record : snapshot.data) {
        // Caught per group, so one that throws does not cost the others.
        try {
            SpecialGroup group;
            group.id = record.id;
            group.name = record.name.trimmed();
            group.description = record.description.value_or(QString());
            group.image = record.image.value_or(QString());
            for (const QVariant& item : record.items) {
                QString error;
                auto product = Product::fromJson(QJsonObject::fromVariantMap(item.toMap()), &error);
                if (product)
                    group.products.append(std::make_shared<const Product>(std::move(*product)));
                else
                    specialGroupsLog(QStringLiteral("Skipped an item of group %1: %2").arg(record.id, error));
            }
            if (!group.id.isEmpty() && !group.name.isEmpty() && !group.products.isEmpty())
                parsed.insert(group.id, group);
        } catch (...) {
            specialGroupsLog(QStringLiteral("Skipped group %1: %2")
                                 .arg(record.id, SyncFailure::of(std::current_exception()).text));
        }
    }
    return parsed;
}

void SpecialGroupsService::publish(qint64 branchId, const QString& fetchSignature,
    const QString& position, int afterCount, const QList<SpecialGroup>& groups)
{
    QStringList ids;
    for (const SpecialGroup& g : groups)
        ids.append(g.id);
    // For example "7|1700000000000000|bottom|0|a,b". The fetch time is part of it, so a new fetch
    // is announced even when the ids are unchanged, as the products may differ.
    const QString key = QStringList { QString::number(branchId), fetchSignature, position,
        QString::number(afterCount), ids.join(QLatin1Char(',')) }
                            .join(QLatin1Char('|'));
    m_publishedBranch = branchId;
    if (key == m_publicationKey)
        return;
    m_publicationKey = key;
    m_placement = position;
    m_afterCount = afterCount;
    m_groups = groups;
    emit groupsChanged();
}

void SpecialGroupsService::clear()
{
    m_publishedBranch.reset();
    // No key built by publish is empty, so the next publish goes through even with the same
    // groups.
    m_publicationKey.clear();
    m_placement = QStringLiteral("bottom");
    m_afterCount = 0;
    if (!m_groups.isEmpty()) {
        m_groups.clear();
        emit groupsChanged();
    }
}
