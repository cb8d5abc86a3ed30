pragma ComponentBehavior: Bound
import QtQuick
import Brelvo.Shell
import QtQuick.Layouts
import QtQuick.Controls
import Brelvo.Cart

// "Select Customer for Delivery": a delivery needs a named customer.
Popup {
    id: sheet
    required property DeliveryStepController controller

    objectName: "customerSheet"
    parent: Overlay.overlay
    modal: true
    padding: 0
    width: Math.min(480, parent ? parent.width : 480)
    height: (parent ? parent.height : 800) * 0.8
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    background: PopupFrame {
        radius: 16
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            width: 40
            height: 4
            radius: 2
            color: "#BDBDBD"
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 12
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    objectName: "customerSheetTitle"
                    text: "Select Customer for Delivery"
                    font.pixelSize: 18
                    font.bold: true
                    color: TC.text1
                }
                Label {
                    text: "Default walk-in customer cannot be used for delivery"
                    font.pixelSize: 13
                    color: "#D32F2F"
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                }
            }
            Button {
                objectName: "addCustomerButton"
                implicitWidth: 44
                implicitHeight: 44
                flat: true
                text: "\u{1F464}+"
                font.pixelSize: 16
                ToolTip.visible: hovered
                ToolTip.text: "Add customer"
                onClicked: sheet.controller.addCustomer()
            }
        }
        TextField {
            objectName: "customerSearch"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            placeholderText: "Search customers..."
            leftPadding: 34
            text: sheet.controller.searchText
            onTextEdited: sheet.controller.searchText = text
            Label {
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                text: "\u{1F50D}"
                color: TC.text2
            }
        }
        ListView {
            id: list
            objectName: "customerList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            clip: true
            visible: customerRows.count > 0
            // Kept by customer: a letter typed keeps the rows that still match.
            model: KeyedRowsModel {
                id: customerRows
                rows: sheet.controller.customerRows
            }
            delegate: ItemDelegate {
                id: customer
                required property var row
                required property int index
                objectName: "customerRow_" + index
                width: ListView.view.width
                highlighted: customer.row.selected
                onClicked: sheet.controller.pickCustomer(index)
                contentItem: RowLayout {
                    spacing: 12
                    Rectangle {
                        width: 40
                        height: 40
                        radius: 20
                        color: customer.row.selected ? "#FF6F00" : "#FFE0B2"
                        Label {
                            anchors.centerIn: parent
                            text: customer.row.initial
                            font.bold: true
                            color: customer.row.selected ? "#FFFFFF" : "#E65100"
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Label {
                            Layout.fillWidth: true
                            text: customer.row.name
                            font.pixelSize: 15
                            elide: Text.ElideRight
                            color: TC.text1
                        }
                        Label {
                            visible: customer.row.phone !== ""
                            text: customer.row.phone
                            font.pixelSize: 13
                            color: TC.text2
                        }
                    }
                    Label {
                        visible: customer.row.selected
                        text: "\u2714"
                        color: "#FF6F00"
                        font.pixelSize: 18
                    }
                }
            }
        }
        Item {
            objectName: "customerEmpty"
            visible: customerRows.count === 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            Column {
                anchors.centerIn: parent
                width: parent.width - 32
                spacing: 6
                Label {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "\u{1F465}"
                    font.pixelSize: 56
                    color: TC.text3
                }
                Label {
                    objectName: "customerEmptyTitle"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: sheet.controller.emptyTitle
                    font.pixelSize: 16
                    color: TC.text2
                    elide: Text.ElideRight
                }
                Label {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    visible: text !== ""
                    text: sheet.controller.emptyMessage
                    font.pixelSize: 13
                    color: TC.icon
                }
            }
        }
    }
}
