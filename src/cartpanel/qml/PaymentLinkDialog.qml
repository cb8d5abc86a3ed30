pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.CartPanel

// The payment link dialog's content: the amount, the UPI QR or payment
// link code, sharing, and the ways out. Shown inside a modal popup.
Rectangle {
    id: dialog
    required property PaymentLinkController controller

    objectName: "paymentLinkDialog"
    implicitWidth: 440
    implicitHeight: content.implicitHeight + 40
    radius: 12
    color: TC.card

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            Label {
                text: "\u{25A6}"
                font.pixelSize: 18
                color: "#3949AB"
            }
            Label {
                objectName: "linkTitle"
                Layout.fillWidth: true
                text: dialog.controller.title
                font.pixelSize: 17
                font.bold: true
                elide: Text.ElideRight
            }
            ToolButton {
                objectName: "linkClose"
                text: "\u{2715}"
                onClicked: dialog.controller.closeButton()
            }
        }
        Label {
            objectName: "linkAmount"
            Layout.alignment: Qt.AlignHCenter
            text: dialog.controller.amountText
            font.pixelSize: 28
            font.bold: true
            color: TC.text1
        }
        TabBar {
            Layout.fillWidth: true
            visible: dialog.controller.upiQrOffered && !dialog.controller.paid
            currentIndex: dialog.controller.method === "upiQr" ? 0 : 1
            TabButton {
                text: "UPI QR"
                onClicked: dialog.controller.select("upiQr")
            }
            TabButton {
                text: "Payment link"
                onClicked: dialog.controller.select("link")
            }
        }
        // The code area.
        Item {
            Layout.fillWidth: true
            implicitHeight: 280
            BusyIndicator {
                anchors.centerIn: parent
                running: dialog.controller.loading
                visible: running
            }
            Label {
                objectName: "linkError"
                anchors.fill: parent
                visible: !dialog.controller.loading && dialog.controller.errorText !== ""
                text: dialog.controller.errorText
                color: "#C62828"
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 14
            }
            Column {
                anchors.centerIn: parent
                spacing: 8
                visible: !dialog.controller.loading && dialog.controller.errorText === "" && dialog.controller.paid
                Label {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "\u{2714}"
                    font.pixelSize: 72
                    color: "#2E7D32"
                }
                Label {
                    objectName: "linkPaid"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Payment received"
                    font.pixelSize: 18
                    font.bold: true
                    color: "#2E7D32"
                }
            }
            Column {
                anchors.centerIn: parent
                width: parent.width
                spacing: 6
                visible: !dialog.controller.loading && dialog.controller.errorText === "" && !dialog.controller.paid
                Image {
                    objectName: "linkCode"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 220
                    height: 220
                    fillMode: Image.PreserveAspectFit
                    smooth: false
                    source: dialog.controller.codeImage
                }
                Label {
                    width: parent.width
                    text: dialog.controller.hint
                    wrapMode: Text.WordWrap
                    horizontalAlignment: Text.AlignHCenter
                    font.pixelSize: 12
                    color: TC.text2
                }
                Label {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Waiting for payment\u2026"
                    font.pixelSize: 13
                    color: "#3949AB"
                }
            }
        }
        // Sharing.
        ColumnLayout {
            Layout.fillWidth: true
            visible: !dialog.controller.loading && !dialog.controller.paid
            spacing: 6
            RowLayout {
                Layout.fillWidth: true
                visible: dialog.controller.method === "link" && dialog.controller.shortUrl !== ""
                TextEdit {
                    Layout.fillWidth: true
                    readOnly: true
                    selectByMouse: true
                    text: dialog.controller.shortUrl
                    color: TC.text1
                    font.family: "monospace"
                }
                ToolButton {
                    text: "\u{2398}"
                    ToolTip.visible: hovered
                    ToolTip.text: "Copy link"
                    onClicked: dialog.controller.copyLink()
                }
            }
            RowLayout {
                Layout.fillWidth: true
                TextField {
                    objectName: "linkPhone"
                    Layout.fillWidth: true
                    placeholderText: "Customer phone / WhatsApp (optional)"
                    inputMethodHints: Qt.ImhDialableCharactersOnly
                    enabled: dialog.controller.canSend && !dialog.controller.sending
                    text: dialog.controller.phone
                    onTextEdited: dialog.controller.phone = text
                }
                Button {
                    objectName: "linkSend"
                    text: dialog.controller.sending ? "Sending\u2026" : "Send link"
                    enabled: dialog.controller.sendEnabled
                    onClicked: dialog.controller.send()
                }
            }
            Label {
                Layout.fillWidth: true
                visible: !dialog.controller.canSend
                text: "SMS / WhatsApp is not available (no messaging credits). The customer can scan the QR instead."
                wrapMode: Text.WordWrap
                font.pixelSize: 12
                color: TC.text2
            }
            Label {
                objectName: "linkStatus"
                Layout.fillWidth: true
                visible: text !== ""
                text: dialog.controller.statusMessage
                wrapMode: Text.WordWrap
                font.pixelSize: 12
                color: TC.text1
            }
        }
        RowLayout {
            Layout.fillWidth: true
            visible: !dialog.controller.paid
            spacing: 12
            Button {
                objectName: "linkKeepDue"
                Layout.fillWidth: true
                text: "Keep as Due"
                enabled: !dialog.controller.recording
                onClicked: dialog.controller.keepAsDue()
            }
            FilledButton {
                objectName: "linkMarkPaid"
                Layout.fillWidth: true
                text: dialog.controller.recording ? "Recording\u2026" : "Mark as Paid"
                enabled: !dialog.controller.recording
                onClicked: dialog.controller.markAsPaid()
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            visible: dialog.controller.actionLabels.length > 0 && !dialog.controller.paid
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: TC.border
            }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: dialog.controller.actionLabels
                    delegate: Button {
                        required property string modelData
                        required property int index
                        text: modelData
                        onClicked: dialog.controller.runAction(index)
                    }
                }
            }
        }
    }

    // "Mark as paid?" over the dialog.
    Rectangle {
        anchors.fill: parent
        visible: dialog.controller.askingMarkPaid
        radius: 12
        color: "#99000000"
        Rectangle {
            anchors.centerIn: parent
            width: parent.width - 40
            height: askColumn.implicitHeight + 32
            radius: 10
            color: TC.card
            ColumnLayout {
                id: askColumn
                anchors.fill: parent
                anchors.margins: 16
                Label {
                    text: "Mark as paid?"
                    font.pixelSize: 17
                    font.bold: true
                }
                Label {
                    Layout.fillWidth: true
                    text: dialog.controller.markPaidQuestion
                    wrapMode: Text.WordWrap
                }
                RowLayout {
                    Layout.alignment: Qt.AlignRight
                    Button {
                        text: "Cancel"
                        flat: true
                        onClicked: dialog.controller.answerMarkPaid(false)
                    }
                    FilledButton {
                        objectName: "linkConfirmMarkPaid"
                        text: "Yes, mark as paid"
                        onClicked: dialog.controller.answerMarkPaid(true)
                    }
                }
            }
        }
    }
}
