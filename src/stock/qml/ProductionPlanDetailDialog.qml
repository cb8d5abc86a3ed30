pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell

// A plan as its card holds it: name, date and status, description, and
// each item with its kind and quantity; "Print KOT" while it can print.
Item {
    id: dialog
    property var plan: ({})
    property color accent: "#FF6F00"
    property bool printing: false
    signal print(int id)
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
            objectName: "detailScrim"
            anchors.fill: parent
            onClicked: dialog.close()
        }
    }
    Rectangle {
        objectName: "detailCard"
        anchors.centerIn: parent
        width: Math.min(480, dialog.width - 48)
        height: Math.min(content.implicitHeight + 40, dialog.height - 48)
        radius: 14
        color: TC.card
        MouseArea { anchors.fill: parent }
        ColumnLayout {
            id: content
            anchors.fill: parent
            anchors.margins: 20
            spacing: 8
            RowLayout {
                Layout.fillWidth: true
                Label {
                    objectName: "detailName"
                    Layout.fillWidth: true
                    text: dialog.plan.name ?? ""
                    color: TC.text1
                    font.pixelSize: 18
                    font.bold: true
                    wrapMode: Text.Wrap
                }
                ToolButton {
                    objectName: "detailClose"
                    text: "\u2715"
                    onClicked: dialog.close()
                }
            }
            Label {
                objectName: "detailDate"
                text: "Date: " + (dialog.plan.dateText ?? "") + " \u00B7 " + (dialog.plan.statusLabel ?? "")
                color: TC.text2
                font.pixelSize: 14
            }
            Label {
                objectName: "detailDescription"
                Layout.fillWidth: true
                visible: (dialog.plan.description ?? "") !== ""
                text: dialog.plan.description ?? ""
                color: TC.text2
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: 4
                height: 1
                color: TC.divider
            }
            Label {
                objectName: "detailItemsTitle"
                text: "Items (" + (dialog.plan.itemCount ?? 0) + ")"
                color: TC.text1
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
            Flickable {
                id: items
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredHeight: itemColumn.implicitHeight
                contentHeight: itemColumn.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                Column {
                    id: itemColumn
                    width: items.width
                    spacing: 6
                    Repeater {
                        model: dialog.plan.items ?? []
                        delegate: RowLayout {
                            id: itemRow
                            required property var modelData
                            required property int index
                            objectName: "detailItem:" + itemRow.index
                            width: itemColumn.width
                            spacing: 10
                            Rectangle {
                                Layout.preferredWidth: tag.implicitWidth + 14
                                Layout.preferredHeight: 22
                                radius: 6
                                color: Qt.rgba(itemRow.modelData.tagColour.r, itemRow.modelData.tagColour.g,
                                               itemRow.modelData.tagColour.b, 0.14)
                                Label {
                                    id: tag
                                    objectName: "itemTag"
                                    anchors.centerIn: parent
                                    text: itemRow.modelData.tag
                                    color: itemRow.modelData.tagColour
                                    font.pixelSize: 11
                                    font.weight: Font.DemiBold
                                }
                            }
                            Label {
                                objectName: "itemName"
                                Layout.fillWidth: true
                                text: itemRow.modelData.name
                                color: TC.text1
                                font.pixelSize: 14
                                elide: Text.ElideRight
                            }
                            Label {
                                objectName: "itemQuantity"
                                text: itemRow.modelData.quantity
                                color: TC.text1
                                font.pixelSize: 14
                                font.weight: Font.DemiBold
                            }
                        }
                    }
                }
            }
            ProductionPlanPrintButton {
                objectName: "detailPrint"
                Layout.alignment: Qt.AlignRight
                Layout.topMargin: 6
                visible: dialog.plan.printable === true
                accent: dialog.accent
                busy: dialog.printing
                onPressed: {
                    const id = dialog.plan.id
                    dialog.close()
                    dialog.print(id)
                }
            }
        }
    }
}
