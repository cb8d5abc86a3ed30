/*
 * Runs the changes a user makes to the tables on the floor: merging, swapping, moving, unmerging
 * and opening the split screen. They start from a tap in a mode, the banner, a card dragged onto
 * another or the options sheet, and pass through a dialog held in m_dialog, whose answer resumes
 * the waiting coroutine. The TableManagementController does the change and holds the mode and
 * picks, while the peers look tables up, reload the floor and open other screens. A successful
 * change is followed by a reload. Since the user may leave during a wait, the coroutines hold a
 * QPointer to this object and test it before going on.
 */
#include "FloorChanges.h"

#include "ApiService.h"
#include "AppSnackbar.h"
#include "Clock.h"
#include "ConnectivityService.h"
#include "FloorNotices.h"
#include "ServiceRegistry.h"
#include "TableCards.h"
#include "TableManagementController.h"
#include "TableMoveRules.h"

#include <QColor>
#include <QPointer>
#include <QCoro/QCoroSignal>

#include <exception>

namespace {

const QString kFloorChangesMergeColour = QStringLiteral("#FF6F00");
const QString kFloorChangesSwapColour = QStringLiteral("#7E57C2");
const QString kFloorChangesUnmergeColour = QStringLiteral("#FB8C00");

// The colour at an opacity, alpha rounded half away from zero.
QString floorChangesTint(const QString& color, double opacity)
{
    QColor tint(color);
    // The cast cuts off decimals, hence the added half: 0.07 gives 17.85 + 0.5, so alpha 18, and
    // "#FF6F00" becomes "#12ff6f00".
    tint.setAlpha(int(opacity * 255 + 0.5));
    return tint.name(QColor::HexArgb);
}

// One row of a dialog. The key is what answer() is expected to bring back when the row is chosen,
// and the four fills are tints of the one colour.
QVariantMap floorChangesEntry(
    const QString& key, const QString& title, const QString& subtitle, const QString& color)
{
    return { { QStringLiteral("key"), key }, { QStringLiteral("title"), title },
        { QStringLiteral("subtitle"), subtitle }, { QStringLiteral("color"), color },
        { QStringLiteral("fill"), floorChangesTint(color, 0.07) },
        { QStringLiteral("border"), floorChangesTint(color, 0.35) },
        { QStringLiteral("iconFill"), floorChangesTint(color, 0.15) },
        { QStringLiteral("squareFill"), floorChangesTint(color, 0.1) } };
}

} // namespace

FloorChanges::FloorChanges(TableManagementController& mgmt, Peers peers, QObject* parent)
    : QObject(parent)
    , m_mgmt(mgmt)
    , m_peers(std::move(peers))
{
    // Whether a card can be dragged depends on the controller's mode, so its changes are passed on
    // as drag changes.
    connect(&m_mgmt, &TableManagementController::changed, this, &FloorChanges::dragChanged);
}

// Looked up by id on each call, so callers get the table as it is now. Without a lookup function
// there is no table.
std::optional<TableModel> FloorChanges::table(qint64 id) const
{
    return m_peers.findTable ? m_peers.findTable(id) : std::nullopt;
}

// An empty map stands for no dialog; answer() and showTableActionSheet() rely on that.
void FloorChanges::setDialog(QVariantMap dialog)
{
    m_dialog = std::move(dialog);
    emit dialogChanged();
}

// A choice that comes when no dialog is open, such as a second tap on a button, is dropped.
void FloorChanges::answer(const QString& choice)
{
    if (m_dialog.isEmpty())
        return;
    // Cleared before the signal, because the resumed coroutine may open the next dialog at once
    // and clearing afterwards would wipe it.
    setDialog({});
    emit answered(choice);
}

// Shows the dialog, replacing one that is open, and waits for the next answered signal. The choice
// comes back as it was given, so callers have to expect texts that match none of their entries.
QCoro::Task<QString> FloorChanges::ask(QVariantMap dialog)
{
    setDialog(std::move(dialog));
    const QString choice = co_await qCoro(this, &FloorChanges::answered);
    co_return choice;
}

