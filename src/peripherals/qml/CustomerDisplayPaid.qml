import QtQuick
import QtQuick.Controls
import Brelvo.Peripherals

// Paid: the check, "Payment received", the amount and "Thank you". The
// message's caption is not shown.
Item {
    id: paid
    required property CustomerDisplayScreenState screenState

    objectName: "customerDisplayPaid"

    Column {
        anchors.centerIn: parent
        width: parent.width - 96
        spacing: 24

        DisplayCheckCircle {
            anchors.horizontalCenter: parent.horizontalCenter
        }
        Label {
            width: parent.width
            text: "Payment received"
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 56
            font.bold: true
            color: "#212121"
        }
        Label {
            width: parent.width
            visible: text !== ""
            text: paid.screenState.amountText
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 48
            color: "#212121"
        }
        Label {
            width: parent.width
            text: "Thank you"
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 32
            color: "#616161"
        }
    }
}
