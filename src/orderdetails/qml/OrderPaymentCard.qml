pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.OrderDetails

// "Payment Information": the payment status badge, the confirmation banner,
// the method, platform payments, transaction or split rows, and the
// collection and change buttons, which rest while their action runs.
OrderInfoCard {
    id: card
    required property OrderPaymentSection section
    objectName: "paymentCard"
    title: "Payment Information"
    icon: "\u{1F4B3}"
    readonly property var shown: card.section.card
    readonly property var allRows: card.shown.rows || []
    // The status row, the banner under it, then the other rows.
    rows: card.allRows.slice(0, 1)
    badge: card.shown.badge || null

    Rectangle {
        objectName: "paymentBanner"
        visible: (card.shown.banner || "") !== ""
        Layout.fillWidth: true
        Layout.topMargin: 8
        implicitHeight: bannerRow.implicitHeight + 16
        radius: 8
        color: Qt.rgba(0.263, 0.627, 0.278, 0.1)
        border.color: Qt.rgba(0.263, 0.627, 0.278, 0.3)
        Row {
            id: bannerRow
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Text {
                text: "\u2714"
                color: "#43A047"
                font.pixelSize: 14
            }
            Text {
                objectName: "paymentBannerText"
                width: card.width - 90
                text: card.shown.banner || ""
                color: "#2E7D32"
                font.pixelSize: 14
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
            }
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        Layout.topMargin: 8
        spacing: 16
        Repeater {
            model: card.allRows.slice(1)
            delegate: OrderInfoRow {
                required property var modelData
                Layout.fillWidth: true
                label: modelData.label
                value: modelData.value !== undefined ? modelData.value : ""
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 12
        spacing: 8
        Repeater {
            model: card.shown.buttons || []
            delegate: Button {
                id: paymentButton
                required property string modelData
                readonly property bool filled: paymentButton.modelData === "Pay Now"
                readonly property bool busy: paymentButton.modelData === "Change Method"
                                             ? card.section.changingMethod : card.section.paying
                objectName: "paymentButton:" + paymentButton.modelData
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                implicitHeight: 42
                topInset: 0
                bottomInset: 0
                enabled: !paymentButton.busy
                font.capitalization: Font.MixedCase
                font.weight: Font.DemiBold
                text: paymentButton.modelData
                contentItem: Text {
                    text: paymentButton.text
                    font: paymentButton.font
                    color: paymentButton.busy ? "transparent" : (paymentButton.filled ? "white" : "#FF6F00")
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    BusyIndicator {
                        objectName: "paymentProgress"
                        anchors.centerIn: parent
                        width: 26
                        height: 26
                        visible: paymentButton.busy
                        running: paymentButton.busy
                    }
                }
                background: Rectangle {
                    radius: 10
                    color: paymentButton.filled ? "#FF6F00" : "transparent"
                    border.color: "#FF6F00"
                    border.width: paymentButton.filled ? 0 : 1.5
                    opacity: paymentButton.enabled ? (paymentButton.down ? 0.8 : 1) : 0.5
                }
                onClicked: {
                    if (paymentButton.modelData === "Pay Now")
                        card.section.payNow()
                    else if (paymentButton.modelData === "Link / QR")
                        card.section.openPaymentLink()
                    else if (paymentButton.modelData === "Withdraw")
                        card.section.withdrawQueued()
                    else
                        card.section.openChangeMethod()
                }
            }
        }
    }
}
