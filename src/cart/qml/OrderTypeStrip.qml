pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.Cart

// The order-type buttons of the cart panel, with the customer sheet and the
// delivery address panel that choosing delivery leads to.
Item {
    id: strip
    required property DeliveryStepController controller
    required property AddressPanelController addressPanel
    // The new-customer form, given by the customers screens when present.
    property Component addCustomerForm: null

    objectName: "orderTypeStrip"
    visible: controller.stripVisible
    implicitHeight: visible ? 52 : 0
    implicitWidth: 360

    Row {
        id: buttonRow
        readonly property int count: Math.max(1, strip.controller.buttons.length)
        anchors.fill: parent
        spacing: strip.width * 0.02
        Repeater {
            model: strip.controller.buttons
            delegate: Rectangle {
                id: button
                required property var modelData
                objectName: "orderType_" + modelData.code
                width: Math.max(100, (buttonRow.width - buttonRow.spacing * (buttonRow.count - 1)) / buttonRow.count)
                height: buttonRow.height
                radius: 8
                color: modelData.selected ? TC.tint : TC.card
                border.color: modelData.selected ? "#FF6F00" : TC.border
                border.width: modelData.selected ? 2 : 1
                Behavior on color { ColorAnimation { duration: 200 } }
                Behavior on border.color { ColorAnimation { duration: 200 } }

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 10
                    anchors.rightMargin: 8
                    spacing: 6
                    Label {
                        text: button.modelData.icon
                        font.pixelSize: 18
                        color: button.modelData.selected ? "#E65100" : TC.text1
                    }
                    Label {
                        Layout.fillWidth: true
                        text: button.modelData.label
                        elide: Text.ElideRight
                        font.pixelSize: 14
                        font.bold: button.modelData.selected
                        color: button.modelData.selected ? "#E65100" : TC.text1
                    }
                    Label {
                        objectName: "orderTypeCheck"
                        visible: button.modelData.selected
                        text: "\u2714"
                        color: "#FF6F00"
                        font.pixelSize: 16
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: strip.controller.tap(button.modelData.code)
                }
            }
        }
    }

    CustomerSheet {
        id: customerSheet
        controller: strip.controller
    }

    DeliveryAddressPanel {
        id: addressSheet
        controller: strip.addressPanel
    }

    Popup {
        id: addCustomerSheet
        objectName: "addCustomerSheet"
        background: PopupFrame { edge: "bottom" }
        parent: Overlay.overlay
        modal: true
        width: Math.min(480, parent ? parent.width : 480)
        height: (parent ? parent.height : 800) * 0.9
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? parent.height - height : 0
        Loader {
            id: addCustomerLoader
            anchors.fill: parent
            // A fresh form at each opening: its controller goes with it.
            active: addCustomerSheet.visible
            sourceComponent: strip.addCustomerForm
        }
    }

    // The form asks to close after a save or at its close button.
    Connections {
        target: addCustomerLoader.item
        ignoreUnknownSignals: true
        function onCloseRequested() { addCustomerSheet.close() }
    }

    Connections {
        target: strip.controller
        function onCustomerSheetRequested() { customerSheet.open() }
        function onCustomerSheetClosed() { customerSheet.close() }
        function onAddressPanelRequested() {
            addressSheet.open()
            strip.addressPanel.open()
        }
        function onAddCustomerRequested() {
            if (strip.addCustomerForm !== null)
                addCustomerSheet.open()
        }
    }
}
