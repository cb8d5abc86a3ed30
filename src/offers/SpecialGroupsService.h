#pragma once

#include "MenuSpecialGroups.h"

#include <QDateTime>
#include <QHash>

#include <optional>

struct SpecialGroupsSnapshot;

// Publishes to the menu the outlet's special groups that are on at the
// outlet's wall-clock time, from the stored snapshot of the configured
// branch; fetches a new snapshot at most every 120 s.
class SpecialGroupsService : public MenuSpecialGroups {
    Q_OBJECT
public:
    static constexpr qint64 kSyncIntervalMs = 120'000;

    using MenuSpecialGroups::MenuSpecialGroups;

    QList<SpecialGroup> groups() const override { return m_groups; }
    QString placement() const override { return m_placement; }
    int afterCount() const override { return m_afterCount; }
    QCoro::Task<> refresh() override;
    void reevaluate() override;

    // The snapshot's groups with their products by id; a group with no id,
    // name or readable product is left out, an item that does not read is
    // skipped (both logged).
    static QHash<QString, SpecialGroup> parseAll(const SpecialGroupsSnapshot& snapshot);

signals:
    void runningRefreshEnded();

private:
    void evaluate(qint64 branchId, quint64 generation);
    bool isStale(qint64 branchId, quint64 generation) const;
    void publish(qint64 branchId, const QString& fetchSignature, const QString& position,
        int afterCount, const QList<SpecialGroup>& groups);
    void clear();

    QList<SpecialGroup> m_groups;
    QString m_placement = QStringLiteral("bottom");
    int m_afterCount = 0;
    std::optional<qint64> m_publishedBranch;
    QString m_publicationKey;
    quint64 m_generation = 0;
    std::optional<qint64> m_runningBranch;
    std::optional<qint64> m_lastSyncBranch;
    qint64 m_lastSyncMs = 0;
    QHash<QString, SpecialGroup> m_parsed;
    std::optional<qint64> m_parsedBranch;
    QDateTime m_parsedFetchedAt;
};
