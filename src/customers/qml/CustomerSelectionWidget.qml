pragma ComponentBehavior: Bound
import QtQuick
import Brelvo.Shell
import QtQuick.Layouts
import QtQuick.Controls
import Brelvo.Customers

// The cart's customer picker: who the order is for, the side panel to pick
// another, the way back to the walk-in customer, the add-customer sheet and
// the outlet's one order type.
Item {
    id: widget
    required property CustomerSelectionController controller
    // Without it the "Customer" button has nothing to open.
    property CustomerForms forms: null

    objectName: "customerSelectionWidget"
    implicitWidth: 420
    implicitHeight: row.implicitHeight + 8

    Component.onCompleted: widget.controller.ensureSelection()
    Component.onDestruction: widget.controller.closePanel()

    RowLayout {
        id: row
        x: 12
        y: 4
        width: parent.width - 24
        spacing: 8

        Rectangle {
            id: field
            objectName: "customerSelectorField"
            Layout.fillWidth: true
            implicitHeight: 44
            radius: 8
            color: fieldArea.containsMouse ? TC.tint : TC.chip
            border.color: widget.controller.isPanelOpen ? "#FF6F00" : TC.border

            MouseArea {
                id: fieldArea
                anchors.fill: parent
                hoverEnabled: true
                onClicked: widget.controller.openPanel()
            }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 8
                spacing: 8
                Rectangle {
                    implicitWidth: 28
                    implicitHeight: 28
                    radius: 14
                    color: "#FFE0B2"
                    Label {
                        anchors.centerIn: parent
                        text: "\u{1F464}"
                        font.pixelSize: 14
                        color: "#E65100"
                    }
                }
                Label {
                    objectName: "selectedCustomerName"
                    Layout.fillWidth: true
                    text: widget.controller.hasSelection ? widget.controller.selectedName : "Select Customer"
                    color: widget.controller.hasSelection ? TC.text1 : TC.icon
                    font.pixelSize: 14
                    font.weight: widget.controller.hasSelection ? Font.DemiBold : Font.Normal
                    elide: Text.ElideRight
                }
                ToolButton {
                    objectName: "clearCustomerButton"
                    visible: widget.controller.showClear
                    implicitWidth: 28
                    implicitHeight: 28
                    text: "\u2715"
                    font.pixelSize: 13
                    onClicked: widget.controller.clearSelection()
                }
                Label {
                    objectName: "customerSelectorArrow"
                    text: "\u25BE"
                    font.pixelSize: 16
                    color: TC.text2
                    rotation: widget.controller.isPanelOpen ? 180 : 0
                    Behavior on rotation { NumberAnimation { duration: 150 } }
                }
            }
        }

        Button {
            objectName: "customerSelectorAddButton"
            implicitHeight: 44
            text: "Customer"
            icon.width: 0
            leftPadding: 12
            rightPadding: 12
            enabled: widget.forms !== null
            contentItem: Label {
                text: "+ " + "Customer"
                color: "#FF6F00"
                font.pixelSize: 13
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                radius: 8
                color: "transparent"
                border.color: "#FF6F00"
            }
            onClicked: addCustomerSheet.open()
        }

        Rectangle {
            objectName: "orderTypeChip"
            visible: widget.controller.orderTypeChip !== ""
            implicitWidth: chipText.implicitWidth + 16
            implicitHeight: 28
            radius: 14
            color: "#E3F2FD"
            Label {
                id: chipText
                objectName: "orderTypeChipText"
                anchors.centerIn: parent
                text: widget.controller.orderTypeChip
                font.pixelSize: 12
                font.bold: true
                color: "#1565C0"
            }
        }
    }

    CustomerSelectionPanel {
        controller: widget.controller
    }

    // The add-customer sheet along the right edge; the new customer is
    // chosen once the list has been loaded again.
    Popup {
        id: addCustomerSheet
        objectName: "customerSelectorAddSheet"
        background: PopupFrame { radius: 0 } // the window's full height
        parent: Overlay.overlay
        modal: true
        padding: 0
        width: (parent ? parent.width : 1280) * 0.35
        height: parent ? parent.height : 800
        x: parent ? parent.width - width : 0
        y: 0
        Overlay.modal: Rectangle { color: "#80000000" }
        // A fresh form at each opening: its controller goes with it. A
        // delegate, not a Loader's inline component: Qt 6.4 refuses to
        // create that one in the running terminal ("outside its creation
        // context").
        Repeater {
            model: addCustomerSheet.visible && widget.forms !== null ? [widget.forms] : []
            delegate: AddCustomerScreen {
                required property CustomerForms modelData
                width: addCustomerSheet.availableWidth
                height: addCustomerSheet.availableHeight
                forms: modelData
                onCustomerCreated: (customer) => widget.controller.onCustomerCreated(customer)
                onCustomerSaved: widget.controller.onCustomerSaved()
                onCloseRequested: addCustomerSheet.close()
            }
        }
    }
}
