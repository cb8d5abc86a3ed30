pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.Tables

// A month to pick the calendar's first day from; closing it picks nothing.
// It opens on the month of the calendar's first day.
Popup {
    id: picker
    required property AppointmentsScreenController controller
    property int shownMonth: 0
    property int shownYear: 0
    readonly property int shownIndex: shownYear * 12 + shownMonth
    readonly property date firstDate: controller.firstPickableDate
    readonly property date lastDate: controller.lastPickableDate

    objectName: "bookingDatePicker"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    padding: 12
    width: 320
    background: PopupFrame {
        radius: 12
    }
    onAboutToShow: {
        shownMonth = controller.selectedDate.getMonth()
        shownYear = controller.selectedDate.getFullYear()
    }

    Column {
        width: picker.availableWidth
        spacing: 6
        Row {
            width: parent.width
            ToolButton {
                text: "\u2039"
                enabled: picker.shownIndex > picker.firstDate.getFullYear() * 12 + picker.firstDate.getMonth()
                onClicked: {
                    picker.shownMonth = picker.shownMonth === 0 ? 11 : picker.shownMonth - 1
                    if (picker.shownMonth === 11)
                        picker.shownYear -= 1
                }
            }
            Label {
                width: parent.width - 96
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignHCenter
                text: grid.title
                font.bold: true
                color: TC.text1
            }
            ToolButton {
                text: "\u203A"
                enabled: picker.shownIndex < picker.lastDate.getFullYear() * 12 + picker.lastDate.getMonth()
                onClicked: {
                    picker.shownMonth = picker.shownMonth === 11 ? 0 : picker.shownMonth + 1
                    if (picker.shownMonth === 0)
                        picker.shownYear += 1
                }
            }
        }
        DayOfWeekRow {
            width: parent.width
        }
        MonthDayGrid {
            id: grid
            width: parent.width
            month: picker.shownMonth
            year: picker.shownYear
            delegate: Label {
                id: dayLabel
                required property var modelData
                objectName: "bookingDay:" + modelData.year + "-" + (modelData.month + 1) + "-" + modelData.day
                readonly property bool shownDay: modelData.year === picker.controller.selectedDate.getFullYear()
                    && modelData.month === picker.controller.selectedDate.getMonth()
                    && modelData.day === picker.controller.selectedDate.getDate()
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: modelData.day
                color: TC.text1
                font.bold: shownDay
                opacity: modelData.inMonth && picker.controller.isPickable(modelData.date) ? 1 : 0.35
                background: Rectangle {
                    visible: dayLabel.shownDay
                    anchors.centerIn: parent
                    width: 30
                    height: 30
                    radius: 15
                    color: "transparent"
                    border.color: TC.text1
                }
            }
            onClicked: (date) => {
                if (!picker.controller.isPickable(date))
                    return
                picker.close()
                picker.controller.pickDate(date)
            }
        }
    }
}
