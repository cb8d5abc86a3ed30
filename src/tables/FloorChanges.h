#pragma once

#include "TableModel.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class TableManagementController;

// The floor's changes to its tables: the options sheet, the drag and drop
// of one card on another, the merge, move, swap and unmerge confirmations
// with their outcome and Undo, and the way to the split screen. One dialog
// or sheet shows at a time; the screen answers it with answer().
class FloorChanges : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the floor")
    // kind: "" (none), "confirm" (title, text, confirmLabel, color),
    // "options" (title, mergedColor, entries, emptyText), "drop" (title,
    // entries) or "loading". entries: key, title, subtitle, color.
    Q_PROPERTY(QVariantMap dialog READ dialog NOTIFY dialogChanged)
    // The table being dragged (0: none) and the card under it.
    Q_PROPERTY(double draggedId READ draggedId NOTIFY dragChanged)
    Q_PROPERTY(double hoverId READ hoverId NOTIFY dragChanged)
    Q_PROPERTY(bool hoverAllowed READ hoverAllowed NOTIFY dragChanged)
    Q_PROPERTY(QString draggedName READ draggedName NOTIFY dragChanged)

public:
    static constexpr qint64 kDragPressMs = 250;
    static constexpr qint64 kUndoMs = 8000;
    static constexpr qint64 kSplitOpenDelayMs = 200;

    struct Peers {
        // Reloads the tables of every section.
        std::function<QCoro::Task<>()> refresh;
        std::function<std::optional<TableModel>(qint64 id)> findTable;
        // Opens the split screen; its result, none when left without one.
        std::function<QCoro::Task<std::optional<bool>>(QVariantMap arguments)> openSplit;
        // The chooser of a table with several open bills.
        std::function<void(const TableModel& table)> showBillChooser;
        // Salons have no table operations.
        bool tableOpsEnabled = true;
    };

    FloorChanges(TableManagementController& mgmt, Peers peers, QObject* parent = nullptr);

    QVariantMap dialog() const { return m_dialog; }
    qint64 draggedId() const { return m_draggedId; }
    qint64 hoverId() const { return m_hoverId; }
    bool hoverAllowed() const;
    QString draggedName() const;

    // The dialog's or sheet's answer: "yes", an entry's key, or "" when dismissed.
    Q_INVOKABLE void answer(const QString& choice);
    // A tap while a mode is on; false when no mode is on.
    bool tapInMode(const TableModel& table);
    Q_INVOKABLE void confirmFromBanner();
    Q_INVOKABLE void removePick(qint64 tableId);

    Q_INVOKABLE bool canDrag(qint64 tableId) const;
    Q_INVOKABLE bool canDropOn(qint64 draggedId, qint64 targetId) const;
    // A press on a card arms its drag after kDragPressMs on the Clock.
    Q_INVOKABLE void pressCard(qint64 tableId);
    Q_INVOKABLE void hoverCard(qint64 tableId);
    // The press ends: a running drag drops on the card under it.
    Q_INVOKABLE void releaseCard();

    Q_INVOKABLE void openOptions(qint64 tableId);

    QCoro::Task<bool> confirmMerge();
    QCoro::Task<bool> confirmSwap(TableModel target);
    QCoro::Task<> handleTableDrop(TableModel dragged, TableModel target);
    QCoro::Task<> showTableActionSheet(TableModel table);
    QCoro::Task<> unmergeTable(TableModel table);
    QCoro::Task<> openSplitScreen(TableModel table);
    QCoro::Task<> undoMerge(qint64 mergeGroupId);
    QCoro::Task<> undoSwap(qint64 tableAId, qint64 tableBId, bool wasMove);
    void showUndoSnack(const QString& message, std::function<void()> undo);

signals:
    void dialogChanged();
    void dragChanged();
    void answered(const QString& choice);

private:
    QCoro::Task<QString> ask(QVariantMap dialog);
    QCoro::Task<bool> confirm(const QString& title, const QString& text, const QString& label,
        const QString& color);
    void setDialog(QVariantMap dialog);
    std::optional<TableModel> table(qint64 id) const;

    TableManagementController& m_mgmt;
    Peers m_peers;
    QVariantMap m_dialog;
    qint64 m_pressedId = 0;
    qint64 m_draggedId = 0;
    qint64 m_hoverId = 0;
    quint64 m_pressTimer = 0;
};
