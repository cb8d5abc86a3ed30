pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell

// "Update Status": one tile per next status of the plan, tinted with the
// target status's colour. A tile closes the dialog and is carried out at
// once, without a confirmation; a tap outside closes it without a change.
Item {
    id: dialog
    property var plan: ({})
    signal chosen(int id, string status)
    visible: false

    function open(plan) {
        dialog.plan = plan
        dialog.visible = true
    }
    function close() {
        dialog.visible = false
    }

    Rectangle {
        anchors.fill: parent
        color: "#66000000"
        MouseArea {
            objectName: "statusScrim"
            anchors.fill: parent
            onClicked: dialog.close()
        }
    }
    Rectangle {
        objectName: "statusCard"
        anchors.centerIn: parent
        width: Math.min(380, dialog.width - 48)
        height: content.implicitHeight + 40
        radius: 14
        color: TC.card
        MouseArea { anchors.fill: parent }
        ColumnLayout {
            id: content
            anchors.fill: parent
            anchors.margins: 20
            spacing: 10
            Label {
                objectName: "statusDialogTitle"
                text: "Update Status"
                color: TC.text1
                font.pixelSize: 18
                font.bold: true
            }
            Label {
                objectName: "statusDialogPlan"
                Layout.fillWidth: true
                text: dialog.plan.name ?? ""
                color: TC.text2
                font.pixelSize: 14
                elide: Text.ElideRight
            }
            Repeater {
                model: dialog.plan.nextStatuses ?? []
                delegate: Rectangle {
                    id: tile
                    required property var modelData
                    objectName: "next:" + tile.modelData.status
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    height: 52
                    radius: 10
                    color: Qt.rgba(tile.modelData.colour.r, tile.modelData.colour.g, tile.modelData.colour.b, 0.1)
                    border.color: Qt.rgba(tile.modelData.colour.r, tile.modelData.colour.g, tile.modelData.colour.b, 0.35)
                    border.width: 1
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        spacing: 12
                        Rectangle {
                            Layout.preferredWidth: 32
                            Layout.preferredHeight: 32
                            radius: 8
                            color: Qt.rgba(tile.modelData.colour.r, tile.modelData.colour.g, tile.modelData.colour.b, 0.18)
                            Label {
                                anchors.centerIn: parent
                                text: tile.modelData.icon
                                color: tile.modelData.colour
                                font.pixelSize: 16
                            }
                        }
                        Label {
                            objectName: "nextLabel"
                            Layout.fillWidth: true
                            text: tile.modelData.label
                            color: tile.modelData.colour
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: {
                            const id = dialog.plan.id
                            dialog.close()
                            dialog.chosen(id, tile.modelData.status)
                        }
                    }
                }
            }
        }
    }
}
