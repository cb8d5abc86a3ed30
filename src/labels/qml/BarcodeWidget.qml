pragma ComponentBehavior: Bound

import QtQuick

// A decorative barcode: guard bars, 25 bars of fixed widths spread over
// the box and guard bars again, with sample digits under it when asked.
// It encodes nothing.
Column {
    id: barcode
    property real barHeight: 40
    property bool showDigits: false

    readonly property var widths: [3, 1, 2, 1, 3, 2, 1, 3, 1, 2, 3, 1, 2, 1, 3, 1, 2, 3, 1, 2, 1, 3, 2, 1, 3]
    readonly property var guard: [2, 1, 2]

    spacing: 2

    Rectangle {
        id: box
        objectName: "barcodeBox"
        width: barcode.width
        height: barcode.barHeight
        radius: 4
        color: "white"
        border.color: "#BDBDBD"
        border.width: 1

        Item {
            id: bars
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            anchors.topMargin: 8
            anchors.bottomMargin: 8

            readonly property real guardWidth: 2 + 1 + 1 + 1 + 2
            readonly property real middleLeft: guardWidth + 4
            readonly property real middleWidth: Math.max(0, width - 2 * (guardWidth + 4))
            readonly property real barsTotal: barcode.widths.reduce((a, b) => a + b, 0)
            readonly property real gap: Math.max(0, (middleWidth - barsTotal) / 24)

            Row {
                spacing: 1
                Repeater {
                    model: barcode.guard
                    delegate: Rectangle {
                        required property int modelData
                        width: modelData
                        height: bars.height
                        color: "black"
                    }
                }
            }
            Repeater {
                model: barcode.widths.length
                delegate: Rectangle {
                    required property int index
                    x: bars.middleLeft + index * bars.gap + barcode.widths.slice(0, index).reduce((a, b) => a + b, 0)
                    width: barcode.widths[index]
                    height: bars.height
                    color: "black"
                }
            }
            Row {
                anchors.right: parent.right
                spacing: 1
                Repeater {
                    model: barcode.guard
                    delegate: Rectangle {
                        required property int modelData
                        width: modelData
                        height: bars.height
                        color: "black"
                    }
                }
            }
        }
    }

    Text {
        visible: barcode.showDigits
        anchors.horizontalCenter: parent.horizontalCenter
        text: "123456789012"
        color: "black"
        font.family: "monospace"
        font.pixelSize: 9
        font.letterSpacing: 1.5
    }
}
