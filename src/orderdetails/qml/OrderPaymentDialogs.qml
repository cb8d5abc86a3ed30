pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.CartPanel
import Brelvo.OrderDetails

// The dialogs of the page's payment and bill actions: the choice of how to
// pay, the change of method, the split and the payment link of the payment
// subsystem, the refund question and the e-bill's progress.
Item {
    id: dialogs
    required property OrderPaymentSection payments
    required property OrderBillActions bills
    readonly property real dialogWidth: Math.max(360, (dialogs.Window.window ? dialogs.Window.window.width : 1280) * 0.3)

    component Choice: Button {
        id: choice
        property string glyph
        Layout.fillWidth: true
        implicitHeight: 52
        topInset: 0
        bottomInset: 0
        font.capitalization: Font.MixedCase
        font.weight: Font.DemiBold
        font.pixelSize: 15
        contentItem: Row {
            spacing: 12
            leftPadding: 8
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: choice.glyph
                font.pixelSize: 20
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: choice.text
                font: choice.font
                color: TC.text1
            }
        }
        background: Rectangle {
            radius: 10
            color: choice.down ? TC.chip : TC.surface
            border.color: TC.border
        }
    }

    OrderShade {
        host: dialogs
        objectName: "methodPickerShade"
        open: dialogs.payments.methodPickerOpen
        onDismissed: dialogs.payments.closeMethodPicker()
        OrderDialogFrame {
            objectName: "methodPicker"
            width: dialogs.dialogWidth
            title: "Select Payment Method"
            onCloseRequested: dialogs.payments.closeMethodPicker()
            Choice {
                objectName: "methodChoice:By Cash"
                text: "By Cash"
                glyph: "\u{1F4B5}"
                onClicked: dialogs.payments.choose("cash")
            }
            Choice {
                objectName: "methodChoice:By Online"
                text: "By Online"
                glyph: "\u{1F310}"
                onClicked: dialogs.payments.choose("online")
            }
            Choice {
                objectName: "methodChoice:By Card"
                text: "By Card"
                glyph: "\u{1F4B3}"
                onClicked: dialogs.payments.choose("card")
            }
            Choice {
                objectName: "methodChoice:Split Payment"
                text: "Split Payment"
                glyph: "\u2702"
                onClicked: dialogs.payments.choose("split")
            }
        }
    }

    OrderShade {
        host: dialogs
        objectName: "changeMethodShade"
        open: dialogs.payments.changeDialogOpen
        onDismissed: dialogs.payments.closeChangeMethod()
        OrderDialogFrame {
            objectName: "changeMethodDialog"
            width: dialogs.dialogWidth
            title: "Change Payment Method"
            onCloseRequested: dialogs.payments.closeChangeMethod()
            Repeater {
                model: dialogs.payments.changeOptions
                delegate: Rectangle {
                    id: option
                    required property var modelData
                    readonly property bool chosen: dialogs.payments.changeSelection === option.modelData.code
                    objectName: "methodOption:" + option.modelData.code
                    Layout.fillWidth: true
                    implicitHeight: 52
                    radius: 10
                    color: option.chosen ? Qt.rgba(1, 0.435, 0, 0.08) : TC.surface
                    border.color: option.chosen ? "#FF6F00" : TC.border
                    border.width: option.chosen ? 2 : 1
                    Row {
                        x: 14
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 12
                        Text {
                            text: option.modelData.icon
                            font.pixelSize: 20
                        }
                        Text {
                            text: option.modelData.label
                            color: option.chosen ? "#FF6F00" : TC.text1
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                        }
                    }
                    Text {
                        objectName: "optionCheck"
                        visible: option.chosen
                        anchors.right: parent.right
                        anchors.rightMargin: 14
                        anchors.verticalCenter: parent.verticalCenter
                        text: "\u2714"
                        color: "#FF6F00"
                        font.pixelSize: 16
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: dialogs.payments.selectMethod(option.modelData.code)
                    }
                }
            }
            Button {
                id: confirmChange
                objectName: "changeConfirm"
                Layout.fillWidth: true
                Layout.topMargin: 6
                implicitHeight: 46
                text: "Confirm"
                font.capitalization: Font.MixedCase
                font.weight: Font.DemiBold
                contentItem: Text {
                    text: confirmChange.text
                    font: confirmChange.font
                    color: "white"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    radius: 10
                    color: "#FF6F00"
                }
                onClicked: dialogs.payments.confirmChangeMethod()
            }
        }
    }

    OrderShade {
        host: dialogs
        objectName: "splitShade"
        open: dialogs.payments.splitOpen
        dismissable: false
        Repeater {
            model: dialogs.payments.splitDialog ? [dialogs.payments.splitDialog] : []
            delegate: SplitPaymentDialog {
                required property var modelData
                controller: modelData
            }
        }
    }

    OrderShade {
        host: dialogs
        objectName: "linkShade"
        open: dialogs.payments.linkOpen
        dismissable: false
        Repeater {
            model: dialogs.payments.linkDialog ? [dialogs.payments.linkDialog] : []
            delegate: PaymentLinkDialog {
                required property var modelData
                controller: modelData
            }
        }
    }

    OrderShade {
        host: dialogs
        objectName: "queuedChoiceShade"
        open: dialogs.payments.queuedChoiceOpen
        onDismissed: dialogs.payments.answerQueuedChoice("")
        OrderDialogFrame {
            objectName: "queuedChoice"
            width: 440
            title: "Payment Queued"
            onCloseRequested: dialogs.payments.answerQueuedChoice("")
            Text {
                Layout.fillWidth: true
                text: dialogs.payments.queuedChoiceText
                color: TC.text2
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
            Choice {
                objectName: "queuedChoice:keep"
                text: "Keep Queued Payment"
                glyph: "\u23F3"
                onClicked: dialogs.payments.answerQueuedChoice("keep")
            }
            Choice {
                objectName: "queuedChoice:withdraw"
                text: dialogs.payments.queuedChoiceWithdrawLabel
                glyph: "\u21A9"
                onClicked: dialogs.payments.answerQueuedChoice("withdraw")
            }
        }
    }

    OrderShade {
        host: dialogs
        objectName: "refundShade"
        open: dialogs.bills.refundConfirmOpen
        onDismissed: dialogs.bills.answerRefund(false)
        OrderDialogFrame {
            objectName: "refundConfirm"
            width: 440
            title: "Process Refund"
            closable: false
            Text {
                Layout.fillWidth: true
                text: "Are you sure you want to process a refund for this cancelled order? This action cannot be undone."
                color: TC.text2
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 8
                Button {
                    objectName: "refundNo"
                    text: "No"
                    flat: true
                    font.capitalization: Font.MixedCase
                    onClicked: dialogs.bills.answerRefund(false)
                }
                Button {
                    id: refundYes
                    objectName: "refundYes"
                    text: "Yes, Refund"
                    font.capitalization: Font.MixedCase
                    font.weight: Font.DemiBold
                    contentItem: Text {
                        text: refundYes.text
                        font: refundYes.font
                        color: "white"
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle {
                        implicitWidth: 110
                        implicitHeight: 40
                        radius: 8
                        color: "#1E88E5"
                    }
                    onClicked: dialogs.bills.answerRefund(true)
                }
            }
        }
    }

    OrderShade {
        host: dialogs
        objectName: "billProgress"
        open: dialogs.bills.sendingBill
        dismissable: false
        Rectangle {
            width: 96
            height: 96
            radius: 14
            color: TC.card
            BusyIndicator {
                anchors.centerIn: parent
                running: dialogs.bills.sendingBill
            }
        }
    }
}
