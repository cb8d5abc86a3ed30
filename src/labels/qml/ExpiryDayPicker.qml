pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Brelvo.Labels
import Brelvo.Shell

// Asks for an expiry day between the first and the last date; "OK" answers
// with the chosen day at midnight, "Cancel" or a tap outside with nothing.
Popup {
    id: picker
    objectName: "expiryDayPicker"

    property color accent: "#FF6F00"
    readonly property alias state: choice
    signal chosen(date day)
    signal cancelled

    function showDatePicker(initialDate, firstDate, lastDate) {
        choice.start(initialDate, firstDate, lastDate);
        open();
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: 340
    // Light, whatever the terminal's scheme, with the screen's accent.
    Material.theme: Material.Light
    Material.accent: picker.accent
    Material.primary: picker.accent
    background: PopupFrame {
        radius: 12
        color: "#FFFFFF"
    }
    property bool _answered: false
    onOpened: _answered = false
    onClosed: {
        if (!_answered)
            cancelled();
    }

    ExpiryDayPickerState {
        id: choice
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 88
            color: picker.accent
            radius: 12
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 12
                color: picker.accent
            }
            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 16
                spacing: 4
                Label {
                    text: "Select date"
                    color: "#FFFFFF"
                    opacity: 0.85
                    font.pixelSize: 12
                }
                Label {
                    objectName: "expiryDayChosen"
                    text: choice.chosenText
                    color: "#FFFFFF"
                    font.pixelSize: 24
                    font.bold: true
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 8
            ToolButton {
                objectName: "expiryDayPrevious"
                text: "\u2039"
                font.pixelSize: 22
                enabled: choice.canShowPrevious
                onClicked: choice.showPrevious()
            }
            Label {
                objectName: "expiryDayMonth"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: choice.shownTitle
                font.bold: true
                color: "#212121"
            }
            ToolButton {
                objectName: "expiryDayNext"
                text: "\u203A"
                font.pixelSize: 22
                enabled: choice.canShowNext
                onClicked: choice.showNext()
            }
        }

        // Sunday first, as the state's weeks.
        Row {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Repeater {
                model: ["S", "M", "T", "W", "T", "F", "S"]
                delegate: Label {
                    required property string modelData
                    width: grid.width / 7
                    text: modelData
                    horizontalAlignment: Text.AlignHCenter
                    color: "#757575"
                }
            }
        }

        Grid {
            id: grid
            objectName: "expiryDayGrid"
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.preferredHeight: 6 * 38
            columns: 7
            Repeater {
                model: choice.cells
                delegate: Item {
                    id: dayCell
                    required property var modelData
                    objectName: "expiryDay_" + dayCell.modelData.year + "-" + dayCell.modelData.month + "-" + dayCell.modelData.day
                    width: grid.width / 7
                    height: 38
                    Rectangle {
                        anchors.centerIn: parent
                        width: 34
                        height: 34
                        radius: 17
                        visible: dayCell.modelData.inMonth && dayCell.modelData.chosen
                        color: picker.accent
                    }
                    Label {
                        anchors.centerIn: parent
                        visible: dayCell.modelData.inMonth
                        text: dayCell.modelData.day
                        color: dayCell.modelData.chosen ? "#FFFFFF" : "#212121"
                        opacity: dayCell.modelData.allowed ? 1.0 : 0.3
                        font.bold: dayCell.modelData.chosen
                    }
                    ExclusiveTapHandler {
                        enabled: dayCell.modelData.inMonth && dayCell.modelData.allowed
                        onTapped: choice.chooseDay(dayCell.modelData.year, dayCell.modelData.month, dayCell.modelData.day)
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 8
            Item {
                Layout.fillWidth: true
            }
            Button {
                objectName: "expiryDayCancel"
                text: "Cancel"
                flat: true
                font.capitalization: Font.MixedCase
                onClicked: picker.close()
            }
            Button {
                objectName: "expiryDayOk"
                text: "OK"
                flat: true
                font.capitalization: Font.MixedCase
                font.bold: true
                Material.foreground: picker.accent
                onClicked: {
                    picker._answered = true;
                    picker.chosen(choice.result());
                    picker.close();
                }
            }
        }
    }
}
