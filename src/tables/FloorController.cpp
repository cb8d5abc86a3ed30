/*
 * Keeps the dine-in floor's state for QML and turns a tap on a card into opening a table, choosing
 * among its bills, paying or printing. A change in the sections controller runs rebuild() and then
 * checkAutoOpen(), in that order because the second reads the total counted by the first. Card
 * actions arrive as a table id and look the table up again in the data held now, so an id that has
 * gone does nothing. Opening a table ends in navigateToProductMenu(), after which the floor may no
 * longer exist.
 */
#include "FloorController.h"

#include "ApiService.h"
#include "AppConfig.h"
#include "CartController.h"
#include "CustomersController.h"
#include "DiningSectionsController.h"
#include "FloorChanges.h"
#include "FloorLayout.h"
#include "FloorNotices.h"
#include "MoneyRounding.h"
#include "SeatedGuest.h"
#include "ServiceRegistry.h"
#include "SplitPaymentController.h"
#include "StoreInfoManager.h"
#include "TablePayments.h"
#include "TableManagementController.h"
#include "TablePickerSheetController.h"
#include "TableService.h"

#include <QTimer>
#include <QCoro/QCoroSignal>
#include <QtDebug>

#include <exception>

FloorController::FloorController(
    DiningSectionsController& sections, QVariant arguments, Peers peers, QObject* parent)
    : QObject(parent)
    , m_controller(sections)
    , m_arguments(std::move(arguments))
    , m_peers(std::move(peers))
{
    m_payments = new TablePayments(
        { .pickSplit = [this](double amount) { return pickSplit(amount); },
            .reload = [this]() { return m_controller.fetchDiningSections(); } },
        this);
    // A controller passed in by the screen is used as it is; one made here is a child of the
    // floor. It has to be set before FloorChanges takes a reference to it below.
    m_management = m_peers.management ? m_peers.management : new TableManagementController(this);
    FloorChanges::Peers changes;
    changes.refresh = [this]() { return m_controller.fetchAllSectionTables(); };
    changes.findTable = [this](qint64 id) { return table(id); };
    changes.openSplit = m_peers.openSplit;
    changes.showBillChooser = [this](const TableModel& target) { showBillChooser(target); };
    changes.tableOpsEnabled = !salon();
    m_changes = new FloorChanges(*m_management, std::move(changes), this);
    connect(&m_controller, &DiningSectionsController::changed, this, [this] {
        rebuild();
        checkAutoOpen();
    });
    // The sections controller may already hold tables from before, so the lists are filled at
    // once. Opening a sole table is left to start() or to the next change.
    rebuild();
}

FloorController::~FloorController()
{
    // Cancelled here while the floor's members still exist; as a child, the dialog would otherwise
    // go only in the QObject destructor, after them.
    if (m_split)
        m_split->cancel();
}

int FloorController::columnsFor(double width)
{
    return FloorLayout::floorColumns(width);
}

QString FloorController::body() const
{
    // Once the sole table is being opened the body stays on "loading", so the floor does not show
    // briefly before the menu; an error message ends that.
    if (m_controller.isLoading() || (m_autoOpened && m_controller.errorMessage().isEmpty()))
        return QStringLiteral("loading");
    // An error while sections are still held keeps the floor on screen; "error" needs both a
    // message and an empty section list.
    if (m_controller.errorMessage().isEmpty() || !m_controller.diningSections().isEmpty())
        return QStringLiteral("floor");
    return QStringLiteral("error");
}

QString FloorController::errorMessage() const
{
    return m_controller.errorMessage();
}

QString FloorController::bannerText() const
{
    return FloorLayout::bannerText(m_arguments, StoreInfoManager::seatLabel());
}

bool FloorController::salon() const
{
    return StoreInfoManager::outletType() == QLatin1String("salon");
}

QString FloorController::seatLabelPlural() const
{
    return StoreInfoManager::seatLabelPlural();
}

QObject* FloorController::queuedChoice() const
{
    return m_payments->queuedChoice();
}

QObject* FloorController::splitDialog() const
{
    return m_split.data();
}

