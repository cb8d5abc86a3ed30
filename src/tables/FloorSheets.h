#pragma once

#include "SeatPickerController.h"
#include "TablePickerSheetController.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class QJSEngine;
class QQmlEngine;

// The table and seat picker sheets over whatever screen is shown: a request
// makes the sheet's controller, the layer of the application root shows it,
// and the caller waits until it closes.
class FloorSheets : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Set by the layer that shows the sheets; without one nothing can be chosen.
    Q_PROPERTY(bool hosted READ hosted WRITE setHosted NOTIFY hostedChanged)

public:
    static FloorSheets& instance();
    static FloorSheets* create(QQmlEngine*, QJSEngine*);

    bool hosted() const { return m_hosted; }
    void setHosted(bool hosted);

    // Done when the sheet closed.
    QCoro::Task<> showTablePicker();
    // True when a seat is bound once the sheet closed, an earlier one included.
    QCoro::Task<bool> showSeatPicker();

signals:
    void hostedChanged();
    void tablePickerRequested(TablePickerSheetController* sheet);
    void seatPickerRequested(SeatPickerController* sheet);

private:
    FloorSheets() = default;
    bool m_hosted = false;
};

// The guard every dine-in action awaits: true when the action may go on
// (not dine-in, a table or seat already bound, or one chosen now).
namespace TablePicker {
QCoro::Task<bool> ensureTableSelected();
}
