import QtQuick
import QtQuick.Controls
import Brelvo.Peripherals

// After the sale: the check, the thanks, the order number and the amount.
Item {
    id: thanks
    required property CustomerDisplayScreenState screenState

    objectName: "customerDisplayThanks"

    Column {
        anchors.centerIn: parent
        width: parent.width - 96
        spacing: 24

        DisplayCheckCircle {
            anchors.horizontalCenter: parent.horizontalCenter
        }
        Label {
            width: parent.width
            text: "Thank you for your order!"
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            font.pixelSize: 56
            font.bold: true
            color: "#212121"
        }
        Label {
            objectName: "customerDisplayThanksOrder"
            width: parent.width
            visible: thanks.screenState.orderNumber !== ""
            text: "Order No. " + thanks.screenState.orderNumber
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 36
            color: "#424242"
        }
        Label {
            width: parent.width
            visible: text !== ""
            text: thanks.screenState.amountText
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 40
            color: "#616161"
        }
    }
}