// Any choice other than "yes" counts as a refusal, an empty one included.
QCoro::Task<bool> FloorChanges::confirm(
    const QString& title, const QString& text, const QString& label, const QString& color)
{
    auto asking = ask({ { QStringLiteral("kind"), QStringLiteral("confirm") },
        { QStringLiteral("title"), title }, { QStringLiteral("text"), text },
        { QStringLiteral("confirmLabel"), label }, { QStringLiteral("color"), color } });
    const QString choice = co_await std::move(asking);
    co_return choice == QLatin1String("yes");
}

// ------------------------------------------------------------ modes

bool FloorChanges::tapInMode(const TableModel& tapped)
{
    // True means that the tap has been used up by the mode and the card must not react in its
    // usual way. That holds for refused taps too: the primary table ignores the tap, and a table
    // already in a merge group gives a notice.
    if (m_mgmt.isMergeMode()) {
        const auto& primary = m_mgmt.mergePrimary();
        if (primary && primary->id == tapped.id)
            return true;
        if (tapped.mergeGroupId) {
            FloorNotices::notice(QStringLiteral("Cannot Select"),
                tapped.name + QStringLiteral(" is already merged. Unmerge it first."));
            return true;
        }
        m_mgmt.toggleSecondarySelection(tapped);
        return true;
    }
    if (m_mgmt.isSwapMode()) {
        m_mgmt.selectSwapTarget(tapped);
        return true;
    }
    return false;
}

// The merge or swap started here runs on by itself; its outcome reaches the user through notices
// and the snackbar.
void FloorChanges::confirmFromBanner()
{
    if (!m_mgmt.confirmEnabled())
        return;
    if (m_mgmt.isMergeMode())
        confirmMerge();
    else if (m_mgmt.isSwapMode() && m_mgmt.swapTarget())
        confirmSwap(*m_mgmt.swapTarget());
}

void FloorChanges::removePick(qint64 tableId)
{
    if (m_mgmt.isMergeMode()) {
        for (const TableModel& pick : m_mgmt.mergeSecondaries()) {
            if (pick.id == tableId) {
                // Toggling a table that is picked takes it out. The loop ends right away, since
                // the picks it walks may have changed.
                m_mgmt.toggleSecondarySelection(pick);
                return;
            }
        }
    } else if (m_mgmt.isSwapMode()) {
        // There is one target at most, so the id does not matter here.
        m_mgmt.clearSwapTarget();
    }
}

// Asks, merges, reloads and then offers the undo. The result is true once the controller has
// merged, even if this object has gone by then; a refusal, a failure or missing picks give false.
QCoro::Task<bool> FloorChanges::confirmMerge()
{
    // Primary and picks are copied before the dialog opens, as the controller's state may change
    // while it is waiting.
    const auto primary = m_mgmt.mergePrimary();
    const QList<TableModel> picks = m_mgmt.mergeSecondaries();
    if (!primary || picks.isEmpty())
        co_return false;
    QPointer<FloorChanges> self(this);
    QStringList names;
    for (const TableModel& pick : picks)
        names << pick.name;
    auto asking = confirm(QStringLiteral("Confirm Merge"),
        QStringLiteral("Merge ") + primary->name + QStringLiteral(" with ") + names.join(QStringLiteral(", "))
            + QLatin1Char('?'),
        QStringLiteral("Merge"), kFloorChangesMergeColour);
    const bool yes = co_await std::move(asking);
    if (!self || !yes)
        co_return false;
    auto merging = m_mgmt.confirmMerge();
    const bool merged = co_await std::move(merging);
    if (!self)
        co_return merged;
    if (!merged) {
        FloorNotices::error(m_mgmt.errorMessage());
        co_return false;
    }
    auto reloading = m_peers.refresh();
    co_await std::move(reloading);
    if (!self)
        co_return true;
    // The controller's group id is used first. Otherwise it is read from the primary table, which
    // carries it only after the reload, so this step must stay behind the refresh. With neither,
    // the snackbar appears without an undo.
    std::optional<qint64> group = m_mgmt.lastMergeGroupId();
    if (!group) {
        if (const auto reloaded = table(primary->id))
            group = reloaded->mergeGroupId;
    }
    std::function<void()> undo;
    // The snackbar can outlast this object, so the action holds the guarded pointer and does
    // nothing once the object is gone.
    if (group)
        undo = [self, id = *group] {
            if (self)
                self->undoMerge(id);
        };
    showUndoSnack(QStringLiteral("Tables merged successfully"), undo);
    co_return true;
}

