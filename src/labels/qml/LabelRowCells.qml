pragma ComponentBehavior: Bound
import QtQuick
import Brelvo.Shell
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Labels

// One label row of the table: product, net content, pieces in pack, expiry,
// batch, copies and delete. Boxes keep what the user types; values the
// controller changes by itself (a generated batch, stock data, a cleared
// pack quantity) replace the box's text.
RowLayout {
    id: cells
    objectName: "labelRow_" + rowIndex

    required property LabelPrintingController controller
    required property int rowIndex
    required property var row
    required property bool monthYear
    readonly property bool hasExpiry: cells.row.expiryDate !== undefined && cells.row.expiryDate !== null

    // The screen owns the row's popups and opens them for its uid.
    signal productSearchRequested(string uid)
    signal expiryRequested(string uid)

    spacing: 8

    SearchableProductDropdown {
        Layout.preferredWidth: 170
        controller: cells.controller
        selectedProductId: cells.row.itemId
        hint: cells.controller.isLoadingProducts ? "Loading products..." : "Select product..."
        onSearchRequested: cells.productSearchRequested(cells.row.uid)
    }
    TextField {
        id: netContent
        objectName: "netContent"
        readonly property string shown: cells.row.weightText
        property bool typing: false
        Layout.preferredWidth: 100
        enabled: cells.row.isWeightEnabled
        Component.onCompleted: netContent.text = netContent.shown
        onShownChanged: if (!netContent.typing) netContent.text = netContent.shown
        placeholderText: enabled ? "0.0" : "N/A"
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        rightPadding: unit.implicitWidth + 12
        background: Rectangle {
            radius: 4
            color: parent.enabled ? TC.card : TC.chip
            border.color: TC.border
        }
        onTextEdited: {
            netContent.typing = true;
            cells.controller.setRowWeightText(cells.rowIndex, netContent.text);
            netContent.typing = false;
        }
        Label {
            id: unit
            text: cells.row.weightUnit
            color: TC.text2
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    ColumnLayout {
        Layout.preferredWidth: 100
        spacing: 0
        TextField {
            id: packQuantity
            objectName: "packQuantity"
            readonly property string shown: cells.row.packQuantity === undefined || cells.row.packQuantity === null
                ? "" : String(cells.row.packQuantity)
            property bool typing: false
            Layout.fillWidth: true
            enabled: cells.row.piecesEnabled
            Component.onCompleted: packQuantity.text = packQuantity.shown
            onShownChanged: if (!packQuantity.typing) packQuantity.text = packQuantity.shown
            placeholderText: enabled ? "1" : "N/A"
            maximumLength: 4
            validator: RegularExpressionValidator {
                regularExpression: /[0-9]{0,4}/
            }
            onTextEdited: {
                packQuantity.typing = true;
                cells.controller.setRowPackQuantityText(cells.rowIndex, packQuantity.text);
                packQuantity.typing = false;
            }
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
        color: TC.card
        border.color: TC.border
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
            onClicked: cells.expiryRequested(cells.row.uid)
        }
    }
    RowLayout {
        Layout.preferredWidth: 130
        spacing: 2
        TextField {
            id: batchNumber
            objectName: "batchNumber"
            readonly property string shown: cells.row.batchNumber
            property bool typing: false
            Layout.fillWidth: true
            placeholderText: "Auto"
            Component.onCompleted: batchNumber.text = batchNumber.shown
            onShownChanged: if (!batchNumber.typing) batchNumber.text = batchNumber.shown
            onTextEdited: {
                batchNumber.typing = true;
                cells.controller.updateBatchNumber(cells.rowIndex, batchNumber.text);
                batchNumber.typing = false;
            }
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
        id: quantity
        objectName: "quantity"
        readonly property string shown: String(cells.row.quantity)
        property bool typing: false
        Layout.preferredWidth: 56
        placeholderText: "1"
        inputMethodHints: Qt.ImhDigitsOnly
        Component.onCompleted: quantity.text = quantity.shown
        onShownChanged: if (!quantity.typing) quantity.text = quantity.shown
        onTextEdited: {
            quantity.typing = true;
            cells.controller.setRowQuantityText(cells.rowIndex, quantity.text);
            quantity.typing = false;
        }
    }
    ToolButton {
        objectName: "deleteRow"
        Layout.preferredWidth: 56
        text: "\u2715"
        ToolTip.visible: hovered
        ToolTip.text: "Delete row"
        onClicked: cells.controller.deleteRow(cells.rowIndex)
    }
}
