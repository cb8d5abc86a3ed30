import QtQuick
import Brelvo.Shell
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Labels

// Asks for an expiry month and year; "OK" answers with the month's last
// day, "Cancel" or a tap outside with nothing.
Popup {
    id: monthYear
    objectName: "monthYearDialog"

    property color accent: "#FF6F00"
    readonly property alias state: choice
    signal chosen(date lastDay)
    signal cancelled

    function showMonthYearPicker(initialDate, firstDate, lastDate) {
        choice.start(initialDate, firstDate, lastDate);
        open();
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 20
    width: 380
    background: PopupFrame {
        radius: 12
    }
    property bool _answered: false
    onOpened: _answered = false
    onClosed: {
        if (!_answered)
            cancelled();
    }

    MonthYearDialogState {
        id: choice
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 16

        Label {
            text: "Expiry month and year"
            font.pixelSize: 18
            font.bold: true
            color: TC.text1
        }

        RowLayout {
            spacing: 12
            ComboBox {
                id: monthBox
                objectName: "monthBox"
                popup.background: PopupFrame { radius: 4 }
                Layout.fillWidth: true
                flat: true
                model: choice.months
                textRole: "name"
                currentIndex: choice.month - 1
                onActivated: index => choice.chooseMonth(index + 1)
                delegate: ItemDelegate {
                    id: monthEntry
                    required property int index
                    required property var modelData
                    width: ListView.view ? ListView.view.width : implicitWidth
                    objectName: "month_" + (monthEntry.index + 1)
                    enabled: monthEntry.modelData.allowed
                    contentItem: Label {
                        text: monthEntry.modelData.name
                        color: monthEntry.enabled ? TC.text1 : TC.text3
                    }
                }
            }
            ComboBox {
                id: yearBox
                objectName: "yearBox"
                popup.background: PopupFrame { radius: 4 }
                Layout.preferredWidth: 110
                flat: true
                model: choice.years
                currentIndex: choice.year - Number(choice.years[0])
                onActivated: index => choice.chooseYear(Number(choice.years[index]))
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item {
                Layout.fillWidth: true
            }
            Button {
                objectName: "monthYearCancel"
                text: "Cancel"
                flat: true
                onClicked: monthYear.close()
            }
            Button {
                objectName: "monthYearOk"
                text: "OK"
                implicitWidth: 72
                implicitHeight: 40
                background: Rectangle {
                    radius: 4
                    color: monthYear.accent
                }
                contentItem: Label {
                    text: "OK"
                    color: "#FFFFFF"
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: {
                    monthYear._answered = true;
                    monthYear.chosen(choice.result());
                    monthYear.close();
                }
            }
        }
    }
}
