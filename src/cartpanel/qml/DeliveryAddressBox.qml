import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import QtQuick.Controls.Material
import Brelvo.CartPanel

// The delivery address under the selectors: green with the address, amber
// asking for one.
Rectangle {
    id: box
    required property CartPanelController controller
    readonly property bool hasAddress: controller.deliveryAddress !== ""

    objectName: "deliveryAddressBox"
    // Tinted light in both themes, so its controls take the light colours.
    Material.theme: Material.Light
    visible: controller.isDelivery
    implicitHeight: visible ? layout.implicitHeight + 16 : 0
    radius: 8
    color: hasAddress ? "#E8F5E9" : "#FFF8E1"
    border.color: hasAddress ? "#81C784" : "#FFCA28"

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.margins: 8
        spacing: 8

        Label {
            objectName: "deliveryAddressIcon"
            Layout.alignment: Qt.AlignTop
            text: !box.hasAddress || box.controller.addressIcon === "location" ? "\u{1F4CD}"
                : box.controller.addressIcon === "home" ? "\u{1F3E0}" : "\u{1F3E2}"
            font.pixelSize: 18
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            visible: box.hasAddress
            RowLayout {
                spacing: 6
                Rectangle {
                    visible: box.controller.deliveryAddressLabel !== ""
                    implicitWidth: chip.implicitWidth + 10
                    implicitHeight: chip.implicitHeight + 4
                    radius: 4
                    color: "#2E7D32"
                    Label {
                        id: chip
                        anchors.centerIn: parent
                        text: box.controller.deliveryAddressLabel
                        color: "white"
                        font.pixelSize: 11
                        font.bold: true
                    }
                }
                Label {
                    text: "Delivery Address"
                    font.pixelSize: 12
                    color: "#2E7D32"
                    font.weight: Font.DemiBold
                }
            }
            Label {
                objectName: "deliveryAddressText"
                Layout.fillWidth: true
                text: box.controller.deliveryAddress
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: 13
                color: "#1B5E20"
            }
        }
        Label {
            objectName: "noDeliveryAddress"
            Layout.fillWidth: true
            visible: !box.hasAddress
            text: "No delivery address selected"
            font.pixelSize: 13
            color: "#8D6E00"
        }
        ToolButton {
            objectName: "changeAddressButton"
            visible: box.hasAddress
            text: "\u270F"
            ToolTip.visible: hovered
            ToolTip.text: "Change Address"
            onClicked: box.controller.selectAddress()
        }
        Button {
            objectName: "selectAddressButton"
            visible: !box.hasAddress
            flat: true
            text: "Select Address"
            onClicked: box.controller.selectAddress()
        }
    }
}