// Serves both cases: an occupied target exchanges orders, a free one receives the source's order.
// The source comes from the controller, so swap mode must have been entered before. The target is
// taken by value because the caller may pass the controller's own, which can change during the
// dialog.
QCoro::Task<bool> FloorChanges::confirmSwap(TableModel target)
{
    const auto source = m_mgmt.swapSource();
    if (!source)
        co_return false;
    // Orders need an id of at least 1. Source order 41 with a free target goes on, while source
    // order 41 with an occupied target whose order id is 0 ends in the notice.
    if (TableMoveRules::orderIdOf(*source) < 1
        || (target.isOccupied && TableMoveRules::orderIdOf(target) < 1)) {
        FloorNotices::notice(TableMoveRules::notSyncedTitle(), TableMoveRules::notSyncedText());
        co_return false;
    }
    QPointer<FloorChanges> self(this);
    // Kept from before the exchange, since the undo wording depends on what the target was then.
    const bool move = !target.isOccupied;
    auto asking = move
        ? confirm(QStringLiteral("Confirm Move"),
              QStringLiteral("Move order from ") + source->name + QStringLiteral(" to ") + target.name
                  + QLatin1Char('?'),
              QStringLiteral("Move"), kFloorChangesSwapColour)
        : confirm(QStringLiteral("Confirm Swap"),
              QStringLiteral("Swap orders between ") + source->name + QStringLiteral(" and ")
                  + target.name + QLatin1Char('?'),
              QStringLiteral("Swap"), kFloorChangesSwapColour);
    const bool yes = co_await std::move(asking);
    if (!self || !yes)
        co_return false;
    auto swapping = m_mgmt.confirmSwap(target);
    const bool swapped = co_await std::move(swapping);
    if (!self)
        co_return swapped;
    if (!swapped) {
        FloorNotices::error(m_mgmt.errorMessage());
        co_return false;
    }
    auto reloading = m_peers.refresh();
    co_await std::move(reloading);
    if (!self)
        co_return true;
    // Sent again as it was, the exchange puts both tables back.
    showUndoSnack(QStringLiteral("Tables swapped successfully"),
        [self, a = source->id, b = target.id, move] {
            if (self)
                self->undoSwap(a, b, move);
        });
    co_return true;
}

// An empty undo gives a snackbar without a button.
void FloorChanges::showUndoSnack(const QString& message, std::function<void()> undo)
{
    AppSnackbar& snack = AppSnackbar::instance();
    // Without a messenger host the plain coloured message is shown and the undo action is dropped,
    // so the change then stands without an offer to reverse it.
    if (!snack.messengerHost()) {
        snack.showColoured(QStringLiteral("Success"), message, QColor::fromRgba(0xFFE8F5E9),
            QColor::fromRgba(0xFF2E7D32), AppSnackbar::displayMs);
        return;
    }
    const QString label = undo ? QStringLiteral("Undo") : QString();
    snack.showNotice(QString(), message, QColor::fromRgba(0xFF388E3C), kUndoMs, false,
        AppSnackbar::glyphFor(QStringLiteral("success")), label, std::move(undo));
}

