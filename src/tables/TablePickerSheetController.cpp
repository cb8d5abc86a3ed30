/*
 * Keeps a variant copy of the floor's sections and tables for the sheet and binds the table tapped
 * on it. The sections controller's change signal drives rebuild, which replaces that copy and
 * announces it. A tap goes through tapTable and chooseTable to bindFreeTable, which hands an
 * update to the table service; once that finishes, close marks the sheet closed and emits its
 * signal.
 */
#include "TablePickerSheetController.h"

#include "DiningSectionsController.h"
#include "FloorLayout.h"
#include "FloorNotices.h"
#include "StoreInfoManager.h"
#include "TableService.h"

#include <QPointer>

TableInfoUpdate tableBinding(const DiningSectionsController& sections, const TableModel& table)
{
    // Stays the answer when no section carries the table's section id.
    QString floorName = sections.selectedSectionName();
    for (const DiningSection& section : sections.diningSections()) {
        if (section.id == table.diningSectionId) {
            floorName = section.name;
            break;
        }
    }
    TableInfoUpdate update;
    update.tableValue = table.name;
    update.floorValue = QString::number(table.diningSectionId);
    update.tableNumber = QString::number(table.id);
    update.floorName = floorName;
    update.isOccupied = table.isOccupied ? QStringLiteral("true") : QStringLiteral("false");
    // Without an open order both texts are set but empty, so they overwrite those of an earlier
    // binding instead of leaving them.
    update.orderId = table.currentOrder ? QString::number(table.currentOrder->id) : QString();
    update.orderNumber = table.currentOrder ? table.currentOrder->orderNo : QString();
    update.ordertype = 20;
    return update;
}

QCoro::Task<> bindFreeTable(
    TableService& binding, const DiningSectionsController& sections, const TableModel& table)
{
    TableInfoUpdate update = tableBinding(sections, table);
    update.isOccupied = QStringLiteral("false");
    update.orderId = QString();
    update.orderNumber = QString();
    co_await binding.updateTableInfo(update);
}

TablePickerSheetController::TablePickerSheetController(
    DiningSectionsController& sections, TableService& binding, QObject* parent)
    : QObject(parent)
    , m_controller(sections)
    , m_binding(binding)
{
    connect(&m_controller, &DiningSectionsController::changed, this,
        &TablePickerSheetController::rebuild);
    // Shows the tables already held at once, before the fetch below answers.
    rebuild();
    // A load already running for the branch is shared.
    m_controller.fetchDiningSections();
}

bool TablePickerSheetController::isLoading() const
{
    return m_controller.isLoading();
}

QString TablePickerSheetController::title() const
{
    return QStringLiteral("Select a ") + StoreInfoManager::seatLabel();
}

QString TablePickerSheetController::emptySectionText() const
{
    return QStringLiteral("No ") + StoreInfoManager::seatLabelPlural().toLower()
        + QStringLiteral(" in this section");
}

bool TablePickerSheetController::salon() const
{
    return StoreInfoManager::outletType() == QLatin1String("salon");
}

int TablePickerSheetController::columnsFor(double width)
{
    return FloorLayout::pickerColumns(width);
}

void TablePickerSheetController::rebuild()
{
    QVariantList sections;
    const auto& held = m_controller.sectionTables();
    for (const DiningSection& section : m_controller.diningSections()) {
        QVariantList tables;
        // A section without an entry gives an empty list and still appears on the sheet.
        for (const TableModel& t : held.value(section.id))
            tables.append(t.toJson().toVariantMap());
        sections.append(QVariantMap { { QStringLiteral("id"), section.id },
            { QStringLiteral("name"), section.name }, { QStringLiteral("tables"), tables } });
    }
    m_sections = std::move(sections);
    emit changed();
}

void TablePickerSheetController::tapTable(qint64 tableId)
{
    // Looks the table up among the controller's current tables, not in m_sections; an id no longer
    // there does nothing.
    if (const auto table = FloorLayout::findTable(m_controller.sectionTables(), tableId))
        chooseTable(*table);
}

// The table is taken by value because bindFreeTable holds a reference to it across its await, and
// this coroutine's frame keeps the copy alive.
QCoro::Task<> TablePickerSheetController::chooseTable(TableModel table)
{
    if (m_closed)
        co_return;
    if (table.isOccupied) {
        FloorNotices::occupied(
            table.name + QStringLiteral(" already has an active order. Please select a free table."));
        co_return;
    }
    // The sheet may be destroyed while the binding is awaited, so it is closed only if it still
    // exists.
    QPointer<TablePickerSheetController> self(this);
    co_await bindFreeTable(m_binding, m_controller, table);
    if (self)
        close();
}

void TablePickerSheetController::dismiss()
{
    close();
}

void TablePickerSheetController::close()
{
    if (m_closed)
        return;
    m_closed = true;
    emit closed();
}
