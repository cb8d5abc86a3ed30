import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.CallerId

// "Order in progress": hold the order in the cart and start one for the
// caller, or keep it. Dismissing it keeps the order.
Popup {
    id: question
    required property CallerIdService service
    property string text: ""
    property bool answered: false

    objectName: "holdOrderQuestion"
    parent: Overlay.overlay
    modal: true
    dim: true
    anchors.centerIn: parent
    width: Math.min(440, parent ? parent.width - 32 : 440)
    padding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: PopupFrame {
        radius: 16
    }

    function answer(yes) {
        if (question.answered)
            return
        question.answered = true
        question.close()
        question.service.answerHold(yes)
    }
    onClosed: answer(false)

    contentItem: ColumnLayout {
        spacing: 12
        Text {
            text: "Order in progress"
            color: TC.text1
            font.pixelSize: 18
            font.bold: true
        }
        Text {
            objectName: "holdQuestionText"
            Layout.fillWidth: true
            text: question.text
            color: TC.text2
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 8
            spacing: 8
            Item { Layout.fillWidth: true }
            CallerIdButton {
                objectName: "holdKeep"
                text: "Keep current order"
                onClicked: question.answer(false)
            }
            CallerIdButton {
                objectName: "holdYes"
                text: "Hold it & start new order"
                filled: true
                onClicked: question.answer(true)
            }
        }
    }
}
