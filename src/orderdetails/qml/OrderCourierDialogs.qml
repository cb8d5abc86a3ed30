import QtQuick
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.OrderDetails
import Brelvo.Orders as Orders

// The courier cards' questions: a delivery speed other than the customer's,
// and cancelling a booked delivery.
Item {
    id: dialogs
    property OrderCourierCard courier: null
    readonly property bool speedOpen: dialogs.courier !== null && dialogs.courier.speedQuestion !== ""
    readonly property bool cancelOpen: dialogs.courier !== null && dialogs.courier.cancelAsked

    OrderShade {
        host: dialogs
        open: dialogs.speedOpen
        onDismissed: dialogs.courier.dismissSpeedChange()
        OrderDialogFrame {
            objectName: "speedDialog"
            width: 440
            title: "Change delivery speed?"
            closable: false
            Text {
                objectName: "speedQuestion"
                Layout.fillWidth: true
                text: dialogs.courier ? dialogs.courier.speedQuestion : ""
                color: TC.text1
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 8
                Orders.OrderCourierButton {
                    objectName: "speedGoBack"
                    text: "Go back"
                    tone: "#616161"
                    onClicked: dialogs.courier.dismissSpeedChange()
                }
                Orders.OrderCourierButton {
                    objectName: "speedConfirm"
                    text: "Confirm & Book"
                    filled: true
                    onClicked: dialogs.courier.confirmSpeedChange()
                }
            }
        }
    }
    OrderShade {
        host: dialogs
        open: dialogs.cancelOpen
        onDismissed: dialogs.courier.answerCancel(false)
        OrderDialogFrame {
            objectName: "cancelDeliveryDialog"
            width: 420
            title: "Cancel Delivery"
            closable: false
            Text {
                Layout.fillWidth: true
                text: "Cancel this delivery on ShipRocket? You can book a new one (Normal or Quick) right after."
                color: TC.text1
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 8
                Orders.OrderCourierButton {
                    objectName: "keepDelivery"
                    text: "No, Keep It"
                    tone: "#616161"
                    onClicked: dialogs.courier.answerCancel(false)
                }
                Orders.OrderCourierButton {
                    objectName: "confirmCancelDelivery"
                    text: "Yes, Cancel"
                    tone: "#E53935"
                    filled: true
                    onClicked: dialogs.courier.answerCancel(true)
                }
            }
        }
    }
}
