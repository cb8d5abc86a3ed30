pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Peripherals

// The live cart: heading and order type, the customer, the phone prompt,
// the lines, the note, the summary rows, the savings and the total; a busy
// veil over all of it while an order is being placed.
Item {
    id: cart
    required property CustomerDisplayScreenState screenState

    objectName: "customerDisplayCart"

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 32
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: "Your order"
                font.pixelSize: 36
                font.bold: true
                color: "#212121"
            }
            Label {
                objectName: "customerDisplayOrderType"
                visible: text !== ""
                text: cart.screenState.orderTypeText
                font.pixelSize: 24
                color: "#616161"
            }
        }
        RowLayout {
            Layout.fillWidth: true
            visible: cart.screenState.customerName !== ""
            spacing: 10
            Label {
                text: "\u{1F464}"
                font.pixelSize: 24
            }
            Label {
                objectName: "customerDisplayCustomer"
                Layout.fillWidth: true
                text: cart.screenState.customerName
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 24
                color: "#212121"
            }
            Label {
                visible: text !== ""
                text: cart.screenState.pointsText
                font.pixelSize: 22
                font.bold: true
                color: "#FF8F00"
            }
        }
        CustomerDisplayPhonePrompt {
            Layout.fillWidth: true
            visible: cart.screenState.phonePromptShown
            screenState: cart.screenState
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: "#E0E0E0"
        }
        ListView {
            objectName: "customerDisplayLines"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            // Kept by line: every cart change sends the whole cart, and only
            // the lines that changed are drawn again.
            model: KeyedRowsModel {
                keyField: "key"
                rows: cart.screenState.lines
            }
            // The line just added stays in view.
            onCountChanged: positionViewAtEnd()
            delegate: CustomerDisplayLineRow {
                width: ListView.view.width
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: "#E0E0E0"
        }
        Label {
            Layout.fillWidth: true
            visible: cart.screenState.orderNote !== ""
            text: "Note: " + cart.screenState.orderNote
            font.pixelSize: 20
            font.italic: true
            color: "#616161"
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Repeater {
            model: KeyedRowsModel {
                keyField: "label"
                rows: cart.screenState.rows
            }
            delegate: RowLayout {
                id: summaryRow
                required property var row
                Layout.fillWidth: true
                Label {
                    Layout.fillWidth: true
                    text: summaryRow.row.label
                    elide: Text.ElideRight
                    font.pixelSize: 22
                    color: summaryRow.row.discount ? "#2E7D32" : "#757575"
                }
                Label {
                    text: summaryRow.row.value
                    font.pixelSize: 22
                    color: summaryRow.row.discount ? "#2E7D32" : "#212121"
                }
            }
        }
        RowLayout {
            objectName: "customerDisplaySavings"
            Layout.fillWidth: true
            visible: cart.screenState.savingsText !== ""
            Label {
                Layout.fillWidth: true
                text: "You save"
                font.pixelSize: 24
                font.bold: true
                color: "#2E7D32"
            }
            Label {
                text: cart.screenState.savingsText
                font.pixelSize: 24
                font.bold: true
                color: "#2E7D32"
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 24
            Label {
                text: "Total"
                font.pixelSize: 56
                font.bold: true
                color: "#212121"
            }
            Label {
                objectName: "customerDisplayTotal"
                Layout.fillWidth: true
                Layout.preferredHeight: 72
                text: cart.screenState.amountText
                horizontalAlignment: Text.AlignRight
                verticalAlignment: Text.AlignVCenter
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 24
                font.pixelSize: 56
                font.bold: true
                color: "#212121"
            }
        }
    }

    // Placing the order: the cart shows through a white veil.
    Rectangle {
        objectName: "customerDisplayBusy"
        anchors.fill: parent
        visible: cart.screenState.busyText !== ""
        color: Qt.rgba(1, 1, 1, 0.78)

        MouseArea {
            anchors.fill: parent
        }
        Column {
            anchors.centerIn: parent
            spacing: 24
            Spinner {
                anchors.horizontalCenter: parent.horizontalCenter
                size: 72
                strokeWidth: 7
            }
            Label {
                text: cart.screenState.busyText
                font.pixelSize: 40
                font.bold: true
                color: "#212121"
            }
        }
    }
}
