pragma ComponentBehavior: Bound

import QtQuick
import Brelvo.Shell
import QtQuick.Layouts
import QtQuick.Controls
import QtQuick.Controls.Material
import Brelvo.CartPanel

// "Assign Served By": the employees to choose from, at most half the
// window high; "Clear" only while someone is assigned.
Popup {
    id: sheet
    required property ServedByPicker picker
    readonly property bool wanted: picker.open

    objectName: "servedBySheet"
    parent: Overlay.overlay
    x: 0
    y: parent ? parent.height - height : 0
    width: parent ? parent.width : 400
    height: Math.min(content.implicitHeight + topPadding + bottomPadding, parent ? parent.height / 2 : 400)
    modal: true
    padding: 12
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: PopupFrame {
        radius: 12
    }

    onWantedChanged: wanted ? open() : close()
    onClosed: sheet.picker.dismiss()

    ColumnLayout {
        anchors.fill: parent
        id: content
        spacing: 8
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            width: 40
            height: 4
            radius: 2
            color: "#BDBDBD"
        }
        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: "Assign Served By"
                font.pixelSize: 16
                font.bold: true
                color: TC.text1
            }
            Button {
                objectName: "servedByClear"
                visible: sheet.picker.showClear
                text: "Clear"
                flat: true
                Material.foreground: "#C62828"
                onClicked: sheet.picker.clear()
            }
        }
        Rectangle {
            Layout.fillWidth: true
            height: 1
            color: TC.border
        }
        ListView {
            objectName: "servedByList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            implicitHeight: contentHeight
            clip: true
            model: sheet.picker.employees
            delegate: ItemDelegate {
                id: entry
                required property var modelData
                required property int index
                objectName: "servedBy_" + modelData.id
                width: ListView.view.width
                onClicked: sheet.picker.choose(entry.index)
                contentItem: RowLayout {
                    spacing: 12
                    Rectangle {
                        width: 32
                        height: 32
                        radius: 16
                        color: "#FFE0B2"
                        Label {
                            anchors.centerIn: parent
                            text: entry.modelData.initial
                            font.bold: true
                            color: "#E65100"
                        }
                    }
                    Label {
                        Layout.fillWidth: true
                        text: entry.modelData.name
                        elide: Text.ElideRight
                        font.pixelSize: 14
                        font.bold: entry.modelData.current
                        color: entry.modelData.current ? "#FF6F00" : TC.text1
                    }
                    Label {
                        visible: entry.modelData.current
                        text: "\u2713"
                        font.pixelSize: 16
                        color: "#FF6F00"
                    }
                }
            }
        }
    }
}
