import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.CartPanel

// "Order Placed Successfully!": the number and amount on the left, the
// print, e-Bill and Close controls on the right. Only Close leaves.
Rectangle {
    id: screen
    required property OrderSuccessController controller
    property string pendingReprint: ""

    objectName: "orderSuccessScreen"
    color: TC.page
    focus: true

    Component.onCompleted: screen.controller.start()
    // Back navigation is refused.
    Keys.onBackPressed: event => event.accepted = true
    Keys.onEscapePressed: event => event.accepted = true

    Connections {
        target: screen.controller
        function onReprintQuestion(kind: string, title: string, message: string) {
            screen.pendingReprint = kind
            reprintDialog.title = title
            reprintText.text = message
            reprintDialog.open()
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: Math.max(height, row.implicitHeight + 64)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        RowLayout {
            id: row
            width: parent.width - 96
            anchors.centerIn: parent
            spacing: 48

            ColumnLayout {
                Layout.fillWidth: true
                Layout.preferredWidth: 6
                spacing: 16

                Rectangle {
                    id: badge
                    Layout.alignment: Qt.AlignHCenter
                    width: 140
                    height: 140
                    radius: 70
                    color: "#1A2E7D32"
                    Label {
                        anchors.centerIn: parent
                        text: "\u2714"
                        font.pixelSize: 72
                        color: "#2E7D32"
                    }
                    NumberAnimation on scale {
                        from: 0
                        to: 1
                        duration: 800
                        easing.type: Easing.OutBack
                    }
                }
                Label {
                    objectName: "successTitle"
                    Layout.alignment: Qt.AlignHCenter
                    text: "Order Placed Successfully!"
                    font.pixelSize: 30
                    font.bold: true
                    color: TC.text1
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 12
                    text: "Order Number"
                    font.pixelSize: 15
                    color: TC.text2
                }
                Label {
                    objectName: "successOrderNumber"
                    Layout.alignment: Qt.AlignHCenter
                    text: screen.controller.orderNumberText
                    font.pixelSize: 34
                    font.bold: true
                    color: TC.text1
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Total Amount"
                    font.pixelSize: 15
                    color: TC.text2
                }
                Label {
                    objectName: "successTotal"
                    Layout.alignment: Qt.AlignHCenter
                    text: screen.controller.totalText
                    font.pixelSize: 34
                    font.bold: true
                    color: "#2E7D32"
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.preferredWidth: 4
                Layout.maximumWidth: 420
                spacing: 12

                component ActionButton: Button {
                    id: action
                    property string glyph: ""
                    property color tint: "#FF6F00"
                    Layout.fillWidth: true
                    implicitHeight: 56
                    font.pixelSize: 16
                    font.bold: true
                    contentItem: RowLayout {
                        spacing: 10
                        Item { Layout.fillWidth: true }
                        Label {
                            text: action.glyph
                            font.pixelSize: 18
                            color: action.tint
                        }
                        Label {
                            text: action.text
                            font: action.font
                            color: action.tint
                        }
                        Item { Layout.fillWidth: true }
                    }
                    background: Rectangle {
                        radius: 10
                        color: action.down ? Qt.lighter(action.tint, 1.8) : TC.card
                        border.color: action.tint
                        border.width: 1.5
                    }
                }

                ActionButton {
                    objectName: "printBothButton"
                    text: "Bill + KOT"
                    glyph: "\u{1F5A8}"
                    onClicked: screen.controller.pressBoth()
                }
                ActionButton {
                    objectName: "printKotButton"
                    text: screen.controller.kotPrinted ? "Reprint KOT" : "KOT"
                    glyph: screen.controller.kotPrinted ? "\u2714" : "\u{1F373}"
                    onClicked: screen.controller.pressKot()
                }
                ActionButton {
                    objectName: "printBillButton"
                    text: screen.controller.billPrinted ? "Reprint Bill" : "Bill"
                    glyph: screen.controller.billPrinted ? "\u2714" : "\u{1F9FE}"
                    onClicked: screen.controller.pressBill()
                }
                ActionButton {
                    objectName: "eBillButton"
                    visible: screen.controller.showEBill
                    text: "e-Bill"
                    glyph: "\u2709"
                    tint: "#1565C0"
                    onClicked: screen.controller.generateEBill()
                }
                ActionButton {
                    objectName: "closeButton"
                    text: "Close"
                    glyph: "\u2715"
                    tint: TC.text1
                    onClicked: screen.controller.close()
                }
            }
        }
    }

    Dialog {
        id: reprintDialog
        objectName: "reprintDialog"
        // Over the window, whose theme it takes.
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: 420
        background: PopupFrame {
            radius: 12
        }
        onRejected: screen.pendingReprint = ""
        Label {
            id: reprintText
            objectName: "reprintText"
            width: parent.width
            wrapMode: Text.Wrap
        }
        footer: RowLayout {
            spacing: 8
            Item {
                Layout.fillWidth: true
            }
            Button {
                objectName: "reprintCancel"
                Layout.bottomMargin: 12
                text: "Cancel"
                flat: true
                onClicked: reprintDialog.reject()
            }
            FilledButton {
                objectName: "reprintConfirm"
                Layout.rightMargin: 12
                Layout.bottomMargin: 12
                text: "Print"
                onClicked: reprintDialog.accept()
            }
        }
        onAccepted: {
            screen.controller.confirmReprint(screen.pendingReprint)
            screen.pendingReprint = ""
        }
    }
}
