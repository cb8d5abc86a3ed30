pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Feeds

// The feed's KOTs that did not print, above the incoming orders: each stays
// until staff reprint it or dismiss it. A long list scrolls, so the orders
// below keep their room.
Rectangle {
    id: section
    objectName: "failedKots"
    required property FailedKotList kots
    property real maximumHeight: 280

    visible: kots !== null && kots.count > 0
    implicitHeight: visible ? Math.min(title.implicitHeight + rows.implicitHeight + 28, maximumHeight) : 0
    color: TC.card

    Label {
        id: title
        x: 12
        y: 10
        text: "\u26A0 KOTs not printed"
        color: "#F44336"
        font.pixelSize: 15
        font.bold: true
    }
    Flickable {
        anchors.top: title.bottom
        anchors.topMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.bottomMargin: 10
        contentHeight: rows.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: rows
            width: parent.width
            spacing: 8
            Repeater {
                // Kept by ticket: one arriving, reprinting or leaving remakes
                // no other row.
                model: KeyedRowsModel {
                    rows: section.kots ? section.kots.entries : []
                }
                delegate: RowLayout {
                    id: kot
                    required property var row
                    objectName: "failedKot:" + kot.row.id
                    Layout.fillWidth: true
                    spacing: 8
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            Layout.fillWidth: true
                            text: "Order #" + kot.row.orderNo + " \u00B7 " + kot.row.kitchen
                                + " \u00B7 " + kot.row.time
                            color: TC.text1
                            font.pixelSize: 14
                            font.bold: true
                            elide: Text.ElideRight
                        }
                        Label {
                            Layout.fillWidth: true
                            text: kot.row.reason
                            color: TC.text2
                            font.pixelSize: 12
                            wrapMode: Text.Wrap
                        }
                    }
                    Button {
                        objectName: "reprintKot"
                        text: "Reprint"
                        enabled: kot.row.canReprint && !kot.row.busy
                        onClicked: section.kots.reprint(kot.row.id)
                    }
                    Button {
                        objectName: "dismissKot"
                        text: "Dismiss"
                        flat: true
                        enabled: !kot.row.busy
                        onClicked: section.kots.dismiss(kot.row.id)
                    }
                }
            }
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: TC.divider
    }
}
