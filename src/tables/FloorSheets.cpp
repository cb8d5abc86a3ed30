/*
 * Lets code without a view of its own ask for a table or seat and wait for the answer. Each
 * request makes a fresh controller, emits it for the hosting layer and suspends until it closes;
 * the outcome is then read from the shared TableService, not from the sheet. The guard at the end
 * tries the cheap answers first (order type, existing binding, a lone table) and opens a sheet
 * last.
 */
#include "FloorSheets.h"

#include "DiningSectionsController.h"
#include "FloorNotices.h"
#include "Preferences.h"
#include "SeatPickerController.h"
#include "ServiceRegistry.h"
#include "ServiceSelectionController.h"
#include "StoreInfoManager.h"
#include "TablePickerSheetController.h"
#include "TableService.h"

#include <QJSEngine>
#include <QCoro/QCoroSignal>
#include <QPointer>

namespace {
// The sheet's view reads its controller until its closing slide ends, after
// the controller said closed; the view holds it, and the engine drops it
// once the view is gone.
template <typename T>
T* forTheView(T* controller)
{
    QJSEngine::setObjectOwnership(controller, QJSEngine::JavaScriptOwnership);
    return controller;
}
}

FloorSheets& FloorSheets::instance()
{
    // Held by pointer, so the object is not destroyed along with the other statics at exit.
    static FloorSheets* sheets = new FloorSheets;
    return *sheets;
}

FloorSheets* FloorSheets::create(QQmlEngine*, QJSEngine*)
{
    // The QML engine would otherwise take ownership of the singleton and delete it on teardown,
    // while C++ callers still use instance().
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void FloorSheets::setHosted(bool hosted)
{
    if (m_hosted == hosted)
        return;
    m_hosted = hosted;
    emit hostedChanged();
}

QCoro::Task<> FloorSheets::showTablePicker()
{
    if (!m_hosted)
        co_return;
    auto* sheet = forTheView(new TablePickerSheetController(
        DiningSectionsController::ensureRegistered(), TableService::registerShared()));
    emit tablePickerRequested(sheet);
    // A handler may close the sheet during the emit above; waiting for a signal that has already
    // passed would leave the caller suspended.
    if (!sheet->isClosed())
        co_await qCoro(sheet, &TablePickerSheetController::closed);
}

QCoro::Task<bool> FloorSheets::showSeatPicker()
{
    TableService& binding = TableService::registerShared();
    if (!m_hosted)
        co_return false;
    auto* sheet = forTheView(new SeatPickerController(Preferences::instance(), binding));
    emit seatPickerRequested(sheet);
    sheet->loadRememberedScreen();
    if (!sheet->isClosed())
        co_await qCoro(sheet, &SeatPickerController::closed);
    co_return !binding.seatLabel().isEmpty();
}

namespace TablePicker {

QCoro::Task<bool> ensureTableSelected()
{
    const auto* selection = ServiceRegistry::instance().find<ServiceSelectionController>();
    // Without a registered selection controller the action passes, as it does for an order type
    // other than the two dine-in spellings.
    if (!selection || (selection->orderType() != QLatin1String("DINEIN")
                          && selection->orderType() != QLatin1String("DINE_IN")))
        co_return true;
    TableService& binding = TableService::registerShared();
    if (!binding.tableNumber().isEmpty())
        co_return true;
    if (StoreInfoManager::seatServiceEnabled()) {
        // An order id without a seat label is enough to go on; the picker opens when both are
        // empty.
        if (binding.seatLabel().isEmpty() && binding.orderId().isEmpty())
            co_return co_await FloorSheets::instance().showSeatPicker();
        co_return true;
    }
    DiningSectionsController& sections = DiningSectionsController::ensureRegistered();
    co_await sections.fetchDiningSectionsIfStale();
    const auto gather = [&sections] {
        QList<TableModel> all;
        for (const QList<TableModel>& tables : sections.sectionTables())
            all += tables;
        return all;
    };
    QList<TableModel> all = gather();
    // The first fetch may have been skipped as still fresh, so an empty floor is fetched once
    // more. The list is a copy and has to be gathered again afterwards.
    if (all.isEmpty()) {
        co_await sections.fetchDiningSections();
        all = gather();
    }
    // A lone table leaves nothing to choose: it is bound directly, or refused when occupied. The
    // reference stays valid across the await because the list lives in the coroutine frame.
    if (all.size() == 1) {
        const TableModel& only = all.first();
        if (only.isOccupied) {
            FloorNotices::occupied(only.name
                + QStringLiteral(" already has an active order. Please complete or close it first."));
            co_return false;
        }
        co_await bindFreeTable(binding, sections, only);
        co_return true;
    }
    if (!FloorSheets::instance().hosted())
        co_return false;
    co_await FloorSheets::instance().showTablePicker();
    // The number was empty at the start, so a sheet closed without a choice ends the action here.
    co_return !binding.tableNumber().isEmpty();
}

} // namespace TablePicker