// Splits the whole group again and reloads the floor. On failure the controller's message is shown
// and the floor is not reloaded.
QCoro::Task<> FloorChanges::undoMerge(qint64 mergeGroupId)
{
    QPointer<FloorChanges> self(this);
    auto unmerging = m_mgmt.unmergeTableGroup(mergeGroupId);
    const bool done = co_await std::move(unmerging);
    if (!self)
        co_return;
    if (!done) {
        FloorNotices::error(m_mgmt.errorMessage());
        co_return;
    }
    FloorNotices::notice(QStringLiteral("Success"), QStringLiteral("Tables unmerged successfully"));
    auto reloading = m_peers.refresh();
    co_await std::move(reloading);
}

// Sends the same pair of ids once more. wasMove chooses the wording of the notice and has no
// effect on the exchange.
QCoro::Task<> FloorChanges::undoSwap(qint64 tableAId, qint64 tableBId, bool wasMove)
{
    QPointer<FloorChanges> self(this);
    auto swapping = m_mgmt.swapById(tableAId, tableBId);
    const bool done = co_await std::move(swapping);
    if (!self)
        co_return;
    if (!done) {
        FloorNotices::error(m_mgmt.errorMessage());
        co_return;
    }
    FloorNotices::notice(QStringLiteral("Success"),
        wasMove ? QStringLiteral("Move undone") : QStringLiteral("Swap undone"));
    auto reloading = m_peers.refresh();
    co_await std::move(reloading);
}

// ------------------------------------------------------------ drag and drop

bool FloorChanges::canDrag(qint64 tableId) const
{
    // A table that is no longer found cannot be dragged.
    const auto found = table(tableId);
    return found && TableMoveRules::canDrag(*found, m_peers.tableOpsEnabled, m_mgmt.isInActiveMode());
}

bool FloorChanges::canDropOn(qint64 draggedId, qint64 targetId) const
{
    const auto dragged = table(draggedId);
    const auto target = table(targetId);
    return dragged && target && TableMoveRules::canDropOn(*dragged, *target);
}

bool FloorChanges::hoverAllowed() const
{
    // Id 0 stands for none in both fields, so nothing is allowed before a drag has begun or while
    // no card lies beneath it.
    return m_draggedId && m_hoverId && canDropOn(m_draggedId, m_hoverId);
}

QString FloorChanges::draggedName() const
{
    const auto dragged = m_draggedId ? table(m_draggedId) : std::nullopt;
    return dragged ? dragged->name : QString();
}

// A drag begins when the card has been held for kDragPressMs. Until then the press is merely
// noted, and releaseCard() can still end it as an ordinary tap.
void FloorChanges::pressCard(qint64 tableId)
{
    if (m_draggedId || !canDrag(tableId))
        return;
    // A new press replaces the waiting one, so two timers never compete to start a drag.
    Clock::instance().cancel(m_pressTimer);
    m_pressedId = tableId;
    m_pressTimer = Clock::instance().schedule(kDragPressMs, this, [this, tableId] {
        m_pressTimer = 0;
        // Checked again when the timer fires: during the hold another card may have been pressed,
        // a mode may have begun or the table may have changed.
        if (m_pressedId != tableId || m_draggedId || !canDrag(tableId))
            return;
        m_draggedId = tableId;
        m_hoverId = 0;
        emit dragChanged();
    });
}

void FloorChanges::hoverCard(qint64 tableId)
{
    // The dragged card itself is no target.
    const qint64 hover = tableId == m_draggedId ? 0 : tableId;
    // Moves within the same card are filtered out, so dragChanged is sent when the target changes
    // and not on each movement.
    if (!m_draggedId || hover == m_hoverId)
        return;
    m_hoverId = hover;
    emit dragChanged();
}

