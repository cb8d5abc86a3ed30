#pragma once

#include "CartPeers.h"
#include "TableModel.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class DiningSectionsController;
class TableService;

// One open table picker sheet: every section with its tables; a free table
// tapped is bound and the sheet closes, an occupied one is refused.
class TablePickerSheetController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the table picker's guard")
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString emptySectionText READ emptySectionText CONSTANT)
    Q_PROPERTY(bool salon READ salon CONSTANT)

public:
    TablePickerSheetController(
        DiningSectionsController& sections, TableService& binding, QObject* parent = nullptr);

    bool isLoading() const;
    QVariantList sections() const { return m_sections; }
    QString title() const;
    QString emptySectionText() const;
    bool salon() const;

    Q_INVOKABLE static int columnsFor(double width);
    Q_INVOKABLE void tapTable(qint64 tableId);
    Q_INVOKABLE void dismiss();
    bool isClosed() const { return m_closed; }

    QCoro::Task<> chooseTable(TableModel table);

signals:
    void changed();
    // Once, after a binding or a dismissal.
    void closed();

private:
    void rebuild();
    void close();

    DiningSectionsController& m_controller;
    TableService& m_binding;
    QVariantList m_sections;
    bool m_closed = false;
};

// A dine-in binding of the table: its section by name (else the selected
// section's), its occupancy and its open order.
TableInfoUpdate tableBinding(const DiningSectionsController& sections, const TableModel& table);
// Binds a free table as the picker does: the table's section by name, no
// order, dine-in.
QCoro::Task<> bindFreeTable(TableService& binding, const DiningSectionsController& sections,
    const TableModel& table);
