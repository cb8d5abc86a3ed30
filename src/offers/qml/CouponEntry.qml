import QtQuick
import Brelvo.Shell
import QtQuick.Layouts
import QtQuick.Controls
import Brelvo.Offers
import "OfferGlyphs.js" as Glyphs

// The coupon field: a code is sent trimmed and the field cleared at once;
// blanks stay. Enter sends while a validation runs, the button does not.
Rectangle {
    id: entry
    required property OffersPanelController controller

    function submit() {
        if (entry.controller.applyCoupon(codeField.text))
            codeField.text = ""
    }

    objectName: "couponEntry"

    // An offer behind a code applies only through it.
    Connections {
        target: entry.controller
        function onCouponCodeNeeded() { codeField.forceActiveFocus() }
    }

    implicitHeight: column.implicitHeight + 24
    radius: 12
    color: TC.card
    border.color: TC.border

    ColumnLayout {
        id: column
        x: 12
        y: 12
        width: parent.width - 24
        spacing: 10

        RowLayout {
            spacing: 8
            Rectangle {
                implicitWidth: 28
                implicitHeight: 28
                radius: 6
                color: TC.tint
                Label {
                    anchors.centerIn: parent
                    text: Glyphs.coupon
                    color: "#FF6F00"
                    font.pixelSize: 14
                }
            }
            Label {
                text: "Have a coupon code?"
                font.pixelSize: 14
                font.bold: true
                color: TC.text1
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            TextField {
                id: codeField
                objectName: "couponField"
                Layout.fillWidth: true
                implicitHeight: 44
                placeholderText: "Enter coupon code"
                leftPadding: 34
                onAccepted: entry.submit()
                Label {
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: Glyphs.general
                    color: TC.icon
                    font.pixelSize: 13
                }
            }
            Button {
                id: applyButton
                objectName: "couponApply"
                implicitHeight: codeField.implicitHeight
                implicitWidth: 88
                enabled: !entry.controller.isLoading
                text: "Apply"
                contentItem: Item {
                    Label {
                        anchors.centerIn: parent
                        visible: !entry.controller.isLoading
                        text: applyButton.text
                        color: "#FFFFFF"
                        font.pixelSize: 14
                        font.bold: true
                    }
                    BusyIndicator {
                        objectName: "couponSpinner"
                        anchors.centerIn: parent
                        width: 22
                        height: 22
                        running: entry.controller.isLoading
                        visible: running
                        palette.dark: "#FFFFFF"
                    }
                }
                background: Rectangle {
                    radius: 8
                    color: "#FF6F00"
                    opacity: applyButton.enabled ? 1 : 0.7
                }
                onClicked: entry.submit()
            }
        }
    }
}
