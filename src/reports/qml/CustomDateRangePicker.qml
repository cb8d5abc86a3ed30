pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.Reports

// The reports' date-range picker: a month calendar and five quick-select
// presets. A finished range goes to rangeSelected at once; the caller
// closes its dialog. open() starts a showing from the caller's range.
Rectangle {
    id: panel
    readonly property color accent: "#FF6F00"
    readonly property DateRangePickerModel picker: pickerModel
    signal rangeSelected(date start, date end)

    function open(start, end) {
        if (start === undefined || start === null || isNaN(start))
            pickerModel.openEmpty()
        else
            pickerModel.open(start, end)
    }

    objectName: "dateRangePicker"
    width: 600
    implicitHeight: content.implicitHeight + 40
    radius: 16
    color: TC.card
    border.color: TC.border

    DateRangePickerModel {
        id: pickerModel
        onRangeSelected: (start, end) => panel.rangeSelected(start, end)
    }

    Column {
        id: content
        x: 20
        y: 20
        width: parent.width - 40
        spacing: 16

        // Title and month navigation; the status line under them.
        Item {
            width: parent.width
            height: 36
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: "Select Date Range"
                color: TC.text1
                font.pixelSize: 18
                font.bold: true
            }
            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                ToolButton {
                    objectName: "previousMonth"
                    text: "‹"
                    font.pixelSize: 20
                    onClicked: pickerModel.previousMonth()
                }
                Label {
                    objectName: "monthTitle"
                    width: 140
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignHCenter
                    text: pickerModel.monthTitle
                    color: TC.text1
                    font.pixelSize: 15
                    font.bold: true
                }
                ToolButton {
                    objectName: "nextMonth"
                    text: "›"
                    font.pixelSize: 20
                    onClicked: pickerModel.nextMonth()
                }
            }
        }
        Label {
            objectName: "pickerStatus"
            text: pickerModel.statusText
            color: pickerModel.awaitingEndDate ? panel.accent : TC.text2
            font.pixelSize: 13
        }

        Row {
            width: parent.width
            spacing: 16
            readonly property real half: (width - spacing) / 2

            // The month: week-day labels over 6 rows of 7 days.
            Column {
                width: parent.half
                spacing: 6
                Row {
                    Repeater {
                        model: pickerModel.weekDays
                        delegate: Label {
                            required property string modelData
                            width: (panel.width - 56) / 2 / 7
                            horizontalAlignment: Text.AlignHCenter
                            text: modelData
                            color: TC.text3
                            font.pixelSize: 12
                            font.bold: true
                        }
                    }
                }
                Grid {
                    objectName: "dayGrid"
                    columns: 7
                    Repeater {
                        model: pickerModel.cells
                        delegate: Item {
                            id: cell
                            required property var modelData
                            required property int index
                            readonly property bool blank: modelData.day === 0
                            readonly property bool endPoint: !blank && modelData.endPoint
                            readonly property bool inRange: !blank && modelData.inRange
                            readonly property bool today: !blank && modelData.today
                            objectName: "dayCell"
                            width: (panel.width - 56) / 2 / 7
                            height: 34
                            Rectangle {
                                anchors.fill: parent
                                anchors.margins: 2
                                visible: !cell.blank
                                radius: 8
                                color: cell.endPoint ? panel.accent
                                     : cell.inRange ? Qt.rgba(1, 0.435, 0, 0.10) : "transparent"
                                border.width: cell.today || cell.inRange ? 1 : 0
                                border.color: cell.today ? panel.accent : Qt.rgba(1, 0.435, 0, 0.5)
                                Label {
                                    anchors.centerIn: parent
                                    text: cell.blank ? "" : cell.modelData.day
                                    color: cell.endPoint ? "white"
                                         : cell.inRange || cell.today ? panel.accent : TC.text2
                                    font.pixelSize: 13
                                    font.weight: cell.endPoint || cell.today ? Font.DemiBold : Font.Normal
                                }
                            }
                            MouseArea {
                                anchors.fill: parent
                                enabled: !cell.blank
                                onClicked: pickerModel.tapCell(cell.index)
                            }
                        }
                    }
                }
            }

            // Quick Select.
            Column {
                width: parent.half
                spacing: 8
                Label {
                    text: "Quick Select"
                    color: TC.text1
                    font.pixelSize: 14
                    font.bold: true
                }
                Repeater {
                    model: pickerModel.presets
                    delegate: Rectangle {
                        id: preset
                        required property var modelData
                        objectName: "preset:" + modelData.label
                        width: parent.width
                        height: 40
                        radius: 8
                        color: presetArea.containsMouse ? Qt.rgba(1, 0.435, 0, 0.08) : TC.surface
                        border.color: TC.border
                        Row {
                            anchors.left: parent.left
                            anchors.leftMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 10
                            Label {
                                text: preset.modelData.glyph
                                color: panel.accent
                                font.pixelSize: 15
                            }
                            Label {
                                text: preset.modelData.label
                                color: TC.text1
                                font.pixelSize: 14
                            }
                        }
                        MouseArea {
                            id: presetArea
                            anchors.fill: parent
                            hoverEnabled: true
                            onClicked: pickerModel.selectPreset(preset.modelData.key)
                        }
                    }
                }
            }
        }
    }
}
