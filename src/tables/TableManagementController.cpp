/*
 * Keeps the floor's merge or swap selection and sends the merge, swap and unmerge requests.
 * Entering one mode clears the other's picks, and the banner getters work out their texts from
 * that state on each call. Each request runs between begin() and finish(), which set the
 * processing flag and the error text and emit changed(). The controller may be destroyed while a
 * request is suspended, so a QPointer is checked after each co_await before a member is touched.
 */
#include "TableManagementController.h"

#include "ApiService.h"
#include "StoreInfoManager.h"

#include <QPointer>

#include <exception>

TableManagementController::TableManagementController(QObject* parent)
    : QObject(parent)
    , m_api(new ApiService(this))
{
}

QString TableManagementController::bannerTitle() const
{
    if (m_mergeMode)
        return QStringLiteral("Merge ") + StoreInfoManager::seatLabelPlural().toLower();
    return m_swapMode ? QStringLiteral("Swap orders") : QString();
}

QString TableManagementController::bannerSubtitle() const
{
    if (m_mergeMode) {
        // Adds the primary's capacity to that of the picks: a primary of 4 with picks of 2 and 6
        // reads "12 seats".
        qint64 seats = m_mergePrimary ? m_mergePrimary->capacity : 0;
        for (const TableModel& pick : m_secondaries)
            seats += pick.capacity;
        return QString::number(seats) + QStringLiteral(" seats");
    }
    if (m_swapMode)
        return QStringLiteral("Tap the ") + StoreInfoManager::seatLabel().toLower()
            + QStringLiteral(" to swap with");
    return {};
}

QString TableManagementController::anchorName() const
{
    if (m_mergeMode && m_mergePrimary)
        return m_mergePrimary->name;
    if (m_swapMode && m_swapSource)
        return m_swapSource->name;
    return {};
}

// Gives 0 when no mode is on or the active mode has no anchor.
qint64 TableManagementController::anchorId() const
{
    if (m_mergeMode && m_mergePrimary)
        return m_mergePrimary->id;
    if (m_swapMode && m_swapSource)
        return m_swapSource->id;
    return 0;
}

QVariantList TableManagementController::pickIds() const
{
    QVariantList ids;
    for (const QVariant& pick : picks())
        ids.append(pick.toMap().value(QStringLiteral("id")));
    return ids;
}

// Both pickIds() and confirmEnabled() build on this list, so its "id" key and its emptiness matter
// beyond the banner. Merge mode can give several entries, swap mode one at most.
QVariantList TableManagementController::picks() const
{
    QVariantList list;
    const auto add = [&list](const TableModel& t) {
        list.append(QVariantMap { { QStringLiteral("id"), t.id }, { QStringLiteral("name"), t.name } });
    };
    if (m_mergeMode) {
        for (const TableModel& pick : m_secondaries)
            add(pick);
    } else if (m_swapMode && m_swapTarget) {
        add(*m_swapTarget);
    }
    return list;
}

QString TableManagementController::pickHint() const
{
    if (!m_mergeMode || !m_secondaries.isEmpty())
        return {};
    return QStringLiteral("Tap ") + StoreInfoManager::seatLabelPlural().toLower()
        + QStringLiteral(" to add them");
}

QString TableManagementController::confirmLabel() const
{
    if (m_mergeMode)
        return QStringLiteral("Merge (%1)").arg(m_secondaries.size());
    // A free target has no order to give back, so the action is a move. Before a target is picked
    // the label is already "Swap".
    if (m_swapMode && m_swapTarget && !m_swapTarget->isOccupied)
        return QStringLiteral("Move");
    return QStringLiteral("Swap");
}

bool TableManagementController::confirmEnabled() const
{
    return !m_processing && !picks().isEmpty();
}

bool TableManagementController::isMergeLead(qint64 tableId) const
{
    return m_mergeMode && m_mergePrimary && m_mergePrimary->id == tableId;
}

bool TableManagementController::isSwapSource(qint64 tableId) const
{
    return m_swapMode && m_swapSource && m_swapSource->id == tableId;
}

bool TableManagementController::isTargetSelected(qint64 tableId) const
{
    // No mode check is needed here: secondaries are added in merge mode only, and leaving that
    // mode or entering swap mode clears them.
    for (const TableModel& pick : m_secondaries) {
        if (pick.id == tableId)
            return true;
    }
    return m_swapMode && m_swapTarget && m_swapTarget->id == tableId;
}

// Starts from a clean selection even when a swap or another merge was under way, which keeps at
// most one mode on.
void TableManagementController::enterMergeMode(const TableModel& table)
{
    m_mergeMode = true;
    m_swapMode = false;
    m_mergePrimary = table;
    m_secondaries.clear();
    m_swapSource.reset();
    m_swapTarget.reset();
    emit changed();
}

void TableManagementController::exitMergeMode()
{
    m_mergeMode = false;
    m_mergePrimary.reset();
    m_secondaries.clear();
    emit changed();
}

// A second tap on a picked table removes it again. The primary is refused, so it can never be sent
// as its own secondary. Tables are matched by id, since a reloaded record may differ in its other
// fields.
void TableManagementController::toggleSecondarySelection(const TableModel& table)
{
    if (!m_mergeMode || (m_mergePrimary && m_mergePrimary->id == table.id))
        return;
    for (qsizetype i = 0; i < m_secondaries.size(); ++i) {
        if (m_secondaries.at(i).id == table.id) {
            m_secondaries.removeAt(i);
            emit changed();
            return;
        }
    }
    m_secondaries.append(table);
    emit changed();
}