// Ends a press or a drag. A release before the timer fires cancels it and leaves no drag; a
// release away from a card, or over the dragged one, ends the drag without a drop.
void FloorChanges::releaseCard()
{
    Clock::instance().cancel(m_pressTimer);
    m_pressTimer = 0;
    m_pressedId = 0;
    if (!m_draggedId)
        return;
    // Both ids are saved and the fields cleared before the drop is handled, so the floor stops
    // drawing the drag before a dialog appears. The tables are then looked up anew.
    const qint64 dragged = m_draggedId;
    const qint64 target = m_hoverId;
    m_draggedId = 0;
    m_hoverId = 0;
    emit dragChanged();
    const auto draggedTable = table(dragged);
    const auto targetTable = target ? table(target) : std::nullopt;
    if (draggedTable && targetTable)
        handleTableDrop(*draggedTable, *targetTable);
}

// Offers what the rules allow for the pair and carries out the choice. Both tables are copies and
// keep their state from the moment of the drop, also across the dialog.
QCoro::Task<> FloorChanges::handleTableDrop(TableModel dragged, TableModel target)
{
    if (m_mgmt.isInActiveMode() || dragged.id == target.id)
        co_return;
    const bool swap = TableMoveRules::canSwapPair(dragged, target);
    const bool merge = TableMoveRules::canMerge(dragged, target);
    // With neither change possible, a free dragged table has nothing to move and gets the general
    // notice. For an occupied one the refusal is put down to an order that is not synced.
    if (!swap && !merge) {
        if (!dragged.isOccupied || dragged.id == target.id)
            FloorNotices::notice(QStringLiteral("Not allowed"), QStringLiteral("Nothing to do for these two tables"));
        else
            FloorNotices::notice(TableMoveRules::notSyncedTitle(), TableMoveRules::notSyncedText());
        co_return;
    }
    QVariantList entries;
    if (swap)
        entries.append(floorChangesEntry(QStringLiteral("swap"), QStringLiteral("Swap / Move orders"),
            target.isOccupied
                ? QStringLiteral("Exchange the orders of ") + dragged.name + QStringLiteral(" and ") + target.name
                : QStringLiteral("Move ") + dragged.name + QStringLiteral("'s order to ") + target.name,
            kFloorChangesSwapColour));
    if (merge)
        entries.append(floorChangesEntry(QStringLiteral("merge"), QStringLiteral("Merge tables"),
            QStringLiteral("Make ") + dragged.name + QStringLiteral(" the primary table and combine ")
                + target.name + QStringLiteral(" into it"),
            kFloorChangesUnmergeColour));
    QPointer<FloorChanges> self(this);
    auto asking = ask({ { QStringLiteral("kind"), QStringLiteral("drop") },
        { QStringLiteral("title"), dragged.name + QStringLiteral(" \u2192 ") + target.name },
        { QStringLiteral("entries"), entries } });
    const QString choice = co_await std::move(asking);
    if (!self)
        co_return;
    // The choice is tested against the rule as well, so an entry that was not offered cannot be
    // carried out.
    if (choice == QLatin1String("swap") && swap) {
        // confirmSwap() reads its source from the controller, so the mode has to be entered first.
        m_mgmt.enterSwapMode(dragged);
        auto confirming = confirmSwap(target);
        co_await std::move(confirming);
        // A refusal or a failure returns early and can leave the mode on. A drop was never meant
        // to be a lasting mode for the user, so it is left here.
        if (self && m_mgmt.isSwapMode())
            m_mgmt.exitSwapMode();
    } else if (choice == QLatin1String("merge") && merge) {
        // The mode must come before the pick: confirmMerge() takes the primary and the picks from
        // the controller, and a drop supplies exactly one of each.
        m_mgmt.enterMergeMode(dragged);
        m_mgmt.toggleSecondarySelection(target);
        auto confirming = confirmMerge();
        co_await std::move(confirming);
        // As with the swap, a declined or failed merge would otherwise leave the floor in merge
        // mode.
        if (self && m_mgmt.isMergeMode())
            m_mgmt.exitMergeMode();
    }
}

// ------------------------------------------------------------ options sheet

