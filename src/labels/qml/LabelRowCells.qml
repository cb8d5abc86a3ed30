pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Labels

// One label row of the table: product, net content, pieces in pack, expiry,
// batch, copies and delete. Boxes keep what the user types; values the
// controller changes by itself show through the bindings.
RowLayout {
    id: cells
    objectName: "labelRow_" + rowIndex

    required property LabelPrintingController controller
    required property int rowIndex
    required property var row
    required property bool monthYear
    readonly property bool hasExpiry: cells.row.expiryDate !== undefined && cells.row.expiryDate !== null

    signal expiryRequested(int rowIndex)

    spacing: 8

    SearchableProductDropdown {
        Layout.preferredWidth: 190
        controller: cells.controller
        selectedProductId: cells.row.itemId
        hint: cells.controller.isLoadingProducts ? "Loading products..." : "Select product..."
        onProductChosen: productId => cells.controller.selectProductForRow(cells.rowIndex, productId)
    }
    TextField {
        objectName: "netContent"
        Layout.preferredWidth: 100
        enabled: cells.row.isWeightEnabled
        text: cells.row.weightText
        placeholderText: enabled ? "0.0" : "N/A"
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        rightPadding: unit.implicitWidth + 12
        background: Rectangle {
            radius: 4
            color: parent.enabled ? "#FFFFFF" : "#EEEEEE"
            border.color: "#E0E0E0"
        }
        onTextEdited: cells.controller.setRowWeightText(cells.rowIndex, text)
        Label {
            id: unit
            text: cells.row.weightUnit
            color: "#757575"
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    ColumnLayout {
        Layout.preferredWidth: 100
        spacing: 0
        TextField {
            objectName: "packQuantity"
            Layout.fillWidth: true
            enabled: cells.row.piecesEnabled
            text: cells.row.packQuantity === undefined || cells.row.packQuantity === null
                ? "" : String(cells.row.packQuantity)
            placeholderText: enabled ? "1" : "N/A"
            maximumLength: 4
            validator: RegularExpressionValidator {
                regularExpression: /[0-9]{0,4}/
            }
            onTextEdited: cells.controller.setRowPackQuantityText(cells.rowIndex, text)
        }
        Label {
            objectName: "packHint"
            visible: text !== ""
            text: cells.row.packHint
            color: "#D32F2F"
            font.pixelSize: 11
        }
    }
    Rectangle {
        objectName: "expiryCell"
        Layout.preferredWidth: 120
        Layout.preferredHeight: 40
        radius: 4
        border.color: "#E0E0E0"
        RowLayout {
            anchors.fill: parent
            anchors.margins: 6
            Label {
                objectName: "expiryText"
                Layout.fillWidth: true
                text: cells.hasExpiry ? (cells.monthYear ? cells.row.expiryMonth : cells.row.expiryDay)
                    : (cells.monthYear ? "Select month" : "Select date")
                opacity: cells.hasExpiry ? 1.0 : 0.5
            }
            Label {
                text: "\uD83D\uDCC5"
            }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: cells.expiryRequested(cells.rowIndex)
        }
    }
    RowLayout {
        Layout.preferredWidth: 140
        spacing: 2
        TextField {
            objectName: "batchNumber"
            Layout.fillWidth: true
            text: cells.row.batchNumber
            placeholderText: "Auto"
            onTextEdited: cells.controller.updateBatchNumber(cells.rowIndex, text)
        }
        ToolButton {
            objectName: "autoBatch"
            text: "\u21BB"
            ToolTip.visible: hovered
            ToolTip.text: "Auto-generate batch"
            onClicked: cells.controller.generateAutoBatch(cells.rowIndex)
        }
    }
    TextField {
        objectName: "quantity"
        Layout.preferredWidth: 56
        text: String(cells.row.quantity)
        placeholderText: "1"
        inputMethodHints: Qt.ImhDigitsOnly
        onTextEdited: cells.controller.setRowQuantityText(cells.rowIndex, text)
    }
    ToolButton {
        objectName: "deleteRow"
        Layout.preferredWidth: 60
        text: "\u2715"
        ToolTip.visible: hovered
        ToolTip.text: "Delete row"
        onClicked: cells.controller.deleteRow(cells.rowIndex)
    }
}
