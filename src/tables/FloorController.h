#pragma once

#include "FloorChanges.h"
#include "SplitPaymentLine.h"
#include "TableManagementController.h"
#include "TableModel.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>

class DiningSectionsController;
class SplitPaymentController;
class TablePayments;

// The dine-in floor screen: every section with its tables, the counts, the
// booking banner, and the card's actions (open, pay, print the bill). One
// per screen; the sections controller outlives it.
class FloorController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the floor route")
    // "loading", "floor" or "error".
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    // Per section: id, name, count, tables (the tables' JSON forms).
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
    Q_PROPERTY(int totalTables READ totalTables NOTIFY changed)
    Q_PROPERTY(int occupiedTables READ occupiedTables NOTIFY changed)
    Q_PROPERTY(int availableTables READ availableTables NOTIFY changed)
    Q_PROPERTY(QString bannerText READ bannerText CONSTANT)
    Q_PROPERTY(bool salon READ salon CONSTANT)
    Q_PROPERTY(QString seatLabelPlural READ seatLabelPlural CONSTANT)
    Q_PROPERTY(QObject* splitDialog READ splitDialog NOTIFY splitDialogChanged)
    // Asks before another method while a table's payment is queued.
    Q_PROPERTY(QObject* queuedChoice READ queuedChoice CONSTANT)
    Q_PROPERTY(TableManagementController* management READ management CONSTANT)
    Q_PROPERTY(FloorChanges* changes READ changes CONSTANT)

public:
    struct Peers {
        // Replaces the floor by the selling screen with these arguments.
        std::function<void(const QVariant& arguments)> openMenu;
        // The split screen; its result, none when left without one.
        std::function<QCoro::Task<std::optional<bool>>(QVariantMap arguments)> openSplit;
        // The screen's merge and swap modes; the floor makes its own without one.
        TableManagementController* management = nullptr;
    };

    FloorController(DiningSectionsController& sections, QVariant arguments, Peers peers,
        QObject* parent = nullptr);
    ~FloorController() override;

    QString body() const;
    QString errorMessage() const;
    QVariantList sections() const { return m_sections; }
    int totalTables() const { return m_total; }
    int occupiedTables() const { return m_occupied; }
    int availableTables() const { return m_total - m_occupied; }
    QString bannerText() const;
    bool salon() const;
    QString seatLabelPlural() const;
    QObject* splitDialog() const;
    QObject* queuedChoice() const;
    TableManagementController* management() const { return m_management; }
    FloorChanges* changes() const { return m_changes; }

    Q_INVOKABLE static int columnsFor(double width);
    // After the first frame: reloads unless the data is fresh.
    Q_INVOKABLE void start();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void tapTable(qint64 tableId);
    // A row of the bill chooser of a table with several open bills.
    Q_INVOKABLE void chooseBill(qint64 tableId, int index);
    // The payment dialog's title and total.
    Q_INVOKABLE QVariantMap paymentDialogFor(qint64 tableId) const;
    Q_INVOKABLE void markPaid(qint64 tableId, const QString& method);
    Q_INVOKABLE void markPaidSplit(qint64 tableId);
    Q_INVOKABLE void printBill(qint64 tableId);

    // The table bound, the cart cleared, then the selling screen in the
    // floor's place; a seated guest is then looked up without waiting.
    QCoro::Task<> navigateToProductMenu(TableModel table);
    QCoro::Task<> openTable(TableModel table);

signals:
    void changed();
    void splitDialogChanged();
    // title, subtitle, tableId, rows (title, subtitle).
    void billChooserRequested(const QVariantMap& chooser);

private:
    void showBillChooser(const TableModel& target);
    void rebuild();
    void checkAutoOpen();
    QCoro::Task<std::optional<QList<SplitPaymentLine>>> pickSplit(double amount);
    SplitPaymentController* makeSplitDialog(double amount);
    std::optional<TableModel> table(qint64 id) const;

    DiningSectionsController& m_controller;
    QVariant m_arguments;
    Peers m_peers;
    TablePayments* m_payments = nullptr;
    TableManagementController* m_management = nullptr;
    FloorChanges* m_changes = nullptr;
    QVariantList m_sections;
    int m_total = 0;
    int m_occupied = 0;
    bool m_autoOpened = false;
    QPointer<SplitPaymentController> m_split;
};
