import QtQuick
import Brelvo.Tables

// The table and seat pickers over the application root: each request makes
// its sheet, which goes once closed.
Item {
    id: layer

    Component.onCompleted: FloorSheets.hosted = true
    Component.onDestruction: FloorSheets.hosted = false

    Component {
        id: tablePicker
        TablePickerSheet {
            id: tableSheet
            onClosed: tableSheet.destroy()
        }
    }
    Component {
        id: seatPicker
        SeatPickerSheet {
            id: seatSheet
            onClosed: seatSheet.destroy()
        }
    }

    Connections {
        target: FloorSheets
        function onTablePickerRequested(sheet) {
            tablePicker.createObject(layer, { controller: sheet, visible: true })
        }
        function onSeatPickerRequested(sheet) {
            seatPicker.createObject(layer, { controller: sheet, visible: true })
        }
    }
}
