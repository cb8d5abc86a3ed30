import QtQuick
import Brelvo.Shell

// A month's six weeks, as MonthGrid draws them but through a plain Repeater:
// Qt 6.4's MonthGrid logs "QQmlContext: Cannot set property on internal
// context." for every day when its delegate has required properties under
// "pragma ComponentBehavior: Bound". A delegate takes its day from
// "required property var modelData" (date, year, month from 0, day, inMonth)
// and gets the column's width.
Grid {
    id: grid
    property alias month: days.month
    property alias year: days.year
    readonly property alias title: days.title
    property Component delegate
    readonly property real cellWidth: (width - 6 * columnSpacing) / 7

    // A tap anywhere on a day, as MonthGrid's clicked(date).
    signal clicked(date date)

    columns: 7
    rowSpacing: 6
    columnSpacing: 6

    MonthDays {
        id: days
    }
    Repeater {
        model: days.cells
        delegate: grid.delegate
        onItemAdded: (index, item) => item.width = Qt.binding(() => grid.cellWidth)
    }
    ExclusiveTapHandler {
        onTapped: (point) => {
            const column = Math.floor(point.position.x / (grid.cellWidth + grid.columnSpacing))
            const row = Math.floor(point.position.y * 6 / (grid.height + grid.rowSpacing))
            if (column >= 0 && column < 7 && row >= 0 && row < 6)
                grid.clicked(days.cells[row * 7 + column].date)
        }
    }
}