void FloorChanges::openOptions(qint64 tableId)
{
    if (const auto found = table(tableId))
        showTableActionSheet(*found);
}

QCoro::Task<> FloorChanges::showTableActionSheet(TableModel tableAt)
{
    // No sheet opens during a mode, when table changes are disabled or over another dialog; ask()
    // would replace that dialog while its coroutine still waits for an answer.
    if (m_mgmt.isInActiveMode() || !m_peers.tableOpsEnabled || !m_dialog.isEmpty())
        co_return;
    QVariantList entries;
    // A key that is not merge, swap or split gets the unmerge texts. A new key from
    // optionEntries() therefore needs a branch of its own here and another where the choice is
    // handled.
    for (const QString& key : TableMoveRules::optionEntries(tableAt)) {
        if (key == QLatin1String("merge"))
            entries.append(floorChangesEntry(key, QStringLiteral("Merge Table"),
                QStringLiteral("Combine with other tables"), kFloorChangesUnmergeColour));
        else if (key == QLatin1String("swap"))
            entries.append(floorChangesEntry(key, QStringLiteral("Swap Table"),
                QStringLiteral("Move order to another table"), kFloorChangesSwapColour));
        else if (key == QLatin1String("split"))
            entries.append(floorChangesEntry(key, QStringLiteral("Split Order"),
                QStringLiteral("Move selected items to a new order"), QStringLiteral("#00897B")));
        else
            entries.append(floorChangesEntry(key, QStringLiteral("Unmerge Tables"),
                QStringLiteral("Separate merged tables"), kFloorChangesUnmergeColour));
    }
    // Stays empty for a table outside a group, and the fill below then stays empty too, as there
    // is no colour to tint.
    const QString mergedColor = tableAt.mergeGroupId
        ? TableCards::describe(tableAt.toJson().toVariantMap(), {}).value(QStringLiteral("groupColor")).toString()
        : QString();
    QPointer<FloorChanges> self(this);
    auto asking = ask({ { QStringLiteral("kind"), QStringLiteral("options") },
        { QStringLiteral("title"), tableAt.name },
        { QStringLiteral("mergedColor"), mergedColor },
        { QStringLiteral("mergedFill"),
            mergedColor.isEmpty() ? QString() : floorChangesTint(mergedColor, 0.12) },
        { QStringLiteral("entries"), entries },
        { QStringLiteral("emptyText"),
            entries.isEmpty() ? TableMoveRules::noOptionsText(tableAt) : QString() } });
    const QString choice = co_await std::move(asking);
    if (!self)
        co_return;
    if (choice == QLatin1String("merge")) {
        // This only begins the mode. The other tables are picked through tapInMode() and the merge
        // is started from the banner, unlike a drop, which brings its partner along.
        m_mgmt.enterMergeMode(tableAt);
    } else if (choice == QLatin1String("swap")) {
        // The order is checked before the mode begins, so the user does not pick a target for a
        // swap that confirmSwap() would refuse.
        if (TableMoveRules::orderIdOf(tableAt) > 0)
            m_mgmt.enterSwapMode(tableAt);
        else
            FloorNotices::notice(TableMoveRules::notSyncedTitle(), TableMoveRules::notSyncedText());
    } else if (choice == QLatin1String("split")) {
        // The sheet goes first.
        co_await Clock::instance().sleep(kSplitOpenDelayMs);
        if (!self)
            co_return;
        auto opening = openSplitScreen(tableAt);
        co_await std::move(opening);
    } else if (choice == QLatin1String("unmerge")) {
        auto unmerging = unmergeTable(tableAt);
        co_await std::move(unmerging);
    }
}

