pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brelvo.Shell

// "Payment Queued": a payment of the order waits in the queue and the
// cashier pressed another method. The screen that owns it sets the question
// (open, text, withdrawLabel, answer()); closing it answers nothing.
// Several screens show the one question of a controller: each shows it only
// while its host is on screen, and a host hidden or gone ends the question.
Popup {
    id: popup
    property var choice: null
    property Item host: null

    objectName: "queuedChoice"
    anchors.centerIn: parent
    modal: true
    width: 420
    padding: 20
    visible: popup.choice !== null && popup.choice.open && popup.host !== null && popup.host.visible
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: {
        if (popup.choice && popup.choice.open)
            popup.choice.answer("")
    }
    background: PopupFrame {
        radius: 16
    }

    Column {
        width: parent.width
        spacing: 12
        Label {
            width: parent.width
            text: "Payment Queued"
            color: TC.text1
            font.pixelSize: 18
            font.bold: true
        }
        Label {
            objectName: "queuedChoiceText"
            width: parent.width
            text: popup.choice ? popup.choice.text : ""
            color: TC.text2
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
        // Drawn by the buttons themselves: the software renderer leaves the
        // Material ones as bare words.
        FilledButton {
            objectName: "queuedChoice:keep"
            width: parent.width
            fill: "#FF6F00"
            outlined: true
            text: "Keep Queued Payment"
            onClicked: popup.choice.answer("keep")
        }
        FilledButton {
            objectName: "queuedChoice:withdraw"
            width: parent.width
            fill: "#FF6F00"
            text: popup.choice ? popup.choice.withdrawLabel : ""
            onClicked: popup.choice.answer("withdraw")
        }
        FilledButton {
            objectName: "queuedChoice:cancel"
            width: parent.width
            fill: TC.text2
            outlined: true
            text: "Cancel"
            onClicked: popup.choice.answer("")
        }
    }
}
