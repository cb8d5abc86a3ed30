pragma ComponentBehavior: Bound
import QtQuick
import Brelvo.Shell
import QtQuick.Controls

// Rows as pills and the chosen row's seats as squares. Upright: a block
// 260 high, the rows in a scrolling column beside the scrolling seats.
// Landscape: the rows wrap across the width over the seats, laid out in
// full for the sheet to scroll.
Item {
    id: grid
    property var rows: []
    property int maxNumber: 50
    property string selectedRow: ""
    property string selectedNumber: ""
    property bool landscape: false
    readonly property color accent: "#FF6F00"
    signal rowSelected(string row)
    signal numberSelected(string number)

    objectName: "seatGridPicker"
    implicitHeight: grid.landscape ? wide.implicitHeight : 260

    component RowPill: Rectangle {
        id: pill
        property string letter
        property bool chosen: false
        property color accent: "#FF6F00"
        signal picked()
        objectName: "seatRow_" + letter
        width: 44
        height: 34
        radius: 17
        color: chosen ? accent : Qt.rgba(accent.r, accent.g, accent.b, 0.14)
        border.color: chosen ? accent : Qt.rgba(accent.r, accent.g, accent.b, 0.55)
        Label {
            anchors.centerIn: parent
            text: pill.letter
            color: pill.chosen ? "white" : pill.accent
            font.pixelSize: 15
            font.weight: Font.ExtraBold
        }
        MouseArea {
            anchors.fill: parent
            onClicked: pill.picked()
        }
    }

    component SeatCell: Rectangle {
        id: cell
        property string seat
        property bool chosen: false
        property color accent: "#FF6F00"
        signal picked()
        objectName: "seat_" + seat
        width: 52
        height: 42
        radius: 8
        color: chosen ? accent : TC.card
        border.color: chosen ? accent : "#42000000"
        Label {
            anchors.centerIn: parent
            text: cell.seat
            color: cell.chosen ? "white" : TC.text1
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
        MouseArea {
            anchors.fill: parent
            onClicked: cell.picked()
        }
    }

    component SeatHint: Label {
        text: "Select a row to see its seats"
        color: "#8A000000"
        font.pixelSize: 14
    }

    // Landscape.
    Column {
        id: wide
        visible: grid.landscape
        width: parent.width
        spacing: 10
        Flow {
            width: parent.width
            spacing: 8
            Repeater {
                model: grid.landscape ? grid.rows : []
                delegate: RowPill {
                    id: widePill
                    required property var modelData
                    letter: widePill.modelData
                    chosen: widePill.modelData === grid.selectedRow
                    onPicked: grid.rowSelected(widePill.letter)
                }
            }
        }
        Rectangle {
            width: parent.width
            height: 1
            color: "#1F000000"
        }
        SeatHint {
            visible: grid.selectedRow === ""
        }
        Flow {
            visible: grid.selectedRow !== ""
            width: parent.width
            spacing: 8
            Repeater {
                model: grid.landscape && grid.selectedRow !== "" ? grid.maxNumber : 0
                delegate: SeatCell {
                    id: wideSeat
                    required property int index
                    seat: String(wideSeat.index + 1)
                    chosen: wideSeat.seat === grid.selectedNumber
                    onPicked: grid.numberSelected(wideSeat.seat)
                }
            }
        }
    }

    // Upright.
    Row {
        visible: !grid.landscape
        anchors.fill: parent
        spacing: 8
        ListView {
            objectName: "seatRowList"
            width: 52
            height: parent.height
            clip: true
            spacing: 6
            model: grid.landscape ? [] : grid.rows
            delegate: RowPill {
                id: tallPill
                required property var modelData
                letter: tallPill.modelData
                chosen: tallPill.modelData === grid.selectedRow
                onPicked: grid.rowSelected(tallPill.letter)
            }
        }
        Rectangle {
            width: 1
            height: parent.height
            color: "#1F000000"
        }
        Item {
            width: parent.width - 52 - 1 - 16
            height: parent.height
            SeatHint {
                anchors.centerIn: parent
                visible: grid.selectedRow === ""
            }
            GridView {
                objectName: "seatGrid"
                anchors.fill: parent
                visible: grid.selectedRow !== ""
                clip: true
                cellWidth: 60
                cellHeight: 50
                model: !grid.landscape && grid.selectedRow !== "" ? grid.maxNumber : 0
                delegate: SeatCell {
                    id: tallSeat
                    required property int index
                    seat: String(tallSeat.index + 1)
                    chosen: tallSeat.seat === grid.selectedNumber
                    onPicked: grid.numberSelected(tallSeat.seat)
                }
            }
        }
    }
}