void FloorController::rebuild()
{
    const auto& held = m_controller.sectionTables();
    const FloorLayout::Counts counts = FloorLayout::countTables(held);
    m_total = counts.total;
    m_occupied = counts.occupied;
    QVariantList sections;
    sections.reserve(m_controller.diningSections().size());
    for (const DiningSection& section : m_controller.diningSections()) {
        QVariantList tables;
        // A section without an entry in the map still gets its row, with an empty list and a count
        // of 0.
        const auto found = held.constFind(section.id);
        if (found != held.constEnd()) {
            tables.reserve(found->size());
            for (const TableModel& t : *found)
                tables.append(t.toJson().toVariantMap());
        }
        sections.append(QVariantMap { { QStringLiteral("id"), section.id },
            { QStringLiteral("name"), section.name }, { QStringLiteral("count"), tables.size() },
            { QStringLiteral("tables"), tables } });
    }
    // Counts and sections are both in place before the signal, since their properties share it and
    // are read again together.
    m_sections = std::move(sections);
    emit changed();
}

void FloorController::checkAutoOpen()
{
    // m_total comes from rebuild(), and the flag lets this happen once in the floor's life.
    if (m_autoOpened || m_controller.isLoading() || !m_controller.errorMessage().isEmpty()
        || m_total != 1)
        return;
    // With a total of 1, exactly one list is not empty, so its first table is the sole one.
    std::optional<TableModel> only;
    for (const QList<TableModel>& tables : m_controller.sectionTables()) {
        if (!tables.isEmpty())
            only = tables.first();
    }
    if (!only)
        return;
    // Set before the signal, so body() already answers "loading" when the screen reads it again.
    m_autoOpened = true;
    emit changed();
    // After this frame, and only while the floor is still shown.
    QTimer::singleShot(0, this, [this, table = *only] { navigateToProductMenu(table); });
}

void FloorController::start()
{
    // Tables already held can open the sole table without waiting for the reload.
    checkAutoOpen();
    m_controller.fetchDiningSectionsIfStale();
}

void FloorController::retry()
{
    m_controller.fetchDiningSections();
}

std::optional<TableModel> FloorController::table(qint64 id) const
{
    return FloorLayout::findTable(m_controller.sectionTables(), id);
}

void FloorController::tapTable(qint64 tableId)
{
    const auto tapped = table(tableId);
    // While a merge or swap mode is on, it takes the tap, so picking a table does not open it.
    if (!tapped || m_changes->tapInMode(*tapped))
        return;
    openTable(*tapped);
}

QCoro::Task<> FloorController::openTable(TableModel tapped)
{
    const TableModel target = FloorLayout::openTarget(m_controller.sectionTables(), tapped);
    // None or one open bill goes straight to the menu; from two on, the user has to choose.
    if (target.activeOrders.size() < 2) {
        co_await navigateToProductMenu(target);
        co_return;
    }
    showBillChooser(target);
}

void FloorController::showBillChooser(const TableModel& target)
{
    QVariantList rows;
    // Rows keep the order of activeOrders, because chooseBill() gets back only a row's index.
    for (const CurrentOrder& order : target.activeOrders) {
        rows.append(QVariantMap { { QStringLiteral("title"), QStringLiteral("Order #") + order.orderNo },
            { QStringLiteral("subtitle"),
                QStringLiteral("Total ") + QString::number(MoneyRounding::round(order.total), 'f', 2) } });
    }
    emit billChooserRequested({ { QStringLiteral("tableId"), target.id },
        { QStringLiteral("title"),
            QStringLiteral("%1 has %2 open bills").arg(target.name).arg(target.activeOrders.size()) },
        { QStringLiteral("subtitle"), QStringLiteral("Choose the bill to open") },
        { QStringLiteral("rows"), rows } });
}

void FloorController::chooseBill(qint64 tableId, int index)
{
    const auto chosen = table(tableId);
    // The tables may have been reloaded since the chooser was shown, so the index is checked
    // against the bills held now: with two bills, 0 and 1 pass, -1 and 2 do not.
    if (!chosen || index < 0 || index >= chosen->activeOrders.size())
        return;
    navigateToProductMenu(chosen->withCurrentOrder(chosen->activeOrders.at(index)));
}