// Works on the whole group, not just the table chosen, which is why the question mentions all
// merged tables. A table without a group ends it before a dialog opens.
QCoro::Task<> FloorChanges::unmergeTable(TableModel tableAt)
{
    if (!tableAt.mergeGroupId)
        co_return;
    QPointer<FloorChanges> self(this);
    auto asking = confirm(QStringLiteral("Confirm Unmerge"),
        QStringLiteral("Unmerge ") + tableAt.name + QStringLiteral(" and all its merged tables?"),
        QStringLiteral("Unmerge"), kFloorChangesUnmergeColour);
    const bool yes = co_await std::move(asking);
    if (!self || !yes)
        co_return;
    auto unmerging = m_mgmt.unmergeTableGroup(*tableAt.mergeGroupId);
    const bool done = co_await std::move(unmerging);
    if (!self)
        co_return;
    if (!done) {
        FloorNotices::error(m_mgmt.errorMessage());
        co_return;
    }
    FloorNotices::notice(QStringLiteral("Success"), QStringLiteral("Tables unmerged successfully"));
    auto reloading = m_peers.refresh();
    co_await std::move(reloading);
}

// Fetches the order's details first, then opens the split screen with its lines and reloads the
// floor when that screen returns a result. The steps are in order of cost: order, id and
// connection are checked before the request is sent.
QCoro::Task<> FloorChanges::openSplitScreen(TableModel tableAt)
{
    if (!tableAt.currentOrder)
        co_return;
    if (tableAt.currentOrder->id <= 0) {
        FloorNotices::notice(TableMoveRules::notSyncedTitle(), TableMoveRules::notSyncedText());
        co_return;
    }
    // Without a registered ConnectivityService the request is tried anyway, and a failure shows up
    // in its outcome.
    if (auto* connectivity = ServiceRegistry::instance().find<ConnectivityService>();
        connectivity && !connectivity->hasInternet()) {
        FloorNotices::notice(QStringLiteral("No internet connection"),
            QStringLiteral("Splitting an order needs an internet connection. Reconnect and try again."));
        co_return;
    }
    QPointer<FloorChanges> self(this);
    // Set directly and not through ask(), because this dialog waits for the request and not for a
    // choice.
    setDialog({ { QStringLiteral("kind"), QStringLiteral("loading") } });
    // The kind is compared so that a dialog opened in the meantime is not closed by mistake. The
    // pointer is tested inside, which allows the call before the check that follows the wait.
    const auto closeLoading = [self] {
        if (self && self->m_dialog.value(QStringLiteral("kind")) == QLatin1String("loading"))
            self->setDialog({});
    };
    ApiService api;
    auto loading = api.fetchOrderDetails(tableAt.currentOrder->id);
    const ApiOutcome<OrderDetailsResponse> loaded = co_await std::move(loading);
    closeLoading();
    if (!self)
        co_return;
    // Two separate failures: a request that did not succeed, reported with its message, and a
    // successful one that carries no order data.
    if (!loaded.ok()) {
        FloorNotices::error(QStringLiteral("Could not open the split screen: ") + loaded.message);
        co_return;
    }
    if (!loaded->data) {
        FloorNotices::error(QStringLiteral("Could not load order details"));
        co_return;
    }
    const QVariantMap arguments { { QStringLiteral("orderId"), tableAt.currentOrder->id },
        { QStringLiteral("orderNo"), tableAt.currentOrder->orderNo },
        { QStringLiteral("items"), TableMoveRules::splitLines(loaded->data->orderItems) } };
    if (!m_peers.openSplit)
        co_return;
    auto opening = m_peers.openSplit(arguments);
    const std::optional<bool> result = co_await std::move(opening);
    // No value means there is nothing to reload. A value of false still leads to the reload, since
    // only its presence is tested.
    if (!self || !result)
        co_return;
    auto reloading = m_peers.refresh();
    co_await std::move(reloading);
    if (!self)
        co_return;
    const auto refreshed = table(tableAt.id);
    // The table is read again after the reload, because the copy from before the split has the old
    // orders. With two or more active orders the user picks a bill; with one there is nothing to
    // choose.
    if (refreshed && refreshed->activeOrders.size() >= 2 && m_peers.showBillChooser)
        m_peers.showBillChooser(*refreshed);
}
