import QtQuick
import QtQuick.Controls
import Brelvo.Items
import Brelvo.Shell

// The price cell of an item line: the shown price, master or outlet, and
// for staff who may edit prices a pencil that opens an edit field in place.
Item {
    id: cell
    required property ItemsController controller
    required property var row
    readonly property bool outlet: row.outlet_price !== undefined
    property bool editing: false
    property bool saving: false

    implicitHeight: 48

    function startEditing() {
        field.text = String(outlet ? row.outlet_price : row.price)
        editing = true
        field.forceActiveFocus()
    }
    function save() {
        if (controller.submitPrice(row.id, field.text))
            saving = true
    }

    Connections {
        target: cell.controller
        function onPriceChangeFinished(itemId: string, accepted: bool) {
            if (itemId !== String(cell.row.id))
                return
            cell.saving = false
            if (accepted)
                cell.editing = false
        }
    }

    Row {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        spacing: 6
        visible: !cell.editing

        Label {
            id: priceText
            objectName: "priceText"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, cell.width - (pencil.visible ? pencil.width + 6 : 0))
            text: cell.row.currency_price
            elide: Text.ElideRight
            color: cell.outlet ? "#FF6F00" : TC.text1
            font.pixelSize: 14
            font.weight: Font.DemiBold
            ToolTip.visible: priceHover.hovered
            ToolTip.text: cell.outlet ? "Branch-specific outlet price (overrides the master price)"
                                      : "Master price (applies to every branch)"
            HoverHandler {
                id: priceHover
            }
        }
        PriceActionButton {
            id: pencil
            objectName: "editPriceButton"
            visible: cell.controller.canEditPrices
            glyph: "✎"
            tone: "#FF6F00"
            tip: "Update price"
            onActivated: cell.startEditing()
        }
    }

    Row {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        visible: cell.editing

        TextField {
            id: field
            objectName: "priceField"
            width: Math.max(70, cell.width - 2 * 48 - 12)
            height: 40
            enabled: !cell.saving
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            selectByMouse: true
            onAccepted: cell.save()
        }
        Spinner {
            anchors.verticalCenter: parent.verticalCenter
            visible: cell.saving
            size: 20
        }
        PriceActionButton {
            objectName: "savePriceButton"
            visible: !cell.saving
            glyph: "✓"
            tone: "#2E7D32"
            tip: "Save"
            onActivated: cell.save()
        }
        PriceActionButton {
            objectName: "cancelPriceButton"
            visible: !cell.saving
            glyph: "✕"
            tone: "#757575"
            tip: "Cancel"
            onActivated: cell.editing = false
        }
    }
}
