pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brelvo.Shell

// "Record Payment": the table's total and the four ways to pay it. Tapping
// outside closes it without recording anything.
Popup {
    id: dialog
    // title and total texts of the table.
    property var info: ({})
    signal chosen(string method)

    objectName: "tablePaymentDialog"
    anchors.centerIn: parent
    modal: true
    width: 380
    padding: 20
    background: PopupFrame {
        radius: 16
    }

    Column {
        width: parent.width
        spacing: 10
        Label {
            objectName: "paymentDialogTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: dialog.info.title || ""
            color: TC.text1
            font.pixelSize: 18
            font.bold: true
            wrapMode: Text.Wrap
        }
        Label {
            objectName: "paymentDialogTotal"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: dialog.info.total || ""
            color: TC.text2
            font.pixelSize: 15
        }
        Item {
            width: 1
            height: 4
        }
        Repeater {
            model: [
                { label: "Cash", colour: "#43A047", tint: "#1A43A047", glyph: "\u{1F4B5}", method: "CASH" },
                { label: "Card", colour: "#FF6F00", tint: "#1AFF6F00", glyph: "\u{1F4B3}", method: "CARD" },
                { label: "Online", colour: "#3F51B5", tint: "#1A3F51B5", glyph: "\u{1F310}", method: "ONLINE" },
                { label: "Split Payment", colour: "#00897B", tint: "#1A00897B", glyph: "\u2797", method: "SPLIT" }
            ]
            delegate: Rectangle {
                id: option
                required property var modelData
                objectName: "payOption_" + modelData.method
                width: parent.width
                height: 50
                radius: 10
                color: modelData.tint
                border.color: modelData.colour
                border.width: 1
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 16
                    spacing: 12
                    Label {
                        text: option.modelData.glyph
                        font.pixelSize: 18
                        color: option.modelData.colour
                    }
                    Label {
                        text: option.modelData.label
                        font.pixelSize: 16
                        font.bold: true
                        color: option.modelData.colour
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: dialog.chosen(option.modelData.method)
                }
            }
        }
    }
}
