import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell

// A yes-or-no question over the whole page; dismissing it counts as no.
Item {
    id: dialog
    property string title
    property string text
    property string noText
    property string yesText
    property color yesColor: "#FF6F00"
    property bool yesFilled: false
    property var onYes: null
    visible: false

    function ask(title, text, noText, yesText, yesColor, yesFilled, onYes) {
        dialog.title = title
        dialog.text = text
        dialog.noText = noText
        dialog.yesText = yesText
        dialog.yesColor = yesColor
        dialog.yesFilled = yesFilled
        dialog.onYes = onYes
        dialog.visible = true
    }
    // The question before a courier booking is cancelled.
    function askCancelBooking(onYes) {
        ask("Cancel Delivery",
            "Cancel this delivery on ShipRocket? You can book a new one (Normal or Quick) right after.",
            "No, Keep It", "Yes, Cancel", "#B00020", false, onYes)
    }
    function answer(yes) {
        const action = dialog.onYes
        dialog.visible = false
        dialog.onYes = null
        if (yes && typeof action === "function")
            action()
    }

    Rectangle {
        anchors.fill: parent
        color: "#66000000"
        MouseArea {
            anchors.fill: parent
            onClicked: dialog.answer(false)
        }
    }
    Rectangle {
        objectName: "questionCard"
        anchors.centerIn: parent
        width: Math.min(440, dialog.width - 48)
        height: content.implicitHeight + 40
        radius: 14
        color: TC.card
        MouseArea { anchors.fill: parent }
        ColumnLayout {
            id: content
            anchors.fill: parent
            anchors.margins: 20
            spacing: 14
            Label {
                objectName: "questionTitle"
                Layout.fillWidth: true
                text: dialog.title
                color: TC.text1
                font.pixelSize: 18
                font.bold: true
                wrapMode: Text.Wrap
            }
            Label {
                objectName: "questionText"
                Layout.fillWidth: true
                text: dialog.text
                color: TC.text2
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 10
                DeliveryTextButton {
                    objectName: "questionNo"
                    text: dialog.noText
                    outlined: false
                    onClicked: dialog.answer(false)
                }
                Button {
                    id: yesButton
                    objectName: "questionYes"
                    text: dialog.yesText
                    onClicked: dialog.answer(true)
                    contentItem: Label {
                        text: yesButton.text
                        color: dialog.yesFilled ? "white" : dialog.yesColor
                        font.pixelSize: 14
                        font.bold: true
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle {
                        implicitWidth: 110
                        implicitHeight: 38
                        radius: 8
                        color: dialog.yesFilled ? dialog.yesColor : "transparent"
                    }
                }
            }
        }
    }
}
