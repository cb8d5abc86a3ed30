pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Brelvo.Cart
import Brelvo.Shell

// "Select Delivery Address": the customer's addresses, a new one, or an edit.
Popup {
    id: sheet
    required property AddressPanelController controller

    objectName: "deliveryAddressPanel"
    parent: Overlay.overlay
    modal: true
    padding: 0
    width: Math.min(480, parent ? parent.width : 480)
    height: (parent ? parent.height : 800) * 0.7
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    background: PopupFrame {
        radius: 16
    }

    Connections {
        target: sheet.controller
        function onCloseRequested() { sheet.close() }
        function onConfirmRequested(warnings) { warningDialog.show(warnings) }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 8
            Layout.topMargin: 12
            Label {
                text: "\u{1F4CD}"
                font.pixelSize: 20
            }
            Label {
                objectName: "addressPanelTitle"
                Layout.fillWidth: true
                text: "Select Delivery Address"
                font.pixelSize: 18
                font.bold: true
                color: TC.text1
            }
            ToolButton {
                objectName: "addressPanelClose"
                text: "\u2715"
                onClicked: sheet.close()
            }
        }
        Rectangle {
            objectName: "addressPanelCustomer"
            visible: sheet.controller.customerName !== ""
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            implicitHeight: 40
            radius: 8
            color: TC.chip
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                spacing: 6
                Label { text: "\u{1F464}" }
                Label {
                    Layout.fillWidth: true
                    text: sheet.controller.customerName
                    font.bold: true
                    elide: Text.ElideRight
                    color: TC.text1
                }
                Label {
                    visible: sheet.controller.customerPhone !== ""
                    text: "\u{1F4DE} " + sheet.controller.customerPhone
                    color: TC.text2
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Spinner {
                objectName: "addressPanelSpinner"
                anchors.centerIn: parent
                size: 36
                strokeWidth: 3
                visible: sheet.controller.loading
            }
            ListView {
                id: list
                objectName: "addressList"
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                anchors.bottomMargin: 84
                visible: !sheet.controller.loading && addressRows.count > 0
                clip: true
                spacing: 8
                // Kept by address: a pick or a save remakes no other card.
                model: KeyedRowsModel {
                    id: addressRows
                    rows: sheet.controller.addresses
                }
                delegate: AddressCard {
                    required property int index
                    width: ListView.view.width
                    objectName: "addressCard_" + index
                    onPicked: sheet.controller.selectAddress(index)
                    onEdit: sheet.controller.openForm(index)
                }
            }
            Rectangle {
                objectName: "addNewAddressCard"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 16
                visible: list.visible
                height: 52
                radius: 10
                color: TC.card
                border.color: "#FF6F00"
                Label {
                    anchors.centerIn: parent
                    text: "+  Add New Address"
                    color: "#E65100"
                    font.pixelSize: 15
                    font.bold: true
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: sheet.controller.openForm(-1)
                }
            }
            ColumnLayout {
                objectName: "addressEmpty"
                anchors.centerIn: parent
                visible: !sheet.controller.loading && addressRows.count === 0
                spacing: 6
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "\u{1F4CD}"
                    font.pixelSize: 56
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "No addresses found"
                    font.pixelSize: 16
                    color: TC.text2
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Add your first delivery address"
                    font.pixelSize: 13
                    color: TC.icon
                }
                Button {
                    objectName: "addFirstAddress"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 8
                    text: "+  Add New Address"
                    onClicked: sheet.controller.openForm(-1)
                }
            }
        }
    }

    AddressFormDialog {
        controller: sheet.controller
    }

    AddressWarningDialog {
        id: warningDialog
        controller: sheet.controller
    }
}
