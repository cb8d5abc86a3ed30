pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.OrderDetails

// "Print History": the order's prints on this terminal, counted and listed
// newest first, on a panel at the right edge.
Popup {
    id: panel
    required property OrderDetailsPage page
    objectName: "printLogPanel"
    parent: Overlay.overlay
    x: parent ? parent.width - width : 0
    y: 0
    width: parent ? Math.min(450, parent.width - 100) : 450
    height: parent ? parent.height : 600
    padding: 0
    modal: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape

    background: PopupFrame { radius: 0 }

    readonly property var counts: panel.page.printCounts

    // Kept by record: an order reloaded while the panel is open (a feed
    // message, a sync) adds the new prints and remakes no other row.
    KeyedRowsModel {
        id: printRows
        rows: panel.page.printItems
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 16
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 12
            Layout.topMargin: 20
            spacing: 12
            Text {
                text: "\u2630"
                color: "#FF6F00"
                font.pixelSize: 22
            }
            ColumnLayout {
                spacing: 2
                Text {
                    text: "Print History"
                    color: TC.text1
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                }
                Text {
                    objectName: "printLogOrder"
                    text: "Order #" + panel.page.printSerial
                    color: TC.text2
                    font.pixelSize: 13
                }
            }
            Item { Layout.fillWidth: true }
            ToolButton {
                objectName: "printLogClose"
                text: "\u2715"
                onClicked: panel.close()
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            spacing: 10
            StatCard {
                objectName: "stat:KOT Prints"
                tone: "#FB8C00"
                count: panel.counts.kot
                icon: "\u{1F3AB}"
                label: "KOT Prints"
            }
            StatCard {
                objectName: "stat:Receipt Prints"
                tone: "#FF6F00"
                count: panel.counts.receipt
                icon: "\u{1F9FE}"
                label: "Receipt Prints"
            }
            StatCard {
                objectName: "stat:Total"
                tone: "#757575"
                count: panel.counts.total
                icon: "\u{1F5A8}"
                label: "Total"
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            ColumnLayout {
                objectName: "printLogEmpty"
                visible: printRows.count === 0
                anchors.centerIn: parent
                spacing: 12
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    text: "\u{1F5A8}"
                    opacity: 0.4
                    font.pixelSize: 48
                }
                Text {
                    text: "No print records yet"
                    color: TC.text2
                    font.pixelSize: 15
                }
            }
            ListView {
                objectName: "printLogList"
                visible: printRows.count > 0
                anchors.fill: parent
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                anchors.bottomMargin: 20
                clip: true
                spacing: 12
                model: printRows
                ScrollBar.vertical: ScrollBar {}
                delegate: Rectangle {
                    id: record
                    required property var row
                    required property int index
                    objectName: "printRecord:" + record.index
                    width: ListView.view.width
                    implicitHeight: recordBody.implicitHeight + 24
                    radius: 10
                    color: TC.card
                    border.color: record.row.success ? "#43A047" : "#E53935"
                    RowLayout {
                        id: recordBody
                        x: 12
                        y: 12
                        width: parent.width - 24
                        spacing: 12
                        Rectangle {
                            Layout.alignment: Qt.AlignTop
                            readonly property color tone: record.row.kot ? "#FB8C00" : "#1E88E5"
                            width: 36
                            height: 36
                            radius: 8
                            color: Qt.rgba(tone.r, tone.g, tone.b, 0.12)
                            Text {
                                anchors.centerIn: parent
                                text: record.row.kot ? "\u{1F3AB}" : "\u{1F9FE}"
                                font.pixelSize: 16
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 4
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 6
                                Text {
                                    objectName: "recordLabel"
                                    text: record.row.label
                                    color: TC.text1
                                    font.pixelSize: 14
                                    font.weight: Font.DemiBold
                                }
                                Text {
                                    objectName: "kotNumber"
                                    visible: record.row.kotNumber !== ""
                                    text: record.row.kotNumber
                                    color: TC.text2
                                    font.pixelSize: 13
                                }
                                Rectangle {
                                    objectName: "reprintTag"
                                    visible: record.row.reprint
                                    implicitWidth: reprintText.implicitWidth + 10
                                    implicitHeight: reprintText.implicitHeight + 4
                                    radius: 4
                                    color: Qt.rgba(0.984, 0.549, 0, 0.15)
                                    Text {
                                        id: reprintText
                                        anchors.centerIn: parent
                                        text: "REPRINT"
                                        color: "#FB8C00"
                                        font.pixelSize: 10
                                        font.bold: true
                                    }
                                }
                                Item { Layout.fillWidth: true }
                                Text {
                                    objectName: "statusMark"
                                    text: record.row.success ? "\u2714" : "\u2716"
                                    color: record.row.success ? "#43A047" : "#E53935"
                                    font.pixelSize: 15
                                }
                            }
                            Row {
                                spacing: 10
                                Text {
                                    objectName: "recordTime"
                                    text: "\u{1F552} " + record.row.time
                                    color: "#9E9E9E"
                                    font.pixelSize: 11
                                }
                                Text {
                                    visible: record.row.by !== ""
                                    text: "\u{1F464} " + record.row.by
                                    color: "#9E9E9E"
                                    font.pixelSize: 11
                                }
                                Text {
                                    visible: record.row.device !== ""
                                    text: "\u{1F4BB} " + record.row.device
                                    color: "#9E9E9E"
                                    font.pixelSize: 11
                                }
                            }
                            Text {
                                objectName: "recordError"
                                visible: record.row.error !== undefined
                                Layout.fillWidth: true
                                text: record.row.error !== undefined ? record.row.error : ""
                                color: "#E53935"
                                font.pixelSize: 11
                                font.italic: true
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                        }
                    }
                }
            }
        }
    }

    component StatCard: Rectangle {
        id: stat
        property color tone
        property int count
        property string icon
        property string label
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Layout.preferredHeight: 96
        Layout.alignment: Qt.AlignTop
        radius: 10
        color: Qt.rgba(stat.tone.r, stat.tone.g, stat.tone.b, 0.1)
        border.color: Qt.rgba(stat.tone.r, stat.tone.g, stat.tone.b, 0.3)
        Column {
            id: statBody
            anchors.centerIn: parent
            spacing: 2
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: stat.icon
                color: stat.tone
                font.pixelSize: 18
            }
            Text {
                objectName: "count"
                anchors.horizontalCenter: parent.horizontalCenter
                text: stat.count
                color: stat.tone
                font.pixelSize: 22
                font.bold: true
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: stat.label
                color: "#9E9E9E"
                font.pixelSize: 11
            }
        }
    }
}