QCoro::Task<> FloorController::navigateToProductMenu(TableModel table)
{
    // The floor can be destroyed during the wait below; this pointer then turns null and the
    // coroutine stops before touching a member.
    QPointer<FloorController> self(this);
    TableService& binding = TableService::registerShared();
    if (auto* cart = ServiceRegistry::instance().find<CartController>()) {
        // A cart that fails to clear is only logged, and the table still opens.
        try {
            cart->resetCartForNewTable();
        } catch (const std::exception& e) {
            qWarning().noquote() << "[TablesView] cart not cleared:" << e.what();
        }
    }
    const TableInfoUpdate update = tableBinding(m_controller, table);
    co_await binding.updateTableInfo(update);
    if (!self)
        co_return;
    // Copied into the coroutine's frame, because openMenu may destroy the floor; the copy of the
    // peers also keeps the callback itself alive while it runs.
    const QVariant arguments = m_arguments;
    const Peers peers = m_peers;
    QVariant menuArguments;
    if (FloorLayout::hasAppointment(arguments))
        menuArguments = QVariantMap { { QStringLiteral("appointment"),
            arguments.toMap().value(QStringLiteral("appointment")) } };
    // The floor goes with this call: nothing of it is read afterwards.
    if (peers.openMenu)
        peers.openMenu(menuArguments);
    // A table with a current order loads no guest. Otherwise the table's own seated reservation
    // comes first, and the reservation in the floor's arguments is used only when the table has
    // none.
    std::optional<SeatedReservation> guest;
    if (table.seatedReservation && !table.currentOrder) {
        guest = table.seatedReservation;
    } else if (!table.currentOrder && !table.seatedReservation) {
        if (const auto reservation = FloorLayout::reservationOf(arguments))
            guest = SeatedGuest::fromBooking(*reservation);
    }
    if (guest) {
        ServiceRegistry& registry = ServiceRegistry::instance();
        SeatedGuest::load(*guest, registry.find<CustomersController>(), registry.find<ApiService>());
    }
}

QVariantMap FloorController::paymentDialogFor(qint64 tableId) const
{
    const auto found = table(tableId);
    // An unknown table gives an empty map; a table without a current order gives "Total: -".
    if (!found)
        return {};
    return { { QStringLiteral("title"), QStringLiteral("Record Payment \u2014 ") + found->name },
        { QStringLiteral("total"),
            QStringLiteral("Total: ")
                + (found->currentOrder
                        ? QString::number(MoneyRounding::round(found->currentOrder->total), 'f', 2)
                        : QStringLiteral("-")) } };
}

void FloorController::markPaid(qint64 tableId, const QString& method)
{
    if (const auto found = table(tableId))
        m_payments->markTablePaid(*found, method);
}

void FloorController::markPaidSplit(qint64 tableId)
{
    if (const auto found = table(tableId))
        m_payments->markTablePaidSplit(*found);
}

void FloorController::printBill(qint64 tableId)
{
    if (const auto found = table(tableId))
        m_payments->printTableBill(*found);
}

SplitPaymentController* FloorController::makeSplitDialog(double amount)
{
    // Cash and card to start with; online may be added.
    const QStringList preset { QStringLiteral("cash"), QStringLiteral("card") };
    const QStringList selectable { QStringLiteral("cash"), QStringLiteral("card"), QStringLiteral("online") };
    return new SplitPaymentController(preset, amount, {}, selectable, AppConfig::currencySymbol(), this);
}

QCoro::Task<std::optional<QList<SplitPaymentLine>>> FloorController::pickSplit(double amount)
{
    // Written as a negation so that NaN is turned away along with 0 and negative amounts. A dialog
    // already open also gives no result, which keeps it to one at a time.
    if (!(amount > 0) || m_split)
        co_return std::nullopt;
    QPointer<FloorController> self(this);
    auto* dialog = makeSplitDialog(amount);
    m_split = dialog;
    emit splitDialogChanged();
    const bool confirmed = co_await qCoro(dialog, &SplitPaymentController::finished);
    // The dialog is a child of the floor, so when the floor is gone the dialog must not be touched
    // either.
    if (!self)
        co_return std::nullopt;
    m_split.clear();
    emit splitDialogChanged();
    // Deletion waits for the event loop, so result() can still be read below.
    dialog->deleteLater();
    if (!confirmed)
        co_return std::nullopt;
    co_return dialog->result();
}
