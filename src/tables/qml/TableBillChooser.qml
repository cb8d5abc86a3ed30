pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brelvo.Shell

// A table with several open bills: one row per bill; a row opens it.
Popup {
    id: chooser
    // tableId, title, subtitle, rows (title, subtitle).
    property var bills: ({})
    signal chosen(int index)

    objectName: "billChooser"
    parent: Overlay.overlay
    x: (parent ? parent.width - width : 0) / 2
    y: parent ? parent.height - height : 0
    width: Math.min(parent ? parent.width : 600, 600)
    // Set from the rows: the sheet stands on the bottom edge.
    readonly property int rowCount: (chooser.bills.rows || []).length
    height: Math.min((parent ? parent.height : 800) * 0.9, 40 + 4 + 26 + 20 + 24 + chooser.rowCount * 68)
    modal: true
    padding: 20
    background: PopupFrame {
        radius: 20
        edge: "bottom" // the sheet stands on the window's bottom edge
    }

    Column {
        width: parent.width
        spacing: 8
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 40
            height: 4
            radius: 2
            color: TC.border
        }
        Label {
            objectName: "billChooserTitle"
            text: chooser.bills.title || ""
            color: TC.text1
            font.pixelSize: 18
            font.bold: true
        }
        Label {
            text: chooser.bills.subtitle || ""
            color: TC.text2
            font.pixelSize: 14
        }
        Repeater {
            model: chooser.bills.rows || []
            delegate: Rectangle {
                id: row
                required property var modelData
                required property int index
                objectName: "billRow_" + index
                width: parent.width
                height: 60
                radius: 10
                color: TC.page
                border.color: TC.border
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 14
                    spacing: 12
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "\u{1F9FE}"
                        color: "#FF6F00"
                        font.pixelSize: 20
                    }
                    Column {
                        Label {
                            text: row.modelData.title
                            color: TC.text1
                            font.pixelSize: 15
                            font.bold: true
                        }
                        Label {
                            text: row.modelData.subtitle
                            color: TC.text2
                            font.pixelSize: 13
                        }
                    }
                }
                Label {
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\u203A"
                    color: TC.text2
                    font.pixelSize: 24
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: chooser.chosen(row.index)
                }
            }
        }
    }
}
