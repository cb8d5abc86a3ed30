import QtQuick
import QtQuick.Controls
import Brelvo.Peripherals
import Brelvo.Shell

// The payment: the amount, the QR code (or a ready-made QR image), the
// caption, the hint, the order number and the gateway line.
Item {
    id: payment
    required property CustomerDisplayScreenState screenState

    objectName: "customerDisplayPayment"

    Column {
        anchors.centerIn: parent
        width: parent.width - 96
        spacing: 12

        Label {
            objectName: "customerDisplayPaymentAmount"
            width: parent.width
            height: 90
            visible: text !== ""
            text: payment.screenState.amountText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 24
            font.pixelSize: 72
            font.bold: true
            color: "#212121"
        }
        Item {
            objectName: "customerDisplayQrSquare"
            anchors.horizontalCenter: parent.horizontalCenter
            width: payment.screenState.qrSide
            height: payment.screenState.qrSide

            QrCodeItem {
                objectName: "customerDisplayQrCode"
                anchors.fill: parent
                visible: text !== ""
                text: payment.screenState.qrData
            }
            // A "data:" address is decoded here, never fetched.
            DataImageItem {
                objectName: "customerDisplayQrInline"
                anchors.fill: parent
                visible: payment.screenState.qrImageInline
                address: payment.screenState.qrImageInline ? payment.screenState.qrImage : ""
            }
            Image {
                objectName: "customerDisplayQrImage"
                anchors.fill: parent
                visible: payment.screenState.qrImage !== "" && !payment.screenState.qrImageInline
                source: visible ? Pictures.source(payment.screenState.qrImage) : ""
                fillMode: Image.PreserveAspectFit
                smooth: false
            }
        }
        Label {
            objectName: "customerDisplayCaption"
            width: parent.width
            text: payment.screenState.paymentCaption
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 36
            font.bold: true
            color: "#212121"
        }
        Label {
            width: parent.width
            visible: text !== ""
            text: payment.screenState.hint
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            font.pixelSize: 22
            color: "#424242"
        }
        Label {
            width: parent.width
            visible: payment.screenState.orderNumber !== ""
            text: "Order " + payment.screenState.orderNumber
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 18
            color: "#757575"
        }
        Row {
            objectName: "customerDisplayGateway"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: payment.screenState.gatewayText !== ""
            spacing: 10

            // A wordmark's box: the logo is decoded to fit it.
            Picture {
                objectName: "customerDisplayGatewayLogo"
                anchors.verticalCenter: parent.verticalCenter
                visible: payment.screenState.gatewayLogo !== ""
                address: payment.screenState.gatewayLogo
                width: 176
                height: 44
                fillMode: Image.PreserveAspectFit
            }
            // A padlock: shackle over body.
            Item {
                objectName: "customerDisplayGatewayLock"
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 20
                Rectangle {
                    x: 3
                    width: 10
                    height: 14
                    radius: 5
                    color: "transparent"
                    border.width: 2
                    border.color: "#616161"
                }
                Rectangle {
                    y: 8
                    width: 16
                    height: 12
                    radius: 2
                    color: "#616161"
                }
            }
            Label {
                objectName: "customerDisplayGatewayText"
                anchors.verticalCenter: parent.verticalCenter
                text: payment.screenState.gatewayText
                font.pixelSize: 18
                color: "#616161"
            }
        }
    }
}