void TableManagementController::enterSwapMode(const TableModel& table)
{
    m_swapMode = true;
    m_mergeMode = false;
    m_swapSource = table;
    m_swapTarget.reset();
    m_mergePrimary.reset();
    m_secondaries.clear();
    emit changed();
}

void TableManagementController::exitSwapMode()
{
    m_swapMode = false;
    m_swapSource.reset();
    m_swapTarget.reset();
    emit changed();
}

// Tapping the source does nothing, tapping the current target clears it, and tapping another table
// replaces it.
void TableManagementController::selectSwapTarget(const TableModel& table)
{
    if (m_swapSource && m_swapSource->id == table.id)
        return;
    if (m_swapTarget && m_swapTarget->id == table.id)
        m_swapTarget.reset();
    else
        m_swapTarget = table;
    emit changed();
}

void TableManagementController::clearSwapTarget()
{
    m_swapTarget.reset();
    emit changed();
}

// Clears the last error before a request, so a later success does not leave an old message
// showing.
void TableManagementController::begin()
{
    m_processing = true;
    m_error.clear();
    emit changed();
}

// The message is used on failure only, with the fallback when the server sent none. State is set
// before changed() is emitted, so bindings read the final values, and success is handed back for
// the caller to return.
bool TableManagementController::finish(
    bool success, const std::optional<QString>& message, const QString& fallback)
{
    if (!success)
        m_error = message.value_or(fallback);
    m_processing = false;
    emit changed();
    return success;
}

// Without a primary or a pick it returns false and sends nothing. On failure the mode and the
// picks stay, so the user can confirm again; on success they are cleared before finish() announces
// the change.
QCoro::Task<bool> TableManagementController::confirmMerge()
{
    if (!m_mergePrimary || m_secondaries.isEmpty())
        co_return false;
    QPointer<TableManagementController> self(this);
    const QString fallback = QStringLiteral("Failed to merge tables.");
    QList<qint64> ids;
    for (const TableModel& pick : m_secondaries)
        ids.append(pick.id);
    begin();
    try {
        auto sending = m_api->mergeTables(m_mergePrimary->id, ids);
        const DiningResult<QJsonValue> answer = co_await std::move(sending);
        if (!self)
            co_return false;
        if (answer.success) {
            // Dropped first, so that a success whose answer carries no readable id does not leave
            // the id of an earlier merge.
            m_lastMergeGroupId.reset();
            if (answer.data && answer.data->isObject()) {
                const QJsonValue group = answer.data->toObject().value(QStringLiteral("merge_group_id"));
                // The integer its text reads as: 12 or "12", not 12.5.
                const QString text = group.isDouble() ? QString::number(group.toDouble(), 'g', 17)
                                                      : group.toString();
                bool whole = false;
                const qint64 id = text.toLongLong(&whole);
                if (whole)
                    m_lastMergeGroupId = id;
            }
            m_mergeMode = false;
            m_mergePrimary.reset();
            m_secondaries.clear();
        }
        co_return finish(answer.success, answer.message, fallback);
    } catch (const std::exception&) {
        if (!self)
            co_return false;
        co_return finish(false, QStringLiteral("An unexpected error occurred."), fallback);
    }
}

// The target is taken by value, so it does not depend on the caller's object while the request is
// suspended. A failed swap keeps the mode and both picks.
QCoro::Task<bool> TableManagementController::confirmSwap(TableModel target)
{
    if (!m_swapSource) {
        exitSwapMode();
        co_return false;
    }
    if (target.id == m_swapSource->id)
        co_return false;
    QPointer<TableManagementController> self(this);
    auto swapping = swapById(m_swapSource->id, target.id);
    const bool done = co_await std::move(swapping);
    // swapById() has already emitted changed() by now; leaving the mode emits it a second time. A
    // destroyed controller is left alone.
    if (done && self)
        exitSwapMode();
    co_return done;
}

// Works from two ids alone and leaves modes and picks untouched, so it can serve a swap started
// without swap mode; confirmSwap() does its own clearing.
QCoro::Task<bool> TableManagementController::swapById(qint64 tableAId, qint64 tableBId)
{
    QPointer<TableManagementController> self(this);
    const QString fallback = QStringLiteral("Failed to swap tables.");
    begin();
    try {
        auto sending = m_api->swapTables(tableAId, tableBId);
        const DiningResult<QJsonValue> answer = co_await std::move(sending);
        if (!self)
            co_return false;
        co_return finish(answer.success, answer.message, fallback);
    } catch (const std::exception&) {
        if (!self)
            co_return false;
        co_return finish(false, QStringLiteral("An unexpected error occurred."), fallback);
    }
}

// Takes the group's id, not a table's, and reports through the processing flag and error text like
// the other requests.
QCoro::Task<bool> TableManagementController::unmergeTableGroup(qint64 mergeGroupId)
{
    QPointer<TableManagementController> self(this);
    const QString fallback = QStringLiteral("Failed to unmerge tables.");
    begin();
    try {
        auto sending = m_api->unmergeTables(mergeGroupId);
        const DiningResult<QJsonValue> answer = co_await std::move(sending);
        if (!self)
            co_return false;
        co_return finish(answer.success, answer.message, fallback);
    } catch (const std::exception&) {
        if (!self)
            co_return false;
        co_return finish(false, QStringLiteral("An unexpected error occurred."), fallback);
    }
}
