import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.Peripherals

// The scale's "Connection Error" dialog: opens whenever the scale reports a
// failure the user should see; OK or a tap outside closes it.
Dialog {
    id: dialog
    required property ScaleController controller

    objectName: "scaleErrorDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(460, (parent ? parent.width : 500) - 40)
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    visible: dialog.controller.errorDialogMessage.length > 0
    onClosed: dialog.controller.dismissErrorDialog()
    padding: 20
    background: PopupFrame {
        radius: 12
    }

    header: RowLayout {
        spacing: 10
        Item { implicitWidth: 12 }
        Label {
            text: "\u26A0"
            font.pixelSize: 22
            color: "#D32F2F"
        }
        Label {
            Layout.fillWidth: true
            Layout.topMargin: 16
            Layout.bottomMargin: 8
            text: "Connection Error"
            font.pixelSize: 18
            font.weight: Font.DemiBold
            color: TC.text1
        }
    }
    contentItem: Label {
        objectName: "scaleErrorMessage"
        text: dialog.controller.errorDialogMessage.trim()
        wrapMode: Text.WordWrap
        color: TC.text1
        font.pixelSize: 14
    }
    footer: Item {
        implicitHeight: 52
        Button {
            objectName: "scaleErrorOk"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: "OK"
            flat: true
            onClicked: dialog.close()
        }
    }
}
